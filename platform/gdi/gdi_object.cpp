/*
 * Implements the objects that handles refer to: building brushes, reporting objects as API
 * structures, moving bitmap bits in and out, matching palette colours and looking objects up in
 * the session's handle table. The pen, brush, bitmap and palette reports fill a local structure
 * and pass through one truncating copy, while the font report lays out its bytes by hand. Bitmap
 * transfers go row by row through a scratch buffer, so the surface's own pixel layout stays hidden
 * behind the two row converters. Lookup checks an object's kind before casting, and counting live
 * objects relies on that lookup.
 */
#include "gdi/gdi_object.h"

#include <algorithm>
#include <cstring>

#include "kernel/session.h"
#include "w16/api_gdi.h"

namespace w16::gdi {

namespace {

// A null `out` is tested before `size`, so a size query gets the full structure size whatever
// `size` holds. Otherwise the copy is cut to `size` bytes: a 14-byte structure asked for with size
// 6 yields its first 6 bytes and returns 6, and a negative size writes nothing.
template <class T> int copy_out(const T& value, int size, void* out) {
    int n = static_cast<int>(sizeof(T));
    if (!out)
        return n;
    if (size < 0)
        return 0;
    n = std::min(n, size);
    std::memcpy(out, &value, static_cast<size_t>(n));
    return n;
}

} // namespace

int PenObject::get_object(int size, void* out) const {
    LOGPEN lp{};
    lp.lopnStyle = static_cast<UINT>(m_style);
    lp.lopnWidth = {static_cast<short>(m_width.x), static_cast<short>(m_width.y)};
    lp.lopnColor = m_color;
    return copy_out(lp, size, out);
}

std::unique_ptr<BrushObject> BrushObject::solid(uint32_t color) {
    // The constructor is private, which std::make_unique cannot reach, so the factories call new
    // themselves.
    std::unique_ptr<BrushObject> b(new BrushObject);
    b->m_style = BrushStyle::Solid;
    b->m_color = color;
    return b;
}

std::unique_ptr<BrushObject> BrushObject::hollow() {
    std::unique_ptr<BrushObject> b(new BrushObject);
    b->m_style = BrushStyle::Null;
    return b;
}

std::unique_ptr<BrushObject> BrushObject::hatched(HatchStyle hatch, uint32_t color) {
    std::unique_ptr<BrushObject> b(new BrushObject);
    b->m_style = BrushStyle::Hatched;
    b->m_hatch = hatch;
    b->m_color = color;
    return b;
}

std::unique_ptr<BrushObject>
BrushObject::pattern(const Surface& bitmap, std::span<const Rgb> colors, uint16_t bitmap_handle) {
    std::unique_ptr<BrushObject> b(new BrushObject);
    b->m_style = BrushStyle::Pattern;
    b->m_bitmap_handle = bitmap_handle;
    b->m_pattern = Surface(8, 8, bitmap.format());
    // The modulo tiles small bitmaps: with a width of 3, column 7 reads source column 1. An empty
    // bitmap is skipped because its zero width or height would be a division by zero.
    if (!bitmap.empty())
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                b->m_pattern.set(x, y, bitmap.get(x % bitmap.width(), y % bitmap.height()));
    b->m_pattern_colors.assign(colors.begin(), colors.end());
    return b;
}

bool BrushObject::hatch_bit(HatchStyle hatch, int x, int y) {
    // Masking folds device coordinates into the 8x8 cell, and works for negative ones too: x = 12
    // becomes 4 and y = -3 becomes 5, so the pattern continues without a break across the origin.
    x &= 7;
    y &= 7;
    switch (hatch) {
    case HatchStyle::Horizontal:
        return y == 4;
    case HatchStyle::Vertical:
        return x == 4;
    case HatchStyle::ForwardDiagonal:
        return x == y;
    case HatchStyle::BackwardDiagonal:
        return x + y == 7;
    case HatchStyle::Cross:
        return x == 4 || y == 4;
    case HatchStyle::DiagonalCross:
        return x == y || x + y == 7;
    }
    return false;
}

int BrushObject::get_object(int size, void* out) const {
    LOGBRUSH lb{};
    lb.lbStyle = static_cast<UINT>(m_style);
    lb.lbColor = m_color;
    // Solid and hollow brushes leave lbHatch at the zero set by the initialiser. For a pattern
    // brush the field carries the bitmap's handle, the same 16 bits reinterpreted as signed.
    if (m_style == BrushStyle::Hatched)
        lb.lbHatch = static_cast<short>(m_hatch);
    else if (m_style == BrushStyle::Pattern)
        lb.lbHatch = static_cast<short>(m_bitmap_handle);
    return copy_out(lb, size, out);
}

int FontObject::get_object(int size, void* out) const {
    uint8_t bytes[kLogFontBytes] = {};
    const LogFontData& f = m_logfont;
    // The layout is five 16-bit values at bytes 0 to 9, eight single bytes at 10 to 17 and the
    // face name at 18 to 49, which together make kLogFontBytes.
    int16_t shorts[5] = {f.height, f.width, f.escapement, f.orientation, f.weight};
    std::memcpy(bytes, shorts, sizeof shorts);
    uint8_t flags[8] = {f.italic,        f.underline,      f.strike_out, f.char_set,
                        f.out_precision, f.clip_precision, f.quality,    f.pitch_and_family};
    std::memcpy(bytes + 10, flags, sizeof flags);
    std::memcpy(bytes + 18, f.face_name.data(), 32);
    // Guarantees a terminated name even when all 32 characters of face_name are in use; the last
    // one is given up.
    bytes[kLogFontBytes - 1] = 0;
    if (!out)
        return kLogFontBytes;
    int n = std::clamp(size, 0, kLogFontBytes);
    std::memcpy(out, bytes, static_cast<size_t>(n));
    return n;
}

int BitmapObject::planes_of(PixelFormat format) {
    return format == PixelFormat::Planar4 ? 4 : 1;
}

int BitmapObject::bits_per_plane_of(PixelFormat format) {
    return format == PixelFormat::Planar4 ? 1 : bits_per_pixel(format);
}

int BitmapObject::width_bytes_of(int width, PixelFormat format) {
    int bits = std::max(width, 0) * bits_per_plane_of(format);
    // Rounds up to whole 16-bit words: 17 one-bit pixels give (17 + 15) / 16 = 2 words, so 4
    // bytes. For Planar4 this is one plane only, and a full row takes four times as much.
    return ((bits + 15) / 16) * 2;
}

size_t BitmapObject::api_bits_size() const {
    return static_cast<size_t>(width_bytes_of(width(), format())) *
           static_cast<size_t>(planes_of(format())) * static_cast<size_t>(height());
}

namespace {

// One row of a bitmap in the API's layout, to and from the surface's.
void row_to_api(const Surface& s, int y, uint8_t* out, size_t row_bytes) {
    // The planar branch only ORs bits in, and the plain copy may stop at a shorter stride, so the
    // row has to start out zeroed.
    std::memset(out, 0, row_bytes);
    const uint8_t* r = s.row(y);
    int w = s.width();
    if (s.format() == PixelFormat::Planar4) {
        size_t plane_bytes = row_bytes / 4;
        for (int x = 0; x < w; ++x) {
            // The surface holds one byte per Planar4 pixel, and bit p of it goes to plane p. Value
            // 5 at x = 10 sets mask 0x20 in byte 1 of planes 0 and 2.
            uint8_t v = r[x];
            uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
            for (int p = 0; p < 4; ++p)
                if (v & (1 << p))
                    out[static_cast<size_t>(p) * plane_bytes + static_cast<size_t>(x >> 3)] |= bit;
        }
        return;
    }
    std::memcpy(out, r, std::min(row_bytes, s.stride()));
}

void row_from_api(Surface& s, int y, const uint8_t* in, size_t row_bytes) {
    uint8_t* r = s.row(y);
    int w = s.width();
    if (s.format() == PixelFormat::Planar4) {
        size_t plane_bytes = row_bytes / 4;
        for (int x = 0; x < w; ++x) {
            uint8_t v = 0;
            uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
            for (int p = 0; p < 4; ++p)
                if (in[static_cast<size_t>(p) * plane_bytes + static_cast<size_t>(x >> 3)] & bit)
                    v |= static_cast<uint8_t>(1 << p);
            r[x] = v;
        }
        return;
    }
    std::memcpy(r, in, std::min(row_bytes, s.stride()));
    if (s.format() == PixelFormat::Mono1) {
        // The padding past the last pixel stays clear, so it never reads back as pixels.
        size_t used = static_cast<size_t>(w + 7) / 8;
        // For a width of 10, used is 2 and the mask is 0xC0, which keeps the two leftmost bits of
        // the second byte.
        if (w % 8)
            r[used - 1] &= static_cast<uint8_t>(0xFF << (8 - w % 8));
        std::memset(r + used, 0, s.stride() - used);
    }
    // Clears the top bit of each 16-bit pixel, leaving 15 bits of colour.
    if (s.format() == PixelFormat::Rgb16)
        for (int x = 0; x < w; ++x)
            r[2 * x + 1] &= 0x7F;
}

} // namespace

size_t BitmapObject::get_bits(size_t size, uint8_t* out) const {
    size_t row_bytes = static_cast<size_t>(width_bytes_of(width(), format()) * planes_of(format()));
    if (row_bytes == 0)
        return 0;
    std::vector<uint8_t> row(row_bytes);
    size_t done = 0;
    for (int y = 0; y < height() && done < size; ++y) {
        row_to_api(m_surface, y, row.data(), row_bytes);
        // When `size` ends inside a row, only that part of the row is copied, and the returned
        // count includes it.
        size_t n = std::min(row_bytes, size - done);
        std::memcpy(out + done, row.data(), n);
        done += n;
    }
    return done;
}

size_t BitmapObject::set_bits(size_t size, const uint8_t* in) {
    size_t row_bytes = static_cast<size_t>(width_bytes_of(width(), format()) * planes_of(format()));
    if (row_bytes == 0)
        return 0;
    std::vector<uint8_t> row(row_bytes);
    size_t done = 0;
    for (int y = 0; y < height() && done < size; ++y) {
        size_t n = std::min(row_bytes, size - done);
        // A last partial row keeps the pixels the given bytes do not reach.
        if (n < row_bytes)
            row_to_api(m_surface, y, row.data(), row_bytes);
        std::memcpy(row.data(), in + done, n);
        row_from_api(m_surface, y, row.data(), row_bytes);
        done += n;
    }
    return done;
}

int BitmapObject::get_object(int size, void* out) const {
    BITMAP bm{};
    bm.bmType = 0;
    bm.bmWidth = static_cast<short>(width());
    bm.bmHeight = static_cast<short>(height());
    bm.bmWidthBytes = static_cast<short>(width_bytes_of(width(), format()));
    bm.bmPlanes = static_cast<BYTE>(planes_of(format()));
    bm.bmBitsPixel = static_cast<BYTE>(bits_per_plane_of(format()));
    bm.bmBits = 0;
    return copy_out(bm, size, out);
}

PaletteObject::PaletteObject(std::vector<PaletteEntry> entries) : m_entries(std::move(entries)) {}

void PaletteObject::resize(size_t count) {
    m_entries.resize(count);
    // The mapping is indexed by entry, so it would no longer match the entries after a change of
    // count.
    m_mapping.clear();
}

size_t PaletteObject::nearest(Rgb color) const {
    size_t best = 0;
    // -1 means no candidate yet, so the first entry is always taken. The strict comparison then
    // keeps the earliest of equals. An empty palette also returns 0, which is not a valid index
    // there.
    int best_distance = -1;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        int d = color_distance(this->color(i), color);
        if (best_distance < 0 || d < best_distance) {
            best_distance = d;
            best = i;
            if (d == 0)
                break;
        }
    }
    return best;
}

int PaletteObject::get_object(int size, void* out) const {
    WORD count = static_cast<WORD>(m_entries.size());
    return copy_out(count, size, out);
}

GdiObject* find_gdi_object(Session& session, uint16_t handle) {
    HandleObject* object = session.handles().find(handle);
    if (!object)
        return nullptr;
    // The kind is what makes the downcast valid, since the table can hold handle objects that are
    // not GdiObjects. A new GDI kind must be listed here or its handles will not be found.
    switch (object->kind()) {
    case HandleKind::Pen:
    case HandleKind::Brush:
    case HandleKind::Font:
    case HandleKind::Bitmap:
    case HandleKind::Palette:
    case HandleKind::Region:
        return static_cast<GdiObject*>(object);
    default:
        return nullptr;
    }
}

uint16_t add_gdi_object(Session& session, std::unique_ptr<GdiObject> object) {
    return session.handles().add(std::move(object));
}

size_t count_live_objects(Session& session, HandleKind kind) {
    size_t n = 0;
    for (uint16_t h : session.handles().handles_of(kind)) {
        GdiObject* object = find_gdi_object(session, h);
        if (object && !object->is_stock())
            ++n;
    }
    return n;
}

} // namespace w16::gdi
