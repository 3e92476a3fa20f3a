#include <gtest/gtest.h>

#include <cstring>

#include "control_test_session.h"

namespace w16::user::testing {
namespace {

// The hidden control that prints text: a child of 0 x 0 pixels with both scroll bars.
constexpr DWORD kPrintStyle =
    WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE;

class HiddenEdit : public ::testing::Test {
protected:
    // Runs `body` with the control made and destroys both afterwards.
    void run(std::function<void(HWND)> body) {
        ui.start([&] {
            HWND parent = make_logging_window();
            HWND edit =
                CreateWindow("Edit", "", kPrintStyle, 0, 0, 0, 0, parent, 50, kInstance, nullptr);
            ASSERT_TRUE(edit);
            body(edit);
            DestroyWindow(edit);
            DestroyWindow(parent);
        });
        EXPECT_EQ(ui.live_local_blocks(), 0u);
    }

    HLOCAL text_block(const char* text) {
        size_t size = std::strlen(text) + 1;
        HLOCAL block = LocalAlloc(LMEM_MOVEABLE, static_cast<UINT>(size));
        std::memcpy(LocalLock(block), text, size);
        LocalUnlock(block);
        return block;
    }

    UiSession ui;
};

TEST_F(HiddenEdit, LinesEndOnlyAtCarriageReturnLineFeed) {
    run([&](HWND edit) {
        EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 1); // empty: one line
        SetWindowText(edit, "one\ntwo\nthree");
        EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 1);
        SetWindowText(edit, "one\r\ntwo\r\n");
        EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 3);
        EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 1, 0), 5);
        EXPECT_EQ(SendMessage(edit, EM_LINELENGTH, 5, 0), 3);
        EXPECT_EQ(SendMessage(edit, EM_LINEFROMCHAR, 9, 0), 1);
        // A long line stays one line: with a horizontal scroll bar nothing wraps.
        std::string wide(500, 'x');
        SetWindowText(edit, wide.c_str());
        EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 1);
    });
}

TEST_F(HiddenEdit, GetLineCopiesAtMostTheCountAndAddsNoTerminator) {
    run([&](HWND edit) {
        SetWindowText(edit, "Kestra prints\r\nab");
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        *reinterpret_cast<WORD*>(buffer) = 6;
        EXPECT_EQ(SendMessage(edit, EM_GETLINE, 0, reinterpret_cast<LPARAM>(buffer)), 6);
        EXPECT_EQ(std::string(buffer, 7), "Kestra#");
        std::memset(buffer, '#', sizeof buffer);
        *reinterpret_cast<WORD*>(buffer) = 20;
        EXPECT_EQ(SendMessage(edit, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buffer)), 2);
        EXPECT_EQ(std::string(buffer, 3), "ab#");
        EXPECT_EQ(SendMessage(edit, EM_GETLINE, 2, reinterpret_cast<LPARAM>(buffer)), 0);
    });
}

TEST_F(HiddenEdit, SetHandleLendsTheProgramsBufferAndGetHandleGivesItBack) {
    run([&](HWND edit) {
        HLOCAL own = static_cast<HLOCAL>(SendMessage(edit, EM_GETHANDLE, 0, 0));
        ASSERT_NE(own, 0);
        HLOCAL lent = text_block("first\r\nsecond\r\nthird");
        SendMessage(edit, EM_SETHANDLE, lent, 0);
        EXPECT_EQ(SendMessage(edit, EM_GETHANDLE, 0, 0), lent);
        EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 3);
        char buffer[16] = {};
        *reinterpret_cast<WORD*>(buffer) = 15;
        EXPECT_EQ(SendMessage(edit, EM_GETLINE, 2, reinterpret_cast<LPARAM>(buffer)), 5);
        EXPECT_EQ(std::string(buffer, 5), "third");
        // A handle that is no block of the heap changes nothing.
        SendMessage(edit, EM_SETHANDLE, 0x7777, 0);
        EXPECT_EQ(SendMessage(edit, EM_GETHANDLE, 0, 0), lent);
        EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 3);
        // The control's own buffer comes back before it goes; the program frees what it lent.
        SendMessage(edit, EM_SETHANDLE, own, 0);
        EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 1);
        EXPECT_EQ(LocalFree(lent), 0);
    });
}

