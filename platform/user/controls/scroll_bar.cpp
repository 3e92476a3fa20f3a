/*
 * Keeps the range and position of scroll bars in one session component, keyed by window and kind
 * of bar, and uses them to draw a bar, to tell what a press on it means and to run the scroll bar
 * control. Drawing, hit testing and dragging share one geometry: square arrows at the ends, a
 * thumb as long as the bar is broad, and the remaining length as the thumb's travel. Presses and
 * drags only send messages; the stored position stays as it was until the receiver sets it, for
 * instance with SetScrollPos.
 */
#include "user/controls/scroll_bar.h"

#include <algorithm>
#include <map>

#include "w16/api_kernel.h"
#include "kernel/session.h"
#include "user/controls/control_paint.h"
#include "user/controls/control_procs.h"

namespace w16::user {

namespace {

// States are made on demand by scroll_state, which hands out pointers into the map; std::map keeps
// its elements in place, so such a pointer survives the adding of other bars. There is a single
// set of drag fields, so one control at a time can be dragged.
struct ScrollBars final : Component {
    explicit ScrollBars(Session&) {}
    std::map<std::pair<HWND, int>, ScrollState> states;
    // The control whose thumb is being dragged, where it was grabbed, and where it is now.
    HWND tracking = 0;
    // The distance in pixels from the thumb's leading edge to the point pressed. It stays fixed
    // during a drag, so the thumb does not jump to put its edge under the mouse.
    int grab = 0;
    // The last position reported to the parent, or the starting one; a mouse move that gives the
    // same position sends nothing.
    short tracked = 0;
};

ScrollBars& bars() {
    return Session::current()->component<ScrollBars>();
}

// The buffer holds the nine letters and their terminator with room to spare; a longer class name
// is cut off at 15 characters and still does not match. Class names ignore case, hence lstrcmpi.
bool is_control(HWND window) {
    char name[16];
    GetClassName(window, name, sizeof name);
    return lstrcmpi(name, "SCROLLBAR") == 0;
}

bool vertical(HWND control) {
    return (GetWindowLong(control, GWL_STYLE) & SBS_VERT) != 0;
}

// The control's handle in the high word of lParam lets the parent tell this control from its own
// bars, which send 0 there. A control without a parent sends nothing.
void send_scroll(HWND control, WORD code, short position) {
    HWND parent = GetParent(control);
    if (parent)
        SendMessage(parent, vertical(control) ? WM_VSCROLL : WM_HSCROLL, code,
                    MAKELPARAM(position, control));
}

// Without a state the bar is drawn with the default range of 0 to 100 and the thumb at 0.
void paint(HWND control, HDC dc) {
    ScrollState* s = scroll_state(control, SB_CTL);
    RECT client{};
    GetClientRect(control, &client);
    paint_scroll_bar(dc, Rect::from_api(client), vertical(control), s ? *s : ScrollState{});
}

} // namespace

// SB_CTL is accepted only for a window of the scroll bar class, and a window's own bar needs
// either an existing state or the matching style. Callers must be ready for null.
ScrollState* scroll_state(HWND window, int bar) {
    if (!IsWindow(window))
        return nullptr;
    if (bar == SB_CTL) {
        if (!is_control(window))
            return nullptr;
    } else if (bar == SB_HORZ || bar == SB_VERT) {
        // A bar that ShowScrollBar hid keeps its range and position.
        auto& states = bars().states;
        // The lookup has to come before the style test, or a hidden bar, whose style bit is clear,
        // would seem not to exist.
        if (auto it = states.find({window, bar}); it != states.end())
            return &it->second;
        DWORD style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
        if (!(style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)))
            return nullptr;
    } else {
        return nullptr;
    }
    // The first request makes the entry, with the default range of 0 to 100 and position 0.
    return &bars().states[{window, bar}];
}

