// Painting without composition: every window draws on the one screen within its visible region,
// and whatever becomes visible is invalidated. WindowRegions holds what that takes: each window's
// visible region, worked out from the tree, its update region, and the device contexts clipped to
// them; it repaints the desktop and the icon titles itself the moment they are uncovered, and
// leaves every other pixel to the windows' own painting.
#pragma once

#include <vector>

#include "kernel/component_set.h"
#include "user/window.h"
#include "user/window_observer.h"

namespace w16::user {

enum class DcArea { Client, Window };
enum class Erase { No, Yes };

class WindowRegions final : public Component, public WindowObserver {
public:
    explicit WindowRegions(Session& session);
    ~WindowRegions() override;

    static WindowRegions& of(Session& session);

    // The screen pixels where the window (or its client area) shows: inside every ancestor's
    // client area, less the visible siblings above it and above each ancestor, and less its
    // visible children when `clip_children` (WS_CLIPCHILDREN) says so.
    ScreenRegion visible_region(const Window& window, DcArea area, bool clip_children) const;
    ScreenRegion visible_region(const Window& window, DcArea area) const;
    // The screen pixels where the desktop shows.
    ScreenRegion desktop_visible() const;

    // Adds screen pixels to a window's update region: the client part to its update region, a
    // part over its frame marks the frame for WM_NCPAINT. Children under the area are
    // invalidated too: always for what became visible, and for InvalidateRect only when the
    // window does not clip its children (WS_CLIPCHILDREN), whose pixels it then paints over.
    enum class Children { All, ByStyle };
    void invalidate(Window& window, const ScreenRegion& area, Erase erase, bool frame = true,
                    Children children = Children::All);
    void invalidate_all(Window& window, Erase erase);
    void validate(Window& window, const ScreenRegion* area);
    // Something that covered `area` is gone: windows beneath it are invalidated, the desktop and
    // icon titles repainted now.
    void expose(const ScreenRegion& area);
    void paint_desktop(const ScreenRegion& area);
    // Moves the screen pixels of `area` from where they were, `dx` and `dy` away (a moved
    // window keeps its picture).
    void copy_screen(const ScreenRegion& area, int dx, int dy);
    // Repaints the non-client area of a window now (WM_NCPAINT, when the window is the caller's).
    void redraw_frame(Window& window);

    // The next window of `task` that needs WM_PAINT and passes the filter, parents before
    // children; null when none.
    Window* paint_candidate(const Task& task, HWND filter) const;
    // Counts every invalidation: WaitMessage wakes only for what came after the last look.
    uint64_t generation() const { return m_generation; }

    // Window, client and paint contexts. GetDC/GetWindowDC contexts are released by
    // release_dc; CS_OWNDC windows keep one context for their life.
    HDC get_dc(Window& window, DcArea area, const ScreenRegion* clip = nullptr);
    bool release_dc(Window& window, HDC hdc);
    // A client-area context over the window's visible pixels for the platform's own drawing
    // (the caret's inversion): not tracked, not turning the caret off; the caller deletes it.
    HDC platform_dc(Window& window);
    HDC begin_paint(Window& window, PAINTSTRUCT& ps);
    void end_paint(Window& window, const PAINTSTRUCT& ps);
    // Brings every live window or paint context of a window (and of its descendants) up to date
    // with its new place on the screen.
    void refresh_dcs();
    void window_gone(Window& window) override;
    void task_ended(Task& task);

    // The desktop's colour behind an icon, in a DC whose origin is the icon's corner.
    void fill_desktop_behind(Window& window, HDC hdc) { paint_desktop_behind(window, hdc); }
    // Paints a window's erase background with its class brush (WM_ERASEBKGND's default).
    bool erase_background(Window& window, HDC hdc);
    // Fills a rectangle of a DC (device coordinates) with a brush or a COLOR_ + 1 value.
    void fill(HDC hdc, const Rect& rect, HBRUSH brush);

private:
    struct LiveDc {
        HDC hdc;
        HWND hwnd;
        DcArea area;
        bool paint;
        ScreenRegion clip;
        bool has_clip;
        Task* task;
        bool hides_caret = false; // its area covers the caret, which is off while it lives
    };
    ScreenRegion dc_region(const LiveDc& dc) const;
    void update_dc(const LiveDc& dc);
    // Deletes a context made here, bringing the caret back if the context hid it.
    void delete_dc(const LiveDc& dc);
    void paint_desktop_behind(Window& window, HDC hdc);

    Session& m_session;
    std::vector<LiveDc> m_dcs;
    uint64_t m_generation = 0;
};

} // namespace w16::user
