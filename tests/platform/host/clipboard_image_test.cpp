/*
 * Checks how pictures pass between the host's PNG and BMP files and the packed DIB, with
 * HostPicture as the form in between. Small builders write headers, colour tables and pixel rows
 * byte by byte, and the case functions pair those bytes with the colours expected of them, top row
 * first. Parameterised tests run the pairs through picture_of_dib and dib_of_bmp_file, while the
 * fixture's tests take their PNG files from ImageMagick's command line. Results are flattened by
 * pixels_of, so one comparison covers row order, channel order and palette lookup. The closing
 * tests feed in malformed and oversized input and expect a refusal.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "gdi/png_image.h"
#include "gdi/rle_codec.h"
#include "host/clipboard_image.h"
#include "platform/session/session_test_support.h"

namespace w16::gdi {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of Rgb.
// The int casts make a channel print as a number; a bare uint8_t would print as a character.
void PrintTo(const Rgb& c, std::ostream* out) {
    *out << "(" << int{c.r} << "," << int{c.g} << "," << int{c.b} << ")";
}
} // namespace w16::gdi

namespace w16::host {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes file_of(const fs::path& path) {
    std::string bytes = session_test::file_bytes(path);
    return Bytes(bytes.begin(), bytes.end());
}

// Writes the low byte first whatever the machine's own byte order: 0x00FF0000 becomes 00 00 FF 00.
void put32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// A 40-byte header (or a longer one, zero-filled past 40 bytes) without the file header.
Bytes info_header(int32_t width, int32_t height, uint16_t bits, uint32_t compression = 0,
                  uint32_t colours = 0, uint32_t size_image = 0, uint32_t header_size = 40) {
    // The fields go in by position, so their order fixes the offsets the tests rely on: the bit
    // count lands at byte 14, the compression at 16, the image size at 20 and the colour count at
    // 32.
    Bytes h;
    put32(h, header_size);
    put32(h, static_cast<uint32_t>(width));
    // A negative height marks rows stored top first; the cast keeps its two's complement bits, so
    // -2 is written as FE FF FF FF.
    put32(h, static_cast<uint32_t>(height));
    put16(h, 1);
    put16(h, bits);
    put32(h, compression);
    put32(h, size_image);
    put32(h, 0);
    put32(h, 0);
    put32(h, colours);
    put32(h, 0);
    // This lengthens a 40-byte header to the size asked for. A header_size below 40 would cut off
    // fields already written.
    h.resize(header_size, 0);
    return h;
}

Bytes bmp_file(const Bytes& info_and_table, const Bytes& pixels, size_t gap = 0) {
    Bytes file = {'B', 'M'};
    // The offset counts from the start of the file: 14 bytes of file header, then the info header
    // with whatever table or masks follow it, then the gap.
    uint32_t offset = static_cast<uint32_t>(14 + info_and_table.size() + gap);
    put32(file, static_cast<uint32_t>(offset + pixels.size()));
    put32(file, 0);
    put32(file, offset);
    file.insert(file.end(), info_and_table.begin(), info_and_table.end());
    // The filler is not zero, so a reader that takes the pixels from right after the table, and
    // not from the offset, gets visibly wrong indices.
    file.insert(file.end(), gap, 0xEE);
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// Appends four bytes an entry, blue first with a zero at the end, as a 40-byte or longer header
// wants. The 12-byte header has three-byte entries and cannot use this.
void add_table(Bytes& out, std::initializer_list<gdi::Rgb> colours) {
    for (const gdi::Rgb& c : colours) {
        out.insert(out.end(), {c.b, c.g, c.r, 0});
    }
}

constexpr gdi::Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255},
    kBlack{0, 0, 0}, kGrey{128, 128, 128};

// Walks row by row from the top left, the order in which the cases list their colours. The lookup
// through at() makes indexed and direct pictures comparable in the same way.
std::vector<gdi::Rgb> pixels_of(const HostPicture& picture) {
    std::vector<gdi::Rgb> out;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            out.push_back(picture.at(x, y));
    return out;
}

std::vector<gdi::Rgb> pixels_of(const gdi::RgbImage& image) {
    std::vector<gdi::Rgb> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            out.push_back(image.pixel(x, y));
    return out;
}

// A DIB of every depth the platform takes, read as the host sees it: the rows come out top
// first, the colour table gives the colours, RLE is decoded, and the PNG made of it shows the
// same pixels.
struct DibCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores, and
    // must differ within the suite.
    const char* name;
    Bytes dib;
    int width;
    int height;
    std::vector<gdi::Rgb> pixels; // top row first
    bool indexed;
};

std::string dib_case_name(const ::testing::TestParamInfo<DibCase>& info) {
    return info.param.name;
}

DibCase one_bit() {
    // 3 x 2, bottom row first: the bottom row is (1, 0, 1), the top (0, 1, 1).
    Bytes dib = info_header(3, 2, 1);
    // The header's colour count is left at 0, which stands for the full table of the depth: two
    // entries at 1 bit.
    add_table(dib, {kRed, kBlue});
    // The leftmost pixel is the highest bit: 0xA0 begins 101 and 0x60 begins 011. Three zero bytes
    // pad each row to four.
    Bytes rows = {0xA0, 0, 0, 0, 0x60, 0, 0, 0};
    dib.insert(dib.end(), rows.begin(), rows.end());
    return {"OneBit", dib, 3, 2, {kRed, kBlue, kBlue, kBlue, kRed, kBlue}, true};
}

DibCase four_bit_short_table() {
    // Two table entries; the pixel that names entry 5 shows black.
    Bytes dib = info_header(3, 1, 4, 0, 2);
    add_table(dib, {kGreen, kGrey});
    // The high half of a byte is the left pixel, so 01 50 reads as indices 0, 1, 5 and one unused
    // half.
    Bytes rows = {0x01, 0x50, 0, 0};
    dib.insert(dib.end(), rows.begin(), rows.end());
    return {"FourBitShortTable", dib, 3, 1, {kGreen, kGrey, kBlack}, true};
}

DibCase eight_bit_rle() {
    // RLE8 of 4 x 2: the bottom row a run of 4 times index 1, the top row a run of 2 times index 2
    // and an early end, which leaves the rest at index 0.
    Bytes codes = {4, 1, 0, 0, 2, 2, 0, 1};
    // Compression 1 is RLE8. The row length no longer tells how much data there is, so the header
    // carries the length of the codes, 8 here.
    Bytes dib = info_header(4, 2, 8, 1, 3, static_cast<uint32_t>(codes.size()));
    add_table(dib, {kWhite, kRed, kBlue});
    dib.insert(dib.end(), codes.begin(), codes.end());
    return {"EightBitRle", dib, 4, 2, {kBlue, kBlue, kWhite, kWhite, kRed, kRed, kRed, kRed}, true};
}

DibCase four_bit_rle() {
    // A 4-bit run alternates the two halves of its second byte: 3 times 0x12 gives indices 1, 2,
    // 1. The pair 0, 1 ends the bitmap.
    Bytes codes = {3, 0x12, 0, 1};
    Bytes dib = info_header(3, 1, 4, 2, 3, static_cast<uint32_t>(codes.size()));
    add_table(dib, {kWhite, kRed, kBlue});
    dib.insert(dib.end(), codes.begin(), codes.end());
    return {"FourBitRle", dib, 3, 1, {kRed, kBlue, kRed}, true};
}

DibCase twenty_four_bit() {
    // 2 x 2 with rows padded to 8 bytes; blue, green, red in each pixel.
    Bytes dib = info_header(2, 2, 24);
    Bytes rows = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 128, 128, 128, 0, 0};
    dib.insert(dib.end(), rows.begin(), rows.end());
    // The bottom row, red and green, is stored first, so the expected list starts with the second
    // stored row, blue and grey.
    return {"TwentyFourBit", dib, 2, 2, {kBlue, kGrey, kRed, kGreen}, false};
}

DibCase core_header() {
    Bytes dib;
    // The 12-byte header has 16-bit sizes and no colour count, so the table must have all 256
    // entries for 8 bits.
    put32(dib, 12);
    put16(dib, 2);
    put16(dib, 1);
    put16(dib, 1);
    put16(dib, 8);
    dib.insert(dib.end(), {0, 0, 255, 255, 0, 0}); // red, then blue: three bytes an entry
    // Fills the table up to 768 bytes: 6 are written above, 762 zeros follow. With fewer, the
    // pixel row would be taken for table entries.
    dib.resize(dib.size() + 256 * 3 - 6, 0);
    dib.insert(dib.end(), {1, 0, 0, 0});
    return {"CoreHeader", dib, 2, 1, {kBlue, kRed}, true};
}

class DibToHost : public ::testing::TestWithParam<DibCase> {};

TEST_P(DibToHost, PixelsAndPngMatch) {
    const DibCase& c = GetParam();
    Result<HostPicture> picture = picture_of_dib(c.dib);
    ASSERT_TRUE(picture) << picture.error().message;
    EXPECT_EQ(picture->width, c.width);
    EXPECT_EQ(picture->height, c.height);
    EXPECT_EQ(picture->indexed(), c.indexed);
    EXPECT_EQ(pixels_of(*picture), c.pixels);

    Result<Bytes> png = png_of_picture(*picture);
    ASSERT_TRUE(png);
    session_test::ScratchFolder folder("hostclip-png");
    fs::path file = folder.path() / "out.png";
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before read_png opens the file.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()),
               static_cast<std::streamsize>(png->size()));
    Result<gdi::RgbImage> read = gdi::read_png(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(pixels_of(*read), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Depths, DibToHost,
                         ::testing::Values(one_bit(), four_bit_short_table(), eight_bit_rle(),
                                           four_bit_rle(), twenty_four_bit(), core_header()),
                         dib_case_name);

// A picture becomes the DIB the platform reads: bottom-up rows padded to 32 bits, blue first,
// the palette as the colour table with biClrUsed naming its entries.
TEST(ClipboardImage, PictureBecomesAPackedDib) {
    // An empty palette means three bytes a pixel, red first. The numbers 1 to 9 in the bottom row
    // all differ, so a swapped channel or pixel shows up.
    HostPicture rgb{3, 2, {}, {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
    Bytes dib = dib_of_picture(rgb);
    // Nine bytes of colour pad to 12 a row, and two rows make the image size of 24.
    Bytes expected = info_header(3, 2, 24, 0, 0, 24);
    for (uint8_t b : {3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0, 0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0})
        expected.push_back(b);
    EXPECT_EQ(dib, expected);

    // With a palette, a pixel is one index byte: the two-byte row pads to 4, which is the image
    // size expected below.
    HostPicture indexed{2, 1, {kRed, kGrey}, {1, 0}};
    expected = info_header(2, 1, 8, 0, 2, 4);
    add_table(expected, {kRed, kGrey});
    expected.insert(expected.end(), {1, 0, 0, 0});
    EXPECT_EQ(dib_of_picture(indexed), expected);
}

// The test's pictures as PNG files of the kinds host programs write, made by ImageMagick.
class PngFromHost : public ::testing::Test {
protected:
    // The target goes before the output name as a prefix, which fixes the PNG kind regardless of
    // the file's extension. A failed command is reported by EXPECT, since ASSERT cannot be used in
    // a function that returns a value. Each call overwrites out.png, so the bytes are read back
    // before returning.
    Bytes convert(const std::string& source_name, const std::string& source,
                  const std::string& options, const std::string& target) {
        fs::path in = folder.path() / source_name;
        std::ofstream(in, std::ios::binary) << source;
        fs::path out = folder.path() / "out.png";
        std::string command = "convert-im6.q16 '" + in.string() + "' " + options + " " + target +
                              ":'" + out.string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return file_of(out);
    }

    session_test::ScratchFolder folder{"hostclip-png"};
};

// 3 x 2: red, green, blue over yellow, black, white.
const std::string kPpm = "P3\n3 2\n255\n255 0 0 0 255 0 0 0 255\n255 255 0 0 0 0 255 255 255\n";
const std::vector<gdi::Rgb> kPpmPixels = {kRed, kGreen, kBlue, {255, 255, 0}, kBlack, kWhite};

TEST_F(PngFromHost, EveryColourTypeAndDepthGivesTheSamePixels) {
    struct Kind {
        const char* options;
        const char* target;
        bool indexed;
    };
    for (const Kind& kind :
         {Kind{"", "PNG8", true}, Kind{"", "PNG24", false}, Kind{"", "PNG32", false},
          Kind{"", "PNG48", false}, Kind{"-interlace PNG", "PNG64", false}}) {
        SCOPED_TRACE(std::string(kind.target) + " " + kind.options);
        Result<HostPicture> picture =
            picture_of_png(convert("in.ppm", kPpm, kind.options, kind.target));
        ASSERT_TRUE(picture) << picture.error().message;
        EXPECT_EQ(picture->indexed(), kind.indexed);
        EXPECT_EQ(pixels_of(*picture), kPpmPixels);
        // The DIB is 8-bit with the palette, or 24-bit.
        Bytes dib = dib_of_picture(*picture);
        // Byte 14 is the low byte of the bit count, enough for 8 and 24.
        EXPECT_EQ(dib[14], kind.indexed ? 8 : 24);
    }
}

TEST_F(PngFromHost, GreyPicturesBecomeColour) {
    struct Kind {
        const char* pgm;
        const char* options;
        std::vector<gdi::Rgb> pixels;
    };
    for (const Kind& kind :
         {Kind{"P2\n3 1\n255\n0 255 0\n", "-depth 1", {kBlack, kWhite, kBlack}},
          Kind{"P2\n3 1\n255\n0 128 255\n", "-depth 8", {kBlack, kGrey, kWhite}},
          Kind{"P2\n3 1\n255\n0 128 255\n", "-depth 16 -interlace PNG", {kBlack, kGrey, kWhite}}}) {
        SCOPED_TRACE(kind.options);
        Result<HostPicture> picture = picture_of_png(
            convert("in.pgm", kind.pgm, std::string("-type Grayscale ") + kind.options, "PNG"));
        ASSERT_TRUE(picture);
        // Grey has no palette in the PNG, so even the 1-bit picture comes out as direct colour.
        EXPECT_FALSE(picture->indexed());
        EXPECT_EQ(pixels_of(*picture), kind.pixels);
    }
}

// What shows through a transparent pixel is white, as on paper.
TEST_F(PngFromHost, TransparencyIsLaidOverWhite) {
    std::string pam = "P7\nWIDTH 3\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    // The explicit length of 12 is needed because the data holds zero bytes, at which a plain
    // string literal would end. The pixels are opaque red, blue with alpha 128, and black with
    // alpha 0.
    pam += std::string("\xFF\x00\x00\xFF\x00\x00\xFF\x80\x00\x00\x00\x00", 12);
    Result<HostPicture> rgba = picture_of_png(convert("in.pam", pam, "", "PNG32"));
    ASSERT_TRUE(rgba);
    // Blue at alpha 128 leaves 255 - 128 = 127 of the white in red and green, while blue stays
    // 255. The fully transparent black vanishes.
    EXPECT_EQ(pixels_of(*rgba), (std::vector<gdi::Rgb>{kRed, {127, 127, 255}, kWhite}));
    Result<HostPicture> palette = picture_of_png(convert("in.pam", pam, "", "PNG8"));
    ASSERT_TRUE(palette);
    EXPECT_TRUE(palette->indexed());
    EXPECT_EQ(palette->at(2, 0), kWhite);
}

// A palette of four colours is stored two bits a pixel; the picture keeps one byte a pixel.
TEST(ClipboardImage, PalettePngOfTwoBitsKeepsItsPalette) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 5;
    image.height = 1;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 4;
    uint8_t colormap[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128};
    // Five pixels of two bits need 10 bits, so the packed row ends within its second byte.
    uint8_t indices[] = {3, 2, 1, 0, 3};
    size_t size = 0;
    // With no buffer given, libpng only reports the size needed; the second call writes into a
    // buffer of that size.
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, indices, 0, colormap));
    Bytes file(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, file.data(), &size, 0, indices, 0, colormap));
    // The bit depth is at byte 24, after the 8-byte signature, 8 bytes of chunk length and type,
    // and 4 each of width and height. Without this check the test could pass on an 8-bit file and
    // prove nothing about unpacking.
    ASSERT_EQ(file[24], 2) << "the encoder did not write two bits a pixel";
    Result<HostPicture> picture = picture_of_png(file);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->palette.size(), 4u);
    EXPECT_EQ(picture->pixels, Bytes({3, 2, 1, 0, 3}));
}

struct BmpCase {
    const char* name;
    Bytes file;
    int bit_count; // of the DIB made
    std::vector<gdi::Rgb> pixels;
};

std::string bmp_case_name(const ::testing::TestParamInfo<BmpCase>& info) {
    return info.param.name;
}

// In the order of the header's mask fields: red, green, blue, alpha.
constexpr uint32_t kArgbMasks[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

BmpCase v5_top_down_argb() {
    // 2 x 2, rows top first, 32 bits with an alpha mask: one pixel half transparent.
    Bytes info = info_header(2, -2, 32, 3, 0, 16, 124);
    // The four masks fill bytes 40 to 55 of the longer header, low byte first: for i = 1, bytes 44
    // to 47 become 00 FF 00 00.
    for (size_t i = 0; i < 4; ++i) {
        uint32_t mask = kArgbMasks[i];
        for (int b = 0; b < 4; ++b)
            info[40 + 4 * i + static_cast<size_t>(b)] = static_cast<uint8_t>(mask >> (8 * b));
    }
    Bytes pixels;
    put32(pixels, 0xFFFF0000);
    put32(pixels, 0xFF00FF00);
    // Alpha 0x80 over blue: laid over white it gives (127, 127, 255), the same as from a PNG.
    put32(pixels, 0x800000FF);
    put32(pixels, 0xFF000000);
    return {"V5TopDownArgb", bmp_file(info, pixels), 24, {kRed, kGreen, {127, 127, 255}, kBlack}};
}

BmpCase rgb565_with_masks_after_header() {
    Bytes info = info_header(2, 1, 16, 3);
    // A 40-byte header has no room for masks, so they follow it, where a colour table would be. As
    // part of info they count in the pixel offset, 14 + 52 = 66.
    put32(info, 0xF800);
    put32(info, 0x07E0);
    put32(info, 0x001F);
    Bytes pixels = {0x00, 0xF8, 0xE0, 0x07};
    return {"Rgb565MasksAfterHeader", bmp_file(info, pixels), 24, {kRed, kGreen}};
}

BmpCase x555_thirty_two_opaque() {
    // BI_RGB at 16 bits is 5-5-5; at 32 bits the fourth byte is not alpha.
    Bytes info = info_header(1, 1, 16);
    // 0x001F sets all five blue bits, and 31 must scale to 255. Two zero bytes pad the single
    // pixel to a four-byte row.
    return {"Rgb555", bmp_file(info, {0x1F, 0x00, 0, 0}), 24, {kBlue}};
}

// The header declares an alpha mask, yet the only pixel has alpha 0. Grey is expected, not the
// white that a transparent PNG pixel becomes: alpha that is zero throughout counts as unused.
BmpCase thirty_two_zero_alpha() {
    Bytes info = info_header(1, 1, 32, 3, 0, 0, 56);
    for (size_t i = 0; i < 4; ++i) {
        uint32_t mask = kArgbMasks[i];
        for (int b = 0; b < 4; ++b)
            info[40 + 4 * i + static_cast<size_t>(b)] = static_cast<uint8_t>(mask >> (8 * b));
    }
    Bytes pixels;
    put32(pixels, 0x00808080);
    return {"ThirtyTwoZeroAlphaIsOpaque", bmp_file(info, pixels), 24, {kGrey}};
}

BmpCase eight_bit_with_gap() {
    // The file header puts the pixels past a gap; a short table of two entries.
    Bytes info = info_header(2, 1, 8, 0, 2);
    add_table(info, {kBlue, kRed});
    // The pixels start at 14 + 40 + 8 + 6 = 68. Indices 1, 0 then give red and blue.
    return {"EightBitAfterAGap", bmp_file(info, {1, 0, 0, 0}, 6), 8, {kRed, kBlue}};
}

// The image size field stays 0, so the extent of the codes has to come from the file itself. The
// run of 3 times index 1 fills the row with green.
BmpCase rle8_without_size() {
    Bytes info = info_header(3, 1, 8, 1, 2);
    add_table(info, {kWhite, kGreen});
    return {"Rle8WithoutItsSize", bmp_file(info, {3, 1, 0, 1}), 8, {kGreen, kGreen, kGreen}};
}

BmpCase v4_twenty_four_bottom_up() {
    Bytes info = info_header(1, 2, 24, 0, 0, 0, 108);
    // Each one-pixel row is three bytes and one of padding. Red is stored first and is therefore
    // the bottom row.
    return {"V4TwentyFour", bmp_file(info, {0, 0, 255, 0, 255, 0, 0, 0}), 24, {kBlue, kRed}};
}

BmpCase four_bit_top_down() {
    // Negative height: the stored order is already top first, so 0x01 is the top row, black then
    // white. The depth of 4 bits comes out as 8.
    Bytes info = info_header(2, -2, 4, 0, 2);
    add_table(info, {kBlack, kWhite});
    return {"FourBitTopDown",
            bmp_file(info, {0x01, 0, 0, 0, 0x10, 0, 0, 0}),
            8,
            {kBlack, kWhite, kWhite, kBlack}};
}

class BmpFromHost : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpFromHost, BecomesADibThePlatformReads) {
    const BmpCase& c = GetParam();
    Result<Bytes> dib = dib_of_bmp_file(c.file);
    ASSERT_TRUE(dib) << dib.error().message;
    // Whatever header the file had, the DIB must start with the plain 40-byte one.
    EXPECT_EQ((*dib)[0], 40);
    EXPECT_EQ((*dib)[14], c.bit_count);
    // Reading the DIB back checks the conversion by its colours and not by its bytes, so this test
    // leans on picture_of_dib, which DibToHost covers separately.
    Result<HostPicture> picture = picture_of_dib(*dib);
    ASSERT_TRUE(picture) << picture.error().message;
    EXPECT_EQ(pixels_of(*picture), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BmpFromHost,
                         ::testing::Values(v5_top_down_argb(), rgb565_with_masks_after_header(),
                                           x555_thirty_two_opaque(), thirty_two_zero_alpha(),
                                           eight_bit_with_gap(), rle8_without_size(),
                                           v4_twenty_four_bottom_up(), four_bit_top_down()),
                         bmp_case_name);

// The host's bytes come from any program: each malformed file is refused, never read past.
TEST(ClipboardImage, MalformedFilesAreRefused) {
    fs::path folder = fs::path(W16_SOURCE_DIR) / "tests/platform/host/malformed";
    // Counted so that an empty folder fails the test; the loop alone would pass without checking
    // anything.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().filename().string());
        Bytes bytes = file_of(entry.path());
        std::string ext = entry.path().extension().string();
        ++files;
        // The extension picks the reader. An unknown one fails, so a misnamed sample cannot go
        // unused unnoticed.
        if (ext == ".png")
            EXPECT_FALSE(picture_of_png(bytes));
        else if (ext == ".bmp")
            EXPECT_FALSE(dib_of_bmp_file(bytes));
        else if (ext == ".dib")
            EXPECT_FALSE(picture_of_dib(bytes));
        else
            ADD_FAILURE() << "a file of no known kind";
    }
    EXPECT_GT(files, 0);
}

// Pictures beyond the limits are refused from their header, before their pixels are made.
TEST(ClipboardImage, HugePicturesAreRefused) {
    Bytes wide = info_header(kMaxPictureSide + 1, 1, 24);
    wide.resize(wide.size() + 200000, 0);
    EXPECT_FALSE(picture_of_dib(wide));
    // A row of 16384 one-bit pixels is 2048 bytes, and 8 bytes of table come before the rows. The
    // data is complete, so the refusal has to come from the 268,435,456 pixels and not from
    // missing bytes.
    Bytes many = info_header(16384, 16384, 1);
    many.resize(many.size() + 8 + 2048 * 16384, 0);
    EXPECT_FALSE(picture_of_dib(many));
    // The header claims 20000 x 20000 x 4 = 1,600,000,000 bytes of pixels while the file carries
    // 64. The negative height checks that the size is judged without its sign.
    EXPECT_FALSE(dib_of_bmp_file(bmp_file(info_header(20000, -20000, 32), Bytes(64, 0))));
}

} // namespace
} // namespace w16::host
