/*
 * Converts between device-independent bitmaps and the surfaces behind bitmaps and device contexts.
 * Reading goes through extract_table, which picks the colours a DIB will name, and a DibExtractor
 * that packs or encodes the rows. Writing parses the header, bounds the source bytes, then lets a
 * DibPainter place scan lines while DcColourTarget turns colours into device values through the
 * DC's palette. Stretching paints directly when sizes match and otherwise decodes the source into
 * a temporary surface for blit_image. DIB scan lines count from the bottom and surface rows from
 * the top, so the paths flip rows with height - 1 - r or an equivalent.
 */
#include "gdi/dib_device.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "gdi/color.h"
#include "gdi/device_context.h"
#include "gdi/dib_extractor.h"
#include "gdi/dib_rows.h"
#include "gdi/display.h"
#include "gdi/gdi_object.h"
#include "gdi/raster.h"
#include "gdi/rle_codec.h"
#include "gdi/stock_objects.h"
#include "kernel/global_heap.h"
#include "kernel/session.h"

namespace w16::gdi {

namespace {

constexpr uint32_t kSrcCopy = 0x00CC0020;
// Bitmaps beyond this many bytes are refused rather than attempted.
constexpr uint64_t kMaxSurfaceBytes = uint64_t{1} << 29;

// Assembles the value byte by byte, low byte first, so header fields can be read at any alignment
// and on any host byte order.
uint32_t read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void write32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

DibDither dither_for(const DeviceContext& dc) {
    return dc.dither_to_mono() ? DibDither::OrderedMono : DibDither::None;
}

// Sizes come from callers, so the product is taken in 64 bits. The 4 extra bytes allow for row
// padding. At 8 bits per pixel, 32767 x 32767 needs (32767 + 4) * 32767, about 1.07 billion bytes,
// and is refused because the limit is 536870912.
bool surface_size_ok(int width, int height, PixelFormat format) {
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return false;
    uint64_t bits = static_cast<uint64_t>(width) * bits_per_pixel(format);
    return (bits / 8 + 4) * static_cast<uint64_t>(height) <= kMaxSurfaceBytes;
}

PaletteObject* selected_palette(const DeviceContext* dc) {
    return dc ? dc->palette() : nullptr;
}

// Having no palette at all counts as having the default one.
bool is_default_palette(Session& session, const PaletteObject* palette) {
    return !palette ||
           palette->handle() == StockObjects::of(session).get(StockObject::DefaultPalette);
}

// The colour table GetDIBits writes, and which device values it names exactly.
struct ExtractTable {
    // Colours as 0xRRGGBB, indexed by DIB pixel value.
    std::vector<uint32_t> rgb;
    // Indexed by device value: the DIB index that stands for it exactly, or -1. Left empty when no
    // device value has an exact index.
    std::vector<int> exact;
};

ExtractTable extract_table(const DeviceContext& dc, Session& session, PixelFormat format, int bits,
                           DibUsage usage) {
    ExtractTable t;
    Display& display = session.component<Display>();
    // Used where the DIB table lists colours in device order: the first n device values map to
    // themselves and the rest of the 256 to -1.
    auto identity = [&](size_t n) {
        t.exact.assign(256, -1);
        for (size_t i = 0; i < n && i < 256; ++i)
            t.exact[i] = static_cast<int>(i);
    };
    const PaletteObject* palette = selected_palette(&dc);
    if (usage == DibUsage::PaletteIndices) {
        // Indices into the DC's logical palette; pixels take the nearest of its colours.
        size_t n = palette ? std::min<size_t>(palette->entries().size(), size_t{1} << bits) : 0;
        for (size_t i = 0; i < n; ++i)
            t.rgb.push_back(rgb_to_888(palette->color(i)));
        if (format == PixelFormat::Index8 && palette && !palette->mapping().empty()) {
            t.exact.assign(256, -1);
            // Walks downwards so that the lowest index wins when several entries were realised to
            // one device value. With a mapping of {5, 9, 5}, exact[5] is first set to 2 and then
            // overwritten with 0.
            for (size_t j = n; j-- > 0;)
                if (j < palette->mapping().size())
                    t.exact[palette->mapping()[j]] = static_cast<int>(j);
        }
        return t;
    }
    if (bits == 1) {
        t.rgb = {0x000000, 0xFFFFFF};
        if (format == PixelFormat::Mono1)
            identity(2);
        return t;
    }
    if (bits == 4) {
        for (const Rgb& c : kVgaColors)
            t.rgb.push_back(rgb_to_888(c));
        if (format == PixelFormat::Planar4)
            identity(16);
        return t;
    }
    // 8 bits.
    t.rgb.assign(256, 0);
    // With RGB usage, any depth other than 1 and 4 reaches this point, so the table has 256
    // entries even for a DIB that will store colours directly.
    switch (format) {
    case PixelFormat::Index8:
        if (!is_default_palette(session, palette) && !palette->mapping().empty()) {
            // The picture in the colours of the palette the program realised.
            size_t n = std::min<size_t>(palette->entries().size(), 256);
            for (size_t j = 0; j < n; ++j)
                t.rgb[j] = rgb_to_888(palette->color(j));
            t.exact.assign(256, -1);
            for (size_t j = n; j-- > 0;)
                if (j < palette->mapping().size())
                    t.exact[palette->mapping()[j]] = static_cast<int>(j);
        } else {
            // Without a realised palette of the program's own, the surface's values are read as
            // system palette slots, so the table copies that palette in order and every value is
            // exact.
            std::span<const Rgb> system = display.system_palette().colors();
            for (size_t i = 0; i < 256 && i < system.size(); ++i)
                t.rgb[i] = rgb_to_888(system[i]);
            identity(256);
        }
        return t;
    case PixelFormat::Planar4:
        for (size_t i = 0; i < 16; ++i)
            t.rgb[i] = rgb_to_888(kVgaColors[i]);
        identity(16);
        return t;
    case PixelFormat::Mono1:
        t.rgb[1] = 0xFFFFFF;
        identity(2);
        return t;
    case PixelFormat::Rgb16:
    case PixelFormat::Rgb24: {
        // The static colours where the system palette keeps them, a 6x6x6 cube between.
        for (int i = 0; i < 20; ++i)
            t.rgb[static_cast<size_t>(static_color_system_index(i))] =
                rgb_to_888(kStaticColors[static_cast<size_t>(i)]);
        // The cube's 216 colours fill slots 10 to 225 in steps of 51 per channel. For r=1, g=2,
        // b=3 the slot is 10 + 36 + 12 + 3 = 61 and the colour 0x336699.
        size_t k = 10;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    t.rgb[k++] = static_cast<uint32_t>((r * 51) << 16 | (g * 51) << 8 | (b * 51));
        return t;
    }
    }
    return t;
}

} // namespace

// Keeps the context pointer and the session reference without owning them, so both must outlive
// the target. The context may be null, which is treated as having no palette.
DcColourTarget::DcColourTarget(const DeviceContext* dc, Session& session, PixelFormat format)
    : m_dc(dc), m_session(session), m_format(format) {}

// Direct and fixed-colour formats are answered in the switch. Index8 alone falls out of it,
// because its result depends on whether the DC's palette has been realised.
uint32_t DcColourTarget::device_value(uint32_t rgb) const {
    Rgb c = rgb_from_888(rgb);
    switch (m_format) {
    case PixelFormat::Mono1:
        return rgb_is_light(c) ? 1 : 0;
    case PixelFormat::Planar4:
        return static_cast<uint32_t>(nearest_index(std::span<const Rgb>(kVgaColors), c));
    case PixelFormat::Rgb16:
        return rgb_to_555(c);
    case PixelFormat::Rgb24:
        return rgb;
    case PixelFormat::Index8:
        break;
    }
    const PaletteObject* palette = selected_palette(m_dc);
    if (palette && !palette->entries().empty() && !palette->mapping().empty()) {
        // nearest gives a logical index, which the mapping turns into a device value. An index
        // beyond the mapping drops through to the static colours.
        size_t j = palette->nearest(c);
        if (j < palette->mapping().size())
            return palette->mapping()[j];
    }
    return static_cast<uint32_t>(m_session.component<Display>().system_palette().nearest_static(c));
}

void DcColourTarget::device_values(const uint32_t* rgb, uint32_t* out, size_t count) const {
    const PaletteObject* palette =
        m_format == PixelFormat::Index8 ? selected_palette(m_dc) : nullptr;
    if (m_format == PixelFormat::Index8 &&
        (!palette || palette->entries().empty() || palette->mapping().empty())) {
        // Every colour goes to the nearest static colour, as device_value maps it.
        m_session.component<Display>().system_palette().nearest_static(rgb, out, count);
        return;
    }
    // The palette pointer is null for formats other than Index8, so they take the base class path
    // here. So do runs under 16 colours, for which building the hash table below would cost a pass
    // over the whole palette.
    if (!palette || palette->entries().empty() || palette->mapping().empty() || count < 16) {
        DibColourTarget::device_values(rgb, out, count);
        return;
    }
    // The first entry of each colour, in an open-addressed table: an exact colour is nearest,
    // and the first of equals is the entry the search would choose.
    const std::vector<PaletteEntry>& entries = palette->entries();
    // The table has at least twice as many slots as entries, so an empty slot always exists to end
    // a probe. A 20-entry palette gets 64 slots, a 256-entry one 512.
    int bits = 6;
    while ((size_t{1} << bits) < 2 * entries.size())
        ++bits;
    const size_t slots = size_t{1} << bits;
    std::vector<int32_t> first(slots, -1);
    // Fibonacci hashing: the product's top bits depend on every bit of the colour.
    auto key_of = [bits](uint32_t c) {
        return static_cast<size_t>((c * 2654435761u) >> (32 - bits));
    };
    for (size_t j = 0; j < entries.size(); ++j) {
        const PaletteEntry& e = entries[j];
        uint32_t c = (uint32_t{e.red} << 16) | (uint32_t{e.green} << 8) | e.blue;
        for (size_t k = key_of(c) & (slots - 1);; k = (k + 1) & (slots - 1)) {
            if (first[k] < 0) {
                first[k] = static_cast<int32_t>(j);
                break;
            }
            // A colour already in the table keeps its earlier index and the duplicate is dropped.
            if (rgb_to_888(palette->color(static_cast<size_t>(first[k]))) == c)
                break;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        // The top byte is cleared because the stored keys have none; a stray value there would
        // make an exact colour miss.
        uint32_t c = rgb[i] & 0xFFFFFF;
        int32_t found = -1;
        // Probes in the same order as the insertion, so reaching an empty slot proves that the
        // colour is not in the palette.
        for (size_t k = key_of(c) & (slots - 1); first[k] >= 0; k = (k + 1) & (slots - 1)) {
            if (rgb_to_888(palette->color(static_cast<size_t>(first[k]))) == c) {
                found = first[k];
                break;
            }
        }
        size_t j = static_cast<size_t>(found);
        // Colours that are not exact entries, or whose entry lies beyond the mapping, get the full
        // search of device_value.
        out[i] =
            found >= 0 && j < palette->mapping().size() ? palette->mapping()[j] : device_value(c);
    }
}

// Black stands in for an index the palette does not have, and for a missing palette.
uint32_t DcColourTarget::palette_rgb(uint16_t index) const {
    const PaletteObject* palette = selected_palette(m_dc);
    if (!palette || index >= palette->entries().size())
        return 0;
    return rgb_to_888(palette->color(index));
}

uint32_t DcColourTarget::palette_device_value(uint16_t index) const {
    const PaletteObject* palette = selected_palette(m_dc);
    // Goes straight through the mapping instead of searching by colour, so two entries of equal
    // colour can still give different device values.
    if (m_format == PixelFormat::Index8 && palette && index < palette->mapping().size())
        return palette->mapping()[index];
    return device_value(palette_rgb(index));
}

// Compressed data has no fixed row length, so its size is what the header declares, whatever
// number of lines is asked for. Rows are multiplied in 64 bits: a row size of 104 and 50 lines
// give 5200.
uint64_t dib_bits_length(const DibFormat& format, uint32_t lines) {
    if (format.compression() != DibCompression::Rgb)
        return format.declared_size_image();
    return static_cast<uint64_t>(format.row_size()) * lines;
}

std::optional<std::span<const uint8_t>> readable_dib_bits(Session& session, const void* bits,
                                                          const DibFormat& format, uint32_t lines) {
    uint64_t length = dib_bits_length(format, lines);
    if (!bits || length == 0)
        return std::nullopt;
    // When the pointer lies in a block the global heap knows, the bytes left in that block cap the
    // length. Otherwise the length computed from the header stands.
    if (std::optional<uint32_t> left = session.component<GlobalHeap>().bytes_from(bits)) {
        if (*left < length) {
            // Rows that are not there fail the call; a code stream whose header overstates it
            // is read up to the block's end, and the rows it never reaches stay as they were.
            if (format.compression() == DibCompression::Rgb)
                return std::nullopt;
            length = *left;
        }
    }
    return std::span<const uint8_t>(static_cast<const uint8_t*>(bits), static_cast<size_t>(length));
}

// GetDIBits

int get_dib_bits(DeviceContext& dc, BitmapObject& bitmap, DibBand band, void* bits, void* info,
                 DibUsage usage) {
    // info is both input and output: the format is parsed from it first, and the colour table,
    // image size and colour count are written back into the same memory later.
    Result<DibFormat> parsed = DibFormat::parse(info, usage);
    if (!parsed)
        return 0;
    const DibFormat& format = *parsed;
    Session& session = dc.session();
    const Surface& surface = bitmap.surface();
    auto* header = static_cast<uint8_t*>(info);
    const int bit_count = format.bit_count();

    ExtractTable table = extract_table(dc, session, surface.format(), bit_count, usage);
    // The caller's buffer holds biClrUsed entries when it names fewer than the bit count does.
    size_t entries = 0;
    if (bit_count <= 8) {
        entries = size_t{1} << bit_count;
        // A core header has no colour count field, so it always gets the full table. For an 8-bit
        // DIB with a longer header, a declared count of 16 cuts the 256 entries to 16.
        uint32_t declared = format.core_header() ? 0 : read32(header + 32);
        if (declared != 0 && declared < entries)
            entries = declared;
        if (usage == DibUsage::PaletteIndices) {
            // Pixels name only entries the logical palette has.
            if (table.rgb.size() > entries)
                table.rgb.resize(entries);
            // Gives the extractor one colour to choose when the DC has no palette entries; the
            // table written to the caller keeps its full number of indices.
            if (table.rgb.empty())
                table.rgb.push_back(0);
        } else {
            // Cuts the table to what the caller has room for, or pads it with black, so the loop
            // below can read entries values from it.
            table.rgb.resize(entries, 0);
        }
    }
    uint8_t* out_table = header + format.header_size();
    for (size_t i = 0; i < entries; ++i) {
        if (usage == DibUsage::PaletteIndices) {
            // With palette usage the table holds 16-bit indices, low byte first, and each simply
            // names its own position in the logical palette.
            out_table[2 * i] = static_cast<uint8_t>(i);
            out_table[2 * i + 1] = static_cast<uint8_t>(i >> 8);
            continue;
        }
        uint32_t rgb = table.rgb[i];
        // Entries are blue, green, red: 3 bytes after a core header, otherwise 4 with a zero in
        // the last.
        uint8_t* e = out_table + (format.core_header() ? 3 : 4) * i;
        e[0] = static_cast<uint8_t>(rgb);
        e[1] = static_cast<uint8_t>(rgb >> 8);
        e[2] = static_cast<uint8_t>(rgb >> 16);
        if (!format.core_header())
            e[3] = 0;
    }

    const int width = format.width();
    const int height = format.height();
    // DIB scan line r shows bitmap row (bitmap height - 1 - r).
    const int bitmap_height = surface.height();
    uint32_t first = band.start;
    // The sum is taken in 64 bits so that a large start plus a large count cannot wrap. Start 10
    // with 50 lines on a height of 40 ends at 40 and gives 30 lines.
    uint32_t last = std::min<uint64_t>(uint64_t{band.start} + band.lines,
                                       static_cast<uint64_t>(std::min(height, bitmap_height)));
    int lines = last > first ? static_cast<int>(last - first) : 0;

    DibExtractor extractor(surface, session.component<Display>().colors_for(surface.format()),
                           bit_count, table.rgb, table.exact);
    const size_t row_size = format.row_size();

    if (format.compression() == DibCompression::Rgb) {
        // Done before the test for null bits, because a caller that only asks for the format still
        // expects these fields filled in. The size covers the full DIB height, not the requested
        // band.
        if (!format.core_header()) {
            write32(header + 20, static_cast<uint32_t>(row_size * static_cast<uint64_t>(height)));
            if (bit_count <= 8)
                write32(header + 32, static_cast<uint32_t>(entries));
        }
        if (!bits)
            return height;
        auto* out = static_cast<uint8_t*>(bits);
        for (int i = 0; i < lines; ++i) {
            int r = static_cast<int>(first) + i;
            extractor.pack_row(bitmap_height - 1 - r, width,
                               out + static_cast<size_t>(i) * row_size, row_size);
        }
        return lines;
    }

    // RLE: the whole band encoded, bottom row first. Without bits only the size is wanted.
    RleDepth depth = format.compression() == DibCompression::Rle8 ? RleDepth::Rle8 : RleDepth::Rle4;
    std::vector<uint8_t> encoded;
    std::vector<uint8_t> indices(static_cast<size_t>(width));
    int rows = bits ? lines : std::min(height, bitmap_height);
    uint32_t row0 = bits ? first : 0;
    // Absolute runs cost at most a little over the pixels themselves.
    encoded.reserve(static_cast<size_t>(rows) * (static_cast<size_t>(width) + width / 128 + 8));
    for (int i = 0; i < rows; ++i) {
        int r = static_cast<int>(row0) + i;
        if (r < bitmap_height)
            extractor.index_row(bitmap_height - 1 - r, width, indices.data());
        else
            std::fill(indices.begin(), indices.end(), 0);
        rle_encode_row(depth, indices.data(), width, encoded);
        // A row closes with the pair 0, 0 for end of line, and the last one with 0, 1 for end of
        // bitmap.
        encoded.push_back(0);
        encoded.push_back(i + 1 < rows ? 0 : 1);
    }
    // An empty band still yields a well-formed stream made of the end mark alone.
    if (rows == 0) {
        encoded.push_back(0);
        encoded.push_back(1);
    }
    uint32_t declared = format.declared_size_image();
    if (bits) {
        // The caller sized its buffer by biSizeImage; never write past it.
        if (declared != 0 && encoded.size() > declared)
            return 0;
        std::memcpy(bits, encoded.data(), encoded.size());
    }
    // Records the encoded length, so a caller can query with null bits, allocate that much, and
    // pass the same header back to fetch the whole picture.
    write32(header + 20, static_cast<uint32_t>(encoded.size()));
    write32(header + 32, static_cast<uint32_t>(entries));
    return bits ? lines : height;
}

// SetDIBits, SetDIBitsToDevice, CreateDIBitmap

int set_dib_bits_bounded(DeviceContext* dc, Session& session, Surface& surface, DibBand band,
                         std::span<const uint8_t> bits, const DibFormat& format) {
    // The start is checked before the subtraction below, which is unsigned and would wrap for a
    // start beyond the height. The caller has already settled how many bytes the span holds.
    if (band.start >= static_cast<uint32_t>(format.height()) || band.lines == 0)
        return 0;
    uint32_t lines =
        std::min<uint32_t>(band.lines, static_cast<uint32_t>(format.height()) - band.start);
    // No dithering takes place when storing into a bitmap, even if the DC dithers its drawing.
    DcColourTarget target(dc, session, surface.format());
    DibPainter painter(format, surface, target, DibDither::None);
    // Scan line r lands on surface row (height - 1 - r): the DIB's top row at the top.
    DibPlacement placement{{0, 0, surface.width(), surface.height()}, 0, format.height() - 1};
    Rect whole{0, 0, surface.width(), surface.height()};
    painter.paint(bits, static_cast<int>(band.start), static_cast<int>(lines), placement,
                  std::span<const Rect>(&whole, 1));
    return static_cast<int>(lines);
}

int set_dib_bits(DeviceContext* dc, Session& session, BitmapObject& bitmap, DibBand band,
                 const void* bits, const void* info, DibUsage usage) {
    if (!bits)
        return 0;
    Result<DibFormat> parsed = DibFormat::parse(info, usage);
    if (!parsed)
        return 0;
    // Palette indices mean nothing without a DC to supply the logical palette.
    if (usage == DibUsage::PaletteIndices && !dc)
        return 0;
    // The line count is needed before the bits can be measured, hence this check ahead of the
    // equal one in set_dib_bits_bounded. With height 25, start 10 and 20 lines, 15 lines must be
    // readable.
    if (band.start >= static_cast<uint32_t>(parsed->height()))
        return 0;
    uint32_t lines =
        std::min<uint32_t>(band.lines, static_cast<uint32_t>(parsed->height()) - band.start);
    std::optional<std::span<const uint8_t>> span = readable_dib_bits(session, bits, *parsed, lines);
    if (!span)
        return 0;
    return set_dib_bits_bounded(dc, session, bitmap.surface(), band, *span, *parsed);
}

int set_dib_bits_to_device(DeviceContext& dc, const DibDeviceRect& rect, DibBand band,
                           const void* bits, const void* info, DibUsage usage) {
    if (!bits)
        return 0;
    Result<DibFormat> parsed = DibFormat::parse(info, usage);
    if (!parsed)
        return 0;
    const DibFormat& format = *parsed;
    if (band.lines == 0 || band.start >= static_cast<uint32_t>(format.height()))
        return 0;
    int lines = static_cast<int>(
        std::min<uint32_t>(band.lines, static_cast<uint32_t>(format.height()) - band.start));
    std::optional<std::span<const uint8_t>> span =
        readable_dib_bits(dc.session(), bits, format, static_cast<uint32_t>(lines));
    if (!span)
        return 0;
    Surface* surface = dc.surface();
    // From here on the call counts as successful: the lines were readable, so their number is
    // returned even if nothing shows.
    if (!surface || rect.cx <= 0 || rect.cy <= 0)
        return lines;
    // The destination's corner on the surface; the rectangle keeps its size in pixels.
    Point corner = dc.to_surface({rect.x, rect.y});
    Rect dst{corner.x, corner.y, corner.x + rect.cx, corner.y + rect.cy};
    // DIB column 0 lies x_src pixels left of the corner; only the DIB's columns are drawn.
    dst = dst.intersected(
        {corner.x - rect.x_src, dst.top, corner.x - rect.x_src + format.width(), dst.bottom});
    if (dst.empty())
        return lines;
    // Source rows [y_src, y_src + cy) counted from the bottom: the topmost lands on dst.top.
    DibPlacement placement{dst, rect.x_src + (dst.left - corner.x), rect.y_src + rect.cy - 1};
    DcColourTarget target(&dc, dc.session(), surface->format());
    DibPainter painter(format, *surface, target, dither_for(dc));
    // Ties the dither pattern to the DC's origin instead of the picture's corner.
    painter.set_dither_origin(dc.origin());
    painter.paint(*span, static_cast<int>(band.start), lines, placement, dc.clip().rects());
    return lines;
}

uint16_t create_dib_bitmap(DeviceContext& dc, const void* header, uint32_t init, const void* bits,
                           const void* info, DibUsage usage) {
    if (!header)
        return 0;
    const auto* h = static_cast<const uint8_t*>(header);
    uint32_t size = read32(h);
    int width = 0;
    int height = 0;
    // The two header lengths store the size differently: 32-bit fields after the length for 40,
    // 16-bit fields for 12. Both are read as signed, so a negative height is rejected by
    // surface_size_ok.
    if (size == 40) {
        width = static_cast<int32_t>(read32(h + 4));
        height = static_cast<int32_t>(read32(h + 8));
    } else if (size == 12) {
        width = static_cast<int16_t>(h[4] | (h[5] << 8));
        height = static_cast<int16_t>(h[6] | (h[7] << 8));
    } else {
        return 0;
    }
    // The new bitmap takes the DC's pixel format, not the depth of the DIB.
    PixelFormat pixel_format = dc.format();
    if (!surface_size_ok(width, height, pixel_format))
        return 0;
    std::optional<DibFormat> format;
    // Only this flag makes info and bits matter. Without it they may be null and no pixels are
    // painted.
    if (init & 0x04) {
        Result<DibFormat> parsed = DibFormat::parse(info, usage);
        if (!parsed || !bits)
            return 0;
        format = *parsed;
    }
    auto bitmap = std::make_unique<BitmapObject>(width, height, pixel_format);
    if (format) {
        std::optional<std::span<const uint8_t>> span =
            readable_dib_bits(dc.session(), bits, *format, static_cast<uint32_t>(format->height()));
        // Returning here destroys the bitmap, since no handle has been made for it yet.
        if (!span)
            return 0;
        // The size came from header but the pixels are described by info, and the two may differ.
        // Painting is bounded by the new surface and aligned at its top row.
        set_dib_bits_bounded(&dc, dc.session(), bitmap->surface(),
                             {0, static_cast<uint32_t>(format->height())}, *span, *format);
    }
    return add_gdi_object(dc.session(), std::move(bitmap));
}

uint16_t create_bitmap_from_packed_dib(DeviceContext& dc, std::span<const uint8_t> packed) {
    // Reading the length field needs 4 bytes, and 12 is the shortest header accepted.
    if (packed.size() < 12)
        return 0;
    uint32_t size = read32(packed.data());
    if ((size != 40 && size != 12) || packed.size() < size)
        return 0;
    // The header and table are parsed from a copy padded to the longest table a header may
    // name, so a table that runs past the bytes reads zeros, not memory.
    std::vector<uint8_t> head(packed.begin(),
                              packed.begin() + std::min<size_t>(packed.size(), 0x10000));
    head.resize(0x10000, 0);
    Result<DibFormat> parsed = DibFormat::parse(head.data(), DibUsage::RgbColors);
    if (!parsed)
        return 0;
    const DibFormat& format = *parsed;
    // Pixels follow the colour table directly. With a 40-byte header and a 1024-byte table they
    // start at 1064.
    size_t offset = format.header_size() + format.table_bytes();
    if (offset > packed.size())
        return 0;
    PixelFormat pixel_format = dc.format();
    if (!surface_size_ok(format.width(), format.height(), pixel_format))
        return 0;
    auto bitmap = std::make_unique<BitmapObject>(format.width(), format.height(), pixel_format);
    std::span<const uint8_t> bits = packed.subspan(offset);
    // Drops trailing bytes after a compressed stream when the header states a smaller size; a
    // declared size of 0 leaves the rest of the data in.
    if (format.compression() != DibCompression::Rgb && format.declared_size_image() != 0 &&
        format.declared_size_image() < bits.size())
        bits = bits.first(format.declared_size_image());
    set_dib_bits_bounded(&dc, dc.session(), bitmap->surface(),
                         {0, static_cast<uint32_t>(format.height())}, bits, format);
    return add_gdi_object(dc.session(), std::move(bitmap));
}

// StretchDIBits

namespace {

// A target that only says which pixels a picture covers: every colour becomes 1.
class CoverageTarget final : public DibColourTarget {
public:
    // Ignoring the colour makes the result depend only on whether the stream writes a pixel.
    uint32_t device_value(uint32_t) const override { return 1; }
    uint32_t palette_device_value(uint16_t) const override { return 1; }
    uint32_t palette_rgb(uint16_t) const override { return 0xFFFFFF; }
};

// A target that keeps colours as 0xRRGGBB (the dithering path works on colours).
class RgbTarget final : public DibColourTarget {
public:
    // Borrows the DC target for its palette lookups, so that target must outlive this one.
    explicit RgbTarget(const DcColourTarget& dc) : m_dc(dc) {}
    uint32_t device_value(uint32_t rgb) const override { return rgb; }
    uint32_t palette_device_value(uint16_t index) const override { return m_dc.palette_rgb(index); }
    uint32_t palette_rgb(uint16_t index) const override { return m_dc.palette_rgb(index); }

private:
    const DcColourTarget& m_dc;
};

// Where a stretch lands and what it reads: the destination in surface pixels with its signed
// extents, and the source rectangle in the DIB's pixel rows, top row first.
struct StretchPlan {
    // A negative width or height here means the picture is mirrored on that axis.
    BlitRect dst;
    Rect src;
};

StretchPlan plan_stretch(const DeviceContext& dc, const DibStretchRect& rect,
                         const DibFormat& format) {
    // Both corners are converted and then subtracted, so scaling and mirroring by the DC's mapping
    // end up in the signed extents.
    Point p0 = dc.to_surface({rect.x, rect.y});
    Point p1 = dc.to_surface({rect.x + rect.cx, rect.y + rect.cy});
    // y_src counts from the bottom of the DIB and is flipped below. With height 100, y_src 10 and
    // cy_src 20, rows 10 to 30 from the bottom become 70 to 90 from the top.
    Rect bottom_up = covered_rect({rect.x_src, rect.y_src, rect.cx_src, rect.cy_src});
    return {stretch_extent({p0.x, p0.y, p1.x - p0.x, p1.y - p0.y}),
            {bottom_up.left, format.height() - bottom_up.bottom, bottom_up.right,
             format.height() - bottom_up.top}};
}

// A plain copy at the picture's own size and orientation goes straight onto the surface.
bool paints_pixel_for_pixel(const StretchPlan& plan, uint32_t rop) {
    // Source extents are positive by the time this is called, so a mirrored destination never
    // compares equal and takes the stretching path.
    return rop == kSrcCopy && plan.dst.width == plan.src.width() &&
           plan.dst.height == plan.src.height();
}

// The part of the source rectangle that lies in the DIB, decoded once into the format the
// stretch works in (the device's, or colours for a dithered page), with the pixels an RLE
// stream covers when it may skip some.
struct DecodedSource {
    // In the DIB's rows counted from the top. Its corner is pixel (0, 0) of both surfaces below.
    Rect inside;
    Surface pixels;
    std::optional<Surface> coverage;
};

std::optional<DecodedSource> decode_source(const DibFormat& format, std::span<const uint8_t> bits,
                                           const Rect& src, const DibColourTarget& target,
                                           PixelFormat work, bool folds_with_and) {
    DecodedSource out;
    // Clipping first keeps the temporary surface to the pixels that exist, however large a source
    // rectangle the caller names.
    out.inside = src.intersected({0, 0, format.width(), format.height()});
    if (out.inside.empty() || !surface_size_ok(out.inside.width(), out.inside.height(), work))
        return std::nullopt;
    const Rect& inside = out.inside;
    out.pixels = Surface(inside.width(), inside.height(), work);
    // The last value is the scan line shown on the top row. For inside.top 70 in a DIB 100 high it
    // is 29.
    DibPlacement placement{
        {0, 0, inside.width(), inside.height()}, inside.left, format.height() - 1 - inside.top};
    Rect whole{0, 0, inside.width(), inside.height()};
    DibPainter painter(format, out.pixels, target, DibDither::None);
    painter.paint(bits, 0, format.height(), placement, std::span<const Rect>(&whole, 1));
    // Uncompressed rows write every pixel inside, so they need no coverage.
    if (format.compression() == DibCompression::Rgb)
        return out;
    out.coverage.emplace(inside.width(), inside.height(), PixelFormat::Mono1);
    CoverageTarget cover;
    // Runs the same stream again with the same placement, so a mask pixel and its picture pixel
    // share coordinates.
    DibPainter mask(format, *out.coverage, cover, DibDither::None);
    mask.paint(bits, 0, format.height(), placement, std::span<const Rect>(&whole, 1));
    // Skipped pixels take the value that changes nothing when folded in with AND (with OR and
    // alone they are never read as anything but black, which changes nothing either).
    if (folds_with_and) {
        // All bits set is neutral for AND: 0x3C combined with 0xFF stays 0x3C.
        const uint32_t all = value_mask(work);
        for (int y = 0; y < inside.height(); ++y)
            for (int x = 0; x < inside.width(); ++x)
                if (!out.coverage->get(x, y))
                    out.pixels.set(x, y, all);
    }
    return out;
}

} // namespace

int stretch_dib_bits(DeviceContext& dc, const DibStretchRect& rect, const void* bits,
                     const void* info, DibUsage usage, uint32_t rop) {
    if (!bits)
        return 0;
    Result<DibFormat> parsed = DibFormat::parse(info, usage);
    if (!parsed)
        return 0;
    const DibFormat& format = *parsed;
    std::optional<std::span<const uint8_t>> readable =
        readable_dib_bits(dc.session(), bits, format, static_cast<uint32_t>(format.height()));
    if (!readable)
        return 0;
    // A source rectangle must run right and up from its corner: a negative extent draws
    // nothing and fails, where a negative destination extent mirrors.
    if (rect.cx == 0 || rect.cy == 0 || rect.cx_src <= 0 || rect.cy_src <= 0)
        return 0;
    // Success is reported as the source height requested, including when the output is clipped
    // away or there is no surface.
    const int result = rect.cy_src;
    Surface* surface = dc.surface();
    if (!surface)
        return result;
    const StretchPlan plan = plan_stretch(dc, rect, format);
    // Leaves before decoding when the destination misses the clip region's bounds.
    if (plan.dst.width == 0 || plan.dst.height == 0 ||
        covered_rect(plan.dst).intersected(dc.clip().bounds()).empty())
        return result;
    DcColourTarget target(&dc, dc.session(), surface->format());
    const bool dithering = dc.dither_to_mono() && surface->format() == PixelFormat::Mono1;

    if (paints_pixel_for_pixel(plan, rop)) {
        // Sizes match here, so the painter can work on the surface directly, clipping and
        // dithering as it goes, without a temporary copy.
        DibPlacement placement{covered_rect(plan.dst), plan.src.left,
                               format.height() - 1 - plan.src.top};
        DibPainter painter(format, *surface, target,
                           dithering ? DibDither::OrderedMono : DibDither::None);
        painter.set_dither_origin(dc.origin());
        painter.paint(*readable, 0, format.height(), placement, dc.clip().rects());
        return result;
    }

    const auto mode = static_cast<StretchMode>(dc.state().stretch_mode);
    RgbTarget colours(target);
    // When dithering, the source is kept as 24-bit colours so that scaling happens before the
    // reduction to black and white. Otherwise it is decoded to device values at once. BlackOnWhite
    // is the mode that folds dropped pixels with AND.
    std::optional<DecodedSource> source = decode_source(
        format, *readable, plan.src,
        dithering ? static_cast<const DibColourTarget&>(colours) : target,
        dithering ? PixelFormat::Rgb24 : surface->format(), mode == StretchMode::BlackOnWhite);
    // Tells two causes apart: a source rectangle wholly outside the DIB draws nothing and
    // succeeds, while one too large to decode fails with 0.
    if (!source)
        return plan.src.intersected({0, 0, format.width(), format.height()}).empty() ? result : 0;
    // An empty colour list goes with the 24-bit pixels, which carry their own colours; device
    // values are passed along with the DC's colours.
    BlitSource image{&source->pixels, dithering ? std::span<const Rgb>{} : dc.colors(), 0};
    BlitOptions options;
    options.fold = ShrinkFold::WholeRun;
    // Points into source, which must stay alive until blit_image returns.
    options.coverage = source->coverage ? &*source->coverage : nullptr;
    if (dithering)
        options.dither_origin = dc.origin();
    // Keeps the full requested extents, relative to the decoded part, so clipping does not alter
    // the scale. A source starting 5 pixels left of the DIB gives an x of -5 with the width
    // unchanged.
    const BlitRect from{plan.src.left - source->inside.left, plan.src.top - source->inside.top,
                        plan.src.width(), plan.src.height()};
    blit_image(dc, plan.dst, image, from, rop, options);
    return result;
}

} // namespace w16::gdi
