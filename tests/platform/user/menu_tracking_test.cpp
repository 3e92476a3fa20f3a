/*
 * Runs small programs in a UiSession and works their menus from outside, by click, by key or by
 * item text. A program's lambda stops inside TrackPopupMenu or its message loop, so start comes
 * back while the menu is still open and the test can inspect it. The code after TrackPopupMenu
 * runs once the menu has closed, inside whichever later click, key or choice closed it. Results
 * come back through variables captured by reference and through the MessageLog that current_log
 * points to, which has to be set before the program makes its windows.
 */
#include <gtest/gtest.h>

#include "control_test_session.h"

namespace w16::user::testing {
namespace {

using automation::open_menus;

// Flattens a menu into one string per item so that a whole menu compares in one line: a separator
// becomes "-", and a grayed item gets "~" in front, as in "~Grayed". The part of an item after its
// tab is not in text but in hint, so it does not show up here.
std::vector<std::string> texts(const automation::MenuView& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items)
        out.push_back(item.separator ? "-" : (item.grayed ? "~" : "") + item.text);
    return out;
}

// A program whose pop-up is filled when it opens, as Kestra fills its printer pop-ups.
class PopupProgram : public ::testing::Test {
protected:
    // Set before the test body starts the program, so that the first menu messages are already
    // recorded.
    void SetUp() override { current_log() = &log; }
    // The log is a member of the fixture and is destroyed before ui, so the global pointer has to
    // be cleared while both still exist.
    void TearDown() override { current_log() = nullptr; }

    // Starts the program: a window and a pop-up with a command, a grayed command and a pop-up
    // filled in WM_INITMENUPOPUP, tracked at (10, 10).
    void start_tracking() {
        // The lambda captures this and fills the fixture's members. By the time start returns it
        // has got as far as TrackPopupMenu and waits there for input.
        ui.start([this] {
            owner = make_logging_window();
            menu = CreatePopupMenu();
            dynamic = CreatePopupMenu();
            AppendMenu(menu, MF_STRING, 1038, "Window -> Printer\tCtrl-shift-W");
            AppendMenu(menu, MF_GRAYED, 1039, "Grayed");
            AppendMenu(menu, MF_POPUP, dynamic, "Change Default Printer...");
            // The hook is in place before tracking begins because the first messages come from
            // within TrackPopupMenu. It adds to the same log that records the messages, so the
            // entries show what happened between them.
            log.on_message = [this](HWND, UINT message, WPARAM wparam, LPARAM) {
                // The message comes for the outer menu as well, with that menu as wparam; only the
                // nested pop-up is to be filled.
                if (message == WM_INITMENUPOPUP && wparam == dynamic) {
                    // Nothing of the pop-up is on the screen yet when the owner fills it.
                    log.entries.push_back("open menus " +
                                          std::to_string(open_menus(ui.session()).size()));
                    // Emptying the pop-up first keeps the items from doubling when it is opened
                    // more than once. Position 0 is deleted until the count reaches zero, since
                    // the remaining items move up after each deletion.
                    while (GetMenuItemCount(dynamic) > 0)
                        DeleteMenu(dynamic, 0, MF_BYPOSITION);
                    AppendMenu(dynamic, MF_STRING, 1120, "Office Laser on LPT1:");
                    AppendMenu(dynamic, MF_GRAYED, 1121, "Fax Modem on COM2:");
                }
            };
            // Does not return until the menu is closed. The choice is not in the result: it is
            // posted to the owner as WM_COMMAND.
            BOOL result =
                TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, 10, 10, 0, owner, nullptr);
            // Logged before the queue is drained, so an entry for the command that stands after
            // this one proves that the choice was posted and not sent from within the menu loop.
            log.entries.push_back(result ? "returned TRUE" : "returned FALSE");
            // Let the posted choice arrive.
            MSG msg;
            while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            // Destroying the outer menu also destroys the pop-up attached to it, so dynamic needs
            // no call of its own. The owner goes after the drain, because a posted command needs
            // its window to be delivered.
            DestroyMenu(menu);
            DestroyWindow(owner);
        });
    }

    UiSession ui;
    MessageLog log;
    HWND owner = 0;
    HMENU menu = 0, dynamic = 0;
};

