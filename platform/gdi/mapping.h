// A device context's coordinate transform: the mapping mode with its window and viewport
// origins and extents. Logical to device is
//     device = (logical - window origin) * viewport extent / window extent + viewport origin
// on each axis, rounded to the nearest device unit as the API's MulDiv does.
#pragma once

#include <cstdint>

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
    // The device resolution in pixels per inch: the fixed modes are set from it.
    void set_device_resolution(int logpixels_x, int logpixels_y);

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

    // Whether logical and device units are the same (MM_TEXT with the identity extents).
    bool is_identity() const;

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
    Point m_window_org{0, 0};
    Point m_window_ext{1, 1};
    Point m_viewport_org{0, 0};
    Point m_viewport_ext{1, 1};
};

// a * b / c rounded to the nearest integer, halves away from zero; c must not be 0.
int mul_div(int a, int b, int c);

} // namespace w16::gdi