TEST_F(HiddenEdit, ATextTooLargeForTheLocalHeapIsRefusedAndTheOldOneKept) {
    run([&](HWND edit) {
        SetWindowText(edit, "kept");
        // Most of the heap goes to another block first.
        HLOCAL filler = LocalAlloc(LMEM_MOVEABLE, 50000);
        ASSERT_NE(filler, 0);
        std::string big(20000, 'a');
        EXPECT_FALSE(SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(big.c_str())));
        char buffer[16];
        GetWindowText(edit, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, "kept");
        LocalFree(filler);
        EXPECT_TRUE(SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(big.c_str())));
    });
}

TEST(EditField, KeyboardEditingSelectionUndoAndClipboard) {
    UiSession ui;
    HWND edit = 0;
    ui.start([&] {
        HWND parent = make_logging_window();
        edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10,
                            200, 24, parent, 101, kInstance, nullptr);
        SetFocus(edit);
        run_message_loop();
    });
    for (char c : std::string("HELLO"))
        ui.key(static_cast<uint8_t>(c));
    char text[32];
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "hello");
    ui.key(VK_BACK);
    ui.key(VK_HOME);
    ui.key(VK_DELETE);
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "ell");
    EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 2));
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELRESULT(0, 2));
    SendMessage(edit, WM_CUT, 0, 0);
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "l");
    ui.key(VK_END);
    SendMessage(edit, WM_PASTE, 0, 0);
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "lel");
    EXPECT_TRUE(SendMessage(edit, EM_CANUNDO, 0, 0));
    SendMessage(edit, EM_UNDO, 0, 0);
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "l");
    SendMessage(edit, EM_LIMITTEXT, 3, 0);
    for (char c : std::string("ABCDE"))
        ui.key(static_cast<uint8_t>(c));
    GetWindowText(edit, text, sizeof text);
    EXPECT_EQ(std::strlen(text), 3u);
    PostMessage(GetParent(edit), WM_CLOSE, 0, 0);
    ui.idle();
    OpenClipboard(0);
    EmptyClipboard();
    CloseClipboard();
}

// Two rows of the system font, and no automatic scrolling: a third line is refused when typed,
// though a program may still put any text in.
TEST(EditBox, AMultiLineBoxWithoutAutoScrollTakesOnlyTheLinesItShows) {
    UiSession ui;
    HWND edit = 0;
    ui.start([&] {
        HWND parent = make_logging_window();
        TEXTMETRIC tm{};
        HDC dc = GetDC(0);
        GetTextMetrics(dc, &tm);
        ReleaseDC(0, dc);
        edit =
            CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 10, 10, 200,
                         static_cast<short>(2 * tm.tmHeight + 2), parent, 101, kInstance, nullptr);
        SetFocus(edit);
        run_message_loop();
    });
    ui.key('A');
    ui.key(VK_RETURN);
    ui.key('B');
    ui.key(VK_RETURN);
    ui.key('C');
    char text[32];
    GetWindowText(edit, text, sizeof text);
    // The second line break did not go in; the letter after it joins the second line.
    EXPECT_STREQ(text, "a\r\nbc");
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 2);
    SetWindowText(edit, "1\r\n2\r\n3\r\n4");
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 4);
    PostMessage(GetParent(edit), WM_CLOSE, 0, 0);
    ui.idle();
}