// Follows one choice through two levels. The log at the end must hold one WM_INITMENU for the
// whole tracking, then a WM_INITMENUPOPUP for each of the two menus, the return of TrackPopupMenu,
// and last the command.
TEST_F(PopupProgram, InitMessagesComeFirstAndTheChoiceArrivesAfterTheLoop) {
    start_tracking();
    auto menus = open_menus(ui.session());
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(texts(menus[0]), (std::vector<std::string>{"Window -> Printer", "~Grayed",
                                                         "Change Default Printer..."}));
    EXPECT_EQ(menus[0].items[0].hint, "Ctrl-shift-W");
    // The pop-up opens at the point asked for.
    EXPECT_EQ(menus[0].items[0].rect.left, 11);
    // The first item starts one pixel in from the requested point (10, 10), both across and down.
    EXPECT_EQ(menus[0].items[0].rect.top, 11);

    // Choosing an item that has a pop-up opens it and ends nothing; the program is still inside
    // TrackPopupMenu afterwards.
    ASSERT_TRUE(automation::choose_menu_item(ui.session(), "Change Default Printer...").ok());
    menus = open_menus(ui.session());
    ASSERT_EQ(menus.size(), 2u);
    // The innermost menu is first in the list, so the new pop-up is menus[0] and its parent has
    // moved to menus[1]. The texts are those added during WM_INITMENUPOPUP, which shows that the
    // menu is laid out after the owner has filled it.
    EXPECT_EQ(texts(menus[0]),
              (std::vector<std::string>{"Office Laser on LPT1:", "~Fax Modem on COM2:"}));

    ASSERT_TRUE(automation::choose_menu_item(ui.session(), "Office Laser on LPT1:").ok());
    EXPECT_TRUE(open_menus(ui.session()).empty());
    EXPECT_EQ(log.entries,
              (std::vector<std::string>{"WM_INITMENU", "WM_INITMENUPOPUP", "WM_INITMENUPOPUP",
                                        "open menus 1", "returned TRUE", "WM_COMMAND 1120"}));
}

TEST_F(PopupProgram, AGrayedItemCannotBeChosenAndEscapeClosesWithoutACommand) {
    start_tracking();
    auto menus = open_menus(ui.session());
    ASSERT_EQ(menus.size(), 1u);
    // Choosing by text is refused with a status that is not ok; the click below tries the same
    // item with the mouse.
    EXPECT_FALSE(automation::choose_menu_item(ui.session(), "Grayed").ok());
    // A click on it anyway leaves the menu open.
    Rect grayed = menus[0].items[1].rect;
    // Aims at the middle of the item, so the click cannot land on a border or a neighbour.
    ui.click((grayed.left + grayed.right) / 2, (grayed.top + grayed.bottom) / 2);
    EXPECT_EQ(open_menus(ui.session()).size(), 1u);
    ui.key(VK_ESCAPE);
    EXPECT_TRUE(open_menus(ui.session()).empty());
    // TrackPopupMenu reports TRUE for a menu closed with Escape too, so a caller cannot tell from
    // the result whether something was chosen. What shows it is the missing WM_COMMAND.
    EXPECT_EQ(log.entries,
              (std::vector<std::string>{"WM_INITMENU", "WM_INITMENUPOPUP", "returned TRUE"}));
}

// The selection starts on nothing, so the first Down takes item 0. It stops on the grayed item
// instead of skipping it, which is why it takes two Downs to get there and a third to reach the
// pop-up at index 2.
TEST_F(PopupProgram, TheKeyboardWalksAndChooses) {
    start_tracking();
    ui.key(VK_DOWN);   // Window -> Printer
    ui.key(VK_DOWN);   // Grayed
    ui.key(VK_RETURN); // refused
    EXPECT_EQ(open_menus(ui.session()).size(), 1u);
    ui.key(VK_DOWN);  // the pop-up
    ui.key(VK_RIGHT); // opens it with its first item selected
    ASSERT_EQ(open_menus(ui.session()).size(), 2u);
    ui.key(VK_LEFT); // closes it again
    ASSERT_EQ(open_menus(ui.session()).size(), 1u);
    // After Left the selection is still on the pop-up's item at index 2, so two Ups go over index
    // 1 to index 0, whose identifier is 1038.
    ui.key(VK_UP);
    ui.key(VK_UP);
    ui.key(VK_RETURN);
    EXPECT_TRUE(open_menus(ui.session()).empty());
    EXPECT_EQ(log.entries.back(), "WM_COMMAND 1038");
}

TEST_F(PopupProgram, AClickOutsideClosesTheMenu) {
    start_tracking();
    // The point is far from a menu opened at (10, 10), so it hits neither the menu nor an item.
    ui.click(600, 400);
    EXPECT_TRUE(open_menus(ui.session()).empty());
    // The last entry is the return itself: a WM_COMMAND would have been logged after it by the
    // drain.
    EXPECT_EQ(log.entries.back(), "returned TRUE");
}

