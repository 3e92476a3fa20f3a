/*
 * Keeps a session's windows as a tree under the desktop and carries them through creation,
 * placement, activation and destruction. Showing, hiding, minimizing, maximizing and restoring go
 * through place(), which sets rectangles and stacking order, repaints, and sends messages last. A
 * message runs a window procedure that may destroy windows, so the code keeps an HWND across a
 * send and looks it up again before going on. Active, focus and capture windows are held as
 * handles for the same reason. A window destroyed while calls into it are counted waits in
 * m_graveyard until leave_call() or reap() frees it.
 */
#include "user/window_manager.h"

#include <algorithm>
#include <cstring>

#include "gdi/display.h"
#include "gdi/gdi_object.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "kernel/task.h"
#include "user/clipboard.h"
#include "user/keyboard_hooks.h"
#include "user/messenger.h"
#include "user/window_regions.h"
#include "user/system_metrics.h"
#include "user/timers.h"
#include "w16/api_gdi.h"

namespace w16::user {

namespace {

// The paint messages stop here so that DefWindowProc does not act on them; the desktop's pixels
// are painted through WindowRegions instead.
LRESULT desktop_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_ERASEBKGND:
    case WM_PAINT:
    case WM_NCPAINT:
        return 0;
    default:
        return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

// Reads the style bit, so the bit must be right before link() runs: set_window_pos() changes it
// first and calls place() afterwards.
bool is_topmost(const Window& w) {
    return (w.ex_style() & WS_EX_TOPMOST) != 0;
}

} // namespace

// The desktop is built by hand because create_window() needs it as the parent of top-level
// windows. Its class and window have no task, so the end of a task does not take them along.
WindowManager::WindowManager(Session& session) : m_session(session), m_classes(session) {
    WNDCLASS wc{};
    wc.lpfnWndProc = desktop_proc;
    wc.lpszClassName = "#32769";
    // A background may be a brush handle or a colour index; the 1 added keeps colour index 0 apart
    // from a null brush.
    wc.hbrBackground = static_cast<HBRUSH>(COLOR_BACKGROUND + 1);
    Result<ATOM> atom = m_classes.register_class(wc, nullptr, true);
    VERIFY(atom.ok());
    WindowClass* desktop_class = m_classes.find_class_by_atom(atom.value());
    auto made = std::make_unique<Window>(session, *desktop_class, nullptr);
    Window* desktop = made.get();
    uint16_t hwnd = session.handles().add(std::move(made));
    VERIFY(hwnd != 0);
    // recompute_client() has not run for the desktop, so the three rectangles are set here and the
    // client area equals the whole window. It has no parent, which is why other methods test
    // m_parent or refuse the desktop.
    desktop->m_style = WS_VISIBLE | WS_CLIPCHILDREN | WS_POPUP;
    desktop->m_window_rect = screen_rect();
    desktop->m_client_rect = desktop->m_window_rect;
    desktop->m_normal_rect = desktop->m_window_rect;
    desktop->m_created = true;
    desktop->m_proc = desktop_proc;
    m_desktop = desktop;

    // The hook captures this, so the manager must still exist when a task exits. The order matters
    // at the end: task_ended() hides and destroys windows through WindowRegions, so the regions
    // drop the task's data after that.
    session.scheduler().add_exit_hook([this](Task& task) {
        if (auto* messenger = m_session.find_component<Messenger>())
            messenger->task_ended(task);
        if (auto* timers = m_session.find_component<TimerTable>())
            timers->task_ended(task);
        if (auto* hooks = m_session.find_component<HookChains>())
            hooks->task_ended(task);
        if (auto* clipboard = m_session.find_component<Clipboard>())
            clipboard->task_ended(task);
        task_ended(task);
        if (auto* regions = m_session.find_component<WindowRegions>())
            regions->task_ended(task);
    });
}

// Frees the windows straight from the handle table, with no messages and no observer calls, unlike
// destroy_tree() and forget().
WindowManager::~WindowManager() {
    // Windows point at their classes: they go first, whatever the handle table's order.
    for (uint16_t handle : m_session.handles().handles_of(HandleKind::Window))
        m_session.handles().take(handle).reset();
    // Parked windows point at classes too. Members are destroyed after this body ends, so clearing
    // here frees them while m_classes still exists, whatever the order of the members.
    m_graveyard.clear();
    m_desktop = nullptr;
}

WindowManager& WindowManager::of(Session& session) {
    return session.component<WindowManager>();
}

Rect WindowManager::screen_rect() const {
    gdi::Display& display = m_session.component<gdi::Display>();
    return {0, 0, display.width(), display.height()};
}

// Steps new windows down and right by a caption and a frame, through eight places: the ninth call
// is back at 0, 0. A call uses up a place even if the caller takes nothing but the size from it.
Rect WindowManager::default_position(int width, int height, bool default_size) {
    Rect screen = screen_rect();
    int step = kCaption + kFrame;
    int slot = m_cascade++ % 8;
    int x = slot * step;
    int y = slot * step;
    if (default_size) {
        // Three quarters of the screen, with the height measured after leaving out one row of
        // icons at the bottom: a screen 640 wide gives a width of 480.
        width = screen.width() * 3 / 4;
        height = (screen.height() - kIconSpacingY) * 3 / 4;
    }
    return Rect::from_size(x, y, width, height);
}

// Stores the window rectangle and derives the client rectangle from it, both in screen
// coordinates. Once the window is created its procedure has a say through WM_NCCALCSIZE and may
// destroy the window, so callers must look the handle up afterwards.
void WindowManager::recompute_client(Window& window, const Rect& window_rect) {
    window.m_window_rect = window_rect;
    if (window.is_minimized()) {
        window.m_client_rect = window_rect;
        return;
    }
    // For a child the menu value is its id, not a menu, so it must not make room for a menu bar.
    Rect client = client_rect_for(window_rect, window.m_style, window.m_ex_style,
                                  window.menu() != 0 && !window.is_child());
    if (window.m_created) {
        NCCALCSIZE_PARAMS params{};
        params.rgrc[0] = window_rect.to_api();
        // The message speaks in the parent's client coordinates. With a parent client origin of
        // 100, a window whose left is 120 is sent as 20, and an answer of 23 comes back as 123.
        Window* parent = window.parent();
        Point origin = parent ? parent->client_rect().origin() : Point{};
        params.rgrc[0].left = static_cast<short>(window_rect.left - origin.x);
        params.rgrc[0].top = static_cast<short>(window_rect.top - origin.y);
        params.rgrc[0].right = static_cast<short>(window_rect.right - origin.x);
        params.rgrc[0].bottom = static_cast<short>(window_rect.bottom - origin.y);
        HWND hwnd = window.hwnd();
        send_message(window, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&params));
        if (!find_window(m_session, hwnd))
            return;
        client = Rect::from_api(params.rgrc[0]).translated(origin.x, origin.y);
    }
    // The procedure may answer with any rectangle. Left is clamped before right, and right starts
    // from the clamped left, so the width cannot be negative: in a window from 0 to 100, an answer
    // of 120 to 50 becomes 100 to 100. The window rectangle itself must not be inverted, as
    // std::clamp needs ordered bounds.
    client.left = std::clamp(client.left, window_rect.left, window_rect.right);
    client.right = std::clamp(client.right, client.left, window_rect.right);
    client.top = std::clamp(client.top, window_rect.top, window_rect.bottom);
    client.bottom = std::clamp(client.bottom, client.top, window_rect.bottom);
    window.m_client_rect = client;
}

