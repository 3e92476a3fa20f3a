#include "gdi/mapping.h"

#include <cstdlib>

#include "kernel/verify.h"

namespace w16::gdi {

int mul_div(int a, int b, int c) {
    VERIFY(c != 0);
    int64_t p = static_cast<int64_t>(a) * b;
    int64_t half = std::llabs(c) / 2;
    bool negative = (p < 0) != (c < 0);
    int64_t q = (std::llabs(p) + half) / std::llabs(c);
    return static_cast<int>(negative ? -q : q);
}

namespace {

bool scalable(MapMode mode) {
    return mode == MapMode::Isotropic || mode == MapMode::Anisotropic;
}

} // namespace

void Mapping::set_device(const DeviceCaps& caps) {
    int logpixels_x = caps.get(caps::LogPixelsX), logpixels_y = caps.get(caps::LogPixelsY);
    m_logpixels_x = logpixels_x > 0 ? logpixels_x : 96;
    m_logpixels_y = logpixels_y > 0 ? logpixels_y : 96;
    Point mm{caps.get(caps::HorzSize), caps.get(caps::VertSize)};
    Point pixels{caps.width(), caps.height()};
    if (mm.x > 0 && mm.y > 0 && pixels.x > 0 && pixels.y > 0) {
        m_size_mm = mm;
        m_resolution = pixels;
    } else {
        m_size_mm = {254, 254};
        m_resolution = {10 * m_logpixels_x, 10 * m_logpixels_y};
    }
    if (m_mode != MapMode::Text && !scalable(m_mode))
        set_mode(m_mode);
}

bool Mapping::set_mode(MapMode mode) {
    // The fixed modes map the device's whole surface, its size in millimetres converted to
    // the mode's units, onto its pixels with y growing upwards, as Windows 3.1 set them from
    // the display driver's own extents: MM_LOMETRIC on a 640x480 screen of 169x127 mm has a
    // window of 1690x1270 and a viewport of 640x-480, not an inch onto its pixels.
    auto metric = [&](int units_per_mm_times_254) {
        m_window_ext = {mul_div(m_size_mm.x, units_per_mm_times_254, 254),
                        mul_div(m_size_mm.y, units_per_mm_times_254, 254)};
        m_viewport_ext = {m_resolution.x, -m_resolution.y};
    };
    switch (mode) {
    case MapMode::Text:
        m_window_ext = {1, 1};
        m_viewport_ext = {1, 1};
        break;
    case MapMode::LoMetric:
        metric(2540);
        break;
    case MapMode::HiMetric:
        metric(25400);
        break;
    case MapMode::LoEnglish:
        metric(1000);
        break;
    case MapMode::HiEnglish:
        metric(10000);
        break;
    case MapMode::Twips:
        metric(14400);
        break;
    case MapMode::Isotropic:
        // From a fixed mode, the isotropic mode starts from MM_LOMETRIC's extents.
        if (!scalable(m_mode))
            metric(2540);
        m_mode = mode;
        adjust_isotropic();
        return true;
    case MapMode::Anisotropic:
        break;
    default:
        return false;
    }
    m_mode = mode;
    return true;
}

bool Mapping::set_window_ext(Point e) {
    if (!scalable(m_mode) || e.x == 0 || e.y == 0)
        return false;
    m_window_ext = e;
    adjust_isotropic();
    return true;
}

bool Mapping::set_viewport_ext(Point e) {
    if (!scalable(m_mode) || e.x == 0 || e.y == 0)
        return false;
    m_viewport_ext = e;
    adjust_isotropic();
    return true;
}

void Mapping::adjust_isotropic() {
    if (m_mode != MapMode::Isotropic)
        return;
    // Keep the smaller scale on both axes: the picture fits the viewport in both directions.
    int64_t wx = std::llabs(m_window_ext.x), wy = std::llabs(m_window_ext.y);
    int64_t vx = std::llabs(m_viewport_ext.x), vy = std::llabs(m_viewport_ext.y);
    // Pixel aspect: x scaled by logpixels_y / logpixels_x keeps units square on the device.
    if (vx * wy * m_logpixels_y < vy * wx * m_logpixels_x) {
        int nvy = mul_div(static_cast<int>(vx), static_cast<int>(wy) * m_logpixels_y,
                          static_cast<int>(wx) * m_logpixels_x);
        m_viewport_ext.y = m_viewport_ext.y < 0 ? -nvy : nvy;
    } else {
        int nvx = mul_div(static_cast<int>(vy), static_cast<int>(wx) * m_logpixels_x,
                          static_cast<int>(wy) * m_logpixels_y);
        m_viewport_ext.x = m_viewport_ext.x < 0 ? -nvx : nvx;
    }
    if (m_viewport_ext.x == 0)
        m_viewport_ext.x = 1;
    if (m_viewport_ext.y == 0)
        m_viewport_ext.y = 1;
}

Point Mapping::to_device(Point p) const {
    return {mul_div(p.x - m_window_org.x, m_viewport_ext.x, m_window_ext.x) + m_viewport_org.x,
            mul_div(p.y - m_window_org.y, m_viewport_ext.y, m_window_ext.y) + m_viewport_org.y};
}

Point Mapping::to_logical(Point p) const {
    return {mul_div(p.x - m_viewport_org.x, m_window_ext.x, m_viewport_ext.x) + m_window_org.x,
            mul_div(p.y - m_viewport_org.y, m_window_ext.y, m_viewport_ext.y) + m_window_org.y};
}

int Mapping::width_to_device(int v) const {
    return mul_div(v, m_viewport_ext.x, m_window_ext.x);
}
int Mapping::height_to_device(int v) const {
    return mul_div(v, m_viewport_ext.y, m_window_ext.y);
}
int Mapping::width_to_logical(int v) const {
    return mul_div(v, m_window_ext.x, m_viewport_ext.x);
}
int Mapping::height_to_logical(int v) const {
    return mul_div(v, m_window_ext.y, m_viewport_ext.y);
}

} // namespace w16::gdi
