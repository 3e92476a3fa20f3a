/*
 * Turns a PixelArt into the bytes of a bitmap, icon or cursor resource. encode_bitmap numbers
 * pixels by legend position and writes the legend as the colour table, while encode_icon and
 * encode_cursor go through icon_image, which looks colours up in a fixed table and adds a mask.
 * All paths write a header, a colour table and then rows from the bottom up, and image sizes are
 * taken from the packed rows before the header goes out. Pictures are expected as read_pixel_art
 * leaves them, with full rows and known symbols; what does not fit the resource kind is refused
 * with an RcError naming the picture's line.
 */
#include "picture_encoder.h"

#include <algorithm>
#include <array>

#include "compiled_resource.h"
#include "rc_error.h"

namespace rescomp {

namespace {

struct Rgb {
    uint8_t red, green, blue;
};

// The display's 16 colours, in the order of the 16-colour colour table.
constexpr std::array<Rgb, 16> kDisplayColours = {{
    {0x00, 0x00, 0x00},
    {0x80, 0x00, 0x00},
    {0x00, 0x80, 0x00},
    {0x80, 0x80, 0x00},
    {0x00, 0x00, 0x80},
    {0x80, 0x00, 0x80},
    {0x00, 0x80, 0x80},
    {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80},
    {0xFF, 0x00, 0x00},
    {0x00, 0xFF, 0x00},
    {0xFF, 0xFF, 0x00},
    {0x00, 0x00, 0xFF},
    {0xFF, 0x00, 0xFF},
    {0x00, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF},
}};
// Black must stay at 0 and white at 1: icon_image marks an inverted pixel with the highest index,
// which has to be white.
constexpr std::array<Rgb, 2> kMonochrome = {{{0, 0, 0}, {0xFF, 0xFF, 0xFF}}};

// DIB rows are padded to a multiple of four bytes, so the bit count is rounded up to 32 before it
// becomes bytes. A row of 5 pixels at 4 bits is 20 bits, rounded to 32, so 4 bytes; 33 pixels at 1
// bit take 8.
uint32_t row_bytes(int width, int bits) {
    return ((static_cast<uint32_t>(width) * static_cast<uint32_t>(bits) + 31) & ~31u) >> 3;
}

// Writes the 40-byte BITMAPINFOHEADER. A positive height means the rows run bottom up, as
// pack_rows and rle8_encode's caller order them.
void put_header(std::vector<uint8_t>& out, int width, int height, int bits, uint32_t compression,
                uint32_t image_size) {
    put_dword(out, 40);
    put_dword(out, static_cast<uint32_t>(width));
    put_dword(out, static_cast<uint32_t>(height));
    put_word(out, 1);
    put_word(out, static_cast<uint32_t>(bits));
    put_dword(out, compression);
    put_dword(out, image_size);
    // Resolution, then colours used and colours important. Zero colours used means a full table of
    // 2^bits entries, so the caller must write that many or the pixels would be read from the
    // wrong offset.
    put_dword(out, 0);
    put_dword(out, 0);
    put_dword(out, 0);
    put_dword(out, 0);
}

// A DIB colour table stores blue first and ends each entry with a reserved zero byte.
void put_colour(std::vector<uint8_t>& out, Rgb colour) {
    put_byte(out, colour.blue);
    put_byte(out, colour.green);
    put_byte(out, colour.red);
    put_byte(out, 0);
}

// Packs per-pixel indices (top row first) into DIB rows, bottom row first.
std::vector<uint8_t> pack_rows(const std::vector<uint8_t>& indices, int width, int height,
                               int bits) {
    uint32_t stride = row_bytes(width, bits);
    std::vector<uint8_t> out(stride * static_cast<uint32_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = out.data() + stride * static_cast<uint32_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint8_t value = indices[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                    static_cast<size_t>(x)];
            int bit = x * bits;
            // The leftmost pixel takes the highest bits of its byte. At 4 bits, x = 3 gives bit
            // 12, so byte 1 with shift 0, the low half. The value is ORed in, so an index of
            // 2^bits or more would spill into its neighbour; the rows start zeroed, which also
            // clears the padding.
            row[bit / 8] |= static_cast<uint8_t>(value << (8 - bits - bit % 8));
        }
    }
    return out;
}

// Finds the exact match of a colour in the table; nothing is rounded to the nearest one. In the
// display table #808080 gives 8, while #818181 is refused at the legend line that defined it.
template <size_t N>
uint8_t fixed_index(const PixelColour& colour, const std::array<Rgb, N>& table, const PixelArt& art,
                    const char* what) {
    for (size_t i = 0; i < N; ++i)
        if (table[i].red == colour.red && table[i].green == colour.green &&
            table[i].blue == colour.blue)
            return static_cast<uint8_t>(i);
    throw RcError(art.file, colour.line,
                  std::string("the colour of '") + colour.symbol + "' is not one of the " + what);
}

// The XOR indices and AND bits of an icon image whose colour table is `table`.
template <size_t N>
std::vector<uint8_t> icon_image(const PixelArt& art, const std::array<Rgb, N>& table,
                                const char* what) {
    int bits = N == 2 ? 1 : 4;
    // All bits set, 15 at 4 bits and 1 at 1 bit: the index of white in both tables, so XOR flips
    // every bit of the screen's colour.
    uint8_t invert = static_cast<uint8_t>((1 << bits) - 1);
    size_t count = static_cast<size_t>(art.width) * static_cast<size_t>(art.height);
    std::vector<uint8_t> xor_indices(count), and_bits(count);
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x) {
            const PixelColour& colour = art.at(x, y);
            size_t at =
                static_cast<size_t>(y) * static_cast<size_t>(art.width) + static_cast<size_t>(x);
            switch (colour.kind) {
            case PixelColour::Kind::Transparent:
                // The screen is ANDed with the mask and then XORed with the image. Mask 1 with
                // index 0, which is black, leaves the screen as it was; an opaque pixel keeps mask
                // 0, which clears the screen before its colour goes in.
                and_bits[at] = 1;
                break;
            case PixelColour::Kind::Invert:
                xor_indices[at] = invert;
                and_bits[at] = 1;
                break;
            case PixelColour::Kind::Rgb:
                xor_indices[at] = fixed_index(colour, table, art, what);
                break;
            }
        }
    std::vector<uint8_t> xor_rows = pack_rows(xor_indices, art.width, art.height, bits);
    std::vector<uint8_t> and_rows = pack_rows(and_bits, art.width, art.height, 1);
    std::vector<uint8_t> out;
    // The header gives twice the height because the XOR and AND rows count as one image. At 32 x
    // 32 and 4 bits it says 64, with 512 + 128 = 640 bytes of pixels.
    put_header(out, art.width, art.height * 2, bits, 0,
               static_cast<uint32_t>(xor_rows.size() + and_rows.size()));
    for (const Rgb& colour : table)
        put_colour(out, colour);
    out.insert(out.end(), xor_rows.begin(), xor_rows.end());
    out.insert(out.end(), and_rows.begin(), and_rows.end());
    return out;
}