TEST(EditBox, TabsStopWhereTheProgramSetsThem) {
    UiSession ui;
    HWND edit = 0;
    ui.start([&] {
        HWND parent = make_logging_window();
        edit = CreateWindow("EDIT", "a\tb", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL,
                            10, 10, 250, 40, parent, 101, kInstance, nullptr);
        SetFocus(edit);
        run_message_loop();
    });
    int base = LOWORD(GetDialogBaseUnits());
    RECT format{};
    SendMessage(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    auto caret_after_tab = [&] {
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(2, 2));
        POINT p{};
        GetCaretPos(&p);
        return p.x - format.left;
    };
    EXPECT_EQ(caret_after_tab(), 32 * base / 4); // every 32 dialog units by default
    short every = 12;
    EXPECT_TRUE(SendMessage(edit, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&every)));
    EXPECT_EQ(caret_after_tab(), 12 * base / 4);
    short stops[2] = {50, 60};
    SendMessage(edit, EM_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
    EXPECT_EQ(caret_after_tab(), 50 * base / 4);
    PostMessage(GetParent(edit), WM_CLOSE, 0, 0);
    ui.idle();
}

TEST(EditBox, FormattedLinesMarkWhereTheControlWrapped) {
    UiSession ui;
    HWND edit = 0;
    ui.start([&] {
        HWND parent = make_logging_window();
        HDC dc = GetDC(0);
        short width = static_cast<short>(LOWORD(GetTextExtent(dc, "aaaa bb", 7)));
        ReleaseDC(0, dc);
        // Wide enough for a word and a blank, not for two words.
        edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 10, 10,
                            static_cast<short>(width + 2), 200, parent, 101, kInstance, nullptr);
        run_message_loop();
    });
    SetWindowText(edit, "aaaa bbbb\r\ncc");
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 3);
    char text[64];
    EXPECT_TRUE(SendMessage(edit, EM_FMTLINES, TRUE, 0));
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "aaaa \r\r\nbbbb\r\ncc");
    EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 3);
    // The block a program takes holds the same.
    HLOCAL block = static_cast<HLOCAL>(SendMessage(edit, EM_GETHANDLE, 0, 0));
    ui.start([&] {
        EXPECT_STREQ(static_cast<const char*>(LocalLock(block)), "aaaa \r\r\nbbbb\r\ncc");
        LocalUnlock(block);
    });
    SendMessage(edit, EM_FMTLINES, FALSE, 0);
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "aaaa bbbb\r\ncc");
    PostMessage(GetParent(edit), WM_CLOSE, 0, 0);
    ui.idle();
}

