/*
 * Checks who may use the clipboard and how long its contents last: one opener at a time, data that
 * outlives the task that set it, and formats promised by a window that then goes. The tests start
 * tasks that make windows and fill the clipboard, and run() lets them proceed until they wait or
 * end; the test then inspects the clipboard from outside. A block given to SetClipboardData
 * belongs to the clipboard from then on, so the tests don't free it.
 */
#include "user_fixture.h"

#include <cstring>

#include "gdi/gdi_object.h"
#include "kernel/global_heap.h"

namespace w16::user::testing {
namespace {

class ClipboardTest : public UserFixture {
protected:
    // Counts the blocks of the whole session, so it is useful only as a difference from an earlier
    // count.
    size_t live_blocks() { return session().component<GlobalHeap>().live_count(); }
};

// Allocates one byte more than the text for its terminator and unlocks the block before returning
// it. The caller owns the block until the clipboard takes it.
HGLOBAL text_block(const char* text) {
    HGLOBAL block =
        GlobalAlloc(0x0002 /* GMEM_MOVEABLE */, static_cast<DWORD>(std::strlen(text) + 1));
    std::strcpy(static_cast<char*>(GlobalLock(block)), text);
    GlobalUnlock(block);
    return block;
}

TEST_F(ClipboardTest, OneWindowAtATimeAndDataOutlivesItsTask) {
    HWND first = 0, second = 0;
    // Starts as true, so the test also fails if the second task never gets to try.
    bool second_opened = true;
    bool release = false;
    start("first", [&] {
        first = make_window("First", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
        EXPECT_TRUE(OpenClipboard(first));
        EmptyClipboard();
        SetClipboardData(CF_TEXT, text_block("kept"));
        // Waits with the clipboard still open, so the second task's attempt meets one that is
        // taken.
        pump([&] { return release; });
        CloseClipboard();
        return 0;
    });
    start("second", [&] {
        second = make_window("Second", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
        second_opened = OpenClipboard(second);
        pump();
        return 0;
    });
    run();
    EXPECT_FALSE(second_opened);
    EXPECT_EQ(GetOpenClipboardWindow(), first);
    release = true;
    // WM_NULL asks for nothing; it wakes the waiting task so that it sees release.
    PostMessage(first, WM_NULL, 0, 0);
    run(); // the first task ends
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    ASSERT_TRUE(OpenClipboard(0));
    HGLOBAL data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, 0);
    EXPECT_STREQ(static_cast<char*>(GlobalLock(data)), "kept");
    GlobalUnlock(data);
    CloseClipboard();
}

TEST_F(ClipboardTest, EmptyClipboardFreesWhatItHeldAndNoFormatIsMadeFromAnother) {
    size_t before = 0;
    start("app", [&] {
        HWND w = make_window("W", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
        // Taken after the window exists, so blocks needed to make it don't count.
        before = live_blocks();
        OpenClipboard(w);
        EmptyClipboard();
        HGLOBAL dib = GlobalAlloc(0x0002, 64);
        SetClipboardData(CF_DIB, dib);
        SetClipboardData(CF_TEXT, text_block("x"));
        HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        SetClipboardData(CF_BITMAP, CreateCompatibleBitmap(screen, 8, 8));
        DeleteDC(screen);
        // Enumeration follows the order of setting and ends with 0. A bitmap made from the DIB, or
        // the reverse, would show as an extra entry.
        EXPECT_EQ(EnumClipboardFormats(0), UINT(CF_DIB));
        EXPECT_EQ(EnumClipboardFormats(CF_DIB), UINT(CF_TEXT));
        EXPECT_EQ(EnumClipboardFormats(CF_TEXT), UINT(CF_BITMAP));
        EXPECT_EQ(EnumClipboardFormats(CF_BITMAP), 0u);
        EmptyClipboard();
        SetClipboardData(CF_DIB, GlobalAlloc(0x0002, 64));
        CloseClipboard();
        return 0;
    });
    run();
    // The first DIB and the text were freed by the second EmptyClipboard, as was the bitmap, which
    // is counted separately below.
    EXPECT_EQ(live_blocks(), before + 1); // only the last DIB
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_EQ(CountClipboardFormats(), 1);
    EXPECT_EQ(gdi::count_live_objects(session(), HandleKind::Bitmap), 0u);
    // Without the clipboard open, nothing can be set or read.
    EXPECT_EQ(SetClipboardData(CF_TEXT, 0x1234), 0);
    EXPECT_EQ(GetClipboardData(CF_DIB), 0);
    EXPECT_FALSE(EmptyClipboard());
}

// An owner that offered formats to render later: going with DestroyWindow it renders what it
// will (WM_RENDERALLFORMATS, before its WM_DESTROY) and what it left unrendered goes with it;
// an owner whose task ends renders nothing more, and its promises go.
TEST_F(ClipboardTest, AGoingOwnersUnrenderedFormatsGoWithIt) {
    for (bool destroyed : {true, false}) {
        trace().clear();
        std::vector<UINT> order;
        // Set anew in each round, because the handlers write to that round's own order vector.
        trace().handlers[WM_RENDERALLFORMATS] = [&](HWND hwnd, UINT, WPARAM,
                                                    LPARAM) -> std::optional<LRESULT> {
            order.push_back(WM_RENDERALLFORMATS);
            OpenClipboard(hwnd);
            // Only the text is rendered; the DIB is left as a promise on purpose.
            SetClipboardData(CF_TEXT, text_block("rendered"));
            CloseClipboard();
            return 0;
        };
        trace().handlers[WM_DESTROY] = [&](HWND, UINT, WPARAM, LPARAM) -> std::optional<LRESULT> {
            order.push_back(WM_DESTROY);
            return 0;
        };
        HWND owner = 0;
        start("owner", [&] {
            owner = make_window("Owner", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
            OpenClipboard(owner);
            EmptyClipboard();
            // A null handle promises the format without supplying its data.
            SetClipboardData(CF_TEXT, 0);
            SetClipboardData(CF_DIB, 0);
            CloseClipboard();
            // In the other round the task returns with its window still there, and the window goes
            // with the task.
            if (destroyed)
                DestroyWindow(owner);
            return 0;
        });
        run();
        EXPECT_FALSE(IsWindow(owner));
        if (destroyed) {
            EXPECT_EQ(order, (std::vector<UINT>{WM_RENDERALLFORMATS, WM_DESTROY}));
            // The rendered text stays although its owner is gone; the DIB promise does not.
            EXPECT_EQ(CountClipboardFormats(), 1);
            ASSERT_TRUE(OpenClipboard(0));
            HGLOBAL data = GetClipboardData(CF_TEXT);
            ASSERT_NE(data, 0);
            EXPECT_STREQ(static_cast<char*>(GlobalLock(data)), "rendered");
            GlobalUnlock(data);
            EXPECT_EQ(GetClipboardOwner(), 0);
            CloseClipboard();
        } else {
            EXPECT_TRUE(order.empty());
            EXPECT_EQ(CountClipboardFormats(), 0);
        }
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    }
}

} // namespace
} // namespace w16::user::testing