// Returns null if the class or the given parent is not found, if the table has no handle, if the
// procedure refuses, or if the window is destroyed by one of the messages sent on the way. The
// procedure hears WM_GETMINMAXINFO where it applies, then WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
// WM_SIZE and WM_MOVE.
Window* WindowManager::create_window(const CreateWindowArgs& args) {
    reap();
    Task* task = Task::current();
    // A class atom, when given, wins over the name.
    WindowClass* wc = args.class_atom ? m_classes.find_class_by_atom(args.class_atom)
                                      : m_classes.find_class(args.class_name, args.instance);
    if (!wc)
        return nullptr;

    Window* parent = m_desktop;
    Window* owner = nullptr;
    DWORD style = args.style;
    if (style & WS_CHILD) {
        // A child needs a parent: a zero handle finds nothing and the creation fails. For other
        // windows the same argument names the owner, and zero means none.
        parent = find_window(m_session, args.parent);
        if (!parent)
            return nullptr;
    } else if (args.parent) {
        Window* given = find_window(m_session, args.parent);
        if (!given)
            return nullptr;
        // An owner is a top-level window, so a child given here stands for the top-level window it
        // lies in. The desktop counts as no owner.
        if (!given->is_desktop())
            owner = &given->top_level();
    }
    // Decided by the parent found, not by the style bit, so whatever hangs directly under the
    // desktop follows the top-level rules below.
    bool top_level = parent == m_desktop;
    if (top_level && !(style & WS_POPUP))
        style |= WS_CAPTION | WS_CLIPSIBLINGS; // overlapped windows always have a caption
    if (top_level)
        style |= WS_CLIPSIBLINGS;

    int x = args.x, y = args.y, width = args.width, height = args.height;
    if (top_level && !(style & WS_POPUP)) {
        // The cast cuts the value to 16 bits, so the marker is recognised whether or not it
        // arrived sign-extended. A default x makes y ignored, and a default width makes height
        // ignored.
        bool default_pos = static_cast<short>(x) == CW_USEDEFAULT;
        bool default_size = static_cast<short>(width) == CW_USEDEFAULT;
        if (default_pos || default_size) {
            Rect placed = default_position(width, height, default_size);
            if (default_pos) {
                x = placed.left;
                y = placed.top;
            }
            if (default_size) {
                width = placed.width();
                height = placed.height();
            }
        }
    } else {
        // Popups and children take no part in the cascade: a default position becomes 0, 0 and a
        // default size becomes empty.
        if (static_cast<short>(x) == CW_USEDEFAULT) {
            x = 0;
            y = 0;
        }
        if (static_cast<short>(width) == CW_USEDEFAULT) {
            width = 0;
            height = 0;
        }
    }

    // WM_GETMINMAXINFO comes first, before the window exists for its procedure, as in Win16; the
    // platform asks with the window's handle once it has one (below) and clamps the size.
    auto made = std::make_unique<Window>(m_session, *wc, task);
    Window* window = made.get();
    // The handle table owns the window from here and the raw pointer merely borrows it. A later
    // failure has to remove the window through destroy_tree() or destroy_window(), unless a
    // procedure already did.
    HWND hwnd = m_session.handles().add(std::move(made));
    if (!hwnd)
        return nullptr;
    // The visible bit is held back until show_window() at the end. Until then the messages reach a
    // hidden window, and the final show finds a real change to announce and paint.
    window->m_style = style & ~WS_VISIBLE;
    window->m_ex_style = args.ex_style;
    window->m_instance = args.instance;
    // The procedure is copied into the window, which then has one of its own, separate from the
    // class's field.
    window->m_proc = wc->proc;
    window->m_id = args.menu;
    window->m_text = args.title;
    window->m_owner = owner;
    // A new top-level window goes on top; a new child goes below its siblings, so that the first
    // child made stays first and on top: a dialog's controls lie in template order, which is also
    // the order Tab and the arrows walk.
    link(*window, *parent, top_level ? HWND_TOP : HWND_BOTTOM);

    if ((style & WS_THICKFRAME) || (top_level && !(style & WS_POPUP))) {
        MINMAXINFO info{};
        Rect screen = screen_rect();
        // The largest size is the screen plus a frame on both sides, placed at minus one frame, so
        // that a maximized window's frame falls just outside the screen. maximize() uses the same
        // rectangle.
        info.ptMaxSize = {static_cast<short>(screen.width() + 2 * kFrame),
                          static_cast<short>(screen.height() + 2 * kFrame)};
        info.ptMaxPosition = {static_cast<short>(-kFrame), static_cast<short>(-kFrame)};
        info.ptMinTrackSize = {100, static_cast<short>(kCaption + 2 * kFrame)};
        info.ptMaxTrackSize = info.ptMaxSize;
        send_message(*window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        if (!find_window(m_session, hwnd))
            return nullptr;
        // The upper limit holds for both kinds of window, the lower one just for those with a
        // sizing frame. The minimum is applied second, so it wins if the procedure gives a minimum
        // above the maximum.
        width = std::min<int>(width, info.ptMaxTrackSize.x);
        height = std::min<int>(height, info.ptMaxTrackSize.y);
        if (style & WS_THICKFRAME) {
            width = std::max<int>(width, info.ptMinTrackSize.x);
            height = std::max<int>(height, info.ptMinTrackSize.y);
        }
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Callers give positions relative to the parent's client area, but the rectangles are stored
    // in screen coordinates: x 10 in a parent whose client area begins at 200 is stored as 210.
    Point origin = parent->client_rect().origin();
    Rect rect = Rect::from_size(origin.x + x, origin.y + y, width, height);
    window->m_normal_rect = rect;
    // m_created is still false, so this sends no message and the pointer stays good without a new
    // lookup.
    recompute_client(*window, rect);

    // The position here is relative to the parent, as the caller thinks of it, with defaults and
    // limits already worked out. The style includes the bits added above and WS_VISIBLE. The same
    // structure serves WM_NCCREATE and WM_CREATE.
    CREATESTRUCT cs{};
    cs.lpCreateParams = args.params;
    cs.hInstance = args.instance;
    cs.hMenu = args.menu;
    cs.hwndParent = args.parent;
    cs.cx = static_cast<short>(width);
    cs.cy = static_cast<short>(height);
    cs.x = static_cast<short>(x);
    cs.y = static_cast<short>(y);
    cs.style = static_cast<LONG>(style);
    cs.lpszName = args.title.c_str();
    cs.lpszClass = wc->name.c_str();
    cs.dwExStyle = args.ex_style;

    // A zero answer refuses the window. It goes quietly, without WM_DESTROY, whereas a refusal at
    // WM_CREATE below goes through the full destroy_window() with its messages and observers.
    if (!send_message(*window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (Window* still = find_window(m_session, hwnd))
            destroy_tree(*still, true);
        return nullptr;
    }
    if (!find_window(m_session, hwnd))
        return nullptr;
    // From here the procedure takes part in WM_NCCALCSIZE, and place() sends position messages.
    // The client rectangle is worked out again at once so that WM_CREATE sees the procedure's own
    // choice.
    window->m_created = true;
    recompute_client(*window, window->m_window_rect);
    if (!find_window(m_session, hwnd))
        return nullptr;
    if (send_message(*window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (Window* still = find_window(m_session, hwnd))
            destroy_window(*still);
        return nullptr;
    }
    if (!find_window(m_session, hwnd))
        return nullptr;

    // place() has not announced this window's geometry, so the first size and position are sent
    // from here.
    Rect client = window->client_rect();
    Point parent_origin = parent->client_rect().origin();
    send_message(*window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.width(), client.height()));
    send_message(*window, WM_MOVE, 0,
                 MAKELPARAM(client.left - parent_origin.x, client.top - parent_origin.y));
    if (!find_window(m_session, hwnd))
        return nullptr;

    // The parent hears of a new child unless the child asked for silence. It is looked up by
    // handle, and the desktop is not told.
    if (window->is_child() && !(args.ex_style & WS_EX_NOPARENTNOTIFY))
        if (Window* p = find_window(m_session, parent->hwnd()); p && !p->is_desktop())
            send_message(*p, WM_PARENTNOTIFY, WM_CREATE, MAKELPARAM(hwnd, window->id()));
    if (!find_window(m_session, hwnd))
        return nullptr;

    if (style & WS_VISIBLE) {
        // WS_MINIMIZE wins over WS_MAXIMIZE when both are set. A plain child is shown without
        // being activated, so creating a control does not disturb the active window.
        int command = SW_SHOW;
        if (style & WS_MINIMIZE)
            command = SW_SHOWMINIMIZED;
        else if (style & WS_MAXIMIZE)
            command = SW_SHOWMAXIMIZED;
        else if (window->is_child())
            command = SW_SHOWNA;
        show_window(*window, command);
    } else if (style & WS_MINIMIZE) {
        // minimize() sets this bit again together with the show state, the restore state and the
        // icon's rectangle, so a hidden window is ready as an icon when it is shown later.
        window->m_style &= ~WS_MINIMIZE;
        minimize(*window, Activation::Keep);
    }
    // Showing ran procedures too, so the result is looked up instead of returning the old pointer.
    return find_window(m_session, hwnd);
}

// m_children runs from front to back, index 0 being on top. A normal window sent to the top stops
// below the top-most ones: C linked into [T, A, B], with T top-most, gives [T, C, A, B]. The
// window must not be in a list already, so callers unlink it first.
void WindowManager::link(Window& window, Window& parent, HWND insert_after) {
    window.m_parent = &parent;
    auto& list = parent.m_children;
    if (insert_after == HWND_BOTTOM) {
        list.push_back(&window);
        return;
    }
    size_t position = 0;
    if (insert_after == HWND_TOP || insert_after == HWND_TOPMOST ||
        insert_after == HWND_NOTOPMOST) {
        // Top-most windows stay above the others.
        if (!is_topmost(window))
            while (position < list.size() && is_topmost(*list[position]))
                ++position;
    } else {
        auto it = std::find_if(list.begin(), list.end(),
                               [&](Window* w) { return w->hwnd() == insert_after; });
        // An unknown sibling leaves position 0, the very front; a known one gives the place just
        // behind it.
        position = it == list.end() ? 0 : static_cast<size_t>(it - list.begin()) + 1;
    }
    list.insert(list.begin() + static_cast<long>(position), &window);
}

// Takes the window out of the list but leaves m_parent set; link() or forget() changes that. A
// window without a parent is in no list.
void WindowManager::unlink(Window& window) {
    if (!window.m_parent)
        return;
    auto& list = window.m_parent->m_children;
    list.erase(std::remove(list.begin(), list.end(), &window), list.end());
}

void WindowManager::raise_owned_above(Window& owner) {
    // Owned windows stay above their owner: bring each, topmost first, right above it.
    std::vector<Window*> owned;
    for (Window* w : m_desktop->m_children)
        if (w->m_owner == &owner)
            owned.push_back(w);
    // The walk goes from the lowest owned window to the highest and puts each at the top, so their
    // own order survives: with owner O, [O, A, B] becomes [B, O, A] and then [A, B, O]. Those
    // already above the owner stay where they are.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        Window* w = *it;
        auto& list = m_desktop->m_children;
        auto owner_at = std::find(list.begin(), list.end(), &owner);
        auto self_at = std::find(list.begin(), list.end(), w);
        if (self_at > owner_at)
            place(*w, w->m_window_rect, HWND_TOP, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

// Rectangles and pending update regions are in screen coordinates, so a moved parent must shift
// its whole subtree. m_normal_rect moves too, so that a later restore lands in the right place.
// The children get no WM_MOVE, as their place in the parent is unchanged.
void WindowManager::move_descendants(Window& window, int dx, int dy) {
    for (Window* child : window.m_children) {
        child->m_window_rect = child->m_window_rect.translated(dx, dy);
        child->m_client_rect = child->m_client_rect.translated(dx, dy);
        child->m_normal_rect = child->m_normal_rect.translated(dx, dy);
        child->m_update.translate(dx, dy);
        move_descendants(*child, dx, dy);
    }
}

std::vector<Window*> WindowManager::top_level_windows(bool visible_only) const {
    std::vector<Window*> out;
    for (Window* w : m_desktop->m_children)
        if (!visible_only || (w->m_style & WS_VISIBLE))
            out.push_back(w);
    return out;
}

// Children are tried from front to back and the deepest match wins. Windows in the transparent
// list are passed over, so the search goes on to what lies below them.
Window* WindowManager::child_from_point(Window& parent, Point point,
                                        std::span<Window* const> transparent) const {
    for (Window* child : parent.m_children) {
        if (!(child->m_style & WS_VISIBLE) || !child->m_window_rect.contains(point))
            continue;
        if (std::find(transparent.begin(), transparent.end(), child) != transparent.end())
            continue;
        // A disabled child ends the search instead of letting it fall through to a sibling below.
        // The caller reads the null as a hit on the parent itself.
        if (!child->is_enabled())
            return nullptr;
        Window* deeper = child_from_point(*child, point, transparent);
        return deeper ? deeper : child;
    }
    return nullptr;
}

Window* WindowManager::window_from_point(Point point, std::span<Window* const> transparent) const {
    for (Window* w : m_desktop->m_children) {
        if (!(w->m_style & WS_VISIBLE) || !w->m_window_rect.contains(point))
            continue;
        if (std::find(transparent.begin(), transparent.end(), w) != transparent.end())
            continue;
        // A point on the frame or caption belongs to the window itself; children are looked for
        // just in the client area.
        if (!w->m_client_rect.contains(point))
            return w;
        Window* child = child_from_point(*w, point, transparent);
        return child ? child : w;
    }
    // Null means that the point lies on no top-level window, in other words on the bare desktop.
    return nullptr;
}

// Moves, sizes, reorders, shows or hides a window, as the flags say; new_rect is in screen
// coordinates. The state changes first, then the screen is brought up to date, and the position
// messages come last, so a procedure sees the finished result. Activation and focus are left to
// the callers.
void WindowManager::place(Window& window, const Rect& new_rect, HWND insert_after, UINT flags) {
    WindowRegions& regions = WindowRegions::of(m_session);
    HWND hwnd = window.hwnd();
    bool was_visible = window.is_visible();
    ScreenRegion old_visible;
    // Taken before anything changes, for it later tells which pixels can be copied and which parts
    // of the screen come free.
    if (was_visible)
        old_visible = regions.visible_region(window, DcArea::Window, false);
    Rect old_rect = window.m_window_rect;
    Rect old_client = window.m_client_rect;
    bool titled = window.is_top_level();
    Rect old_title =
        was_visible && titled && window.is_minimized() ? icon_title_rect(window) : Rect{};

    if (!(flags & SWP_NOSIZE) || !(flags & SWP_NOMOVE) || (flags & SWP_FRAMECHANGED)) {
        // Works on a copy, because callers may pass the window's own m_window_rect, which
        // recompute_client() overwrites.
        Rect target = new_rect;
        // SWP_NOSIZE keeps the old size and SWP_NOMOVE the old corner. A window at 10, 10 sized
        // 100 by 50, moved to 30, 40 with SWP_NOSIZE, ends as 30, 40, 130, 90. With both flags and
        // SWP_FRAMECHANGED the old rectangle comes out, and just the client area is worked out
        // again.
        if (flags & SWP_NOSIZE) {
            target.right = target.left + old_rect.width();
            target.bottom = target.top + old_rect.height();
        }
        if (flags & SWP_NOMOVE)
            target = Rect::from_size(old_rect.left, old_rect.top, target.width(), target.height());
        recompute_client(window, target);
        if (!find_window(m_session, hwnd))
            return;
        // Measured on the client area, not the window: children and pending updates hang on the
        // client origin, which can shift through a frame change while the window stays put.
        int dx = window.m_client_rect.left - old_client.left;
        int dy = window.m_client_rect.top - old_client.top;
        window.m_update.translate(dx, dy);
        window.m_update.intersect(window.m_client_rect);
        if (dx || dy)
            move_descendants(window, dx, dy);
    }
    if (!(flags & SWP_NOZORDER) && window.m_parent) {
        Window& parent = *window.m_parent;
        unlink(window);
        link(window, parent, insert_after);
    }
    if (flags & SWP_SHOWWINDOW)
        window.m_style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW)
        window.m_style &= ~WS_VISIBLE;

    bool now_visible = window.is_visible();
    ScreenRegion new_visible;
    if (now_visible)
        new_visible = regions.visible_region(window, DcArea::Window, false);

    if (now_visible && !(flags & SWP_NOREDRAW)) {
        bool resized = old_rect.width() != window.m_window_rect.width() ||
                       old_rect.height() != window.m_window_rect.height();
        // A window that was just shown, resized or given a new frame is repainted whole, since its
        // old pixels cannot be reused.
        if (!was_visible || resized || (flags & SWP_FRAMECHANGED)) {
            regions.invalidate_all(window, Erase::Yes);
        } else {
            int dx = window.m_window_rect.left - old_rect.left;
            int dy = window.m_window_rect.top - old_rect.top;
            // A plain move reuses the old pixels. The old visible part is shifted to the new place
            // and cut to what shows there; the pixels lay dx, dy back before the move, hence the
            // negated offsets. The remainder, such as a part that was covered or off the screen,
            // is invalidated.
            ScreenRegion kept = old_visible;
            kept.translate(dx, dy);
            kept.intersect(new_visible);
            if ((dx || dy) && !(flags & SWP_NOCOPYBITS))
                regions.copy_screen(kept, -dx, -dy);
            else if (dx || dy)
                kept.clear();
            ScreenRegion fresh = new_visible;
            fresh.subtract(kept);
            if (!fresh.empty())
                regions.invalidate(window, fresh, Erase::Yes);
        }
    }
    // What the window covered and no longer does shows what lies below: after the copy above,
    // which still needed the old pixels.
    ScreenRegion uncovered = old_visible;
    uncovered.subtract(new_visible);
    if (!uncovered.empty())
        regions.expose(uncovered);
    // An icon's title lies on the desktop, under the icon: it goes and comes with it.
    Rect new_title =
        now_visible && titled && window.is_minimized() ? icon_title_rect(window) : Rect{};
    // An empty rectangle stands for no title, so one comparison covers a title that appears,
    // disappears or moves.
    if (old_title != new_title) {
        ScreenRegion titles(old_title);
        titles.add(new_title);
        regions.paint_desktop(titles);
    }
    // Comes before the messages below, because the procedures they run may draw at once.
    regions.refresh_dcs();

    // A window still being created gets no position messages from here; create_window() sends its
    // first WM_SIZE and WM_MOVE.
    if (!window.m_created)
        return;
    // Compared on the client area, so a change of order or visibility alone sends nothing.
    bool moved =
        window.m_client_rect.left != old_client.left || window.m_client_rect.top != old_client.top;
    bool sized = window.m_client_rect.width() != old_client.width() ||
                 window.m_client_rect.height() != old_client.height();
    if (moved || sized) {
        WINDOWPOS pos{};
        pos.hwnd = hwnd;
        Point origin = window.m_parent ? window.m_parent->client_rect().origin() : Point{};
        pos.x = static_cast<short>(window.m_window_rect.left - origin.x);
        pos.y = static_cast<short>(window.m_window_rect.top - origin.y);
        pos.cx = static_cast<short>(window.m_window_rect.width());
        pos.cy = static_cast<short>(window.m_window_rect.height());
        pos.flags = flags;
        send_message(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
        Window* still = find_window(m_session, hwnd);
        if (!still)
            return;
        if (sized) {
            WPARAM kind = still->is_minimized()   ? SIZE_MINIMIZED
                          : still->is_maximized() ? SIZE_MAXIMIZED
                                                  : SIZE_RESTORED;
            send_message(*still, WM_SIZE, kind,
                         MAKELPARAM(still->m_client_rect.width(), still->m_client_rect.height()));
        }
        // Looked up again after WM_SIZE, whose handler may have destroyed the window. The origin
        // is the one read before the first message.
        if ((still = find_window(m_session, hwnd)) && moved)
            send_message(*still, WM_MOVE, 0,
                         MAKELPARAM(still->m_client_rect.left - origin.x,
                                    still->m_client_rect.top - origin.y));
    }
}

// Takes x and y relative to the parent's client area and adds what place() leaves out: the
// top-most bit, activation, focus and the order of owned windows. It returns false for the desktop
// alone; a window destroyed by its own messages still counts as success.
bool WindowManager::set_window_pos(Window& window, HWND insert_after, int x, int y, int cx, int cy,
                                   UINT flags) {
    if (window.is_desktop())
        return false;
    if (insert_after != HWND_TOP && insert_after != HWND_BOTTOM && insert_after != HWND_TOPMOST &&
        insert_after != HWND_NOTOPMOST) {
        Window* after = find_window(m_session, insert_after);
        // A window can be put behind a living sibling and nothing else. For another handle the
        // order stays as it is, while the move, size and show parts of the request go ahead.
        if (!after || after->m_parent != window.m_parent || after == &window)
            flags |= SWP_NOZORDER;
    }
    if (insert_after == HWND_TOPMOST)
        window.m_ex_style |= WS_EX_TOPMOST;
    else if (insert_after == HWND_NOTOPMOST)
        window.m_ex_style &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    HWND hwnd = window.hwnd();
    bool hiding = (flags & SWP_HIDEWINDOW) && (window.m_style & WS_VISIBLE);
    bool showing = (flags & SWP_SHOWWINDOW) && !(window.m_style & WS_VISIBLE);
    Point origin = window.m_parent->client_rect().origin();
    Rect target = Rect::from_size(origin.x + x, origin.y + y, std::max(cx, 0), std::max(cy, 0));
    if (window.is_minimized() && !(flags & SWP_NOSIZE)) {
        // An icon keeps its size.
        target.right = target.left + kIcon;
        target.bottom = target.top + kIcon;
    }
    if (!window.is_minimized() && !window.is_maximized() && !(flags & SWP_NOMOVE) &&
        !(flags & SWP_NOSIZE))
        window.m_normal_rect = target;
    place(window, target, insert_after, flags);
    Window* still = find_window(m_session, hwnd);
    if (!still)
        return true;
    if (still->is_top_level()) {
        if (hiding) {
            // Hiding the active window, or one that holds the focus, passes activation on;
            // otherwise the keyboard would belong to a window nobody sees.
            if (m_active == hwnd || (focus_window() && focus_window()->is_descendant_of(*still)))
                activate(next_to_activate(still));
        } else if ((showing || !(flags & SWP_NOZORDER)) && !(flags & SWP_NOACTIVATE)) {
            activate(still);
        }
        // Runs after activation, which may itself have moved the window to the front, so its owned
        // windows end up above it.
        if ((still = find_window(m_session, hwnd)) && !(flags & SWP_NOZORDER))
            raise_owned_above(*still);
    } else if (hiding) {
        Window* focused = focus_window();
        // A hidden child hands the focus to its parent, or to no window if that parent is the
        // desktop.
        if (focused && (focused == still || focused->is_descendant_of(*still)))
            set_focus(still->m_parent && !still->m_parent->is_desktop() ? still->m_parent
                                                                        : nullptr);
    }
    return true;
}

// Finds the lowest slot not in use: with 0, 1 and 3 taken it gives 2, and with no gap the next
// number after the last. minimize() calls it before changing the window's state, so the window
// does not count itself.
int WindowManager::free_icon_slot() const {
    std::vector<bool> used;
    for (Window* w : m_desktop->m_children)
        if (w->is_minimized() && w->m_icon_slot >= 0) {
            if (used.size() <= static_cast<size_t>(w->m_icon_slot))
                used.resize(static_cast<size_t>(w->m_icon_slot) + 1);
            used[static_cast<size_t>(w->m_icon_slot)] = true;
        }
    for (size_t i = 0; i < used.size(); ++i)
        if (!used[i])
            return static_cast<int>(i);
    return static_cast<int>(used.size());
}

Rect WindowManager::icon_slot_rect(int slot) const {
    Rect screen = screen_rect();
    // Slots fill from left to right and rows stack upwards from the bottom: with 8 in a row, slot
    // 9 is column 1 of the second row from below. The minimum of 1 avoids a division by zero on a
    // screen narrower than one cell.
    int per_row = std::max(1, screen.width() / kIconSpacingX);
    int column = slot % per_row;
    int row = slot / per_row;
    int x = column * kIconSpacingX + (kIconSpacingX - kIcon) / 2;
    // Room under the icon for a title of two lines.
    int y = screen.bottom - kIcon - 2 * kIconTitleHeight - 4 - row * kIconSpacingY;
    return Rect::from_size(x, y, kIcon, kIcon);
}

Rect WindowManager::icon_title_rect(const Window& window) const {
    const Rect& icon = window.m_window_rect;
    int center = (icon.left + icon.right) / 2;
    // No text gives a rectangle without area below the icon, so there is nothing to paint.
    if (window.m_text.empty())
        return Rect::from_size(center, icon.bottom + 2, 0, 0);
    // Measured in the icon title font; a title wider than the icon's cell wraps onto more lines.
    int width = static_cast<int>(window.m_text.size()) * 6 + 4;
    int height = kIconTitleHeight;
    if (HDC hdc = CreateCompatibleDC(0)) {
        SelectObject(hdc, GetStockObject(kIconTitleFont));
        RECT measure{0, 0, static_cast<short>(kIconSpacingX - 6), 0};
        // DT_CALCRECT measures without drawing. The text wraps at the given width and the
        // rectangle's bottom grows with the number of lines.
        DrawText(hdc, window.m_text.c_str(), static_cast<short>(window.m_text.size()), &measure,
                 DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_CENTER);
        width = measure.right - measure.left + 4;
        height = std::max<int>(measure.bottom - measure.top, 1) + 2;
        DeleteDC(hdc);
    }
    // Keeps a title inside its icon's cell, so that neighbouring titles do not run into each
    // other.
    width = std::clamp(width, 8, kIconSpacingX - 2);
    return Rect::from_size(center - width / 2, icon.bottom + 2, width, height);
}

// Records the new state before calling place(), because recompute_client() gives an icon a client
// area as large as itself. A window that is already an icon keeps its slot and its restore state
// and is at most activated.
void WindowManager::minimize(Window& window, Activation activation) {
    HWND hwnd = window.hwnd();
    if (!window.is_minimized()) {
        if (window.is_top_level())
            window.m_icon_slot = free_icon_slot();
        // Remembers whether the window was normal or maximized, so that restore() can bring back
        // the right one.
        window.m_restore_to = window.m_show_state;
        window.m_show_state = ShowState::Minimized;
        window.m_style = (window.m_style | WS_MINIMIZE) & ~static_cast<DWORD>(WS_MAXIMIZE);
        // A top-level icon goes to its slot at the bottom of the screen; a child shrinks at its
        // own top left corner.
        Rect icon = window.is_top_level() ? icon_slot_rect(window.m_icon_slot)
                                          : Rect::from_size(window.m_window_rect.left,
                                                            window.m_window_rect.top, kIcon, kIcon);
        // The old picture of the window is gone: its icon paints afresh.
        window.m_update.clear();
        bool visible = window.is_visible();
        place(window, icon, HWND_TOP, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        Window* still = find_window(m_session, hwnd);
        if (!still)
            return;
        if (visible)
            WindowRegions::of(m_session).invalidate_all(*still, Erase::Yes);
        // An icon has no focus window, so a focus held anywhere inside is given up.
        if (m_focus && focus_window() &&
            (focus_window() == still || focus_window()->is_descendant_of(*still)))
            set_focus(nullptr);
    }
    Window* still = find_window(m_session, hwnd);
    if (still && activation == Activation::Activate)
        activate(still);
}

void WindowManager::maximize(Window& window, Activation activation) {
    HWND hwnd = window.hwnd();
    if (window.is_minimized())
        window.m_icon_slot = -1;
    else if (window.m_show_state == ShowState::Normal)
        window.m_normal_rect = window.m_window_rect;
    window.m_show_state = ShowState::Maximized;
    window.m_style = (window.m_style | WS_MAXIMIZE) & ~static_cast<DWORD>(WS_MINIMIZE);
    Rect target = window.is_top_level() ? screen_rect().inflated(kFrame, kFrame)
                                        : window.m_parent->client_rect();
    place(window, target, HWND_TOP, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    if (Window* still = find_window(m_session, hwnd); still && activation == Activation::Activate)
        activate(still);
}

void WindowManager::restore(Window& window, Activation activation) {
    HWND hwnd = window.hwnd();
    // A window minimized while maximized becomes maximized again; a further restore then takes it
    // to its normal rectangle.
    if (window.is_minimized() && window.m_restore_to == ShowState::Maximized) {
        window.m_icon_slot = -1;
        maximize(window, activation);
        return;
    }
    if (window.m_show_state != ShowState::Normal) {
        window.m_icon_slot = -1;
        window.m_show_state = ShowState::Normal;
        window.m_style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
        place(window, window.m_normal_rect, HWND_TOP,
              SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    if (Window* still = find_window(m_session, hwnd); still && activation == Activation::Activate)
        activate(still);
}

// Returns whether the window had its visible bit set before the call, not whether the command
// worked. The commands that change size do so first with Activation::Keep, then ensure_shown()
// makes the window visible and activates it if asked.
bool WindowManager::show_window(Window& window, int command) {
    if (window.is_desktop())
        return false;
    HWND hwnd = window.hwnd();
    bool was_visible = (window.m_style & WS_VISIBLE) != 0;
    auto ensure_shown = [&](bool activate_it) {
        Window* w = find_window(m_session, hwnd);
        if (!w)
            return;
        if (!(w->m_style & WS_VISIBLE)) {
            send_message(*w, WM_SHOWWINDOW, TRUE, 0);
            if (!(w = find_window(m_session, hwnd)))
                return;
            // Shown without activation, the window also keeps its place in the order and does not
            // jump in front of the active one.
            set_window_pos(*w, HWND_TOP, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW |
                               (activate_it ? 0 : SWP_NOACTIVATE | SWP_NOZORDER));
        } else if (activate_it && w->is_top_level()) {
            activate(w);
        }
    };
    switch (command) {
    case SW_HIDE:
        if (!was_visible)
            return FALSE;
        send_message(window, WM_SHOWWINDOW, FALSE, 0);
        if (Window* w = find_window(m_session, hwnd))
            set_window_pos(*w, 0, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW |
                               SWP_NOACTIVATE);
        break;
    case SW_SHOWMINNOACTIVE:
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE: {
        // Read before minimize(), whose messages may change the active window. SW_MINIMIZE then
        // hands activation to another window, while SW_SHOWMINNOACTIVE leaves it as it is.
        bool was_active = m_active == hwnd;
        minimize(window, command == SW_SHOWMINIMIZED ? Activation::Activate : Activation::Keep);
        ensure_shown(command == SW_SHOWMINIMIZED);
        if (command == SW_MINIMIZE && was_active)
            if (Window* w = find_window(m_session, hwnd))
                activate(next_to_activate(w));
        break;
    }
    case SW_SHOWMAXIMIZED:
        maximize(window, Activation::Keep);
        ensure_shown(true);
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        restore(window, Activation::Keep);
        ensure_shown(true);
        break;
    case SW_SHOWNOACTIVATE:
        restore(window, Activation::Keep);
        ensure_shown(false);
        break;
    case SW_SHOW:
        ensure_shown(true);
        break;
    case SW_SHOWNA:
        ensure_shown(false);
        break;
    default:
        return was_visible;
    }
    return was_visible;
}

void WindowManager::restore_from_icon(Window& window) {
    HWND hwnd = window.hwnd();
    if (window.is_minimized()) {
        // The procedure may answer zero to stay an icon.
        if (!send_message(window, WM_QUERYOPEN, 0, 0))
            return;
        if (Window* w = find_window(m_session, hwnd))
            show_window(*w, SW_RESTORE);
        return;
    }
    show_window(window, SW_RESTORE);
}

void WindowManager::set_parent(Window& child, Window* parent) {
    if (!parent)
        parent = m_desktop;
    // A window cannot go under itself or its own descendant, which would close the tree into a
    // loop.
    if (parent == &child || parent->is_descendant_of(child) || child.is_desktop())
        return;
    HWND hwnd = child.hwnd();
    bool visible = child.is_visible();
    // A visible window is hidden first and shown again at the end, so that place() repaints what
    // it leaves and what it enters.
    if (visible)
        place(child, child.m_window_rect, 0,
              SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW | SWP_NOACTIVATE);
    Window* w = find_window(m_session, hwnd);
    if (!w)
        return;
    Point old_origin = w->m_parent->client_rect().origin();
    Point new_origin = parent->client_rect().origin();
    unlink(*w);
    link(*w, *parent, HWND_TOP);
    // Keeps the window's offset from its parent: with the client origin going from 100 to 300, a
    // window at 120 moves to 320, still 20 from the edge.
    int dx = new_origin.x - old_origin.x, dy = new_origin.y - old_origin.y;
    w->m_window_rect = w->m_window_rect.translated(dx, dy);
    w->m_client_rect = w->m_client_rect.translated(dx, dy);
    w->m_normal_rect = w->m_normal_rect.translated(dx, dy);
    move_descendants(*w, dx, dy);
    if (visible)
        place(*w, w->m_window_rect, 0,
              SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

// Returns whether the window was disabled before. A call that changes nothing returns early and
// sends no WM_ENABLE.
bool WindowManager::enable_window(Window& window, bool enable) {
    bool was_disabled = !window.is_enabled();
    if (was_disabled == !enable)
        return was_disabled;
    HWND hwnd = window.hwnd();
    if (enable)
        window.m_style &= ~static_cast<DWORD>(WS_DISABLED);
    else
        window.m_style |= WS_DISABLED;
    // A disabled window must not keep the input. The focus is taken from it and its descendants,
    // the capture just from the window itself.
    if (!enable) {
        Window* focused = focus_window();
        if (focused && (focused == &window || focused->is_descendant_of(window)))
            set_focus(nullptr);
        if (m_capture && capture_window() == &window)
            release_capture();
    }
    if (Window* w = find_window(m_session, hwnd))
        send_message(*w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return was_disabled;
}

void WindowManager::set_text(Window& window, std::string text) {
    if (window.m_text == text)
        return;
    // Measured before the text changes. The old and new title areas are painted together, so a
    // shorter title leaves nothing of the longer one behind.
    Rect old_title = window.is_minimized() ? icon_title_rect(window) : Rect{};
    window.m_text = std::move(text);
    WindowRegions& regions = WindowRegions::of(m_session);
    if (window.is_minimized() && window.is_top_level() && window.is_visible()) {
        ScreenRegion area(old_title);
        area.add(icon_title_rect(window));
        regions.paint_desktop(area);
    } else if (window.is_visible() && (window.m_style & WS_CAPTION) == WS_CAPTION) {
        // WS_CAPTION is made of two bits, which is why the test compares the whole mask: a window
        // with a plain border has one of them but no caption to redraw.
        regions.redraw_frame(window);
    }
}

// Like the focus and capture lookups below, this turns a stored handle into a pointer at the time
// of asking, so a handle whose window is gone gives null.
Window* WindowManager::active_window() const {
    return find_window(m_session, m_active);
}
Window* WindowManager::focus_window() const {
    return find_window(m_session, m_focus);
}
Window* WindowManager::capture_window() const {
    return find_window(m_session, m_capture);
}

// Prefers a visible, enabled owner, so closing a dialog returns to the window behind it. Otherwise
// takes the frontmost visible, enabled window that is neither top-most nor owned by the one
// leaving. Null means that nothing is left to activate.
Window* WindowManager::next_to_activate(const Window* leaving) const {
    if (leaving && leaving->m_owner && (leaving->m_owner->m_style & WS_VISIBLE) &&
        leaving->m_owner->is_enabled())
        return leaving->m_owner;
    for (Window* w : m_desktop->m_children) {
        if (w == leaving || !(w->m_style & WS_VISIBLE) || !w->is_enabled() || is_topmost(*w))
            continue;
        if (leaving && w->m_owner == leaving)
            continue;
        return w;
    }
    return nullptr;
}

// Activates the top-level window that holds the given one; null or the desktop leaves nothing
// active. The old window is told first, then m_active changes, then the new window is raised and
// told. A procedure may activate something else meanwhile, so later steps first check that
// m_active is still ours.
void WindowManager::activate(Window* window, WORD how) {
    if (window) {
        window = &window->top_level();
        if (window->is_desktop())
            window = nullptr;
    }
    Window* old = active_window();
    if (old == window)
        return;
    HWND new_hwnd = window ? window->hwnd() : 0;
    HWND old_hwnd = old ? old->hwnd() : 0;
    // Tasks and handles are read before the first message, since either window may be gone after
    // it.
    Task* new_task = window ? window->task() : nullptr;
    Task* old_task = old ? old->task() : nullptr;

    // The focus stays where it is until the new window's WM_ACTIVATE moves it (DefWindowProc
    // gives it the focus), so the window that loses it hears which window has it now.
    if (old) {
        send_message(*old, WM_NCACTIVATE, FALSE, 0);
        if ((old = find_window(m_session, old_hwnd)))
            send_message(*old, WM_ACTIVATE, WA_INACTIVE,
                         MAKELPARAM(new_hwnd, old->is_minimized() ? 1 : 0));
    }
    // WM_ACTIVATEAPP is sent when activation passes between tasks; two windows of one task swap it
    // without that message.
    if (old_task != new_task && old_task) {
        HTASK to = new_task ? new_task->handle() : 0;
        for (Window* w : top_level_windows())
            if (w->task() == old_task)
                send_message(w->hwnd(), WM_ACTIVATEAPP, FALSE, MAKELPARAM(to, 0));
    }
    // The new window may have been destroyed by the messages to the old one; in that case nothing
    // is active.
    window = find_window(m_session, new_hwnd);
    m_active = window ? new_hwnd : 0;
    if (!window) {
        // Nothing is active any more: the focus leaves the window that was.
        Window* focused = focus_window();
        Window* was = find_window(m_session, old_hwnd);
        if (focused && was && &focused->top_level() == was)
            set_focus(nullptr);
        return;
    }
    if (!m_desktop->m_children.empty() && m_desktop->m_children.front() != window &&
        (window->m_style & WS_VISIBLE))
        place(*window, window->m_window_rect, HWND_TOP, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    else if (!(window->m_style & WS_VISIBLE)) {
        // A hidden window has no pixels to update, so changing its place in the list is enough.
        unlink(*window);
        link(*window, *m_desktop, HWND_TOP);
    }
    if ((window = find_window(m_session, new_hwnd)))
        raise_owned_above(*window);
    if (old_task != new_task && new_task) {
        HTASK from = old_task ? old_task->handle() : 0;
        for (Window* w : top_level_windows())
            if (w->task() == new_task)
                send_message(w->hwnd(), WM_ACTIVATEAPP, TRUE, MAKELPARAM(from, 0));
    }
    if (m_active != new_hwnd || !(window = find_window(m_session, new_hwnd)))
        return;
    send_message(*window, WM_NCACTIVATE, TRUE, 0);
    if (m_active != new_hwnd || !(window = find_window(m_session, new_hwnd)))
        return;
    send_message(*window, WM_ACTIVATE, how, MAKELPARAM(old_hwnd, window->is_minimized() ? 1 : 0));
    // A window whose procedure kept the focus out of it still gets it; an icon takes the keys
    // without one.
    if (m_active != new_hwnd || !(window = find_window(m_session, new_hwnd)))
        return;
    Window* focused = focus_window();
    if (!focused || &focused->top_level() != window)
        set_focus(window->is_minimized() ? nullptr : window);
}

// Returns the window that had the focus, or 0 if it is gone by the end. Null takes the focus away.
// The desktop cannot have it, so that request changes nothing.
HWND WindowManager::set_focus(Window* window) {
    HWND old = m_focus;
    if (window && window->is_desktop())
        return old;
    if (window && find_window(m_session, old) == window)
        return old;
    HWND target = window ? window->hwnd() : 0;
    if (window) {
        Window& top = window->top_level();
        // The focus lies inside the active window, so another top-level window is activated first.
        // That may already move the focus, hence the new read of m_focus and the early return. The
        // calls between activate() and here come to an end because m_active is set before
        // activate() asks for the focus.
        if (m_active != top.hwnd()) {
            activate(&top);
            if (!find_window(m_session, target))
                return 0;
            old = m_focus;
            if (old == target)
                return old;
        }
    }
    // Set before WM_KILLFOCUS, so the window losing the focus already finds the new one. If its
    // handler moves the focus elsewhere, the check below skips WM_SETFOCUS for the outdated
    // target.
    m_focus = target;
    if (Window* previous = find_window(m_session, old))
        send_message(*previous, WM_KILLFOCUS, target, 0);
    if (m_focus == target && target)
        if (Window* w = find_window(m_session, target))
            send_message(*w, WM_SETFOCUS, old, 0);
    return find_window(m_session, old) ? old : 0;
}

// Returns the previous capture window if it still exists, otherwise 0. Null ends the capture.
HWND WindowManager::set_capture(Window* window) {
    HWND old = find_window(m_session, m_capture) ? m_capture : 0;
    m_capture = window ? window->hwnd() : 0;
    return old;
}

void WindowManager::release_capture() {
    m_capture = 0;
}

// The full, announced way to destroy a window: owned windows, parent's notice, hiding, activation,
// observers, then the tree. m_destroying turns away a second call from inside the window's own
// messages. Finding the window gone on the way counts as success.
bool WindowManager::destroy_window(Window& window) {
    if (window.is_desktop() || window.m_destroying)
        return false;
    HWND hwnd = window.hwnd();
    // Owned windows go first.
    for (;;) {
        // The list is searched afresh after each owned window, because destroying one runs
        // procedures that can change the list or remove this window too.
        Window* owned = nullptr;
        for (Window* w : m_desktop->m_children)
            if (w->m_owner == &window && !w->m_destroying)
                owned = w;
        if (!owned)
            break;
        destroy_window(*owned);
        if (!find_window(m_session, hwnd))
            return true;
    }
    Window* w = find_window(m_session, hwnd);
    if (!w)
        return true;
    if (w->is_child() && !(w->m_ex_style & WS_EX_NOPARENTNOTIFY) && w->m_parent &&
        !w->m_parent->is_desktop())
        send_message(*w->m_parent, WM_PARENTNOTIFY, WM_DESTROY, MAKELPARAM(hwnd, w->id()));
    if (!(w = find_window(m_session, hwnd)) || w->m_destroying)
        return true;
    // Hidden while still whole, so that place() can repaint what lay beneath and set_window_pos()
    // can move activation and focus on.
    if (w->m_style & WS_VISIBLE)
        set_window_pos(*w, 0, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW | SWP_NOACTIVATE);
    if (!(w = find_window(m_session, hwnd)) || w->m_destroying)
        return true;
    if (m_active == hwnd)
        activate(next_to_activate(w));
    // Walks a copy of the list, so an observer may add or remove observers during the call.
    for (WindowObserver* observer : std::vector<WindowObserver*>(m_observers))
        if ((w = find_window(m_session, hwnd)) && !w->m_destroying)
            observer->window_destroying(*w);
    if (!(w = find_window(m_session, hwnd)) || w->m_destroying)
        return true;
    destroy_tree(*w, false);
    return true;
}

void WindowManager::destroy_tree(Window& window, bool quiet) {
    // WM_DESTROY runs parent first, WM_NCDESTROY children first; the objects go last.
    std::vector<HWND> order;
    // The whole tree is marked before the first message, so that a destroy_window() call from a
    // WM_DESTROY handler is refused. Parents come before children: P with children A and B, and A1
    // inside A, gives P, A, A1, B, and the reverse walk gives B, A1, A, P.
    auto collect = [&](auto& self, Window& w) -> void {
        w.m_destroying = true;
        order.push_back(w.hwnd());
        for (Window* child : w.m_children)
            self(self, *child);
    };
    collect(collect, window);
    HWND root = window.hwnd();
    // Focus and capture are dropped without messages before the procedures run.
    Window* focused = focus_window();
    if (focused && (focused == &window || focused->is_descendant_of(window)))
        m_focus = 0;
    if (Window* captured = capture_window();
        captured && (captured == &window || captured->is_descendant_of(window)))
        m_capture = 0;
    // Quiet is for a window whose creation was refused or whose task has ended: the objects go,
    // but the procedures hear nothing.
    if (!quiet)
        for (HWND h : order)
            if (Window* w = find_window(m_session, h))
                send_message(*w, WM_DESTROY, 0, 0);
    if (!quiet)
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (Window* w = find_window(m_session, *it))
                send_message(*w, WM_NCDESTROY, 0, 0);
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (Window* w = find_window(m_session, *it))
            forget(*w);
    (void)root;
}

// Removes what still refers to the window, then its handle, and sends no message itself. Observers
// are called while the window is still linked and has its handle.
void WindowManager::forget(Window& window) {
    HWND hwnd = window.hwnd();
    if (m_active == hwnd)
        m_active = 0;
    if (m_focus == hwnd)
        m_focus = 0;
    if (m_capture == hwnd)
        m_capture = 0;
    // Windows it owned live on without an owner, so that no pointer to the freed object remains.
    for (Window* w : m_desktop->m_children)
        if (w->m_owner == &window)
            w->m_owner = nullptr;
    for (WindowObserver* observer : std::vector<WindowObserver*>(m_observers))
        observer->window_gone(window);
    // Children left (a child added during WM_DESTROY) go along.
    for (Window* child : std::vector<Window*>(window.m_children))
        forget(*child);
    unlink(window);
    window.m_parent = nullptr;
    // After this the handle finds nothing, which is what the lookups after a send rely on. If a
    // call into the window is still running, the object is parked for reap(); otherwise it is
    // freed at the end of this function.
    std::unique_ptr<HandleObject> object = m_session.handles().take(hwnd);
    auto calls = m_calls.find(hwnd);
    if (calls != m_calls.end() && calls->second > 0)
        m_graveyard.push_back(std::move(object));
}

// Calls into one window can nest. With a count of 2 the first return leaves 1 and does nothing
// more; the second erases the entry, and that absence is what lets reap() free the object.
void WindowManager::leave_call(HWND hwnd) {
    auto it = m_calls.find(hwnd);
    if (it == m_calls.end())
        return;
    if (--it->second > 0)
        return;
    m_calls.erase(it);
    if (!m_graveyard.empty())
        reap();
}

void WindowManager::reap() {
    std::erase_if(m_graveyard, [&](const std::unique_ptr<HandleObject>& object) {
        return m_calls.find(object->handle()) == m_calls.end();
    });
}

// Takes away top-level windows first, then children inside other tasks' windows, and the classes
// last, because windows point at their classes.
void WindowManager::task_ended(Task& task) {
    // The task's windows go without messages to its procedures: its code may be gone.
    for (;;) {
        // Starts over after each window, since destroying one and activating another both change
        // the desktop's list.
        Window* found = nullptr;
        for (Window* w : m_desktop->m_children)
            if (w->task() == &task && !w->m_destroying)
                found = w;
        if (!found)
            break;
        HWND hwnd = found->hwnd();
        bool was_active = m_active == hwnd;
        // With these flags the rectangles do not change, so place() updates the screen without
        // sending position messages to the ended task.
        if (found->m_style & WS_VISIBLE)
            place(*found, found->m_window_rect, 0,
                  SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW | SWP_NOACTIVATE);
        if (Window* w = find_window(m_session, hwnd)) {
            destroy_tree(*w, true);
            if (was_active) {
                // With no active window on record, activate() has nobody to deactivate and turns
                // straight to the new one.
                m_active = 0;
                // Activation talks to other tasks' windows; a task ended by the session's end
                // cannot wait for them, and its cleanup goes on regardless.
                try {
                    activate(next_to_activate(nullptr));
                } catch (const TaskUnwind&) {
                }
            }
        }
    }
    // Child windows of the task inside other tasks' windows.
    std::vector<HWND> children;
    for_each_window([&](Window& w) {
        if (w.task() == &task && !w.is_desktop())
            children.push_back(w.hwnd());
    });
    for (HWND h : children)
        if (Window* w = find_window(m_session, h))
            destroy_tree(*w, true);
    for (Window* w : top_level_windows())
        if (w->m_owner && w->m_owner->task() == &task)
            w->m_owner = nullptr;
    m_classes.task_ended(task);
    reap();
}

// The lookup that the rest of the code repeats after sending a message. A zero handle gives null,
// so optional windows need no test of their own.
Window* find_window(Session& session, HWND hwnd) {
    if (!hwnd)
        return nullptr;
    return session.handles().find_as<Window>(hwnd);
}

// For callers that have no session at hand: uses the current one and gives null if there is none.
Window* find_window(HWND hwnd) {
    Session* session = Session::current();
    return session ? find_window(*session, hwnd) : nullptr;
}

WindowClass* find_class(const std::string& name, HINSTANCE instance) {
    Session* session = Session::current();
    return session ? WindowManager::of(*session).class_registry().find_class(name, instance)
                   : nullptr;
}

} // namespace w16::user