// What the parent hears and what the control holds after one message, as Windows answers: the
// limit holds for EM_REPLACESEL too, a field that does not scroll takes what its width shows,
// and WM_SETTEXT tells the parent of a single-line field's new text only.
TEST(EditMessages, NotificationsAndLimitsTable) {
    struct Case {
        const char* name;
        DWORD style;
        short width;
        std::function<void(HWND)> setup;
        std::function<void(HWND)> action;
        const char* text; // what the control holds afterwards; null: what fits the field
        std::vector<std::string> heard;
    };
    auto set = [](const char* text) { return [text](HWND edit) { SetWindowText(edit, text); }; };
    auto replace = [](const char* text) {
        return [text](HWND edit) {
            SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
        };
    };
    auto limit = [](WPARAM n) { return [n](HWND edit) { SendMessage(edit, EM_LIMITTEXT, n, 0); }; };
    // "12345" at its limit of 5, with [from, to) selected.
    auto full = [](WORD from, WORD to) {
        return [from, to](HWND edit) {
            SetWindowText(edit, "12345");
            SendMessage(edit, EM_LIMITTEXT, 5, 0);
            SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(from, to));
        };
    };
    const std::string update = "WM_COMMAND 7/" + std::to_string(EN_UPDATE);
    const std::string change = "WM_COMMAND 7/" + std::to_string(EN_CHANGE);
    const std::string max = "WM_COMMAND 7/" + std::to_string(EN_MAXTEXT);
    constexpr DWORD kField = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
    constexpr DWORD kBox = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL;
    const Case cases[] = {
        {"SetTextOfAFieldTells", kField, 200, nullptr, set("Kestra"), "Kestra", {update, change}},
        {"SetTextOfABoxTellsNothing", kBox, 200, nullptr, set("Kestra"), "Kestra", {}},
        {"SetTextIgnoresTheLimit",
         kField,
         200,
         limit(3),
         set("Kestra"),
         "Kestra",
         {update, change}},
        {"ReplaceSelTells", kField, 200, nullptr, replace("Kestra"), "Kestra", {update, change}},
        {"ReplaceSelKeepsUpToTheLimit",
         kField,
         200,
         limit(5),
         replace("Kestra prints pictures"),
         "Kestr",
         {max, update, change}},
        {"ReplaceSelIntoAFullField", kField, 200, full(5, 5), replace("6"), "12345", {max}},
        {"ReplaceSelOverTheSelectionMakesRoom",
         kField,
         200,
         full(3, 5),
         replace("abc"),
         "123ab",
         {max, update, change}},
        {"AFieldThatDoesNotScrollTakesWhatItShows",
         WS_CHILD | WS_VISIBLE | WS_BORDER,
         40,
         nullptr,
         replace("Kestra prints pictures"),
         nullptr,
         {max, update, change}},
        {"AFieldThatScrollsTakesAll",
         kField,
         40,
         nullptr,
         replace("Kestra prints pictures"),
         "Kestra prints pictures",
         {update, change}},
    };
    UiSession ui;
    MessageLog log;
    current_log() = &log;
    ui.start([&] {
        HWND parent = make_logging_window();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            HWND edit = CreateWindow("EDIT", "", c.style, 10, 10, c.width, 24, parent, 7, kInstance,
                                     nullptr);
            if (c.setup)
                c.setup(edit);
            log.entries.clear();
            c.action(edit);
            EXPECT_EQ(log.entries, c.heard);
            char text[64] = {};
            GetWindowText(edit, text, sizeof text);
            if (c.text) {
                EXPECT_STREQ(text, c.text);
            } else {
                // As much of the text as the field's width shows, and not a character more.
                RECT format{};
                SendMessage(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
                HDC dc = GetDC(edit);
                size_t n = std::strlen(text);
                EXPECT_GT(n, 0u);
                EXPECT_LE(LOWORD(GetTextExtent(dc, text, static_cast<short>(n))),
                          format.right - format.left);
                std::string one_more = std::string("Kestra prints pictures").substr(0, n + 1);
                EXPECT_GT(LOWORD(GetTextExtent(dc, one_more.c_str(),
                                               static_cast<short>(one_more.size()))),
                          format.right - format.left);
                ReleaseDC(edit, dc);
            }
            DestroyWindow(edit);
        }
        DestroyWindow(parent);
    });
    current_log() = nullptr;
}

