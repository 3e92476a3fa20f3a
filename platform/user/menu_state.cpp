/*
 * Creates and destroys a session's menus and remembers which system menu belongs to which window.
 * The session's handle table holds the Menu objects, while m_system_menus holds only handles, so a
 * remembered handle is checked against the table before it is given out. Explicit calls, the end
 * of a window and the end of a task, reported by the scheduler's exit hook, all pass through
 * destroy, which takes the pop-ups below a menu along with it.
 */
#include "user/menu_state.h"

#include <memory>

#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/task.h"

namespace w16::user {

namespace {

struct StandardItem {
    uint16_t id;
    const char* text; // null: a separator
};

constexpr StandardItem kStandardSystemMenu[] = {
    {sys_command::kRestore, "&Restore"},
    {sys_command::kMove, "&Move"},
    {sys_command::kSize, "&Size"},
    {sys_command::kMinimize, "Mi&nimize"},
    {sys_command::kMaximize, "Ma&ximize"},
    {0, nullptr},
    {sys_command::kClose, "&Close\tAlt+F4"},
    {0, nullptr},
    {sys_command::kTaskList, "S&witch To...\tCtrl+Esc"},
};

constexpr StandardItem kDialogSystemMenu[] = {
    {sys_command::kMove, "&Move"},
    {sys_command::kClose, "&Close\tAlt+F4"},
};

// Bounds how deep destroy_tree recurses, and so how much stack a long chain of pop-ups can take.
constexpr int kMaxDepth = 16;

} // namespace

void fill_system_menu(Menu& menu, SystemMenuForm form) {
    menu.items().clear();
    auto add = [&](const StandardItem& standard) {
        MenuItem item;
        if (!standard.text) {
            item.flags = menu_flags::kSeparator;
        } else {
            item.id = standard.id;
            item.text = standard.text;
        }
        menu.items().push_back(std::move(item));
    };
    if (form == SystemMenuForm::DialogFrame) {
        for (const StandardItem& standard : kDialogSystemMenu)
            add(standard);
    } else {
        for (const StandardItem& standard : kStandardSystemMenu)
            add(standard);
    }
}

MenuState::MenuState(Session& session) : m_session(session) {
    // The hook keeps a pointer to this object, which therefore has to live as long as the
    // scheduler can still report the end of a task.
    session.scheduler().add_exit_hook([this](Task& task) { task_ended(task); });
}

MenuState::~MenuState() = default;

uint16_t MenuState::create() {
    return m_session.handles().add(std::make_unique<Menu>(Task::current()));
}

Menu* MenuState::find(uint16_t menu) const {
    return m_session.handles().find_as<Menu>(menu);
}

bool MenuState::destroy(uint16_t handle) {
    Menu* menu = find(handle);
    if (!menu)
        return false;
    destroy_tree(*menu, 0);
    return true;
}

void MenuState::destroy_tree(Menu& menu, int depth) {
    // Read before the erase below, after which the reference to the menu must not be used.
    uint16_t handle = menu.handle();
    // The items are taken out first, so a tree that refers to itself ends here.
    std::vector<MenuItem> items = std::move(menu.items());
    menu.items().clear();
    // A system menu destroyed by its handle also leaves the window map, so the window's next
    // request makes a new one.
    std::erase_if(m_system_menus, [&](const auto& entry) { return entry.second == handle; });
    m_session.handles().erase(handle);
    if (depth > kMaxDepth)
        return;
    for (const MenuItem& item : items) {
        // Looked up afresh for each item, because an earlier round of this loop may already have
        // destroyed the same pop-up.
        if (Menu* popup = popup_of(m_session.handles(), item))
            destroy_tree(*popup, depth + 1);
    }
}

uint16_t MenuState::system_menu(uint16_t window, SystemMenuForm form, Task* owner) {
    // The form and owner count only on the first request; a live copy is returned as it is.
    if (uint16_t existing = existing_system_menu(window))
        return existing;
    uint16_t handle = m_session.handles().add(std::make_unique<Menu>(owner));
    if (!handle)
        return 0;
    Menu* menu = find(handle);
    menu->set_system(true);
    fill_system_menu(*menu, form);
    m_system_menus[window] = handle;
    return handle;
}

uint16_t MenuState::existing_system_menu(uint16_t window) const {
    auto it = m_system_menus.find(window);
    if (it == m_system_menus.end() || !find(it->second))
        return 0;
    return it->second;
}

void MenuState::revert_system_menu(uint16_t window) {
    auto it = m_system_menus.find(window);
    if (it == m_system_menus.end())
        return;
    uint16_t handle = it->second;
    // The entry goes first, since destroy also erases from this map and would leave the iterator
    // dangling.
    m_system_menus.erase(it);
    destroy(handle);
}

// For a maximized window that has both boxes this enables Restore and Minimize and grays Move,
// Size and Maximize.
void MenuState::update_system_menu(uint16_t handle, const WindowMenuState& state) {
    Menu* menu = find(handle);
    if (!menu)
        return;
    auto set = [&](uint16_t command, bool enabled) {
        // Found by command rather than position, so the owner may reorder the menu or remove
        // items; a missing one is skipped.
        auto ref = find_menu_item(m_session.handles(), *menu, command, Lookup::ByCommand);
        if (!ref)
            return;
        uint16_t& flags = ref->item().flags;
        // Both flags are cleared first, so that nothing from the window's previous state lingers.
        flags &= static_cast<uint16_t>(~(menu_flags::kGrayed | menu_flags::kDisabled));
        if (!enabled)
            flags |= menu_flags::kGrayed;
    };
    set(sys_command::kRestore, state.iconic || state.zoomed);
    set(sys_command::kMove, !state.zoomed);
    set(sys_command::kSize, state.sizable && !state.iconic && !state.zoomed);
    set(sys_command::kMinimize, state.minimize_box && !state.iconic);
    set(sys_command::kMaximize, state.maximize_box && !state.zoomed);
}

void MenuState::window_destroyed(uint16_t window) {
    auto system = m_system_menus.find(window);
    if (system != m_system_menus.end()) {
        uint16_t handle = system->second;
        m_system_menus.erase(system);
        destroy(handle);
    }
}

void MenuState::sweep(const std::function<bool(uint16_t)>& alive) {
    // Collected first, because window_destroyed erases from the map that the loop above it walks.
    std::vector<uint16_t> gone;
    for (const auto& [window, menu] : m_system_menus) {
        if (!alive(window))
            gone.push_back(window);
    }
    for (uint16_t window : gone)
        window_destroyed(window);
}

void MenuState::task_ended(Task& task) {
    for (uint16_t handle : m_session.handles().handles_of(HandleKind::Menu)) {
        // Destroying one menu can take later ones in this list with it, so each handle is looked
        // up again.
        Menu* menu = find(handle);
        if (menu && menu->owner() == &task)
            destroy(handle);
    }
}

uint16_t MenuState::window_of_system_menu(uint16_t menu) const {
    for (const auto& [window, system] : m_system_menus) {
        if (system == menu)
            return window;
    }
    return 0;
}

size_t MenuState::live_count() const {
    return m_session.handles().count(HandleKind::Menu);
}

} // namespace w16::user
