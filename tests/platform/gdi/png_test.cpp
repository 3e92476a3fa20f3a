/*
 * Round-trips surfaces through PNG files and checks the colour arithmetic and the failure paths
 * around them. Random pixels go into a surface, out through write_png and back through read_png,
 * and each one is compared with pixel_to_rgb of the surface's own value. The files share one
 * scratch directory under the system's temporary path and stay there after a run, so a later run
 * meets the earlier ones.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "gdi/color.h"
#include "gdi/png_image.h"

namespace w16::gdi {
namespace {

// Creates only the shared directory, not the named file or any folder below it.
std::filesystem::path scratch(const char* name) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "w16_png_test";
    std::filesystem::create_directories(dir);
    return dir / name;
}

// Every surface format comes back from its PNG file as the colours its pixels show.
TEST(Png, EverySurfaceFormatComesBackAsItsColours) {
    std::vector<Rgb> palette(256);
    // Blue wraps modulo 256: entry 100 gets 300 - 256 = 44.
    for (int i = 0; i < 256; ++i)
        palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                      static_cast<uint8_t>(i * 3)};
    // The fixed seed gives the same pixels on every run, so a failure can be repeated.
    std::mt19937 rng(3);
    for (PixelFormat format : {PixelFormat::Mono1, PixelFormat::Planar4, PixelFormat::Index8,
                               PixelFormat::Rgb16, PixelFormat::Rgb24}) {
        SCOPED_TRACE(static_cast<int>(format));
        std::span<const Rgb> colours =
            format == PixelFormat::Mono1     ? std::span<const Rgb>(kMonoColors)
            : format == PixelFormat::Planar4 ? std::span<const Rgb>(kVgaColors)
                                             : std::span<const Rgb>(palette);
        // A width of 19 is no multiple of 8, so a row at one bit per pixel ends 3 bits into its
        // third byte.
        Surface surface(19, 7, format);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 19; ++x)
                surface.set(x, y, rng());
        auto path = scratch("format.png");
        ASSERT_TRUE(write_png(surface, colours, path).ok());
        Result<RgbImage> image = read_png(path);
        ASSERT_TRUE(image.ok());
        ASSERT_EQ(image->width, 19);
        ASSERT_EQ(image->height, 7);
        // The rows the desktop window shows hold the same colours.
        std::vector<uint8_t> shown(3 * 19);
        for (int y = 0; y < 7; ++y) {
            surface_row_to_rgb(surface, y, colours, shown.data());
            for (int x = 0; x < 19; ++x) {
                // The expected colour starts from what the surface stored, since the random number
                // set was given can be wider than a pixel.
                Rgb want = pixel_to_rgb(format, colours, surface.get(x, y));
                ASSERT_EQ(image->pixel(x, y), want) << x << "," << y;
                ASSERT_EQ((Rgb{shown[3 * x], shown[3 * x + 1], shown[3 * x + 2]}), want)
                    << x << "," << y;
            }
        }
    }
}

// A 5-5-5 channel widens to 8 bits with its high bits repeated below: black and full stay
// exact, and the middle levels land where the 8-bit scale puts them.
TEST(Png, FiveBitChannelsWidenWithTheirHighBitsRepeated) {
    // Level 15 gives 15 * 8 + (15 >> 2) = 123, and level 16 gives 128 + 4 = 132.
    const struct {
        uint32_t level;
        uint8_t wide;
    } levels[] = {{0, 0}, {1, 8}, {15, 123}, {16, 132}, {30, 247}, {31, 255}};
    for (const auto& l : levels) {
        EXPECT_EQ(expand_5_to_8(l.level), l.wide) << l.level;
        // The multiplication copies the byte into all three channels: 8 becomes 0x080808.
        EXPECT_EQ(rgb555_to_888(l.level << 10 | l.level << 5 | l.level),
                  uint32_t{l.wide} * 0x010101u);
    }
    for (uint32_t v = 0; v < 0x8000; ++v)
        ASSERT_EQ(rgb888_to_555(rgb555_to_888(v)), v) << v;
}

TEST(Png, FailuresLeaveNoFileBehind) {
    Surface surface(4, 4, PixelFormat::Rgb24);
    // The folder "none" is never created, so the path has no parent to write into.
    auto missing_dir = scratch("none") / "sub" / "shot.png";
    EXPECT_FALSE(write_png(surface, {}, missing_dir).ok());
    EXPECT_FALSE(std::filesystem::exists(missing_dir));
    EXPECT_FALSE(write_png(Surface(0, 0, PixelFormat::Rgb24), {}, scratch("empty.png")).ok());
    EXPECT_FALSE(std::filesystem::exists(scratch("empty.png")));

    auto not_png = scratch("not.png");
    {
        std::FILE* f = std::fopen(not_png.c_str(), "wb");
        std::fputs("BM not a png", f);
        std::fclose(f);
    }
    EXPECT_FALSE(read_png(not_png).ok());
    EXPECT_FALSE(read_png(scratch("absent.png")).ok());
    // A picture cut short is refused, not half read.
    auto whole = scratch("whole.png");
    ASSERT_TRUE(
        write_png(Surface(64, 64, PixelFormat::Rgb24), {}, whole, PngCompression::Small).ok());
    auto size = std::filesystem::file_size(whole);
    // Without overwrite_existing the copy would throw when cut.png remains from an earlier run.
    std::filesystem::copy_file(whole, scratch("cut.png"),
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(scratch("cut.png"), size / 2);
    EXPECT_FALSE(read_png(scratch("cut.png")).ok());
}

} // namespace
} // namespace w16::gdi
