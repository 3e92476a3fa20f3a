/*
 * Exercises icons and cursors from creation to destruction, both from resource bytes and from the
 * device bits given to CreateIcon and CreateCursor. A GdiSession comes first in each test, since
 * calls such as DrawIcon and DestroyIcon take no session argument and work on the one it makes
 * current. The byte builder supplies one small picture whose four rows cover the mask and image
 * combinations under test, so expected pixels follow from the row number. Results are read back as
 * surface pixels, as an image looked up by handle, or as handle counts. The last test covers the
 * shared system pictures, which follow other rules on destruction.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gdi/icon.h"
#include "gdi/icon_library.h"
#include "platform/gdi/gdi_session.h"
#include "platform/gdi/memory_dc.h"
#include "w16/api_dib.h"
#include "w16/api_gdi.h"

namespace w16::gdi {
namespace {

using testing::GdiSession;
using testing::MemoryDc;

// A 4 x 4 icon image in the icon-file layout, 4 bits per pixel. Its rows, top first:
// mask 0 red, mask 1 with black (the screen shows through), mask 1 with white (the screen is
// inverted), mask 0 blue.
std::vector<uint8_t> four_by_four_icon(bool cursor = false) {
    // The result is 136 bytes: a 40-byte header, 64 of colour table, 16 of XOR rows and 16 of AND
    // rows. A cursor has 4 more in front, which moves every later offset.
    std::vector<uint8_t> b;
    b.reserve(256); // a known empty vector that grows trips the optimiser's array-bounds check
    if (cursor)
        b = {1, 0, 2, 0}; // hot spot (1, 2)
    // The height is 8 for a picture 4 high because the field counts the XOR and AND rows together.
    // The 16 near the end is the number of colour table entries that follow.
    BITMAPINFOHEADER h{40, 4, 8, 1, 4, BI_RGB, 0, 0, 0, 16, 0};
    const auto* header = reinterpret_cast<const uint8_t*>(&h);
    b.insert(b.end(), header, header + sizeof h);
    // Written as 0xRRGGBB, so index 1 is red, 2 blue and 3 white. The twelve entries not listed
    // are zero, yet still have to be written to keep the pixel rows at the offset the header
    // implies.
    const uint32_t table[16] = {0x000000, 0xFF0000, 0x0000FF, 0xFFFFFF};
    for (uint32_t c : table) {
        // Low byte first gives the file's order of blue, green, red and a zero: 0xFF0000 becomes
        // 00 00 FF 00.
        b.push_back(static_cast<uint8_t>(c));
        b.push_back(static_cast<uint8_t>(c >> 8));
        b.push_back(static_cast<uint8_t>(c >> 16));
        b.push_back(0);
    }
    // XOR rows bottom first: blue, white, black, red (2 bytes of pixels, padded to 4).
    for (uint8_t index : {2, 3, 0, 1}) {
        // One byte holds two 4-bit pixels, so index 2 gives 0x22, and two such bytes fill a row of
        // four pixels.
        uint8_t v = static_cast<uint8_t>(index << 4 | index);
        b.insert(b.end(), {v, v, 0, 0});
    }
    // AND rows bottom first: 0, 1, 1, 0.
    for (uint8_t m : {0x00, 0xF0, 0xF0, 0x00})
        b.insert(b.end(), {m, 0, 0, 0});
    return b;
}

TEST(Icon, DrawIconAppliesTheMaskThenTheImageOnEveryDeviceFormat) {
    struct Case {
        DisplayKind display;
        PixelFormat format;
        uint32_t background;
        uint32_t inverted;
    };
    // The inverted value is the background XORed with all the bits of one pixel in that format:
    // 0x102030 ^ 0xFFFFFF = 0xEFDFCF, 7 ^ 0xFF = 0xF8, 8 ^ 0xF = 7 and 1 ^ 1 = 0.
    const Case cases[] = {
        {DisplayKind::HiColor, PixelFormat::Rgb24, 0x102030, 0xEFDFCF},
        {DisplayKind::Svga, PixelFormat::Index8, 7, 0xF8},
        {DisplayKind::Vga, PixelFormat::Planar4, 8, 7},
        {DisplayKind::Svga, PixelFormat::Mono1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        // A fresh session for each case, so the leak checks in its destructor run once per format.
        GdiSession s(c.display, 64, 48);
        std::vector<uint8_t> bytes = four_by_four_icon();
        uint16_t icon = create_icon_from_resource(s.session(), bytes, IconKind::Icon);
        ASSERT_NE(icon, 0);
        // Declared after the session and therefore destroyed before it, while the session still
        // exists. Its format is chosen apart from the display's, as the monochrome case on an Svga
        // display shows.
        MemoryDc mem(s, c.format, 8, 8);
        mem.surface().fill(c.background);
        // Moves logical (1, 2) to device (2, 2), so the picture covers device pixels 2 to 5 both
        // ways. Drawing that ignored the viewport origin would land one column too far left.
        SetViewportOrg(mem.dc, 1, 0);
        ASSERT_TRUE(DrawIcon(mem.dc, 1, 2, icon));
        DeviceContext& dc = mem.context();
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Pixels around the picture must keep the background too, which catches drawing
                // that spills over its edges.
                uint32_t want = c.background;
                if (x >= 2 && x < 6 && y >= 2 && y < 6) {
                    switch (y - 2) {
                    case 0:
                        // Solid colours go through the device's own mapping, because the stored
                        // value differs by format; the inverted row is compared as a raw pixel
                        // value instead.
                        want = dc.map_color(RGB(255, 0, 0));
                        break;
                    case 1:
                        want = c.background;
                        break;
                    case 2:
                        want = c.inverted;
                        break;
                    case 3:
                        want = dc.map_color(RGB(0, 0, 255));
                        break;
                    }
                }
                EXPECT_EQ(mem.surface().get(x, y), want) << x << "," << y;
            }
        }
        EXPECT_TRUE(DestroyIcon(icon));
        // The first call released the handle, so a second one has to report failure.
        EXPECT_FALSE(DestroyIcon(icon));
        // The session's closing check does not count icons, so the test does it here.
        EXPECT_EQ(s.session().handles().count(HandleKind::Icon), 0u);
    }
}

TEST(Icon, CursorResourcesCarryTheirHotSpotAndDrawOverAHostPicture) {
    GdiSession s(DisplayKind::Svga, 64, 48);
    std::vector<uint8_t> bytes = four_by_four_icon(true);
    uint16_t cursor = create_icon_from_resource(s.session(), bytes, IconKind::Cursor);
    ASSERT_NE(cursor, 0);
    const IconImage* image = find_icon_image(s.session(), cursor);
    ASSERT_NE(image, nullptr);
    // The hot spot comes from the two words ahead of the header, low byte first.
    EXPECT_EQ(image->hot_spot(), (Point{1, 2}));
    // An icon handle is no cursor handle.
    EXPECT_FALSE(DestroyIcon(cursor));

    std::vector<uint32_t> frame(10 * 10, 0x102030);
    // The position given is that of the hot spot: (1, 2) less the hot spot (1, 2) puts the corner
    // at (0, 0). The checks below then take one pixel from each picture row, and one at y = 4,
    // just under the picture, that must be unchanged.
    image->composite_rgb(frame.data(), 10, 10, 10, 1, 2); // top-left corner at (0, 0)
    EXPECT_EQ(frame[0], 0xFF0000u);
    EXPECT_EQ(frame[1 * 10 + 3], 0x102030u);
    EXPECT_EQ(frame[2 * 10 + 0], 0xEFDFCFu);
    EXPECT_EQ(frame[3 * 10 + 2], 0x0000FFu);
    EXPECT_EQ(frame[4 * 10 + 0], 0x102030u);
    // Partly off the picture: clipped, nothing written outside.
    image->composite_rgb(frame.data(), 10, 10, 10, 10, 11);
    // The corner is now (10, 11) - (1, 2) = (9, 9), so the picture's red top-left pixel is the one
    // that falls inside the 10 x 10 frame.
    EXPECT_EQ(frame[9 * 10 + 9], 0xFF0000u);
    EXPECT_TRUE(DestroyCursor(cursor));
}

TEST(Icon, MalformedResourcesMakeNoObject) {
    GdiSession s(DisplayKind::Svga, 64, 48);
    std::vector<uint8_t> good = four_by_four_icon();
    // Overwrites bytes in a copy and keeps the length, so each patched case differs from the good
    // resource in one header field. The patch must fit inside the 136 bytes, as the copy does not
    // grow the vector.
    auto with = [&](size_t offset, std::vector<uint8_t> patch) {
        std::vector<uint8_t> b = good;
        std::copy(patch.begin(), patch.end(), b.begin() + static_cast<ptrdiff_t>(offset));
        return b;
    };
    // Offsets count from the start of the header: 0 its size, 4 width, 8 height, 14 bits per
    // pixel, 16 compression. The cut at 60 bytes leaves the header whole but ends after 5 of the
    // 16 colour entries.
    const std::vector<std::vector<uint8_t>> bad = {
        {},
        std::vector<uint8_t>(good.begin(), good.end() - 1), // AND mask cut short
        std::vector<uint8_t>(good.begin(), good.begin() + 60),
        with(8, {7, 0, 0, 0}),   // odd doubled height
        with(16, {2, 0, 0, 0}),  // compressed
        with(4, {0, 0, 0, 0}),   // no width
        with(4, {1, 1, 0, 0}),   // 257 wide
        with(14, {16, 0}),       // 16 bits per pixel
        with(0, {108, 0, 0, 0}), // another header size
    };
    for (const auto& bytes : bad) {
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(create_icon_from_resource(s.session(), bytes, IconKind::Icon), 0);
        EXPECT_EQ(create_icon_from_resource(s.session(), bytes, IconKind::Cursor), 0);
    }
    // A refused resource must not leave a handle behind either; returning 0 alone would not show
    // that.
    EXPECT_EQ(s.session().handles().count(HandleKind::Icon), 0u);
    EXPECT_EQ(s.session().handles().count(HandleKind::Cursor), 0u);
}

TEST(Icon, CreateIconTakesDeviceBitsOfMonochromeAndColourFormats) {
    GdiSession s(DisplayKind::HiColor, 64, 48);
    // 16 x 2: rows of 2 bytes. AND: left half transparent. XOR mono: alternate columns white.
    const uint8_t and_bits[] = {0xFF, 0x00, 0xFF, 0x00};
    // 0x55 is 01010101 with the leftmost pixel in the top bit, so odd columns are white: column 1
    // is set and column 2 is clear.
    const uint8_t xor_bits[] = {0x55, 0x55, 0x55, 0x55};
    HICON mono = CreateIcon(0, 16, 2, 1, 1, and_bits, xor_bits);
    ASSERT_NE(mono, 0);
    const IconImage* image = find_icon_image(s.session(), mono);
    // Row 0 starts with 0xFF, so x = 0 is transparent; x = 8 falls in the second byte, 0x00, and
    // is opaque.
    EXPECT_TRUE(image->mask_at(0, 0));
    EXPECT_FALSE(image->mask_at(8, 1));
    EXPECT_EQ(image->colour_at(1, 0), 0xFFFFFFu);
    EXPECT_EQ(image->colour_at(2, 0), 0u);
    std::vector<uint8_t> colour(16 * 2 * 3, 0);
    // Three bytes a pixel put pixel 9 at bytes 27 to 29, with red last. It lies in the opaque
    // right half of the mask.
    colour[3 * 9 + 2] = 0xAB; // pixel (9, 0) is blue, green, red: red 0xAB
    HICON deep = CreateIcon(0, 16, 2, 1, 24, and_bits, colour.data());
    ASSERT_NE(deep, 0);
    EXPECT_EQ(find_icon_image(s.session(), deep)->colour_at(9, 0), 0xAB0000u);
    // Refused in turn: 2 planes of 4 bits, a width of zero, and no AND bits.
    EXPECT_EQ(CreateIcon(0, 16, 2, 2, 4, and_bits, xor_bits), 0);
    EXPECT_EQ(CreateIcon(0, 0, 2, 1, 1, and_bits, xor_bits), 0);
    EXPECT_EQ(CreateIcon(0, 16, 2, 1, 1, nullptr, xor_bits), 0);
    HCURSOR cursor = CreateCursor(0, 3, 40, 16, 2, and_bits, xor_bits);
    ASSERT_NE(cursor, 0);
    // The requested hot spot (3, 40) lies below a picture 2 rows high, so y is brought back to the
    // last row, 1, while x stays.
    EXPECT_EQ(find_icon_image(s.session(), cursor)->hot_spot(), (Point{3, 1}));
    EXPECT_TRUE(DestroyIcon(mono));
    EXPECT_TRUE(DestroyIcon(deep));
    EXPECT_TRUE(DestroyCursor(cursor));
}

TEST(Icon, IconsGoWithTheModuleOrInstanceThatMadeThem) {
    GdiSession s(DisplayKind::Svga, 64, 48);
    std::vector<uint8_t> bytes = four_by_four_icon();
    std::vector<uint8_t> cursor_bytes = four_by_four_icon(true);
    uint16_t a = create_icon_from_resource(s.session(), bytes, IconKind::Icon, 0x1234);
    uint16_t b = create_icon_from_resource(s.session(), cursor_bytes, IconKind::Cursor, 0x1234);
    uint16_t other = create_icon_from_resource(s.session(), bytes, IconKind::Icon, 0x2222);
    const uint8_t and_bits[] = {0xFF, 0xFF}, xor_bits[] = {0, 0};
    // The instance passed to CreateIcon counts as the owner, just like the last argument of the
    // resource calls above.
    HICON made = CreateIcon(0x1234, 16, 1, 1, 1, and_bits, xor_bits);
    uint16_t system = s.session().component<IconLibrary>().icon(32512);
    ASSERT_TRUE(a && b && other && made && system);
    // The three are a, b and made: icons and cursors go together, however they were created. The
    // icon owned by 0x2222 and the system icon must survive.
    EXPECT_EQ(destroy_icons_of(s.session(), 0x1234), 3u);
    EXPECT_EQ(find_icon_image(s.session(), a), nullptr);
    EXPECT_EQ(find_icon_image(s.session(), made), nullptr);
    EXPECT_NE(find_icon_image(s.session(), other), nullptr);
    EXPECT_NE(find_icon_image(s.session(), system), nullptr);
    EXPECT_TRUE(DestroyIcon(other));
}

// The system's pictures: one shared object per id for the session, 32 x 32, hot spots inside,
// drawn (not blank), and kept when a program destroys them.
TEST(IconLibrary, EverySystemIconAndCursorExistsOncePerSession) {
    GdiSession s(DisplayKind::Svga, 64, 48);
    IconLibrary& library = s.session().component<IconLibrary>();
    for (uint16_t id = 32512; id <= 32516; ++id) {
        SCOPED_TRACE(id);
        uint16_t icon = library.icon(id);
        ASSERT_NE(icon, 0);
        EXPECT_EQ(library.icon(id), icon);
        const IconImage* image = find_icon_image(s.session(), icon);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width(), 32);
        // Counts pixels with a clear mask bit, out of 1024, so a blank or nearly blank picture
        // fails.
        int opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                opaque += !image->mask_at(x, y);
        EXPECT_GT(opaque, 200);
        // Destroying a shared icon reports success but leaves it in place, unlike an ordinary
        // icon, whose handle stops working.
        EXPECT_TRUE(DestroyIcon(icon));
        EXPECT_NE(find_icon_image(s.session(), icon), nullptr);
    }
    for (uint16_t id :
         {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642, 32643, 32644, 32645}) {
        SCOPED_TRACE(id);
        uint16_t cursor = library.cursor(id);
        ASSERT_NE(cursor, 0);
        const IconImage* image = find_icon_image(s.session(), cursor);
        ASSERT_NE(image, nullptr);
        Point hot = image->hot_spot();
        EXPECT_TRUE(hot.x >= 0 && hot.x < 32 && hot.y >= 0 && hot.y < 32);
        // A pixel counts as drawn if it is opaque or if its mask is set with a colour other than
        // black, which inverts the screen. Counting opaque pixels alone would miss cursors made of
        // inverted ones.
        int drawn = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                drawn += !image->mask_at(x, y) || image->colour_at(x, y) != 0;
        EXPECT_GT(drawn, 20);
    }
    // Unknown ids give 0: 32517 is one past the icon range, and 32600 lies in the gap between the
    // two groups of cursor ids.
    EXPECT_EQ(library.icon(32517), 0);
    EXPECT_EQ(library.cursor(32600), 0);
    EXPECT_EQ(find_icon_image(s.session(), library.cursor(32512))->hot_spot(), (Point{0, 0}));
}

} // namespace
} // namespace w16::gdi