void paint_scroll_bar(HDC dc, const Rect& bar, bool vert, const ScrollState& state) {
    RECT all = bar.to_api();
    fill_rect_sys(dc, all, COLOR_SCROLLBAR);
    frame_rect(dc, all, GetSysColor(COLOR_WINDOWFRAME));
    int length = vert ? bar.height() : bar.width();
    int breadth = vert ? bar.width() : bar.height();
    Rect first = vert ? Rect{bar.left, bar.top, bar.right, bar.top + breadth}
                      : Rect{bar.left, bar.top, bar.left + breadth, bar.bottom};
    Rect last = vert ? Rect{bar.left, bar.bottom - breadth, bar.right, bar.bottom}
                     : Rect{bar.right - breadth, bar.top, bar.right, bar.bottom};
    COLORREF ink = GetSysColor(COLOR_BTNTEXT);
    for (int end = 0; end < 2; ++end) {
        Rect arrow = end ? last : first;
        fill_rect_sys(dc, arrow.to_api(), COLOR_BTNFACE);
        frame_rect(dc, arrow.to_api(), GetSysColor(COLOR_WINDOWFRAME));
        // A small triangle pointing away from the shaft.
        int cx = (arrow.left + arrow.right) / 2, cy = (arrow.top + arrow.bottom) / 2;
        for (int i = 0; i < 4; ++i) {
            // Half the width of each line. At the first end it runs 0, 1, 2, 3, giving lines of 1,
            // 3, 5 and 7 pixels with the tip outward; at the other end the order is reversed.
            int d = end ? 3 - i : i;
            Rect line = vert ? Rect{cx - d, cy - 2 + i, cx + d + 1, cy - 1 + i}
                             : Rect{cx - 2 + i, cy - d, cx - 1 + i, cy + d + 1};
            fill_rect(dc, line.to_api(), ink);
        }
    }
    // No thumb is drawn for an empty range or for a bar too short to hold two arrows and a thumb.
    // The range test also keeps the division below from dividing by zero.
    if (state.maximum <= state.minimum || length < 3 * breadth)
        return;
    // For a bar 116 long and 16 broad the travel is 68 pixels. In a range of 0 to 100, position 25
    // puts the thumb at 16 + 17 = 33 from the start.
    int shaft = length - 3 * breadth;
    int offset =
        breadth + shaft * (state.position - state.minimum) / (state.maximum - state.minimum);
    Rect thumb = vert ? Rect{bar.left, bar.top + offset, bar.right, bar.top + offset + breadth}
                      : Rect{bar.left + offset, bar.top, bar.left + offset + breadth, bar.bottom};
    fill_rect_sys(dc, thumb.to_api(), COLOR_BTNFACE);
    draw_3d_edge(dc, thumb.to_api(), false, 1);
}

// Only the coordinate along the bar counts, and a point beyond either end is taken as that end's
// arrow. With a bar 116 long and 16 broad, range 0 to 100 and position 25, the thumb covers 33 to
// 48: a press at 20 is a page up, at 40 the thumb, at 60 a page down.
WORD scroll_code_at(const Rect& bar, bool vert, const ScrollState& state, Point p) {
    int at = vert ? p.y - bar.top : p.x - bar.left;
    int length = vert ? bar.height() : bar.width();
    int breadth = vert ? bar.width() : bar.height();
    if (at < breadth)
        return SB_LINEUP;
    if (at >= length - breadth)
        return SB_LINEDOWN;
    // The lower bounds of 1, here and for the range, keep the division defined for short bars and
    // empty ranges.
    int shaft = std::max(1, length - 3 * breadth);
    int thumb = breadth + shaft * (state.position - state.minimum) /
                              std::max(1, state.maximum - state.minimum);
    if (state.maximum > state.minimum && at >= thumb && at < thumb + breadth)
        return SB_THUMBTRACK;
    return at < thumb ? SB_PAGEUP : SB_PAGEDOWN;
}

