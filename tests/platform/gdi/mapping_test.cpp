// Mapping modes: the fixed modes, the scalable modes with their extents, coordinate conversion
// both ways, and drawing through a transform.
#include <gtest/gtest.h>

#include "gdi/mapping.h"
#include "platform/gdi/gdi_session.h"
#include "w16/api_gdi.h"

namespace w16::gdi {
namespace {

using testing::GdiSession;

POINT to_device(HDC dc, short x, short y) {
    POINT p{x, y};
    EXPECT_TRUE(LPtoDP(dc, &p, 1));
    return p;
}

TEST(Mapping, FixedModesScaleByTheirUnitsPerInchWithYUpwards) {
    GdiSession s;
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    struct Case {
        short mode;
        short logical; // one inch
    } cases[] = {{MM_LOMETRIC, 254},
                 {MM_HIMETRIC, 2540},
                 {MM_LOENGLISH, 100},
                 {MM_HIENGLISH, 1000},
                 {MM_TWIPS, 1440}};
    for (const Case& c : cases) {
        SetMapMode(dc, c.mode);
        EXPECT_EQ(GetMapMode(dc), c.mode);
        POINT p = to_device(dc, c.logical, c.logical);
        EXPECT_EQ(p.x, 96) << c.mode;
        EXPECT_EQ(p.y, -96) << c.mode;
        // The extents of a fixed mode cannot be changed.
        DWORD ext = GetWindowExt(dc);
        SetWindowExt(dc, 7, 7);
        EXPECT_EQ(GetWindowExt(dc), ext);
    }
    EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TWIPS);
    POINT p = to_device(dc, 123, -45);
    EXPECT_EQ(p.x, 123);
    EXPECT_EQ(p.y, -45);
    EXPECT_EQ(SetMapMode(dc, 9), 0); // no such mode: nothing changes
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);
    DeleteDC(dc);
}

// The fixed modes' extents are the device's size in the mode's units onto its pixels, y up:
// a 640x480 display of 169x127 mm.
TEST(Mapping, FixedModesHaveTheDevicesSizeAsTheirExtents) {
    GdiSession s;
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_EQ(GetDeviceCaps(dc, HORZSIZE), 169);
    ASSERT_EQ(GetDeviceCaps(dc, VERTSIZE), 127);
    struct Case {
        short mode;
        short window_x, window_y;
    } cases[] = {{MM_LOMETRIC, 1690, 1270}, {MM_HIMETRIC, 16900, 12700},
                 {MM_LOENGLISH, 665, 500},  {MM_HIENGLISH, 6654, 5000},
                 {MM_TWIPS, 9581, 7200},    {MM_ISOTROPIC, 1690, 1270}};
    for (const Case& c : cases) {
        SetMapMode(dc, MM_TEXT);
        SetMapMode(dc, c.mode);
        EXPECT_EQ(GetWindowExt(dc), static_cast<DWORD>(MAKELONG(c.window_x, c.window_y))) << c.mode;
        DWORD viewport = GetViewportExt(dc);
        if (c.mode == MM_ISOTROPIC) // a logical unit squared on the display's square pixels
            EXPECT_EQ(viewport, static_cast<DWORD>(MAKELONG(639, -480))) << c.mode;
        else
            EXPECT_EQ(viewport, static_cast<DWORD>(MAKELONG(640, -480))) << c.mode;
    }
    DeleteDC(dc);
}

TEST(Mapping, AnisotropicStretchesTheWindowOntoTheViewport) {
    GdiSession s;
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 100, 100);
    SetViewportExt(dc, 200, 50);
    EXPECT_EQ(SetWindowOrg(dc, 10, 20), 0u);
    EXPECT_EQ(SetViewportOrg(dc, 5, 6), 0u);
    POINT p = to_device(dc, 60, 120);
    EXPECT_EQ(p.x, 105); // (60 - 10) * 2 + 5
    EXPECT_EQ(p.y, 56);  // (120 - 20) / 2 + 6
    POINT back = p;
    DPtoLP(dc, &back, 1);
    EXPECT_EQ(back.x, 60);
    EXPECT_EQ(back.y, 120);
    EXPECT_EQ(GetViewportExt(dc), static_cast<DWORD>(MAKELONG(200, 50)));
    EXPECT_EQ(GetWindowOrg(dc), static_cast<DWORD>(MAKELONG(10, 20)));

    // Offsets and scales return the previous value.
    EXPECT_EQ(OffsetWindowOrg(dc, -10, -20), static_cast<DWORD>(MAKELONG(10, 20)));
    EXPECT_EQ(ScaleViewportExt(dc, 1, 2, 4, 1), static_cast<DWORD>(MAKELONG(200, 50)));
    EXPECT_EQ(GetViewportExt(dc), static_cast<DWORD>(MAKELONG(100, 200)));
    EXPECT_EQ(ScaleWindowExt(dc, 1, 0, 1, 1), 0u); // a zero denominator is refused
    EXPECT_EQ(SetViewportExt(dc, 0, 5), 0u);       // so is a zero extent
    EXPECT_EQ(GetViewportExt(dc), static_cast<DWORD>(MAKELONG(100, 200)));
    DeleteDC(dc);
}

TEST(Mapping, IsotropicKeepsTheAspectByShrinkingOneViewportExtent) {
    GdiSession s;
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    SetMapMode(dc, MM_ISOTROPIC);
    SetWindowExt(dc, 100, 100);
    SetViewportExt(dc, 200, -50);
    EXPECT_EQ(GetViewportExt(dc), static_cast<DWORD>(MAKELONG(50, -50)));
    POINT p = to_device(dc, 100, 100);
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, -50);
    // A wide window in a square viewport keeps the width and shrinks the height.
    SetWindowExt(dc, 400, 100);
    SetViewportExt(dc, 300, 300);
    EXPECT_EQ(GetViewportExt(dc), static_cast<DWORD>(MAKELONG(300, 75)));
    DeleteDC(dc);
}

TEST(Mapping, BlitsAndClipRectanglesGoThroughTheTransform) {
    GdiSession s(DisplayKind::Svga, 40, 40);
    Surface& screen = s.display().surface();
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExt(dc, 1, 1);
    SetViewportExt(dc, 3, 2);
    SetViewportOrg(dc, 1, 1);
    ASSERT_TRUE(PatBlt(dc, 2, 3, 4, 5, WHITENESS));
    RECT box;
    IntersectClipRect(dc, 0, 0, 5, 5);
    GetClipBox(dc, &box);
    EXPECT_EQ(box.right, 5);
    EXPECT_EQ(box.bottom, 5);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            bool in = x >= 7 && x < 19 && y >= 7 && y < 17; // (2,3)-(6,8) scaled by 3 and 2
            ASSERT_EQ(screen.get(x, y), in ? 255u : 0u) << x << "," << y;
        }
    DeleteDC(dc);
}

TEST(Mapping, MulDivRoundsHalvesAwayFromZero) {
    EXPECT_EQ(mul_div(1, 1, 2), 1);
    EXPECT_EQ(mul_div(-1, 1, 2), -1);
    EXPECT_EQ(mul_div(1, 1, 3), 0);
    EXPECT_EQ(mul_div(5, 3, -2), -8);
    EXPECT_EQ(mul_div(30000, 30000, 30000), 30000); // no overflow in the product
}

} // namespace
} // namespace w16::gdi
