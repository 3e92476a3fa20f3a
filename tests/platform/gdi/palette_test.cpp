// Colours and palettes: the system palette of each driver, realisation in the foreground and
// the background, nearest colours, animation and UpdateColors.
#include <gtest/gtest.h>

#include <vector>

#include "gdi/color.h"
#include "gdi/device_context.h"
#include "platform/gdi/gdi_session.h"
#include "w16/api_gdi.h"

namespace w16::gdi {
namespace {

using testing::GdiSession;

// A logical palette of the given colours (flags 0 unless given).
HPALETTE make_palette(const std::vector<PALETTEENTRY>& entries) {
    std::vector<uint8_t> block(4 + 4 * entries.size());
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        lp->palPalEntry[i] = entries[i];
    return CreatePalette(lp);
}

TEST(SystemPalette, EachDriverAnswersItsEntries) {
    {
        GdiSession s(DisplayKind::Svga);
        HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        PALETTEENTRY e[256];
        ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, e), 256u);
        for (int i = 0; i < 20; ++i) {
            const PALETTEENTRY& got = e[static_color_system_index(i)];
            EXPECT_EQ(got.peRed, kStaticColors[i].r) << i;
            EXPECT_EQ(got.peGreen, kStaticColors[i].g) << i;
            EXPECT_EQ(got.peBlue, kStaticColors[i].b) << i;
        }
        EXPECT_EQ(e[8].peGreen, 220);  // the eighth static colour is the pale green
        EXPECT_EQ(e[246].peBlue, 240); // and the first of the upper ten the cream
        EXPECT_EQ(GetSystemPaletteEntries(dc, 250, 10, e), 6u);
        EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 0, nullptr), 256u);
        EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 256);
        EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), 20);
        EXPECT_EQ(GetSystemPaletteUse(dc), static_cast<UINT>(SYSPAL_STATIC));
        DeleteDC(dc);
    }
    {
        GdiSession s(DisplayKind::Vga);
        HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        PALETTEENTRY e[256];
        ASSERT_EQ(GetSystemPaletteEntries(dc, 0, 256, e), 16u);
        EXPECT_EQ(static_cast<int>(GetSystemPaletteEntries(dc, 0, 256, e)),
                  GetDeviceCaps(dc, NUMCOLORS));
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ((Rgb{e[i].peRed, e[i].peGreen, e[i].peBlue}), kVgaColors[i]) << i;
        EXPECT_EQ(GetSystemPaletteUse(dc), static_cast<UINT>(SYSPAL_ERROR));
        DeleteDC(dc);
    }
    {
        GdiSession s(DisplayKind::HiColor);
        HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        PALETTEENTRY e[4];
        EXPECT_EQ(GetSystemPaletteEntries(dc, 0, 4, e), 0u);
        DeleteDC(dc);
    }
}

TEST(SystemPalette, DefaultPaletteHoldsTheStaticColours) {
    GdiSession s;
    HPALETTE def = GetStockObject(DEFAULT_PALETTE);
    WORD count = 0;
    EXPECT_EQ(GetObject(def, 2, &count), 2);
    EXPECT_EQ(count, 20);
    PALETTEENTRY e[20];
    ASSERT_EQ(GetPaletteEntries(def, 0, 20, e), 20u);
    EXPECT_EQ(e[19].peRed, 255);
    EXPECT_EQ(e[13].peRed, 255);
    EXPECT_EQ(e[13].peGreen, 0);
    EXPECT_FALSE(SetPaletteEntries(def, 0, 1, e + 1)); // stock objects do not change
}

