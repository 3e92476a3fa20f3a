// The GDI objects behind handles: pens, brushes, fonts, bitmaps, palettes and regions. Each is a
// HandleObject of its own kind in the session's handle table. A stock object is made once per
// session (see StockObjects) and is never deleted by DeleteObject. An object selected into a
// device context counts its selections, and DeleteObject refuses it while any is left, so no
// device context ever holds a dangling selection.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "gdi/color.h"
#include "gdi/geometry.h"
#include "gdi/region.h"
#include "gdi/surface.h"
#include "kernel/handle_table.h"
#include "kernel/verify.h"

namespace w16 {
class Session;
}

namespace w16::gdi {

class GdiObject : public HandleObject {
public:
    bool is_stock() const { return m_stock; }
    void mark_stock() { m_stock = true; }

    // Device contexts that have this object selected now (saved states do not count).
    int selection_count() const { return m_selections; }
    void add_selection() { ++m_selections; }
    void remove_selection() {
        VERIFY(m_selections > 0);
        --m_selections;
    }

    // The bytes GetObject writes: at most `size` bytes of the object's API structure into
    // `out` (null: only the size is asked). Returns the number of bytes written (or needed).
    virtual int get_object(int size, void* out) const = 0;

private:
    bool m_stock = false;
    int m_selections = 0;
};

// The API's pen styles, PS_SOLID 0 to PS_INSIDEFRAME 6.
enum class PenStyle : int16_t {
    Solid = 0,
    Dash = 1,
    Dot = 2,
    DashDot = 3,
    DashDotDot = 4,
    Null = 5,
    InsideFrame = 6,
};

class PenObject final : public GdiObject {
public:
    static constexpr HandleKind kKind = HandleKind::Pen;
    HandleKind kind() const override { return kKind; }

    PenObject(PenStyle style, Point width, uint32_t color)
        : m_style(style), m_width(width), m_color(color) {}

    PenStyle style() const { return m_style; }
    // Only the x of the width counts, as in the API's LOGPEN.
    Point width() const { return m_width; }
    uint32_t color() const { return m_color; }
    int get_object(int size, void* out) const override; // LOGPEN, 10 bytes

private:
    PenStyle m_style;
    Point m_width;
    uint32_t m_color;
};

// The API's brush styles (BS_) and hatches (HS_).
enum class BrushStyle : int16_t { Solid = 0, Null = 1, Hatched = 2, Pattern = 3 };
enum class HatchStyle : int16_t {
    Horizontal = 0,
    Vertical = 1,
    ForwardDiagonal = 2,
    BackwardDiagonal = 3,
    Cross = 4,
    DiagonalCross = 5,
};

class BrushObject final : public GdiObject {
public:
    static constexpr HandleKind kKind = HandleKind::Brush;
    HandleKind kind() const override { return kKind; }

    static std::unique_ptr<BrushObject> solid(uint32_t color);
    static std::unique_ptr<BrushObject> hollow();
    static std::unique_ptr<BrushObject> hatched(HatchStyle hatch, uint32_t color);
    // The brush keeps its own copy of the bitmap's top-left 8x8 pixels (tiled when smaller),
    // with the colours its indices meant when it was made (`colors`, for indexed formats).
    static std::unique_ptr<BrushObject> pattern(const Surface& bitmap, std::span<const Rgb> colors,
                                                uint16_t bitmap_handle);

    BrushStyle style() const { return m_style; }
    uint32_t color() const { return m_color; }
    HatchStyle hatch() const { return m_hatch; }
    // Pattern brushes: 8x8 pixels in the bitmap's format, and its colour table.
    const Surface& pattern_surface() const { return m_pattern; }
    std::span<const Rgb> pattern_colors() const { return m_pattern_colors; }
    // Whether hatch line pixel (x, y) of the 8x8 cell is drawn in the brush colour (the
    // others show the background).
    static bool hatch_bit(HatchStyle hatch, int x, int y);
    int get_object(int size, void* out) const override; // LOGBRUSH, 8 bytes

private:
    BrushObject() = default;

    BrushStyle m_style = BrushStyle::Solid;
    uint32_t m_color = 0;
    HatchStyle m_hatch = HatchStyle::Horizontal;
    uint16_t m_bitmap_handle = 0;
    Surface m_pattern;
    std::vector<Rgb> m_pattern_colors;
};

// A font's request as the API's LOGFONT holds it (Win16 widths).
struct LogFontData {
    int16_t height = 0;
    int16_t width = 0;
    int16_t escapement = 0;
    int16_t orientation = 0;
    int16_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strike_out = 0;
    uint8_t char_set = 0;
    uint8_t out_precision = 0;
    uint8_t clip_precision = 0;
    uint8_t quality = 0;
    uint8_t pitch_and_family = 0;
    std::array<char, 32> face_name{}; // zero-terminated
};
inline constexpr int kLogFontBytes = 50;

class FontObject final : public GdiObject {
public:
    static constexpr HandleKind kKind = HandleKind::Font;
    HandleKind kind() const override { return kKind; }

