/*
 * Exercises list boxes and combo boxes through messages, clicks and keys, and checks their
 * selection, scroll bars, sizes, directory listings and notifications. A test makes its windows in
 * a task body and either does its checks right there or leaves the task in a message loop and acts
 * on it from outside, with ui.idle() letting the task catch up. Window and dialog procedures
 * cannot be handed a test's locals, so notifications reach the checks through global pointers to
 * records on the test's stack. Those pointers are set before the windows exist and cleared at the
 * end of the test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "control_test_session.h"
#include "user/controls/listbox.h"
#include "user/dialog.h"

namespace w16::user::testing {
namespace {

std::vector<std::string> items(HWND list) {
    std::vector<std::string> out;
    LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // LB_GETTEXT is not told the buffer's size, so the strings added in these tests must stay
        // shorter than this.
        char text[64];
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        out.push_back(text);
    }
    return out;
}

TEST(ListBox, SortedStringsSearchesSelectionAndNotifications) {
    UiSession ui;
    MessageLog log;
    current_log() = &log;
    HWND list = 0;
    ui.start([&] {
        HWND parent = make_logging_window();
        list =
            CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | LBS_NOTIFY | LBS_SORT,
                         10, 10, 150, 100, parent, 30, kInstance, nullptr);
        // The small f of "fax modem" shows that sorting ignores case: by character code it would
        // come last, but it is expected between Dot Matrix and Office Laser.
        for (const char* name : {"Office Laser", "Dot Matrix", "fax modem", "Color Jet"})
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        run_message_loop();
    });
    EXPECT_EQ(items(list),
              (std::vector<std::string>{"Color Jet", "Dot Matrix", "fax modem", "Office Laser"}));
    // A start of -1 searches from the first item. LB_FINDSTRING matches the beginning of an item
    // without regard to case, so "FAX" finds index 2.
    EXPECT_EQ(
        SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("FAX")),
        2);
    // The exact search compares whole strings, so "fax" does not match "fax modem".
    EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>("fax")),
              LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 9, 0), LB_ERR);
    // The answer is the number of items left. Dot Matrix goes, so index 1 is now "fax modem" and
    // index 2 "Office Laser", which the steps below rely on.
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 1, 0), 3);

    // A click on the second item selects it and tells the parent.
    RECT item{};
    SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    // The item's rectangle is in the list's client coordinates while a click takes screen
    // coordinates, hence the conversion that follows.
    POINT p{static_cast<short>(item.left + 5), static_cast<short>((item.top + item.bottom) / 2)};
    ClientToScreen(list, &p);
    log.entries.clear();
    ui.click(p.x, p.y);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    // An entry reads control id, then notification code. Gaining the focus (4) is reported before
    // the change of selection (1).
    EXPECT_EQ(log.entries, (std::vector<std::string>{"WM_COMMAND 30/4", "WM_COMMAND 30/1"}));
    ui.key(VK_DOWN);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
    // A letter key goes to an item that begins with it, here "Color Jet" at index 0.
    ui.key('C');
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
    PostMessage(GetParent(list), WM_CLOSE, 0, 0);
    ui.idle();
    // The log is let go only after ui.idle() has let the closing window finish, since it may still
    // write entries until then.
    current_log() = nullptr;
}

// The dark pixels of a list's first item, column by column from its left edge.
std::vector<int> ink_columns(HWND list) {
    RECT item{};
    SendMessage(list, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    HDC dc = GetDC(list);
    std::vector<int> columns;
    for (short x = static_cast<short>(item.left); x < item.right; ++x) {
        int ink = 0;
        // The comparison adds 1 for each pixel that is exactly black and 0 for others.
        for (short y = static_cast<short>(item.top); y < item.bottom; ++y)
            ink += GetPixel(dc, x, y) == RGB(0, 0, 0);
        columns.push_back(ink);
    }
    ReleaseDC(list, dc);
    return columns;
}

// A list made with WS_HSCROLL shows its horizontal bar only while its extent is wider than it,
// and the bar moves the items sideways.
TEST(ListBox, TheHorizontalExtentBringsABarThatScrollsTheItems) {
    UiSession ui;
    HWND list = 0;
    ui.start([&] {
        HWND parent = make_logging_window();
        list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL, 10, 10,
                            150, 100, parent, 30, kInstance, nullptr);
        SendMessage(list, LB_ADDSTRING, 0,
                    reinterpret_cast<LPARAM>("Office Laser on LPT1: 0001-LPT1-Kestra_Screen.pdf"));
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    });
    // The list takes WS_HSCROLL out of its own style while the bar is hidden, so the style bit
    // tells whether the bar stands.
    auto bar_shown = [&] { return (GetWindowLong(list, GWL_STYLE) & WS_HSCROLL) != 0; };
    EXPECT_FALSE(bar_shown()) << "no extent yet";
    RECT client{};
    GetClientRect(list, &client);
    // Measured without the bar, to compare with the height once the bar has taken its share.
    const int full_height = client.bottom;

    SendMessage(list, LB_SETHORIZONTALEXTENT, 400, 0);
    ui.idle();
    EXPECT_EQ(SendMessage(list, LB_GETHORIZONTALEXTENT, 0, 0), 400);
    ASSERT_TRUE(bar_shown());
    GetClientRect(list, &client);
    EXPECT_LT(client.bottom, full_height) << "the bar takes room";
    short low = 0, high = 0;
    GetScrollRange(list, SB_HORZ, &low, &high);
    // The furthest position is the one that brings the right end of the extent to the right edge.
    // A bordered list 150 wide has 148 pixels inside, which gives 400 - 148 = 252.
    EXPECT_EQ(high, 400 - client.right);

    // This must be taken before the click, while the text is still unscrolled; it serves as the
    // reference twice below.
    std::vector<int> before = ink_columns(list);
    // A click on the bar's right arrow, then on its track, moves the text left.
    POINT arrow{static_cast<short>(client.right - 4),
                static_cast<short>(client.bottom + GetSystemMetrics(SM_CYHSCROLL) / 2)};
    ClientToScreen(list, &arrow);
    ui.click(arrow.x, arrow.y);
    int step = GetScrollPos(list, SB_HORZ);
    EXPECT_GT(step, 0);
    std::vector<int> after = ink_columns(list);
    ASSERT_EQ(after.size(), before.size());
    // Column i now shows what column i + step showed before. With a step of 10, after[0] must
    // equal before[10]. The last columns of after came into view with the scroll and have no
    // counterpart, so they are left out.
    EXPECT_TRUE(std::equal(after.begin(), after.end() - step, before.begin() + step))
        << "the text moved left by the scrolled pixels";

    // An extent of 100 fits in the 148 pixels, so the bar has to go and the scroll position must
    // return to 0 with it.
    SendMessage(list, LB_SETHORIZONTALEXTENT, 100, 0);
    ui.idle();
    EXPECT_FALSE(bar_shown()) << "an extent the list holds needs no bar";
    EXPECT_EQ(ink_columns(list), before) << "and the items are back at the left";
    PostMessage(GetParent(list), WM_CLOSE, 0, 0);
    ui.idle();
}

TEST(ComboBox, DropDownListChoosesWithTheMouse) {
    UiSession ui;
    HWND combo = 0;
    ui.start([&] {
        HWND parent = make_logging_window();
        combo = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_TABSTOP,
                             10, 10, 150, 100, parent, 40, kInstance, nullptr);
        for (const char* name : {"Portrait", "Landscape"})
            SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        SendMessage(combo, CB_SETCURSEL, 0, 0);
        run_message_loop();
    });
    char text[32];
    GetWindowText(combo, text, sizeof text);
    EXPECT_STREQ(text, "Portrait");
    RECT r{};
    GetWindowRect(combo, &r);
    // A point 4 pixels in from the top right corner falls on the box's drop-down button.
    ui.click(r.right - 4, r.top + 4);
    EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    // The dropped list is a window of its own, so its items are measured and converted from that
    // window and not from the combo box.
    HWND list = combo_list_window(combo);
    RECT item{};
    SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    POINT p{static_cast<short>(item.left + 5), static_cast<short>((item.top + item.bottom) / 2)};
    ClientToScreen(list, &p);
    ui.click(p.x, p.y);
    EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 1);
    GetWindowText(combo, text, sizeof text);
    EXPECT_STREQ(text, "Landscape");
    PostMessage(GetParent(combo), WM_CLOSE, 0, 0);
    ui.idle();
}

std::vector<std::string>* s_notes = nullptr;

// Here wparam is the control id alone and the notification code sits in the high word of lparam.
// Answering true for each WM_COMMAND marks it as handled.
BOOL notes_proc(HWND, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND && HIWORD(lparam) == 1) // LBN_SELCHANGE and CBN_SELCHANGE
        s_notes->push_back(std::to_string(wparam));
    return message == WM_COMMAND;
}

TEST(ListAutomation, SelectChoosesInListsAndDropDownCombosWithTheMouse) {
    UiSession ui;
    std::vector<std::string> notes;
    s_notes = &notes;
    DialogItemTemplate list;
    list.class_name = "LISTBOX";
    list.id = 1120;
    list.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | WS_TABSTOP;
    list.x = 4;
    list.y = 4;
    list.cx = 80;
    list.cy = 40;
    // The combo box starts as a copy of the list's template, so only the fields that differ are
    // set below.
    DialogItemTemplate combo = list;
    combo.class_name = "COMBOBOX";
    combo.id = 1136;
    combo.style = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_TABSTOP;
    combo.y = 50;
    combo.cy = 60;
    DialogTemplate d;
    d.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
    d.caption = "Open";
    d.cx = 120;
    d.cy = 120;
    d.items = {list, combo};
    HWND dialog = 0;
    ui.start([&] {
        dialog = create_dialog(d, {kInstance, 0, notes_proc, 0, false, {}});
        HWND l = GetDlgItem(dialog, 1120), c = GetDlgItem(dialog, 1136);
        // Twenty names are more than the list's height can show, which leaves FILE17.TXT out of
        // sight at first.
        for (int i = 0; i < 20; ++i) {
            std::string name = "FILE" + std::to_string(i) + ".TXT";
            SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        }
        for (const char* type : {"Text Files (*.TXT)", "All Files (*.*)"})
            SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type));
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) {
            // This loop is the dialog's keyboard handling: what IsDialogMessage takes must not be
            // dispatched a second time.
            if (!IsDialogMessage(dialog, &msg))
                DispatchMessage(&msg);
        }
    });
    // An item scrolled out of sight is brought into view first.
    ASSERT_TRUE(automation::select_list_item(ui.session(), 1120, "FILE17.TXT").ok());
    char text[32];
    LRESULT chosen = SendDlgItemMessage(dialog, 1120, LB_GETCURSEL, 0, 0);
    SendDlgItemMessage(dialog, 1120, LB_GETTEXT, static_cast<WPARAM>(chosen),
                       reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "FILE17.TXT");
    ASSERT_TRUE(automation::select_list_item(ui.session(), 1136, "All Files (*.*)").ok());
    EXPECT_EQ(SendDlgItemMessage(dialog, 1136, CB_GETCURSEL, 0, 0), 1);
    EXPECT_FALSE(SendDlgItemMessage(dialog, 1136, CB_GETDROPPEDSTATE, 0, 0));
    // A name that is not in the list reports failure, and the notes checked next show that the
    // attempt sent no selection change.
    EXPECT_FALSE(automation::select_list_item(ui.session(), 1120, "NOFILE").ok());
    // One note for each successful choice: choosing an item notifies the parent once, as a user's
    // click would.
    EXPECT_EQ(notes, (std::vector<std::string>{"1120", "1136"}));
    PostMessage(dialog, WM_QUIT, 0, 0);
    s_notes = nullptr;
}

} // namespace
} // namespace w16::user::testing

#include "session/automation.h"

namespace w16::user::testing {
namespace {

TEST(ListDirectory, FilesDirectoriesAndDrivesOfAPattern) {
    SessionDescription description;
    description.install = false;
    description.files = {{"C:\\WINDOWS\\NOTES.TXT", "b"}, {"C:\\WINDOWS\\PICTURE.BMP", "c"}};
    Automation automation(description);
    std::vector<std::string> texts, types, none;
    LRESULT missing = 0;
    // This task has no message loop. It does all its work in one go and leaves its results in the
    // test's variables, which may be read only after run_until_idle().
    automation.scheduler().create_task("app", [&] {
        HWND list =
            CreateWindow("LISTBOX", "", WS_POPUP | LBS_SORT, 0, 0, 100, 100, 0, 0, 0, nullptr);
        auto read = [&] {
            std::vector<std::string> out;
            for (LRESULT i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
                char text[32];
                SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(text));
                out.push_back(text);
            }
            // Reading also empties the list, so each LB_DIR call starts from nothing and the last
            // read can show that a failed call added no items.
            SendMessage(list, LB_RESETCONTENT, 0, 0);
            return out;
        };
        // DDL_READWRITE asks for plain files only, with no directories or drives.
        SendMessage(list, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>("C:\\WINDOWS\\*.TXT"));
        texts = read();
        // DDL_EXCLUSIVE keeps ordinary files out, which is why NOTES.TXT must be missing from this
        // result although *.* matches it.
        SendMessage(list, LB_DIR, DDL_DIRECTORY | DDL_DRIVES | DDL_EXCLUSIVE,
                    reinterpret_cast<LPARAM>("C:\\WINDOWS\\*.*"));
        types = read();
        missing = SendMessage(list, LB_DIR, 0, reinterpret_cast<LPARAM>("C:\\NOSUCH\\*.*"));
        none = read();
        DestroyWindow(list);
        return 0;
    });
    automation.run_until_idle();
    auto has = [](const std::vector<std::string>& list, const char* name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    EXPECT_TRUE(has(texts, "NOTES.TXT"));
    EXPECT_FALSE(has(texts, "PICTURE.BMP"));
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
    ASSERT_FALSE(types.empty());
    // Drives are written [-c-] and directories [NAME]. In this sorted list the dash puts the drive
    // ahead of the names and of [..].
    EXPECT_EQ(types.front(), "[-c-]");
    EXPECT_TRUE(has(types, "[SYSTEM]"));
    // The parent directory is listed but the directory itself is not.
    EXPECT_TRUE(has(types, "[..]"));
    EXPECT_FALSE(has(types, "[.]"));
    EXPECT_FALSE(has(types, "NOTES.TXT"));
    EXPECT_EQ(missing, LB_ERR);
    EXPECT_TRUE(none.empty());
}

// Builds one character per item, so a list of five with the middle three chosen reads "01110".
// Only an answer above 0 counts as selected, so an error answer reads as '0'.
std::string selection_of(HWND list) {
    std::string out;
    for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i)
        out += SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0 ? '1' : '0';
    return out;
}

// LB_SELITEMRANGE takes its bounds as unsigned words in either order and stops at the last
// item; the other answers are Windows' own.
TEST(ListMessages, SelectItemRangeAndAnswersTable) {
    struct Range {
        const char* name;
        WORD first, last;
        const char* selected;
    };
    // The list has items 0 to 4. A range of 2 to 0xFFFF is cut off at 4 and gives "00111"; 7 to 9
    // starts past the end, so nothing is selected, yet the message still answers 0.
    const Range ranges[] = {
        {"InOrder", 1, 3, "01110"},         {"Reversed", 3, 1, "01110"},
        {"PastTheEnd", 2, 0xFFFF, "00111"}, {"AllOutside", 7, 9, "00000"},
        {"OneItem", 4, 4, "00001"},
    };
    UiSession ui;
    ui.start([&] {
        HWND parent = make_logging_window();
        HWND list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_MULTIPLESEL, 10, 10,
                                 100, 100, parent, 5, kInstance, nullptr);
        for (const char* item : {"a", "b", "c", "d", "e"})
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        for (const Range& r : ranges) {
            SCOPED_TRACE(r.name);
            // An index of 0xFFFF means every item, so this clears what the previous range left
            // selected.
            SendMessage(list, LB_SETSEL, FALSE, MAKELPARAM(0xFFFF, 0));
            EXPECT_EQ(SendMessage(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(r.first, r.last)), 0);
            EXPECT_EQ(selection_of(list), r.selected);
        }
        SendMessage(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, 4));
        // All five are selected by now, so taking away 1 to 3 leaves the first and the last.
        SendMessage(list, LB_SELITEMRANGE, FALSE, MAKELPARAM(3, 1));
        EXPECT_EQ(selection_of(list), "10001") << "a reversed range deselects too";
        EXPECT_EQ(SendMessage(list, LB_SETITEMDATA, 2, 77), TRUE);
        EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 2, 0), 77);
        EXPECT_EQ(SendMessage(list, LB_SETITEMDATA, 9, 77), LB_ERR);

        HWND single = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE, 10, 120, 100, 50, parent,
                                   6, kInstance, nullptr);
        // Selecting a range makes sense only with multiple selection, so a single-selection list
        // refuses it.
        EXPECT_EQ(SendMessage(single, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, 1)), LB_ERR);

        // An empty owner-drawn list answers the font's height, fixed or variable.
        TEXTMETRIC tm{};
        // The expected height is measured with the screen's default font, so the test holds
        // whatever size that font has.
        HDC dc = GetDC(0);
        GetTextMetrics(dc, &tm);
        ReleaseDC(0, dc);
        for (DWORD kind : {LBS_OWNERDRAWFIXED, LBS_OWNERDRAWVARIABLE}) {
            HWND drawn = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | kind, 120, 10, 100, 50,
                                      parent, 7, kInstance, nullptr);
            EXPECT_EQ(SendMessage(drawn, LB_GETITEMHEIGHT, 0, 0), tm.tmHeight) << kind;
            DestroyWindow(drawn);
        }
        DestroyWindow(parent);
    });
}

// Each entry of heard is the notification code, a colon and the text of the field at that moment.
// combo has to be filled in once the box exists, as the text is read through it.
struct ComboNotes {
    std::vector<std::string> heard;
    HWND combo = 0;
};
// combo_parent_proc also serves tests that keep no notes; for them this stays null and nothing is
// recorded.
ComboNotes* s_combo_notes = nullptr;

// A list's scroll bar stands while some item is out of sight and goes, giving the items its
// width, while every one shows; LBS_DISABLENOSCROLL keeps it; a new height decides again.
TEST(ListBox, ItsScrollBarShowsWhileItemsAreOutOfSight) {
    struct Case {
        const char* name;
        DWORD style;
        int items;
        int height;      // as made
        // With 0 the list is not resized, so the second check repeats the first and both
        // expectations must agree.
        int resized;     // then, or 0
        bool bar_before; // after the items go in
        bool bar_after;  // after the new height
    };
    // The grown and shrunk cases are each other's opposite: 8 items overflow a height of 60 but
    // fit in 200, and 5 items fit in 200 but overflow 40.
    const Case cases[] = {
        {"FewItems", 0, 3, 100, 0, false, false},
        {"ManyItems", 0, 12, 100, 0, true, true},
        {"FewItemsKeptStanding", LBS_DISABLENOSCROLL, 3, 100, 0, true, true},
        {"GrownToShowThemAll", 0, 8, 60, 200, true, false},
        {"ShrunkBelowThem", 0, 5, 200, 40, false, true},
    };
    UiSession ui;
    ui.start([&] {
        HWND parent = make_logging_window();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            HWND list = CreateWindow(
                "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | c.style, 10, 10,
                150, static_cast<short>(c.height), parent, 30, kInstance, nullptr);
            for (int i = 0; i < c.items; ++i)
                SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Office Laser"));
            // Answers whether the bar stands, and on each call also checks that the width agrees
            // with the style bit.
            auto bar = [&] {
                RECT client{};
                GetClientRect(list, &client);
                bool styled = (GetWindowLong(list, GWL_STYLE) & WS_VSCROLL) != 0;
                // Without a bar the client area is 150 less one pixel of border on each side, 148.
                // With the bar it must be narrower, so the two tests have to give opposite
                // answers.
                EXPECT_EQ(client.right == 148, !styled) << "the items get the bar's room";
                return styled;
            };
            EXPECT_EQ(bar(), c.bar_before);
            if (c.resized)
                MoveWindow(list, 10, 10, 150, static_cast<short>(c.resized), TRUE);
            EXPECT_EQ(bar(), c.bar_after);
            DestroyWindow(list);
        }
        DestroyWindow(parent);
    });
    ui.idle();
}

// Notes each notification with what the combo box's field showed when it came.
LRESULT combo_parent_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Only the box with id 30 is noted, so combo boxes made under this parent must use that id to
    // be heard.
    if (message == WM_COMMAND && s_combo_notes && wparam == 30) {
        char text[32] = {};
        GetWindowText(s_combo_notes->combo, text, sizeof text);
        // The cast to short keeps a negative code negative in the text instead of turning it into
        // a large number.
        s_combo_notes->heard.push_back(std::to_string(static_cast<short>(HIWORD(lparam))) + ":" +
                                       text);
    }
    // Destroying the parent ends the message loop of a test that closes the window from outside.
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProc(window, message, wparam, lparam);
}

HWND make_combo_parent() {
    WNDCLASS wc{};
    wc.lpfnWndProc = combo_parent_proc;
    wc.hInstance = kInstance;
    wc.hbrBackground = COLOR_WINDOW + 1;
    wc.lpszClassName = "ComboParent";
    RegisterClass(&wc);
    HWND window = CreateWindow("ComboParent", "Combos", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20,
                               400, 300, 0, 0, kInstance, nullptr);
    // The window is made active so that simulated keys have somewhere to go.
    SetActiveWindow(window);
    return window;
}

// A drop-down box is as tall as its field, the font's height and 6; the height it was made
// with goes to its list, and the scroll bar it was given belongs to the list.
TEST(ComboMessages, HeightsOfTheFieldAndTheListTable) {
    struct Case {
        const char* name;
        DWORD kind;
        short height;
        // A simple box keeps its list in view, so its window stays at the full height it was made
        // with; the other kinds shrink to the field.
        bool window_is_field; // or keeps the height it was made with
    };
    const Case cases[] = {
        {"DropDown", CBS_DROPDOWN, 100, true},
        {"DropDownList", CBS_DROPDOWNLIST, 100, true},
        {"Simple", CBS_SIMPLE, 100, false},
        {"MadeOnlyAsTallAsTheField", CBS_DROPDOWNLIST, 28, true},
    };
    UiSession ui;
    ui.start([&] {
        HWND parent = make_combo_parent();
        TEXTMETRIC tm{};
        HDC dc = GetDC(0);
        GetTextMetrics(dc, &tm);
        ReleaseDC(0, dc);
        // Derived from the font and not written as a number, so that the expectations below follow
        // the font in use.
        int field = tm.tmHeight + 6;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            HWND combo = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | c.kind,
                                      10, 10, 150, c.height, parent, 30, kInstance, nullptr);
            for (const char* item : {"Letter", "Legal", "A4", "A5", "B5", "Envelope", "Executive"})
                SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
            RECT r{};
            GetWindowRect(combo, &r);
            EXPECT_EQ(r.bottom - r.top, c.window_is_field ? field : c.height);
            // The box is made with WS_VSCROLL, yet the bit must be found on the list and not on
            // the box.
            EXPECT_EQ(GetWindowLong(combo, GWL_STYLE) & WS_VSCROLL, 0);
            HWND list = combo_list_window(combo);
            EXPECT_NE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL, 0);
            EXPECT_EQ(SendMessage(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0),
                      tm.tmHeight);
            if (c.kind != CBS_SIMPLE) {
                EXPECT_FALSE(IsWindowVisible(list)) << "a closed box shows nothing of its list";
                SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
                RECT dropped{};
                GetWindowRect(list, &dropped);
                int item = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
                // The list gets the height left under the field, less 2 for its border, cut down
                // to whole items, and room for one item at the least. With a font and items of 16,
                // say, the field is 22: a height of 100 gives 2 + 76 / 16 * 16 = 66, while a
                // height of 28 leaves no whole item and gives 16 + 2 = 18.
                int expected = std::max(2 + (c.height - field - 2) / item * item, item + 2);
                EXPECT_EQ(dropped.bottom - dropped.top, expected);
                // The list opens directly under the field. The dropped rectangle covers field and
                // list together, so its bottom must be the list's.
                EXPECT_EQ(dropped.top, r.bottom);
                RECT control{};
                SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&control));
                EXPECT_EQ(control.bottom, dropped.bottom);
                SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
                // CB_SETITEMHEIGHT of -1 sets the selection field's height, and so the box's.
                EXPECT_EQ(SendMessage(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 30),
                          CB_OKAY);
                GetWindowRect(combo, &r);
                // The field height of 30 plus the same 6 that the closed box adds to the font's
                // height.
                EXPECT_EQ(r.bottom - r.top, 36);
                EXPECT_EQ(SendMessage(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 30);
            }
            DestroyWindow(combo);
        }
        DestroyWindow(parent);
    });
}

TEST(ComboMessages, TheFieldHearsCharactersAndTheFocusAndChangesAfterTheParentHears) {
    UiSession ui;
    ComboNotes notes;
    s_combo_notes = &notes;
    HWND combo = 0, parent = 0;
    ui.start([&] {
        parent = make_combo_parent();
        combo = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 10, 10, 150, 100,
                             parent, 30, kInstance, nullptr);
        // This must be set before the parent hears from the box, because the notes take the text
        // through it.
        notes.combo = combo;
        for (const char* item : {"Portrait", "Landscape"})
            SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        run_message_loop();
    });
    // A CBS_DROPDOWN box has an edit control as its child, and that control holds the typed text
    // and the focus.
    HWND edit = GetWindow(combo, GW_CHILD);
    // Nothing follows the colon because the field is still empty when the focus arrives.
    const std::string setfocus = std::to_string(CBN_SETFOCUS) + ":";
    SetFocus(combo);
    ui.idle();
    EXPECT_EQ(GetFocus(), edit) << "the focus goes on to the field";
    EXPECT_EQ(notes.heard, std::vector<std::string>{setfocus});
    notes.heard.clear();
    SendMessage(combo, WM_CHAR, 'K', 0);
    char text[32] = {};
    GetWindowText(combo, text, sizeof text);
    EXPECT_STREQ(text, "K") << "a character sent to the box goes into its field";
    // Typing the K may send notes of its own; they are dropped so that the next front entry comes
    // from the arrow key.
    notes.heard.clear();
    // The parent hears of the new selection while the field still shows the old text; with
    // nothing chosen yet the arrow chooses the first item.
    ui.key(VK_DOWN);
    GetWindowText(combo, text, sizeof text);
    EXPECT_STREQ(text, "Portrait");
    ASSERT_FALSE(notes.heard.empty());
    // The K in this note is the proof of order: the parent was told before the field changed to
    // "Portrait".
    EXPECT_EQ(notes.heard.front(), std::to_string(CBN_SELCHANGE) + ":K");
    // Setting the field's text from the list tells the parent of no edit change.
    for (const std::string& note : notes.heard)
        EXPECT_NE(note.substr(0, 2), std::to_string(CBN_EDITCHANGE) + ":") << note;
    notes.heard.clear();
    SetFocus(parent);
    ui.idle();
    // By now the field shows the chosen item, and leaving the box tells the parent this and
    // nothing more.
    EXPECT_EQ(notes.heard, std::vector<std::string>{std::to_string(CBN_KILLFOCUS) + ":Portrait"});
    PostMessage(parent, WM_CLOSE, 0, 0);
    ui.idle();
    // Closing the parent can still send notes, so the pointer is cleared only after the loop has
    // finished.
    s_combo_notes = nullptr;
}

std::vector<std::string>* s_dialog_notes = nullptr;

BOOL combo_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_COMMAND)
        return FALSE;
    // The dialog manager turns Escape into a command with IDCANCEL. Destroying the dialog then
    // also has to end the loop, which PostQuitMessage does.
    if (wparam == IDCANCEL) {
        DestroyWindow(dialog);
        PostQuitMessage(0);
    } else if (s_dialog_notes) {
        // A note reads control id, slash, notification code.
        s_dialog_notes->push_back(std::to_string(wparam) + "/" +
                                  std::to_string(static_cast<short>(HIWORD(lparam))));
    }
    return TRUE;
}

// In a dialog, F4 drops the list and Escape closes it (the dialog stays); a program that sizes
// the box sets the height its list drops to.
TEST(ComboKeyboard, TheListTakesEscapeWhileDownAndAMoveSetsItsHeight) {
    DialogItemTemplate combo;
    combo.class_name = "COMBOBOX";
    combo.id = 40;
    combo.style = WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    combo.x = 4;
    combo.y = 4;
    combo.cx = 80;
    combo.cy = 60;
    DialogTemplate d;
    d.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
    d.caption = "Choose";
    d.cx = 120;
    d.cy = 120;
    d.items = {combo};
    UiSession ui;
    std::vector<std::string> notes;
    s_dialog_notes = &notes;
    HWND dialog = 0;
    ui.start([&] {
        dialog = create_dialog(d, {kInstance, 0, combo_dialog_proc, 0, false, {}});
        HWND c = GetDlgItem(dialog, 40);
        for (const char* item : {"Portrait", "Landscape"})
            SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        SendMessage(c, CB_SETCURSEL, 0, 0);
        // The keys pushed later go to the window with the focus, so the box needs it from the
        // start.
        SetFocus(c);
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) {
            // Escape passes through here first. While the list is down it must reach the box;
            // otherwise it becomes the dialog's cancel.
            if (!IsDialogMessage(dialog, &msg))
                DispatchMessage(&msg);
        }
    });
    HWND c = GetDlgItem(dialog, 40);
    ui.key(VK_F4);
    EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    ui.key(VK_DOWN);
    EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
    // Cleared after the list was opened and moved through, so the cancel note looked for below can
    // only come from Escape.
    notes.clear();
    ui.key(VK_ESCAPE);
    EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
    // The rest of the test works on the dialog's combo box, so there is no point in going on if
    // the dialog is gone.
    ASSERT_TRUE(IsWindow(dialog)) << "Escape closed the list, not the dialog";
    EXPECT_NE(std::find(notes.begin(), notes.end(), "40/" + std::to_string(CBN_SELENDCANCEL)),
              notes.end());

    RECT before{};
    GetWindowRect(c, &before);
    POINT at{before.left, before.top};
    // GetWindowRect answers in screen coordinates but MoveWindow wants those of the parent's
    // client area. Converting them keeps the box in place, so that only the height changes.
    ScreenToClient(dialog, &at);
    MoveWindow(c, at.x, at.y, static_cast<short>(before.right - before.left), 200, TRUE);
    RECT after{};
    GetWindowRect(c, &after);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top) << "the window stays a field";
    RECT dropped{};
    SendMessage(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    // The rectangle takes in the field and the list. It may fall short of 200, since the list
    // shows whole items only, and it exceeds 150 although there are just two items to show.
    EXPECT_GT(dropped.bottom - dropped.top, 150);
    EXPECT_LE(dropped.bottom - dropped.top, 200);

    // The same key as before, now with the list closed, so it goes to the dialog as a cancel.
    ui.key(VK_ESCAPE);
    EXPECT_FALSE(IsWindow(dialog)) << "with the list closed, Escape cancels the dialog";
    s_dialog_notes = nullptr;
}

} // namespace
} // namespace w16::user::testing
