#include "user_fixture.h"

#include <string>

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

short width_of(HDC hdc, const char* text) {
    return static_cast<short>(LOWORD(GetTextExtent(hdc, text, static_cast<short>(strlen(text)))));
}

// A 200 x 100 white monochrome bitmap in a memory DC, for the drawing cases.
struct Canvas {
    Canvas() : dc(CreateCompatibleDC(0)), bitmap(CreateBitmap(200, 100, 1, 1, nullptr)) {
        old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, 200, 100, 0x00FF0062 /* WHITENESS */);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Black pixels in device columns [left, right) and rows [top, bottom).
    int ink(int left, int top, int right, int bottom) const {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                n += GetPixel(dc, static_cast<short>(x), static_cast<short>(y)) == RGB(0, 0, 0);
        return n;
    }
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

// DT_CALCRECT as Windows answers it: the height (negative where y runs up the page, since the
// lines then go towards smaller y) and the rectangle that holds the text.
TEST_F(DrawTextTest, CalcRectTable) {
    struct Case {
        const char* name;
        const char* text;
        short count;
        UINT format;
        short map_mode;
        int lines;            // the answer in line heights; the bottom moves as far
        const char* measured; // the text whose width the rectangle takes, or null: unchanged
        int tab_chars;        // a tab of this many average characters stands before `measured`
    };
    const Case cases[] = {
        {"CountZeroChangesNothing", "Kestra", 0, DT_CALCRECT, MM_TEXT, 0, nullptr, 0},
        {"EmptyStringIsAnEmptyRectangle", "", -1, DT_CALCRECT, MM_TEXT, 0, "", 0},
        {"CountCutsTheText", "Kestra", 3, DT_CALCRECT | DT_SINGLELINE, MM_TEXT, 1, "Kes", 0},
        {"UpwardYGoesBelowTheTop", "Kestra", -1, DT_CALCRECT | DT_SINGLELINE, MM_LOMETRIC, -1,
         "Kestra", 0},
        {"UpwardYTwoLines", "ab\r\nKestra", -1, DT_CALCRECT, MM_LOMETRIC, -2, "Kestra", 0},
        {"TabsOfEightCharacters", "a\tb", -1, DT_CALCRECT | DT_EXPANDTABS, MM_TEXT, 1, "b", 8},
        // With DT_TABSTOP the high byte is the tab's size: 4 there is no DT_CALCRECT, so the
        // text is drawn and the rectangle stays.
        {"TabStopsSizeIsNoFlag", "a\tb", -1, DT_EXPANDTABS | DT_TABSTOP | (4 << 8), MM_TEXT, 1,
         nullptr, 0},
        {"UnexpandedTabIsACharacter", "a\tb", -1, DT_CALCRECT, MM_TEXT, 1, "a\tb", 0},
    };
    start("app", [&] {
        HDC hdc = CreateCompatibleDC(0);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SetMapMode(hdc, c.map_mode);
            TEXTMETRIC tm;
            GetTextMetrics(hdc, &tm);
            const RECT before{5, 5, 1000, 900};
            RECT r = before;
            EXPECT_EQ(DrawText(hdc, c.text, c.count, &r, c.format), c.lines * tm.tmHeight);
            if (!c.measured) {
                EXPECT_EQ(r.left, before.left);
                EXPECT_EQ(r.right, before.right);
                EXPECT_EQ(r.bottom, before.bottom);
                continue;
            }
            int width = width_of(hdc, c.measured) + c.tab_chars * tm.tmAveCharWidth;
            EXPECT_EQ(r.left, before.left);
            EXPECT_EQ(r.top, before.top);
            EXPECT_EQ(r.right, before.left + width);
            EXPECT_EQ(r.bottom, before.top + c.lines * tm.tmHeight);
        }
        DeleteDC(hdc);
        return 0;
    });
    run();
}

TEST_F(DrawTextTest, WhereYRunsUpwardTheLinesGoDownThePage) {
    start("app", [&] {
        Canvas canvas;
        SetMapMode(canvas.dc, MM_LOMETRIC);
        TEXTMETRIC tm;
        GetTextMetrics(canvas.dc, &tm);
        RECT r{0, 0, 1000, -1000};
        EXPECT_EQ(DrawText(canvas.dc, "MMM\r\nMMM", -1, &r, DT_LEFT), -2 * tm.tmHeight);
        POINT lines[3] = {{0, 0},
                          {0, static_cast<short>(-tm.tmHeight)},
                          {0, static_cast<short>(-2 * tm.tmHeight)}};
        LPtoDP(canvas.dc, lines, 3);
        SetMapMode(canvas.dc, MM_TEXT);
        EXPECT_GT(canvas.ink(0, lines[0].y, 200, lines[1].y), 10) << "the first line";
        EXPECT_GT(canvas.ink(0, lines[1].y, 200, lines[2].y), 10) << "the second line";
        return 0;
    });
    run();
}