    // `stock_index` is the GetStockObject index of a stock font, -1 for others.
    explicit FontObject(const LogFontData& logfont, int stock_index = -1)
        : m_logfont(logfont), m_stock_index(stock_index) {}

    const LogFontData& logfont() const { return m_logfont; }
    int stock_index() const { return m_stock_index; }
    int get_object(int size, void* out) const override; // LOGFONT, 50 bytes

private:
    LogFontData m_logfont;
    int m_stock_index;
};

class BitmapObject final : public GdiObject {
public:
    static constexpr HandleKind kKind = HandleKind::Bitmap;
    HandleKind kind() const override { return kKind; }

    BitmapObject(int width, int height, PixelFormat format) : m_surface(width, height, format) {}

    Surface& surface() { return m_surface; }
    const Surface& surface() const { return m_surface; }
    int width() const { return m_surface.width(); }
    int height() const { return m_surface.height(); }
    PixelFormat format() const { return m_surface.format(); }

    // The API's planes and bits per plane of a format: 4 x 1 for Planar4, 1 x n otherwise.
    static int planes_of(PixelFormat format);
    static int bits_per_plane_of(PixelFormat format);
    // Bytes of one row of one plane in the API's layout (rows padded to 16 bits).
    static int width_bytes_of(int width, PixelFormat format);
    // The size of GetBitmapBits' buffer for the whole bitmap: rows top first, each row
    // holding plane 0, then plane 1 ... for Planar4.
    size_t api_bits_size() const;
    // Copy in and out of the API layout; return the bytes copied (whole rows only).
    size_t get_bits(size_t size, uint8_t* out) const;
    size_t set_bits(size_t size, const uint8_t* in);

    // The memory DC this bitmap is selected into, 0 when none: a bitmap lives in one at a time.
    uint16_t selected_dc() const { return m_selected_dc; }
    void set_selected_dc(uint16_t dc) { m_selected_dc = dc; }

    Point dimension() const { return m_dimension; }
    void set_dimension(Point d) { m_dimension = d; }
    int get_object(int size, void* out) const override; // BITMAP, 14 bytes

private:
    Surface m_surface;
    uint16_t m_selected_dc = 0;
    Point m_dimension{0, 0};
};

// One entry of a logical palette, with the bytes of the API's PALETTEENTRY.
struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0; // PC_RESERVED 1, PC_EXPLICIT 2, PC_NOCOLLAPSE 4
    bool operator==(const PaletteEntry&) const = default;
};

class PaletteObject final : public GdiObject {
public:
    static constexpr HandleKind kKind = HandleKind::Palette;
    HandleKind kind() const override { return kKind; }

    explicit PaletteObject(std::vector<PaletteEntry> entries);

    const std::vector<PaletteEntry>& entries() const { return m_entries; }
    std::vector<PaletteEntry>& entries() { return m_entries; }
    Rgb color(size_t index) const {
        const PaletteEntry& e = m_entries[index];
        return {e.red, e.green, e.blue};
    }
    // Resizing keeps the first entries; new ones are black. The mapping is dropped.
    void resize(size_t count);
    // The nearest entry to `color` (the first of equals).
    size_t nearest(Rgb color) const;

    // Where each entry went in the system palette at the last realisation (empty before).
    const std::vector<uint8_t>& mapping() const { return m_mapping; }
    std::vector<uint8_t>& mapping() { return m_mapping; }
    int get_object(int size, void* out) const override; // the entry count, a WORD

private:
    std::vector<PaletteEntry> m_entries;
    std::vector<uint8_t> m_mapping;
};

class RegionObject final : public GdiObject {
public:
    static constexpr HandleKind kKind = HandleKind::Region;
    HandleKind kind() const override { return kKind; }

    explicit RegionObject(BandedRegion region = {}) : m_region(std::move(region)) {}
    BandedRegion& region() { return m_region; }
    const BandedRegion& region() const { return m_region; }
    int get_object(int, void*) const override { return 0; } // GetObject knows no region

private:
    BandedRegion m_region;
};

// The GDI object of any of the six kinds under `handle`, or null.
GdiObject* find_gdi_object(Session& session, uint16_t handle);
// Puts a new object into the session's table; 0 when the table is full.
uint16_t add_gdi_object(Session& session, std::unique_ptr<GdiObject> object);
// Objects of `kind` that a program made and has not deleted: stock objects do not count.
size_t count_live_objects(Session& session, HandleKind kind);

} // namespace w16::gdi
