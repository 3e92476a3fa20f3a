// A device context: where drawing goes (a surface), how logical coordinates reach it (the
// mapping and the device origin), what limits it (the clip), and the selected objects and
// drawing state. Every drawing call clips to the intersection of
//   - the surface,
//   - the visible region (window and paint contexts: screen rectangles USER keeps up to date),
//   - the selected clip region (SelectClipRgn, IntersectClipRect, ...; device coordinates).
//
// Device coordinates are the DC's own: (0, 0) is its device origin, which lies at origin() on
// the surface (a window's client or window corner on the screen; minus a band's corner on a
// banding printer). clip() answers in surface coordinates, ready for the pixel loops.
//
// Kinds: the display context of CreateDC("DISPLAY") covers the whole screen, unclipped; memory
// contexts draw into their selected bitmap (a 1x1 monochrome one at first); information
// contexts answer questions and draw nothing; window contexts are USER's; printer contexts are
// made by the printing code through the factory registered here, with a surface it provides.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "gdi/color.h"
#include "gdi/device_caps.h"
#include "gdi/geometry.h"
#include "gdi/mapping.h"
#include "gdi/region.h"
#include "gdi/surface.h"
#include "kernel/handle_table.h"

namespace w16 {
class Session;
}

namespace w16::gdi {

class BitmapObject;
class DeviceContext;
class BrushObject;
class FontObject;
class PaletteObject;
class PenObject;

enum class DcKind { Display, Window, Memory, Info, Printer, MetaFile };

// The API's values for the drawing state kept as numbers.
enum class BkMode : int16_t { Transparent = 1, Opaque = 2 };

// Everything SaveDC saves. Objects are kept by handle: RestoreDC re-selects what is still
// alive and falls back to the default object for what was deleted meanwhile.
struct DcState {
    uint16_t pen = 0;
    uint16_t brush = 0;
    uint16_t font = 0;
    uint16_t palette = 0;
    uint16_t bitmap = 0; // memory contexts
    bool palette_background = false;
    uint32_t text_color = 0x000000;
    uint32_t bk_color = 0xFFFFFF;
    BkMode bk_mode = BkMode::Opaque;
    int16_t rop2 = 13;          // R2_COPYPEN
    int16_t stretch_mode = 1;   // BLACKONWHITE
    int16_t poly_fill_mode = 1; // ALTERNATE
    uint16_t text_align = 0;    // TA_LEFT | TA_TOP | TA_NOUPDATECP
    int16_t text_char_extra = 0;
    int16_t break_extra = 0;
    int16_t break_count = 0;
    Point brush_org{0, 0};
    Point current_position{0, 0}; // logical
    Mapping mapping;
    std::optional<BandedRegion> clip; // device coordinates; none: unclipped
};

// A printer context's own state (escapes, bands, the job): the printing code derives from it.
class DcExtension {
public:
    virtual ~DcExtension() = default;
    // Called by DeleteDC before the context leaves the table, while the session is whole (the
    // destructor may run only at the session's end, when the subsystems are gone).
    virtual void on_delete(DeviceContext&) {}
    // False while the context is in use below the call that would delete it (a printer context
    // sending a page, whose abort procedure is running): DeleteDC then fails.
    virtual bool may_delete() const { return true; }
    // A fault the automation injected for the next drawing call of that name on this device
    // ("StretchDIBits"): the result the call then returns instead of drawing.
    virtual std::optional<int> take_drawing_fault(const char* /*call*/) { return std::nullopt; }
};

class DeviceContext final : public HandleObject {
public:
    static constexpr HandleKind kKind = HandleKind::DeviceContext;
    HandleKind kind() const override { return kKind; }

    // A context over `surface` (null for information contexts and for printer contexts between
    // pages) with the device's `caps`. Objects are not selected yet: add_device_context does it.
    DeviceContext(Session& session, DcKind kind, const DeviceCaps& caps, Surface* surface);
    ~DeviceContext() override;

    Session& session() const { return m_session; }
    DcKind dc_kind() const { return m_kind; }
    const DeviceCaps& caps() const { return m_caps; }
    DeviceCaps& caps() { return m_caps; }
    // The format of the pixels this context draws (its surface's, else the device's).
    PixelFormat format() const { return m_surface ? m_surface->format() : m_caps.format; }
    bool is_memory() const { return m_kind == DcKind::Memory; }
    // Whether this context draws on the screen (display and window contexts).
    bool is_screen() const { return m_kind == DcKind::Display || m_kind == DcKind::Window; }

    Surface* surface() const { return m_surface; }
    void set_surface(Surface* surface);

