/*
 * Drives buttons, scroll bars, owner-drawn items, coloured statics and group boxes as a person or
 * a program would, with clicks, keys and messages. A test starts a program that makes the windows
 * and runs a message loop, then feeds it input and checks control state, recorded notifications or
 * screen pixels, and finally closes the window so that the loop ends. Window procedures are plain
 * functions that can't capture a test's locals, so they reach them through file-level pointers. A
 * test sets its pointer before the windows exist and clears it once they are gone.
 */
#include <gtest/gtest.h>

#include "control_test_session.h"
#include "user/dialog.h"

namespace w16::user::testing {
namespace {

// The running test's list. clicks_proc uses it unchecked, so it must be set before the dialog can
// receive a WM_COMMAND.
std::vector<std::string>* s_clicks = nullptr;

// Records each command as "id/notification", taking the notification code from the high word of
// lparam: a click on button 11 gives "11/0". FALSE leaves other messages to the dialog's default
// handling.
BOOL clicks_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_COMMAND)
        return FALSE;
    // The test's own command for closing the dialog; it is not recorded.
    if (wparam == 99) {
        DestroyWindow(dialog);
        return TRUE;
    }
    s_clicks->push_back(std::to_string(wparam) + "/" + std::to_string(HIWORD(lparam)));
    return TRUE;
}

// Fixed x, width and height put the buttons in one column. The test's y values are 14 apart, which
// leaves 2 units between buttons 12 high.
DialogItemTemplate button(const char* text, DWORD style, int16_t y, uint16_t id) {
    DialogItemTemplate out;
    out.class_name = "BUTTON";
    out.text.text = text;
    out.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | style;
    out.x = 4;
    out.y = y;
    out.cx = 80;
    out.cy = 12;
    out.id = id;
    return out;
}

