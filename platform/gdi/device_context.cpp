/*
 * Keeps a context's drawing state and answers what a drawing call needs: where a point lies on the
 * surface, which pixels it may touch and which pixel value shows a colour. Selected objects are
 * held by handle and counted, so they are looked up when used and changed through select and
 * select_palette. The setters of surface, origin, visible region and clip region mark the cached
 * clip stale, and clip() rebuilds it on demand. A context joins the session's table before its
 * default objects are selected, and gives up its selections before it is erased.
 */
#include "gdi/device_context.h"

#include "gdi/display.h"
#include "gdi/gdi_object.h"
#include "gdi/stock_objects.h"
#include "kernel/session.h"

namespace w16::gdi {

DeviceContext::DeviceContext(Session& session, DcKind kind, const DeviceCaps& caps,
                             Surface* surface)
    : m_session(session), m_kind(kind), m_caps(caps), m_surface(surface) {
    m_state.mapping.set_device(caps);
}

DeviceContext::~DeviceContext() = default;

void DeviceContext::set_surface(Surface* surface) {
    m_surface = surface;
    // The surface's size bounds the clip; a stale one could let drawing run outside a smaller
    // bitmap.
    invalidate_clip();
}

void DeviceContext::set_origin(Point origin) {
    m_origin = origin;
    invalidate_clip();
}

Rect DeviceContext::rect_to_surface(const Rect& logical) const {
    // The corners are mapped one by one, and a mapping whose y axis points up turns them over, so
    // the edges have to be put back in order.
    Point a = to_surface({logical.left, logical.top});
    Point b = to_surface({logical.right, logical.bottom});
    return Rect{a.x, a.y, b.x, b.y}.normalized();
}

void DeviceContext::set_visible_region(std::optional<BandedRegion> region) {
    m_visible = std::move(region);
    invalidate_clip();
}

void DeviceContext::set_clip_region(std::optional<BandedRegion> region) {
    // This region lives in m_state, so save and restore carry it, unlike the visible region. Set
    // it here rather than through state(), which leaves the cached clip standing.
    m_state.clip = std::move(region);
    invalidate_clip();
}

const BandedRegion& DeviceContext::clip() const {
    if (m_clip_valid)
        return m_clip;
    Rect bounds{};
    if (m_surface)
        bounds = {0, 0, m_surface->width(), m_surface->height()};
    BandedRegion region(bounds);
    if (m_visible)
        region = BandedRegion::combine(region, *m_visible, RegionOp::And);
    // With the origin at (100, 50) on a 640 x 480 surface, the bounds become (-100, -50, 540, 430)
    // in device coordinates; a selected (10, 10, 50, 40) survives whole and ends as (110, 60, 150,
    // 90).
    if (m_state.clip && region.rects().size() == 1) {
        // The usual case, one rectangle so far: the selected region is cut where it lies and
        // only what is left moves to surface coordinates.
        region =
            m_state.clip->intersect(region.rects().front().translated(-m_origin.x, -m_origin.y));
        region.offset(m_origin.x, m_origin.y);
    } else if (m_state.clip && !region.empty()) {
        BandedRegion selected = *m_state.clip;
        selected.offset(m_origin.x, m_origin.y);
        region = BandedRegion::combine(region, selected, RegionOp::And);
    }
    m_clip = std::move(region);
    m_clip_valid = true;
    // The reference is to the cache, which a later rebuild overwrites; take a copy to keep or move
    // it, as clip_in_device does.
    return m_clip;
}

BandedRegion DeviceContext::clip_in_device() const {
    BandedRegion region = clip();
    region.offset(-m_origin.x, -m_origin.y);
    return region;
}

std::span<const Rgb> DeviceContext::colors() const {
    return m_session.component<Display>().colors_for(format());
}

Rgb DeviceContext::resolve(uint32_t color) const {
    switch (colorref_kind(color)) {
    case ColorRefKind::PaletteIndex: {
        PaletteObject* pal = palette();
        // The low 16 bits are the index. One beyond the palette takes entry 0, and an absent or
        // empty palette gives Rgb{}.
        size_t index = color & 0xFFFF;
        if (pal && index < pal->entries().size())
            return pal->color(index);
        return pal && !pal->entries().empty() ? pal->color(0) : Rgb{};
    }
    case ColorRefKind::PaletteRgb:
    case ColorRefKind::Rgb:
        break;
    }
    return colorref_rgb(color);
}

uint32_t DeviceContext::map_color(uint32_t color) const {
    PixelFormat f = format();
    if (f != PixelFormat::Index8)
        return rgb_to_pixel(f, colors(), resolve(color));
    // A palette device: plain RGB takes the nearest static colour; palette colours go through
    // the selected palette to where it was realised.
    const SystemPalette& system = m_session.component<Display>().system_palette();
    ColorRefKind kind = colorref_kind(color);
    PaletteObject* pal = palette();
    if (kind == ColorRefKind::Rgb || !pal || pal->entries().empty())
        return static_cast<uint32_t>(system.nearest_static(colorref_rgb(color)));
    size_t index =
        kind == ColorRefKind::PaletteIndex ? (color & 0xFFFF) : pal->nearest(colorref_rgb(color));
    if (index >= pal->entries().size())
        index = 0;
    // An entry that mapping() does not reach has no realised place yet, so the nearest static
    // colour stands in for it.
    if (index < pal->mapping().size())
        return pal->mapping()[index];
    return static_cast<uint32_t>(system.nearest_static(pal->color(index)));
}

uint32_t DeviceContext::color_of_pixel(uint32_t pixel) const {
    return rgb_colorref(pixel_to_rgb(format(), colors(), pixel));
}

PenObject* DeviceContext::pen() const {
    return m_session.handles().find_as<PenObject>(m_state.pen);
}
BrushObject* DeviceContext::brush() const {
    return m_session.handles().find_as<BrushObject>(m_state.brush);
}
FontObject* DeviceContext::font() const {
    return m_session.handles().find_as<FontObject>(m_state.font);
}
PaletteObject* DeviceContext::palette() const {
    return m_session.handles().find_as<PaletteObject>(m_state.palette);
}
BitmapObject* DeviceContext::bitmap() const {
    return m_session.handles().find_as<BitmapObject>(m_state.bitmap);
}

void DeviceContext::selected_changed(uint16_t old_handle, uint16_t new_handle) {
    if (old_handle == new_handle)
        return;
    if (GdiObject* o = find_gdi_object(m_session, old_handle))
        o->remove_selection();
    if (GdiObject* o = find_gdi_object(m_session, new_handle))
        o->add_selection();
}

// A result of 0 means refusal only once the slot is filled: in a context still being set up the
// old handle is 0 too, so add_device_context can't test it.
uint16_t DeviceContext::select(uint16_t handle) {
    GdiObject* object = find_gdi_object(m_session, handle);
    if (!object)
        return 0;
    auto swap = [&](uint16_t& slot) {
        uint16_t old = slot;
        slot = handle;
        selected_changed(old, handle);
        return old;
    };
    switch (object->kind()) {
    case HandleKind::Pen:
        return swap(m_state.pen);
    case HandleKind::Brush:
        return swap(m_state.brush);
    case HandleKind::Font:
        return swap(m_state.font);
    case HandleKind::Bitmap: {
        auto* bitmap = static_cast<BitmapObject*>(object);
        if (!is_memory())
            return 0;
        if (bitmap->format() != PixelFormat::Mono1 && bitmap->format() != m_caps.format)
            return 0;
        // A bitmap belongs to one context at a time, tracked by that context's handle, so the
        // context must be in the table before this runs. Stock bitmaps are exempt, since memory
        // contexts share the default one.
        if (!bitmap->is_stock() && bitmap->selected_dc() != 0 &&
            bitmap->selected_dc() != this->handle())
            return 0;
        // Release comes before claim: if the same bitmap is selected again, the other order would
        // leave it marked as free.
        if (BitmapObject* old = this->bitmap(); old && !old->is_stock())
            old->set_selected_dc(0);
        if (!bitmap->is_stock())
            bitmap->set_selected_dc(this->handle());
        uint16_t old = swap(m_state.bitmap);
        set_surface(&bitmap->surface());
        return old;
    }
    // Palettes end here too and need select_palette.
    default:
        return 0;
    }
}

uint16_t DeviceContext::select_palette(uint16_t handle, bool background) {
    if (!m_session.handles().find_as<PaletteObject>(handle))
        return 0;
    uint16_t old = m_state.palette;
    m_state.palette = handle;
    m_state.palette_background = background;
    selected_changed(old, handle);
    return old;
}

int DeviceContext::save() {
    // The copy adds nothing to the selection counts, so they do not protect an object that is
    // merely saved. The result is the new depth, 1 for the first save.
    m_saved.push_back(m_state);
    return static_cast<int>(m_saved.size());
}

namespace {

// The objects a context holds when nothing else is selected.
DcState default_state(Session& session, const DeviceCaps& caps, DcKind kind) {
    StockObjects& stock = StockObjects::of(session);
    DcState s;
    s.pen = stock.get(StockObject::BlackPen);
    s.brush = stock.get(StockObject::WhiteBrush);
    s.font = stock.get(StockObject::SystemFont);
    s.palette = stock.get(StockObject::DefaultPalette);
    s.bitmap = kind == DcKind::Memory ? stock.default_bitmap() : 0;
    s.mapping.set_device(caps);
    return s;
}

} // namespace

bool DeviceContext::restore(int level) {
    int count = static_cast<int>(m_saved.size());
    // With three saved states, -1 gives index 2 and 1 gives index 0, while 0 and -4 both give -1
    // and are refused.
    int index = level < 0 ? count + level : level - 1;
    if (index < 0 || index >= count)
        return false;
    DcState target = m_saved[static_cast<size_t>(index)];
    m_saved.resize(static_cast<size_t>(index));

    DcState defaults = default_state(m_session, m_caps, m_kind);
    DcState current = m_state;
    // The whole state is taken over, then the five handles are set back to what is really
    // selected; otherwise select would see old and new as equal and move no counts.
    m_state = target;
    // The objects are put back through select, which keeps the selection counts; what was
    // deleted since the save falls back to the default object.
    m_state.pen = current.pen;
    m_state.brush = current.brush;
    m_state.font = current.font;
    m_state.palette = current.palette;
    m_state.bitmap = current.bitmap;
    auto put_back = [&](uint16_t wanted, uint16_t fallback) {
        if (!select(wanted))
            select(fallback);
    };
    put_back(target.pen, defaults.pen);
    put_back(target.brush, defaults.brush);
    put_back(target.font, defaults.font);
    // The bitmap falls back to the one selected now, not to the default, and select keeps the
    // surface in step with it.
    if (is_memory() && target.bitmap != m_state.bitmap)
        put_back(target.bitmap, m_state.bitmap);
    if (!select_palette(target.palette, target.palette_background))
        select_palette(defaults.palette, false);
    // The assignment of the whole state changed the clip region without going through
    // set_clip_region.
    invalidate_clip();
    return true;
}

void DeviceContext::release_selections() {
    for (uint16_t h : {m_state.pen, m_state.brush, m_state.font, m_state.palette, m_state.bitmap})
        if (GdiObject* o = find_gdi_object(m_session, h))
            o->remove_selection();
    // This must come before the handles are cleared, because bitmap() reads m_state.bitmap.
    if (BitmapObject* b = bitmap(); b && !b->is_stock())
        b->set_selected_dc(0);
    m_state.pen = m_state.brush = m_state.font = m_state.palette = m_state.bitmap = 0;
    m_surface = nullptr;
    invalidate_clip();
}

uint16_t add_device_context(Session& session, std::unique_ptr<DeviceContext> dc) {
    DeviceContext* raw = dc.get();
    uint16_t handle = session.handles().add(std::move(dc));
    if (!handle)
        return 0;
    DcState defaults = default_state(session, raw->caps(), raw->dc_kind());
    // A mapping set before the call is replaced; origin and visible region are kept, which
    // create_screen_dc relies on.
    raw->state().mapping = defaults.mapping;
    raw->select(defaults.pen);
    raw->select(defaults.brush);
    raw->select(defaults.font);
    raw->select_palette(defaults.palette, false);
    if (raw->is_memory())
        raw->select(defaults.bitmap);
    return handle;
}

bool delete_device_context(Session& session, uint16_t handle) {
    DeviceContext* dc = find_device_context(session, handle);
    if (!dc)
        return false;
    // The extension can refuse before anything has changed, and on_delete still finds the
    // selections and the surface in place.
    if (DcExtension* extension = dc->extension()) {
        if (!extension->may_delete())
            return false;
        extension->on_delete(*dc);
    }
    dc->release_selections();
    return session.handles().erase(handle);
}

DeviceContext* find_device_context(Session& session, uint16_t handle) {
    return session.handles().find_as<DeviceContext>(handle);
}

uint16_t create_screen_dc(Session& session, Point origin, BandedRegion visible) {
    Display& display = session.component<Display>();
    auto dc = std::make_unique<DeviceContext>(session, DcKind::Window, display.caps(),
                                              &display.surface());
    dc->set_origin(origin);
    dc->set_visible_region(std::move(visible));
    return add_device_context(session, std::move(dc));
}

namespace {
PrinterDcFactory& printer_factory() {
    // Built on first use, so a registration made during static initialisation finds it ready
    // whatever the order of the source files.
    static PrinterDcFactory factory;
    return factory;
}
} // namespace

void register_printer_dc_factory(PrinterDcFactory factory) {
    printer_factory() = std::move(factory);
}

// Used by CreateDC and CreateIC.
uint16_t make_printer_dc(Session& session, DcKind kind, const char* driver, const char* device,
                         const char* output, const void* init_data) {
    PrinterDcFactory& factory = printer_factory();
    // Calling an empty std::function would throw.
    if (!factory)
        return 0;
    return factory(session, kind, driver, device, output, init_data);
}

} // namespace w16::gdi
