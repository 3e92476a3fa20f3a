/*
 * Converts clipboard pictures between packed DIBs, PNG files and BMP files. HostPicture is the
 * common form in the middle: rows top first, holding either one palette index per pixel or red,
 * green and blue bytes, with the presence of a palette deciding which. DIBs and most BMPs store
 * rows bottom first and colours as blue, green, red, so each conversion to or from them flips the
 * rows and swaps the bytes. Transparency has no place in this form and is blended over white.
 * Sizes are checked before pixel memory is allocated, and input that fails a check comes back as a
 * BadFormat error.
 */
#include "host/clipboard_image.h"

#include <png.h>

#include <algorithm>
#include <cstring>

#include "gdi/dib_format.h"
#include "gdi/dib_rows.h"
#include "gdi/png_image.h"
#include "gdi/rle_codec.h"

namespace w16::host {

namespace {

constexpr size_t kInfoHeader = 40;
constexpr size_t kFileHeader = 14;

// Little-endian reads without a range check: the caller must know that the bytes from the offset
// on are there.
uint16_t read16(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
uint32_t read32(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}
void write16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void write32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

Error refused(const char* why) {
    return Error{ErrorCode::BadFormat, why};
}

// The sides are tested before the product is taken, so the multiplication cannot overflow whatever
// a header claims. Zero and negative sides are refused too, which lets later code divide by a row
// size.
bool size_allowed(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= kMaxPicturePixels;
}

HostPicture blank_picture(int width, int height, size_t palette_entries) {
    HostPicture picture;
    picture.width = width;
    picture.height = height;
    picture.palette.resize(palette_entries);
    // No palette means three bytes per pixel, otherwise one. The zero fill matters for RLE
    // pictures, whose code streams may skip pixels.
    picture.pixels.assign(static_cast<size_t>(width) * height * (palette_entries ? 1 : 3), 0);
    return picture;
}

gdi::Rgb rgb_of(uint32_t rrggbb) {
    return {static_cast<uint8_t>(rrggbb >> 16), static_cast<uint8_t>(rrggbb >> 8),
            static_cast<uint8_t>(rrggbb)};
}

// One DIB row's values (indices, or 0xRRGGBB at 24 bits) into picture row `y`.
void store_row(HostPicture& picture, int y, const uint32_t* values) {
    size_t width = static_cast<size_t>(picture.width);
    uint8_t* out =
        picture.pixels.data() + static_cast<size_t>(y) * width * (picture.indexed() ? 1 : 3);
    for (size_t x = 0; x < width; ++x) {
        if (picture.indexed()) {
            out[x] = static_cast<uint8_t>(values[x]);
            continue;
        }
        gdi::Rgb c = rgb_of(values[x]);
        out[3 * x] = c.r;
        out[3 * x + 1] = c.g;
        out[3 * x + 2] = c.b;
    }
}

class PictureRleSink final : public gdi::RleSpanSink {
public:
    explicit PictureRleSink(HostPicture& picture) : m_picture(picture) {}
    void span(int row, int x, const uint8_t* indices, int count) override {
        // Row 0 of the stream is the bottom one: in a picture 10 rows high it lands in row 9. The
        // copy is not checked against the picture, so a span has to lie wholly inside its row.
        uint8_t* out = m_picture.pixels.data() +
                       static_cast<size_t>(m_picture.height - 1 - row) * m_picture.width + x;
        std::memcpy(out, indices, static_cast<size_t>(count));
    }

private:
    HostPicture& m_picture;
};

// Pixels may name entries past a short colour table: they show black, as the table's missing
// entries read on the platform.
void cover_indices(HostPicture& picture) {
    if (!picture.indexed())
        return;
    uint8_t highest = 0;
    for (uint8_t v : picture.pixels)
        highest = std::max(highest, v);
    // A palette of 3 entries with a pixel of value 7 grows to 8 entries. A palette that already
    // covers the highest index is left alone.
    if (highest >= picture.palette.size())
        picture.palette.resize(size_t{highest} + 1);
}

// Picture row `y` as a DIB row and an Index8 or Rgb24 surface row hold it: indices, or blue,
// green and red.
void device_row(const HostPicture& picture, int y, uint8_t* out) {
    const size_t width = static_cast<size_t>(picture.width);
    const uint8_t* in =
        picture.pixels.data() + static_cast<size_t>(y) * width * (picture.indexed() ? 1 : 3);
    if (picture.indexed()) {
        std::memcpy(out, in, width);
        return;
    }
    for (size_t x = 0; x < width; ++x) {
        out[3 * x] = in[3 * x + 2];
        out[3 * x + 1] = in[3 * x + 1];
        out[3 * x + 2] = in[3 * x];
    }
}

} // namespace

gdi::Rgb HostPicture::at(int x, int y) const {
    // Neither the position nor the palette index is checked here; pictures must have a palette
    // that covers their pixels.
    size_t i = static_cast<size_t>(y) * width + x;
    if (indexed())
        return palette[pixels[i]];
    return {pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]};
}

Result<HostPicture> picture_of_dib(std::span<const uint8_t> packed) {
    if (packed.size() < 4)
        return refused("the DIB has no header");
    uint32_t header = read32(packed, 0);
    // Only the old 12-byte header may be shorter than 40 bytes. This has to be settled before the
    // parser runs, as it is given a pointer without a length.
    if (packed.size() < (header == 12 ? 12 : kInfoHeader))
        return refused("the DIB's header is cut short");
    Result<gdi::DibFormat> parsed = gdi::DibFormat::parse(packed.data(), gdi::DibUsage::RgbColors);
    if (!parsed)
        return parsed.error();
    const gdi::DibFormat& format = *parsed;
    if (!size_allowed(format.width(), format.height()))
        return refused("the DIB is too large");
    uint64_t table_end = uint64_t{format.header_size()} + format.table_bytes();
    // The table's end is tested first so that the subtraction cannot wrap; comparing what is left
    // then avoids a sum that could overflow.
    if (table_end > packed.size() || packed.size() - table_end < format.image_bytes())
        return refused("the DIB's pixels are cut short");
    std::span<const uint8_t> bits = packed.subspan(static_cast<size_t>(table_end));
    const int bit_count = format.bit_count();
    // The palette gets its full size, 16 entries at 4 bits or 256 at 8, even when the DIB's own
    // table is shorter. Each possible index thus has an entry, and cover_indices is not needed
    // here.
    HostPicture picture =
        blank_picture(format.width(), format.height(), bit_count <= 8 ? size_t{1} << bit_count : 0);
    for (uint32_t i = 0; i < format.table_entries() && i < picture.palette.size(); ++i)
        picture.palette[i] = rgb_of(format.table_colour(i));
    if (format.compression() != gdi::DibCompression::Rgb) {
        PictureRleSink sink(picture);
        (void)gdi::rle_decode(format.compression() == gdi::DibCompression::Rle8
                                  ? gdi::RleDepth::Rle8
                                  : gdi::RleDepth::Rle4,
                              bits.first(static_cast<size_t>(format.image_bytes())), format.width(),
                              format.height(), sink);
        return picture;
    }
    std::vector<uint32_t> values(static_cast<size_t>(format.width()));
    for (int row = 0; row < format.height(); ++row) {
        gdi::unpack_dib_row(bits.data() + static_cast<size_t>(row) * format.row_size(), bit_count,
                            0, format.width(), values.data());
        store_row(picture, format.height() - 1 - row, values.data());
    }
    return picture;
}

std::vector<uint8_t> dib_of_picture(const HostPicture& picture) {
    const int bits = picture.indexed() ? 8 : 24;
    const size_t table = picture.palette.size() * 4;
    const size_t row_size = gdi::DibFormat::row_size_for(picture.width, bits);
    // Everything starts as zero, so only fields with another value are written below. The
    // compression field stays 0, meaning uncompressed, as do the fourth byte of each colour entry
    // and the padding at the row ends.
    std::vector<uint8_t> dib(kInfoHeader + table + row_size * picture.height, 0);
    write32(dib, 0, kInfoHeader);
    write32(dib, 4, static_cast<uint32_t>(picture.width));
    write32(dib, 8, static_cast<uint32_t>(picture.height));
    write16(dib, 12, 1);
    write16(dib, 14, static_cast<uint16_t>(bits));
    write32(dib, 20, static_cast<uint32_t>(row_size * picture.height));
    // The palette's true length is recorded, so a reader expects exactly the entries written here
    // and finds the pixels right after them. At 24 bits it is 0.
    write32(dib, 32, static_cast<uint32_t>(picture.palette.size()));
    for (size_t i = 0; i < picture.palette.size(); ++i) {
        uint8_t* e = dib.data() + kInfoHeader + 4 * i;
        e[0] = picture.palette[i].b;
        e[1] = picture.palette[i].g;
        e[2] = picture.palette[i].r;
    }
    uint8_t* rows = dib.data() + kInfoHeader + table;
    for (int y = 0; y < picture.height; ++y)
        device_row(picture, y, rows + static_cast<size_t>(picture.height - 1 - y) * row_size);
    return dib;
}

namespace {

// libpng reports errors by longjmp back to the call that set the jump; nothing between holds a
// destructor.
[[noreturn]] void on_png_error(png_structp png, png_const_charp) {
    // The handler may not return to libpng, so it jumps back to the setjmp in decode_png.
    png_longjmp(png, 1);
}
void on_png_warning(png_structp, png_const_charp) {}

// The read position in a PNG held in memory. It never passes the end, which keeps the subtraction
// in on_png_read from wrapping.
struct PngSource {
    std::span<const uint8_t> bytes;
    size_t pos = 0;
};

void on_png_read(png_structp png, png_bytep data, size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->pos < length)
        png_error(png, "the file is cut short");
    std::memcpy(data, source->bytes.data() + source->pos, length);
    source->pos += length;
}

uint8_t over_white(uint8_t colour, uint8_t alpha) {
    // The 127 rounds to the nearest value. Black at alpha 128 gives (0 + 255 * 127 + 127) / 255 =
    // 127; alpha 255 keeps the colour and alpha 0 gives 255.
    return static_cast<uint8_t>((colour * alpha + 255 * (255 - alpha) + 127) / 255);
}

// Everything the decoding fills, made before the jump is set.
struct PngDecoding {
    HostPicture picture;
    std::vector<uint8_t> rows;
    std::vector<png_bytep> row_pointers;
    // Bytes per pixel in the decoded rows: 1 for indices, 3 for colours, 4 for colours with alpha.
    size_t channels = 0;
};

// Decodes into d, leaving indexed pictures with a finished palette and raw rows for picture_of_png
// to take over. On false, d may be partly filled and must not be used.
bool decode_png(PngSource& source, PngDecoding& d) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Any libpng error after this point, the png_error calls below included, arrives here with a
    // non-zero value, so the structures are freed in one place.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, on_png_read);
    // Lets libpng itself refuse an oversized side while it reads the header; the total number of
    // pixels is checked separately below.
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    png_read_info(png, info);
    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    int colour_type = png_get_color_type(png, info);
    if (!size_allowed(width, height))
        png_error(png, "the picture is too large");
    HostPicture& picture = d.picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = nullptr;
        int count = 0;
        if (!png_get_PLTE(png, info, &entries, &count) || count <= 0)
            png_error(png, "a palette picture without its palette");
        png_bytep alpha = nullptr;
        int alphas = 0;
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_get_tRNS(png, info, &alpha, &alphas, nullptr);
        for (int i = 0; i < count; ++i) {
            // The transparency chunk may list fewer entries than the palette; those it leaves out
            // are opaque. Blending the palette once spares blending each pixel.
            uint8_t a = i < alphas && alpha ? alpha[i] : 255;
            picture.palette.push_back({over_white(entries[i].red, a),
                                       over_white(entries[i].green, a),
                                       over_white(entries[i].blue, a)});
        }
        // Indices of 1, 2 or 4 bits are spread to one byte each without changing their values, as
        // the picture stores them.
        png_set_packing(png);
    } else {
        // These requests bring all other colour types to 8-bit red, green and blue, with a fourth
        // channel when the file has transparency.
        png_set_scale_16(png);
        png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_tRNS_to_alpha(png);
        png_set_gray_to_rgb(png);
    }
    (void)png_set_interlace_handling(png);
    // Applies the requests above to the info structure. The channel count, depth and row size read
    // below describe the converted rows only after this call.
    png_read_update_info(png, info);
    d.channels = png_get_channels(png, info);
    size_t expected_channels = picture.indexed() ? 1 : (d.channels == 4 ? 4 : 3);
    // The row buffer is sized from these numbers, so a layout that differs from them must stop
    // here, before libpng writes into it.
    if (d.channels != expected_channels || png_get_bit_depth(png, info) != 8 ||
        png_get_rowbytes(png, info) != size_t{width} * d.channels)
        png_error(png, "an unexpected pixel layout");
    d.rows.resize(size_t{width} * height * d.channels);
    d.row_pointers.resize(height);
    // The pointers lead into the row buffer, which must not be resized until the image has been
    // read.
    for (png_uint_32 y = 0; y < height; ++y)
        d.row_pointers[y] = d.rows.data() + size_t{y} * width * d.channels;
    // Reads the whole image at once, so an interlaced file gets all its passes and the rows are
    // final afterwards.
    png_read_image(png, d.row_pointers.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

Result<std::vector<uint8_t>> png_of_picture(const HostPicture& picture) {
    // A PNG palette holds at most 256 entries. The size test also covers pictures that were not
    // made by the readers in this program.
    if (!size_allowed(picture.width, picture.height) || picture.palette.size() > 256)
        return refused("the picture cannot be a PNG");
    // The platform's PNG writer takes a surface: the picture's rows go into one as they are,
    // indices or blue, green and red.
    gdi::Surface surface(picture.width, picture.height,
                         picture.indexed() ? gdi::PixelFormat::Index8 : gdi::PixelFormat::Rgb24);
    for (int y = 0; y < picture.height; ++y)
        device_row(picture, y, surface.row(y));
    // A host program that asked for the picture waits while it is made: fast beats small.
    return gdi::png_bytes(surface, picture.palette, gdi::PngCompression::Fast);
}

Result<HostPicture> picture_of_png(std::span<const uint8_t> file) {
    // The signature is 8 bytes long, so the length has to be tested before it is compared.
    if (file.size() < 8 || png_sig_cmp(file.data(), 0, 8) != 0)
        return refused("not a PNG file");
    PngSource source{file};
    PngDecoding d;
    if (!decode_png(source, d))
        return refused("not a readable PNG file");
    HostPicture& picture = d.picture;
    if (picture.indexed()) {
        // The decoded rows already have the picture's layout and are moved, not copied. The file
        // may still name indices past its palette, which the next call covers.
        picture.pixels = std::move(d.rows);
        cover_indices(picture);
        return std::move(picture);
    }
    if (d.channels == 3) {
        picture.pixels = std::move(d.rows);
        return std::move(picture);
    }
    // Only four-channel rows are left here; each pixel is blended over white and its alpha
    // dropped.
    size_t count = static_cast<size_t>(picture.width) * picture.height;
    picture.pixels.resize(count * 3);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = d.rows.data() + 4 * i;
        for (int c = 0; c < 3; ++c)
            picture.pixels[3 * i + static_cast<size_t>(c)] = over_white(p[c], p[3]);
    }
    return std::move(picture);
}