// Kestra's command menu lives in the system menu: whatever is chosen in its tree, a pop-up's item
// included, comes as WM_SYSCOMMAND with the item's own identifier.
TEST(SystemMenuTracking, ChoicesInTheSystemMenuTreeArriveAsSysCommands) {
    // The lambda below keeps references to locals, so the program has to be through with them
    // before the test ends; it has finished once both menus are answered.
    UiSession ui;
    MessageLog log;
    current_log() = &log;
    HWND owner = 0;
    ui.start([&] {
        owner = make_logging_window("Kestra");
        HMENU system = GetSystemMenu(owner, FALSE);
        // Removes from the highest position down, so that no removal shifts an item still to be
        // removed. Of the nine standard items 0, 1, 5 and 6 stay: Restore, Move, a separator and
        // Close.
        for (UINT position : {8, 7, 4, 3, 2})
            RemoveMenu(system, position, MF_BYPOSITION);
        HMENU files = CreatePopupMenu();
        AppendMenu(files, MF_STRING, 1050, "Clipboard -> File");
        AppendMenu(system, MF_SEPARATOR, 0, nullptr);
        AppendMenu(system, MF_POPUP, files, "? -> File\tCtrl-shift-F");
        AppendMenu(system, MF_STRING, 1038, "Window -> Printer\tCtrl-shift-W");
        // The same menu is tracked twice, once for a choice inside the nested pop-up and once for
        // one at the top level. The queue is drained in between, so the first choice arrives
        // before the second menu opens.
        TrackPopupMenu(system, 0, 10, 10, 0, owner, nullptr);
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        TrackPopupMenu(system, 0, 10, 10, 0, owner, nullptr);
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        DestroyWindow(owner);
    });
    auto menus = open_menus(ui.session());
    ASSERT_EQ(menus.size(), 1u);
    // A window that is neither minimized nor maximized has nothing to restore.
    EXPECT_EQ(texts(menus[0]), (std::vector<std::string>{"~Restore", "Move", "-", "Close", "-",
                                                         "? -> File", "Window -> Printer"}));
    // The path joins the texts of the two levels with " > "; the "->" inside each text is part of
    // the item's name. When the call returns, the program has gone on to its second
    // TrackPopupMenu, so the next choice finds a menu open.
    ASSERT_TRUE(automation::choose_menu_item(ui.session(), "? -> File > Clipboard -> File").ok());
    ASSERT_TRUE(automation::choose_menu_item(ui.session(), "Window -> Printer").ok());
    ui.idle();
    current_log() = nullptr;
    std::vector<std::string> commands;
    // Picks the commands out of all the logged messages. Both kinds are kept, so a choice that
    // came as WM_COMMAND would appear in the comparison and fail it. With a start position of 0,
    // rfind can match at the beginning of the entry only.
    for (const std::string& entry : log.entries) {
        if (entry.rfind("WM_SYSCOMMAND", 0) == 0 || entry.rfind("WM_COMMAND", 0) == 0)
            commands.push_back(entry);
    }
    EXPECT_EQ(commands, (std::vector<std::string>{"WM_SYSCOMMAND 1050", "WM_SYSCOMMAND 1038"}));
}

TEST(SystemMenuTracking, TheIconsSystemMenuOpensAboveTheIconOnAClick) {
    UiSession ui;
    HWND owner = 0;
    ui.start([&] {
        owner = make_logging_window("Icon");
        // Minimizes the window without activating it. The program then just runs its message loop:
        // the menu comes from the click on the icon, not from a call to TrackPopupMenu.
        ShowWindow(owner, SW_SHOWMINNOACTIVE);
        run_message_loop();
    });
    RECT icon{};
    GetWindowRect(owner, &icon);
    // Sixteen pixels in from the top left corner lands on the icon itself.
    ui.click(icon.left + 16, icon.top + 16);
    auto menus = open_menus(ui.session());
    ASSERT_EQ(menus.size(), 1u);
    // Nothing was removed from this system menu, so it has all nine items. Restore is at index 0
    // and Minimize at index 3, and their graying follows the minimized state.
    EXPECT_EQ(menus[0].items.size(), 9u);
    EXPECT_FALSE(menus[0].items[0].grayed); // Restore
    EXPECT_TRUE(menus[0].items[3].grayed);  // Minimize
    // The last item ends at the icon's top edge, with one pixel of overlap allowed, so the menu
    // has opened upwards.
    EXPECT_LE(menus[0].items.back().rect.bottom, icon.top + 1);
    ASSERT_TRUE(automation::choose_menu_item(ui.session(), "Close").ok());
    ui.idle();
    EXPECT_FALSE(IsWindow(owner));
}

