/*
 * Runs nested message loops that take over input while a window is moved or sized, or while a
 * caption button is held down. Each loop captures the mouse and pulls messages with
 * modal_get_message until an end event comes or the window is gone, passing messages such as
 * paints on to DispatchMessage. Those handlers can destroy the window, so both functions keep its
 * handle and look it up again instead of using the reference they were given. A move or size only
 * collects a target rectangle during the loop and applies it once at the end.
 */
#include "user/move_size_loop.h"

#include <algorithm>

#include "kernel/session.h"
#include "user/input_queue.h"
#include "user/non_client.h"
#include "user/window_manager.h"

namespace w16::user {

namespace {

// The moving edge is computed from `start`, not from the last step, and stops where the window
// would be less than 100 wide or 27 high; the opposite edge stays put. With left 10, right 200 and
// HTLEFT dragged by dx 150, left becomes min(160, 100) = 100. A hit of 0, from the keyboard, sizes
// the bottom right corner.
Rect sized(const Rect& start, int hit, int dx, int dy) {
    Rect r = start;
    int edge = hit == 0 ? HTBOTTOMRIGHT : hit;
    if (edge == HTLEFT || edge == HTTOPLEFT || edge == HTBOTTOMLEFT)
        r.left = std::min(start.left + dx, start.right - 100);
    if (edge == HTRIGHT || edge == HTTOPRIGHT || edge == HTBOTTOMRIGHT)
        r.right = std::max(start.right + dx, start.left + 100);
    if (edge == HTTOP || edge == HTTOPLEFT || edge == HTTOPRIGHT)
        r.top = std::min(start.top + dy, start.bottom - 27);
    if (edge == HTBOTTOM || edge == HTBOTTOMLEFT || edge == HTBOTTOMRIGHT)
        r.bottom = std::max(start.bottom + dy, start.top + 27);
    return r;
}

} // namespace

void run_move_size_loop(Window& window, MoveSize mode, int hit, Point start_point) {
    Session& session = window.session();
    WindowManager& manager = WindowManager::of(session);
    InputQueue& input = InputQueue::of(session);
    HWND hwnd = window.hwnd();
    if (mode == MoveSize::Size && (!(window.style() & WS_THICKFRAME) || window.is_minimized()))
        return;
    if (window.is_maximized())
        return;
    // The button state on entry decides the mode for the whole loop: with it down only the mouse
    // changes the target, otherwise only the arrow keys do. Enter and Escape work in both.
    bool by_mouse = input.key_down(VK_LBUTTON);
    Rect start = window.window_rect();
    Point anchor = by_mouse ? start_point : input.cursor_pos();
    Rect target = start;
    int kx = 0, ky = 0;
    bool done = false, cancelled = false;
    manager.set_capture(&window);
    MSG msg{};
    while (!done && modal_get_message(msg, [&] { return !find_window(session, hwnd); })) {
        switch (msg.message) {
        case WM_MOUSEMOVE: {
            if (!by_mouse)
                break;
            Point p{msg.pt.x, msg.pt.y};
            int dx = p.x - anchor.x, dy = p.y - anchor.y;
            target = mode == MoveSize::Move ? start.translated(dx, dy) : sized(start, hit, dx, dy);
            break;
        }
        case WM_LBUTTONUP:
            done = true;
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            switch (msg.wParam) {
            case VK_LEFT:
                kx -= 8;
                break;
            case VK_RIGHT:
                kx += 8;
                break;
            case VK_UP:
                ky -= 8;
                break;
            case VK_DOWN:
                ky += 8;
                break;
            case VK_RETURN:
                done = true;
                break;
            case VK_ESCAPE:
                done = cancelled = true;
                break;
            default:
                break;
            }
            if (!by_mouse)
                target =
                    mode == MoveSize::Move ? start.translated(kx, ky) : sized(start, hit, kx, ky);
            break;
        // Key releases and characters are swallowed, so that typing does not reach the window
        // during the loop.
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SYSCHAR:
            break;
        default:
            DispatchMessage(&msg);
            break;
        }
    }
    // A dispatched handler may have given the capture to another window, which must then keep it.
    if (manager.capture() == hwnd)
        manager.release_capture();
    Window* w = find_window(session, hwnd);
    if (!w || cancelled || target == start)
        return;
    // The target is in screen pixels but a child is placed relative to its parent's client area:
    // with a parent origin of (50, 80), a target at (70, 100) becomes (20, 20).
    Point origin = w->parent() ? w->parent()->client_rect().origin() : Point{};
    manager.set_window_pos(
        *w, 0, target.left - origin.x, target.top - origin.y, target.width(), target.height(),
        SWP_NOZORDER | SWP_NOACTIVATE | (mode == MoveSize::Move ? SWP_NOSIZE : 0));
}

bool track_caption_button(Window& window, int hit) {
    Session& session = window.session();
    WindowManager& manager = WindowManager::of(session);
    HWND hwnd = window.hwnd();
    manager.set_capture(&window);
    MSG msg{};
    bool inside = true;
    bool released = false;
    while (!released && modal_get_message(msg, [&] { return !find_window(session, hwnd); })) {
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
            Window* w = find_window(session, hwnd);
            if (!w)
                break;
            // Each mouse message tests the position afresh, so sliding off the button and back
            // counts as inside, and the position of the release itself decides the result.
            inside = hit_test(*w, {msg.pt.x, msg.pt.y}) == hit;
            released = msg.message == WM_LBUTTONUP;
        } else if (!(msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST)) {
            DispatchMessage(&msg);
        }
    }
    if (manager.capture() == hwnd)
        manager.release_capture();
    return released && inside && find_window(session, hwnd);
}

} // namespace w16::user