namespace {

// A BMP's info header, read from any of the sizes programs write (12, 40, 52, 56, 108, 124).
struct BmpHeader {
    // The header size the file states; it decides which of the layouts below applies and where the
    // colour table starts.
    uint32_t size = 0;
    int64_t width = 0;
    int64_t height = 0; // negative: rows top first
    uint16_t bit_count = 0;
    uint32_t compression = 0;
    uint32_t colours_used = 0;
    uint32_t masks[4] = {}; // red, green, blue, alpha
    size_t table_at = 0;    // in the file
    // Stays 0 above 8 bits, which makes the picture a direct-colour one when it is passed to
    // blank_picture.
    size_t table_entries = 0;
    size_t entry_size = 4;
};

constexpr uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6;

// Reads and checks the fields the rest relies on: a returned header has an allowed size, a known
// bit count, and a colour table that lies wholly in the file. The pixels and the pairing of
// compression with bit count are left to the callers.
Result<BmpHeader> read_bmp_header(std::span<const uint8_t> file) {
    BmpHeader h;
    // The four bytes past the file header are the info header's size, which is read next.
    if (file.size() < kFileHeader + 4 || file[0] != 'B' || file[1] != 'M')
        return refused("not a BMP file");
    h.size = read32(file, kFileHeader);
    const size_t at = kFileHeader;
    if (h.size == 12) {
        if (file.size() < at + 12)
            return refused("the BMP's header is cut short");
        // The 12-byte header has unsigned 16-bit sides, so its rows are always bottom first, and
        // its colour entries have three bytes instead of four.
        h.width = read16(file, at + 4);
        h.height = read16(file, at + 6);
        h.bit_count = read16(file, at + 10);
        h.entry_size = 3;
    } else {
        if (h.size < kInfoHeader || h.size > 1024 || file.size() < at + h.size)
            return refused("the BMP's header is not one of the known sizes");
        // The 32-bit values are signed. Keeping them in 64 bits lets the height be negated below
        // even at the lowest 32-bit value.
        h.width = static_cast<int32_t>(read32(file, at + 4));
        h.height = static_cast<int32_t>(read32(file, at + 8));
        h.bit_count = read16(file, at + 14);
        h.compression = read32(file, at + 16);
        h.colours_used = read32(file, at + 32);
    }
    h.table_at = at + h.size;
    if (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) {
        size_t mask_count = h.compression == kBiAlphaBitfields ? 4 : 3;
        // Headers past 40 bytes hold the masks themselves; a 40-byte header has them after it.
        size_t masks_at = h.size > kInfoHeader ? at + kInfoHeader : h.table_at;
        // Counts the masks a longer header has room for: 52 bytes hold 3, 56 hold 4, and 108 would
        // hold more but are limited to 4. A mask that is not held stays 0.
        size_t held =
            h.size > kInfoHeader ? std::min<size_t>((h.size - kInfoHeader) / 4, 4) : mask_count;
        if (file.size() < masks_at + 4 * held)
            return refused("the BMP's bit fields are cut short");
        for (size_t i = 0; i < held; ++i)
            h.masks[i] = read32(file, masks_at + 4 * i);
        // With a 40-byte header the masks stand between header and colour table, so the table
        // moves on by 12 or 16 bytes.
        if (h.size == kInfoHeader)
            h.table_at += 4 * mask_count;
    }
    if (h.bit_count <= 8) {
        size_t most = size_t{1} << h.bit_count;
        // A count of 0 means a full table, and a count too large for the depth is cut to it. At 4
        // bits, 10 gives 10 entries, while 0 or 300 gives 16.
        h.table_entries = h.colours_used && h.colours_used < most ? h.colours_used : most;
    }
    if (h.bit_count != 1 && h.bit_count != 4 && h.bit_count != 8 && h.bit_count != 16 &&
        h.bit_count != 24 && h.bit_count != 32)
        return refused("the BMP's bit count is not one of 1, 4, 8, 16, 24 and 32");
    if (!size_allowed(h.width, h.height < 0 ? -h.height : h.height))
        return refused("the BMP's size is refused");
    if (file.size() < h.table_at + h.table_entries * h.entry_size)
        return refused("the BMP's colour table is cut short");
    return h;
}

// Where a file's pixels begin: the file header says, or they follow the colour table.
size_t pixels_at(std::span<const uint8_t> file, const BmpHeader& h) {
    size_t table_end = h.table_at + h.table_entries * h.entry_size;
    uint32_t offset = read32(file, 10);
    // An offset that points into the headers or the colour table cannot be right, so the end of
    // the table is used instead. The result may still lie past the file's end, which the callers
    // test.
    return offset >= table_end ? offset : table_end;
}

// The value of one masked field scaled to 0..255.
class MaskedField {
public:
    explicit MaskedField(uint32_t mask) : m_mask(mask) {
        if (!mask)
            return;
        // Shifts the mask down until its lowest bit is set: 0x7C00 gives a shift of 10 and a
        // maximum of 31. The test for zero above keeps this loop from running forever.
        while (!(mask & 1)) {
            mask >>= 1;
            ++m_shift;
        }
        m_max = mask;
    }
    bool present() const { return m_mask != 0; }
    uint8_t of(uint32_t pixel) const {
        if (!m_mask)
            return 0;
        // Scaled with rounding: a field value of 16 out of 31 gives (16 * 255 + 15) / 31 = 132.
        // The 64-bit type leaves room for the product even when a mask covers all 32 bits.
        uint64_t v = (pixel & m_mask) >> m_shift;
        return static_cast<uint8_t>((v * 255 + m_max / 2) / m_max);
    }

private:
    uint32_t m_mask;
    int m_shift = 0;
    uint64_t m_max = 1;
};

// Decodes the uncompressed and bit-field kinds into a picture. RLE is refused here;
// dib_of_bmp_file passes such files on whole when their rows are bottom first.
Result<HostPicture> picture_of_bmp(std::span<const uint8_t> file, const BmpHeader& h) {
    if (h.compression != kBiRgb && h.compression != kBiBitfields &&
        h.compression != kBiAlphaBitfields)
        return refused("the BMP's compression cannot be read");
    if (h.compression != kBiRgb && h.bit_count != 16 && h.bit_count != 32)
        return refused("bit fields on a BMP of neither 16 nor 32 bits");
    const int width = static_cast<int>(h.width);
    const int height = static_cast<int>(h.height < 0 ? -h.height : h.height);
    const size_t row_size = gdi::DibFormat::row_size_for(width, h.bit_count);
    const size_t start = pixels_at(file, h);
    // Dividing what is left by the row size avoids a product of height and row size; the row size
    // is not zero because the width is positive.
    if (start > file.size() || (file.size() - start) / row_size < static_cast<size_t>(height))
        return refused("the BMP's pixels are cut short");
    HostPicture picture = blank_picture(width, height, h.table_entries);
    for (size_t i = 0; i < h.table_entries; ++i) {
        const uint8_t* e = file.data() + h.table_at + i * h.entry_size;
        picture.palette[i] = {e[2], e[1], e[0]};
    }
    uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
    if (h.compression == kBiRgb && h.bit_count == 16) {
        // Without bit fields, 16-bit pixels hold five bits per colour and 32-bit ones hold eight.
        // Neither gets an alpha mask, so their spare bits are ignored.
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F, masks[3] = 0;
    } else if (h.compression == kBiRgb && h.bit_count == 32) {
        masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF, masks[3] = 0;
    }
    const MaskedField red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    // Many programs write 32-bit pictures whose alpha is zero throughout: opaque, then.
    bool alpha_used = false;
    std::vector<uint32_t> values(static_cast<size_t>(width));
    std::vector<uint8_t> alphas;
    for (int row = 0; row < height; ++row) {
        const uint8_t* in = file.data() + start + static_cast<size_t>(row) * row_size;
        // A negative height means the file's rows run from the top, so they keep their order;
        // otherwise the first one in the file is the bottom one.
        int y = h.height < 0 ? row : height - 1 - row;
        if (h.bit_count != 16 && h.bit_count != 32) {
            gdi::unpack_dib_row(in, h.bit_count, 0, width, values.data());
            store_row(picture, y, values.data());
            continue;
        }
        for (int x = 0; x < width; ++x) {
            uint32_t pixel = h.bit_count == 16
                                 ? static_cast<uint32_t>(in[2 * x] | in[2 * x + 1] << 8)
                                 : read32({in, row_size}, 4 * static_cast<size_t>(x));
            values[static_cast<size_t>(x)] = static_cast<uint32_t>(red.of(pixel)) << 16 |
                                             static_cast<uint32_t>(green.of(pixel)) << 8 |
                                             blue.of(pixel);
            // The alphas are only collected here. Whether they count is known after the last row,
            // because a single non-zero value makes all of them valid.
            if (alpha.present()) {
                alphas.push_back(alpha.of(pixel));
                alpha_used = alpha_used || alphas.back() != 0;
            }
        }
        store_row(picture, y, values.data());
    }
    if (alpha_used) {
        // The alphas were kept in file order; the rows they belong to follow the file's order.
        for (int row = 0; row < height; ++row) {
            int y = h.height < 0 ? row : height - 1 - row;
            uint8_t* out = picture.pixels.data() + static_cast<size_t>(y) * width * 3;
            for (int x = 0; x < width; ++x) {
                uint8_t a = alphas[static_cast<size_t>(row) * width + x];
                for (int c = 0; c < 3; ++c)
                    out[3 * x + c] = over_white(out[3 * x + c], a);
            }
        }
    }
    cover_indices(picture);
    return picture;
}

} // namespace

