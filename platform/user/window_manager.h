// The session's window manager: the class registry, the window tree and its Z order, and the one
// system-wide activation, focus and capture state that every task sees.
//
// Every operation that changes what is on the screen (showing, hiding, moving, sizing, raising,
// minimizing, destroying) goes through place(): it computes what the window covered before and
// after, hands the uncovered area to the window regions (which repaint the desktop and icon titles
// at once and invalidate the windows below), and invalidates what became visible of the window.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/component_set.h"
#include "kernel/result.h"
#include "user/class_registry.h"
#include "user/window.h"
#include "user/window_observer.h"

namespace w16::user {

struct CreateWindowArgs {
    DWORD ex_style = 0;
    std::string class_name;
    uint16_t class_atom = 0; // a class named by atom (MAKEINTATOM)
    std::string title;
    DWORD style = 0;
    int x = 0, y = 0, width = 0, height = 0;
    HWND parent = 0;
    HMENU menu = 0; // or a child's identifier
    HINSTANCE instance = 0;
    void* params = nullptr;
};

enum class Activation { Keep, Activate };

class WindowManager final : public Component {
public:
    explicit WindowManager(Session& session);
    ~WindowManager() override;

    static WindowManager& of(Session& session);

    Session& session() const { return m_session; }
    Window& desktop() { return *m_desktop; }
    Rect screen_rect() const;

    ClassRegistry& class_registry() { return m_classes; }

    Window* create_window(const CreateWindowArgs& args);
    bool destroy_window(Window& window);
    // Previous visibility, as ShowWindow answers.
    bool show_window(Window& window, int command);
    bool set_window_pos(Window& window, HWND insert_after, int x, int y, int cx, int cy,
                        UINT flags);
    void set_parent(Window& child, Window* parent);
    bool enable_window(Window& window, bool enable);
    void set_text(Window& window, std::string text);
    // SC_RESTORE and double clicks on icons: asks WM_QUERYOPEN of a minimized window first.
    void restore_from_icon(Window& window);

    HWND active() const { return m_active; }
    HWND focus() const { return m_focus; }
    HWND capture() const { return m_capture; }
    Window* active_window() const;
    Window* focus_window() const;
    Window* capture_window() const;
    // Makes `window`'s top-level window active (null: none); WA_ACTIVE or WA_CLICKACTIVE.
    void activate(Window* window, WORD how = WA_ACTIVE);
    HWND set_focus(Window* window);
    HWND set_capture(Window* window);
    void release_capture();
    // The window that activation falls to when `leaving` stops being active.
    Window* next_to_activate(const Window* leaving) const;

    // Visible top-level windows (or every one) in Z order, topmost first.
    std::vector<Window*> top_level_windows(bool visible_only = false) const;
    // The deepest visible, not disabled window under a screen point (children included), null
    // for the desktop. Windows in `transparent` (they answered HTTRANSPARENT) are passed over,
    // with what they hold, for the ones below them.
    Window* window_from_point(Point point, std::span<Window* const> transparent = {}) const;
    Window* child_from_point(Window& parent, Point point,
                             std::span<Window* const> transparent = {}) const;
    template <class F> void for_each_window(F&& f) { visit(*m_desktop, f); }
    // Minimized top-level windows and their icon title rectangles.
    Rect icon_title_rect(const Window& window) const;
    Rect icon_slot_rect(int slot) const;

    void add_observer(WindowObserver& observer) { m_observers.push_back(&observer); }
    void remove_observer(WindowObserver& observer) { std::erase(m_observers, &observer); }

    // Frees the windows, classes and focus of a task that ends.
    void task_ended(Task& task);
    // Window objects whose procedure was running when they were destroyed are freed once it
    // returns.
    void enter_call(HWND hwnd) { ++m_calls[hwnd]; }
    void leave_call(HWND hwnd);

private:
    template <class F> void visit(Window& window, F& f) {
        std::vector<Window*> children = window.children();
        f(window);
        for (Window* child : children)
            visit(*child, f);
    }

    void place(Window& window, const Rect& new_rect, HWND insert_after, UINT flags);
    void link(Window& window, Window& parent, HWND insert_after);
    void unlink(Window& window);
    void raise_owned_above(Window& owner);
    void move_descendants(Window& window, int dx, int dy);
    void recompute_client(Window& window, const Rect& window_rect);
    void minimize(Window& window, Activation activation);
    void maximize(Window& window, Activation activation);
    void restore(Window& window, Activation activation);
    int free_icon_slot() const;
    Rect default_position(int width, int height, bool default_size);
    void destroy_tree(Window& window, bool quiet);
    void forget(Window& window);
    void reap();

    Session& m_session;
    // Windows point at their classes: the destructor lets them go before the classes go.
    ClassRegistry m_classes;
    Window* m_desktop = nullptr;
    HWND m_active = 0;
    HWND m_focus = 0;
    HWND m_capture = 0;
    int m_cascade = 0;
    std::vector<std::unique_ptr<HandleObject>> m_graveyard;
    std::unordered_map<HWND, int> m_calls;
    std::vector<WindowObserver*> m_observers;
};

} // namespace w16::user
