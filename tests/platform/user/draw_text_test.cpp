#include "user_fixture.h"

namespace w16::user::testing {
namespace {

class DrawTextTest : public UserFixture {};

TEST_F(DrawTextTest, CalcRectMeasuresLinesBreaksWordsAndDropsPrefixes) {
    start("app", [&] {
        HDC hdc = CreateCompatibleDC(0);
        TEXTMETRIC tm;
        GetTextMetrics(hdc, &tm);
        short one_line = static_cast<short>(LOWORD(GetTextExtent(hdc, "Print Screen", 12)));

        RECT r{0, 0, 1000, 0};
        EXPECT_EQ(DrawText(hdc, "&Print Screen", -1, &r, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
        EXPECT_EQ(r.right, one_line) << "the prefix mark takes no room";

        RECT narrow{0, 0, static_cast<short>(one_line - 1), 0};
        EXPECT_EQ(DrawText(hdc, "Print Screen", -1, &narrow, DT_CALCRECT | DT_WORDBREAK),
                  2 * tm.tmHeight);

        RECT lines{0, 0, 1000, 0};
        EXPECT_EQ(DrawText(hdc, "a\r\nb\nc", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);
        RECT none{0, 0, 1000, 0};
        EXPECT_EQ(DrawText(hdc, "&&", -1, &none, DT_CALCRECT | DT_NOPREFIX), tm.tmHeight);
        EXPECT_EQ(none.right, static_cast<short>(LOWORD(GetTextExtent(hdc, "&&", 2))));
        EXPECT_EQ(DrawText(hdc, nullptr, -1, &none, 0), 0);
        DeleteDC(hdc);
        return 0;
    });
    run();
}

TEST_F(DrawTextTest, CenteredTextStaysInsideItsRectangle) {
    start("app", [&] {
        HDC hdc = CreateCompatibleDC(0);
        HBITMAP bitmap = CreateBitmap(200, 40, 1, 1, nullptr);
        HGDIOBJ old = SelectObject(hdc, bitmap);
        PatBlt(hdc, 0, 0, 200, 40, 0x00FF0062 /* WHITENESS */);
        RECT r{50, 0, 150, 40};
        DrawText(hdc, "Kestra", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        int inside = 0, outside = 0;
        for (short y = 0; y < 40; ++y)
            for (short x = 0; x < 200; ++x)
                if (GetPixel(hdc, x, y) == RGB(0, 0, 0))
                    ++(x >= 50 && x < 150 ? inside : outside);
        EXPECT_GT(inside, 20);
        EXPECT_EQ(outside, 0);
        SelectObject(hdc, old);
        DeleteObject(bitmap);
        DeleteDC(hdc);
        return 0;
    });
    run();
}

} // namespace
} // namespace w16::user::testing

namespace w16::user::testing {
namespace {

TEST_F(DrawTextTest, WordBrokenTextDrawsEveryLine) {
    start("app", [&] {
        HDC hdc = CreateCompatibleDC(0);
        HBITMAP bitmap = CreateBitmap(60, 80, 1, 1, nullptr);
        HGDIOBJ old = SelectObject(hdc, bitmap);
        PatBlt(hdc, 0, 0, 60, 80, 0x00FF0062 /* WHITENESS */);
        TEXTMETRIC tm;
        GetTextMetrics(hdc, &tm);
        RECT r{0, 0, 50, 80};
        EXPECT_EQ(DrawText(hdc, "Office Laser LPT1:", -1, &r, DT_CENTER | DT_WORDBREAK),
                  3 * tm.tmHeight);
        for (int line = 0; line < 3; ++line) {
            int ink = 0;
            for (short y = static_cast<short>(line * tm.tmHeight); y < (line + 1) * tm.tmHeight;
                 ++y)
                for (short x = 0; x < 60; ++x)
                    if (GetPixel(hdc, x, y) == RGB(0, 0, 0))
                        ++ink;
            EXPECT_GT(ink, 5) << "line " << line;
        }
        SelectObject(hdc, old);
        DeleteObject(bitmap);
        DeleteDC(hdc);
        return 0;
    });
    run();
}

} // namespace
} // namespace w16::user::testing
