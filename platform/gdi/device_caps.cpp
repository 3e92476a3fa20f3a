/*
 * Fills in the capability table of a raster printer page: physical size and aspect are computed
 * from pixels and resolution, while the format and banding choose the other variable entries.
 */
#include "gdi/device_caps.h"

#include <cmath>

namespace w16::gdi {

DeviceCaps DeviceCaps::printer(int width, int height, int dpi_x, int dpi_y, PixelFormat format,
                               Banding banding) {
    DeviceCaps c;
    c.format = format;
    bool mono = format == PixelFormat::Mono1;
    c.set(caps::DriverVersion, 0x30A);
    c.set(caps::Technology, kDtRasPrinter);
    // Pixels become whole millimetres, rounded to nearest: 2550 pixels at 300 dpi give 649200 /
    // 3000 = 216, where plain division would give 215. The dpi must not be 0.
    c.set(caps::HorzSize, (width * 254 + dpi_x * 5) / (dpi_x * 10));
    c.set(caps::VertSize, (height * 254 + dpi_y * 5) / (dpi_y * 10));
    c.set(caps::HorzRes, width);
    c.set(caps::VertRes, height);
    c.set(caps::BitsPixel, mono ? 1 : 24);
    c.set(caps::Planes, 1);
    c.set(caps::NumBrushes, -1);
    c.set(caps::NumPens, mono ? 2 : -1);
    c.set(caps::NumFonts, 1);
    c.set(caps::NumColors, mono ? 2 : -1);
    c.set(caps::PDeviceSize, 0x40);
    c.set(caps::LineCaps, 0x22);
    c.set(caps::PolygonalCaps, 0x08);
    c.set(caps::TextCaps, 0x0001);
    c.set(caps::ClipCaps, 1);
    uint16_t raster = kRcBitBlt | kRcBitmap64 | kRcGdi20Output | kRcDiBitmap | kRcDibToDev |
                      kRcBigFont | kRcStretchBlt | kRcStretchDib;
    if (banding == Banding::Yes)
        raster |= kRcBanding;
    c.set(caps::RasterCaps, static_cast<int16_t>(raster));
    // A pixel gets narrower as dpi_x grows, so its relative width is dpi_y: 360 x 180 dpi gives
    // 180 to 360.
    c.set(caps::AspectX, dpi_y);
    c.set(caps::AspectY, dpi_x);
    c.set(caps::AspectXY,
          static_cast<int>(std::lround(std::sqrt(double(dpi_x) * dpi_x + double(dpi_y) * dpi_y))));
    c.set(caps::LogPixelsX, dpi_x);
    c.set(caps::LogPixelsY, dpi_y);
    return c;
}

} // namespace w16::gdi
