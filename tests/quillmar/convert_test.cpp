/*
 * Tests conversions between device bitmaps, DIBs, run-length encodings and palettes, and what they
 * leave allocated. Source pictures with a pattern come from grey_dib, which mixes runs with
 * changing pixels, and colours turns a source and its result into plain colour lists so that they
 * can be compared whatever their encoding. Counts of handles are taken only after the display has
 * been used once, because that first use makes objects which stay; a count taken earlier would
 * make them look like a leak.
 */
#include <vector>

#include "quillmar_fixture.h"

namespace w16::testing {
namespace {

class Conversions : public QuillmarTest {
protected:
    explicit Conversions(SessionDescription d = {}) : QuillmarTest(d) {}
    // The display's stock objects are made at its first use; counts are taken after it.
    void warm_up() {
        // Goes from a bitmap to a DIB and back, and frees all three, so that only the display's
        // own objects remain.
        in_task([](const Quillmar& q) {
            HBITMAP bitmap = CreateBitmap(2, 2, 1, 1, nullptr);
            HANDLE dib = q._BITMAPTODIB(bitmap, 0);
            DeleteObject(q._DIBTOBITMAP(dib, 0));
            q._DESTROYDIB(dib);
            DeleteObject(bitmap);
        });
    }
};

// An 8-bit (or 4-bit) DIB of a few grey levels in a pattern, with a colour table of 16 greys.
HANDLE grey_dib(const Quillmar& q, int w, int h, WORD bits) {
    HANDLE dib = q._CREATEDIB(w, h, bits);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    // Must be set before _FINDDIBBITS is asked: with 16 colours the pixels start at 40 + 64 = 104
    // bytes. The block of an 8-bit DIB was made for a full table and so stays large enough.
    header->biClrUsed = 16;
    auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
    // The display's 16 colours, which a 4-bit result is given whatever the source had.
    static const BYTE vga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    // The rows above are red, green, blue, and an RGBQUAD starts with blue, so the first and third
    // values change places.
    for (int i = 0; i < 16; ++i)
        table[i] = {vga[i][2], vga[i][1], vga[i][0], 0};
    auto* p = reinterpret_cast<uint8_t*>(q._FINDDIBBITS(reinterpret_cast<LPSTR>(header)));
    int stride = ((w * bits + 31) / 32) * 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // In the first three rows x = 7 to 27 gives index 5 throughout, a run of 21. From x =
            // 28 the index follows x * y, so row 2 has 56 % 16 = 8, then 10, then 12, which do not
            // repeat.
            int index = (x / 7 + y / 3) % 4 == 0 ? (x * y) % 16 : 5; // runs and literals
            // At 4 bits two pixels share a byte, the left one in the high half. The half is put in
            // with an OR, so the byte has to start at 0.
            if (bits == 8)
                p[y * stride + x] = static_cast<uint8_t>(index);
            else
                p[y * stride + x / 2] |= static_cast<uint8_t>(index << (x % 2 ? 0 : 4));
        }
    GlobalUnlock(dib);
    return dib;
}

// Decodes RLE8 or RLE4 pixels into indices, rows bottom-up, for checking an encoder's output
// independently of the platform's decoder.
std::vector<int> decode_rle(const uint8_t* p, size_t size, int w, int h, bool four) {
    // Pixels the stream skips keep index 0.
    std::vector<int> out(static_cast<size_t>(w) * h, 0);
    int x = 0, y = 0;
    size_t i = 0;
    // A pixel outside the picture is dropped but still moves x on, so a run that is too long
    // cannot spill into the next row.
    auto put = [&](int v) {
        if (x < w && y < h)
            out[static_cast<size_t>(y) * w + x] = v;
        ++x;
    };
    while (i + 1 < size) {
        int n = p[i], v = p[i + 1];
        i += 2;
        // A count followed by a value. At 4 bits the value's two halves take turns: 5 and 0x12
        // give 1, 2, 1, 2, 1.
        if (n) {
            for (int k = 0; k < n; ++k)
                put(four ? (k % 2 ? v & 15 : v >> 4) : v);
        } else if (v == 0) {
            // 0, 0 ends the row; the next one starts at its left edge, one row up in the picture
            // since rows are stored bottom first.
            x = 0;
            ++y;
        } else if (v == 1) {
            return out;
        } else if (v == 2) {
            // 0, 2 moves the position right and up by the next two bytes without writing pixels.
            x += p[i];
            y += p[i + 1];
            i += 2;
        } else {
            // 0 and a count of 3 or more is followed by that many separate pixels, padded to an
            // even number of bytes: 5 pixels at 4 bits take 3 bytes and are followed by 1 of
            // padding.
            size_t bytes = four ? (v + 1) / 2 : v;
            for (int k = 0; k < v; ++k)
                put(four ? (k % 2 ? p[i + k / 2] & 15 : p[i + k / 2] >> 4) : p[i + k]);
            i += (bytes + 1) & ~size_t(1);
        }
    }
    ADD_FAILURE() << "no end of picture";
    return out;
}

// The colour (0xRRGGBB) of each pixel of an uncompressed or RLE DIB.
std::vector<int> colours(const Quillmar& q, HANDLE dib) {
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    auto* table = reinterpret_cast<RGBQUAD*>(h + 1);
    auto* p = reinterpret_cast<uint8_t*>(q._FINDDIBBITS(reinterpret_cast<LPSTR>(h)));
    int w = h->biWidth, hh = h->biHeight, bits = h->biBitCount;
    std::vector<int> indices;
    if (h->biCompression != BI_RGB) {
        // The encoded length comes from biSizeImage, so a compressed DIB must have it filled in.
        indices = decode_rle(p, h->biSizeImage, w, hh, h->biCompression == BI_RLE4);
    } else {
        int stride = ((w * bits + 31) / 32) * 4;
        for (int y = 0; y < hh; ++y)
            for (int x = 0; x < w; ++x)
                indices.push_back(bits == 8 ? p[y * stride + x]
                                            : (p[y * stride + x / 2] >> (x % 2 ? 0 : 4)) & 15);
    }
    std::vector<int> levels;
    // Looking each index up in the DIB's own table lets two pictures match even when their tables
    // are ordered differently.
    for (int index : indices)
        levels.push_back(table[index].rgbRed << 16 | table[index].rgbGreen << 8 |
                         table[index].rgbBlue);
    GlobalUnlock(dib);
    return levels;
}

TEST_F(Conversions, FormatRules) {
    struct Case {
        bool from_dib;
        WORD source_bits; // of the DIB; bitmaps are the display's
        // 0 keeps the depth of a DIB, which must then suit the compression: 8 bits with BI_RLE8, 4
        // with BI_RLE4. For a bitmap 0 takes the depth from the compression, and with BI_RGB there
        // is none to take, so the call is refused.
        WORD bits;
        DWORD compression;
        WORD result_bits; // 0: refused
    } cases[] = {
        {true, 8, 0, BI_RGB, 8},   {true, 8, 0, BI_RLE8, 8},   {true, 4, 0, BI_RLE8, 0},
        {true, 4, 0, BI_RLE4, 4},  {true, 8, 0, BI_RLE4, 0},   {true, 8, 1, BI_RGB, 1},
        {true, 8, 1, BI_RLE8, 0},  {true, 8, 4, BI_RLE4, 4},   {true, 8, 4, BI_RLE8, 0},
        {true, 4, 8, BI_RLE8, 8},  {true, 8, 24, BI_RGB, 24},  {true, 8, 24, BI_RLE8, 0},
        {true, 8, 16, BI_RGB, 0},  {true, 8, 8, 3, 0},         {false, 0, 0, BI_RGB, 0},
        {false, 0, 0, BI_RLE8, 8}, {false, 0, 0, BI_RLE4, 4},  {false, 0, 1, BI_RGB, 1},
        {false, 0, 4, BI_RLE4, 4}, {false, 0, 24, BI_RGB, 24}, {false, 0, 24, BI_RLE8, 0},
        {false, 0, 16, BI_RGB, 0},
    };
    warm_up();
    size_t bitmaps = automation.session().handles().count(HandleKind::Bitmap);
    size_t palettes = automation.session().handles().count(HandleKind::Palette);
    in_task([&](const Quillmar& q) {
        // Taken before the sources are made, so the last check also covers freeing them.
        size_t blocks = heap().live_count();
        HANDLE source8 = grey_dib(q, 20, 9, 8), source4 = grey_dib(q, 20, 9, 4);
        HDC screen = GetDC(0);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 9);
        ReleaseDC(0, screen);
        HPALETTE system = q._GETSYSTEMPALETTE();
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.from_dib << " " << c.source_bits << " -> "
                                              << c.bits << "/" << c.compression);
            HANDLE out = c.from_dib ? q._CHANGEDIBFORMAT(c.source_bits == 8 ? source8 : source4,
                                                         c.bits, c.compression)
                                    : q._CHANGEBITMAPFORMAT(bitmap, c.bits, c.compression, system);
            if (!c.result_bits) {
                EXPECT_EQ(out, 0);
                continue;
            }
            ASSERT_NE(out, 0);
            auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(out));
            EXPECT_EQ(h->biBitCount, c.result_bits);
            EXPECT_EQ(h->biCompression, c.compression);
            EXPECT_EQ(h->biWidth, 20);
            GlobalUnlock(out);
            q._DESTROYDIB(out);
        }
        // A 24-bit DIB has no colour table to convert through.
        HANDLE rgb = q._CREATEDIB(4, 4, 24);
        EXPECT_EQ(q._CHANGEDIBFORMAT(rgb, 8, BI_RGB), 0);
        EXPECT_EQ(q._CREATEDIBPALETTE(rgb), 0);
        EXPECT_EQ(q._CHANGEDIBFORMAT(0, 8, BI_RGB), 0);
        EXPECT_EQ(q._CHANGEBITMAPFORMAT(0, 8, BI_RGB, 0), 0);
        for (HANDLE dib : {rgb, source8, source4})
            q._DESTROYDIB(dib);
        DeleteObject(bitmap);
        DeleteObject(system);
        EXPECT_EQ(heap().live_count(), blocks);
    });
    EXPECT_EQ(automation.session().handles().count(HandleKind::Bitmap), bitmaps);
    EXPECT_EQ(automation.session().handles().count(HandleKind::Palette), palettes);
}

