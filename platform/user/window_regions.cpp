/*
 * Works out which screen pixels a window may draw on and carries repainting from the first damage
 * to the finished paint. Rectangles and regions are in screen coordinates. invalidate() adds
 * damage to a window's update region and raises its erase and frame flags, paint_candidate() picks
 * the next window of a task that needs painting, and begin_paint() takes the region over into a
 * context clipped to it, which end_paint() releases. Contexts from get_dc() stay on one list, so
 * that refresh_dcs() can fit them to a changed window tree and the end of a window or task can
 * delete them.
 */
#include "user/window_regions.h"

#include <algorithm>
#include <cstring>

#include "gdi/device_context.h"
#include "gdi/display.h"
#include "gdi/gdi_object.h"
#include "kernel/session.h"
#include "kernel/task.h"
#include "user/caret.h"
#include "user/messenger.h"
#include "user/non_client.h"
#include "user/system_metrics.h"
#include "user/window_manager.h"
#include "w16/api_dib.h"
#include "w16/api_gdi.h"

namespace w16::user {

namespace {

constexpr DWORD kPatCopy = 0x00F00021;

bool clips_siblings(const Window& window) {
    return !window.is_child() || (window.style() & WS_CLIPSIBLINGS);
}

} // namespace

WindowRegions::WindowRegions(Session& session) : m_session(session) {
    WindowManager::of(session).add_observer(*this);
    // The desktop shows from the start.
    paint_desktop(ScreenRegion(WindowManager::of(session).screen_rect()));
}

WindowRegions::~WindowRegions() {
    WindowManager::of(m_session).remove_observer(*this);
    // Goes straight to gdi and not through delete_dc(), so the caret is neither looked up nor
    // resumed during teardown.
    for (const LiveDc& dc : m_dcs)
        gdi::delete_device_context(m_session, dc.hdc);
}

WindowRegions& WindowRegions::of(Session& session) {
    // The constructor and destructor both use the window manager, so it is asked for before this
    // component is.
    WindowManager::of(session);
    return session.component<WindowRegions>();
}

ScreenRegion WindowRegions::visible_region(const Window& window, DcArea area) const {
    return visible_region(window, area, (window.style() & WS_CLIPCHILDREN) != 0);
}

// Starts from the window's rectangle on the screen, then climbs to the desktop, cutting at each
// level by the parent's client area and by the siblings above. For example, a window at
// (0,0)-(100,100) in a parent client of (10,10)-(80,80), under a clipping sibling at
// (50,0)-(100,100), keeps (10,10)-(50,80).
ScreenRegion WindowRegions::visible_region(const Window& window, DcArea area,
                                           bool clip_children) const {
    if (!window.is_visible())
        return {};
    Rect screen = WindowManager::of(m_session).screen_rect();
    Rect base = area == DcArea::Client ? window.client_rect() : window.window_rect();
    ScreenRegion region(base.intersected(screen));
    const Window* node = &window;
    while (node->parent() && !region.empty()) {
        const Window* parent = node->parent();
        // The region already lies within the screen, so the desktop adds no clip of its own.
        if (!parent->is_desktop())
            region.intersect(parent->client_rect());
        // Siblings above clip only a window that asks for it; a top-level window always does.
        if (clips_siblings(*node))
            for (const Window* sibling : parent->children()) {
                // Children are listed topmost first, so whatever follows the node lies below it
                // and covers nothing of it.
                if (sibling == node)
                    break;
                if (sibling->style() & WS_VISIBLE)
                    region.subtract(sibling->window_rect());
            }
        node = parent;
    }
    if (clip_children)
        for (const Window* child : window.children())
            if (child->style() & WS_VISIBLE)
                region.subtract(child->window_rect());
    return region;
}

// Icon titles are not subtracted: they count as desktop, and paint_desktop() draws them into this
// region.
ScreenRegion WindowRegions::desktop_visible() const {
    WindowManager& manager = WindowManager::of(m_session);
    ScreenRegion region(manager.screen_rect());
    for (const Window* w : manager.desktop().children())
        if (w->style() & WS_VISIBLE)
            region.subtract(w->window_rect());
    return region;
}

// Takes an area that may reach far beyond the window and keeps only the visible part. Returning
// early when nothing is visible loses no child, because a child's visible region goes through the
// same cuts as its parent's. Children are left uncut here so that the recursion can still reach
// them.
void WindowRegions::invalidate(Window& window, const ScreenRegion& area, Erase erase, bool frame,
                               Children children) {
    if (!window.is_visible() || window.is_desktop() || area.empty())
        return;
    ScreenRegion visible = visible_region(window, DcArea::Window, false);
    visible.intersect(area);
    if (visible.empty())
        return;
    // Such an icon gets no update region and its children are not visited. A minimized window
    // without a class icon goes on below and is painted by its program.
    if (window.is_minimized() && window.window_class().icon) {
        // The platform draws a class icon itself, at once.
        HDC hdc = get_dc(window, DcArea::Window, &visible);
        if (hdc) {
            paint_desktop_behind(window, hdc);
            DrawIcon(hdc, 0, 0, window.window_class().icon);
            release_dc(window, hdc);
        }
        return;
    }
    ScreenRegion client = visible.intersected(window.client_rect());
    // The window cannot draw under its children with this style, so that area must not count as
    // its own damage.
    if (window.style() & WS_CLIPCHILDREN)
        for (const Window* child : window.children())
            if (child->style() & WS_VISIBLE)
                client.subtract(child->window_rect());
    if (!client.empty()) {
        ++m_generation;
        // Damage accumulates until it is painted or validated. The erase flag is only ever raised
        // here: a later call with Erase::No does not cancel an erase already owed.
        window.m_update.add(client);
        if (erase == Erase::Yes)
            window.m_erase_pending = true;
    }
    // Equal rectangles mean that there is no frame to draw. Frame damage is kept as a flag and not
    // as a region, so any visible damage outside the client area asks for the frame as a whole.
    if (frame && window.window_rect() != window.client_rect()) {
        ScreenRegion outside = visible;
        outside.subtract(window.client_rect());
        if (!outside.empty()) {
            window.m_frame_pending = true;
            ++m_generation;
        }
    }
    // Here ByStyle ends the descent at a window that clips its children; other modes go on into
    // them whatever the style.
    if (children == Children::ByStyle && (window.style() & WS_CLIPCHILDREN))
        return;
    for (Window* child : window.children())
        invalidate(*child, area, erase, frame, children);
}

void WindowRegions::invalidate_all(Window& window, Erase erase) {
    invalidate(window, ScreenRegion(window.window_rect()), erase, true);
}

// A null area validates everything. With a partial one the erase stays owed while damage remains:
// validating the left 60 columns of a 100 column update leaves 40 columns, still to be erased.
void WindowRegions::validate(Window& window, const ScreenRegion* area) {
    if (!area) {
        window.m_update.clear();
        window.m_erase_pending = false;
        // The frame lies outside the update region, so clearing that does not settle it.
        // redraw_frame() raises the flag again if the window belongs to another task.
        if (window.m_frame_pending)
            redraw_frame(window);
        return;
    }
    window.m_update.subtract(*area);
    if (window.m_update.empty())
        window.m_erase_pending = false;
}

void WindowRegions::expose(const ScreenRegion& area) {
    if (area.empty())
        return;
    WindowManager& manager = WindowManager::of(m_session);
    // Each window can be given the whole area, since invalidate() cuts it down to what shows and
    // passes it on to the children.
    for (Window* w : manager.top_level_windows(true))
        invalidate(*w, area, Erase::Yes, true);
    paint_desktop(area);
}

void WindowRegions::paint_desktop(const ScreenRegion& area) {
    ScreenRegion region = desktop_visible();
    region.intersect(area);
    if (region.empty())
        return;
    // The clip does the limiting: the fill below names the whole screen, yet only this region
    // changes.
    HDC hdc = gdi::create_screen_dc(m_session, {0, 0}, region.banded());
    if (!hdc)
        return;
    Rect screen = WindowManager::of(m_session).screen_rect();
    fill(hdc, screen, static_cast<HBRUSH>(COLOR_BACKGROUND + 1));
    WindowManager& manager = WindowManager::of(m_session);
    for (Window* w : manager.top_level_windows(true)) {
        if (!w->is_minimized())
            continue;
        // The fill has wiped whatever part of a title lies in the region, so each title that
        // touches it is drawn again, within the clip.
        Rect title = manager.icon_title_rect(*w);
        if (region.intersects(title))
            paint_icon_title(m_session, hdc, *w, title, w->frame_active());
    }
    gdi::delete_device_context(m_session, hdc);
}

void WindowRegions::paint_desktop_behind(Window& window, HDC hdc) {
    // The icon's DC has its origin at the icon's corner: the desktop colour fills it.
    Rect icon = Rect::from_size(0, 0, window.window_rect().width(), window.window_rect().height());
    fill(hdc, icon, static_cast<HBRUSH>(COLOR_BACKGROUND + 1));
}

// The offset leads from a target back to its source: with dx = -10, target columns 50 to 70 are
// read from columns 40 to 60. To move a picture right by 10, the caller therefore passes -10.
void WindowRegions::copy_screen(const ScreenRegion& area, int dx, int dy) {
    if (area.empty())
        return;
    gdi::Surface& surface = m_session.component<gdi::Display>().surface();
    int bpp = gdi::bytes_per_pixel(surface.format());
    if (bpp == 0)
        return;
    Rect bounds{0, 0, surface.width(), surface.height()};
    // Read every source first: the areas may overlap.
    struct Piece {
        Rect to;
        std::vector<uint8_t> pixels;
    };
    std::vector<Piece> pieces;
    for (const Rect& target : area.rects()) {
        Rect to = target.intersected(bounds);
        Rect from = to.translated(dx, dy);
        // A rectangle whose source is not wholly on the surface is skipped as a whole, not
        // trimmed, and its target pixels stay as they were.
        if (to.empty() || !bounds.contains(from))
            continue;
        Piece piece{to, {}};
        // The saved rows are packed without padding, 20 pixels of 2 bytes making 40 bytes, while
        // the surface's own rows are found through row().
        size_t row_bytes = static_cast<size_t>(to.width() * bpp);
        piece.pixels.resize(row_bytes * static_cast<size_t>(to.height()));
        for (int y = 0; y < to.height(); ++y)
            std::memcpy(piece.pixels.data() + row_bytes * static_cast<size_t>(y),
                        surface.row(from.top + y) + static_cast<size_t>(from.left * bpp),
                        row_bytes);
        pieces.push_back(std::move(piece));
    }
    for (const Piece& piece : pieces) {
        size_t row_bytes = static_cast<size_t>(piece.to.width() * bpp);
        for (int y = 0; y < piece.to.height(); ++y)
            std::memcpy(surface.row(piece.to.top + y) + static_cast<size_t>(piece.to.left * bpp),
                        piece.pixels.data() + row_bytes * static_cast<size_t>(y), row_bytes);
    }
}

void WindowRegions::redraw_frame(Window& window) {
    // Cleared before the message goes out, so that frame damage arising while it is handled raises
    // the flag anew and is not lost. A hidden or frameless window simply drops the request.
    window.m_frame_pending = false;
    if (!window.is_visible() || window.window_rect() == window.client_rect())
        return;
    Task* self = Task::current();
    // A frame is not drawn from within another task: the flag goes back up, and begin_paint()
    // sends the message later.
    if (window.task() && self && window.task() != self) {
        window.m_frame_pending = true;
        return;
    }
    send_message(window, WM_NCPAINT, 1, 0);
}

// Walks depth first, a parent before its children, and stops at the first match. A hidden window
// rules out all it holds, while a window of another task, or one the filter rejects, is passed
// over but its children are still searched.
Window* WindowRegions::paint_candidate(const Task& task, HWND filter) const {
    WindowManager& manager = WindowManager::of(m_session);
    Window* found = nullptr;
    auto visit = [&](auto& self, Window& w) -> void {
        if (found || !(w.style() & WS_VISIBLE))
            return;
        if (!w.is_desktop() && w.task() == &task && w.needs_paint() &&
            (!filter || w.hwnd() == filter)) {
            found = &w;
            return;
        }
        // Siblings paint from the bottom up, so that where children overlap without clipping
        // each other the one on top is drawn last and shows.
        for (auto it = w.children().rbegin(); it != w.children().rend(); ++it)
            self(self, **it);
    };
    visit(visit, manager.desktop());
    return found;
}

// A context is the window's own only for the client area and without a clip. A request with a clip
// makes a new context even for a CS_OWNDC class.
HDC WindowRegions::get_dc(Window& window, DcArea area, const ScreenRegion* clip) {
    bool own =
        (window.window_class().style & (CS_OWNDC | CS_CLASSDC)) && !clip && area == DcArea::Client;
    if (own && window.m_own_dc) {
        for (const LiveDc& dc : m_dcs)
            if (dc.hdc == window.m_own_dc) {
                // The window may have moved or been covered since the context was last handed out.
                update_dc(dc);
                return dc.hdc;
            }
    }
    // Whether a clip was given is recorded apart from the region itself: an empty clip lets
    // nothing be drawn, while no clip leaves the whole visible region.
    LiveDc record{0, window.hwnd(), area, clip != nullptr, {}, clip != nullptr, window.task()};
    if (clip)
        record.clip = *clip;
    Rect base = area == DcArea::Client ? window.client_rect() : window.window_rect();
    // Starts with nothing visible; update_dc() sets the real region once the record is complete.
    HDC hdc = gdi::create_screen_dc(m_session, {base.left, base.top}, gdi::BandedRegion{});
    if (!hdc)
        return 0;
    record.hdc = hdc;
    // A window's own context lives as long as the window and need not be released: it leaves
    // the caret alone, as it always has.
    if (!own)
        if (Caret* caret = m_session.find_component<Caret>())
            if (std::optional<Rect> at = caret->screen_rect();
                at && dc_region(record).intersects(*at)) {
                // Remembered in the record so that delete_dc() resumes the caret exactly for those
                // contexts that suspended it.
                record.hides_caret = true;
                caret->suspend();
            }
    m_dcs.push_back(record);
    update_dc(m_dcs.back());
    if (own)
        window.m_own_dc = hdc;
    return hdc;
}

// This context is not put on the list: refresh_dcs() does not follow it, release_dc() does not
// know it and the caret is left alone. Its region is that of the moment of the call, and deleting
// it falls to the caller.
HDC WindowRegions::platform_dc(Window& window) {
    Rect client = window.client_rect();
    return gdi::create_screen_dc(m_session, {client.left, client.top},
                                 visible_region(window, DcArea::Client).banded());
}

ScreenRegion WindowRegions::dc_region(const LiveDc& dc) const {
    Window* window = find_window(m_session, dc.hwnd);
    if (!window)
        return {};
    // A CS_PARENTDC child may draw over its parent's whole client area, though update_dc() still
    // puts the origin at the child's own corner. Directly under the desktop the style has no
    // effect here.
    bool parent_dc = (window->window_class().style & CS_PARENTDC) && window->parent() &&
                     !window->parent()->is_desktop() && dc.area == DcArea::Client;
    // The desktop's context is the whole screen, over every window, as GetDC(NULL) gives it.
    ScreenRegion visible = window->is_desktop()
                               ? ScreenRegion(WindowManager::of(m_session).screen_rect())
                           : parent_dc ? visible_region(*window->parent(), DcArea::Client)
                                       : visible_region(*window, dc.area);
    if (dc.has_clip)
        visible.intersect(dc.clip);
    return visible;
}

void WindowRegions::update_dc(const LiveDc& dc) {
    gdi::DeviceContext* context = gdi::find_device_context(m_session, dc.hdc);
    Window* window = find_window(m_session, dc.hwnd);
    if (!context)
        return;
    // A context that outlasts its window gets an empty region, so drawing through it reaches no
    // pixels.
    if (!window) {
        context->set_visible_region(gdi::BandedRegion{});
        return;
    }
    Rect base = dc.area == DcArea::Client ? window->client_rect() : window->window_rect();
    context->set_origin({base.left, base.top});
    context->set_visible_region(dc_region(dc).banded());
}

void WindowRegions::delete_dc(const LiveDc& dc) {
    gdi::delete_device_context(m_session, dc.hdc);
    if (dc.hides_caret)
        if (Caret* caret = m_session.find_component<Caret>())
            caret->resume();
}

bool WindowRegions::release_dc(Window& window, HDC hdc) {
    // The window's own context survives a release and is reported as released; window_gone()
    // deletes it.
    if (hdc == window.m_own_dc)
        return true;
    auto it = std::find_if(m_dcs.begin(), m_dcs.end(), [&](const LiveDc& dc) {
        return dc.hdc == hdc && dc.hwnd == window.hwnd();
    });
    if (it == m_dcs.end())
        return false;
    // Copied first, because erasing the record invalidates the iterator and delete_dc() still
    // needs the handle and the caret flag.
    LiveDc released = *it;
    m_dcs.erase(it);
    delete_dc(released);
    return true;
}

HDC WindowRegions::begin_paint(Window& window, PAINTSTRUCT& ps) {
    std::memset(&ps, 0, sizeof(ps));
    HWND hwnd = window.hwnd();
    if (window.m_frame_pending) {
        window.m_frame_pending = false;
        send_message(window, WM_NCPAINT, 1, 0);
    }
    // The window procedure may have destroyed the window during WM_NCPAINT, so it is looked up
    // again by handle.
    Window* w = find_window(m_session, hwnd);
    if (!w)
        return 0;
    ScreenRegion update = w->m_update;
    update.intersect(w->client_rect());
    bool erase = w->m_erase_pending;
    // The damage is taken over before the erase message and the program's drawing, so whatever is
    // invalidated meanwhile starts a new update and is not wiped out with this one.
    w->m_update.clear();
    w->m_erase_pending = false;
    // Passing the clip even when it is empty matters: the program then gets a valid context that
    // draws nothing.
    HDC hdc = get_dc(*w, DcArea::Client, &update);
    if (!hdc)
        return 0;
    ps.hdc = hdc;
    Rect bounds = update.bounds();
    // Turns screen into client coordinates: with the client corner at (100,80), bounds of
    // (110,90)-(150,120) become (10,10)-(50,40).
    if (!bounds.empty())
        bounds = bounds.translated(-w->client_rect().left, -w->client_rect().top);
    ps.rcPaint = bounds.to_api();
    ps.fErase = TRUE;
    if (erase) {
        // A nonzero answer means the background is done; otherwise fErase tells the program to do
        // it. The handler may destroy the window, so w is not used after this.
        LRESULT erased = send_message(*w, WM_ERASEBKGND, hdc, 0);
        ps.fErase = erased ? FALSE : TRUE;
    } else {
        ps.fErase = FALSE;
    }
    return hdc;
}

void WindowRegions::end_paint(Window& window, const PAINTSTRUCT& ps) {
    release_dc(window, ps.hdc);
}

// Contexts held while the window tree changes keep their handles; only their origin and visible
// region are computed anew.
void WindowRegions::refresh_dcs() {
    for (const LiveDc& dc : m_dcs)
        update_dc(dc);
}

void WindowRegions::window_gone(Window& window) {
    HWND hwnd = window.hwnd();
    std::vector<LiveDc> gone;
    // The records leave the list before any context is deleted, so the list never names a deleted
    // one.
    std::erase_if(m_dcs, [&](const LiveDc& dc) {
        if (dc.hwnd != hwnd)
            return false;
        gone.push_back(dc);
        return true;
    });
    for (const LiveDc& dc : gone)
        delete_dc(dc);
    window.m_own_dc = 0;
}

void WindowRegions::task_ended(Task& task) {
    std::vector<LiveDc> gone;
    // Goes by the task that owned the window when the context was made, not by the task that asked
    // for it.
    std::erase_if(m_dcs, [&](const LiveDc& dc) {
        if (dc.task != &task)
            return false;
        gone.push_back(dc);
        return true;
    });
    for (const LiveDc& dc : gone)
        delete_dc(dc);
}

bool WindowRegions::erase_background(Window& window, HDC hdc) {
    if (window.is_minimized()) {
        paint_desktop_behind(window, hdc);
        return true;
    }
    const WindowClass& wc = window.window_class();
    // False leaves the background to the program. A minimized window never gets here, its class
    // brush giving way to the desktop colour.
    if (!wc.background)
        return false;
    Rect client =
        Rect::from_size(0, 0, window.client_rect().width(), window.client_rect().height());
    fill(hdc, client, wc.background_is_color ? wc.background : wc.background);
    return true;
}

// Accepts a brush handle or a system colour index plus one, as window classes do: COLOR_BACKGROUND
// is 1, so 2 is passed and colour 1 looked up. The handle table is asked first, so a real brush
// wins over a colour of the same number. Values that are neither draw nothing.
void WindowRegions::fill(HDC hdc, const Rect& rect, HBRUSH brush) {
    if (rect.empty())
        return;
    HBRUSH made = 0;
    bool is_brush = m_session.handles().find_as<gdi::BrushObject>(brush) != nullptr;
    if (!is_brush) {
        if (brush < 1 || brush > COLOR_BTNHIGHLIGHT + 1)
            return;
        made = CreateSolidBrush(SystemColors::of(m_session).get(brush - 1));
        if (!made)
            return;
        brush = made;
    }
    HGDIOBJ old = SelectObject(hdc, brush);
    PatBlt(hdc, static_cast<short>(rect.left), static_cast<short>(rect.top),
           static_cast<short>(rect.width()), static_cast<short>(rect.height()), kPatCopy);
    // The earlier brush goes back before the temporary one is deleted, as a brush must not be
    // deleted while a context has it selected.
    if (old)
        SelectObject(hdc, old);
    if (made)
        DeleteObject(made);
}

} // namespace w16::user
