// GDI's API: stock objects, pens and brushes, and what every object kind shares: SelectObject,
// DeleteObject, GetObject, UnrealizeObject, IsGDIObject.
#include "gdi/metafile_recorder.h"
#include "gdi/device_context.h"
#include "gdi/display.h"
#include "gdi/gdi_api_support.h"
#include "gdi/gdi_object.h"
#include "gdi/stock_objects.h"
#include "kernel/session.h"
#include "w16/api_gdi.h"

using namespace w16;
using namespace w16::gdi;
using namespace w16::gdi::api;

// With no current session the answer is 0, the same as a failed lookup.
HGDIOBJ GetStockObject(short index) {
    Session* session = Session::current();
    return session ? StockObjects::of(*session).get(index) : 0;
}

// Three paths share this entry: a metafile context only records, a region becomes the clip, and
// everything else goes to the context's own select. The order matters, because the region path
// answers a complexity code and not a previous object, so a caller cannot select that answer back
// to restore the old clip.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->select_object(obj);
    DeviceContext* dc = dc_of(hdc);
    if (!dc)
        return 0;
    if (auto* region = object_of<RegionObject>(obj)) {
        // A region is copied in as the clip region; the answer is its complexity.
        dc->set_clip_region(region->region());
        // Read after the region is set, so the shape describes the clip as it now is.
        return static_cast<HGDIOBJ>(dc->clip().shape());
    }
    return dc->select(obj);
}

// TRUE does not always mean the handle is gone: a stock object also answers TRUE. The checks run
// from cheapest refusal to the real removal, and nothing is changed until all have passed.
BOOL DeleteObject(HGDIOBJ obj) {
    Session* session = Session::current();
    if (!session)
        return FALSE;
    GdiObject* object = find_gdi_object(*session, obj);
    if (!object)
        return FALSE;
    // Stock objects are shared by the whole session, so the call succeeds but leaves them in
    // place.
    if (object->is_stock())
        return TRUE;
    // An object still selected into a context is refused: deleting it would leave the
    // context drawing with a freed object.
    if (object->selection_count() > 0)
        return FALSE;
    // The system palette is handed the object itself, so this has to run before the erase destroys
    // it.
    if (object->kind() == HandleKind::Palette)
        session->component<Display>().system_palette().forget(*static_cast<PaletteObject*>(object));
    // Recorders free the object's slot here. Refused and stock objects have returned above, so
    // they keep their slots.
    metafile_object_deleted(*session, obj);
    return session->handles().erase(obj) ? TRUE : FALSE;
}

short GetObject(HGDIOBJ obj, short size, void* out) {
    Session* session = Session::current();
    if (!session)
        return 0;
    GdiObject* object = find_gdi_object(*session, obj);
    // The size is checked only when there is a buffer; a null buffer passes through with whatever
    // size came.
    if (!object || (out && size <= 0))
        return 0;
    return to_short(object->get_object(size, out));
}

BOOL UnrealizeObject(HGDIOBJ obj) {
    if (object_of<BrushObject>(obj))
        return TRUE; // brushes are aligned to the brush origin every time they are used
    if (auto* palette = object_of<PaletteObject>(obj)) {
        // Only the mapping is dropped; the palette's entries and its handle stay as they are.
        palette->mapping().clear();
        return TRUE;
    }
    return FALSE;
}

BOOL IsGDIObject(HGDIOBJ obj) {
    Session* session = Session::current();
    if (!session)
        return FALSE;
    GdiObject* object = find_gdi_object(*session, obj);
    if (!object)
        return FALSE;
    // The object type: OBJ_PEN 1, OBJ_BRUSH 2, OBJ_FONT 3, OBJ_PALETTE 4, OBJ_BITMAP 5, OBJ_RGN 6.
    switch (object->kind()) {
    case HandleKind::Pen:
        return 1;
    case HandleKind::Brush:
        return 2;
    case HandleKind::Font:
        return 3;
    case HandleKind::Palette:
        return 4;
    case HandleKind::Bitmap:
        return 5;
    case HandleKind::Region:
        return 6;
    // Kinds of handle without an object type here answer as if they were no GDI object.
    default:
        return FALSE;
    }
}

namespace {

// Takes ownership: without a session the object is destroyed on return and the caller gets 0.
HGDIOBJ add(std::unique_ptr<GdiObject> object) {
    Session* session = Session::current();
    return session ? add_gdi_object(*session, std::move(object)) : 0;
}

} // namespace

HPEN CreatePen(short style, short width, COLORREF color) {
    // The range test also guards the cast to PenStyle below.
    if (style < PS_SOLID || style > PS_INSIDEFRAME)
        return 0;
    // A negative width counts by its size, so -3 gives 3. The sum is done in int, where even
    // -32768 can be negated.
    int w = width < 0 ? -width : width;
    return add(std::make_unique<PenObject>(static_cast<PenStyle>(style), Point{w, 0}, color));
}

HPEN CreatePenIndirect(const LOGPEN* logpen) {
    if (!logpen)
        return 0;
    // Only the x of the width is used.
    return CreatePen(static_cast<short>(logpen->lopnStyle), logpen->lopnWidth.x, logpen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    return add(BrushObject::solid(color));
}

HBRUSH CreateHatchBrush(short hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return 0;
    return add(BrushObject::hatched(static_cast<HatchStyle>(hatch), color));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    Session* session = Session::current();
    auto* bm = object_of<BitmapObject>(bitmap);
    if (!session || !bm || bm->surface().empty())
        return 0;
    // The bitmap's pixels mean nothing without colours, so the brush is given the display's
    // colours for that format.
    std::span<const Rgb> colors = session->component<Display>().colors_for(bm->format());
    return add(BrushObject::pattern(bm->surface(), colors, bitmap));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* logbrush) {
    if (!logbrush)
        return 0;
    switch (logbrush->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(logbrush->lbColor);
    case BS_NULL:
        // This is the shared stock brush, not a new one; DeleteObject on it answers TRUE and does
        // nothing.
        return GetStockObject(NULL_BRUSH);
    case BS_HATCHED:
        return CreateHatchBrush(logbrush->lbHatch, logbrush->lbColor);
    case BS_PATTERN:
        // For this style lbHatch carries a bitmap handle in place of a hatch number.
        return CreatePatternBrush(static_cast<HBITMAP>(logbrush->lbHatch));
    default:
        return 0;
    }
}
