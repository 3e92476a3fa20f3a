// GDI's API: lines, curves, closed shapes, pixels, flood fills, region fills, and the rectangle
// fills that USER's FillRect, FrameRect and InvertRect name.
#include <vector>

#include "gdi/metafile_recorder.h"
#include "gdi/draw_shapes.h"
#include "gdi/gdi_api_support.h"
#include "w16/api_gdi.h"
#include "w16/api_text.h"

using namespace w16;
using namespace w16::gdi;
using namespace w16::gdi::api;

namespace {

// The corners keep the order they were given in; a right edge left of the left one is passed on as
// it is.
Rect box_of(short l, short t, short r, short b) {
    return Rect{l, t, r, b};
}

// Copies the caller's points into the form the shape functions take. `count` must not be negative,
// since it becomes an unsigned size for reserve; the callers refuse counts below two first.
std::vector<Point> points_of(const POINT* pts, int count) {
    std::vector<Point> out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        out.push_back({pts[i].x, pts[i].y});
    return out;
}

// The common path of Arc, Pie and Chord, which differ only in `kind`. A handle that has a recorder
// gets a metafile record and nothing is drawn; otherwise the shape goes to the device context. The
// record's parameters run from the last argument to the first, the order metafile records use, and
// the other recording calls here follow the same rule.
BOOL arc_entry(HDC hdc, ArcKind kind, short l, short t, short r, short b, short x1, short y1,
               short x2, short y2) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(kind == ArcKind::Arc   ? META_ARC
                          : kind == ArcKind::Pie ? META_PIE
                                                 : META_CHORD,
                          {y2, x2, y1, x1, b, r, t, l});
    DeviceContext* dc = dc_of(hdc);
    if (!dc)
        return FALSE;
    return arc_shape(*dc, kind, box_of(l, t, r, b), {x1, y1}, {x2, y2}) ? TRUE : FALSE;
}

} // namespace

// When drawing, the result is the point that move_to hands back, packed into a DWORD, or 0 without
// a device context. When recording it is only the recorder's result, so a caller cannot read a
// position from it.
DWORD MoveTo(HDC hdc, short x, short y) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_MOVETO, {y, x});
    DeviceContext* dc = dc_of(hdc);
    if (!dc)
        return 0;
    return pack_point(move_to(*dc, {x, y}));
}

BOOL LineTo(HDC hdc, short x, short y) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_LINETO, {y, x});
    DeviceContext* dc = dc_of(hdc);
    return dc && line_to(*dc, {x, y}) ? TRUE : FALSE;
}

BOOL Polyline(HDC hdc, const POINT* lppt, short cPoints) {
    // The recorder gets the pointer and count as the caller passed them; the checks below cover
    // only the drawing path.
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->poly(META_POLYLINE, lppt, cPoints);
    DeviceContext* dc = dc_of(hdc);
    // One point makes no line. The test also keeps negative counts, which a short allows, away
    // from points_of.
    if (!dc || !lppt || cPoints < 2)
        return FALSE;
    std::vector<Point> pts = points_of(lppt, cPoints);
    return polyline(*dc, pts) ? TRUE : FALSE;
}

BOOL Arc(HDC hdc, short l, short t, short r, short b, short x1, short y1, short x2, short y2) {
    return arc_entry(hdc, ArcKind::Arc, l, t, r, b, x1, y1, x2, y2);
}

BOOL Pie(HDC hdc, short l, short t, short r, short b, short x1, short y1, short x2, short y2) {
    return arc_entry(hdc, ArcKind::Pie, l, t, r, b, x1, y1, x2, y2);
}

BOOL Chord(HDC hdc, short l, short t, short r, short b, short x1, short y1, short x2, short y2) {
    return arc_entry(hdc, ArcKind::Chord, l, t, r, b, x1, y1, x2, y2);
}

