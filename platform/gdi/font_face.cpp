/*
 * Picks one of the outline files for a font request and supplies its bytes. choose_face() settles
 * family, weight and reported name; the family and weight then name the file, which
 * face_file_bytes() reads on first demand and shares from a process-wide map behind a mutex.
 * Callers hold the bytes by shared_ptr, so they may keep them for as long as a face reads from
 * them.
 */
#include "gdi/font_face.h"

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <strings.h>

#include "gdi/mapping.h"

#ifndef W16_FONT_DIR
// A build may define its own directory; file_name() is appended after a slash, so the value needs
// none at its end.
#define W16_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace w16::gdi {

namespace {

// `reported` differs from `name` for an alias: a request for "Helv" is answered as "MS Sans
// Serif".
struct KnownFace {
    const char* name;
    FaceFamily family;
    bool bold; // the face is bold whatever the weight asked
    const char* reported;
};

constexpr KnownFace kKnownFaces[] = {
    {"System", FaceFamily::Sans, true, "System"},
    {"MS Sans Serif", FaceFamily::Sans, false, "MS Sans Serif"},
    {"Helv", FaceFamily::Sans, false, "MS Sans Serif"},
    {"Times New Roman", FaceFamily::Serif, false, "Times New Roman"},
    {"Tms Rmn", FaceFamily::Serif, false, "Times New Roman"},
    {"Courier New", FaceFamily::Mono, false, "Courier New"},
    {"Courier", FaceFamily::Mono, false, "Courier"},
    {"Fixedsys", FaceFamily::Mono, true, "Fixedsys"},
    {"Terminal", FaceFamily::Mono, false, "Terminal"},
};

const char* file_name(FaceFamily family, bool bold) {
    switch (family) {
    case FaceFamily::Sans:
        return bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
    case FaceFamily::Serif:
        return bold ? "DejaVuSerif-Bold.ttf" : "DejaVuSerif.ttf";
    case FaceFamily::Mono:
        return bold ? "DejaVuSansMono-Bold.ttf" : "DejaVuSansMono.ttf";
    }
    // Reached only by a value outside the enumeration.
    return "DejaVuSans.ttf";
}

} // namespace

FaceChoice choose_face(const LogFontData& request) {
    // One byte more than the 32 copied, so a name that fills its field is still zero-terminated.
    char name[33] = {};
    std::memcpy(name, request.face_name.data(), 32);
    bool heavy = request.weight >= kWeightSemiBold;
    // A known name decides alone: the pitch and family bits are looked at only when no entry
    // matches, ignoring case.
    for (const KnownFace& f : kKnownFaces)
        if (strcasecmp(name, f.name) == 0)
            return {f.family, f.bold || heavy, f.reported};
    // The low two bits hold the pitch and the high four the family: 0x31 is fixed pitch, modern.
    uint8_t pitch = request.pitch_and_family & 3;
    uint8_t family = request.pitch_and_family & 0xF0;
    FaceChoice c;
    c.bold = heavy;
    // Fixed pitch outranks the family, so 0x11, fixed and roman, gives the monospaced face and not
    // the serif one.
    if (pitch == kFixedPitch || family == kFamilyModern) {
        c.family = FaceFamily::Mono;
        c.name = "Courier New";
    } else if (family == kFamilyRoman) {
        c.family = FaceFamily::Serif;
        c.name = "Times New Roman";
    } else {
        c.family = FaceFamily::Sans;
        c.name = "MS Sans Serif";
    }
    return c;
}

uint8_t family_bits(FaceFamily family) {
    switch (family) {
    case FaceFamily::Sans:
        return kFamilySwiss;
    case FaceFamily::Serif:
        return kFamilyRoman;
    case FaceFamily::Mono:
        return kFamilyModern;
    }
    return 0;
}

std::shared_ptr<const std::vector<uint8_t>> read_face_file(const std::string& path) {
    // One read of the whole file: copying it through a stream iterator a byte at a time cost
    // more than anything else in a short run's start.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // The file was opened at its end, so the position is its size. A failed open counts as size 0
    // and returns null like an empty file.
    std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    if (size <= 0)
        return nullptr;
    auto data = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size));
    in.seekg(0);
    // A read that comes up short discards the buffer, so callers get the whole file or null.
    if (!in.read(reinterpret_cast<char*>(data->data()), size))
        return nullptr;
    return data;
}

std::string face_file_path(FaceFamily family, bool bold) {
    return std::string(W16_FONT_DIR) + "/" + file_name(family, bold);
}

std::shared_ptr<const std::vector<uint8_t>> face_file_bytes(FaceFamily family, bool bold) {
    static std::mutex s_mutex;
    static std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> s_files;
    std::string path = face_file_path(family, bold);
    // Held across the read as well, so two threads asking for one file at once read it a single
    // time.
    std::lock_guard lock(s_mutex);
    auto it = s_files.find(path);
    if (it != s_files.end())
        return it->second;
    // A missing file is remembered too, so it is not searched for on every call.
    return s_files.emplace(path, read_face_file(path)).first->second;
}

// The height is negative because it states the character height, not the cell: 12 points at 96
// rows per inch give -(12 * 96 / 72) = -16.
LogFontData point_font(const char* face, int points, int logpixelsy, int16_t weight) {
    LogFontData f;
    f.height = static_cast<int16_t>(-mul_div(points, logpixelsy, 72));
    f.weight = weight;
    f.pitch_and_family = kVariablePitch | kFamilySwiss;
    std::strncpy(f.face_name.data(), face, f.face_name.size() - 1);
    return f;
}

} // namespace w16::gdi
