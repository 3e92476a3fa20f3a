#include "user/controls/scroll_bar.h"

#include <algorithm>
#include <map>

#include "w16/api_kernel.h"
#include "kernel/session.h"
#include "user/controls/control_paint.h"
#include "user/controls/control_procs.h"

namespace w16::user {

namespace {

struct ScrollBars final : Component {
    explicit ScrollBars(Session&) {}
    std::map<std::pair<HWND, int>, ScrollState> states;
    HWND tracking = 0;
};

ScrollBars& bars() {
    return Session::current()->component<ScrollBars>();
}

bool is_control(HWND window) {
    char name[16];
    GetClassName(window, name, sizeof name);
    return lstrcmpi(name, "SCROLLBAR") == 0;
}

bool vertical(HWND control) {
    return (GetWindowLong(control, GWL_STYLE) & SBS_VERT) != 0;
}

void send_scroll(HWND control, WORD code, short position) {
    HWND parent = GetParent(control);
    if (parent)
        SendMessage(parent, vertical(control) ? WM_VSCROLL : WM_HSCROLL, code,
                    MAKELPARAM(position, control));
}

void paint(HWND control, HDC dc) {
    ScrollState* s = scroll_state(control, SB_CTL);
    RECT client{};
    GetClientRect(control, &client);
    fill_rect_sys(dc, client, COLOR_SCROLLBAR);
    frame_rect(dc, client, GetSysColor(COLOR_WINDOWFRAME));
    bool vert = vertical(control);
    int length = vert ? client.bottom : client.right;
    int breadth = vert ? client.right : client.bottom;
    RECT first = vert ? RECT{0, 0, client.right, static_cast<short>(breadth)}
                      : RECT{0, 0, static_cast<short>(breadth), client.bottom};
    RECT last = vert ? RECT{0, static_cast<short>(length - breadth), client.right, client.bottom}
                     : RECT{static_cast<short>(length - breadth), 0, client.right, client.bottom};
    for (const RECT& arrow : {first, last}) {
        fill_rect_sys(dc, arrow, COLOR_BTNFACE);
        frame_rect(dc, arrow, GetSysColor(COLOR_WINDOWFRAME));
    }
    if (!s || s->maximum <= s->minimum)
        return;
    int shaft = std::max(0, length - 3 * breadth);
    int offset = breadth + shaft * (s->position - s->minimum) / (s->maximum - s->minimum);
    RECT thumb = vert ? RECT{0, static_cast<short>(offset), client.right,
                             static_cast<short>(offset + breadth)}
                      : RECT{static_cast<short>(offset), 0, static_cast<short>(offset + breadth),
                             client.bottom};
    fill_rect_sys(dc, thumb, COLOR_BTNFACE);
    draw_3d_edge(dc, thumb, false, 1);
}

} // namespace

ScrollState* scroll_state(HWND window, int bar) {
    if (!IsWindow(window))
        return nullptr;
    if (bar == SB_CTL) {
        if (!is_control(window))
            return nullptr;
    } else if (bar == SB_HORZ || bar == SB_VERT) {
        DWORD style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
        if (!(style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)))
            return nullptr;
    } else {
        return nullptr;
    }
    return &bars().states[{window, bar}];
}

LRESULT scrollbar_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_NCDESTROY:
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
        bool vert = vertical(control);
        int at = vert ? static_cast<short>(HIWORD(lparam)) : static_cast<short>(LOWORD(lparam));
        int length = vert ? client.bottom : client.right;
        int breadth = vert ? client.right : client.bottom;
        WORD code = SB_PAGEDOWN;
        if (at < breadth)
            code = SB_LINEUP;
        else if (at >= length - breadth)
            code = SB_LINEDOWN;
        else {
            int shaft = std::max(1, length - 3 * breadth);
            int thumb =
                breadth + shaft * (s->position - s->minimum) / std::max(1, s->maximum - s->minimum);
            code = at < thumb ? SB_PAGEUP : SB_PAGEDOWN;
        }
        send_scroll(control, code, s->position);
        send_scroll(control, SB_ENDSCROLL, s->position);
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