TEST(PopupExclusion, AClickInTheExcludedRectangleLeavesTheMenuOpen) {
    UiSession ui;
    HWND owner = 0;
    ui.start([&] {
        owner = make_logging_window();
        HMENU menu = CreatePopupMenu();
        AppendMenu(menu, MF_STRING, 1, "Item");
        // The rectangle is handed over as the last argument of TrackPopupMenu. It lies well away
        // from the menu, so a click in it tests the exclusion and not a hit on the menu.
        RECT keep{300, 300, 400, 400};
        TrackPopupMenu(menu, TPM_RIGHTALIGN, 200, 100, 0, owner, &keep);
        DestroyMenu(menu);
        DestroyWindow(owner);
    });
    auto menus = automation::open_menus(ui.session());
    ASSERT_EQ(menus.size(), 1u);
    // Right-aligned: the pop-up ends at the point.
    EXPECT_LE(menus[0].items[0].rect.right, 200);
    // Together with the check above this puts the item's right edge between 195 and 200, which
    // leaves up to five pixels for the pop-up's border.
    EXPECT_GE(menus[0].items[0].rect.right, 195);
    // (350, 350) is inside 300 to 400 in both directions, so the menu stays. The click at x = 450
    // below is past the right edge and closes it.
    ui.click(350, 350);
    EXPECT_EQ(automation::open_menus(ui.session()).size(), 1u);
    ui.click(450, 350);
    EXPECT_TRUE(automation::open_menus(ui.session()).empty());
}

// Kestra opens its pop-ups from a hotkey while another program has the focus: the keys still
// walk the menu, and nothing reaches the program that has the focus.
TEST(PopupKeyboard, AnOpenMenuTakesTheKeysWhereverTheFocusIs) {
    UiSession ui;
    MessageLog log;
    current_log() = &log;
    HWND editor = 0, edit = 0;
    // The second program is made directly as a scheduler task, so it gets its data segment here by
    // hand before it makes a window.
    ui.session().scheduler().create_task("editor", [&] {
        set_task_data_segment(*Task::current(), kInstance);
        editor = make_logging_window("Editor");
        edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 200, 20,
                            editor, 1, kInstance, nullptr);
        SetFocus(edit);
        run_message_loop();
        return 0;
    });
    // Lets the editor run until it waits in its loop, so that edit is a real window before the
    // other program uses it.
    ui.idle();
    HWND owner = 0;
    ui.start([&] {
        owner = make_logging_window("Kestra");
        // Gives the focus to the other program's edit control after the owner has been made, so
        // that the menu opens while the focus is elsewhere.
        SetFocus(edit);
        HMENU menu = CreatePopupMenu();
        AppendMenu(menu, MF_STRING, 1036, "Screen area -> Printer");
        AppendMenu(menu, MF_STRING, 1038, "Window -> Printer");
        TrackPopupMenu(menu, 0, 10, 10, 0, owner, nullptr);
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        DestroyMenu(menu);
        DestroyWindow(owner);
    });
    ASSERT_EQ(automation::open_menus(ui.session()).size(), 1u);
    // Opening the menu has not moved the focus, so the keys that follow would go to the edit
    // control if the menu did not take them.
    EXPECT_EQ(GetFocus(), edit);
    // The first Down selects 1036 and the second 1038, which Return then chooses.
    ui.key(VK_DOWN);
    ui.key(VK_DOWN);
    ui.key(VK_RETURN);
    EXPECT_TRUE(automation::open_menus(ui.session()).empty());
    EXPECT_EQ(log.entries.back(), "WM_COMMAND 1038");
    char text[8] = "x";
    GetWindowText(edit, text, sizeof text);
    EXPECT_STREQ(text, "");
    // The editor's loop has no other end, so it is closed here and given time to finish while the
    // log still exists.
    PostMessage(editor, WM_CLOSE, 0, 0);
    ui.idle();
    current_log() = nullptr;
}