TEST_F(Conversions, RunLengthResultsDecodeToTheSource) {
    in_task([&](const Quillmar& q) {
        for (WORD bits : {8, 4}) {
            SCOPED_TRACE(bits);
            // The odd width makes each 4-bit row end in the middle of a byte, with padding after
            // it in the source that is not part of the picture.
            HANDLE source = grey_dib(q, 37, 11, bits);
            HANDLE rle = q._CHANGEDIBFORMAT(source, 0, bits == 8 ? BI_RLE8 : BI_RLE4);
            ASSERT_NE(rle, 0);
            auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(rle));
            EXPECT_GT(h->biSizeImage, 0u);
            // The limits are the packed pixels without row padding: 407 bytes at 8 bits and 203 at
            // 4.
            EXPECT_LT(h->biSizeImage, 37u * 11 * bits / 8); // the runs made it smaller
            // The block holds the encoding and nothing more.
            EXPECT_EQ(requested_size(rle),
                      40 + q._PALETTESIZE(reinterpret_cast<LPSTR>(h)) + h->biSizeImage);
            GlobalUnlock(rle);
            EXPECT_EQ(colours(q, rle), colours(q, source));
            q._DESTROYDIB(rle);
            q._DESTROYDIB(source);
        }
    });
}

TEST_F(Conversions, PalettesAndBitmaps) {
    warm_up();
    size_t bitmaps = automation.session().handles().count(HandleKind::Bitmap);
    size_t palettes = automation.session().handles().count(HandleKind::Palette);
    in_task([&](const Quillmar& q) {
        HANDLE dib = q._CREATEDIB(2, 2, 8);
        auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
        h->biClrUsed = 20;
        // Blue 10, green 20, red 30. The palette entry must come out as 30, 20, 10 with its flags
        // 0, so the fourth byte, 99, is not carried over.
        reinterpret_cast<RGBQUAD*>(h + 1)[3] = {10, 20, 30, 99};
        GlobalUnlock(dib);
        HPALETTE pal = q._CREATEDIBPALETTE(dib);
        ASSERT_NE(pal, 0);
        WORD count = 0;
        GetObject(pal, sizeof count, &count);
        EXPECT_EQ(count, 20);
        PALETTEENTRY entry{};
        GetPaletteEntries(pal, 3, 1, &entry);
        EXPECT_EQ((std::vector<int>{entry.peRed, entry.peGreen, entry.peBlue, entry.peFlags}),
                  (std::vector<int>{30, 20, 10, 0}));
        DeleteObject(pal);
        q._DESTROYDIB(dib);

        // The DIB's depth follows planes times bits, so 4 planes of 1 bit give 4. The exception is
        // 16 bits, which goes up to 24 and so has no colour table.
        struct Case {
            BYTE planes, bits;
            WORD dib_bits;
        } cases[] = {{1, 1, 1}, {4, 1, 4}, {1, 16, 24}, {1, 8, 8}};
        for (const Case& c : cases) {
            HBITMAP bitmap = CreateBitmap(8, 3, c.planes, c.bits, nullptr);
            ASSERT_NE(bitmap, 0) << int(c.planes) << "x" << int(c.bits);
            HANDLE out = q._BITMAPTODIB(bitmap, 0);
            ASSERT_NE(out, 0);
            auto* oh = static_cast<BITMAPINFOHEADER*>(GlobalLock(out));
            EXPECT_EQ(oh->biBitCount, c.dib_bits);
            EXPECT_EQ(q._DIBNUMCOLORS(reinterpret_cast<LPSTR>(oh)),
                      c.dib_bits == 24 ? 0 : 1 << c.dib_bits);
            GlobalUnlock(out);
            HBITMAP back = q._DIBTOBITMAP(out, 0);
            BITMAP bm{};
            GetObject(back, sizeof bm, &bm);
            EXPECT_EQ(bm.bmWidth, 8);
            EXPECT_EQ(bm.bmHeight, 3);
            DeleteObject(back);
            q._DESTROYDIB(out);
            DeleteObject(bitmap);
        }
        EXPECT_EQ(q._BITMAPTODIB(0, 0), 0);
        EXPECT_EQ(q._DIBTOBITMAP(0, 0), 0);
    });
    EXPECT_EQ(heap().live_count(), 0u);
    EXPECT_EQ(automation.session().handles().count(HandleKind::Bitmap), bitmaps);
    EXPECT_EQ(automation.session().handles().count(HandleKind::Palette), palettes);
}

