// Kestra in the default session, driven as a person would drive it: the session boots (Program
// Manager, Notepad with the sample text, Kestra's icon), and the tests read back what shows.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "gdi/display.h"
#include "kernel/global_heap.h"
#include "kernel/program_start.h"
#include "session/default_session.h"
#include "spooler/spooler.h"
#include "user/session_user.h"
#include "user/ui_automation.h"

#include "../../kestra/shell/commands.h"

namespace w16::testing {

inline constexpr const char* kKestraTitle = "Office Laser LPT1:";
inline constexpr uint16_t kNameField = 1152; // the file dialogs' name field

// What a command can leave behind: global blocks, locks on them, GDI objects and metafiles.
struct Leftovers {
    size_t blocks = 0;
    size_t locks = 0;
    size_t gdi_objects = 0;
    size_t metafiles = 0;
    bool operator==(const Leftovers&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Leftovers& l) {
    return out << "{blocks " << l.blocks << ", locks " << l.locks << ", GDI objects "
               << l.gdi_objects << ", metafiles " << l.metafiles << "}";
}

// The loop of a test task's own windows, until WM_QUIT.
inline void run_message_loop() {
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

class KestraTest : public ::testing::Test {
protected:
    KestraTest() : automation(session::open_default_session()), user(automation->session()) {}

    Session& session() { return automation->session(); }
    std::filesystem::path drive_c() const { return automation->directory() / "C"; }

    // Boots the session and lets it settle.
    void boot() {
        ASSERT_EQ(session::boot_session(*automation), "");
        settle();
    }
    void settle() { ASSERT_TRUE(automation->run_until_idle().idle); }
    void advance(uint32_t ms) { ASSERT_TRUE(automation->advance(ms).idle); }

    // Keeps Kestra out of the Startup group, so a test can start it itself.
    void without_kestra_at_boot() {
        ASSERT_TRUE(
            automation->write_profile_string("C:\\WINDOWS\\PROGMAN.INI", "Group2", "Count", "1")
                .ok());
    }
    void start_kestra() {
        ASSERT_GT(automation->start("C:\\WINDOWS\\KESTRA\\KESTRA.EXE"), 31);
        settle();
    }

    std::vector<user::WindowInfo> windows_titled(const std::string& title) {
        std::vector<user::WindowInfo> out;
        for (const user::WindowInfo& w : user.windows())
            if (w.title == title)
                out.push_back(w);
        return out;
    }
    std::optional<user::WindowInfo> window(const std::string& title) {
        auto found = windows_titled(title);
        if (found.empty())
            return std::nullopt;
        return found.front();
    }
    HWND kestra_window() {
        for (const user::WindowInfo& w : user.windows())
            if (w.class_name == "Kestra")
                return w.hwnd;
        return 0;
    }

    // Clicks Kestra's icon, which opens its system menu.
    void open_kestra_menu() {
        auto icon = window(kKestraTitle);
        ASSERT_TRUE(icon);
        advance(600);
        user::Point centre{static_cast<short>((icon->rect.left + icon->rect.right) / 2),
                           static_cast<short>((icon->rect.top + icon->rect.bottom) / 2)};
        user.click(centre);
        settle();
        ASSERT_FALSE(user::automation::open_menus(session()).empty());
    }
    void choose(const std::string& item) {
        ASSERT_TRUE(user::automation::choose_menu_item(session(), item).ok()) << item;
        settle();
    }
    std::vector<user::automation::MenuItemView> innermost_menu() {
        auto menus = user::automation::open_menus(session());
        return menus.empty() ? std::vector<user::automation::MenuItemView>{} : menus.front().items;
    }
    std::optional<user::automation::DialogView> dialog() {
        return user::automation::topmost_dialog(session());
    }

    // A command sent to Kestra's window as the menu or a hotkey would.
    void command(WORD id) {
        HWND kestra = kestra_window();
        ASSERT_NE(kestra, 0);
        PostMessage(kestra, WM_COMMAND, id, 0);
        settle();
    }

    const std::vector<std::unique_ptr<spooler::PrintJob>>& jobs() {
        return session().component<spooler::Spooler>().jobs();
    }

    size_t gdi_objects() {
        size_t count = 0;
        for (HandleKind kind :
             {HandleKind::Pen, HandleKind::Brush, HandleKind::Font, HandleKind::Bitmap,
              HandleKind::Palette, HandleKind::Region, HandleKind::DeviceContext})
            count += session().handles().count(kind);
        return count;
    }
    size_t live_blocks() { return session().component<GlobalHeap>().live_count(); }
    Leftovers leftovers() {
        return {live_blocks(), session().component<GlobalHeap>().locked_count(), gdi_objects(),
                session().handles().count(HandleKind::MetaFile)};
    }

    // The file dialog now open, with its caption; `name` is typed and opened.
    void open_in_dialog(const std::string& caption, const std::string& name) {
        auto shown = dialog();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->caption, caption);
        ASSERT_TRUE(user::automation::type_into_field(session(), kNameField, name).ok());
        ASSERT_TRUE(user::automation::press_button(session(), "OK").ok());
        settle();
    }
    // The file dialog now open: the folder it shows, its list of file types and the one chosen.
    struct FileDialogView {
        std::string caption;
        std::string folder;
        std::vector<std::string> types;
        std::string chosen;
    };
    FileDialogView file_dialog() {
        FileDialogView view;
        auto shown = dialog();
        if (!shown)
            return view;
        view.caption = shown->caption;
        for (const user::automation::ControlView& control : shown->controls) {
            if (control.id == 0x0440) // the folder's text
                view.folder = control.text;
            if (control.id != 0x0470) // the list of types
                continue;
            char item[128];
            LRESULT count = SendMessage(control.window, CB_GETCOUNT, 0, 0);
            for (LRESULT i = 0; i < count; ++i) {
                item[0] = '\0';
                SendMessage(control.window, CB_GETLBTEXT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(item));
                view.types.push_back(item);
            }
            LRESULT chosen = SendMessage(control.window, CB_GETCURSEL, 0, 0);
            if (chosen >= 0 && chosen < count)
                view.chosen = view.types[static_cast<size_t>(chosen)];
        }
        return view;
    }

    // The message box now shown: its one text, caption and icon; OK closes it.
    void expect_message(const std::string& text, const std::string& caption = "Kestra",
                        UINT icon = MB_ICONSTOP) {
        auto shown = dialog();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->message_box);
        EXPECT_EQ(shown->caption, caption);
        EXPECT_EQ(shown->static_texts, std::vector<std::string>{text});
        EXPECT_EQ(shown->message_box_style & 0xF0, icon);
        ASSERT_TRUE(user::automation::press_button(session(), "OK").ok());
        settle();
    }

    std::unique_ptr<Automation> automation;
    user::SessionUser user;
};

} // namespace w16::testing