void require_size(const PixelArt& art, const char* what) {
    if (art.width != 32 || art.height != 32)
        throw RcError(art.file, art.size_line, std::string(what) + " is 32 x 32 pixels");
}

} // namespace

// Works row by row, so no run crosses a row end. The row 5 5 5 7 8 9 becomes 3 5, then 0 3 7 8 9
// 0: a run, then an absolute run with its padding.
std::vector<uint8_t> rle8_encode(const std::vector<uint8_t>& rows, int width, int height) {
    std::vector<uint8_t> out;
    auto w = static_cast<size_t>(width);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rows.data() + static_cast<size_t>(y) * w;
        size_t x = 0;
        while (x < w) {
            size_t run = 1;
            // The count is one byte, so a longer run is split: 300 equal pixels become runs of 255
            // and 45.
            while (x + run < w && run < 255 && row[x + run] == row[x])
                ++run;
            if (run >= 2) {
                out.push_back(static_cast<uint8_t>(run));
                out.push_back(row[x]);
                x += run;
                continue;
            }
            // Gather literal bytes up to the next run of two.
            size_t literal = 1;
            // Stops before a pair of equal bytes, which the next round writes as a run. In 7 8 8
            // the literal is just the 7; the last byte of a row has no successor and is taken.
            while (x + literal < w && literal < 255 &&
                   !(x + literal + 1 < w && row[x + literal] == row[x + literal + 1]))
                ++literal;
            // After a zero byte, the counts 0, 1 and 2 mean end of line, end of bitmap and a
            // position move, so one or two literals have to be written as runs of length 1.
            if (literal < 3) {
                for (size_t i = 0; i < literal; ++i) {
                    out.push_back(1);
                    out.push_back(row[x + i]);
                }
            } else {
                out.push_back(0);
                out.push_back(static_cast<uint8_t>(literal));
                out.insert(out.end(), row + x, row + x + literal);
                // Absolute runs must end on a 16-bit boundary; the padding byte is not part of the
                // count.
                if (literal & 1)
                    out.push_back(0);
            }
            x += literal;
        }
        out.push_back(0);
        out.push_back(y + 1 < height ? 0 : 1);
    }
    // Without rows the loop writes no end marker, so it is added here.
    if (height == 0) {
        out.push_back(0);
        out.push_back(1);
    }
    return out;
}