BOOL Polygon(HDC hdc, const POINT* lppt, short cPoints) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->poly(META_POLYGON, lppt, cPoints);
    DeviceContext* dc = dc_of(hdc);
    if (!dc || !lppt || cPoints < 2)
        return FALSE;
    std::vector<Point> pts = points_of(lppt, cPoints);
    // A single polygon is drawn as a poly-polygon with one entry. The count is widened to int in a
    // local so that a one-element span can point at it during the call.
    int count = cPoints;
    return poly_polygon(*dc, pts, std::span(&count, 1)) ? TRUE : FALSE;
}

// The polygons' points lie one after another in lppt, and lpnPolyCounts says how many belong to
// each. Counts of 3 and 4 make 7 points, the second polygon starting at lppt[3].
BOOL PolyPolygon(HDC hdc, const POINT* lppt, const short* lpnPolyCounts, short cPolygons) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->poly_polygon(lppt, lpnPolyCounts, cPolygons);
    DeviceContext* dc = dc_of(hdc);
    if (!dc || !lppt || !lpnPolyCounts || cPolygons <= 0)
        return FALSE;
    std::vector<int> counts;
    // At most 32767 polygons of 32767 points each come to 1073676289, which fits even a 32-bit
    // long.
    long total = 0;
    for (int i = 0; i < cPolygons; ++i) {
        // One polygon with fewer than two points refuses the whole call, before anything is drawn.
        if (lpnPolyCounts[i] < 2)
            return FALSE;
        counts.push_back(lpnPolyCounts[i]);
        total += lpnPolyCounts[i];
    }
    std::vector<Point> pts = points_of(lppt, static_cast<int>(total));
    return poly_polygon(*dc, pts, counts) ? TRUE : FALSE;
}

BOOL Rectangle(HDC hdc, short l, short t, short r, short b) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_RECTANGLE, {b, r, t, l});
    DeviceContext* dc = dc_of(hdc);
    return dc && rectangle(*dc, box_of(l, t, r, b)) ? TRUE : FALSE;
}

BOOL RoundRect(HDC hdc, short l, short t, short r, short b, short nWidth, short nHeight) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_ROUNDRECT, {nHeight, nWidth, b, r, t, l});
    DeviceContext* dc = dc_of(hdc);
    return dc && round_rect(*dc, box_of(l, t, r, b), nWidth, nHeight) ? TRUE : FALSE;
}

BOOL Ellipse(HDC hdc, short l, short t, short r, short b) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_ELLIPSE, {b, r, t, l});
    DeviceContext* dc = dc_of(hdc);
    return dc && ellipse(*dc, box_of(l, t, r, b)) ? TRUE : FALSE;
}

COLORREF SetPixel(HDC hdc, short x, short y, COLORREF color) {
    // The colour needs two 16-bit parameters. As the last argument it comes first in the record,
    // its low word ahead of its high word.
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_SETPIXEL, {meta_low(color), meta_high(color), y, x});
    DeviceContext* dc = dc_of(hdc);
    return dc ? set_pixel(*dc, {x, y}, color) : CLR_INVALID;
}

// This only reads, so there is nothing to record, and the handle goes straight to the device
// context lookup.
COLORREF GetPixel(HDC hdc, short x, short y) {
    DeviceContext* dc = dc_of(hdc);
    return dc ? get_pixel(*dc, {x, y}) : CLR_INVALID;
}

// Being a plain forward, this is also recorded as META_EXTFLOODFILL, with the border fill type.
BOOL FloodFill(HDC hdc, short x, short y, COLORREF clrBorder) {
    return ExtFloodFill(hdc, x, y, clrBorder, FLOODFILLBORDER);
}

