// What GetDeviceCaps reports for a device, and the surface format of its compatible bitmaps.
// Values are kept by the API's index (HORZRES 8, RASTERCAPS 38, LOGPIXELSX 88 ...).
#pragma once

#include <array>
#include <cstdint>

#include "gdi/surface.h"

namespace w16::gdi {

// GetDeviceCaps indices.
namespace caps {
inline constexpr int DriverVersion = 0, Technology = 2, HorzSize = 4, VertSize = 6, HorzRes = 8,
                     VertRes = 10, BitsPixel = 12, Planes = 14, NumBrushes = 16, NumPens = 18,
                     NumMarkers = 20, NumFonts = 22, NumColors = 24, PDeviceSize = 26,
                     CurveCaps = 28, LineCaps = 30, PolygonalCaps = 32, TextCaps = 34,
                     ClipCaps = 36, RasterCaps = 38, AspectX = 40, AspectY = 42, AspectXY = 44,
                     LogPixelsX = 88, LogPixelsY = 90, SizePalette = 104, NumReserved = 106,
                     ColorRes = 108;
inline constexpr int kCount = 112;
} // namespace caps

// Technology values and raster capability bits.
inline constexpr int16_t kDtRasDisplay = 1, kDtRasPrinter = 2, kDtMetaFile = 5;
inline constexpr uint16_t kRcBitBlt = 1, kRcBanding = 2, kRcScaling = 4, kRcBitmap64 = 8,
                          kRcGdi20Output = 0x10, kRcDiBitmap = 0x80, kRcPalette = 0x100,
                          kRcDibToDev = 0x200, kRcBigFont = 0x400, kRcStretchBlt = 0x800,
                          kRcFloodFill = 0x1000, kRcStretchDib = 0x2000;

struct DeviceCaps {
    std::array<int16_t, caps::kCount> values{};
    PixelFormat format = PixelFormat::Mono1;

    // An index beyond the table or odd answers 0, as unknown indices do.
    int16_t get(int index) const {
        return index >= 0 && index < caps::kCount ? values[static_cast<size_t>(index)] : 0;
    }
    void set(int index, int value) {
        values[static_cast<size_t>(index)] = static_cast<int16_t>(value);
    }
    int width() const { return values[caps::HorzRes]; }
    int height() const { return values[caps::VertRes]; }

    // A raster printer page of `width` x `height` pixels at `dpi_x` x `dpi_y`, in `format`
    // (Mono1 or Rgb24); Banding::Yes sets RC_BANDING. The printing code adjusts what it needs.
    enum class Banding { No, Yes };
    static DeviceCaps printer(int width, int height, int dpi_x, int dpi_y, PixelFormat format,
                              Banding banding);
    // A recording context: it has no device, so it answers only its technology, and 0 for
    // everything else.
    static DeviceCaps metafile() {
        DeviceCaps c;
        c.set(caps::Technology, kDtMetaFile);
        return c;
    }
};

} // namespace w16::gdi