TEST(MenuBar, AHelpItemStandsAtTheRightEndAndEveryItemOpensItsPopup) {
    UiSession ui;
    HWND window = 0;
    ui.start([&] {
        window = make_logging_window("Bar");
        HMENU bar = CreateMenu();
        HMENU file = CreatePopupMenu(), help = CreatePopupMenu();
        AppendMenu(file, MF_STRING, 1, "E&xit");
        AppendMenu(help, MF_STRING, 2, "&About");
        AppendMenu(bar, MF_POPUP, file, "&File");
        AppendMenu(bar, MF_POPUP | MF_HELP, help, "&Help");
        SetMenu(window, bar);
        run_message_loop();
    });
    // Alt with the mnemonic opens the pop-up directly. Both levels then count as open: the pop-up
    // is menus[0] and the bar menus[1].
    ui.chord(VK_MENU, 'H');
    auto menus = automation::open_menus(ui.session());
    ASSERT_EQ(menus.size(), 2u);
    RECT frame{};
    GetWindowRect(window, &frame);
    const auto& bar = menus[1];
    ASSERT_TRUE(bar.bar);
    // File at the left, Help against the right edge of the bar.
    EXPECT_LT(bar.items[0].rect.left - frame.left, 10);
    // MF_HELP moves the item to the right end: its right edge must be less than ten pixels from
    // that of the window, although it is only the second item after File.
    EXPECT_LT(frame.right - bar.items[1].rect.right, 10);
    EXPECT_EQ(menus[0].items[0].text, "About");
    // Each Escape leaves one level: the first closes the pop-up, the second ends the selection in
    // the bar.
    ui.key(VK_ESCAPE);
    ui.key(VK_ESCAPE);
    EXPECT_TRUE(automation::open_menus(ui.session()).empty());
    PostMessage(window, WM_CLOSE, 0, 0);
    ui.idle();
}

// A timer that fires while a menu is open shows a message box: the menu closes, and the box
// takes the keyboard and the mouse.
TEST(MenuAndDialog, AMessageBoxThatOpensOverAMenuClosesIt) {
    UiSession ui;
    MessageLog log;
    current_log() = &log;
    short answer = 0;
    BOOL tracked = FALSE;
    HWND owner = 0;
    ui.start([&] {
        owner = make_logging_window();
        // The hook runs while TrackPopupMenu is still on the stack, so the message box's own loop
        // is nested in the menu's. TrackPopupMenu cannot return before the box is answered.
        log.on_message = [&](HWND window, UINT message, WPARAM, LPARAM) {
            if (message == WM_TIMER) {
                // Stopped before the box opens, because the box dispatches messages as well and
                // the timer would otherwise fire again and open another one.
                KillTimer(window, 1);
                answer = MessageBox(window, "Printer out of paper", "Kestra", MB_RETRYCANCEL);
            }
        };
        HMENU menu = CreatePopupMenu();
        AppendMenu(menu, MF_STRING, 5, "Item");
        // Has to be set before tracking starts, since the lambda gets no further until the menu
        // closes.
        SetTimer(owner, 1, 100, nullptr);
        tracked = TrackPopupMenu(menu, 0, 10, 10, 0, owner, nullptr);
        DestroyMenu(menu);
        DestroyWindow(owner);
    });
    ASSERT_EQ(automation::open_menus(ui.session()).size(), 1u);
    // Goes past the timer's 100 but not as far as 200, so one tick falls due.
    ui.session().scheduler().advance(150);
    EXPECT_TRUE(automation::open_menus(ui.session()).empty());
    ASSERT_TRUE(automation::topmost_dialog(ui.session()));
    ui.key(VK_ESCAPE);
    EXPECT_EQ(answer, IDCANCEL);
    // A menu closed by the box still gives TRUE, as one closed with Escape does.
    EXPECT_TRUE(tracked);
    EXPECT_FALSE(automation::topmost_dialog(ui.session()));
    current_log() = nullptr;
}

