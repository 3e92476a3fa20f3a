/*
 * Runs a menu as a modal loop over a stack of open levels: the bar or first pop-up at the bottom,
 * cascading pop-ups above it. run_popup and run_bar announce the menu to its owner, put up the
 * first level and enter loop, where handle_message turns input into selecting, opening, closing
 * and choosing. A choice is only recorded in m_chosen and m_done; loop then takes the levels down,
 * releases the mouse and posts the command. The owner's handlers run during the sends and can
 * destroy windows or menus, which is why levels keep handles and not pointers.
 */
#include "user/menu_tracker.h"

#include <algorithm>

#include "kernel/session.h"
#include "kernel/task.h"
#include "w16/api_kernel.h"
#include "user/menu_bar.h"
#include "user/menu_state.h"
#include "user/menu_window.h"
#include "user/window.h"

namespace w16::user {

// Moves the item from the level's corner to the screen: an item at left 1 in a level at 100 starts
// at 101. An index past the layout gives an empty rectangle.
Rect MenuLevel::item_rect(size_t index) const {
    if (index >= layout.items.size())
        return {};
    const RECT& r = layout.items[index];
    return {rect.left + r.left, rect.top + r.top, rect.left + r.right, rect.top + r.bottom};
}

// Registers itself as the session's active loop, which is how bar painting finds the current
// selection. The opening time is kept for telling a double click on an icon.
MenuTracker::MenuTracker(MenuState& state, HWND owner, TrackOptions options)
    : m_state(state), m_task(Task::current()), m_owner(owner), m_options(options),
      m_opened_at(GetTickCount()) {
    m_state.set_active_tracker(this);
}

// After a loop that ran to its end the levels and the capture are already gone, so the cleanup
// here serves the other ways out.
MenuTracker::~MenuTracker() {
    while (!m_levels.empty()) {
        if (m_levels.back().window)
            DestroyWindow(m_levels.back().window);
        m_levels.pop_back();
    }
    if (m_capture_taken)
        ReleaseCapture();
    m_state.set_active_tracker(nullptr);
}

// Null when the level does not exist or its menu has been destroyed meanwhile, so callers check it
// each time.
Menu* MenuTracker::menu_at(size_t level) const {
    return level < m_levels.size() ? m_state.find(m_levels[level].menu) : nullptr;
}

const Menu* MenuTracker::menu_of(const MenuLevel& level) const {
    return m_state.find(level.menu);
}

// The pointer is good only until a level is opened or closed, since that changes the vector it
// points into.
const MenuLevel* MenuTracker::level_of_window(HWND window) const {
    for (const MenuLevel& level : m_levels) {
        if (level.window == window)
            return &level;
    }
    return nullptr;
}

void MenuTracker::begin(HMENU root) {
    Menu* menu = m_state.find(root);
    // Decides later whether the choice goes out as WM_SYSCOMMAND or WM_COMMAND, and whether
    // messages carry MF_SYSMENU.
    m_system_tree = menu && menu->is_system();
    // The system menu's items are grayed to fit the window before WM_INITMENU is sent, so that the
    // owner can still change them in its handler.
    if (HWND window = m_state.window_of_system_menu(root)) {
        if (Window* w = find_window(window)) {
            WindowMenuState state;
            state.iconic = w->is_minimized();
            state.zoomed = w->is_maximized();
            state.sizable = (w->style() & WS_THICKFRAME) != 0;
            state.minimize_box = (w->style() & WS_MINIMIZEBOX) != 0;
            state.maximize_box = (w->style() & WS_MAXIMIZEBOX) != 0;
            m_state.update_system_menu(root, state);
        }
    }
    send_message(m_owner, WM_INITMENU, root, 0);
}

void MenuTracker::run_popup(HMENU menu, Point at, int flip_top, bool select_first) {
    m_flip_top = flip_top;
    begin(menu);
    // The WM_INITMENU handler may have destroyed the window or the menu.
    if (!find_window(m_owner) || !m_state.find(menu))
        return;
    if (!open_popup(menu, 0, at, nullptr))
        return;
    if (select_first)
        move_selection(0, 1);
    loop();
}

void MenuTracker::run_bar(HMENU bar, int item, bool open, bool select_first) {
    Window* owner = find_window(m_owner);
    Menu* menu = m_state.find(bar);
    if (!owner || !menu)
        return;
    m_bar_mode = true;
    begin(bar);
    // The earlier pointer may be stale after begin has sent its message, so the window is looked
    // up again.
    owner = find_window(m_owner);
    if (!owner || !m_state.find(bar))
        return;
    MenuLevel level;
    // The level's window stays 0, and that is what marks it as the bar everywhere else in this
    // class.
    level.menu = bar;
    level.rect = menu_bar_rect(*owner);
    level.layout = menu_bar_layout(m_owner);
    m_levels.push_back(std::move(level));
    if (item >= 0) {
        select(0, item);
        if (open)
            open_selected_popup(select_first);
    }
    loop();
}

bool MenuTracker::open_popup(HMENU handle, int parent_index, Point at, const Rect* beside) {
    bool is_root_system = m_levels.empty() && m_system_tree;
    send_message(m_owner, WM_INITMENUPOPUP, handle, MAKELPARAM(parent_index, is_root_system));
    // Looked up only after WM_INITMENUPOPUP, because the owner may fill, change or destroy the
    // menu in that handler; the layout has to see the result.
    Menu* menu = m_state.find(handle);
    if (!menu || !find_window(m_owner))
        return false;
    MenuLevel level;
    level.menu = handle;
    HDC dc = GetDC(0);
    level.layout = layout_popup(dc, *menu, m_owner);
    ReleaseDC(0, dc);
    int width = level.layout.width, height = level.layout.height;
    int screen_width = GetSystemMetrics(SM_CXSCREEN);
    int screen_height = GetSystemMetrics(SM_CYSCREEN);
    int x = at.x, y = at.y;
    if (beside) {
        // A cascading pop-up opens to the right of its item, or to the left where it fits there;
        // fitting on neither side, it stands against the screen's right edge, covering as little
        // of its parent as it can.
        x = beside->right - 3;
        y = beside->top;
        // On a screen 640 wide, a 100 wide pop-up beside an item from 500 to 600 would start at
        // 597 and end at 697, so it goes to 503 - 100 = 403 instead. The 3 pixels make it overlap
        // its parent.
        if (x + width > screen_width && beside->left + 3 - width >= 0)
            x = beside->left + 3 - width;
    } else if (m_levels.empty() && !m_bar_mode) {
        // The alignment applies only to the first level of a free-standing pop-up; cascades and
        // the pop-ups of a bar follow their item.
        if (m_options.alignment == TrackAlignment::Center)
            x -= width / 2;
        else if (m_options.alignment == TrackAlignment::Right)
            x -= width;
    }
    if (x + width > screen_width)
        x = screen_width - width;
    if (y + height > screen_height) {
        // No room below: above the anchor when that fits, else against the screen's bottom.
        int above = (beside ? beside->bottom : m_flip_top) - height;
        // With a screen height of 480, a pop-up 200 tall at y 300 and a flip top of 280, 500 is
        // too low, so it moves up to 80. A cascading pop-up lines its bottom up with its item's
        // bottom instead.
        y = above >= 0 ? above : screen_height - height;
    }
    // Applied last, so a pop-up larger than the screen keeps its top left corner visible.
    x = std::max(0, x);
    y = std::max(0, y);
    level.rect = Rect::from_size(x, y, width, height);
    m_levels.push_back(level);
    HWND window = create_menu_window(level.rect);
    if (!window) {
        // Without this a level with window 0 would stay on the stack and pass for a bar.
        m_levels.pop_back();
        return false;
    }
    m_levels.back().window = window;
    // Only the first pop-up takes the mouse; deeper ones leave the capture where it is, and
    // hit_test works out the level from screen coordinates.
    if (!m_capture_taken) {
        SetCapture(window);
        m_capture_taken = true;
    }
    UpdateWindow(window);
    return true;
}

// Works on the selected item of the topmost level, so callers close deeper levels and set the
// selection first. From the bar the pop-up opens below its item, from another pop-up beside it.
void MenuTracker::open_selected_popup(bool select_first) {
    if (m_levels.empty())
        return;
    size_t level = m_levels.size() - 1;
    Menu* menu = menu_at(level);
    int selected = m_levels[level].selected;
    if (!menu || selected < 0 || static_cast<size_t>(selected) >= menu->items().size())
        return;
    const MenuItem& item = menu->items()[selected];
    Menu* popup = popup_of(m_state.session().handles(), item);
    if (!popup || item.is_inactive())
        return;
    // A copy, because open_popup adds to m_levels and can move the levels in memory.
    Rect item_rect = m_levels[level].item_rect(selected);
    bool ok = m_levels[level].window == 0 ? open_popup(popup->handle(), selected,
                                                       {item_rect.left, item_rect.bottom}, nullptr)
                                          : open_popup(popup->handle(), selected, {}, &item_rect);
    // open_popup has just pushed the new level, so the last index is now the child.
    if (ok && select_first)
        move_selection(m_levels.size() - 1, 1);
}

// Closes from the top down and keeps `level` itself; with 0 only the bar or the first pop-up
// remains.
void MenuTracker::close_levels_after(size_t level) {
    while (m_levels.size() > level + 1) {
        if (m_levels.back().window)
            DestroyWindow(m_levels.back().window);
        m_levels.pop_back();
    }
    if (m_capture_taken && !m_levels.empty() && m_levels.back().window == 0 && m_bar_mode &&
        m_levels.size() == 1) {
        // Only the bar is left: the owner keeps the mouse for the loop.
        SetCapture(m_owner);
    }
}

void MenuTracker::repaint(size_t level) {
    if (level >= m_levels.size())
        return;
    MenuLevel& l = m_levels[level];
    Menu* menu = menu_at(level);
    if (!menu)
        return;
    if (l.window) {
        HDC dc = GetDC(l.window);
        draw_popup(dc, *menu, l.layout, l.selected, m_owner);
        ReleaseDC(l.window, dc);
    } else {
        paint_menu_bar_now(m_owner, l.selected);
    }
}

void MenuTracker::select(size_t level, int item) {
    if (level >= m_levels.size())
        return;
    MenuLevel& l = m_levels[level];
    // Moving the mouse within one item therefore causes neither a repaint nor another
    // WM_MENUSELECT.
    if (l.selected == item)
        return;
    l.selected = item;
    repaint(level);
    Menu* menu = menu_at(level);
    if (!menu || item < 0 || static_cast<size_t>(item) >= menu->items().size())
        return;
    const MenuItem& chosen = menu->items()[item];
    UINT flags = (chosen.flags & 0xFF) | MF_HILITE;
    if (m_system_tree)
        flags |= MF_SYSMENU;
    WPARAM id = chosen.id;
    send_message(m_owner, WM_MENUSELECT, id, MAKELPARAM(flags, l.menu));
}

// Wraps at both ends and skips separators, but stops on grayed items. With 5 items and the first
// selected, step -1 gives (0 - 1 + 5) % 5 = 4. It tries at most one round, so a menu of separators
// alone keeps its selection.
void MenuTracker::move_selection(size_t level, int step) {
    Menu* menu = menu_at(level);
    if (!menu || menu->items().empty())
        return;
    int count = static_cast<int>(menu->items().size());
    int current = m_levels[level].selected;
    int index = current;
    for (int tries = 0; tries < count; ++tries) {
        // With nothing selected, a step down starts at the first item and a step up at the last.
        if (index < 0)
            index = step > 0 ? 0 : count - 1;
        else
            index = (index + step + count) % count;
        if (!menu->items()[index].is_separator()) {
            select(level, index);
            return;
        }
    }
}

void MenuTracker::choose(size_t level, int item, bool by_mouse, Point at) {
    Menu* menu = menu_at(level);
    if (!menu || item < 0 || static_cast<size_t>(item) >= menu->items().size())
        return;
    const MenuItem& chosen = menu->items()[item];
    if (chosen.is_separator() || chosen.is_inactive())
        return;
    if (chosen.is_popup()) {
        select(level, item);
        // Any deeper level has to go first, because open_selected_popup acts on the topmost one. A
        // pop-up opened by keyboard starts with its first item selected, one opened by mouse with
        // none.
        close_levels_after(level);
        open_selected_popup(!by_mouse);
        return;
    }
    m_chosen = chosen.id;
    // The screen point goes along only for a system menu item chosen with the mouse.
    m_chosen_lparam = by_mouse && m_system_tree ? MAKELPARAM(at.x, at.y) : 0;
    m_done = true;
}

void MenuTracker::cancel() {
    m_chosen.reset();
    m_done = true;
}

void MenuTracker::abandon() {
    cancel();
    // The loop below is waiting for the modal loop above it to return; until then nothing of the
    // menu may stay in the way.
    for (const MenuLevel& level : m_levels) {
        if (level.window)
            ShowWindow(level.window, SW_HIDE);
    }
    if (m_capture_taken) {
        ReleaseCapture();
        // Cleared so that neither loop nor the destructor releases the capture a second time, when
        // something else may hold it.
        m_capture_taken = false;
    }
}

std::optional<std::pair<size_t, int>> MenuTracker::hit_test(Point screen) const {
    // Searched from the top level down, because a cascading pop-up overlaps its parent and the
    // upper one must win. A point inside a level but on no item, such as its frame, gives -1; a
    // point outside them all gives nothing.
    for (size_t level = m_levels.size(); level-- > 0;) {
        const MenuLevel& l = m_levels[level];
        if (!l.rect.contains(screen))
            continue;
        for (size_t i = 0; i < l.layout.items.size(); ++i) {
            if (l.item_rect(i).contains(screen))
                return std::pair{level, static_cast<int>(i)};
        }
        return std::pair{level, -1};
    }
    return std::nullopt;
}

bool MenuTracker::handle_mouse(UINT message, Point screen) {
    auto hit = hit_test(screen);
    bool down = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN ||
                message == WM_NCLBUTTONDOWN || message == WM_NCRBUTTONDOWN ||
                message == WM_LBUTTONDBLCLK || message == WM_NCLBUTTONDBLCLK;
    bool up = message == WM_LBUTTONUP || message == WM_NCLBUTTONUP ||
              ((message == WM_RBUTTONUP || message == WM_NCRBUTTONUP) && m_options.right_button);
    bool move = message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE;
    if (!down && !up && !move)
        return true;
    if (!hit) {
        // A press inside the excluded rectangle does not cancel the menu; one elsewhere outside it
        // does.
        Rect exclude{m_options.exclude_left, m_options.exclude_top, m_options.exclude_right,
                     m_options.exclude_bottom};
        if (down && !exclude.contains(screen))
            cancel();
        else if (move && !m_levels.empty() && m_levels.back().window) {
            // Only the deepest pop-up loses its selection when the pointer leaves; the items that
            // lead to it stay highlighted.
            size_t last = m_levels.size() - 1;
            if (m_levels[last].selected >= 0)
                select(last, -1);
        }
        return true;
    }
    auto [level, item] = *hit;
    if (item < 0)
        return true;
    Menu* menu = menu_at(level);
    if (!menu || static_cast<size_t>(item) >= menu->items().size())
        return true;
    const MenuItem& target = menu->items()[item];
    // True when the pointer is on the item whose pop-up is already open, which must not be closed
    // and opened again.
    bool opens_child = level + 1 < m_levels.size() && m_levels[level].selected == item;
    if (move || down) {
        // In a bar the pop-ups follow the pointer only once one is open.
        bool bar_idle = m_levels[level].window == 0 && m_levels.size() == 1 && !down;
        if (!opens_child) {
            close_levels_after(level);
            select(level, target.is_separator() ? -1 : item);
            if (target.is_popup() && !target.is_inactive() && (!bar_idle || down))
                open_selected_popup(false);
        } else {
            // The pointer is back on the parent item, so its pop-up stays, but anything opened
            // from that pop-up goes and its selection is cleared.
            close_levels_after(level + 1);
            if (level + 1 < m_levels.size())
                select(level + 1, -1);
        }
        return true;
    }
    // A release chooses what it is over.
    if (!target.is_popup())
        choose(level, item, true, screen);
    return true;
}

bool MenuTracker::handle_key(UINT vkey) {
    if (m_levels.empty())
        return true;
    size_t last = m_levels.size() - 1;
    bool in_bar = m_levels[last].window == 0;
    switch (vkey) {
    case VK_ESCAPE:
        // Escape steps back one level at a time, so from a bar's pop-up it returns to the bar and
        // a second press cancels.
        if (last == 0)
            cancel();
        else
            close_levels_after(last - 1);
        return true;
    case VK_MENU:
    case VK_F10:
        cancel();
        return true;
    case VK_UP:
    case VK_DOWN:
        if (in_bar) {
            open_selected_popup(true);
        } else {
            move_selection(last, vkey == VK_DOWN ? 1 : -1);
        }
        return true;
    case VK_LEFT:
    case VK_RIGHT: {
        int step = vkey == VK_RIGHT ? 1 : -1;
        if (in_bar) {
            move_selection(last, step);
            return true;
        }
        Menu* menu = menu_at(last);
        int selected = m_levels[last].selected;
        if (step > 0 && menu && selected >= 0 && menu->items()[selected].is_popup()) {
            open_selected_popup(true);
            return true;
        }
        // Left closes a cascade only when its parent is a pop-up too; directly under the bar it
        // moves on to the neighbour below.
        if (step < 0 && last > 0 && m_levels[last - 1].window != 0) {
            close_levels_after(last - 1);
            return true;
        }
        if (m_bar_mode) {
            // Beyond the pop-up's edge the bar's neighbour opens instead.
            close_levels_after(0);
            // Only the bar is left by now, so the wrap applies to it: Left from the first item
            // goes to the last, whose pop-up then opens.
            move_selection(0, step);
            open_selected_popup(true);
        }
        return true;
    }
    case VK_RETURN: {
        int selected = m_levels[last].selected;
        if (selected >= 0)
            choose(last, selected, false, {});
        return true;
    }
    default:
        return true;
    }
}

bool MenuTracker::handle_char(char c) {
    if (m_levels.empty())
        return true;
    size_t last = m_levels.size() - 1;
    Menu* menu = menu_at(last);
    if (!menu)
        return true;
    // The cast through unsigned char is needed because toupper is not defined for negative values,
    // which characters above 127 become where char is signed.
    char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (size_t i = 0; i < menu->items().size(); ++i) {
        const MenuItem& item = menu->items()[i];
        if (item.is_separator() || item.mnemonic() != wanted)
            continue;
        select(last, static_cast<int>(i));
        // A grayed match is selected but not chosen, and the menu stays open; an item with a
        // pop-up opens it.
        choose(last, static_cast<int>(i), false, {});
        return true;
    }
    // No item answers: the owner may (WM_MENUCHAR: 2 chooses the item in the low word, 1 closes).
    UINT flags = m_levels[last].window ? MF_POPUP : 0;
    if (m_system_tree)
        flags |= MF_SYSMENU;
    LRESULT answer = send_message(m_owner, WM_MENUCHAR, static_cast<unsigned char>(c),
                                  MAKELPARAM(flags, m_levels[last].menu));
    if (HIWORD(answer) == 2)
        choose(last, LOWORD(answer), false, {});
    else if (HIWORD(answer) == 1)
        cancel();
    return true;
}

// An icon's system menu opens at the first click; the second click of a double click lands on
// the icon while the menu is open (the menu holds the mouse, so it arrives as a plain press) and
// restores the window, as the menu's default item would.
bool MenuTracker::is_second_click_on_icon(UINT message, Point screen, DWORD time) const {
    if (message != WM_LBUTTONDOWN && message != WM_LBUTTONDBLCLK && message != WM_NCLBUTTONDOWN &&
        message != WM_NCLBUTTONDBLCLK)
        return false;
    Window* owner = find_window(m_owner);
    if (!m_system_tree || !owner || !owner->is_minimized() || hit_test(screen))
        return false;
    // The time is measured from the construction of this tracker, not from the first click's own
    // message.
    return owner->window_rect().contains(screen) && time - m_opened_at <= GetDoubleClickTime();
}

// True means the message is used up; false makes loop dispatch it as usual.
bool MenuTracker::handle_message(const MSG& msg) {
    UINT message = msg.message;
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) {
        // The casts to short keep negative coordinates, so 0xFFFF reads as -1. Client messages
        // carry coordinates of their window and are converted, while non-client ones below are
        // already in screen coordinates.
        POINT p{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
        ClientToScreen(msg.hwnd, &p);
        if (is_second_click_on_icon(message, {p.x, p.y}, msg.time)) {
            m_chosen = SC_RESTORE;
            m_done = true;
            return true;
        }
        return handle_mouse(message, {p.x, p.y});
    }
    if (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK) {
        return handle_mouse(message, {static_cast<short>(LOWORD(msg.lParam)),
                                      static_cast<short>(HIWORD(msg.lParam))});
    }
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Posts the character message that handle_char needs for mnemonics; loop does not
        // translate a message that was handled here.
        TranslateMessage(&msg);
        return handle_key(msg.wParam);
    case WM_CHAR:
    case WM_SYSCHAR:
        return handle_char(static_cast<char>(msg.wParam));
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
        // Swallowed, so the owner does not see the release of keys that the menu used.
        return true;
    default:
        return false;
    }
}

