// The API's painting functions.
#include <optional>

#include "gdi/device_context.h"
#include "gdi/gdi_object.h"
#include "kernel/session.h"
#include "user/caret.h"
#include "user/window_regions.h"
#include "user/window_manager.h"
#include "w16/api_gdi.h"
#include "w16/api_user.h"

using namespace w16;
using namespace w16::user;

namespace {

// Null when there is no current session or the handle names no window; the API functions below
// then return quietly with 0 or do nothing.
Window* window_of(HWND hwnd) {
    Session* session = Session::current();
    if (!session)
        return nullptr;
    WindowManager::of(*session);
    return find_window(*session, hwnd);
}

// The window whose context GetDC, GetWindowDC and ReleaseDC work on: 0 names the desktop.
Window* window_or_desktop(HWND hwnd) {
    Session* session = Session::current();
    if (!session)
        return nullptr;
    return hwnd ? window_of(hwnd) : &WindowManager::of(*session).desktop();
}

// A client-area rectangle (or the whole client area) in screen pixels.
ScreenRegion client_area(const Window& window, const RECT* rect) {
    // The result never reaches outside the client area. With a client area at (100, 50), the
    // rectangle (10, 10)-(30, 30) becomes (110, 60)-(130, 80) on the screen, and any part beyond
    // the client edges is cut off.
    if (!rect)
        return ScreenRegion(window.client_rect());
    Rect r = Rect::from_api(*rect).translated(window.client_rect().left, window.client_rect().top);
    return ScreenRegion(r.intersected(window.client_rect()));
}

// A region handle's pixels (client coordinates) in screen pixels; nothing for a bad handle.
std::optional<ScreenRegion> region_area(const Window& window, HRGN hrgn) {
    // An empty optional means a bad handle, which makes the callers do nothing; an empty region is
    // a valid answer. Callers deal with a handle of 0 first, since to them it means the whole
    // client area.
    ScreenRegion out;
    auto* object = window.session().handles().find_as<gdi::RegionObject>(hrgn);
    if (!object)
        return std::nullopt;
    for (const Rect& r : object->region().rects())
        out.add(r.translated(window.client_rect().left, window.client_rect().top));
    out.intersect(window.client_rect());
    return out;
}

} // namespace

HDC GetDC(HWND hwnd) {
    Window* w = window_or_desktop(hwnd);
    return w ? WindowRegions::of(w->session()).get_dc(*w, DcArea::Client) : 0;
}

HDC GetWindowDC(HWND hwnd) {
    Window* w = window_or_desktop(hwnd);
    return w ? WindowRegions::of(w->session()).get_dc(*w, DcArea::Window) : 0;
}

short ReleaseDC(HWND hwnd, HDC hdc) {
    Window* w = window_or_desktop(hwnd);
    return w && WindowRegions::of(w->session()).release_dc(*w, hdc) ? 1 : 0;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = window_of(hwnd);
    // The desktop is refused here, although GetDC and GetWindowDC accept it through a handle of 0.
    if (!w || !ps || w->is_desktop())
        return 0;
    return WindowRegions::of(w->session()).begin_paint(*w, *ps);
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    Window* w = window_of(hwnd);
    if (!w || !ps)
        return;
    WindowRegions::of(w->session()).end_paint(*w, *ps);
}

void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    Session* session = Session::current();
    if (!session)
        return;
    if (!hwnd) {
        // The whole screen: every window and the desktop.
        WindowRegions::of(*session).expose(ScreenRegion(WindowManager::of(*session).screen_rect()));
        return;
    }
    Window* w = window_of(hwnd);
    if (!w)
        return;
    WindowRegions::of(*session).invalidate(*w, client_area(*w, rect),
                                           erase ? Erase::Yes : Erase::No, false,
                                           WindowRegions::Children::ByStyle);
}

void InvalidateRgn(HWND hwnd, HRGN hrgn, BOOL erase) {
    Window* w = window_of(hwnd);
    if (!w)
        return;
    if (!hrgn) {
        InvalidateRect(hwnd, nullptr, erase);
        return;
    }
    if (auto area = region_area(*w, hrgn))
        WindowRegions::of(w->session())
            .invalidate(*w, *area, erase ? Erase::Yes : Erase::No, false,
                        WindowRegions::Children::ByStyle);
}

void ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = window_of(hwnd);
    if (!w)
        return;
    if (!rect) {
        WindowRegions::of(w->session()).validate(*w, nullptr);
        return;
    }
    ScreenRegion area = client_area(*w, rect);
    WindowRegions::of(w->session()).validate(*w, &area);
}

void ValidateRgn(HWND hwnd, HRGN hrgn) {
    Window* w = window_of(hwnd);
    if (!w)
        return;
    if (!hrgn) {
        WindowRegions::of(w->session()).validate(*w, nullptr);
        return;
    }
    if (auto area = region_area(*w, hrgn))
        WindowRegions::of(w->session()).validate(*w, &*area);
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
    Window* w = window_of(hwnd);
    if (!w)
        return FALSE;
    // The answer is taken before the erase message below, so it describes the region as it was on
    // entry. It is the bounding box, moved from screen to client coordinates, and does not
    // validate anything.
    Rect bounds = w->update_region().bounds();
    bool any = !bounds.empty();
    if (rect) {
        *rect = any ? bounds.translated(-w->client_rect().left, -w->client_rect().top).to_api()
                    : RECT{0, 0, 0, 0};
    }
    if (any && erase && w->erase_pending()) {
        // The background is erased only if asked for, if there is something to update and if an
        // erase is still pending, so a second call does not repeat one that is already done.
        HDC hdc = WindowRegions::of(w->session()).get_dc(*w, DcArea::Client, &w->update_region());
        if (hdc) {
            send_message(*w, WM_ERASEBKGND, hdc, 0);
            // The WM_ERASEBKGND handler may destroy the window, so `w` must not be used after the
            // message; the handle is looked up again.
            if (Window* still = window_of(hwnd))
                WindowRegions::of(still->session()).release_dc(*still, hdc);
        }
    }
    return any ? TRUE : FALSE;
}