// TabbedTextOut and GetTabbedTextExtent pack the width in the low word and the height in the
// high one; the tabs stop at the positions given, measured from the origin, and past the last
// of them every eight average characters.
TEST_F(DrawTextTest, TabbedExtentTable) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<short> stops;
        short x;      // where TabbedTextOut starts
        short origin; // where its tab stops are measured from
        // The expected width: the tab stop the last tab reaches (from the origin), then the
        // text after it; -1 for the default stops.
        int last_stop;
        const char* tail;
    };
    const Case cases[] = {
        {"NoTab", "Kestra", {}, 0, 0, 0, "Kestra"},
        {"DefaultStops", "a\tb", {}, 0, 0, -1, "b"},
        {"OneValueIsTheInterval", "a\tb\tc", {40}, 0, 0, 80, "c"},
        {"EveryStop", "a\tb\tc", {30, 70}, 0, 0, 70, "c"},
        {"StopsOutOfOrderArePassedOver", "a\tb", {30, 20, 70}, 0, 0, 30, "b"},
        {"OriginLeftOfTheStart", "a\tb", {50}, 20, 0, 50, "b"},
        {"OriginAtTheStart", "a\tb", {50}, 20, 20, 50, "b"},
    };
    start("app", [&] {
        Canvas canvas;
        HDC hdc = canvas.dc;
        TEXTMETRIC tm;
        GetTextMetrics(hdc, &tm);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            int stop = c.last_stop < 0 ? 8 * tm.tmAveCharWidth : c.last_stop;
            int width = stop + width_of(hdc, c.tail) - (c.x - c.origin);
            if (c.last_stop == 0)
                width = width_of(hdc, c.tail);
            const short* stops = c.stops.empty() ? nullptr : c.stops.data();
            short count = static_cast<short>(c.stops.size());
            short length = static_cast<short>(strlen(c.text));
            LONG drawn = TabbedTextOut(hdc, c.x, 0, c.text, length, count, stops, c.origin);
            EXPECT_EQ(LOWORD(drawn), width);
            EXPECT_EQ(HIWORD(drawn), tm.tmHeight);
            if (c.x == c.origin) {
                EXPECT_EQ(GetTabbedTextExtent(hdc, c.text, length, count, stops),
                          static_cast<DWORD>(drawn));
            }
        }
        short one = 40;
        // Past the last stop the tabs fall every eight average characters from the origin.
        short two[2] = {30, 60};
        int eight = 8 * tm.tmAveCharWidth;
        EXPECT_EQ(LOWORD(GetTabbedTextExtent(hdc, "a\tb\tc\td", 7, 2, two)),
                  (60 + width_of(hdc, "c")) / eight * eight + eight + width_of(hdc, "d"));
        EXPECT_EQ(GetTabbedTextExtent(hdc, "Kestra", 0, 1, &one), 0u);
        EXPECT_EQ(TabbedTextOut(hdc, 0, 0, nullptr, 4, 1, &one, 0), 0);
        return 0;
    });
    run();
}

TEST_F(DrawTextTest, TabbedTextOutDrawsAtTheStopAndFillsTheGapWhenOpaque) {
    start("app", [&] {
        Canvas canvas;
        short stop = 60;
        SetBkMode(canvas.dc, TRANSPARENT);
        TabbedTextOut(canvas.dc, 0, 0, "\tMM", 3, 1, &stop, 0);
        EXPECT_EQ(canvas.ink(0, 0, 60, 40), 0) << "nothing before the stop";
        EXPECT_GT(canvas.ink(60, 0, 200, 40), 10) << "the text at the stop";

        PatBlt(canvas.dc, 0, 0, 200, 100, 0x00FF0062 /* WHITENESS */);
        SetBkMode(canvas.dc, OPAQUE);
        SetBkColor(canvas.dc, RGB(0, 0, 0));
        SetTextColor(canvas.dc, RGB(255, 255, 255));
        TEXTMETRIC tm;
        GetTextMetrics(canvas.dc, &tm);
        TabbedTextOut(canvas.dc, 0, 0, "\tMM", 3, 1, &stop, 0);
        EXPECT_EQ(canvas.ink(0, 0, 60, tm.tmHeight), 60 * tm.tmHeight) << "the tab's room";
        EXPECT_EQ(canvas.ink(0, tm.tmHeight, 200, 100), 0) << "nothing below the line";

        // With TA_UPDATECP the text starts at the current position and leaves it at its end.
        SetTextAlign(canvas.dc, TA_UPDATECP);
        MoveTo(canvas.dc, 10, 50);
        LONG size = TabbedTextOut(canvas.dc, 0, 0, "a\tb", 3, 1, &stop, 0);
        DWORD at = GetCurrentPosition(canvas.dc);
        EXPECT_EQ(LOWORD(at), 10 + LOWORD(size));
        EXPECT_EQ(HIWORD(at), 50);
        return 0;
    });
    run();
}

} // namespace
} // namespace w16::user::testing
