// A window of the window manager, and the internal entry points that the rest of USER (menus,
// dialogs, controls, the automation) uses where the API is not enough.
//
// Windows form one tree per session: the desktop at its root, top-level windows as its children,
// child windows below their parents. Each list of children is kept in Z order, topmost first.
// Owners are a second relation beside the tree: an owned top-level window stays above its owner
// and is destroyed with it. Every window belongs to the task that created it; its procedure runs
// on that task, so a message sent from another task switches to the owner and back.
//
// All rectangles held here are in screen pixels. References to other windows are raw pointers
// kept up to date by the window manager; whoever keeps a window across a wait point keeps its
// handle instead and looks it up again (`find_window`), since the window may be gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/handle_table.h"
#include "user/geometry.h"
#include "user/screen_region.h"
#include "user/window_class.h"
#include "w16/api_user.h"

namespace w16 {
class Session;
class Task;
} // namespace w16

namespace w16::user {

enum class ShowState : uint8_t { Normal, Minimized, Maximized };

class Window final : public HandleObject {
public:
    static constexpr HandleKind kKind = HandleKind::Window;
    HandleKind kind() const override { return kKind; }

    Window(Session& session, WindowClass& window_class, Task* task);
    ~Window() override;

    HWND hwnd() const { return handle(); }
    Session& session() const { return m_session; }
    WindowClass& window_class() const { return *m_class; }
    Task* task() const { return m_task; }

    Window* parent() const { return m_parent; }
    Window* owner() const { return m_owner; }
    // Children in Z order, topmost first.
    const std::vector<Window*>& children() const { return m_children; }
    bool is_desktop() const { return m_parent == nullptr; }
    bool is_top_level() const { return m_parent && m_parent->is_desktop(); }
    bool is_child() const { return (m_style & WS_CHILD) != 0 && !is_top_level(); }
    // The top-level window this window lies in (itself for a top-level window).
    Window& top_level();
    bool is_descendant_of(const Window& ancestor) const;

    DWORD style() const { return m_style; }
    DWORD ex_style() const { return m_ex_style; }
    HINSTANCE instance() const { return m_instance; }
    WNDPROCPTR proc() const { return m_proc; }
    // A child's identifier, or a top-level window's menu handle (GWW_ID).
    WORD id() const { return m_id; }
    HMENU menu() const { return is_child() ? 0 : m_id; }
    const std::string& text() const { return m_text; }
    std::vector<uint8_t>& extra() { return m_extra; }

    // Screen rectangles of the whole window and of its client area. A minimized window's
    // rectangles are its icon: 32x32, client and window alike.
    const Rect& window_rect() const { return m_window_rect; }
    const Rect& client_rect() const { return m_client_rect; }
    bool is_minimized() const { return m_show_state == ShowState::Minimized; }
    bool is_maximized() const { return m_show_state == ShowState::Maximized; }
    // Visible here means WS_VISIBLE on this window and every ancestor.
    bool is_visible() const;
    bool is_enabled() const { return (m_style & WS_DISABLED) == 0; }
    bool is_destroying() const { return m_destroying; }
    // The caption state WM_NCACTIVATE last painted.
    bool frame_active() const { return m_frame_active; }
    void set_frame_active(bool active) { m_frame_active = active; }

    // Painting state, in screen coordinates.
    const ScreenRegion& update_region() const { return m_update; }
    bool erase_pending() const { return m_erase_pending; }
    bool needs_paint() const { return !m_update.empty() || m_frame_pending; }

    // Fields that the window manager and its helpers set directly.
    void set_style(DWORD style) { m_style = style; }
    void set_ex_style(DWORD ex_style) { m_ex_style = ex_style; }
    void set_proc(WNDPROCPTR proc) { m_proc = proc; }
    void set_id(WORD id) { m_id = id; }
    void set_text(std::string text) { m_text = std::move(text); }
    void set_instance(HINSTANCE instance) { m_instance = instance; }

private:
    friend class WindowManager;
    friend class WindowRegions;

    Session& m_session;
    WindowClass* m_class;
    Task* m_task;
    Window* m_parent = nullptr;
    Window* m_owner = nullptr;
    std::vector<Window*> m_children;
    DWORD m_style = 0;
    DWORD m_ex_style = 0;
    HINSTANCE m_instance = 0;
    WNDPROCPTR m_proc = nullptr;
    WORD m_id = 0;
    std::string m_text;
    std::vector<uint8_t> m_extra;
    Rect m_window_rect;
    Rect m_client_rect;
    Rect m_normal_rect; // the window rectangle to restore to
    ShowState m_show_state = ShowState::Normal;
    ShowState m_restore_to = ShowState::Normal; // what a minimized window restores to
    int m_icon_slot = -1;                       // its place in the bottom row while minimized
    ScreenRegion m_update;
    bool m_erase_pending = false;
    bool m_frame_pending = false;
    bool m_destroying = false;
    bool m_created = false; // WM_CREATE has returned
    bool m_frame_active = false;
    HDC m_own_dc = 0; // CS_OWNDC
};

// Windows are looked up in the calling task's session, or the SessionScope's.

// The live window of that handle, or null for 0, a stale handle or a handle of another kind.
Window* find_window(HWND hwnd);
Window* find_window(Session& session, HWND hwnd);
WindowClass* find_class(const std::string& name, HINSTANCE instance);

// Calls the window's procedure with the message as SendMessage does: directly when the window
// belongs to the calling task (or the caller is no task), otherwise by switching to the owning
// task, which processes it at its next wait point, and back. A window destroyed meanwhile
// answers 0.
LRESULT send_message(Window& window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT send_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
bool post_message(Window& window, UINT message, WPARAM wparam, LPARAM lparam);

// What a modal loop (a dialog box, a menu, the move and size loops) needs from the message
// queue: the next message for the calling task, waiting as GetMessage does and processing
// messages sent from other tasks meanwhile. Returns false without a message as soon as `stop`
// holds (tested before each wait and after each sent message), or when WM_QUIT arrives, which
// is then put back for the outer loop. When the queue has run dry and `idle_owner` is given,
// WM_ENTERIDLE (wParam `idle_code`, lParam the modal window) is sent to it once per dry spell.
bool modal_get_message(MSG& msg, const std::function<bool()>& stop, HWND idle_owner = 0,
                       WPARAM idle_code = 0, HWND modal_window = 0);

// Procedure tokens: the 32-bit values that GWL_WNDPROC and DWL_DLGPROC hold for host procedure
// pointers. The same pointer always gets the same token.
DWORD procedure_token(void* procedure);
void* procedure_from_token(DWORD token);
// A WNDPROCPTR that may be a token cast to a pointer (as CallWindowProc receives it).
WNDPROCPTR resolve_window_proc(WNDPROCPTR maybe_token);

// Non-client metrics that menus and dialogs share.

// The frame and caption thicknesses that DefWindowProc's WM_NCCALCSIZE takes from a window.
Rect client_rect_for(const Rect& window_rect, DWORD style, DWORD ex_style, bool has_menu);
// The rectangle of the menu bar (screen) of a window with a menu, empty when it has none.
Rect menu_bar_rect(const Window& window);
// The system-menu box (screen), empty when the window has no WS_SYSMENU caption. For a
// minimized window, its icon.
Rect system_box_rect(const Window& window);

} // namespace w16::user