TEST(Buttons, ClicksCheckTheAutomaticKindsAndTellTheParent) {
    UiSession ui;
    std::vector<std::string> clicks;
    s_clicks = &clicks;
    DialogTemplate d;
    d.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
    d.cx = 120;
    d.cy = 120;
    d.caption = "Buttons";
    // WS_GROUP opens a group that lasts until the next control with that style, so 13 and 14 are
    // the radio group and 15 stands outside it.
    d.items = {button("&Check", BS_AUTOCHECKBOX, 4, 11), button("&Three", BS_AUTO3STATE, 18, 12),
               button("One", BS_AUTORADIOBUTTON | WS_GROUP, 32, 13),
               button("Two", BS_AUTORADIOBUTTON, 46, 14),
               button("Push", BS_PUSHBUTTON | WS_GROUP, 60, 15)};
    HWND dialog = 0;
    ui.start([&] {
        dialog = create_dialog(d, {kInstance, 0, clicks_proc, 0, false, {}});
        MSG msg;
        // The dialog's destruction posts no WM_QUIT, so the loop must test IsWindow before it
        // waits for another message. IsDialogMessage comes first because it handles the arrow keys
        // and mnemonics.
        while (IsWindow(dialog) && GetMessage(&msg, 0, 0, 0)) {
            if (!IsDialogMessage(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
    });
    auto control = [&](WORD id) { return GetDlgItem(dialog, static_cast<short>(id)); };
    // Aims 5 pixels in from the left edge at mid height, in screen coordinates.
    auto click = [&](WORD id) {
        RECT r{};
        GetWindowRect(control(id), &r);
        ui.click(r.left + 5, (r.top + r.bottom) / 2);
    };
    auto check = [&](WORD id) { return SendMessage(control(id), BM_GETCHECK, 0, 0); };
    click(11);
    EXPECT_EQ(check(11), 1);
    click(11);
    EXPECT_EQ(check(11), 0);
    click(12);
    click(12);
    // Two clicks take the three-state box from 0 through 1 to 2, the undetermined state.
    EXPECT_EQ(check(12), 2);
    click(13);
    click(14);
    EXPECT_EQ(check(13), 0);
    EXPECT_EQ(check(14), 1);
    // The arrows move within the group and check the automatic radio button they reach.
    ui.key(VK_UP);
    EXPECT_EQ(check(13), 1);
    EXPECT_EQ(check(14), 0);
    click(15);
    // A push button keeps no check state, though its click is still reported.
    EXPECT_EQ(check(15), 0);
    // A push button that the mouse leaves before the release is not clicked.
    RECT r{};
    GetWindowRect(control(15), &r);
    InputQueue& input = InputQueue::of(ui.session());
    // Pressed inside and released 50 pixels past the right edge: no "15/0" is added, and the focus
    // stays on 15 for the space key below.
    input.push_mouse_move({r.left + 5, r.top + 5});
    input.push_mouse_button(MouseButton::Left, true, {r.left + 5, r.top + 5});
    input.push_mouse_move({r.right + 50, r.top + 5});
    input.push_mouse_button(MouseButton::Left, false, {r.right + 50, r.top + 5});
    ui.idle();
    // Space clicks the button with the focus; a mnemonic clicks its own.
    ui.key(VK_SPACE);
    ui.chord(VK_MENU, 'C');
    EXPECT_EQ(check(11), 1);
    // In order: two clicks each on 11 and 12, one each on 13 and 14, the arrow's 13, the mouse
    // click on 15, the space key's 15 and the mnemonic's 11.
    EXPECT_EQ(clicks, (std::vector<std::string>{"11/0", "11/0", "12/0", "12/0", "13/0", "14/0",
                                                "13/0", "15/0", "15/0", "11/0"}));
    PostMessage(dialog, WM_COMMAND, 99, 0);
    ui.idle();
    s_clicks = nullptr;
}

std::vector<std::string>* s_scrolls = nullptr;

// Records the bar's letter and the scroll code, such as "V1" for a line down, and adds "@position"
// for the two thumb codes, which carry it in the low word of lparam. It never moves the bar, so a
// control's position changes only when the test sets it.
LRESULT scroll_parent_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if ((message == WM_VSCROLL || message == WM_HSCROLL) && s_scrolls) {
        std::string entry = std::string(message == WM_VSCROLL ? "V" : "H") + std::to_string(wparam);
        if (wparam == SB_THUMBTRACK || wparam == SB_THUMBPOSITION)
            entry += "@" + std::to_string(static_cast<short>(LOWORD(lparam)));
        s_scrolls->push_back(entry);
    }
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProc(window, message, wparam, lparam);
}

TEST(ScrollBars, ControlsAndWindowBarsKeepRangeAndPositionAndTellTheirWindow) {
    UiSession ui;
    std::vector<std::string> scrolls;
    s_scrolls = &scrolls;
    HWND parent = 0, bar = 0, edit = 0;
    ui.start([&] {
        WNDCLASS wc{};
        wc.lpfnWndProc = scroll_parent_proc;
        wc.hInstance = kInstance;
        wc.lpszClassName = "ScrollParent";
        RegisterClass(&wc);
        parent = CreateWindow("ScrollParent", "Scroll", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                              400, 300, 0, 0, kInstance, nullptr);
        bar = CreateWindow("SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_VERT, 10, 10, 17, 150,
                           parent, 5, kInstance, nullptr);
        edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE, 60, 10,
                            200, 60, parent, 6, kInstance, nullptr);
        run_message_loop();
    });
    SetScrollRange(bar, SB_CTL, 0, 10, TRUE);
    // SetScrollPos answers the position before the call: first 0, then 4.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 4, TRUE), 0);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 40, TRUE), 4); // held to the range
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 10);
    // Starting values outside the range show that both are really written.
    short low = -1, high = -1;
    GetScrollRange(bar, SB_CTL, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 10);
    // A window without WS_HSCROLL has no horizontal bar to set.
    EXPECT_EQ(SetScrollPos(parent, SB_HORZ, 3, FALSE), 0);
    EXPECT_EQ(GetScrollPos(parent, SB_HORZ), 0);
    RECT r{};
    GetWindowRect(bar, &r);
    ui.click(r.left + 8, r.bottom - 4); // the lower arrow
    ui.click(r.left + 8, r.top + 4);    // the upper arrow
    // Each click sends its line code, 1 for down and 0 for up, and then 8, the end of scrolling,
    // on release.
    EXPECT_EQ(scrolls, (std::vector<std::string>{"V1", "V8", "V0", "V8"}));
    // The thumb, at the top for position 0, dragged to the bottom of the shaft.
    scrolls.clear();
    // The clicks left the position at 10, as the parent doesn't answer them; 0 puts the thumb
    // right below the upper arrow.
    SetScrollPos(bar, SB_CTL, 0, TRUE);
    InputQueue& input = InputQueue::of(ui.session());
    // 17 pixels pass the arrow and 8 more reach into the thumb. The drag ends the same distance
    // from the bottom.
    input.push_mouse_move({r.left + 8, r.top + 17 + 8});
    input.push_mouse_button(MouseButton::Left, true, {r.left + 8, r.top + 17 + 8});
    input.push_mouse_move({r.left + 8, r.top + 75});
    input.push_mouse_move({r.left + 8, r.bottom - 17 - 8});
    input.push_mouse_button(MouseButton::Left, false, {r.left + 8, r.bottom - 17 - 8});
    ui.idle();
    // The number of tracking messages is left open, so only the ends of the list are checked:
    // tracking first, then the final position and the end of scrolling.
    ASSERT_GE(scrolls.size(), 3u);
    EXPECT_EQ(scrolls.front().substr(0, 3), "V5@");
    // A thumb dragged to the bottom reports the range's upper end, 10.
    EXPECT_EQ(scrolls[scrolls.size() - 2], "V4@10");
    EXPECT_EQ(scrolls.back(), "V8");

    // An edit control's own bar follows its first visible line.
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    SetWindowText(edit, text.c_str());
    short first = 0, last = 0;
    GetScrollRange(edit, SB_VERT, &first, &last);
    // Twelve lines that each end in a line break leave an empty thirteenth, so the last line's
    // index is 12.
    EXPECT_EQ(last, 12);
    SendMessage(edit, WM_VSCROLL, SB_LINEDOWN, 0);
    SendMessage(edit, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
    EXPECT_EQ(GetScrollPos(edit, SB_VERT), 2);
    // The new position travels in the low word of lparam.
    SendMessage(edit, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(7, 0));
    EXPECT_EQ(GetScrollPos(edit, SB_VERT), 7);

    // ShowScrollBar takes a window's bar away and gives its room to the client area; the bar
    // comes back with its range and position.
    RECT with{}, without{};
    GetClientRect(edit, &with);
    ShowScrollBar(edit, SB_VERT, FALSE);
    GetClientRect(edit, &without);
    EXPECT_GT(without.right, with.right);
    // Hiding the bar also clears its style bit, so the style tells whether the bar is there.
    EXPECT_EQ(GetWindowLong(edit, GWL_STYLE) & WS_VSCROLL, 0);
    ShowScrollBar(edit, SB_VERT, TRUE);
    GetClientRect(edit, &without);
    EXPECT_EQ(without.right, with.right);
    EXPECT_EQ(GetScrollPos(edit, SB_VERT), 7);
    PostMessage(parent, WM_CLOSE, 0, 0);
    ui.idle();
    s_scrolls = nullptr;
}

std::vector<std::string>* s_draws = nullptr;

// Logs each request as text and asks for items 40 wide and 25 high. The first number in an entry
// is the control type: 1 for a menu, 2 for a list box, 4 for a button. The null checks let late
// messages pass to DefWindowProc.
LRESULT owner_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_MEASUREITEM && s_draws) {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
        s_draws->push_back("measure " + std::to_string(measure->CtlType) + " " +
                           std::to_string(measure->itemData));
        measure->itemWidth = 40;
        measure->itemHeight = 25;
        return TRUE;
    }
    if (message == WM_DRAWITEM && s_draws) {
        auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
        s_draws->push_back("draw " + std::to_string(draw->CtlType) + " " +
                           std::to_string(draw->itemID) + " " + std::to_string(draw->itemData) +
                           " h" + std::to_string(draw->rcItem.bottom - draw->rcItem.top) +
                           ((draw->itemState & ODS_SELECTED) ? " selected" : ""));
        return TRUE;
    }
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProc(window, message, wparam, lparam);
}