// The system palette's size by display: 256 on svga, NUMCOLORS on vga, and 256 for a display of
// more colours than a palette holds (NUMCOLORS -1).
struct DisplayCase {
    const char* display;
    WORD entries;
};
void PrintTo(const DisplayCase& c, std::ostream* os) {
    *os << c.display;
}
class SystemPalette : public Conversions, public ::testing::WithParamInterface<DisplayCase> {
protected:
    // Runs before the base class is built, so it is static and works from GetParam(), which is
    // static too.
    static SessionDescription with_display() {
        SessionDescription d;
        d.display = GetParam().display;
        return d;
    }
    SystemPalette() : Conversions(with_display()) {}
};

TEST_P(SystemPalette, EntriesOfTheDisplay) {
    in_task([&](const Quillmar& q) {
        HDC screen = GetDC(0);
        EXPECT_EQ(q._PALENTRIESONDEVICE(screen), GetParam().entries);
        ReleaseDC(0, screen);
        HPALETTE pal = q._GETSYSTEMPALETTE();
        ASSERT_NE(pal, 0);
        WORD count = 0;
        GetObject(pal, sizeof count, &count);
        EXPECT_EQ(count, GetParam().entries);
        DeleteObject(pal);
    });
    EXPECT_EQ(heap().live_count(), 0u);
}
INSTANTIATE_TEST_SUITE_P(Displays, SystemPalette,
                         ::testing::Values(DisplayCase{"svga", 256}, DisplayCase{"vga", 16},
                                           DisplayCase{"hicolor", 256}),
                         [](const auto& info) { return std::string(info.param.display); });

