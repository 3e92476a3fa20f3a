/*
 * Guards the ways into the menu loop. A tracking function looks up the window and menu, decides
 * which item to select and where a pop-up goes, then builds a MenuTracker on its own stack and
 * runs it to the end before returning. The session's MenuState names the active tracker, and
 * through it nested calls, other tasks and opening dialogs find the open menu. A program's pop-up
 * may displace another task's menu, while the window manager's entries give up as long as a
 * tracker is registered, even one that is done.
 */
#include "user/menu_tracking.h"

#include <cctype>

#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/task.h"
#include "user/menu_bar.h"
#include "user/menu_state.h"
#include "user/menu_tracker.h"
#include "user/messenger.h"
#include "user/window.h"

namespace w16::user {

namespace {

MenuState* state() {
    Session* session = Session::current();
    return session ? &session->component<MenuState>() : nullptr;
}

// WS_DLGFRAME alone proves nothing, since WS_CAPTION contains that bit. A captioned pop-up without
// sizing border or minimize and maximize boxes counts as a dialog; adding WS_MINIMIZEBOX makes it
// Standard.
SystemMenuForm form_of(const Window& window) {
    if ((window.ex_style() & WS_EX_DLGMODALFRAME) ||
        ((window.style() & WS_DLGFRAME) && !(window.style() & WS_THICKFRAME) &&
         !(window.style() & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) && (window.style() & WS_POPUP)))
        return SystemMenuForm::DialogFrame;
    return SystemMenuForm::Standard;
}

} // namespace

bool menu_loop_active() {
    MenuState* s = state();
    return s && s->active_tracker() && !s->active_tracker()->done();
}

void end_menu_loop() {
    MenuState* s = state();
    if (s && s->active_tracker() && !s->active_tracker()->done())
        s->active_tracker()->abandon();
}

namespace {

// One menu is open at a time. A program that opens one while another task's menu is open (a
// hotkey's pop-up pressed while a menu bar is selected) closes that menu without a choice and
// waits for it to go, answering what is sent to it meanwhile; a task's own open menu stays.
bool make_way_for_menu(MenuState& s) {
    MenuTracker* open = s.active_tracker();
    if (!open)
        return true;
    Task* self = Task::current();
    if (!self || open->task() == self)
        return false;
    open->abandon();
    Session& session = *Session::current();
    Messenger& messenger = Messenger::of(session);
    TaskQueue& queue = self->data<TaskQueue>();
    // abandon() does not unregister the tracker at once; its own task has to run for that.
    // Incoming sends are answered before each block, because a task waiting for our reply could
    // otherwise never get on and close its menu.
    while (s.active_tracker()) {
        messenger.process_incoming(*self);
        session.scheduler().block([&] { return !s.active_tracker() || !queue.incoming.empty(); });
    }
    return true;
}

} // namespace

bool track_popup_menu(uint16_t menu, uint16_t owner, int x, int y, const TrackOptions& options) {
    MenuState* s = state();
    if (!s || !s->find(menu) || !find_window(owner) || !make_way_for_menu(*s))
        return false;
    // Other tasks may have run during the wait and destroyed the menu or the owner, so both are
    // looked up again.
    if (!s->find(menu) || !find_window(owner))
        return false;
    MenuTracker tracker(*s, owner, options);
    tracker.run_popup(menu, {x, y}, y, false);
    return true;
}

void track_system_menu(uint16_t window, MenuOpenedBy by) {
    MenuState* s = state();
    Window* w = find_window(window);
    if (!s || !w || s->active_tracker())
        return;
    if (!(w->style() & WS_SYSMENU) && !w->is_minimized())
        return;
    s->sweep([](uint16_t hwnd) { return find_window(hwnd) != nullptr; });
    HMENU menu = s->system_menu(window, form_of(*w), w->task());
    if (!menu)
        return;
    // With a box from y 100 to 118 the menu opens at 118, or ends at 100 when it does not fit
    // below.
    Rect anchor = system_box_rect(*w);
    MenuTracker tracker(*s, window, {});
    tracker.run_popup(menu, {anchor.left, anchor.bottom}, anchor.top, by == MenuOpenedBy::Keyboard);
}

void track_menu_bar_by_key(uint16_t window, char key) {
    MenuState* s = state();
    Window* w = find_window(window);
    if (!s || !w || s->active_tracker())
        return;
    // A child window's menu value is its control id, which could match a menu handle by chance.
    HMENU bar = s->find(w->menu()) && !w->is_child() ? w->menu() : 0;
    if (!bar) {
        if (key == 0 || key == ' ')
            track_system_menu(window, MenuOpenedBy::Keyboard);
        return;
    }
    int item = 0;
    bool open = false;
    if (key) {
        item = -1;
        Menu* menu = s->find(bar);
        // The cast keeps toupper defined for characters above 127. The first item with the
        // mnemonic wins when several share it.
        char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
        for (size_t i = 0; menu && i < menu->items().size(); ++i) {
            if (menu->items()[i].mnemonic() == wanted) {
                item = static_cast<int>(i);
                break;
            }
        }
        if (item < 0)
            return;
        open = true;
    }
    MenuTracker tracker(*s, window, {});
    tracker.run_bar(bar, item, open, true);
}

void track_menu_bar_by_mouse(uint16_t window, int x, int y) {
    MenuState* s = state();
    Window* w = find_window(window);
    if (!s || s->active_tracker() || !w || w->is_child())
        return;
    HMENU bar = s->find(w->menu()) ? w->menu() : 0;
    int item = menu_bar_item_at(window, {x, y});
    if (!bar || item < 0)
        return;
    MenuTracker tracker(*s, window, {});
    tracker.run_bar(bar, item, true, false);
}

void menu_bar_changed(uint16_t window) {
    // The flags make the zero position and size ignored.
    SetWindowPos(window, 0, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace w16::user
