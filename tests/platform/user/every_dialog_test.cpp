// Every dialog of the system and of the platform's programs, as a person sees it: each static
// text, button and edit field shown and drawn, no two controls overlapping (but for a group box
// around the ones it frames), nothing beyond the dialog's client area, the dialog on the screen.
// The dialogs are found, not listed: every dialog resource of every module installed on the
// session's drive, so a dialog added later is checked without a line more here.
// With W16_DIALOG_PICTURES naming a folder, the screen is saved there as each one is checked,
// for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gdi/display.h"
#include "gdi/png_image.h"
#include "kernel/module_image.h"
#include "kernel/program_start.h"
#include "session/automation.h"
#include "session/default_session.h"
#include "user/dialog.h"
#include "user/dialog_template.h"
#include "user/session_user.h"
#include "user/screen_check.h"
#include "user/ui_automation.h"
#include "windows.h"

namespace w16::user::testing {
namespace {

namespace fs = std::filesystem;

struct DialogResource {
    std::string module; // the file's name, KESTRA.EXE
    std::string module_name;
    std::string name; // the resource's name, or #id
    DialogTemplate dialog;
};

bool is_module_file(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return ext == ".EXE" || ext == ".DLL" || ext == ".DRV";
}

// Every dialog resource of every module file under the session's folder.
std::vector<DialogResource> dialog_resources(Automation& automation) {
    std::vector<DialogResource> out;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(automation.directory()))
        if (entry.is_regular_file() && is_module_file(entry.path()))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        auto image = ModuleImage::map(automation.session(), file);
        if (!image)
            continue;
        const W16ModuleDefinition& definition = image.value()->definition();
        const W16ResourceTable* table = definition.resources;
        for (WORD i = 0; table && i < table->count; ++i) {
            const W16Resource& entry = table->entries[i];
            if (entry.type_name || entry.type_id != 5 /* RT_DIALOG */)
                continue;
            auto parsed = parse_dialog_template({entry.data, entry.size});
            EXPECT_TRUE(parsed.ok()) << file.filename() << " has a dialog it cannot read";
            if (!parsed.ok())
                continue;
            out.push_back({file.filename().string(), definition.name,
                           entry.name ? entry.name : "#" + std::to_string(entry.name_id),
                           std::move(parsed.value())});
        }
    }
    return out;
}

// Saves the screen as it shows `label` when W16_DIALOG_PICTURES names a folder.
void save_picture(Session& session, const std::string& label) {
    const char* folder = std::getenv("W16_DIALOG_PICTURES");
    if (!folder || !*folder)
        return;
    static int s_count = 0;
    std::string name = std::to_string(++s_count);
    name.insert(0, 3 - std::min<size_t>(3, name.size()), '0');
    name += '-';
    for (char c : label)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    fs::create_directories(folder);
    auto& display = session.component<gdi::Display>();
    Result<void> written = gdi::write_png(display.surface(), display.colors(),
                                          fs::path(folder) / (name.substr(0, 80) + ".png"));
    EXPECT_TRUE(written.ok()) << "the picture of " << label << " could not be written";
}

BOOL quiet_dialog_proc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG;
}

TEST(EveryDialog, EveryDialogResourceShowsAllItsControls) {
    std::unique_ptr<Automation> automation = session::open_default_session();
    ASSERT_EQ(session::boot_session(*automation), "");
    std::vector<DialogResource> resources = dialog_resources(*automation);
    // The system's abort dialogs and the drivers' setup dialogs at least.
    ASSERT_GE(resources.size(), 3u);
    for (const DialogResource& resource : resources) {
        SCOPED_TRACE(resource.module + " " + resource.name);
        HWND dialog = 0;
        bool done = false;
        start_inline_task(automation->session(), "DIALOGS", [&](uint16_t) {
            DialogCreate args;
            args.instance = GetModuleHandle(resource.module_name.c_str());
            args.procedure = quiet_dialog_proc;
            dialog = create_dialog(resource.dialog, args);
            if (dialog && !IsWindowVisible(dialog))
                ShowWindow(dialog, SW_SHOWNORMAL);
            MSG msg;
            while (!done && GetMessage(&msg, 0, 0, 0))
                if (!IsDialogMessage(dialog, &msg))
                    DispatchMessage(&msg);
            DestroyWindow(dialog);
            return 0;
        });
        automation->run_until_idle();
        ASSERT_NE(dialog, 0) << "the dialog could not be made";
        save_picture(automation->session(), resource.module + " " + resource.name);
        std::vector<std::string> problems =
            automation::dialog_layout_problems(automation->session(), dialog);
        for (const std::string& problem : problems)
            ADD_FAILURE() << problem;
        done = true;
        PostMessage(dialog, WM_NULL, 0, 0);
        automation->run_until_idle();
        EXPECT_FALSE(IsWindow(dialog));
    }
}