// Each allocation failing in turn: 0 and nothing left, or a whole result.
TEST_F(Conversions, AllocationFaultsLeaveNothingBehind) {
    in_task([&](const Quillmar& q) {
        HANDLE source = grey_dib(q, 16, 8, 8);
        q._DESTROYDIB(q._CHANGEDIBFORMAT(source, 0, BI_RLE8)); // the display's first use
        size_t blocks = heap().live_count();
        size_t objects = automation.session().handles().count();
        int failures = 0;
        // Numbers beyond the conversion's last allocation fail nothing, so those rounds give a
        // whole result. The fault is switched off again with 0 before the result is freed.
        for (uint32_t n = 1; n <= 6; ++n) {
            heap().fail_nth_allocation(n);
            HANDLE out = q._CHANGEDIBFORMAT(source, 0, BI_RLE8);
            heap().fail_nth_allocation(0);
            failures += out == 0;
            if (out)
                q._DESTROYDIB(out);
            EXPECT_EQ(heap().live_count(), blocks) << n;
            EXPECT_EQ(heap().locked_count(), 0u) << n;
            EXPECT_EQ(automation.session().handles().count(), objects) << n;
        }
        // At least three allocations must be ones the conversion cannot do without; this also
        // shows that the faults took effect.
        EXPECT_GE(failures, 3);
        q._DESTROYDIB(source);
    });
}

} // namespace
} // namespace w16::testing