void MenuTracker::loop() {
    // Also passed to modal_get_message, so the wait uses the same conditions: a result, a vanished
    // owner or no level left.
    auto stop = [this] { return m_done || !find_window(m_owner) || m_levels.empty(); };
    while (!stop()) {
        MSG msg{};
        HWND idle_window = m_levels.back().window ? m_levels.back().window : m_owner;
        if (!modal_get_message(msg, stop, m_owner, MSGF_MENU, idle_window))
            break;
        if (!handle_message(msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // The result is copied before the teardown, so nothing that happens during it can change what
    // is posted.
    bool system = m_system_tree;
    std::optional<uint16_t> chosen = m_chosen;
    LPARAM lparam = m_chosen_lparam;
    close_levels_after(0);
    if (!m_levels.empty()) {
        if (m_levels[0].window)
            DestroyWindow(m_levels[0].window);
        else
            paint_menu_bar_now(m_owner, -1);
        m_levels.clear();
    }
    if (m_capture_taken) {
        ReleaseCapture();
        m_capture_taken = false;
    }
    if (Window* owner = find_window(m_owner)) {
        // 0xFFFF with a menu of 0 is how WM_MENUSELECT says that the menu has closed. The command
        // is posted rather than sent, so the owner handles it after the levels and the capture are
        // gone.
        send_message(*owner, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
        if (chosen)
            post_message(*owner, system ? WM_SYSCOMMAND : WM_COMMAND, *chosen, lparam);
    }
}

} // namespace w16::user