TEST(OwnerDraw, TheOwnerMeasuresAndDrawsButtonsListItemsAndMenuItems) {
    UiSession ui;
    std::vector<std::string> draws;
    s_draws = &draws;
    HWND parent = 0, list = 0;
    HMENU menu = 0;
    ui.start([&] {
        WNDCLASS wc{};
        wc.lpfnWndProc = owner_proc;
        wc.hInstance = kInstance;
        wc.lpszClassName = "OwnerParent";
        RegisterClass(&wc);
        parent = CreateWindow("OwnerParent", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400,
                              300, 0, 0, kInstance, nullptr);
        CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 60, 20, parent, 3,
                     kInstance, nullptr);
        list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, 100, 10, 100,
                            100, parent, 4, kInstance, nullptr);
        // The list has no LBS_HASSTRINGS, so the number itself is stored as the item's data and is
        // not read as a pointer to text.
        SendMessage(list, LB_ADDSTRING, 0, 1111);
        SendMessage(list, LB_ADDSTRING, 0, 2222);
        SendMessage(list, LB_SETCURSEL, 1, 0);
        // Paints the window and its controls now, before the menu takes over.
        UpdateWindow(parent);
        menu = CreatePopupMenu();
        AppendMenu(menu, MF_OWNERDRAW, 77, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(3333)));
        // Runs a message loop of its own until the menu closes. The test therefore goes on with
        // the menu open, and the lines below run only after its escape key.
        TrackPopupMenu(menu, 0, 300, 200, 0, parent, nullptr);
        DestroyMenu(menu);
        run_message_loop();
    });
    auto menus = automation::open_menus(ui.session());
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].items[0].rect.height(), 25);
    ui.key(VK_ESCAPE);
    // Looks for an entry anywhere in the log, since neither the order nor the number of repaints
    // is part of the check.
    auto has = [&](const std::string& entry) {
        return std::find(draws.begin(), draws.end(), entry) != draws.end();
    };
    // A list with fixed heights asks once for all its items, so no item's data comes with the
    // request.
    EXPECT_TRUE(has("measure 2 0")) << ::testing::PrintToString(draws);
    // The button keeps its own height of 20; only list and menu items take the 25 that the owner
    // gave.
    EXPECT_TRUE(has("draw 4 0 0 h20"));
    EXPECT_TRUE(has("draw 2 0 1111 h25"));
    EXPECT_TRUE(has("draw 2 1 2222 h25 selected"));
    EXPECT_TRUE(has("measure 1 3333"));
    EXPECT_TRUE(has("draw 1 77 3333 h25"));
    EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1, 0), 2222);
    PostMessage(parent, WM_CLOSE, 0, 0);
    ui.idle();
    s_draws = nullptr;
}

