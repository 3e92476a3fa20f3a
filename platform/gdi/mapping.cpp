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

// Logical units per inch of the fixed modes.
int units_per_inch(MapMode mode) {
    switch (mode) {
    case MapMode::LoMetric:
        return 254;
    case MapMode::HiMetric:
        return 2540;
    case MapMode::LoEnglish:
        return 100;
    case MapMode::HiEnglish:
        return 1000;
    case MapMode::Twips:
        return 1440;
    default:
        return 0;
    }
}

bool scalable(MapMode mode) {
    return mode == MapMode::Isotropic || mode == MapMode::Anisotropic;
}

} // namespace

void Mapping::set_device_resolution(int logpixels_x, int logpixels_y) {
    m_logpixels_x = logpixels_x > 0 ? logpixels_x : 96;
    m_logpixels_y = logpixels_y > 0 ? logpixels_y : 96;
    if (units_per_inch(m_mode))
        set_mode(m_mode);
}

bool Mapping::set_mode(MapMode mode) {
    int upi = units_per_inch(mode);
    switch (mode) {
    case MapMode::Text:
        m_window_ext = {1, 1};
        m_viewport_ext = {1, 1};
        break;
    case MapMode::LoMetric:
    case MapMode::HiMetric:
    case MapMode::LoEnglish:
    case MapMode::HiEnglish:
    case MapMode::Twips:
        // y grows upwards in the fixed modes.
        m_window_ext = {upi, upi};
        m_viewport_ext = {m_logpixels_x, -m_logpixels_y};
        break;
    case MapMode::Isotropic:
        if (!scalable(m_mode)) {
            m_window_ext = {254, 254};
            m_viewport_ext = {m_logpixels_x, -m_logpixels_y};
        }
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

bool Mapping::is_identity() const {
    return m_window_ext == m_viewport_ext && m_window_org == Point{0, 0} &&
           m_viewport_org == Point{0, 0};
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
