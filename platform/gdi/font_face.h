// The faces the platform draws with and how a font request picks one. Six outline files give
// three families in two weights; the API's face names map onto them:
//   "System" (the display's bold proportional system face), "MS Sans Serif" and "Helv" (sans),
//   "Times New Roman" and "Tms Rmn" (serif), "Courier New", "Courier", "Fixedsys" and "Terminal"
//   (fixed pitch).
// A name the table does not know falls back on the request's pitch and family.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gdi/gdi_object.h"

namespace w16::gdi {

enum class FaceFamily : uint8_t { Sans, Serif, Mono };

// The pitch and family byte of LOGFONT and TEXTMETRIC.
inline constexpr uint8_t kFixedPitch = 1, kVariablePitch = 2;
inline constexpr uint8_t kFamilyRoman = 0x10, kFamilySwiss = 0x20, kFamilyModern = 0x30,
                         kFamilyScript = 0x40, kFamilyDecorative = 0x50;
inline constexpr int16_t kWeightNormal = 400, kWeightSemiBold = 600, kWeightBold = 700;

struct FaceChoice {
    FaceFamily family = FaceFamily::Sans;
    bool bold = false;
    // The name GetTextFace reports.
    std::string name;
};

FaceChoice choose_face(const LogFontData& request);

// The family's FF_ value for TEXTMETRIC.
uint8_t family_bits(FaceFamily family);

// The bytes of a face's file, read once per process and shared read-only; null when the file
// cannot be read.
std::shared_ptr<const std::vector<uint8_t>> face_file_bytes(FaceFamily family, bool bold);

// The file a face is read from, and one read of it, uncached (null when it cannot be read).
std::string face_file_path(FaceFamily family, bool bold);
std::shared_ptr<const std::vector<uint8_t>> read_face_file(const std::string& path);

// A request for `points` high characters of `face` on a device of `logpixelsy` rows per inch,
// as the dialog fonts ("Helv" 8, "System" 10) are made.
LogFontData point_font(const char* face, int points, int logpixelsy, int16_t weight);

} // namespace w16::gdi
