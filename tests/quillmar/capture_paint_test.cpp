/*
 * Checks that screen and window captures hold the pixels that are on the screen, and that the
 * paint calls put a picture where they are told and at the right size. The library is called from
 * inside a task through in_task. Captures are read back as a DIB and compared with the display's
 * own surface, while paints go to a memory context and are read with GetPixel. What the library
 * hands back must be freed, since the tests end by requiring a heap with no live blocks.
 */
#include "gdi/display.h"
#include "quillmar_fixture.h"

namespace w16::testing {
namespace {

class CaptureAndPaint : public QuillmarTest {
protected:
    gdi::Display& display() { return automation.session().component<gdi::Display>(); }
};

// Every pixel of a captured bitmap, read back as 8-bit indices, against the screen's own.
void expect_screen_pixels(const Quillmar& q, gdi::Display& display, HBITMAP bitmap, int left,
                          int top) {
    HANDLE dib = q._BITMAPTODIB(bitmap, 0);
    ASSERT_NE(dib, 0);
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    auto* table = reinterpret_cast<RGBQUAD*>(h + 1);
    auto* bits = reinterpret_cast<uint8_t*>(q._FINDDIBBITS(reinterpret_cast<LPSTR>(h)));
    // Rows are padded to whole 32-bit units: a capture 170 wide has (1360 + 31) / 32 = 43 units,
    // so 172 bytes a row.
    int stride = ((h->biWidth * 8 + 31) / 32) * 4;
    int wrong = 0;
    for (int y = 0; y < h->biHeight; ++y)
        for (int x = 0; x < h->biWidth; ++x) {
            // The DIB is stored bottom row first, so screen row y is stored row biHeight - 1 - y.
            // Colours are compared, not indices, because the DIB's table may number them
            // differently from the display's.
            const RGBQUAD& got = table[bits[(h->biHeight - 1 - y) * stride + x]];
            gdi::Rgb want = display.colors()[display.surface().get(left + x, top + y)];
            wrong += got.rgbRed != want.r || got.rgbGreen != want.g || got.rgbBlue != want.b;
        }
    EXPECT_EQ(wrong, 0);
    GlobalUnlock(dib);
    q._DESTROYDIB(dib);
}

TEST_F(CaptureAndPaint, ScreenRectanglesAreClippedToTheScreen) {
    struct Case {
        // The expected sizes follow from a 640 x 480 screen: the second rectangle keeps 640 - 600
        // = 40 columns and 480 - 400 = 80 rows, and the first loses its 10 columns and 10 rows
        // beyond the left and top edges.
        RECT rect;
        int w, h; // 0: nothing
    } cases[] = {{{-10, -10, 100, 50}, 100, 50},
                 {{600, 400, 700, 500}, 40, 80},
                 {{5, 5, 5, 20}, 0, 0},
                 {{5, 20, 40, 20}, 0, 0},
                 // Wholly off the screen: clipped to a negative size, which makes no bitmap,
                 // and never the memory context's own.
                 {{700, 500, 800, 600}, 0, 0},
                 {{-50, -50, -10, -10}, 0, 0}};
    in_task([&](const Quillmar& q) {
        HDC screen = GetDC(0); // something on the screen to capture
        // The blocks run diagonally from (0, 0) to (630, 441), overlapping as they go, so both
        // rectangles that give a picture have a pattern in them. On a plain ground a capture from
        // the wrong place could still match.
        for (int i = 0; i < 64; ++i)
            PatBlt(screen, i * 10, i * 7, 37, 23, i % 2 ? BLACKNESS : DSTINVERT);
        ReleaseDC(0, screen);
        for (const Case& c : cases) {
            RECT r = c.rect;
            HBITMAP bitmap = q._COPYSCREENTOBITMAP(&r);
            HANDLE dib = q._COPYSCREENTODIB(&r);
            if (!c.w) {
                EXPECT_EQ(bitmap, 0);
                EXPECT_EQ(dib, 0);
                continue;
            }
            BITMAP bm{};
            GetObject(bitmap, sizeof bm, &bm);
            EXPECT_EQ(bm.bmWidth, c.w);
            EXPECT_EQ(bm.bmHeight, c.h);
            // The larger of the edge and 0 is the visible corner: -10 becomes 0, and 600 stays.
            expect_screen_pixels(q, display(), bitmap, std::max<int>(r.left, 0),
                                 std::max<int>(r.top, 0));
            auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
            EXPECT_EQ(h->biWidth, c.w);
            EXPECT_EQ(h->biBitCount, 8);
            GlobalUnlock(dib);
            q._DESTROYDIB(dib);
            DeleteObject(bitmap);
        }
    });
    EXPECT_EQ(heap().live_count(), 0u);
}

TEST_F(CaptureAndPaint, WindowAreas) {
    in_task([&](const Quillmar& q) {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.hInstance = current_instance();
        wc.lpszClassName = "CAPTURED";
        RegisterClass(&wc);
        // Partly off the screen to the left and below.
        HWND hwnd = CreateWindow("CAPTURED", "Captured", WS_OVERLAPPEDWINDOW | WS_VISIBLE, -30, 400,
                                 200, 150, 0, 0, current_instance(), nullptr);
        ASSERT_NE(hwnd, 0);
        // Sends a waiting paint message now, so the window is drawn before its pixels are
        // captured.
        UpdateWindow(hwnd);
        RECT outer, client;
        GetWindowRect(hwnd, &outer);
        GetClientRect(hwnd, &client);
        // With its corner at (-30, 400) on a 640 x 480 screen, the 200 x 150 window shows 170
        // columns and 480 - 400 = 80 rows. Codes 1 and 4 both give that size as a DIB, but of the
        // two only code 1 gives a bitmap; codes 0 and 3 give neither. A size of -1 marks the
        // client area, worked out below because it depends on the width of the frame.
        struct Case {
            WORD code;
            int dib_w, dib_h; // 0: refused
            bool bitmap;
        } cases[] = {
            {1, 200 - 30, 80, true}, {4, 200 - 30, 80, false}, {2, -1, -1, true},
            {3, 0, 0, false},        {0, 0, 0, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.code);
            HANDLE dib = q._COPYWINDOWTODIB(hwnd, c.code);
            HBITMAP bitmap = q._COPYWINDOWTOBITMAP(hwnd, c.code);
            EXPECT_EQ(bitmap != 0, c.bitmap);
            if (!c.dib_w) {
                EXPECT_EQ(dib, 0);
            } else {
                ASSERT_NE(dib, 0);
                auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
                POINT corner{0, 0};
                ClientToScreen(hwnd, &corner);
                // The client width less the columns left of the screen. With a client area 192
                // wide starting at x = -26, say, 192 - 26 = 166 columns would remain.
                int w = c.dib_w > 0 ? c.dib_w : client.right - std::max(0, -corner.x);
                int hh = c.dib_h > 0 ? c.dib_h : std::min<int>(480 - corner.y, client.bottom);
                EXPECT_EQ(h->biWidth, w);
                EXPECT_EQ(h->biHeight, hh);
                GlobalUnlock(dib);
                q._DESTROYDIB(dib);
            }
            if (bitmap) {
                expect_screen_pixels(q, display(), bitmap,
                                     c.code == 2 ? std::max<int>(0, outer.left) : 0,
                                     c.code == 2 ? 0 : outer.top);
                DeleteObject(bitmap);
            }
        }
        EXPECT_EQ(q._COPYWINDOWTODIB(0, 1), 0);
        EXPECT_EQ(q._COPYWINDOWTOBITMAP(0, 1), 0);
        DestroyWindow(hwnd);
    });
    EXPECT_EQ(heap().live_count(), 0u);
}

// _PAINTDIB copies when the sizes match (the source y counted from the bottom) and stretches
// otherwise (the source top as given); a palette of 0 leaves the context's own.
TEST_F(CaptureAndPaint, PaintCopiesOrStretches) {
    in_task([&](const Quillmar& q) {
        // 100 x 50, 8 bits: the top 20 rows index 1 (white), the rest index 0 (black).
        HANDLE dib = q._CREATEDIB(100, 50, 8);
        auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
        reinterpret_cast<RGBQUAD*>(h + 1)[1] = {255, 255, 255, 0};
        auto* bits = reinterpret_cast<uint8_t*>(q._FINDDIBBITS(reinterpret_cast<LPSTR>(h)));
        // A row is 100 bytes long because 100 is already a multiple of 4. Only these rows and
        // colour 1 are written; the rest counts on the block starting as zeros.
        for (int row = 30; row < 50; ++row) // bottom-up: rows 30..49 are the top 20
            memset(bits + row * 100, 1, 100);
        GlobalUnlock(dib);

        HDC screen = GetDC(0);
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP target = CreateCompatibleBitmap(screen, 300, 200);
        HGDIOBJ old = SelectObject(mem, target);
        // SelectPalette returns the palette it replaces, so selecting the default one and then
        // putting the old one back is a way to read what mem holds.
        HPALETTE before = SelectPalette(mem, (HPALETTE)GetStockObject(DEFAULT_PALETTE), FALSE);
        SelectPalette(mem, before, FALSE);
        auto is_white = [&](int x, int y) { return GetPixel(mem, x, y) == RGB(255, 255, 255); };

        PatBlt(mem, 0, 0, 300, 200, BLACKNESS);
        // Both rectangles are 100 x 20, so this is the copy. Its source y becomes 50 - 0 - 20 =
        // 30, which picks the white rows 30 to 49.
        RECT dst{10, 10, 110, 30}, src{0, 0, 100, 20};
        // The drawing call's own result: the 50 scan lines it was handed.
        EXPECT_EQ(q._PAINTDIB(mem, &dst, dib, &src, 0), 50);
        EXPECT_TRUE(is_white(10, 10));
        EXPECT_TRUE(is_white(109, 29));
        EXPECT_FALSE(is_white(110, 29));
        EXPECT_FALSE(is_white(10, 30));

        PatBlt(mem, 0, 0, 300, 200, BLACKNESS);
        // Doubling the whole picture turns the 20 white rows into 40, so y = 39 is the last white
        // one.
        RECT big{0, 0, 200, 100}, whole{0, 0, 100, 50};
        EXPECT_TRUE(q._PAINTDIB(mem, &big, dib, &whole, 0));
        EXPECT_TRUE(is_white(0, 0));
        EXPECT_TRUE(is_white(199, 39));
        EXPECT_FALSE(is_white(199, 40));
        EXPECT_FALSE(is_white(200, 10));

        // A stretched source of (0, 0, 100, 20) passes source y 0: the bottom 20 rows (black).
        PatBlt(mem, 0, 0, 300, 200, WHITENESS);
        // The ground is white this time, so the black pixels can only come from the picture, and
        // the white at y = 40 shows that the paint stopped at its edge.
        RECT tall{0, 0, 100, 40};
        EXPECT_TRUE(q._PAINTDIB(mem, &tall, dib, &src, 0));
        EXPECT_FALSE(is_white(50, 0));
        EXPECT_FALSE(is_white(50, 39));
        EXPECT_TRUE(is_white(50, 40));

        HPALETTE now = SelectPalette(mem, before, FALSE);
        EXPECT_EQ(now, before); // untouched by the paints with palette 0
        EXPECT_EQ(q._PAINTDIB(mem, &dst, 0, &src, 0), 0);

        // _PAINTBITMAP the same way with a device bitmap.
        HBITMAP picture = q._DIBTOBITMAP(dib, 0);
        PatBlt(mem, 0, 0, 300, 200, BLACKNESS);
        EXPECT_TRUE(q._PAINTBITMAP(mem, &big, picture, &whole, 0));
        EXPECT_TRUE(is_white(199, 39));
        EXPECT_FALSE(is_white(199, 40));
        DeleteObject(picture);

        // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
        // first.
        SelectObject(mem, old);
        DeleteObject(target);
        DeleteDC(mem);
        ReleaseDC(0, screen);
        q._DESTROYDIB(dib);
    });
    EXPECT_EQ(heap().live_count(), 0u);
}

// A picture painted smaller than it is keeps its colours: each painted pixel takes one of the
// picture's columns, so red and green stripes never merge into a third colour.
TEST_F(CaptureAndPaint, APictureShrunkToPaintKeepsItsColours) {
    in_task([&](const Quillmar& q) {
        HANDLE dib = q._CREATEDIB(200, 10, 8);
        auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
        // RGBQUAD keeps blue first: this is red and the next entry green.
        reinterpret_cast<RGBQUAD*>(h + 1)[0] = {0, 0, 255, 0};
        reinterpret_cast<RGBQUAD*>(h + 1)[1] = {0, 255, 0, 0};
        auto* bits = reinterpret_cast<uint8_t*>(q._FINDDIBBITS(reinterpret_cast<LPSTR>(h)));
        // Rows are 200 bytes with no padding, an even number, so odd and even bytes form whole
        // columns and each painted pixel covers one red and one green.
        for (int i = 0; i < 200 * 10; ++i)
            bits[i] = static_cast<uint8_t>(i % 2);
        GlobalUnlock(dib);
        HBITMAP picture = q._DIBTOBITMAP(dib, 0);

        HDC screen = GetDC(0);
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP target = CreateCompatibleBitmap(screen, 100, 10);
        HGDIOBJ old = SelectObject(mem, target);
        RECT dst{0, 0, 100, 10}, src{0, 0, 200, 10};
        for (bool device_bitmap : {false, true}) {
            SCOPED_TRACE(device_bitmap ? "_PAINTBITMAP" : "_PAINTDIB");
            PatBlt(mem, 0, 0, 100, 10, WHITENESS);
            if (device_bitmap)
                EXPECT_TRUE(q._PAINTBITMAP(mem, &dst, picture, &src, 0));
            else
                EXPECT_TRUE(q._PAINTDIB(mem, &dst, dib, &src, 0));
            int others = 0;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 100; ++x) {
                    COLORREF pixel = GetPixel(mem, x, y);
                    // The ground was white, so a pixel that was never painted counts as wrong,
                    // just as a blended one does.
                    others += pixel != RGB(255, 0, 0) && pixel != RGB(0, 255, 0);
                }
            EXPECT_EQ(others, 0);
        }
        SelectObject(mem, old);
        DeleteObject(target);
        DeleteObject(picture);
        DeleteDC(mem);
        ReleaseDC(0, screen);
        q._DESTROYDIB(dib);
    });
    EXPECT_EQ(heap().live_count(), 0u);
}

} // namespace
} // namespace w16::testing
