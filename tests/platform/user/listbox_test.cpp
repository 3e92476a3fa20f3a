#include <gtest/gtest.h>

#include "control_test_session.h"
#include "user/controls/listbox.h"
#include "user/dialog.h"

namespace w16::user::testing {
namespace {

std::vector<std::string> items(HWND list) {
    std::vector<std::string> out;
    LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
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
        for (const char* name : {"Office Laser", "Dot Matrix", "fax modem", "Color Jet"})
            SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    });
    EXPECT_EQ(items(list),
              (std::vector<std::string>{"Color Jet", "Dot Matrix", "fax modem", "Office Laser"}));
    EXPECT_EQ(
        SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("FAX")),
        2);
    EXPECT_EQ(SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>("fax")),
              LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 1, 0), 3);

    // A click on the second item selects it and tells the parent.
    RECT item{};
    SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    POINT p{static_cast<short>(item.left + 5), static_cast<short>((item.top + item.bottom) / 2)};
    ClientToScreen(list, &p);
    log.entries.clear();
    ui.click(p.x, p.y);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"WM_COMMAND 30/4", "WM_COMMAND 30/1"}));
    ui.key(VK_DOWN);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
    ui.key('C');
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
    PostMessage(GetParent(list), WM_CLOSE, 0, 0);
    ui.idle();
    current_log() = nullptr;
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
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    });
    char text[32];
    GetWindowText(combo, text, sizeof text);
    EXPECT_STREQ(text, "Portrait");
    RECT r{};
    GetWindowRect(combo, &r);
    ui.click(r.right - 4, r.top + 4);
    EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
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

} // namespace
} // namespace w16::user::testing

namespace w16::user::testing {
namespace {

std::vector<std::string>* s_notes = nullptr;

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
        for (int i = 0; i < 20; ++i) {
            std::string name = "FILE" + std::to_string(i) + ".TXT";
            SendMessage(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        }
        for (const char* type : {"Text Files (*.TXT)", "All Files (*.*)"})
            SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type));
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0)) {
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
    EXPECT_FALSE(automation::select_list_item(ui.session(), 1120, "NOFILE").ok());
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
            SendMessage(list, LB_RESETCONTENT, 0, 0);
            return out;
        };
        SendMessage(list, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>("C:\\WINDOWS\\*.TXT"));
        texts = read();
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
    EXPECT_EQ(types.front(), "[-c-]");
    EXPECT_TRUE(has(types, "[SYSTEM]"));
    EXPECT_TRUE(has(types, "[..]"));
    EXPECT_FALSE(has(types, "[.]"));
    EXPECT_FALSE(has(types, "NOTES.TXT"));
    EXPECT_EQ(missing, LB_ERR);
    EXPECT_TRUE(none.empty());
}

} // namespace
} // namespace w16::user::testing