// One command of a program's menus: the words that lead to it and what the menu sends.
struct MenuCommand {
    std::string path;
    std::vector<int> positions; // from the root menu down
    UINT id;
    bool system; // in the system menu's tree: sent as WM_SYSCOMMAND
};

void collect_commands(HMENU menu, const std::string& prefix, const std::vector<int>& at,
                      bool system, std::vector<MenuCommand>& out) {
    short count = GetMenuItemCount(menu);
    for (short i = 0; i < count; ++i) {
        UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        char text[128] = "";
        GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        std::string label = text;
        label = label.substr(0, label.find('\t'));
        std::erase(label, '&');
        std::string path = prefix.empty() ? label : prefix + " > " + label;
        std::vector<int> positions = at;
        positions.push_back(i);
        if (state & MF_POPUP) {
            if (HMENU popup = GetSubMenu(menu, i))
                collect_commands(popup, path, positions, system, out);
            continue;
        }
        UINT id = GetMenuItemID(menu, i);
        if ((state & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)) || id == 0 || id == 0xFFFF)
            continue;
        out.push_back({path, positions, id, system});
    }
}

// Commands that end the program or the session take away what the walk goes on with.
bool ends_something(const MenuCommand& command) {
    if (command.id >= 0xF000)
        return true;
    for (const char* word : {"Exit", "Close"})
        if (command.path.find(word) != std::string::npos)
            return true;
    return false;
}

class DialogWalk {
public:
    explicit DialogWalk(Automation& automation) : m_automation(automation) {}

    // Runs a command and checks every dialog and window it opens, one after the other, closing
    // each as a person would (Cancel, No, OK or Escape for a dialog); a command that waits for a
    // rectangle or a window on the screen gets one dragged on the desktop.
    void run(HWND window, const MenuCommand& command) {
        remember_windows();
        Session& session = m_automation.session();
        SessionUser input(session);
        // As a person chooses it: an icon's menu opens at a click on the icon, a menu bar at
        // Alt once its window is active; the program fills its pop-ups as they open.
        RECT r{};
        GetWindowRect(window, &r);
        if (command.system) {
            input.click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        } else {
            input.click({(r.left + r.right) / 2, r.top + 8});
            input.key_press(VK_MENU);
        }
        if (!choose(command.positions)) {
            ADD_FAILURE() << command.path << " cannot be chosen";
            input.key_press(VK_ESCAPE);
            input.key_press(VK_ESCAPE);
            settle();
            return;
        }
        settle();
        std::string cursor = input.cursor_name();
        if (cursor == "KESTRA.EXE:INVCROSS" || cursor == "cross") {
            input.drag({600, 300}, {630, 320});
            settle();
        }
        check_new_windows(command.path);
    }

    // Starts a program and checks what it shows, then closes it.
    void start(const std::string& command_line) {
        remember_windows();
        m_automation.start(command_line);
        settle();
        check_new_windows(command_line);
    }

    // Checks a window that stays (a program's main window).
    void check(HWND window, const std::string& label) {
        save_picture(m_automation.session(), label);
        for (const std::string& problem :
             automation::dialog_layout_problems(m_automation.session(), window))
            ADD_FAILURE() << label << ": " << problem;
        ++m_checked;
    }

    int checked() const { return m_checked; }

private:
    // Opens the pop-ups along `positions` and clicks the last item, as a person would; the
    // texts may change as the program fills its pop-ups.
    bool choose(const std::vector<int>& positions) {
        Session& session = m_automation.session();
        SessionUser input(session);
        for (size_t level = 0; level < positions.size(); ++level) {
            std::vector<automation::MenuView> menus = automation::open_menus(session);
            if (menus.empty() || positions[level] >= static_cast<int>(menus.front().items.size()))
                return false;
            const automation::MenuItemView& item = menus.front().items[positions[level]];
            if (item.grayed)
                return false;
            Point center{(item.rect.left + item.rect.right) / 2,
                         (item.rect.top + item.rect.bottom) / 2};
            if (level + 1 < positions.size()) {
                input.mouse_move(center);
                std::vector<automation::MenuView> now = automation::open_menus(session);
                if (!now.empty() && now.front().menu == item.id)
                    continue;
            }
            input.click(center);
        }
        return true;
    }

