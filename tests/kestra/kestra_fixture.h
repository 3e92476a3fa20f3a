// Kestra in the default session, driven as a person would drive it: the session boots (Program
// Manager, Notepad with the sample text, Kestra's icon), and the tests read back what shows.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gdi/display.h"
#include "kernel/global_heap.h"
#include "kernel/program_start.h"
#include "session/default_session.h"
#include "spooler/spooler.h"
#include "user/automation.h"
#include "user/ui_automation.h"

namespace w16::testing {

inline constexpr const char* kKestraTitle = "Office Laser LPT1:";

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

    std::unique_ptr<Automation> automation;
    user::UserAutomation user;
};

} // namespace w16::testing
