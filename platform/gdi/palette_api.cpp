// GDI's API: nearest colours, logical palettes and the system palette.
#include <algorithm>

#include "gdi/device_context.h"
#include "gdi/display.h"
#include "gdi/gdi_api_support.h"
#include "gdi/gdi_object.h"
#include "gdi/metafile_recorder.h"
#include "gdi/system_palette.h"
#include "kernel/session.h"
#include "w16/api_gdi.h"

using namespace w16;
using namespace w16::gdi;
using namespace w16::gdi::api;

namespace {

// Logical palettes hold at most this many entries.
constexpr UINT kMaxPaletteEntries = 4096;

// Whether the context's pixels are system palette indices (a palette display and its bitmaps).
bool on_palette_device(const DeviceContext& dc) {
    // Both halves are needed: a context can hold 8-bit pixels while the display has no hardware
    // palette to realize into.
    return dc.format() == PixelFormat::Index8 && dc.session().component<Display>().has_palette();
}

SystemPalette& system_palette_of(const DeviceContext& dc) {
    return dc.session().component<Display>().system_palette();
}

} // namespace

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
    DeviceContext* dc = dc_of(hdc);
    if (!dc)
        return CLR_INVALID;
    // The colour goes to a device pixel and back, so the answer is what the context would really
    // show for it.
    return dc->color_of_pixel(dc->map_color(color));
}

HPALETTE CreatePalette(const LOGPALETTE* lp) {
    Session* session = Session::current();
    // An empty palette is refused, as is one above the limit; 1 to 4096 entries pass.
    if (!session || !lp || lp->palVersion != 0x300 || lp->palNumEntries == 0 ||
        lp->palNumEntries > kMaxPaletteEntries)
        return 0;
    // The entries are copied, so the caller may free its LOGPALETTE after the call.
    std::vector<PaletteEntry> entries(lp->palNumEntries);
    for (size_t i = 0; i < entries.size(); ++i) {
        const PALETTEENTRY& e = lp->palPalEntry[i];
        entries[i] = {e.peRed, e.peGreen, e.peBlue, e.peFlags};
    }
    return add_gdi_object(*session, std::make_unique<PaletteObject>(std::move(entries)));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out) {
    auto* p = object_of<PaletteObject>(palette);
    if (!p)
        return 0;
    size_t size = p->entries().size();
    // A null buffer asks for the size; start and count are ignored then.
    if (!out)
        return static_cast<UINT>(size);
    if (start >= size)
        return 0;
    // The count is cut to what is left: with 256 entries, start 250 and count 10 give 6. The test
    // above keeps the subtraction from wrapping.
    UINT n = static_cast<UINT>(std::min<size_t>(count, size - start));
    for (UINT i = 0; i < n; ++i) {
        const PaletteEntry& e = p->entries()[start + i];
        out[i] = {e.red, e.green, e.blue, e.flags};
    }
    return n;
}

// Changes the logical entries only, flags included. Unlike AnimatePalette it does not touch the
// system palette, so this call alone changes no hardware colour. Stock palettes are refused
// because they are shared.
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* in) {
    auto* p = object_of<PaletteObject>(palette);
    if (!p || p->is_stock() || !in || start >= p->entries().size())
        return 0;
    UINT n = static_cast<UINT>(std::min<size_t>(count, p->entries().size() - start));
    for (UINT i = 0; i < n; ++i)
        p->entries()[start + i] = {in[i].peRed, in[i].peGreen, in[i].peBlue, in[i].peFlags};
    return n;
}

void AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* in) {
    Session* session = Session::current();
    auto* p = object_of<PaletteObject>(palette);
    if (!session || !p || p->is_stock() || !in || start >= p->entries().size())
        return;
    UINT n = static_cast<UINT>(std::min<size_t>(count, p->entries().size() - start));
    // Only entries made with PC_RESERVED change; they change the hardware at once.
    for (UINT i = 0; i < n; ++i) {
        PaletteEntry& e = p->entries()[start + i];
        // The entry keeps its own flags and those passed in are ignored, so it stays reserved and
        // can be animated again.
        if (e.flags & PC_RESERVED)
            e = {in[i].peRed, in[i].peGreen, in[i].peBlue, e.flags};
    }
    Display& display = session->component<Display>();
    // The logical entries are updated first, since the system palette is passed the palette and
    // the range rather than the new colours. Without a hardware palette only the logical entries
    // change.
    if (display.has_palette())
        (void)display.system_palette().animate(*p, start, n);
}