short GetUpdateRgn(HWND hwnd, HRGN hrgn, BOOL erase) {
    Window* w = window_of(hwnd);
    if (!w || !hrgn)
        return 0;
    auto* object = w->session().handles().find_as<gdi::RegionObject>(hrgn);
    if (!object)
        return 0;
    std::vector<Rect> rects;
    for (const Rect& r : w->update_region().rects())
        rects.push_back(r.translated(-w->client_rect().left, -w->client_rect().top));
    // The caller's existing region object gets new contents; the handle stays the same, so the
    // caller must have created it beforehand.
    object->region() = gdi::BandedRegion::from_rects(rects);
    // This call is made just for its erase step. It comes after the copy, so the caller gets the
    // region from before the WM_ERASEBKGND handler ran.
    RECT ignored;
    GetUpdateRect(hwnd, &ignored, erase);
    return static_cast<short>(object->region().shape());
}

void UpdateWindow(HWND hwnd) {
    Window* w = window_of(hwnd);
    if (!w || !w->is_visible())
        return;
    // WM_PAINT now, for the window and then its children that need it.
    std::vector<HWND> order;
    // The windows are gathered before any message is sent, and as handles, because a WM_PAINT
    // handler can destroy windows or change the child lists. A hidden window ends the descent, so
    // its children are left out even if they need painting. Parents come before their children.
    auto collect = [&](auto& self, Window& node) -> void {
        if (!(node.style() & WS_VISIBLE))
            return;
        if (node.needs_paint())
            order.push_back(node.hwnd());
        for (auto it = node.children().rbegin(); it != node.children().rend(); ++it)
            self(self, **it);
    };
    collect(collect, *w);
    for (HWND h : order) {
        // An earlier handler may have destroyed this window or had it painted already.
        Window* target = window_of(h);
        if (!target || !target->needs_paint())
            continue;
        send_message(*target, WM_PAINT, 0, 0);
        // A handler that returns without validating would leave the window still needing paint, so
        // whatever remains of its update region is dropped.
        if (Window* still = window_of(h); still && still->needs_paint())
            WindowRegions::of(still->session()).validate(*still, nullptr);
    }
}

void ScrollWindow(HWND hwnd, short dx, short dy, const RECT* scroll, const RECT* clip) {
    Window* w = window_of(hwnd);
    if (!w || !w->is_visible())
        return;
    WindowRegions& regions = WindowRegions::of(w->session());
    Rect client = w->client_rect();
    Rect area =
        scroll ? Rect::from_api(*scroll).translated(client.left, client.top).intersected(client)
               : client;
    Rect limit = clip
                     ? Rect::from_api(*clip).translated(client.left, client.top).intersected(client)
                     : client;
    // The caret must not move with the pixels: it is off while they move and comes back where
    // it stands.
    CaretSuspension caret_off(w->session());
    // Scrolling copies what is visible and invalidates the rest. In a fully visible client area
    // 100 rows high with dy -10 and no rectangles, rows 0 to 100 move to -10 to 90, the limit cuts
    // that to 0 to 90, and rows 90 to 100 are left to be painted.
    ScreenRegion visible = regions.visible_region(*w, DcArea::Client);
    // What can move: the visible part of the area whose pixels stay visible once moved.
    ScreenRegion source = visible.intersected(area);
    ScreenRegion moved = source;
    moved.translate(dx, dy);
    moved.intersect(limit);
    moved.intersect(visible);
    ScreenRegion copy = moved;
    ScreenRegion from = visible.intersected(area);
    from.translate(dx, dy);
    copy.intersect(from);
    // `copy` holds the destination pixels, so the offset is negated to lead back to where they
    // come from.
    regions.copy_screen(copy, -dx, -dy);
    // Besides the strip that scrolling uncovers, this takes in places whose source pixels were
    // hidden, for instance under another window, and so could not be copied.
    ScreenRegion fresh(area.intersected(limit));
    fresh.subtract(copy);
    regions.invalidate(*w, fresh, Erase::Yes, false);
    // Children move along when the whole client area scrolls.
    if (!scroll)
        for (Window* child : std::vector<Window*>(w->children())) {
            // The loop runs over a copy of the child list, so a change to the list while windows
            // move does not upset it. Positions are relative to the client origin: with the origin
            // at y 50, a child at y 90 and dy -10, the new y is 30. SWP_NOREDRAW is used because
            // the pixels have been dealt with above.
            Point origin = w->client_rect().origin();
            Rect r = child->window_rect();
            WindowManager::of(w->session())
                .set_window_pos(*child, 0, r.left - origin.x + dx, r.top - origin.y + dy, 0, 0,
                                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
}

BOOL LockWindowUpdate(HWND) {
    // Windows here always draw at once; there is nothing to hold back.
    return TRUE;
}