// Turns a BMP file into a packed DIB. Files the platform can read nearly as they are keep their
// depth and compression; the others are decoded and written anew, at 24 bits or as 8-bit indices.
Result<std::vector<uint8_t>> dib_of_bmp_file(std::span<const uint8_t> file) {
    Result<BmpHeader> read = read_bmp_header(file);
    if (!read)
        return read.error();
    const BmpHeader& h = *read;
    // Rows must be bottom first, and 16-bit, 32-bit and bit-field pixels are excluded. A top-first
    // RLE file fails this test and is then refused by picture_of_bmp.
    const bool kept_as_is =
        h.height > 0 && ((h.compression == kBiRgb && h.bit_count != 16 && h.bit_count != 32) ||
                         (h.compression == kBiRle8 && h.bit_count == 8) ||
                         (h.compression == kBiRle4 && h.bit_count == 4));
    if (!kept_as_is) {
        Result<HostPicture> picture = picture_of_bmp(file, h);
        if (!picture)
            return picture.error();
        return dib_of_picture(*picture);
    }
    // The header as the platform reads it, the colour table, then the pixels from where the file
    // says they begin.
    const size_t header = h.size == 12 ? 12 : kInfoHeader;
    std::vector<uint8_t> dib(file.begin() + kFileHeader, file.begin() + kFileHeader + header);
    if (header == kInfoHeader)
        write32(dib, 0, kInfoHeader);
    // The table is followed directly by the pixels: a packed DIB has no offset field, so any gap
    // the file leaves between them has to go.
    dib.insert(dib.end(), file.begin() + h.table_at,
               file.begin() + h.table_at + h.table_entries * h.entry_size);
    size_t start = pixels_at(file, h);
    if (start > file.size())
        return refused("the BMP's pixels are cut short");
    dib.insert(dib.end(), file.begin() + start, file.end());
    // An RLE picture's size is its code stream's; programs that leave it out mean the rest.
    if (h.compression != kBiRgb && read32(dib, 20) == 0)
        write32(dib, 20, static_cast<uint32_t>(file.size() - start));
    // What the platform would refuse is refused here, so nothing unreadable reaches the clipboard.
    Result<HostPicture> check = picture_of_dib(dib);
    if (!check)
        return check.error();
    return dib;
}

} // namespace w16::host