TEST(Palettes, ForegroundRealisationTakesFreeEntriesAndIndicesFollowIt) {
    GdiSession s(DisplayKind::Svga, 8, 8);
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HPALETTE pal = make_palette({{255, 0, 0, 0}, {10, 20, 30, 0}, {40, 50, 60, 0}});
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    EXPECT_EQ(old, GetStockObject(DEFAULT_PALETTE));
    EXPECT_EQ(RealizePalette(dc), 2u); // red is a static colour already
    EXPECT_EQ(RealizePalette(dc), 0u); // nothing changes the second time
    PALETTEENTRY e[256];
    GetSystemPaletteEntries(dc, 0, 256, e);
    EXPECT_EQ(e[10].peRed, 10);
    EXPECT_EQ(e[11].peBlue, 60);

    // Drawing with palette indices and palette RGB uses the realised entries; a plain RGB
    // takes the nearest static colour.
    HBRUSH brush = CreateSolidBrush(PALETTEINDEX(2));
    HGDIOBJ old_brush = SelectObject(dc, brush);
    PatBlt(dc, 0, 0, 1, 1, PATCOPY);
    EXPECT_EQ(s.display().surface().get(0, 0), 11u);
    EXPECT_EQ(GetNearestColor(dc, PALETTEINDEX(1)), RGB(10, 20, 30));
    EXPECT_EQ(GetNearestColor(dc, PALETTERGB(12, 20, 30)), RGB(10, 20, 30));
    EXPECT_EQ(GetNearestColor(dc, RGB(12, 20, 30)), RGB(0, 0, 0));
    EXPECT_EQ(GetNearestColor(dc, PALETTEINDEX(0)), RGB(255, 0, 0));
    SelectObject(dc, old_brush);
    DeleteObject(brush);

    // The palette is selected: it cannot be deleted until it is selected out.
    EXPECT_FALSE(DeleteObject(pal));
    SelectPalette(dc, old, FALSE);
    EXPECT_TRUE(DeleteObject(pal));
    // Its system entries are free again: a background palette may take them.
    HPALETTE next = make_palette({{70, 80, 90, 0}});
    SelectPalette(dc, next, TRUE);
    EXPECT_EQ(RealizePalette(dc), 1u);
    GetSystemPaletteEntries(dc, 10, 1, e);
    EXPECT_EQ(e[0].peRed, 70);
    SelectPalette(dc, old, FALSE);
    DeleteObject(next);
    DeleteDC(dc);
}

TEST(Palettes, BackgroundPalettesTakeOnlyWhatTheForegroundLeft) {
    GdiSession s(DisplayKind::Svga, 8, 8);
    HDC fg_dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HDC bg_dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    std::vector<PALETTEENTRY> many;
    for (int i = 0; i < 236; ++i)
        many.push_back({static_cast<BYTE>(i), 1, 2, 0});
    HPALETTE fg = make_palette(many);
    HPALETTE bg = make_palette({{3, 1, 2, 0}, {250, 250, 5, 0}});
    HPALETTE fg_old = SelectPalette(fg_dc, fg, FALSE);
    HPALETTE bg_old = SelectPalette(bg_dc, bg, TRUE);
    EXPECT_EQ(RealizePalette(fg_dc), 236u);
    // No free entry: the background palette maps to the nearest colours there are.
    EXPECT_EQ(RealizePalette(bg_dc), 0u);
    EXPECT_EQ(GetNearestColor(bg_dc, PALETTEINDEX(0)), RGB(3, 1, 2));
    EXPECT_EQ(GetNearestColor(bg_dc, PALETTEINDEX(1)), RGB(255, 255, 0));

    // Without the statics a palette may use 254 entries, all but black and white.
    EXPECT_EQ(SetSystemPaletteUse(fg_dc, SYSPAL_NOSTATIC), static_cast<UINT>(SYSPAL_STATIC));
    EXPECT_EQ(RealizePalette(bg_dc), 2u);
    PALETTEENTRY e[256];
    GetSystemPaletteEntries(bg_dc, 0, 256, e);
    EXPECT_EQ(e[1].peRed, 3);
    EXPECT_EQ(e[2].peRed, 250);
    EXPECT_EQ(SetSystemPaletteUse(fg_dc, SYSPAL_STATIC), static_cast<UINT>(SYSPAL_NOSTATIC));
    GetSystemPaletteEntries(bg_dc, 0, 256, e);
    EXPECT_EQ(e[1].peRed, 128);

    SelectPalette(fg_dc, fg_old, FALSE);
    SelectPalette(bg_dc, bg_old, FALSE);
    DeleteObject(fg);
    DeleteObject(bg);
    DeleteDC(fg_dc);
    DeleteDC(bg_dc);
}