    void remember_windows() {
        m_before.clear();
        for (const WindowInfo& info : SessionUser(m_automation.session()).windows())
            m_before.insert(info.hwnd);
    }
    void settle() {
        m_automation.run_until_idle();
        m_automation.advance(2000);
    }
    void check_new_windows(const std::string& label) {
        SessionUser input(m_automation.session());
        for (int opened = 0; opened < 8; ++opened) {
            std::optional<WindowInfo> fresh;
            for (const WindowInfo& info : input.windows())
                if (!m_before.count(info.hwnd) && info.state != WindowState::Hidden &&
                    info.class_name != "#32768") {
                    fresh = info;
                    break;
                }
            if (!fresh)
                return;
            check(fresh->hwnd, label + ": \"" + fresh->title + "\"");
            std::optional<automation::DialogView> dialog =
                automation::topmost_dialog(m_automation.session());
            if (dialog && dialog->window == fresh->hwnd) {
                if (!close(*dialog))
                    input.key_press(VK_ESCAPE);
            } else {
                PostMessage(fresh->hwnd, WM_CLOSE, 0, 0);
            }
            settle();
            if (IsWindow(fresh->hwnd) && IsWindowVisible(fresh->hwnd)) {
                ADD_FAILURE() << label << ": \"" << fresh->title << "\" does not close";
                return;
            }
        }
    }
    bool close(const automation::DialogView& dialog) {
        for (const char* answer : {"Cancel", "No", "OK"})
            for (const automation::ControlView& control : dialog.controls) {
                std::string text = control.text;
                std::erase(text, '&');
                if (lstrcmpi(control.class_name.c_str(), "BUTTON") == 0 && text == answer &&
                    control.enabled)
                    return automation::press_button(m_automation.session(), answer).ok();
            }
        return false;
    }

    Automation& m_automation;
    std::set<HWND> m_before;
    int m_checked = 0;
};

HWND window_titled(Automation& automation, const std::string& title) {
    std::optional<WindowInfo> info = SessionUser(automation.session()).find_window(title);
    return info ? info->hwnd : 0;
}

// Every command of Kestra's system menu and of the platform programs' menu bars, one after the
// other, and every dialog and window each opens; the programs' own windows too.
TEST(EveryDialog, EveryDialogAndWindowTheProgramsOpenShowsAllItsControls) {
    std::unique_ptr<Automation> automation = session::open_default_session();
    ASSERT_EQ(session::boot_session(*automation), "");
    automation->run_until_idle();
    DialogWalk walk(*automation);
    walk.start("C:\\WINDOWS\\KESTRA\\X_KESTRA.EXE");
    struct Program {
        const char* start; // the command line, or null when it runs from boot
        const char* title;
        bool system_menu;
    };
    const Program programs[] = {
        {nullptr, "Office Laser LPT1:", true},    {nullptr, "Notepad - README.TXT", false},
        {nullptr, "Program Manager", false},      {"CLIPBRD.EXE", "Clipboard Viewer", false},
        {"CONTROL.EXE", "Control Panel", false},  {"WINHELP.EXE", "Help", false},
        {"PRINTMAN.EXE", "Print Manager", false},
    };
    for (const Program& program : programs) {
        SCOPED_TRACE(program.title);
        if (program.start) {
            automation->start(program.start);
            automation->run_until_idle();
        }
        HWND window = window_titled(*automation, program.title);
        if (!window) {
            ADD_FAILURE() << "no window " << program.title;
            continue;
        }
        walk.check(window, program.title);
        std::vector<MenuCommand> commands;
        {
            SessionScope scope(automation->session());
            HMENU menu = program.system_menu ? GetSystemMenu(window, FALSE) : GetMenu(window);
            if (menu)
                collect_commands(menu, "", {}, program.system_menu, commands);
        }
        for (const MenuCommand& command : commands)
            if (!ends_something(command) && IsWindow(window))
                walk.run(window, command);
        // Kestra's last command sends its printing to FILE:, where every job asks for a file.
        if (program.system_menu)
            for (const MenuCommand& command : commands)
                if (command.path.find("-> Printer") != std::string::npos && IsWindow(window))
                    walk.run(window, command);
    }
    EXPECT_GE(walk.checked(), 30);
}

} // namespace
} // namespace w16::user::testing