// The caret as a person sees it: a column of inverted pixels, one line high, where the next
// character goes; it moves with typing and the arrows and goes with the focus.
TEST(EditCaret, ShowsWhereTheNextCharacterGoesAndLeavesWithTheFocus) {
    UiSession ui;
    HWND parent = 0, edit = 0;
    ui.start([&] {
        parent = make_logging_window();
        edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 10, 10,
                            200, 24, parent, 101, kInstance, nullptr);
        SetFocus(edit);
        run_message_loop();
    });
    RECT format{};
    SendMessage(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    TEXTMETRIC tm{};
    // A DC of the control takes the caret off while it lives: each measure has its own.
    auto width = [&](const char* text) {
        HDC dc = GetDC(edit);
        GetTextMetrics(dc, &tm);
        auto extent =
            static_cast<short>(LOWORD(GetTextExtent(dc, text, static_cast<short>(strlen(text)))));
        ReleaseDC(edit, dc);
        return extent;
    };
    width("");
    // The caret's column on the screen, read from the display itself (a DC on the screen would
    // take the caret off while it lives): how many of its pixels are black on the white field.
    gdi::Display& display = ui.session().component<gdi::Display>();
    auto black = [&](int x, int y) {
        uint32_t value = display.surface().get(x, y);
        auto colors = display.colors();
        if (colors.empty())
            return value == 0;
        return colors[value].r == 0 && colors[value].g == 0 && colors[value].b == 0;
    };
    auto inverted = [&](short x) {
        POINT top{x, format.top};
        ClientToScreen(edit, &top);
        int n = 0;
        for (short y = 0; y < tm.tmHeight; ++y)
            n += black(top.x, top.y + y);
        return n;
    };
    auto caret_x = [] {
        POINT p{};
        GetCaretPos(&p);
        return p.x;
    };
    ui.key('A');
    ui.key('B');
    short after_ab = static_cast<short>(format.left + width("ab"));
    EXPECT_EQ(caret_x(), after_ab);
    EXPECT_EQ(inverted(after_ab), tm.tmHeight) << "the caret shows after the text";
    ui.key('C');
    short after_abc = static_cast<short>(format.left + width("abc"));
    EXPECT_EQ(caret_x(), after_abc);
    EXPECT_EQ(inverted(after_abc), tm.tmHeight);
    EXPECT_LT(inverted(after_ab), tm.tmHeight) << "and no longer where it was";
    ui.key(VK_LEFT);
    EXPECT_EQ(caret_x(), format.left + width("ab"));
    EXPECT_LT(inverted(after_abc), tm.tmHeight);
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0));
    ui.idle();
    EXPECT_EQ(caret_x(), format.left);
    SetFocus(parent);
    ui.idle();
    EXPECT_EQ(inverted(format.left), 0) << "the caret went with the focus";
    PostMessage(parent, WM_CLOSE, 0, 0);
    ui.idle();
}

// A password field shows its character for every one it holds, answers it to
// EM_GETPASSWORDCHAR, and never lets its text onto the clipboard; a multi-line box has none.
TEST(EditPassword, ShowsItsCharacterAndKeepsTheTextOffTheClipboard) {
    UiSession ui;
    ui.start([&] {
        HWND parent = make_logging_window();
        HWND field = CreateWindow("EDIT", "secret", WS_CHILD | WS_VISIBLE | ES_PASSWORD, 10, 10,
                                  200, 24, parent, 8, kInstance, nullptr);
        HWND box = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 10, 40, 200, 40,
                                parent, 9, kInstance, nullptr);
        EXPECT_EQ(SendMessage(field, EM_GETPASSWORDCHAR, 0, 0), '*');
        EXPECT_EQ(SendMessage(box, EM_GETPASSWORDCHAR, 0, 0), 0);
        SendMessage(field, EM_SETPASSWORDCHAR, '#', 0);
        EXPECT_EQ(SendMessage(field, EM_GETPASSWORDCHAR, 0, 0), '#');
        SendMessage(box, EM_SETPASSWORDCHAR, '#', 0);
        EXPECT_EQ(SendMessage(box, EM_GETPASSWORDCHAR, 0, 0), 0);
        // The caret stands after six of the password characters, not after "secret".
        SetFocus(field);
        SendMessage(field, EM_SETSEL, 0, MAKELPARAM(6, 6));
        RECT format{};
        SendMessage(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        HDC dc = GetDC(field);
        short hidden = static_cast<short>(LOWORD(GetTextExtent(dc, "######", 6)));
        ReleaseDC(field, dc);
        POINT caret{};
        GetCaretPos(&caret);
        EXPECT_EQ(caret.x, format.left + hidden);
        SendMessage(field, EM_SETSEL, 0, MAKELPARAM(0, 6));
        OpenClipboard(parent);
        EmptyClipboard();
        CloseClipboard();
        SendMessage(field, WM_COPY, 0, 0);
        EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
        DestroyWindow(parent);
    });
}

} // namespace
} // namespace w16::user::testing
