/*
 * Describes a raster screen by its driver kind and size, and holds the framebuffer that matches.
 * The capabilities are computed for the defaults at construction and again on each successful
 * configure; their format field then decides the framebuffer's layout and the colour table. The
 * framebuffer is made on first request, and configure refuses from then on, so the two cannot come
 * to disagree.
 */
#include "gdi/display.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "kernel/session.h"

namespace w16::gdi {

std::optional<DisplayKind> display_kind_from_name(std::string_view name) {
    std::string lower(name);
    // The lambda takes an unsigned char because tolower is undefined for negative values other
    // than EOF, which a plain char could give.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "vga")
        return DisplayKind::Vga;
    if (lower == "svga")
        return DisplayKind::Svga;
    if (lower == "hicolor")
        return DisplayKind::HiColor;
    return std::nullopt;
}

const char* display_kind_name(DisplayKind kind) {
    switch (kind) {
    case DisplayKind::Vga:
        return "vga";
    case DisplayKind::Svga:
        return "svga";
    case DisplayKind::HiColor:
        return "hicolor";
    }
    return "";
}

namespace {

DeviceCaps display_caps(DisplayKind kind, int width, int height) {
    DeviceCaps c;
    // These starting values are the Svga ones; each case below changes only what differs.
    int bits = 8, planes = 1, colors = 20, palette = 0, reserved = 0, colorres = 0;
    uint16_t raster = kRcBitBlt | kRcBitmap64 | kRcGdi20Output | kRcDiBitmap | kRcDibToDev |
                      kRcBigFont | kRcStretchBlt | kRcFloodFill | kRcStretchDib;
    switch (kind) {
    case DisplayKind::Vga:
        c.format = PixelFormat::Planar4;
        bits = 1;
        planes = 4;
        colors = 16;
        break;
    case DisplayKind::Svga:
        c.format = PixelFormat::Index8;
        palette = 256;
        reserved = 20;
        colorres = 18;
        raster |= kRcPalette;
        break;
    case DisplayKind::HiColor:
        c.format = PixelFormat::Rgb16;
        bits = 16;
        // A negative count also makes NumPens -1 below, instead of a multiple of the colours.
        colors = -1;
        break;
    }
    constexpr int kDpi = 96;
    c.set(caps::DriverVersion, 0x30A);
    c.set(caps::Technology, kDtRasDisplay);
    // Pixels to millimetres at 25.4 mm an inch, in whole numbers; adding half the divisor rounds
    // to nearest. A width of 640 gives (162560 + 480) / 960 = 169.
    c.set(caps::HorzSize, (width * 254 + kDpi * 5) / (kDpi * 10));
    c.set(caps::VertSize, (height * 254 + kDpi * 5) / (kDpi * 10));
    c.set(caps::HorzRes, width);
    c.set(caps::VertRes, height);
    c.set(caps::BitsPixel, bits);
    c.set(caps::Planes, planes);
    c.set(caps::NumBrushes, -1);
    c.set(caps::NumPens, colors > 0 ? colors * 5 : -1);
    c.set(caps::NumFonts, 0);
    c.set(caps::NumColors, colors);
    c.set(caps::PDeviceSize, 0x23);
    c.set(caps::LineCaps, 0x22);
    c.set(caps::PolygonalCaps, 0x08);
    c.set(caps::TextCaps, 0x3205);
    c.set(caps::ClipCaps, 1);
    c.set(caps::RasterCaps, static_cast<int16_t>(raster));
    c.set(caps::AspectX, 36);
    c.set(caps::AspectY, 36);
    // The diagonal of the 36 by 36 pixel aspect: 36 times the square root of 2 is about 50.9.
    c.set(caps::AspectXY, 51);
    c.set(caps::LogPixelsX, kDpi);
    c.set(caps::LogPixelsY, kDpi);
    c.set(caps::SizePalette, palette);
    c.set(caps::NumReserved, reserved);
    c.set(caps::ColorRes, colorres);
    return c;
}

} // namespace

Display::Display(Session& session) : m_session(session) {
    m_caps = display_caps(m_kind, m_width, m_height);
}

Result<void> Display::configure(DisplayKind kind, int width, int height) {
    // Both checks come before any assignment, so a refused call leaves the old configuration
    // whole.
    if (m_surface)
        return Error{ErrorCode::AccessDenied, "the display is in use"};
    if (width < 1 || height < 1 || width > 4096 || height > 4096)
        return Error{ErrorCode::InvalidArgument, "display size out of range"};
    m_kind = kind;
    m_width = width;
    m_height = height;
    m_caps = display_caps(kind, width, height);
    return {};
}

PixelFormat Display::format() const {
    return m_caps.format;
}

Surface& Display::surface() {
    if (!m_surface)
        m_surface = std::make_unique<Surface>(m_width, m_height, m_caps.format);
    return *m_surface;
}

std::span<const Rgb> Display::colors() const {
    return colors_for(m_caps.format);
}

std::span<const Rgb> Display::colors_for(PixelFormat format) const {
    switch (format) {
    case PixelFormat::Mono1:
        return kMonoColors;
    case PixelFormat::Planar4:
        return kVgaColors;
    case PixelFormat::Index8:
        return m_system_palette.colors();
    // Rgb16 and Rgb24 pixels are colours themselves, so there is no table to give.
    default:
        return {};
    }
}

} // namespace w16::gdi
