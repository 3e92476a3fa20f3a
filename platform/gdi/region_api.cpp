// GDI's API: rectangle regions and the clip region of device contexts.
#include "gdi/metafile_recorder.h"
#include "gdi/device_context.h"
#include "gdi/gdi_api_support.h"
#include "gdi/gdi_object.h"
#include "gdi/region.h"
#include "kernel/session.h"
#include "w16/api_gdi.h"

using namespace w16;
using namespace w16::gdi;
using namespace w16::gdi::api;

namespace {

short shape_of(const BandedRegion& r) {
    return static_cast<short>(r.shape());
}

Rect rect_of(short l, short t, short r, short b) {
    return Rect{l, t, r, b}.normalized();
}

void store(RECT* out, const Rect& r) {
    *out = {to_short(r.left), to_short(r.top), to_short(r.right), to_short(r.bottom)};
}

// What "no clip region" means when a clip operation needs a region to start from: every
// device coordinate a 16-bit value can reach.
const Rect kEverywhere{-32768, -32768, 32768, 32768};

} // namespace

HRGN CreateRectRgn(short left, short top, short right, short bottom) {
    Session* session = Session::current();
    if (!session)
        return 0;
    // An empty rectangle still makes an object, one without rectangles, so the handle can serve as
    // a destination for CombineRgn.
    return add_gdi_object(
        *session, std::make_unique<RegionObject>(BandedRegion(rect_of(left, top, right, bottom))));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect)
        return 0;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

short CombineRgn(HRGN dest, HRGN src1, HRGN src2, short mode) {
    auto* d = object_of<RegionObject>(dest);
    auto* a = object_of<RegionObject>(src1);
    if (!d || !a || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    // src2 is looked up only after this branch, so a copy works whatever handle is passed there.
    if (mode == RGN_COPY) {
        d->region() = a->region();
        return shape_of(d->region());
    }
    auto* b = object_of<RegionObject>(src2);
    if (!b)
        return ERROR;
    // The table follows the RGN_ constants from RGN_AND on, and the checks above keep the index
    // within 0 to 3: RGN_XOR, 3, minus RGN_AND, 1, picks entry 2.
    static constexpr RegionOp kOps[] = {RegionOp::And, RegionOp::Or, RegionOp::Xor, RegionOp::Diff};
    // combine builds its result apart from both inputs and dest is overwritten only afterwards, so
    // dest may be the same region as src1 or src2.
    d->region() = BandedRegion::combine(a->region(), b->region(), kOps[mode - RGN_AND]);
    return shape_of(d->region());
}

void SetRectRgn(HRGN region, short left, short top, short right, short bottom) {
    if (auto* r = object_of<RegionObject>(region))
        r->region() = BandedRegion(rect_of(left, top, right, bottom));
}

short OffsetRgn(HRGN region, short dx, short dy) {
    auto* r = object_of<RegionObject>(region);
    if (!r)
        return ERROR;
    r->region().offset(dx, dy);
    return shape_of(r->region());
}

BOOL PtInRegion(HRGN region, short x, short y) {
    auto* r = object_of<RegionObject>(region);
    return r && r->region().contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
    auto* r = object_of<RegionObject>(region);
    if (!r || !rect)
        return FALSE;
    return r->region().intersects(rect_of(rect->left, rect->top, rect->right, rect->bottom))
               ? TRUE
               : FALSE;
}

short GetRgnBox(HRGN region, RECT* rect) {
    auto* r = object_of<RegionObject>(region);
    if (!r || !rect)
        return ERROR;
    // An empty region stores the default Rect that bounds() returns and reports NULLREGION, not
    // ERROR.
    store(rect, r->region().bounds());
    return shape_of(r->region());
}

BOOL EqualRgn(HRGN region1, HRGN region2) {
    auto* a = object_of<RegionObject>(region1);
    auto* b = object_of<RegionObject>(region2);
    // Comparing the rectangle lists is enough because equal pixel sets have equal lists; two bad
    // handles do not count as equal.
    return a && b && a->region() == b->region() ? TRUE : FALSE;
}

short SelectClipRgn(HDC hdc, HRGN region) {
    DeviceContext* dc = dc_of(hdc);
    if (!dc)
        return ERROR;
    // Handle 0 removes the clip region; another handle that is no region leaves the clip unchanged
    // and returns ERROR.
    if (region == 0) {
        dc->set_clip_region(std::nullopt);
    } else {
        auto* r = object_of<RegionObject>(region);
        if (!r)
            return ERROR;
        dc->set_clip_region(r->region());
    }
    return shape_of(dc->clip());
}

namespace {

// Combines the clip region with a logical rectangle (in device coordinates).
short clip_with(HDC hdc, short l, short t, short r, short b, RegionOp op) {
    DeviceContext* dc = dc_of(hdc);
    if (!dc)
        return ERROR;
    // The mapping may turn an axis round and so swap the corners, which is why the converted
    // rectangle is normalized before use.
    Point a = dc->to_device({l, t}), c = dc->to_device({r, b});
    BandedRegion rect(Rect{a.x, a.y, c.x, c.y}.normalized());
    static const BandedRegion kUnclipped(kEverywhere);
    const BandedRegion& current = dc->clip_region() ? *dc->clip_region() : kUnclipped;
    // The new region is complete before set_clip_region replaces the one that current may refer
    // to.
    dc->set_clip_region(BandedRegion::combine(current, rect, op));
    // The complexity is the same wherever the region lies: no copy moved to device space.
    return shape_of(dc->clip());
}

} // namespace

short IntersectClipRect(HDC hdc, short l, short t, short r, short b) {
    // While recording, the call goes into the metafile and the clip is not touched here. The
    // parameters are listed last argument first, the order metafile records keep.
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_INTERSECTCLIPRECT, {b, r, t, l});
    return clip_with(hdc, l, t, r, b, RegionOp::And);
}

