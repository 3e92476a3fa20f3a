/*
 * Tests the DIB painter, the extractor, the ordered dither and the byte mapping directly, without
 * a GDI session. Random DIBs are painted onto surfaces of five formats and compared with a
 * per-pixel reference, and surfaces are packed into DIBs and painted back to prove the round trip
 * lossless. TestTarget supplies the colour mapping, with colours_of behind it, both to the painter
 * and to the expected values, so a difference points at the row code and not at the mapping. The
 * random generators have fixed seeds.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gdi/color.h"
#include "gdi/dib_extractor.h"
#include "gdi/dib_format.h"
#include "gdi/dib_painter.h"
#include "gdi/dib_rows.h"
#include "gdi/ordered_dither.h"
#include "platform/gdi/dib_test_support.h"

namespace w16::gdi {
namespace {

// The order of this list and of kBitCounts matters: the first painter test seeds each round from a
// running counter, so an entry added or moved changes the random pictures and the checksum at its
// end.
constexpr PixelFormat kFormats[] = {PixelFormat::Mono1, PixelFormat::Planar4, PixelFormat::Index8,
                                    PixelFormat::Rgb16, PixelFormat::Rgb24};
constexpr int kBitCounts[] = {1, 4, 8, 24};

// A fixed 256-colour device palette, all colours distinct.
std::vector<Rgb> device_palette() {
    // Red equals the index, which alone keeps the entries distinct; entry 100 is (100, 188, 155).
    // The 8-bit round trip relies on this, because with two equal colours an index could come back
    // as the other one.
    std::vector<Rgb> colours;
    for (int i = 0; i < 256; ++i)
        colours.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>((i * 7) & 255),
                           static_cast<uint8_t>(255 - i)});
    return colours;
}

// The spans refer to storage that outlives the call: the 256-colour palette is a function-local
// static, built on first use. Formats without a colour table get an empty span, which also makes
// the table loops of the round-trip test fall back to their filler.
std::span<const Rgb> colours_of(PixelFormat format) {
    static const std::vector<Rgb> palette = device_palette();
    switch (format) {
    case PixelFormat::Mono1:
        return kMonoColors;
    case PixelFormat::Planar4:
        return kVgaColors;
    case PixelFormat::Index8:
        return palette;
    default:
        return {};
    }
}

// A colour target with no device context behind it. Direct colours go through rgb_to_pixel with
// the format's fixed colours, and palette indices first become a grey and then take the same way.
class TestTarget final : public DibColourTarget {
public:
    explicit TestTarget(PixelFormat format) : m_format(format) {}
    uint32_t device_value(uint32_t rgb) const override {
        return rgb_to_pixel(m_format, colours_of(m_format), rgb_from_888(rgb));
    }
    uint32_t palette_device_value(uint16_t index) const override {
        return device_value(palette_rgb(index));
    }
    // Repeats the index in all three channels, so index 0x20 gives 0x202020.
    uint32_t palette_rgb(uint16_t index) const override { return index * 0x010101u; }

private:
    PixelFormat m_format;
};

// Every bit count onto every surface format, at random places on a larger surface: the pixels
// inside the placement match a per-pixel reference and nothing outside it changes. The checksum
// covers every resulting surface.
TEST(DibPainter, EveryBitCountOntoEveryFormatMatchesAPerPixelReference) {
    uint64_t checksum = 1469598103934665603ull;
    int n = 0;
    for (int bits : kBitCounts) {
        for (PixelFormat format : kFormats) {
            for (int round = 0; round < 6; ++round, ++n) {
                SCOPED_TRACE("bits " + std::to_string(bits) + " format " +
                             std::to_string(static_cast<int>(format)) + " round " +
                             std::to_string(round));
                // Each round has its own generator, seeded from n alone: 5 for the first round, 36
                // for the second. A failing round can therefore be repeated without running those
                // before it.
                std::mt19937 rng(static_cast<uint32_t>(n) * 31u + 5u);
                auto random = [&](int lo, int hi) {
                    return std::uniform_int_distribution<int>(lo, hi)(rng);
                };
                int width = random(1, 70), height = random(1, 6);
                std::vector<uint32_t> table;
                // The table is full, with 2 to the power of bits entries, so any pixel value drawn
                // below has a colour. A 24-bit DIB has no table and its pixels are the colours.
                if (bits <= 8)
                    for (int i = 0; i < (1 << bits); ++i)
                        table.push_back(static_cast<uint32_t>(random(0, 0xFFFFFF)));
                test::PackedDib dib = test::make_dib(width, height, bits, table);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        test::set_dib_pixel(dib, x, y,
                                            static_cast<uint32_t>(random(0, 0xFFFFFF)) &
                                                (bits == 24 ? 0xFFFFFF : (1u << bits) - 1));
                Result<DibFormat> parsed = DibFormat::parse(dib.bytes.data(), DibUsage::RgbColors);
                ASSERT_TRUE(parsed.ok());

                // The margins match the random position further down: dx is at most 19 and dy at
                // most 5, so the placement fits on the surface wherever it lands.
                Surface surface(width + 20, height + 6, format);
                // A one-bit surface can't hold 5, so it takes 1 as its background.
                const uint32_t sentinel = format == PixelFormat::Mono1 ? 1 : 5;
                surface.fill(sentinel);
                // A source rectangle inside the DIB, placed at (dx, dy).
                int src_left = random(0, width - 1), src_w = random(1, width - src_left);
                int src_bottom = random(0, height - 1), src_h = random(1, height - src_bottom);
                int dx = random(0, 19), dy = random(0, 5);
                Rect dst{dx, dy, dx + src_w, dy + src_h};
                // DIB rows count from the bottom, so the top destination row shows the highest
                // source row. With src_bottom 1 and src_h 3 the rows from the top down are 3, 2
                // and 1.
                DibPlacement placement{dst, src_left, src_bottom + src_h - 1};
                TestTarget target(format);
                DibPainter painter(*parsed, surface, target, DibDither::None);
                Rect whole{0, 0, surface.width(), surface.height()};
                // The span ends exactly where the DIB's bytes end, which tells the painter how
                // much it may read.
                std::span<const uint8_t> span(dib.bits(), dib.bytes.data() + dib.bytes.size());
                painter.paint(span, 0, height, placement, std::span<const Rect>(&whole, 1));

                for (int y = 0; y < surface.height(); ++y) {
                    for (int x = 0; x < surface.width(); ++x) {
                        uint32_t expected = sentinel;
                        if (dst.contains(x, y)) {
                            int col = src_left + (x - dx);
                            int row = placement.row_at_top - (y - dy);
                            uint32_t v = test::dib_value(dib, col, row);
                            expected = target.device_value(bits == 24 ? v : table[v]);
                        }
                        ASSERT_EQ(surface.get(x, y), expected) << "at " << x << "," << y;
                    }
                }
                for (int y = 0; y < surface.height(); ++y)
                    for (int x = 0; x < surface.width(); ++x) {
                        uint32_t v = surface.get(x, y);
                        checksum = test::fnv1a(&v, sizeof v, checksum);
                    }
            }
        }
    }
    // The value pins every surface of the run in loop order. Changing the formats, the bit counts,
    // the rounds, the seeds or the order of the random calls changes it even when the painter is
    // right.
    EXPECT_EQ(checksum, 0x233e897ced760967ull) << std::hex << checksum;
}

// Surface to DIB and back is lossless wherever the bit count holds the device's values.
TEST(DibExtractor, LosslessRoundTripsThroughEveryBitCountThatHoldsTheFormat) {
    std::mt19937 rng(99);
    for (PixelFormat format : kFormats) {
        for (int bits : kBitCounts) {
            // The smallest bit count of the list that keeps each device value apart. Rgb16 needs
            // 24, as no 16-bit DIB is tried, while Planar4 runs at 4, 8 and 24.
            int needed = format == PixelFormat::Mono1     ? 1
                         : format == PixelFormat::Planar4 ? 4
                         : format == PixelFormat::Index8  ? 8
                                                          : 24;
            if (bits < needed)
                continue;
            SCOPED_TRACE("format " + std::to_string(static_cast<int>(format)) + " bits " +
                         std::to_string(bits));
            Surface original(37, 5, format);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 37; ++x)
                    original.set(x, y,
                                 rng() & (format == PixelFormat::Rgb16   ? 0x7FFF
                                          : format == PixelFormat::Rgb24 ? 0xFFFFFF
                                                                         : (1u << needed) - 1));
            std::span<const Rgb> device = colours_of(format);
            std::vector<uint32_t> table;
            std::vector<int> exact;
            // Table entry i is device colour i, so exact is the identity from device pixel to
            // table index. Entries past the device's colours get a filler: Planar4 at 8 bits has
            // 16 real entries and 240 fillers.
            if (bits <= 8) {
                for (int i = 0; i < (1 << bits); ++i)
                    table.push_back(i < static_cast<int>(device.size()) ? rgb_to_888(device[i])
                                                                        : 0x123456);
                for (size_t i = 0; i < device.size(); ++i)
                    exact.push_back(static_cast<int>(i));
            }
            test::PackedDib dib = test::make_dib(37, 5, bits, table);
            DibExtractor extractor(original, device, bits, table, exact);
            uint32_t row_size = test::dib_row_size(37, bits);
            // DIB row r is surface row 4 - r, since the DIB starts with its bottom row. The paint
            // below undoes this by naming DIB row 4 as the top one.
            for (int r = 0; r < 5; ++r)
                extractor.pack_row(4 - r, 37, dib.bits() + size_t{row_size} * r, row_size);

            Result<DibFormat> parsed = DibFormat::parse(dib.bytes.data(), DibUsage::RgbColors);
            ASSERT_TRUE(parsed.ok());
            Surface back(37, 5, format);
            TestTarget target(format);
            DibPainter painter(*parsed, back, target, DibDither::None);
            Rect whole{0, 0, 37, 5};
            std::span<const uint8_t> span(dib.bits(), dib.bytes.data() + dib.bytes.size());
            painter.paint(span, 0, 5, {whole, 0, 4}, std::span<const Rect>(&whole, 1));
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 37; ++x)
                    ASSERT_EQ(back.get(x, y), original.get(x, y)) << x << "," << y;
        }
    }
}

// Counts the white dots in an 8 by 8 cell, so the share runs from 0 to 64 and a half intensity of
// 128 must give 32. The loop over all intensities then requires that a lighter grey never has
// fewer white dots than a darker one.
TEST(DibDither, IntensityBecomesTheShareOfWhitePixels) {
    auto white_share = [](int intensity) {
        int white = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                white += dither_white(intensity, x, y);
        return white;
    };
    EXPECT_EQ(white_share(0), 0);
    EXPECT_EQ(white_share(255), 64);
    EXPECT_EQ(white_share(128), 32);
    int previous = 0;
    for (int i = 0; i <= 255; ++i) {
        int share = white_share(i);
        EXPECT_GE(share, previous) << i;
        previous = share;
    }
}

// A grey picture onto a monochrome printer page keeps its shade as a share of white pixels;
// black and white stay solid.
TEST(DibDither, GreyOnAMonochromePageKeepsItsShade) {
    test::PackedDib dib = test::make_dib(16, 16, 8, {0x000000, 0x808080, 0xFFFFFF});
    // The left half is grey, the lower right quarter black and the upper right quarter white, as y
    // counts DIB rows from the bottom.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            test::set_dib_pixel(dib, x, y, x < 8 ? 1 : (y < 8 ? 0 : 2));
    Result<DibFormat> parsed = DibFormat::parse(dib.bytes.data(), DibUsage::RgbColors);
    ASSERT_TRUE(parsed.ok());
    Surface page(16, 16, PixelFormat::Mono1);
    TestTarget target(PixelFormat::Mono1);
    DibPainter painter(*parsed, page, target, DibDither::OrderedMono);
    Rect whole{0, 0, 16, 16};
    std::span<const uint8_t> span(dib.bits(), dib.bytes.data() + dib.bytes.size());
    painter.paint(span, 0, 16, {whole, 0, 15}, std::span<const Rect>(&whole, 1));
    // A white dot reads as 1, so the sums count white dots. The grey half has 8 x 16 = 128 dots,
    // of which about 64 should be white; each solid quarter has 64 dots and must be wholly white
    // or wholly black.
    int grey_white = 0, black_white = 0, white_white = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            int v = static_cast<int>(page.get(x, y));
            if (x < 8)
                grey_white += v;
            else if (y < 8)
                white_white += v; // DIB rows 8..15 are the top half: index 2, white
            else
                black_white += v;
        }
    }
    EXPECT_EQ(white_white, 64);
    EXPECT_EQ(black_white, 0);
    EXPECT_NEAR(grey_white, 64, 2);
}

// Every length and start, so the wide steps, the 8-byte steps and the tail all run.
TEST(DibRows, MapBytesTranslatesEveryByteThroughTheTable) {
    std::mt19937 rng(5);
    uint8_t table[256];
    for (uint8_t& t : table)
        t = static_cast<uint8_t>(rng());
    std::vector<uint8_t> src(300);
    for (uint8_t& b : src)
        b = static_cast<uint8_t>(rng());
    // The starts shift the source off its alignment. The longest read ends at 7 + 260 = 267,
    // inside the 300 source bytes.
    for (int start : {0, 1, 7}) {
        for (int count = 0; count <= 260; ++count) {
            // The guard value behind the row shows a write past count, also for a count of 0,
            // where nothing at all may be written.
            std::vector<uint8_t> out(static_cast<size_t>(count) + 2, 0xA5);
            map_bytes(src.data() + start, count, table, out.data());
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(out[static_cast<size_t>(i)], table[src[static_cast<size_t>(start + i)]])
                    << start << " " << count << " " << i;
            ASSERT_EQ(out[static_cast<size_t>(count)], 0xA5) << "wrote past the row";
        }
    }
}

} // namespace
} // namespace w16::gdi