// The brush that coloring_proc hands out. It must exist while the static can still paint.
HBRUSH s_blue = 0;

// WM_CTLCOLOR carries the device context in wparam and the kind of control in the high word of
// lparam. The brush returned here paints the background; the text colour is set on the context
// directly.
LRESULT coloring_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CTLCOLOR && HIWORD(lparam) == CTLCOLOR_STATIC) {
        SetTextColor(static_cast<HDC>(wparam), RGB(255, 255, 255));
        return s_blue;
    }
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProc(window, message, wparam, lparam);
}

TEST(ControlColors, AStaticPaintsWithTheBrushItsParentAnswers) {
    UiSession ui;
    HWND parent = 0, label = 0, plain = 0;
    ui.start([&] {
        s_blue = CreateSolidBrush(RGB(0, 0, 255));
        WNDCLASS wc{};
        wc.lpfnWndProc = coloring_proc;
        wc.hInstance = kInstance;
        wc.lpszClassName = "Coloring";
        RegisterClass(&wc);
        parent = CreateWindow("Coloring", "Colors", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300,
                              200, 0, 0, kInstance, nullptr);
        label = CreateWindow("STATIC", "Blue", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 100, 20,
                             parent, 1, kInstance, nullptr);
        plain = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE, 10, 50, 100, 20, parent, 2,
                             kInstance, nullptr);
        run_message_loop();
        // Deleted only after the loop has ended, when the static no longer needs it.
        DeleteObject(s_blue);
    });
    // Reads the screen 3 pixels in from the lower right corner, away from the left-aligned text,
    // so the colour is the background's.
    auto pixel_at = [&](HWND window) {
        RECT r{};
        GetWindowRect(window, &r);
        HDC screen = GetDC(0);
        COLORREF color =
            GetPixel(screen, static_cast<short>(r.right - 3), static_cast<short>(r.bottom - 3));
        ReleaseDC(0, screen);
        return color;
    };
    EXPECT_EQ(pixel_at(label), RGB(0, 0, 255));
    // The edit control asked with CTLCOLOR_EDIT, which the parent leaves to DefWindowProc.
    EXPECT_EQ(pixel_at(plain), RGB(255, 255, 255));
    PostMessage(parent, WM_CLOSE, 0, 0);
    ui.idle();
}

// Answers each item's height from its own data, so a test chooses the heights by the values it
// adds.
LRESULT variable_owner_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_MEASUREITEM) {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
        measure->itemHeight =
            static_cast<UINT>(measure->itemData); // each item as tall as its value
        return TRUE;
    }
    if (message == WM_DRAWITEM)
        return TRUE;
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProc(window, message, wparam, lparam);
}

