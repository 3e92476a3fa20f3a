/*
 * Checks the RLE4 and RLE8 codec in three ways: hand-written streams are decoded and compared with
 * drawn rows, small rows are encoded and compared byte for byte, and random pictures go through
 * both directions. Decoded spans are collected in a plane of cells which remembers the pixels no
 * span wrote. That lets a test tell a skipped pixel from one written as index 0. The random cases
 * also feed their encoded bytes into one running checksum, so their order matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "gdi/rle_codec.h"
#include "platform/gdi/dib_test_support.h"

namespace w16::gdi {
namespace {

// Collects spans into a plane of indices, with '.' where no span wrote; checks every span lies
// in the picture.
class Plane final : public RleSpanSink {
public:
    Plane(int width, int height)
        : m_width(width), m_height(height), m_cells(static_cast<size_t>(width) * height, -1) {}

    // A failed ASSERT returns from this function only: the bad span is dropped before it can write
    // outside m_cells, the test is marked as failed, and the decoder carries on. Where spans
    // overlap, the later one wins.
    void span(int row, int x, const uint8_t* indices, int count) override {
        ASSERT_GE(row, 0);
        ASSERT_LT(row, m_height);
        ASSERT_GE(x, 0);
        ASSERT_GT(count, 0);
        ASSERT_LE(x + count, m_width);
        for (int i = 0; i < count; ++i)
            m_cells[static_cast<size_t>(row) * m_width + x + i] = indices[i];
    }
    // Rows bottom first, one character per pixel (hex digit, or '.').
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (int y = 0; y < m_height; ++y) {
            std::string s;
            for (int x = 0; x < m_width; ++x) {
                int v = m_cells[static_cast<size_t>(y) * m_width + x];
                // Only the low four bits are shown, so index 0x12 would print as '2'. The table
                // cases keep their RLE8 indices below 16 for this reason.
                s += v < 0 ? '.' : "0123456789abcdef"[v & 15];
            }
            out.push_back(s);
        }
        return out;
    }
    // Gives -1 for a pixel no span wrote, which equals no byte value, so a comparison with a
    // picture's pixel also catches gaps.
    int at(int x, int y) const { return m_cells[static_cast<size_t>(y) * m_width + x]; }

private:
    int m_width;
    int m_height;
    // Wider than a byte because -1 marks an unwritten cell beside the full index range 0 to 255.
    std::vector<int> m_cells;
};

struct DecodeCase {
    const char* what;
    RleDepth depth;
    int width;
    int height;
    std::vector<uint8_t> data;
    std::vector<std::string> rows; // bottom row first
    // False when the data runs out before the end code, and also when decoding stops because the
    // rows have left the picture, even if 0, 1 still follows in the data.
    bool end_of_bitmap;
};

TEST(RleDecode, CodesLandWhereTheyShouldAndSkippedPixelsStayUntouched) {
    // A pair is a count and a value; a zero count introduces a code. In the first delta case, 1, 1
    // writes x 0 of row 0, then 0, 2, 2, 1 moves from x 1 to x 3 and up one row, where 1, 2 writes
    // its pixel: "...2". Absolute runs fill up to an even number of bytes: three RLE8 pixels need
    // a pad byte, while three RLE4 pixels already take two bytes.
    const DecodeCase cases[] = {
        {"runs, end of line, end of bitmap",
         RleDepth::Rle8,
         4,
         2,
         {2, 1, 2, 2, 0, 0, 4, 3, 0, 1},
         {"1122", "3333"},
         true},
        {"odd absolute run is padded",
         RleDepth::Rle8,
         5,
         1,
         {0, 3, 1, 2, 3, 0, 2, 4, 0, 1},
         {"12344"},
         true},
        {"delta skips right and up",
         RleDepth::Rle8,
         4,
         3,
         {1, 1, 0, 2, 2, 1, 1, 2, 0, 1},
         {"1...", "...2", "...."},
         true},
        {"early end of line leaves the rest",
         RleDepth::Rle8,
         4,
         2,
         {1, 5, 0, 0, 1, 6, 0, 1},
         {"5...", "6..."},
         true},
        {"early end of bitmap leaves the rest",
         RleDepth::Rle8,
         3,
         2,
         {2, 7, 0, 1, 3, 8},
         {"77.", "..."},
         true},
        {"missing end code", RleDepth::Rle8, 2, 1, {2, 9}, {"99"}, false},
        {"RLE4 run alternates its two nibbles",
         RleDepth::Rle4,
         5,
         1,
         {5, 0x12, 0, 1},
         {"12121"},
         true},
        {"RLE4 absolute of 3 pixels takes 2 bytes",
         RleDepth::Rle4,
         4,
         1,
         {0, 3, 0x12, 0x30, 1, 0xF0, 0, 1},
         {"123f"},
         true},
        {"RLE4 absolute of 5 pixels is padded",
         RleDepth::Rle4,
         6,
         1,
         {0, 5, 0x12, 0x34, 0x50, 0, 1, 0x70, 0, 1},
         {"123457"},
         true},
        {"run past the row is cut",
         RleDepth::Rle8,
         3,
         2,
         {9, 4, 0, 0, 1, 5, 0, 1},
         {"444", "5.."},
         true},
        {"delta above the picture ends it",
         RleDepth::Rle8,
         2,
         2,
         {1, 1, 0, 2, 0, 5, 1, 2, 0, 1},
         {"1.", ".."},
         false},
        {"absolute run past the row is cut",
         RleDepth::Rle8,
         3,
         1,
         {0, 5, 1, 2, 3, 4, 5, 0, 0, 1},
         {"123"},
         true},
        {"RLE4 absolute run past the row is cut",
         RleDepth::Rle4,
         3,
         1,
         {0, 6, 0x12, 0x34, 0x56, 0, 0, 1},
         {"123"},
         true},
        {"rows past the picture are dropped",
         RleDepth::Rle8,
         2,
         1,
         {2, 1, 0, 0, 2, 3, 0, 1},
         {"11"},
         false},
        {"delta right past the row stops at its end",
         RleDepth::Rle8,
         3,
         2,
         {1, 1, 0, 2, 200, 0, 1, 2, 0, 1},
         {"1..", "..."},
         true},
        {"truncated absolute run keeps what arrived",
         RleDepth::Rle8,
         6,
         1,
         {0, 6, 1, 2, 3},
         {"123..."},
         false},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Plane plane(c.width, c.height);
        RleDecodeStatus status = rle_decode(c.depth, c.data, c.width, c.height, plane);
        EXPECT_EQ(plane.rows(), c.rows);
        EXPECT_EQ(status.end_of_bitmap, c.end_of_bitmap);
    }
}

TEST(RleEncode, UniformRowsBecomeLongRuns) {
    std::vector<uint8_t> row(640, 7);
    std::vector<uint8_t> out;
    rle_encode(RleDepth::Rle8, row.data(), row.size(), 640, 1, out);
    // A count must fit in one byte, so 640 pixels split into 255 + 255 + 130. The last row goes
    // straight to the end of bitmap, with no end of line before it.
    EXPECT_EQ(out, (std::vector<uint8_t>{255, 7, 255, 7, 130, 7, 0, 1}));

    std::vector<uint8_t> alternating(10);
    for (size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = i % 2 ? 3 : 12;
    out.clear();
    rle_encode(RleDepth::Rle4, alternating.data(), alternating.size(), 10, 1, out);
    // The first pixel of an RLE4 run is the high nibble: 12 then 3 gives 0xC3, and one pair covers
    // all ten pixels.
    EXPECT_EQ(out, (std::vector<uint8_t>{10, 0xC3, 0, 1}));
}

// Pictures of runs, noise and patterns, so that every kind of code appears.
std::vector<uint8_t> random_picture(std::mt19937& rng, RleDepth depth, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    // An RLE4 pixel has only a nibble in the stream, so a larger value could not come back.
    const int max_value = depth == RleDepth::Rle8 ? 255 : 15;
    std::uniform_int_distribution<int> value(0, max_value);
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<int> length(1, 300);
    size_t i = 0;
    while (i < pixels.size()) {
        int n = length(rng);
        int k = kind(rng);
        int a = value(rng), b = value(rng);
        // Stretches run through the flat pixel array and ignore row ends, so one of 300 pixels
        // covers several rows of a narrow picture. The second condition cuts the last stretch at
        // the picture's end.
        for (int j = 0; j < n && i < pixels.size(); ++j, ++i) {
            switch (k) {
            case 0:
                pixels[i] = static_cast<uint8_t>(a);
                break; // run
            case 1:
                pixels[i] = static_cast<uint8_t>(value(rng));
                break; // noise
            case 2:
                pixels[i] = static_cast<uint8_t>(j % 2 ? a : b);
                break;
            default:
                pixels[i] = static_cast<uint8_t>(j % 3 ? a : b);
                break;
            }
        }
    }
    return pixels;
}

// Encoding then decoding gives every pixel back. The checksum of all encoded streams is
// recorded: a change in the encoder's output shows here. W16_RLE_CASE=n replays one case.
TEST(RleRoundTrip, RandomPicturesComeBackExactly) {
    constexpr int kCases = 300;
    const char* replay = std::getenv("W16_RLE_CASE");
    uint64_t checksum = 1469598103934665603ull;
    for (int n = 0; n < kCases; ++n) {
        if (replay && std::atoi(replay) != n)
            continue;
        SCOPED_TRACE("case " + std::to_string(n) +
                     " (replay with W16_RLE_CASE=" + std::to_string(n) + ")");
        // Seeding from n alone lets a single case be replayed without running those before it. The
        // number and order of the draws below decide the picture, so changing them changes the
        // recorded checksum.
        std::mt19937 rng(static_cast<uint32_t>(n) * 7919u + 17u);
        RleDepth depth = n % 2 ? RleDepth::Rle4 : RleDepth::Rle8;
        int width = std::uniform_int_distribution<int>(1, 700)(rng);
        int height = std::uniform_int_distribution<int>(1, 12)(rng);
        std::vector<uint8_t> pixels = random_picture(rng, depth, width, height);
        std::vector<uint8_t> encoded;
        rle_encode(depth, pixels.data(), static_cast<size_t>(width), width, height, encoded);
        // Each stream's hash starts from the previous result, which makes the final value depend
        // on every case and on their order.
        checksum = test::fnv1a(encoded.data(), encoded.size(), checksum);

        Plane plane(width, height);
        RleDecodeStatus status = rle_decode(depth, encoded, width, height, plane);
        EXPECT_TRUE(status.end_of_bitmap);
        EXPECT_FALSE(status.truncated);
        EXPECT_FALSE(status.clipped);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Stops the whole test at the first wrong pixel, so later cases and the checksum
                // comparison do not run.
                ASSERT_EQ(plane.at(x, y), pixels[static_cast<size_t>(y) * width + x])
                    << "pixel " << x << "," << y;
            }
        }
    }
    // A replay hashes one case at most, which cannot be compared with the value recorded for all
    // 300.
    if (!replay) {
        EXPECT_EQ(checksum, 0x99d6132e2dae8996ull) << std::hex << checksum;
    }
}

} // namespace
} // namespace w16::gdi