BOOL ExtFloodFill(HDC hdc, short x, short y, COLORREF color, UINT fuFillType) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_EXTFLOODFILL, {fuFillType, meta_low(color), meta_high(color), y, x});
    DeviceContext* dc = dc_of(hdc);
    // The two fill types are 0 and 1, so one comparison refuses every other value.
    if (!dc || fuFillType > FLOODFILLSURFACE)
        return FALSE;
    FloodKind kind = fuFillType == FLOODFILLSURFACE ? FloodKind::Surface : FloodKind::Border;
    return flood_fill(*dc, {x, y}, color, kind) ? TRUE : FALSE;
}

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
    DeviceContext* dc = dc_of(hdc);
    auto* region = object_of<RegionObject>(hrgn);
    auto* brush = object_of<BrushObject>(hbr);
    if (!dc || !region || !brush)
        return FALSE;
    // The caller's brush goes with FillOp::Copy here, while PaintRgn passes the context's own
    // brush with FillOp::ContextRop.
    return fill_region(*dc, region->region(), brush, FillOp::Copy) ? TRUE : FALSE;
}

BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, short nWidth, short nHeight) {
    DeviceContext* dc = dc_of(hdc);
    auto* region = object_of<RegionObject>(hrgn);
    auto* brush = object_of<BrushObject>(hbr);
    // A frame needs thickness in both directions; a zero or negative width or height is refused
    // before frame_region sees it.
    if (!dc || !region || !brush || nWidth <= 0 || nHeight <= 0)
        return FALSE;
    return frame_region(*dc, region->region(), brush, nWidth, nHeight) ? TRUE : FALSE;
}

BOOL InvertRgn(HDC hdc, HRGN hrgn) {
    DeviceContext* dc = dc_of(hdc);
    auto* region = object_of<RegionObject>(hrgn);
    if (!dc || !region)
        return FALSE;
    return invert_region(*dc, region->region()) ? TRUE : FALSE;
}

BOOL PaintRgn(HDC hdc, HRGN hrgn) {
    DeviceContext* dc = dc_of(hdc);
    auto* region = object_of<RegionObject>(hrgn);
    if (!dc || !region)
        return FALSE;
    return fill_region(*dc, region->region(), dc->brush(), FillOp::ContextRop) ? TRUE : FALSE;
}

short FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr) {
    // The recorder takes the brush handle itself, so the handle is resolved to a brush object only
    // when drawing. The results are 1 and 0 as a short, not a BOOL.
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->fill_rect(lprc, hbr);
    DeviceContext* dc = dc_of(hdc);
    auto* brush = object_of<BrushObject>(hbr);
    if (!dc || !lprc || !brush)
        return 0;
    return fill_rect(*dc, box_of(lprc->left, lprc->top, lprc->right, lprc->bottom), brush) ? 1 : 0;
}

short FrameRect(HDC hdc, const RECT* lprc, HBRUSH hbr) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->frame_rect(lprc, hbr);
    DeviceContext* dc = dc_of(hdc);
    auto* brush = object_of<BrushObject>(hbr);
    if (!dc || !lprc || !brush)
        return 0;
    return frame_rect(*dc, box_of(lprc->left, lprc->top, lprc->right, lprc->bottom), brush) ? 1 : 0;
}

void InvertRect(HDC hdc, const RECT* lprc) {
    if (MetaFileRecorder* mf = recorder_of(hdc)) {
        // An inversion is recorded as a pattern blit with the DSTINVERT operation, which uses no
        // brush. The blit wants a size instead of a far corner: left 10, top 20, right 110, bottom
        // 70 is stored as height 50, width 100, top 20, left 10. A null rectangle records nothing,
        // and the caller gets no sign of it.
        if (lprc)
            mf->record(META_PATBLT,
                       {meta_low(DSTINVERT), meta_high(DSTINVERT), lprc->bottom - lprc->top,
                        lprc->right - lprc->left, lprc->top, lprc->left});
        return;
    }
    DeviceContext* dc = dc_of(hdc);
    if (dc && lprc)
        invert_rect(*dc, box_of(lprc->left, lprc->top, lprc->right, lprc->bottom));
}
