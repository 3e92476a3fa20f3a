/*
 * Loads BMP files from the suite's folder and feeds them to the DIB functions on 24-bit memory
 * DCs. load turns a file into a zero-padded buffer with pointers to its header and pixels, which
 * both tests pass on unchanged. The first test compares the files named in kHandled with their PNG
 * renderings; the second walks four folders, takes the .bmp files that kHandled lacks, and checks
 * that a file refused by one function is refused by the others. Both skip when the suite is
 * absent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "gdi/png_image.h"
#include "platform/gdi/bmp_suite.h"
#include "platform/gdi/dib_test_support.h"
#include "platform/gdi/gdi_session.h"
#include "platform/gdi/memory_dc.h"
#include "w16/api_dib.h"
#include "w16/api_gdi.h"

namespace w16::gdi {
namespace {

using testing::GdiSession;
using testing::MemoryDc;

const std::filesystem::path& kSuite = test::kBmpSuite;
const std::map<std::string, std::string>& kHandled = test::kHandledBmps;

// info and bits point into buffer, so they live only as long as the block it owns. Moving the
// struct keeps them valid, because the heap block itself stays where it is.
struct BmpFile {
    std::unique_ptr<uint8_t[]> buffer; // the file, padded to what its header implies
    size_t size = 0;
    const BITMAPINFO* info = nullptr;
    const uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    uint32_t colour0 = 0; // table entry 0 as 0xRRGGBB
};

// Only the top byte needs the cast to unsigned: shifted by 24 as a signed int, a byte of 0x80 or
// more would run into the sign bit.
uint32_t le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

// Reads a BMP file into a buffer of exactly its size, or larger when its header implies more
// pixel bytes than the file has: the DIB functions read what the header implies, and a caller
// hands them that much.
BmpFile load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    BmpFile file;
    // At least 54 bytes are allocated, so the file header and a 40-byte info header can be read
    // even from a shorter file; what the file lacks reads as zero.
    size_t size = std::max<size_t>(bytes.size(), 14 + 40);
    uint32_t header = bytes.size() >= 18 ? le32(bytes.data() + 14) : 0;
    uint32_t offset = bytes.size() >= 14 ? le32(bytes.data() + 10) : 0;
    // An offset of zero or past the end is replaced by the place right after the info header: 26
    // for a core header, 54 otherwise.
    if (offset == 0 || offset >= bytes.size())
        offset = 14 + (header == 12 ? 12 : 40);
    if (header == 40 && bytes.size() >= 54) {
        int64_t w = static_cast<int32_t>(le32(bytes.data() + 18));
        int64_t h = static_cast<int32_t>(le32(bytes.data() + 22));
        uint32_t bits = bytes[28] | (bytes[29] << 8);
        uint32_t compression = le32(bytes.data() + 30);
        // A compressed picture states its own size. Otherwise rows are rounded up to 4 bytes: 127
        // pixels at 1 bit give (127 + 31) / 32 = 4 words, so 16 bytes. Negative extents count as
        // 0, since converted to unsigned they would become huge.
        uint64_t implied = compression ? le32(bytes.data() + 34)
                                       : ((uint64_t(std::max<int64_t>(w, 0)) * bits + 31) / 32) *
                                             4 * uint64_t(std::max<int64_t>(h, 0));
        // A header that claims 64 MiB or more gets no padding, so a corrupt size can't force a
        // huge allocation.
        if (implied < (64u << 20))
            size = std::max<size_t>(size, offset + implied);
        file.width = static_cast<int>(w);
        file.height = static_cast<int>(h);
        // Table entries are stored blue, green, red, which makes byte 56 the red one.
        file.colour0 = bytes.size() >= 58 ? (bytes[56] << 16) | (bytes[55] << 8) | bytes[54] : 0;
    } else if (header == 12 && bytes.size() >= 29) {
        // A core header has 16-bit extents, and its table of three-byte entries starts at byte 26.
        file.width = bytes[18] | (bytes[19] << 8);
        file.height = bytes[20] | (bytes[21] << 8);
        uint32_t bits = bytes[24] | (bytes[25] << 8);
        size = std::max<size_t>(size, offset + ((file.width * bits + 31) / 32) * 4 * file.height);
        file.colour0 = (bytes[28] << 16) | (bytes[27] << 8) | bytes[26];
    }
    file.buffer = std::make_unique<uint8_t[]>(size);
    std::memset(file.buffer.get(), 0, size);
    std::memcpy(file.buffer.get(), bytes.data(), bytes.size());
    file.size = size;
    file.info = reinterpret_cast<const BITMAPINFO*>(file.buffer.get() + 14);
    file.bits = file.buffer.get() + std::min<size_t>(offset, size);
    return file;
}

bool suite_present() {
    return std::filesystem::exists(kSuite / "g" / "pal1.bmp");
}

// Each handled file, set with SetDIBitsToDevice on a 24-bit surface first filled with the colour
// of palette index 0, matches its reference rendering pixel for pixel.
TEST(BmpSuite, HandledFilesMatchTheirReferenceRenderings) {
    if (!suite_present())
        GTEST_SKIP() << "the BMP Suite folder is not beside the clone: "
                     << kSuite.lexically_normal().string();
    GdiSession s(DisplayKind::HiColor, 64, 48);
    for (const auto& [name, reference] : kHandled) {
        SCOPED_TRACE(name);
        BmpFile file = load(kSuite / name);
        Result<RgbImage> expected = read_png(kSuite / "html" / reference);
        ASSERT_TRUE(expected.ok()) << reference;
        ASSERT_EQ(file.width, expected->width);
        ASSERT_EQ(file.height, expected->height);
        MemoryDc mem(s, PixelFormat::Rgb24, file.width, file.height);
        // Pixels that an RLE stream skips keep this fill, and the comparison below counts them
        // too.
        mem.surface().fill(file.colour0);
        ASSERT_EQ(SetDIBitsToDevice(mem.dc, 0, 0, static_cast<short>(file.width),
                                    static_cast<short>(file.height), 0, 0, 0,
                                    static_cast<UINT>(file.height), file.bits, file.info,
                                    DIB_RGB_COLORS),
                  file.height);
        int wrong = 0;
        for (int y = 0; y < file.height; ++y) {
            for (int x = 0; x < file.width; ++x) {
                Rgb want = expected->pixel(x, y);
                uint32_t got = mem.surface().get(x, y);
                uint32_t want_rgb = (uint32_t(want.r) << 16) | (want.g << 8) | want.b;
                // The short circuit raises wrong only on a mismatch, so each one is counted but
                // just the first three are reported.
                if (got != want_rgb && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got
                                  << " instead of " << want_rgb;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Every other file of the suite is refused or drawn, through both drawing paths and into a
// bitmap, without any access outside its buffer or the surfaces (the sanitizer watches).
TEST(BmpSuite, EveryOtherFileIsRefusedOrDrawnWithinItsBuffers) {
    if (!suite_present())
        GTEST_SKIP() << "the BMP Suite folder is not beside the clone: "
                     << kSuite.lexically_normal().string();
    GdiSession s(DisplayKind::HiColor, 64, 48);
    int files = 0, refused = 0;
    for (const char* folder : {"g", "q", "b", "x"}) {
        for (const auto& entry : std::filesystem::directory_iterator(kSuite / folder)) {
            // The key is joined with a forward slash by hand, because it must equal the keys of
            // kHandled on every platform.
            std::string name = std::string(folder) + "/" + entry.path().filename().string();
            if (entry.path().extension() != ".bmp" || kHandled.count(name))
                continue;
            SCOPED_TRACE(name);
            ++files;
            BmpFile file = load(entry.path());
            MemoryDc mem(s, PixelFormat::Rgb24, 140, 70);
            // The extents and the 70 scan lines ignore the file's own size, so a smaller picture
            // is asked for more than it has.
            int lines = SetDIBitsToDevice(mem.dc, 0, 0, 140, 70, 0, 0, 0, 70, file.bits, file.info,
                                          DIB_RGB_COLORS);
            SetStretchBltMode(mem.dc, COLORONCOLOR);
            int stretched = StretchDIBits(mem.dc, 0, 0, 140, 70, 0, 0, 60, 30, file.bits, file.info,
                                          DIB_RGB_COLORS, SRCCOPY);
            HBITMAP bitmap =
                CreateDIBitmap(mem.dc, reinterpret_cast<const BITMAPINFOHEADER*>(file.info),
                               CBM_INIT, file.bits, file.info, DIB_RGB_COLORS);
            if (bitmap)
                DeleteObject(bitmap);
            // The check runs one way: a file that this call draws puts no demand on the results of
            // the other two.
            if (lines == 0) {
                ++refused;
                EXPECT_EQ(stretched, 0);
                EXPECT_EQ(bitmap, 0);
            }
        }
    }
    // The floor keeps an empty or partly copied suite from passing with little tested.
    EXPECT_GT(files, 60);
    // 16 and 32 bits, bit fields, larger headers, top-down rows: most of the suite is refused.
    EXPECT_GT(refused, 40);
}

} // namespace
} // namespace w16::gdi