BOOL ResizePalette(HPALETTE palette, UINT count) {
    auto* p = object_of<PaletteObject>(palette);
    // The same limits as CreatePalette, so a palette can never be resized to empty.
    if (!p || p->is_stock() || count == 0 || count > kMaxPaletteEntries)
        return FALSE;
    p->resize(count);
    return TRUE;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
    auto* p = object_of<PaletteObject>(palette);
    // A bad handle answers 0, which the caller cannot tell from a match at index 0.
    if (!p || p->entries().empty())
        return 0;
    return static_cast<UINT>(p->nearest(colorref_rgb(color)));
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL force_background) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->select_palette(palette);
    DeviceContext* dc = dc_of(hdc);
    if (!dc)
        return 0;
    return dc->select_palette(palette, force_background != FALSE);
}

UINT RealizePalette(HDC hdc) {
    // For a metafile the answer is whether the record was made, not a count from realizing.
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return static_cast<UINT>(mf->record(META_REALIZEPALETTE, {}));
    DeviceContext* dc = dc_of(hdc);
    if (!dc || !on_palette_device(*dc))
        return 0;
    PaletteObject* p = dc->palette();
    if (!p)
        return 0;
    // The choice between background and foreground is read from the context's state, as the call
    // has no argument for it.
    auto how = dc->state().palette_background ? SystemPalette::Realize::Background
                                              : SystemPalette::Realize::Foreground;
    return static_cast<UINT>(system_palette_of(*dc).realize(*p, how));
}

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* out) {
    DeviceContext* dc = dc_of(hdc);
    if (!dc)
        return 0;
    // A palette device answers its 256 hardware entries; the VGA its 16 fixed colours, as
    // many as NUMCOLORS says.
    std::span<const Rgb> colors;
    // The palette test looks at the context's pixels, the VGA test at the device's caps, so the
    // two are not interchangeable. Other devices have no system palette and answer 0, even when
    // only the size is asked for.
    if (on_palette_device(*dc))
        colors = system_palette_of(*dc).colors();
    else if (dc->caps().format == PixelFormat::Planar4)
        colors = kVgaColors;
    else
        return 0;
    if (!out)
        return static_cast<UINT>(colors.size());
    if (start >= colors.size())
        return 0;
    UINT n = static_cast<UINT>(std::min<size_t>(count, colors.size() - start));
    for (UINT i = 0; i < n; ++i) {
        Rgb c = colors[start + i];
        // System colours carry no palette flags, so the flag byte is written as 0.
        out[i] = {c.r, c.g, c.b, 0};
    }
    return n;
}

UINT GetSystemPaletteUse(HDC hdc) {
    DeviceContext* dc = dc_of(hdc);
    if (!dc || !on_palette_device(*dc))
        return SYSPAL_ERROR;
    return static_cast<UINT>(system_palette_of(*dc).use());
}

UINT SetSystemPaletteUse(HDC hdc, UINT use) {
    DeviceContext* dc = dc_of(hdc);
    // The value is checked before the cast, so set_use receives one of the two known uses.
    if (!dc || !on_palette_device(*dc) || (use != SYSPAL_STATIC && use != SYSPAL_NOSTATIC))
        return SYSPAL_ERROR;
    return static_cast<UINT>(system_palette_of(*dc).set_use(static_cast<SystemPaletteUse>(use)));
}

// Repaints nothing from the program: the pixels on the screen are translated in place through a
// table from old index to new. The palette test matters for more than the answer, as it ensures
// one byte per pixel, which the row loop relies on.
short UpdateColors(HDC hdc) {
    DeviceContext* dc = dc_of(hdc);
    if (!dc || !dc->is_screen() || !on_palette_device(*dc) || !dc->surface())
        return 0;
    // What the screen showed in the old system palette is given the nearest index of the
    // current one, within the context's visible part.
    SystemPalette& system = system_palette_of(*dc);
    std::span<const Rgb> before = system.previous_colors();
    // One search per index instead of one per pixel. If old index 20 was a red that now sits
    // nearest to index 35, remap[20] is 35 and every visible 20 becomes 35.
    std::array<uint8_t, 256> remap{};
    for (size_t i = 0; i < 256; ++i)
        remap[i] = static_cast<uint8_t>(system.nearest_in_use(before[i]));
    Surface& s = *dc->surface();
    // Each pixel is overwritten where it stands, so one covered by two rectangles would be
    // translated twice; the loop relies on the clip's rectangles not overlapping.
    for (const Rect& r : dc->clip().rects())
        for (int y = r.top; y < r.bottom; ++y) {
            uint8_t* row = s.row(y);
            for (int x = r.left; x < r.right; ++x)
                row[x] = remap[row[x]];
        }
    // This must come after the translation: it makes the current colours the starting point of the
    // next call, and doing it earlier would lose the colours the pixels were drawn in.
    system.remember_colors();
    return 1;
}