TEST(OwnerDraw, AVariableListHasItemsOfTheHeightsTheOwnerGives) {
    UiSession ui;
    HWND parent = 0, list = 0;
    ui.start([&] {
        WNDCLASS wc{};
        wc.lpfnWndProc = variable_owner_proc;
        wc.hInstance = kInstance;
        wc.lpszClassName = "VariableOwner";
        RegisterClass(&wc);
        parent = CreateWindow("VariableOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                              300, 300, 0, 0, kInstance, nullptr);
        list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE, 10, 10,
                            100, 100, parent, 4, kInstance, nullptr);
        for (LPARAM height : {12, 30, 18})
            SendMessage(list, LB_ADDSTRING, 0, height);
        run_message_loop();
    });
    RECT item{};
    SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
    // Items lie one below the other: 12 + 30 = 42 is the third item's top, and 42 + 18 = 60 its
    // bottom.
    EXPECT_EQ(item.top, 42);
    EXPECT_EQ(item.bottom, 60);
    EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 1, 0), 30);
    EXPECT_EQ(SendMessage(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(20, 0)), 0);
    SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
    // The first item grew from 12 to 20, which moves the third down to 20 + 30 = 50.
    EXPECT_EQ(item.top, 50);
    // The list has three items, so index 7 is out of range.
    EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 7, 0), LB_ERR);
    // With the old heights, 45 would fall in the third item, from 42 to 60, so the click also
    // shows that hit testing uses the new ones.
    POINT p{20, 45}; // inside the second item, 20 to 50
    ClientToScreen(list, &p);
    ui.click(p.x, p.y);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    PostMessage(parent, WM_CLOSE, 0, 0);
    ui.idle();
}

// The pixels of `color` on the screen inside a window.
int screen_pixels(HWND window, COLORREF color) {
    // The rectangle's right and bottom edges lie outside the window, so both loops stop before
    // them. Pixels are read from the screen, so whatever covers the window counts too.
    RECT r{};
    GetWindowRect(window, &r);
    HDC screen = GetDC(0);
    int n = 0;
    for (short y = r.top; y < r.bottom; ++y)
        for (short x = r.left; x < r.right; ++x)
            n += GetPixel(screen, x, y) == color;
    ReleaseDC(0, screen);
    return n;
}

TEST(GroupBox, DrawsItsFrameAndCaptionAndLeavesTheTextsItFramesAlone) {
    UiSession ui;
    HWND label = 0, group = 0;
    ui.start([&] {
        HWND parent = make_logging_window();
        label = CreateWindow("STATIC", "Printing", WS_CHILD | WS_VISIBLE | SS_LEFT, 20, 30, 150, 20,
                             parent, 1, kInstance, nullptr);
        // Made last, as the abort dialogs' templates make it, around the text.
        group = CreateWindow("BUTTON", "Job", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 10, 200, 80,
                             parent, 2, kInstance, nullptr);
        run_message_loop();
    });
    // The box painted again, alone, over the text it frames.
    InvalidateRect(group, nullptr, TRUE);
    ui.idle();
    EXPECT_GT(screen_pixels(label, GetSysColor(COLOR_WINDOWTEXT)), 20) << "the framed text shows";
    RECT r{};
    GetWindowRect(group, &r);
    HDC screen = GetDC(0);
    // The sides are probed at mid height, away from the caption; right - 1 is the last column
    // inside the window.
    short middle = static_cast<short>((r.top + r.bottom) / 2);
    EXPECT_EQ(GetPixel(screen, r.left, middle), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_EQ(GetPixel(screen, static_cast<short>(r.right - 1), middle),
              GetSysColor(COLOR_WINDOWFRAME));
    // Inside the frame but below and to the left of the label, so only the background can show
    // here.
    EXPECT_EQ(GetPixel(screen, static_cast<short>(r.left + 5), static_cast<short>(r.bottom - 5)),
              GetSysColor(COLOR_WINDOW))
        << "the interior is the parent's";
    int caption = 0;
    // Searches a strip at the top left, 14 pixels high and 30 wide, where the caption stands. The
    // test asks for a minimum of text pixels and not an exact number, which would depend on the
    // font.
    for (short y = r.top; y < r.top + 14; ++y)
        for (short x = static_cast<short>(r.left + 10); x < r.left + 40; ++x)
            caption += GetPixel(screen, x, y) == GetSysColor(COLOR_WINDOWTEXT);
    ReleaseDC(0, screen);
    EXPECT_GT(caption, 10) << "the caption";
    // The parent's handle is local to the program's function, so it is found again through the
    // group box.
    PostMessage(GetParent(group), WM_CLOSE, 0, 0);
    ui.idle();
}

} // namespace
} // namespace w16::user::testing
