// A device context's coordinate transform: the mapping mode with its window and viewport
// origins and extents. Logical to device is
//     device = (logical - window origin) * viewport extent / window extent + viewport origin
// on each axis, rounded to the nearest device unit as the API's MulDiv does.
#pragma once

#include <cstdint>

#include "gdi/device_caps.h"
#include "gdi/geometry.h"

namespace w16::gdi {

// The API's MM_ values.
enum class MapMode : int16_t {
    Text = 1,
    LoMetric = 2,
    HiMetric = 3,
    LoEnglish = 4,
    HiEnglish = 5,
    Twips = 6,
    Isotropic = 7,
    Anisotropic = 8,
};

class Mapping {
public:
    // The device the mapping is for: the fixed modes' extents come from its size in
    // millimetres and in pixels, the isotropic mode's aspect from its pixels per inch. A
    // device that answers none of these (a recording context) is taken as 96 pixels an inch.
    void set_device(const DeviceCaps& caps);

    MapMode mode() const { return m_mode; }
    // Returns false for a value that is no mapping mode (nothing changes then).
    bool set_mode(MapMode mode);

    Point window_org() const { return m_window_org; }
    Point window_ext() const { return m_window_ext; }
    Point viewport_org() const { return m_viewport_org; }
    Point viewport_ext() const { return m_viewport_ext; }
    void set_window_org(Point p) { m_window_org = p; }
    void set_viewport_org(Point p) { m_viewport_org = p; }
    // Extents change only in the isotropic and anisotropic modes, and never to a zero extent;
    // the isotropic mode then shrinks one viewport extent so that a logical unit has the same
    // size on both axes. Return whether anything changed.
    bool set_window_ext(Point e);
    bool set_viewport_ext(Point e);

    Point to_device(Point logical) const;
    Point to_logical(Point device) const;
    // Lengths: extents scaled without the origins (a pen width, a font height).
    int width_to_device(int logical) const;
    int height_to_device(int logical) const;
    int width_to_logical(int device) const;
    int height_to_logical(int device) const;

private:
    void adjust_isotropic();

    MapMode m_mode = MapMode::Text;
    int m_logpixels_x = 96;
    int m_logpixels_y = 96;
    Point m_size_mm{254, 254};
    Point m_resolution{960, 960};
    Point m_window_org{0, 0};
    Point m_window_ext{1, 1};
    Point m_viewport_org{0, 0};
    Point m_viewport_ext{1, 1};
};

// a * b / c rounded to the nearest integer, halves away from zero; c must not be 0.
int mul_div(int a, int b, int c);

} // namespace w16::gdi