// Checks the legend before any pixel is numbered, since a legend larger than the table would give
// indices that do not fit in `bits`.
std::vector<uint8_t> encode_bitmap(const PixelArt& art, BitmapCompression compression) {
    size_t colours = size_t{1} << art.bits;
    // The entry at position `colours` is the first that does not fit, so the refusal names its
    // line: the 17th colour at 4 bits.
    if (art.legend.size() > colours)
        throw RcError(art.file, art.legend[colours].line,
                      "more colours than " + std::to_string(art.bits) + " bits hold");
    for (const PixelColour& colour : art.legend)
        if (colour.kind != PixelColour::Kind::Rgb)
            throw RcError(art.file, colour.line, "a bitmap has no transparent or inverted pixels");
    if (compression == BitmapCompression::Rle8 && art.bits != 8)
        throw RcError(art.file, art.bits_line, "RLE8 needs a picture of 8 bits");

    size_t count = static_cast<size_t>(art.width) * static_cast<size_t>(art.height);
    std::vector<uint8_t> indices(count);
    for (int y = 0; y < art.height; ++y)
        for (int x = 0; x < art.width; ++x) {
            char symbol = art.rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            for (size_t i = 0; i < art.legend.size(); ++i)
                if (art.legend[i].symbol == symbol)
                    indices[static_cast<size_t>(y) * static_cast<size_t>(art.width) +
                            static_cast<size_t>(x)] = static_cast<uint8_t>(i);
        }
    std::vector<uint8_t> bits;
    if (compression == BitmapCompression::Rle8) {
        // rle8_encode takes rows bottom first and unpadded, so they are flipped here; pack_rows
        // flips them itself.
        std::vector<uint8_t> bottom_up(count);
        for (int y = 0; y < art.height; ++y)
            std::copy_n(indices.begin() + static_cast<long>(y) * art.width, art.width,
                        bottom_up.begin() + static_cast<long>(art.height - 1 - y) * art.width);
        bits = rle8_encode(bottom_up, art.width, art.height);
    } else {
        bits = pack_rows(indices, art.width, art.height, art.bits);
    }
    std::vector<uint8_t> out;
    put_header(out, art.width, art.height, art.bits, compression == BitmapCompression::Rle8 ? 1 : 0,
               static_cast<uint32_t>(bits.size()));
    // The table is filled up with black to the full 2^bits entries the header promises: 3 colours
    // at 4 bits are followed by 13 black ones.
    for (size_t i = 0; i < colours; ++i) {
        if (i < art.legend.size())
            put_colour(out, {art.legend[i].red, art.legend[i].green, art.legend[i].blue});
        else
            put_colour(out, {0, 0, 0});
    }
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

std::vector<uint8_t> encode_icon(const PixelArt& art) {
    require_size(art, "an icon");
    if (art.bits == 4)
        return icon_image(art, kDisplayColours, "16 display colours");
    if (art.bits == 1)
        return icon_image(art, kMonochrome, "two colours black and white");
    throw RcError(art.file, art.bits_line, "an icon has 1 or 4 bits");
}

// The hot spot goes ahead of the image as two words, x then y. read_pixel_art has already checked
// that it lies inside the picture.
std::vector<uint8_t> encode_cursor(const PixelArt& art) {
    require_size(art, "a cursor");
    if (art.bits != 1)
        throw RcError(art.file, art.bits_line, "a cursor has 1 bit");
    // There is no hotspot line to name, so the refusal points at "pixels", where the header ended
    // without one.
    if (!art.hotspot)
        throw RcError(art.file, art.pixels_line, "a cursor needs a hotspot line");
    std::vector<uint8_t> out;
    put_word(out, static_cast<uint32_t>(art.hotspot->first));
    put_word(out, static_cast<uint32_t>(art.hotspot->second));
    std::vector<uint8_t> image = icon_image(art, kMonochrome, "two colours black and white");
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

} // namespace rescomp
