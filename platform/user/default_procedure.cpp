/*
 * Answers window messages with the system's default behaviour and carries out the system commands.
 * Mouse presses on the frame and the Alt keys are turned into WM_SYSCOMMAND and sent back to the
 * window, so its own procedure can refuse or change a command before syscommand runs it. A sent
 * message or a modal loop can destroy the window, which is why the maximize command, the icon
 * press and painting keep the handle and look the window up again. Menu requests are also noted
 * per session in MenuRequests before a menu loop is entered.
 */
#include "user/default_procedure.h"

#include <algorithm>
#include <cstring>

#include "kernel/session.h"
#include "kernel/task.h"
#include "user/controls/scroll_bar.h"
#include "user/cursors.h"
#include "user/input_queue.h"
#include "user/menu_tracking.h"
#include "user/messenger.h"
#include "user/move_size_loop.h"
#include "user/non_client.h"
#include "user/window_regions.h"
#include "user/system_metrics.h"
#include "user/window_manager.h"
#include "w16/api_dib.h"
#include "w16/api_gdi.h"

namespace w16::user {

// The menu loop is linked in when the menu code is; until then the requests are only recorded.
void track_system_menu(uint16_t window, MenuOpenedBy by) __attribute__((weak));
void track_menu_bar_by_key(uint16_t window, char key) __attribute__((weak));
void track_menu_bar_by_mouse(uint16_t window, int x, int y) __attribute__((weak));
void click_window_scroll_bar(HWND window, int bar, const Rect& rect, Point screen)
    __attribute__((weak));

namespace {

// The casts to short keep the sign: a low word of 0xFFFF becomes x = -1, a point just left of the
// screen's origin, rather than 65535.
Point point_of(LPARAM lparam) {
    return {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
}

void open_system_menu(Window& window, MenuOpenedBy by) {
    MenuRequests::of(window.session()).record(window.hwnd(), MenuRequest::SystemMenu);
    // A weak function that was not linked in has a null address, so the address has to be tested
    // before the call. The request is recorded first and stays on the list either way.
    if (&track_system_menu)
        track_system_menu(window.hwnd(), by);
}

// The low four bits of a system command carry a hit code or an edge, so the switch compares the
// rest. A caption drag sends 0xF012: masked, that is SC_MOVE (0xF010), and the 2 left over is
// HTCAPTION.
LRESULT syscommand(Window& window, WPARAM command, LPARAM lparam) {
    Session& session = window.session();
    WindowManager& manager = WindowManager::of(session);
    HWND hwnd = window.hwnd();
    switch (command & 0xFFF0) {
    case SC_RESTORE:
        // The minimized state is tested first, so an icon takes the restore_from_icon path. A
        // window that is neither minimized nor maximized is left as it is.
        if (window.is_minimized())
            manager.restore_from_icon(window);
        else if (window.is_maximized())
            manager.show_window(window, SW_RESTORE);
        return 0;
    case SC_MINIMIZE:
        manager.show_window(window, SW_MINIMIZE);
        return 0;
    case SC_MAXIMIZE:
        // An icon is asked before it opens, and a zero answer leaves it an icon. The answering
        // procedure may also destroy the window, so it is found again by its handle before it is
        // shown.
        if (window.is_minimized() && !send_message(window, WM_QUERYOPEN, 0, 0))
            return 0;
        if (Window* w = find_window(session, hwnd))
            manager.show_window(*w, SW_SHOWMAXIMIZED);
        return 0;
    case SC_CLOSE:
        // This only asks. The window is destroyed when its procedure passes WM_CLOSE on to the
        // default, so a program can still prompt or refuse.
        send_message(window, WM_CLOSE, 0, 0);
        return 0;
    case SC_MOVE:
        run_move_size_loop(window, MoveSize::Move, static_cast<int>(command & 0x000F),
                           point_of(lparam));
        return 0;
    case SC_SIZE: {
        // The low four bits name the edge pressed (1 for HTLEFT ...), 0 from the keyboard.
        int edge = static_cast<int>(command & 0x000F);
        // Turns the edge number back into a hit code: 1 gives 1 + 10 - 1 = 10, HTLEFT, and 8 gives
        // 17, HTBOTTOMRIGHT. A zero is passed on unchanged, so that a keyboard request is not
        // taken for an edge.
        run_move_size_loop(window, MoveSize::Size, edge ? edge + HTLEFT - 1 : 0, point_of(lparam));
    }
        return 0;
    case SC_KEYMENU: {
        // The character comes from WM_SYSCHAR, which passes it on as lParam; Alt or F10 released
        // alone sends 0. Alt+Space is split off here because it belongs to the system menu and not
        // to the menu bar.
        char key = static_cast<char>(LOWORD(lparam));
        if (key == ' ') {
            open_system_menu(window, MenuOpenedBy::Keyboard);
            return 0;
        }
        MenuRequests::of(session).record(hwnd, MenuRequest::MenuBarByKey);
        if (&track_menu_bar_by_key)
            track_menu_bar_by_key(hwnd, key);
        return 0;
    }
    case SC_MOUSEMENU: {
        // HTMENU presses send SC_MOUSEMENU with no low bits, so hit is 0 and the menu bar is
        // tracked. A minimized window shows no menu bar, so it gets the system menu whatever the
        // hit code.
        int hit = static_cast<int>(command & 0x000F);
        if (hit == HTSYSMENU || window.is_minimized()) {
            open_system_menu(window, MenuOpenedBy::Mouse);
            return 0;
        }
        MenuRequests::of(session).record(hwnd, MenuRequest::MenuBarByMouse);
        if (&track_menu_bar_by_mouse)
            track_menu_bar_by_mouse(hwnd, static_cast<short>(LOWORD(lparam)),
                                    static_cast<short>(HIWORD(lparam)));
        return 0;
    }
    case SC_NEXTWINDOW:
    case SC_PREVWINDOW: {
        std::vector<Window*> tops = manager.top_level_windows(true);
        // Disabled windows, such as the owner of an open modal dialog, are not switched to. With
        // fewer than two windows left there is nothing to switch between.
        std::erase_if(tops, [](Window* w) { return !w->is_enabled(); });
        if (tops.size() < 2)
            return 0;
        // With the windows A, B, C from front to back, the next one is B and the previous one is
        // C. Going forwards also sends A to the bottom, giving B, C, A, so repeated switching
        // visits all three instead of swapping A and B for ever.
        Window* target = (command & 0xFFF0) == SC_NEXTWINDOW ? tops[1] : tops.back();
        if ((command & 0xFFF0) == SC_NEXTWINDOW)
            manager.set_window_pos(window.top_level(), HWND_BOTTOM, 0, 0, 0, 0,
                                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        manager.activate(target);
        return 0;
    }
    case SC_TASKLIST:
        // The task list lets the user switch to another top-level window: the next one in Z
        // order comes to the front.
        return syscommand(window, SC_NEXTWINDOW, 0);
    case SC_ARRANGE:
        return 0;
    default:
        // Any other value is a menu item's identifier for the window's own procedure.
        return 0;
    }
}

// A press on an icon: a drag moves it, a click opens its system menu unless a second click of a
// double click is already on its way.
void icon_press(Window& window, LPARAM lparam) {
    // The handle outlives the reference: messages dispatched in the loop below can destroy the
    // window, and from then on only the handle may be used.
    HWND hwnd = window.hwnd();
    Session& session = window.session();
    Point start{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    WindowManager& manager = WindowManager::of(session);
    // With the capture, moves and the release still arrive here after the pointer has left the
    // small icon.
    manager.set_capture(&window);
    MSG msg{};
    bool dragged = false;
    bool released = false;
    // The predicate ends the wait if the window disappears during the press; otherwise the loop
    // would wait for a release meant for a window that is gone.
    while (!released && modal_get_message(msg, [&] { return !find_window(session, hwnd); })) {
        if (msg.message == WM_MOUSEMOVE) {
            Point p{msg.pt.x, msg.pt.y};
            // A press may wander two pixels each way and still be a click. From x = 100, 102 is a
            // click and 103 starts a drag.
            if (std::abs(p.x - start.x) > 2 || std::abs(p.y - start.y) > 2) {
                dragged = true;
                break;
            }
        } else if (msg.message == WM_LBUTTONUP) {
            released = true;
        } else if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
            // Keys wait for the end of the press.
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        } else {
            DispatchMessage(&msg);
        }
    }
    // A dispatched message may have handed the capture to another window, which must keep it. The
    // capture is dropped before the move loop or the menu starts.
    if (manager.capture() == hwnd)
        manager.release_capture();
    Window* w = find_window(session, hwnd);
    if (!w)
        return;
    if (dragged) {
        // The move starts from the point of the press, not from where the threshold was crossed,
        // so the pixels already travelled are not lost.
        run_move_size_loop(*w, MoveSize::Move, HTCAPTION, start);
        return;
    }
    // The second press of a double click is already queued: let it restore the window.
    MSG next{};
    // PM_NOREMOVE leaves the double click in the queue, so that it is still dispatched and
    // restores the window through WM_NCLBUTTONDBLCLK.
    if (PeekMessage(&next, hwnd, WM_NCLBUTTONDBLCLK, WM_NCLBUTTONDBLCLK, PM_NOREMOVE | PM_NOYIELD))
        return;
    open_system_menu(*w, MenuOpenedBy::Mouse);
}

// The parent is asked first and a nonzero answer ends the matter, so a parent can override the
// cursor of its children. If the parent uses this default too, the question climbs on to its own
// parent.
LRESULT set_cursor(Window& window, WPARAM wparam, LPARAM lparam) {
    Session& session = window.session();
    if (window.is_child() && window.parent())
        if (send_message(*window.parent(), WM_SETCURSOR, wparam, lparam))
            return TRUE;
    short hit = static_cast<short>(LOWORD(lparam));
    Cursors& cursors = Cursors::of(session);
    switch (hit) {
    case HTCLIENT:
        // A class without a cursor gets FALSE and no change, which leaves the shape to the
        // window's own code.
        if (window.window_class().cursor) {
            cursors.set(window.window_class().cursor);
            return TRUE;
        }
        return FALSE;
    case HTLEFT:
    case HTRIGHT:
        cursors.set(cursors.system(IDC_SIZEWE));
        return TRUE;
    case HTTOP:
    case HTBOTTOM:
        cursors.set(cursors.system(IDC_SIZENS));
        return TRUE;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        cursors.set(cursors.system(IDC_SIZENWSE));
        return TRUE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        cursors.set(cursors.system(IDC_SIZENESW));
        return TRUE;
    default:
        // The arrow is set but the answer stays FALSE, so when this window was asked as a parent,
        // the child still goes on to choose its own cursor.
        cursors.set(cursors.system(IDC_ARROW));
        return FALSE;
    }
}

} // namespace

LRESULT default_window_proc(Window& window, UINT message, WPARAM wparam, LPARAM lparam) {
    Session& session = window.session();
    WindowManager& manager = WindowManager::of(session);
    WindowRegions& regions = WindowRegions::of(session);
    HWND hwnd = window.hwnd();
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_NCCALCSIZE: {
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);
        // Without a parameter block there is no rectangle to turn into a client area.
        if (!params)
            return 0;
        Rect r = Rect::from_api(params->rgrc[0]);
        // rgrc[0] comes in as the window's rectangle and goes out as its client area. A child
        // window's menu value is its control identifier, so only other windows give up room for a
        // menu bar.
        params->rgrc[0] = client_rect_for(r, window.style(), window.ex_style(),
                                          window.menu() && !window.is_child())
                              .to_api();
        return 0;
    }
    case WM_NCHITTEST:
        return hit_test(window,
                        {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))});
    case WM_NCPAINT:
        paint_frame(window, window.frame_active());
        return 0;
    case WM_NCACTIVATE:
        // The state is stored before painting, so that a later WM_NCPAINT draws the caption in the
        // same state.
        window.set_frame_active(wparam != 0);
        if (window.is_minimized()) {
            // An icon has no caption to recolour; its title lies on the desktop, so that part of
            // the desktop is repainted instead.
            Rect title = manager.icon_title_rect(window);
            regions.paint_desktop(ScreenRegion(title));
        } else {
            paint_frame(window, wparam != 0);
        }
        return TRUE;
    case WM_ACTIVATE:
        // A nonzero high word of lParam also means minimized. An icon is activated without taking
        // the keyboard focus.
        if (LOWORD(wparam) != WA_INACTIVE && !HIWORD(lparam) && !window.is_minimized())
            manager.set_focus(&window);
        return 0;
    case WM_MOUSEACTIVATE:
        if (window.is_child() && window.parent()) {
            // A nonzero answer from the parent decides, which lets it refuse activation for a
            // click on a child.
            LRESULT answer = send_message(*window.parent(), WM_MOUSEACTIVATE, wparam, lparam);
            if (answer)
                return answer;
        }
        return MA_ACTIVATE;
    case WM_SETCURSOR:
        return set_cursor(window, wparam, lparam);
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND:
        // What lies behind an icon is drawn as its background, so the desktop shows around the
        // icon's shape.
        if (window.is_minimized() || message == WM_ICONERASEBKGND) {
            regions.fill_desktop_behind(window, static_cast<HDC>(wparam));
            return TRUE;
        }
        return regions.erase_background(window, static_cast<HDC>(wparam)) ? TRUE : FALSE;
    case WM_PAINT:
    case WM_PAINTICON: {
        PAINTSTRUCT ps;
        // Painting is begun and ended even when there is nothing to draw, because an update region
        // left in place would bring WM_PAINT again. The window is looked up afterwards since
        // begin_paint may run its procedure.
        HDC hdc = regions.begin_paint(window, ps);
        if (!hdc)
            return 0;
        if (Window* w = find_window(session, hwnd)) {
            if (w->is_minimized() && w->window_class().icon)
                DrawIcon(hdc, 0, 0, w->window_class().icon);
            regions.end_paint(*w, ps);
        }
        return 0;
    }
    case WM_QUERYDRAGICON:
        return window.window_class().icon;
    case WM_QUERYOPEN:
    // Both questions are answered with consent: an icon may open and the session may end unless
    // the window's own procedure says otherwise.
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_CLOSE:
        manager.destroy_window(window);
        return 0;
    case WM_SYSCOMMAND:
        return syscommand(window, wparam, lparam);
    case WM_NCLBUTTONDOWN: {
        // Caption and system menu presses go to the top-level window, while the menu, scroll bar,
        // button and edge presses stay with the window that was hit.
        Window& top = window.top_level();
        switch (static_cast<short>(wparam)) {
        case HTCAPTION:
            if (top.is_minimized()) {
                icon_press(top, lparam);
                return 0;
            }
            send_message(top, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lparam);
            return 0;
        case HTSYSMENU:
            send_message(top, WM_SYSCOMMAND, SC_MOUSEMENU | HTSYSMENU, lparam);
            return 0;
        case HTMENU:
            send_message(window, WM_SYSCOMMAND, SC_MOUSEMENU, lparam);
            return 0;
        case HTVSCROLL:
        case HTHSCROLL: {
            FrameLayout layout = frame_layout(window);
            bool vertical = wparam == HTVSCROLL;
            if (&click_window_scroll_bar)
                click_window_scroll_bar(hwnd, vertical ? SB_VERT : SB_HORZ,
                                        vertical ? layout.vscroll : layout.hscroll,
                                        point_of(lparam));
            return 0;
        }
        case HTMINBUTTON:
            // The command is sent only if tracking the press returns true, so a press that is not
            // completed on the button changes nothing.
            if (track_caption_button(window, HTMINBUTTON))
                send_message(window, WM_SYSCOMMAND, SC_MINIMIZE, lparam);
            return 0;
        case HTMAXBUTTON:
            if (track_caption_button(window, HTMAXBUTTON))
                send_message(window, WM_SYSCOMMAND,
                             window.is_maximized() ? SC_RESTORE : SC_MAXIMIZE, lparam);
            return 0;
        default:
            // The edge is packed into the low four bits of SC_SIZE: HTLEFT (10) gives 0xF001 and
            // HTBOTTOMRIGHT (17) gives 0xF008. Hit codes outside this range do nothing.
            if (wparam >= HTLEFT && wparam <= HTBOTTOMRIGHT)
                send_message(window, WM_SYSCOMMAND, SC_SIZE + (wparam - HTLEFT + 1), lparam);
            return 0;
        }
    }
    case WM_NCLBUTTONDBLCLK: {
        Window& top = window.top_level();
        if (wparam == HTCAPTION) {
            // A double click on an icon's caption restores it. Elsewhere it switches between
            // maximized and restored, but only if the window has a maximize box.
            if (top.is_minimized())
                send_message(top, WM_SYSCOMMAND, SC_RESTORE, lparam);
            else if (top.style() & WS_MAXIMIZEBOX)
                send_message(top, WM_SYSCOMMAND, top.is_maximized() ? SC_RESTORE : SC_MAXIMIZE,
                             lparam);
        } else if (wparam == HTSYSMENU) {
            send_message(top, WM_SYSCOMMAND, SC_CLOSE, lparam);
        }
        return 0;
    }
    case WM_SYSKEYDOWN: {
        // Bit 29 of lParam is set while Alt is down and bit 30 if the key was down already.
        // Testing bit 30 keeps a held Alt+F4 from closing one window after another; Alt+Tab and
        // Alt+Esc do not test it, so holding them goes on switching.
        if (wparam == VK_F4 && (lparam & (1L << 29)) && !(lparam & (1L << 30)))
            send_message(window.top_level(), WM_SYSCOMMAND, SC_CLOSE, 0);
        else if ((wparam == VK_TAB || wparam == VK_ESCAPE) && (lparam & (1L << 29)))
            send_message(window.top_level(), WM_SYSCOMMAND, SC_NEXTWINDOW, 0);
        return 0;
    }
    case WM_SYSKEYUP:
        // The input queue saw every key: Alt pressed with another (Alt+Print Screen, whose
        // press the system takes itself) leaves the menu bar alone.
        if ((wparam == VK_MENU || wparam == VK_F10) &&
            InputQueue::of(session).menu_key_released_alone(static_cast<uint8_t>(wparam)))
            send_message(window.top_level(), WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_SYSCHAR:
        if (lparam & (1L << 29)) {
            // Alt+Enter is swallowed here; as a menu key it would open the menu bar. Other
            // characters travel as lParam to SC_KEYMENU.
            if (wparam == VK_RETURN)
                return 0;
            send_message(window.top_level(), WM_SYSCOMMAND, SC_KEYMENU, wparam);
        }
        return 0;
    case WM_CTLCOLOR: {
        HDC hdc = static_cast<HDC>(wparam);
        SystemColors& colors = SystemColors::of(session);
        // The high word of lParam names the kind of control. The text background colour is set
        // along with the returned brush, since the control draws its text with one and fills its
        // area with the other.
        if (HIWORD(lparam) == CTLCOLOR_SCROLLBAR) {
            SetBkColor(hdc, colors.get(COLOR_SCROLLBAR));
            SetTextColor(hdc, colors.get(COLOR_WINDOWTEXT));
            return GetStockObject(1 /* LTGRAY_BRUSH */);
        }
        SetBkColor(hdc, colors.get(COLOR_WINDOW));
        SetTextColor(hdc, colors.get(COLOR_WINDOWTEXT));
        return GetStockObject(0 /* WHITE_BRUSH */);
    }
    case WM_SETTEXT:
        // A null pointer clears the text.
        manager.set_text(window, lparam ? reinterpret_cast<const char*>(lparam) : "");
        return TRUE;
    case WM_GETTEXT: {
        // A zero size has to leave here, because the subtraction below would wrap round to a huge
        // count.
        if (wparam == 0 || !lparam)
            return 0;
        char* out = reinterpret_cast<char*>(lparam);
        // wParam counts the terminating zero. For the text "Notes" and a size of 4, three
        // characters and the zero are written and 3 is returned.
        size_t count = std::min<size_t>(window.text().size(), static_cast<size_t>(wparam) - 1);
        std::memcpy(out, window.text().data(), count);
        out[count] = 0;
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(window.text().size());
    case WM_CANCELMODE:
        // Only a capture held by this window is given up; another window's is left alone.
        if (manager.capture() == hwnd)
            manager.release_capture();
        return 0;
    case WM_SHOWWINDOW:
    case WM_GETMINMAXINFO:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    default:
        return 0;
    }
}

MenuRequests& MenuRequests::of(Session& session) {
    return session.component<MenuRequests>();
}

void MenuRequests::record(HWND hwnd, MenuRequest request) {
    m_requests.push_back({hwnd, request});
    // The oldest entry goes when the 65th arrives, so the list cannot grow without limit, and the
    // positions of the remaining entries shift down by one.
    if (m_requests.size() > 64)
        m_requests.erase(m_requests.begin());
}

} // namespace w16::user