namespace {

// The position the thumb stands for when its grabbed point is at `at` along the bar.
short position_at(const Rect& bar, bool vert, const ScrollState& state, int at, int grab) {
    int length = vert ? bar.height() : bar.width();
    int breadth = vert ? bar.width() : bar.height();
    int shaft = std::max(1, length - 3 * breadth);
    // Taking off the grab distance gives the thumb's leading edge, and taking off the arrow its
    // place on the shaft. The clamp holds the thumb at an end when the mouse goes past it.
    int offset = std::clamp(at - grab - breadth, 0, shaft);
    // Adding half the shaft rounds to the nearest position. With a shaft of 68 and a range of 0 to
    // 100, offset 19 gives (1900 + 34) / 68 = 28, where plain division would give 27.
    return static_cast<short>(state.minimum +
                              (offset * (state.maximum - state.minimum) + shaft / 2) / shaft);
}

} // namespace

void click_window_scroll_bar(HWND window, int bar, const Rect& rect, Point screen) {
    ScrollState* s = scroll_state(window, bar);
    if (!s)
        return;
    bool vert = bar == SB_VERT;
    WORD code = scroll_code_at(rect, vert, *s, screen);
    // A window's own thumb is not dragged; a press on it does nothing.
    if (code == SB_THUMBTRACK)
        return;
    UINT message = vert ? WM_VSCROLL : WM_HSCROLL;
    SendMessage(window, message, code, MAKELPARAM(s->position, 0));
    // The position is read again, so this message carries whatever the window set while handling
    // the first one.
    SendMessage(window, message, SB_ENDSCROLL, MAKELPARAM(s->position, 0));
}

LRESULT scrollbar_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_NCDESTROY:
        // A later control that gets the same handle must start from the default range, not from
        // this one's.
        bars().states.erase({control, SB_CTL});
        break;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(control, &ps);
        paint(control, dc);
        EndPaint(control, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        ScrollState* s = scroll_state(control, SB_CTL);
        if (!s)
            return 0;
        RECT client{};
        GetClientRect(control, &client);
        Point p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        Rect bar = Rect::from_api(client);
        bool vert = vertical(control);
        WORD code = scroll_code_at(bar, vert, *s, p);
        if (code == SB_THUMBTRACK) {
            // The thumb follows the mouse; the parent hears where it is and moves it there.
            int length = vert ? bar.height() : bar.width();
            int breadth = vert ? bar.width() : bar.height();
            int shaft = std::max(1, length - 3 * breadth);
            int thumb =
                breadth + shaft * (s->position - s->minimum) / std::max(1, s->maximum - s->minimum);
            ScrollBars& all = bars();
            all.tracking = control;
            // A press at 40 on a thumb that starts at 33 gives a grab of 7.
            all.grab = (vert ? p.y : p.x) - thumb;
            all.tracked = s->position;
            // The capture brings mouse moves and the release here even when the mouse has left the
            // control, so that the drag can end.
            SetCapture(control);
            return 0;
        }
        send_scroll(control, code, s->position);
        send_scroll(control, SB_ENDSCROLL, s->position);
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        ScrollBars& all = bars();
        ScrollState* s = scroll_state(control, SB_CTL);
        // Mouse moves and releases that belong to no drag of this control are ignored.
        if (all.tracking != control || !s)
            return 0;
        RECT client{};
        GetClientRect(control, &client);
        bool vert = vertical(control);
        int at = vert ? static_cast<short>(HIWORD(lparam)) : static_cast<short>(LOWORD(lparam));
        short position = position_at(Rect::from_api(client), vert, *s, at, all.grab);
        if (message == WM_MOUSEMOVE) {
            if (position != all.tracked) {
                all.tracked = position;
                send_scroll(control, SB_THUMBTRACK, position);
            }
            return 0;
        }
        // The drag is ended before the parent is told, so messages that its handler causes do not
        // find it still running.
        all.tracking = 0;
        ReleaseCapture();
        // The final position is sent even if the thumb did not move. It is held in a local, so
        // whatever the parent does to the state leaves the second message's value unchanged.
        send_scroll(control, SB_THUMBPOSITION, position);
        send_scroll(control, SB_ENDSCROLL, position);
        return 0;
    }
    case WM_ENABLE:
        InvalidateRect(control, nullptr, TRUE);
        return 0;
    default:
        break;
    }
    return DefWindowProc(control, message, wparam, lparam);
}

} // namespace w16::user