// One program's menu bar is selected (Alt) when another program opens a pop-up (a hotkey's):
// the bar closes without a choice and the pop-up opens, instead of the pop-up being dropped.
TEST(MenuBetweenPrograms, APopupOfAnotherProgramClosesTheOpenMenuBar) {
    UiSession ui;
    HWND editor = 0, utility = 0;
    BOOL tracked = FALSE;
    std::vector<UINT> editor_commands;
    // The loop is written out here so that a WM_COMMAND taken from the queue is noted before it is
    // dispatched. An empty list at the end means that closing the bar posted no choice.
    ui.start([&] {
        editor = make_logging_window("Editor");
        HMENU bar = CreateMenu();
        HMENU file = CreatePopupMenu();
        AppendMenu(file, MF_STRING, 1, "E&xit");
        AppendMenu(bar, MF_POPUP, file, "&File");
        SetMenu(editor, bar);
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) {
            if (msg.message == WM_COMMAND)
                editor_commands.push_back(msg.wParam);
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    });
    ui.start([&] {
        utility =
            CreateWindow("STATIC", "Utility", WS_POPUP, 0, 0, 10, 10, 0, 0, kInstance, nullptr);
        // The timer stands in for the hotkey: it lets the pop-up open later, when the test has
        // already selected the other program's bar.
        SetTimer(utility, 1, 100, nullptr);
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) {
            if (msg.message == WM_TIMER) {
                KillTimer(utility, 1);
                HMENU popup = CreatePopupMenu();
                AppendMenu(popup, MF_STRING, 7, "Screen -> File");
                tracked = TrackPopupMenu(popup, 0, 10, 10, 0, utility, nullptr);
                DestroyMenu(popup);
                DestroyWindow(utility);
                break;
            }
            DispatchMessage(&msg);
        }
    });
    // Alt alone selects the bar without opening a pop-up, so one menu is open and it is the bar.
    ui.key(VK_MENU);
    auto menus = automation::open_menus(ui.session());
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_TRUE(menus[0].bar);
    ui.session().scheduler().advance(150);
    menus = automation::open_menus(ui.session());
    ASSERT_EQ(menus.size(), 1u) << "the bar is gone, the pop-up is open";
    EXPECT_FALSE(menus[0].bar);
    EXPECT_EQ(menus[0].items[0].text, "Screen -> File");
    ui.key(VK_ESCAPE);
    EXPECT_TRUE(automation::open_menus(ui.session()).empty());
    EXPECT_TRUE(tracked);
    EXPECT_TRUE(editor_commands.empty()) << "the bar closed without a choice";
    PostMessage(editor, WM_CLOSE, 0, 0);
    ui.idle();
}

// A cascading pop-up opens beside its parent: to the right, to the left where only that side
// has room, and against the screen's right edge where neither has, never over the whole parent.
TEST(Cascade, APopupOpensBesideItsParent) {
    struct Case {
        short x;            // where the parent opens
        const char* child;  // the child's one item: its width sets the child's
        const char* placed; // right, left or edge
    };
    // The screen is 640 wide. From x = 10 the short child fits to the right; from x = 440 the
    // parent leaves too little room there, so it goes left; the long child fits on neither side of
    // a parent at x = 10 and is pushed against the right edge.
    const Case cases[] = {
        {10, "Office Laser on LPT1:", "right"},
        {440, "Office Laser on LPT1:", "left"},
        {10, "Reroute Printer Output to FILE: and every other long word here", "edge"},
    };
    for (const Case& c : cases) {
        UiSession ui;
        HWND owner = 0;
        ui.start([&] {
            owner = make_logging_window();
            HMENU parent = CreatePopupMenu(), child = CreatePopupMenu();
            AppendMenu(child, MF_STRING, 2, c.child);
            AppendMenu(parent, MF_POPUP, child, "Printer Control Stuff with a long text");
            TrackPopupMenu(parent, 0, c.x, 100, 0, owner, nullptr);
            DestroyMenu(parent);
            DestroyWindow(owner);
        });
        ASSERT_TRUE(
            automation::choose_menu_item(ui.session(), "Printer Control Stuff with a long text")
                .ok());
        auto menus = open_menus(ui.session());
        ASSERT_EQ(menus.size(), 2u) << c.placed;
        // The parent is second in the list because the child was opened after it.
        const Rect& item = menus[1].items[0].rect;
        const Rect& opened = menus[0].items[0].rect;
        // The tests are tried in order, with eight pixels allowed for borders and overlap. The
        // third asks for a right edge of at least 632 and a left edge beyond the parent's, so part
        // of the parent stays visible. "over" matches no case and therefore fails the comparison.
        std::string placed = opened.left >= item.right - 8                        ? "right"
                             : opened.right <= item.left + 8                      ? "left"
                             : opened.right >= 640 - 8 && opened.left > item.left ? "edge"
                                                                                  : "over";
        EXPECT_EQ(placed, c.placed) << c.child;
        // One Escape for each level, so that the program gets past TrackPopupMenu and cleans up
        // before its session goes.
        ui.key(VK_ESCAPE);
        ui.key(VK_ESCAPE);
    }
}

} // namespace
} // namespace w16::user::testing