    Point origin() const { return m_origin; }
    void set_origin(Point origin);
    Mapping& mapping() { return m_state.mapping; }
    const Mapping& mapping() const { return m_state.mapping; }
    Point to_device(Point logical) const { return m_state.mapping.to_device(logical); }
    Point to_surface(Point logical) const {
        Point d = to_device(logical);
        return {d.x + m_origin.x, d.y + m_origin.y};
    }
    // The rectangle of two logical corners on the surface, normalised.
    Rect rect_to_surface(const Rect& logical) const;

    // The visible region in surface coordinates (window contexts); none: the whole surface.
    void set_visible_region(std::optional<BandedRegion> region);
    // The selected clip region in device coordinates, none when unclipped.
    const std::optional<BandedRegion>& clip_region() const { return m_state.clip; }
    void set_clip_region(std::optional<BandedRegion> region);
    // Where drawing may go, in surface coordinates: surface, visible and clip regions together.
    const BandedRegion& clip() const;
    // The same in device coordinates (GetClipBox works on it).
    BandedRegion clip_in_device() const;

    // The device pixel value this context draws `color` (a COLORREF) with.
    uint32_t map_color(uint32_t color) const;
    // The COLORREF a device pixel value shows (GetPixel).
    uint32_t color_of_pixel(uint32_t pixel) const;
    // The colours of this context's pixel values (indexed formats); empty for Rgb16 and Rgb24.
    std::span<const Rgb> colors() const;
    // The colour a COLORREF means in this context before device mapping: a palette index or
    // palette RGB is looked up in the selected palette.
    Rgb resolve(uint32_t color) const;
    // Monochrome printers receive colour pictures through an ordered dither (DIB functions).
    bool dither_to_mono() const { return m_dither_to_mono; }
    void set_dither_to_mono(bool dither) { m_dither_to_mono = dither; }

    DcState& state() { return m_state; }
    const DcState& state() const { return m_state; }
    PenObject* pen() const;
    BrushObject* brush() const;
    FontObject* font() const;
    PaletteObject* palette() const;
    BitmapObject* bitmap() const;

    // Selects an object into the context and returns the previous one's handle, 0 when the
    // object cannot go here (a bitmap in a context that is no memory context, a bitmap already
    // in another context or of a format the device cannot take). Regions go through
    // set_clip_region instead.
    uint16_t select(uint16_t handle);
    uint16_t select_palette(uint16_t palette, bool background);

    // SaveDC and RestoreDC (a negative level counts back from the newest saved state).
    int save();
    bool restore(int level);

    DcExtension* extension() const { return m_extension.get(); }
    void set_extension(std::unique_ptr<DcExtension> extension) {
        m_extension = std::move(extension);
    }

    // Releases every selection this context holds; called before it leaves the table.
    void release_selections();

private:
    void selected_changed(uint16_t old_handle, uint16_t new_handle);
    void invalidate_clip() { m_clip_valid = false; }

    Session& m_session;
    DcKind m_kind;
    DeviceCaps m_caps;
    Surface* m_surface;
    Point m_origin{0, 0};
    std::optional<BandedRegion> m_visible;
    DcState m_state;
    std::vector<DcState> m_saved;
    std::unique_ptr<DcExtension> m_extension;
    bool m_dither_to_mono = false;
    mutable BandedRegion m_clip;
    mutable bool m_clip_valid = false;
};

// Puts a context into the session's table with the default objects selected (and, for a
// memory context, the default 1x1 monochrome bitmap); returns its handle, 0 when the table is
// full.
uint16_t add_device_context(Session& session, std::unique_ptr<DeviceContext> dc);
// Releases the context's selections and removes it; false for a handle that is no DC.
bool delete_device_context(Session& session, uint16_t handle);
DeviceContext* find_device_context(Session& session, uint16_t handle);

// A context over the screen for USER: a window or paint context with its device origin (the
// window's client or window corner, screen pixels) and visible region (screen rectangles).
uint16_t create_screen_dc(Session& session, Point origin, BandedRegion visible);

// CreateDC and CreateIC with a driver other than "DISPLAY" ask the printing code: the factory
// answers a context handle (already in the table), or 0 for a driver it does not know. `kind`
// is DcKind::Printer for CreateDC, DcKind::Info for CreateIC. One factory for the process.
using PrinterDcFactory =
    std::function<uint16_t(Session& session, DcKind kind, const char* driver, const char* device,
                           const char* output, const void* init_data)>;
void register_printer_dc_factory(PrinterDcFactory factory);
// Asks the registered factory (CreateDC and CreateIC do); 0 when none is registered.
uint16_t make_printer_dc(Session& session, DcKind kind, const char* driver, const char* device,
                         const char* output, const void* init_data);

} // namespace w16::gdi
