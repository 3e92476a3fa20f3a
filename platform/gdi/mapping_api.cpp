// GDI's API: mapping modes, window and viewport origins and extents, coordinate conversion.
#include "gdi/metafile_recorder.h"
#include "gdi/device_context.h"
#include "gdi/gdi_api_support.h"
#include "gdi/mapping.h"
#include "w16/api_gdi.h"

using namespace w16;
using namespace w16::gdi;
using namespace w16::gdi::api;

// On a recording context the call becomes a record and the recorder's answer is returned; nothing
// here touches the context's own mapping. Otherwise answers the previous mode, or 0 for a bad
// handle or a value that set_mode() turns down.
short SetMapMode(HDC hdc, short mode) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_SETMAPMODE, {mode});
    DeviceContext* dc = dc_of(hdc);
    if (!dc)
        return 0;
    // Read before set_mode() overwrites it, since the previous mode is the return value.
    short old = static_cast<short>(dc->mapping().mode());
    if (!dc->mapping().set_mode(static_cast<MapMode>(mode)))
        return 0;
    return old;
}

short GetMapMode(HDC hdc) {
    DeviceContext* dc = dc_of(hdc);
    return dc ? static_cast<short>(dc->mapping().mode()) : 0;
}

namespace {

enum class Field { WindowOrg, WindowExt, ViewportOrg, ViewportExt };

// The cases cover the whole enum; the return after the switch serves only a value outside it.
Point get_field(const Mapping& m, Field f) {
    switch (f) {
    case Field::WindowOrg:
        return m.window_org();
    case Field::WindowExt:
        return m.window_ext();
    case Field::ViewportOrg:
        return m.viewport_org();
    case Field::ViewportExt:
        return m.viewport_ext();
    }
    return {};
}

// Sets a field; extents change only where the mapping mode lets them. Answers the previous
// value, or 0 for a bad handle or a zero extent.
DWORD set_field(HDC hdc, Field f, Point value) {
    DeviceContext* dc = dc_of(hdc);
    if (!dc)
        return 0;
    Mapping& m = dc->mapping();
    // Packed before the switch, because the setters overwrite the field. In a fixed mapping mode
    // an extent call still answers this value although nothing changes: the setters' own results
    // are dropped.
    DWORD old = pack_point(get_field(m, f));
    switch (f) {
    case Field::WindowOrg:
        m.set_window_org(value);
        break;
    case Field::ViewportOrg:
        m.set_viewport_org(value);
        break;
    case Field::WindowExt:
        if (value.x == 0 || value.y == 0)
            return 0;
        (void)m.set_window_ext(value);
        break;
    case Field::ViewportExt:
        if (value.x == 0 || value.y == 0)
            return 0;
        (void)m.set_viewport_ext(value);
        break;
    }
    return old;
}

DWORD get(HDC hdc, Field f) {
    DeviceContext* dc = dc_of(hdc);
    return dc ? pack_point(get_field(dc->mapping(), f)) : 0;
}

// Moves an origin relative to where it is: (10, 20) offset by (-3, 5) becomes (7, 25). The answer
// is the origin before the move.
DWORD offset_field(HDC hdc, Field f, short dx, short dy) {
    DeviceContext* dc = dc_of(hdc);
    if (!dc)
        return 0;
    Point p = get_field(dc->mapping(), f);
    return set_field(hdc, f, {to_short(p.x + dx), to_short(p.y + dy)});
}

// Multiplies before dividing, so that a ratio below one keeps its effect: 100 scaled by 3/4 is 300
// / 4 = 75, where 3 / 4 taken first would give 0. The division truncates toward zero, so 1 scaled
// by 1/2 gives 0, which set_field() refuses for an extent.
DWORD scale_field(HDC hdc, Field f, short xn, short xd, short yn, short yd) {
    DeviceContext* dc = dc_of(hdc);
    if (!dc || xd == 0 || yd == 0)
        return 0;
    Point p = get_field(dc->mapping(), f);
    return set_field(hdc, f, {to_short(p.x * xn / xd), to_short(p.y * yn / yd)});
}

} // namespace

// The setters and offsets record their arguments last first: y is word 0 and x is word 1. The
// player's table reads them back in that order, so the two must change together.
DWORD SetWindowOrg(HDC hdc, short x, short y) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_SETWINDOWORG, {y, x});
    return set_field(hdc, Field::WindowOrg, {x, y});
}
DWORD SetWindowExt(HDC hdc, short x, short y) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_SETWINDOWEXT, {y, x});
    return set_field(hdc, Field::WindowExt, {x, y});
}
DWORD SetViewportOrg(HDC hdc, short x, short y) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_SETVIEWPORTORG, {y, x});
    return set_field(hdc, Field::ViewportOrg, {x, y});
}
DWORD SetViewportExt(HDC hdc, short x, short y) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_SETVIEWPORTEXT, {y, x});
    return set_field(hdc, Field::ViewportExt, {x, y});
}
DWORD OffsetWindowOrg(HDC hdc, short dx, short dy) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_OFFSETWINDOWORG, {dy, dx});
    return offset_field(hdc, Field::WindowOrg, dx, dy);
}
DWORD OffsetViewportOrg(HDC hdc, short dx, short dy) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_OFFSETVIEWPORTORG, {dy, dx});
    return offset_field(hdc, Field::ViewportOrg, dx, dy);
}
// Recorded as yd, yn, xd, xn in words 0 to 3; playback passes words 3, 2, 1, 0 to get the argument
// order back.
DWORD ScaleWindowExt(HDC hdc, short xn, short xd, short yn, short yd) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_SCALEWINDOWEXT, {yd, yn, xd, xn});
    return scale_field(hdc, Field::WindowExt, xn, xd, yn, yd);
}
DWORD ScaleViewportExt(HDC hdc, short xn, short xd, short yn, short yd) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_SCALEVIEWPORTEXT, {yd, yn, xd, xn});
    return scale_field(hdc, Field::ViewportExt, xn, xd, yn, yd);
}
DWORD GetWindowOrg(HDC hdc) {
    return get(hdc, Field::WindowOrg);
}
DWORD GetWindowExt(HDC hdc) {
    return get(hdc, Field::WindowExt);
}
DWORD GetViewportOrg(HDC hdc) {
    return get(hdc, Field::ViewportOrg);
}
DWORD GetViewportExt(HDC hdc) {
    return get(hdc, Field::ViewportExt);
}

// Converts the points in place. A count of 0 succeeds even with a null array; a negative count, or
// a null array with points to convert, fails before anything is written.
BOOL LPtoDP(HDC hdc, LPPOINT points, short count) {
    DeviceContext* dc = dc_of(hdc);
    if (!dc || (!points && count > 0) || count < 0)
        return FALSE;
    for (short i = 0; i < count; ++i) {
        Point d = dc->to_device({points[i].x, points[i].y});
        points[i] = {to_short(d.x), to_short(d.y)};
    }
    return TRUE;
}

// Converts back, with the same argument rules as LPtoDP(). Rounding can keep a round trip from
// being exact: with origins at 0, a window extent of 100 and a viewport extent of 50, logical 31
// is device 15.5, rounded to 16, which comes back as 32.
BOOL DPtoLP(HDC hdc, LPPOINT points, short count) {
    DeviceContext* dc = dc_of(hdc);
    if (!dc || (!points && count > 0) || count < 0)
        return FALSE;
    for (short i = 0; i < count; ++i) {
        Point l = dc->mapping().to_logical({points[i].x, points[i].y});
        points[i] = {to_short(l.x), to_short(l.y)};
    }
    return TRUE;
}
