// The session's menus: making and destroying them, and the system menu that each window gets on
// first request. Menus made by a task go when the task ends; a window's system menu goes with the
// window. (A window's menu bar is the menu handle the window manager keeps for it.)
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "kernel/component_set.h"
#include "user/menu.h"

namespace w16 {

class Session;

namespace user {

class MenuTracker;

// The standard system menu's identifiers.
namespace sys_command {
constexpr uint16_t kSize = 0xF000;
constexpr uint16_t kMove = 0xF010;
constexpr uint16_t kMinimize = 0xF020;
constexpr uint16_t kMaximize = 0xF030;
constexpr uint16_t kClose = 0xF060;
constexpr uint16_t kRestore = 0xF120;
constexpr uint16_t kTaskList = 0xF130;
} // namespace sys_command

// The two forms of system menu: a dialog frame can only be moved and closed.
enum class SystemMenuForm { Standard, DialogFrame };

// What the system menu's items may do for a window as it is now.
struct WindowMenuState {
    bool iconic = false;
    bool zoomed = false;
    bool sizable = false;
    bool minimize_box = false;
    bool maximize_box = false;
};

class MenuState final : public Component {
public:
    explicit MenuState(Session& session);
    ~MenuState() override;

    Session& session() const { return m_session; }

    // A new empty menu owned by the calling task (none on the automation's thread); 0 when the
    // handle table is full.
    uint16_t create();
    // Destroys the menu and every pop-up below it that still lives.
    bool destroy(uint16_t menu);
    Menu* find(uint16_t menu) const;

    // The window's own copy of the system menu, made in `form` on first request; it belongs to
    // `owner`, the window's task, and goes when the window or that task does.
    uint16_t system_menu(uint16_t window, SystemMenuForm form, Task* owner);
    // The copy if the window has one.
    uint16_t existing_system_menu(uint16_t window) const;
    // Throws the window's copy away; the next request makes a fresh standard one.
    void revert_system_menu(uint16_t window);
    // Grays the standard items that make no sense for the window in its present state.
    void update_system_menu(uint16_t menu, const WindowMenuState& state);

    // The window is going: its system menu goes with it.
    void window_destroyed(uint16_t window);
    // Lets go of the system menus of windows that `alive` no longer knows.
    void sweep(const std::function<bool(uint16_t window)>& alive);

    // The window whose system menu `menu` is, or 0.
    uint16_t window_of_system_menu(uint16_t menu) const;

    // The menu loop that runs now, if any (one at a time in a session).
    MenuTracker* active_tracker() const { return m_active; }
    void set_active_tracker(MenuTracker* tracker) { m_active = tracker; }

    // Every live menu, for leak checks.
    size_t live_count() const;

private:
    void destroy_tree(Menu& menu, int depth);
    void task_ended(Task& task);

    Session& m_session;
    std::unordered_map<uint16_t, uint16_t> m_system_menus; // window -> its copy
    MenuTracker* m_active = nullptr;
};

// Fills `menu` with the standard items of a system menu of that form.
void fill_system_menu(Menu& menu, SystemMenuForm form);

} // namespace user
} // namespace w16