TEST(Palettes, AnimationChangesWhatTheScreenShowsAndUpdateColorsRemaps) {
    GdiSession s(DisplayKind::Svga, 4, 1);
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HPALETTE pal = make_palette({{100, 0, 0, PC_RESERVED}, {0, 100, 0, 0}});
    HPALETTE old = SelectPalette(dc, pal, FALSE);
    RealizePalette(dc);
    Surface& screen = s.display().surface();
    screen.set(0, 0, 10); // drawn in entry 0's colour
    screen.set(1, 0, 11);
    PALETTEENTRY bright[2] = {{200, 0, 0, 0}, {0, 200, 0, 0}};
    AnimatePalette(pal, 0, 2, bright);
    // The reserved entry changed the hardware at once; the other one is not animated.
    EXPECT_EQ(s.display().colors()[10], (Rgb{200, 0, 0}));
    EXPECT_EQ(s.display().colors()[11], (Rgb{0, 100, 0}));
    PALETTEENTRY got[2];
    GetPaletteEntries(pal, 0, 2, got);
    EXPECT_EQ(got[0].peRed, 200);
    EXPECT_EQ(got[1].peGreen, 100);

    // A new foreground palette takes entry 10 for another colour and frees entry 11;
    // UpdateColors gives the old pixels the nearest colour among the entries in use.
    SelectPalette(dc, old, FALSE);
    HPALETTE other = make_palette({{0, 0, 90, 0}});
    old = SelectPalette(dc, other, FALSE);
    EXPECT_EQ(RealizePalette(dc), 1u);
    EXPECT_EQ(s.display().colors()[10], (Rgb{0, 0, 90}));
    EXPECT_EQ(UpdateColors(dc), 1);
    EXPECT_EQ(screen.get(0, 0), 249u); // red for the old red 200
    EXPECT_EQ(screen.get(1, 0), 2u);   // dark green for the old green 100, not the free entry

    SelectPalette(dc, old, FALSE);
    DeleteObject(pal);
    DeleteObject(other);
    DeleteDC(dc);
}

TEST(Palettes, EntriesResizeAndNearestIndex) {
    GdiSession s;
    HPALETTE pal = make_palette({{0, 0, 0, 0}, {255, 255, 255, 0}, {255, 0, 0, 0}});
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(200, 30, 30)), 2u);
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(200, 200, 200)), 1u);
    PALETTEENTRY blue = {0, 0, 255, 0};
    EXPECT_EQ(SetPaletteEntries(pal, 2, 5, &blue), 1u); // only what the palette holds
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(0, 0, 200)), 2u);
    EXPECT_TRUE(ResizePalette(pal, 5));
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 5u);
    PALETTEENTRY e[5];
    EXPECT_EQ(GetPaletteEntries(pal, 3, 9, e), 2u);
    EXPECT_EQ(e[0].peRed, 0); // new entries are black
    EXPECT_FALSE(ResizePalette(pal, 0));

    LOGPALETTE bad = {0x200, 1, {{0, 0, 0, 0}}};
    EXPECT_EQ(CreatePalette(&bad), 0);
    bad = {0x300, 0, {{0, 0, 0, 0}}};
    EXPECT_EQ(CreatePalette(&bad), 0);
    EXPECT_EQ(CreatePalette(nullptr), 0);
    DeleteObject(pal);
    EXPECT_EQ(GetPaletteEntries(pal, 0, 1, e), 0u);
}

TEST(Colours, NearestColourOfEachDeviceFormat) {
    struct Case {
        DisplayKind kind;
        COLORREF asked;
        COLORREF got;
    } cases[] = {
        {DisplayKind::Vga, RGB(250, 10, 10), RGB(255, 0, 0)},
        {DisplayKind::Vga, RGB(100, 100, 100), RGB(128, 128, 128)},
        {DisplayKind::Svga, RGB(190, 215, 190), RGB(192, 220, 192)},
        {DisplayKind::Svga, RGB(250, 250, 238), RGB(255, 251, 240)},
        {DisplayKind::HiColor, RGB(13, 200, 255), RGB(8, 206, 255)},
        {DisplayKind::HiColor, RGB(255, 255, 255), RGB(255, 255, 255)},
    };
    for (const Case& c : cases) {
        GdiSession s(c.kind, 8, 8);
        HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        EXPECT_EQ(GetNearestColor(dc, c.asked), c.got)
            << display_kind_name(c.kind) << " " << std::hex << c.asked;
        // A memory context holds a monochrome bitmap: drawing colours go by intensity.
        HDC mem = CreateCompatibleDC(dc);
        EXPECT_EQ(GetNearestColor(mem, RGB(200, 200, 200)), RGB(255, 255, 255));
        EXPECT_EQ(GetNearestColor(mem, RGB(40, 200, 40)), RGB(255, 255, 255)); // green is light
        EXPECT_EQ(GetNearestColor(mem, RGB(200, 40, 40)), RGB(0, 0, 0));       // red is dark
        DeleteDC(mem);
        DeleteDC(dc);
    }
}

} // namespace
} // namespace w16::gdi