short ExcludeClipRect(HDC hdc, short l, short t, short r, short b) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_EXCLUDECLIPRECT, {b, r, t, l});
    return clip_with(hdc, l, t, r, b, RegionOp::Diff);
}

short OffsetClipRgn(HDC hdc, short dx, short dy) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_OFFSETCLIPRGN, {dy, dx});
    DeviceContext* dc = dc_of(hdc);
    if (!dc)
        return ERROR;
    if (dc->clip_region()) {
        BandedRegion moved = *dc->clip_region();
        // Converting (0, 0) as well and subtracting it removes the origin and leaves the scaled
        // distance: with an origin of 100 and a scale of 1, dx 5 becomes 105 - 100 = 5.
        Point o = dc->to_device({0, 0}), d = dc->to_device({dx, dy});
        moved.offset(d.x - o.x, d.y - o.y);
        dc->set_clip_region(std::move(moved));
    }
    return shape_of(dc->clip());
}

short GetClipBox(HDC hdc, RECT* rect) {
    DeviceContext* dc = dc_of(hdc);
    if (!dc || !rect)
        return ERROR;
    BandedRegion clip = dc->clip_in_device();
    Rect box = clip.bounds();
    Point a = dc->mapping().to_logical({box.left, box.top});
    Point b = dc->mapping().to_logical({box.right, box.bottom});
    // An empty clip is answered apart, since an origin in the mapping could turn its default
    // corners into other coordinates.
    store(rect, clip.empty() ? Rect{} : Rect{a.x, a.y, b.x, b.y}.normalized());
    return shape_of(clip);
}

BOOL PtVisible(HDC hdc, short x, short y) {
    DeviceContext* dc = dc_of(hdc);
    if (!dc)
        return FALSE;
    // dc->clip() is tested in surface coordinates, unlike the clip_in_device() that GetClipBox
    // reads, so the point is converted to the surface.
    Point p = dc->to_surface({x, y});
    return dc->clip().contains(p.x, p.y) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
    DeviceContext* dc = dc_of(hdc);
    if (!dc || !rect)
        return FALSE;
    // One shared pixel is enough, and an empty rectangle is never visible because intersects()
    // rejects it first.
    return dc->clip().intersects(
               dc->rect_to_surface({rect->left, rect->top, rect->right, rect->bottom}))
               ? TRUE
               : FALSE;
}
