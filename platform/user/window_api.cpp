// The API's window and class functions.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "kernel/session.h"
#include "kernel/task.h"
#include "user/default_procedure.h"
#include "user/messenger.h"
#include "user/non_client.h"
#include "user/procedure_tokens.h"
#include "user/system_metrics.h"
#include "user/window_manager.h"
#include "w16/api_user.h"

using namespace w16;
using namespace w16::user;

namespace {

// Null when no session is current; callers answer 0 or FALSE then, so an API call made outside a
// session fails quietly.
WindowManager* manager() {
    Session* session = Session::current();
    return session ? &WindowManager::of(*session) : nullptr;
}

Window* window_of(HWND hwnd) {
    Session* session = Session::current();
    if (!session)
        return nullptr;
    WindowManager::of(*session);
    return find_window(*session, hwnd);
}

// A class can be named by a string or by an atom passed in the pointer's place. Exactly one of the
// two results is filled for a usable name; for null both stay empty, which callers must test
// before they look anything up.
std::string class_name_of(LPCSTR name, uint16_t* atom) {
    *atom = 0;
    if (!name)
        return {};
    // This test must come before the pointer is read as a string, since an atom is a small integer
    // and not an address.
    if (IS_INTRESOURCE(name)) {
        *atom = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
        return {};
    }
    return name;
}

// `size` counts the terminator, so a buffer of 5 takes "Butt" from "Button" and the answer is 4.
// Text that does not fit is cut without any other sign, and a null buffer or a size below 1 writes
// nothing.
short copy_out(const std::string& text, LPSTR out, short size) {
    if (!out || size <= 0)
        return 0;
    size_t count = std::min<size_t>(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(out, text.data(), count);
    out[count] = 0;
    return static_cast<short>(count);
}

// Compares without regard to case, but only for a to z: 'a' (97) becomes 'A' (65), while accented
// and other characters above ASCII must match byte for byte. The result does not depend on the
// locale.
bool same_text(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y)
            return false;
    }
    return true;
}

WindowClass* class_of(HWND hwnd) {
    Window* w = window_of(hwnd);
    return w ? &w->window_class() : nullptr;
}

// The value at `offset` in a window's or a class's extra bytes, none unless it lies wholly
// inside them.
template <class T> std::optional<T> read_extra(const std::vector<uint8_t>& extra, short offset) {
    // The sign is tested first because a negative offset would become a huge size_t. With 4 extra
    // bytes a WORD fits at offset 2 (2 + 2 = 4) but not at offset 3 (3 + 2 = 5).
    if (offset < 0 || static_cast<size_t>(offset) + sizeof(T) > extra.size())
        return std::nullopt;
    T value;
    // Programs may use any byte offset, odd ones included, so the value is copied out instead of
    // being read through a cast pointer that could be misaligned.
    std::memcpy(&value, extra.data() + offset, sizeof(T));
    return value;
}

// Stores `value` there and answers the value it replaced, none when it does not fit.
template <class T>
std::optional<T> write_extra(std::vector<uint8_t>& extra, short offset, T value) {
    // Reading the old value also does the bounds check, so the copy below needs none of its own
    // and a value that does not fit changes no byte.
    std::optional<T> old = read_extra<T>(extra, offset);
    if (old)
        std::memcpy(extra.data() + offset, &value, sizeof(T));
    return old;
}

} // namespace

// The registry's error is reduced to 0 here; the caller cannot tell from the result why a
// registration failed.
ATOM RegisterClass(const WNDCLASS* wc) {
    WindowManager* wm = manager();
    if (!wm || !wc)
        return 0;
    Result<ATOM> atom = wm->class_registry().register_class(*wc, Task::current(), false);
    return atom.ok() ? atom.value() : 0;
}

BOOL UnregisterClass(LPCSTR name, HINSTANCE instance) {
    WindowManager* wm = manager();
    uint16_t atom = 0;
    std::string text = class_name_of(name, &atom);
    if (!wm || (!atom && text.empty()))
        return FALSE;
    // The registry removes classes by name and instance, so an atom is first turned into the name
    // of its class. An atom that matches no class fails before anything is removed.
    if (atom) {
        WindowClass* wc = wm->class_registry().find_class_by_atom(atom);
        if (!wc)
            return FALSE;
        text = wc->name;
    }
    return wm->class_registry().unregister_class(text, instance) ? TRUE : FALSE;
}

BOOL GetClassInfo(HINSTANCE instance, LPCSTR name, WNDCLASS* out) {
    WindowManager* wm = manager();
    uint16_t atom = 0;
    std::string text = class_name_of(name, &atom);
    if (!wm || !out)
        return FALSE;
    // Lookup by atom takes no instance, while lookup by name needs it to choose the class.
    WindowClass* wc = atom ? wm->class_registry().find_class_by_atom(atom)
                           : wm->class_registry().find_class(text, instance);
    if (!wc)
        return FALSE;
    std::memset(out, 0, sizeof(*out));
    out->style = wc->style;
    out->lpfnWndProc = wc->proc;
    out->cbClsExtra = static_cast<short>(wc->class_extra.size());
    out->cbWndExtra = static_cast<short>(wc->window_extra);
    out->hInstance = wc->instance;
    out->hIcon = wc->icon;
    out->hCursor = wc->cursor;
    out->hbrBackground = wc->background;
    // The menu name is either a string or an ordinal carried in the pointer. This pointer and the
    // class name below refer to the class's own strings, so the caller may read them only while
    // the class exists and must not free them.
    out->lpszMenuName =
        wc->menu_name.empty() ? MAKEINTRESOURCE(wc->menu_ordinal) : wc->menu_name.c_str();
    out->lpszClassName = wc->name.c_str();
    return TRUE;
}

short GetClassName(HWND hwnd, LPSTR out, short size) {
    WindowClass* wc = class_of(hwnd);
    return wc ? copy_out(wc->name, out, size) : 0;
}

LONG GetClassLong(HWND hwnd, short index) {
    WindowClass* wc = class_of(hwnd);
    if (!wc)
        return 0;
    // A host procedure pointer may not fit in 32 bits, so programs see a token. SetClassLong and
    // CallWindowProc turn it back into the pointer.
    if (index == GCL_WNDPROC)
        return static_cast<LONG>(ProcedureTokens::token(reinterpret_cast<void*>(wc->proc)));
    if (index == GCL_MENUNAME)
        return 0;
    return read_extra<LONG>(wc->class_extra, index).value_or(0);
}

LONG SetClassLong(HWND hwnd, short index, LONG value) {
    WindowClass* wc = class_of(hwnd);
    if (!wc)
        return 0;
    // A token that names no procedure leaves the class as it was and answers 0. Only the class's
    // procedure changes: a window holds its own, the one GetWindowLong reads, and that is not
    // touched here.
    if (index == GCL_WNDPROC) {
        void* proc = ProcedureTokens::procedure(static_cast<uint32_t>(value));
        if (!proc)
            return 0;
        LONG old = static_cast<LONG>(ProcedureTokens::token(reinterpret_cast<void*>(wc->proc)));
        wc->proc = reinterpret_cast<WNDPROCPTR>(proc);
        return old;
    }
    return write_extra<LONG>(wc->class_extra, index, value).value_or(0);
}

WORD GetClassWord(HWND hwnd, short index) {
    WindowClass* wc = class_of(hwnd);
    if (!wc)
        return 0;
    // The GCW_ constants are negative and extra bytes start at offset 0, so the named fields and
    // the program's own data cannot collide. A negative index not listed here is turned down by
    // read_extra and answers 0.
    switch (index) {
    case GCW_HBRBACKGROUND:
        return wc->background;
    case GCW_HCURSOR:
        return wc->cursor;
    case GCW_HICON:
        return wc->icon;
    case GCW_HMODULE:
        return wc->instance;
    case GCW_CBWNDEXTRA:
        return static_cast<WORD>(wc->window_extra);
    case GCW_CBCLSEXTRA:
        return static_cast<WORD>(wc->class_extra.size());
    case GCW_STYLE:
        return static_cast<WORD>(wc->style);
    case GCW_ATOM:
        return wc->atom;
    default:
        break;
    }
    return read_extra<WORD>(wc->class_extra, index).value_or(0);
}

WORD SetClassWord(HWND hwnd, short index, WORD value) {
    WindowClass* wc = class_of(hwnd);
    if (!wc)
        return 0;
    // Read before the switch, because the cases below overwrite the field and must still answer
    // its former value.
    WORD old = GetClassWord(hwnd, index);
    switch (index) {
    case GCW_HBRBACKGROUND:
        wc->background = value;
        // The flag goes together with the brush: a class that held a color before must not have
        // the new value taken for one.
        wc->background_is_color = false;
        return old;
    case GCW_HCURSOR:
        wc->cursor = value;
        return old;
    case GCW_HICON:
        wc->icon = value;
        return old;
    case GCW_STYLE:
        wc->style = value;
        return old;
    default:
        break;
    }
    // Indexes that can be read but not set, such as GCW_ATOM and GCW_CBWNDEXTRA, also end here.
    // Being negative they do not fit the extra bytes, so nothing changes and the answer is 0.
    return write_extra<WORD>(wc->class_extra, index, value).value_or(0);
}

// Gathers the arguments into one CreateWindowArgs for the window manager, which does the creation.
// The class may be given by name or by atom; with neither, the call fails before the manager is
// asked.
HWND CreateWindowEx(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, short x, short y,
                    short width, short height, HWND parent, HMENU menu, HINSTANCE instance,
                    void* params) {
    WindowManager* wm = manager();
    if (!wm || !class_name)
        return 0;
    CreateWindowArgs args;
    args.ex_style = ex_style;
    args.class_name = class_name_of(class_name, &args.class_atom);
    if (args.class_name.empty() && !args.class_atom)
        return 0;
    // An ordinal in the title's place is not an address and must not be read as a string;
    // args.title then keeps its initial value.
    if (title && !IS_INTRESOURCE(title))
        args.title = title;
    args.style = style;
    args.x = x;
    args.y = y;
    args.width = width;
    args.height = height;
    args.parent = parent;
    args.menu = menu;
    args.instance = instance;
    args.params = params;
    Window* window = wm->create_window(args);
    return window ? window->hwnd() : 0;
}

HWND CreateWindow(LPCSTR class_name, LPCSTR title, DWORD style, short x, short y, short width,
                  short height, HWND parent, HMENU menu, HINSTANCE instance, void* params) {
    return CreateWindowEx(0, class_name, title, style, x, y, width, height, parent, menu, instance,
                          params);
}

BOOL DestroyWindow(HWND hwnd) {
    Window* w = window_of(hwnd);
    // The desktop is the root of the tree and has to outlive the windows below it, so programs
    // cannot destroy it.
    if (!w || w->is_desktop())
        return FALSE;
    return WindowManager::of(w->session()).destroy_window(*w) ? TRUE : FALSE;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* w = window_of(hwnd);
    return w ? default_window_proc(*w, message, wparam, lparam) : 0;
}

// `proc` may be a real pointer or a token that a program got from GetWindowLong when it replaced a
// window's procedure. The procedure is called directly, without a task switch, and `hwnd` is
// passed on without being looked up.
LRESULT CallWindowProc(WNDPROCPTR proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    WNDPROCPTR resolved = resolve_window_proc(proc);
    if (!resolved)
        return 0;
    return resolved(hwnd, message, wparam, lparam);
}

BOOL ShowWindow(HWND hwnd, short command) {
    Window* w = window_of(hwnd);
    if (!w || w->is_desktop())
        return FALSE;
    return WindowManager::of(w->session()).show_window(*w, command) ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hwnd, HWND insert_after, short x, short y, short cx, short cy, UINT flags) {
    Window* w = window_of(hwnd);
    if (!w || w->is_desktop())
        return FALSE;
    return WindowManager::of(w->session()).set_window_pos(*w, insert_after, x, y, cx, cy, flags)
               ? TRUE
               : FALSE;
}

// The 0 given as insert_after has no effect because SWP_NOZORDER keeps the window's place among
// its siblings. Without `repaint`, SWP_NOREDRAW is added.
void MoveWindow(HWND hwnd, short x, short y, short width, short height, BOOL repaint) {
    SetWindowPos(hwnd, 0, x, y, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

void BringWindowToTop(HWND hwnd) {
    // The zero position and size are ignored under SWP_NOMOVE and SWP_NOSIZE. SWP_NOACTIVATE is
    // left out, unlike in MoveWindow, so this call does not hold back activation.
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Despite the name the window is only minimized, not destroyed, and child windows are left alone.
void CloseWindow(HWND hwnd) {
    Window* w = window_of(hwnd);
    if (w && w->is_top_level())
        WindowManager::of(w->session()).show_window(*w, SW_MINIMIZE);
}

BOOL OpenIcon(HWND hwnd) {
    Window* w = window_of(hwnd);
    // Tested first so that a window that is not an icon stays as it is; SW_SHOWNORMAL would
    // otherwise act on a maximized one too.
    if (!w || !w->is_minimized())
        return FALSE;
    WindowManager::of(w->session()).show_window(*w, SW_SHOWNORMAL);
    return TRUE;
}

UINT ArrangeIconicWindows(HWND hwnd) {
    Window* w = window_of(hwnd);
    if (!w)
        return 0;
    // Icons keep their places in the bottom row; the answer is the height of that row.
    for (Window* child : w->children())
        if (child->is_minimized())
            return static_cast<UINT>(kIconSpacingY);
    return 0;
}

void AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style) {
    if (!rect)
        return;
    // The client rectangle given becomes the window rectangle that has it.
    Rect probe = Rect::from_size(0, 0, 1000, 1000);
    // The frame is measured on a sample window of 1000 by 1000, so client_rect_for stays the one
    // place that knows its thickness. If the client area came out as (4, 23, 996, 996), a wanted
    // client of (0, 0, 200, 100) would become (-4, -23, 204, 104).
    Rect client = client_rect_for(probe, style, ex_style, menu != 0);
    rect->left = static_cast<short>(rect->left - (client.left - probe.left));
    rect->top = static_cast<short>(rect->top - (client.top - probe.top));
    rect->right = static_cast<short>(rect->right + (probe.right - client.right));
    rect->bottom = static_cast<short>(rect->bottom + (probe.bottom - client.bottom));
}

void AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
    AdjustWindowRectEx(rect, style, menu, 0);
}

void SetWindowText(HWND hwnd, LPCSTR text) {
    Window* w = window_of(hwnd);
    if (!w)
        return;
    // The text goes through the window's procedure, so a control or a program that handles
    // WM_SETTEXT itself sees the change. A null text is sent as an empty one, which spares
    // procedures a null pointer.
    send_message(*w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

short GetWindowText(HWND hwnd, LPSTR out, short size) {
    Window* w = window_of(hwnd);
    if (!w || !out || size <= 0)
        return 0;
    // Ends the buffer before the message is sent: a procedure that writes nothing, or a window
    // destroyed meanwhile, then leaves the caller an empty string instead of old contents.
    out[0] = 0;
    return static_cast<short>(
        send_message(*w, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(out)));
}

short GetWindowTextLength(HWND hwnd) {
    Window* w = window_of(hwnd);
    return w ? static_cast<short>(send_message(*w, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = window_of(hwnd);
    if (!w)
        return FALSE;
    return WindowManager::of(w->session()).enable_window(*w, enable != 0) ? TRUE : FALSE;
}

// Looks at this window's own WS_DISABLED only; a child of a disabled parent still counts as
// enabled. IsWindowVisible differs, since it takes the ancestors into account.
BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = window_of(hwnd);
    return w && w->is_enabled() ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = window_of(hwnd);
    return w && w->is_visible() ? TRUE : FALSE;
}

// A window whose destruction has begun no longer counts, even while its handle can still be looked
// up.
BOOL IsWindow(HWND hwnd) {
    Window* w = window_of(hwnd);
    return w && !w->is_destroying() ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    Window* w = window_of(hwnd);
    return w && w->is_minimized() ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
    Window* w = window_of(hwnd);
    return w && w->is_maximized() ? TRUE : FALSE;
}

BOOL IsChild(HWND parent, HWND hwnd) {
    Window* p = window_of(parent);
    Window* w = window_of(hwnd);
    if (!p || !w)
        return FALSE;
    // The climb goes on only through child windows and ends at the top-level one. For a grandchild
    // G in C in top-level T, IsChild(T, G) compares C, then T, and succeeds. A window is not its
    // own child, and a top-level window is not a child of the desktop or of its owner.
    for (Window* node = w; node && node->is_child(); node = node->parent())
        if (node->parent() == p)
            return TRUE;
    return FALSE;
}

HWND GetWindow(HWND hwnd, UINT relation) {
    Window* w = window_of(hwnd);
    if (!w)
        return 0;
    // GW_CHILD and GW_OWNER are answered before the parent is needed, so GW_CHILD works for the
    // desktop too, which has no parent and no siblings.
    if (relation == GW_CHILD)
        return w->children().empty() ? 0 : w->children().front()->hwnd();
    if (relation == GW_OWNER)
        return w->owner() ? w->owner()->hwnd() : 0;
    Window* parent = w->parent();
    if (!parent)
        return 0;
    // Siblings are in Z order with the topmost first, so GW_HWNDNEXT moves down to the window
    // below and GW_HWNDPREV up to the one above. Either answers 0 past the end of the list.
    const auto& siblings = parent->children();
    auto it = std::find(siblings.begin(), siblings.end(), w);
    if (it == siblings.end())
        return 0;
    switch (relation) {
    case GW_HWNDFIRST:
        return siblings.front()->hwnd();
    case GW_HWNDLAST:
        return siblings.back()->hwnd();
    case GW_HWNDNEXT:
        return it + 1 == siblings.end() ? 0 : (*(it + 1))->hwnd();
    case GW_HWNDPREV:
        return it == siblings.begin() ? 0 : (*(it - 1))->hwnd();
    default:
        return 0;
    }
}

// Any flag other than GW_HWNDPREV counts as GW_HWNDNEXT, so other GetWindow relations cannot be
// reached from here.
HWND GetNextWindow(HWND hwnd, UINT flag) {
    return GetWindow(hwnd, flag == GW_HWNDPREV ? GW_HWNDPREV : GW_HWNDNEXT);
}

HWND GetTopWindow(HWND hwnd) {
    // 0 stands for the desktop and gives the topmost top-level window. A stale handle is not taken
    // for 0; it answers 0.
    Window* w = hwnd ? window_of(hwnd) : (manager() ? &manager()->desktop() : nullptr);
    if (!w || w->children().empty())
        return 0;
    return w->children().front()->hwnd();
}

HWND GetParent(HWND hwnd) {
    Window* w = window_of(hwnd);
    if (!w || w->is_desktop())
        return 0;
    // Only a child window answers its tree parent. A top-level window answers its owner, or 0
    // without one, and not the desktop, though the desktop is its parent in the tree.
    if (w->is_child())
        return w->parent()->hwnd();
    return w->owner() ? w->owner()->hwnd() : 0;
}

HWND SetParent(HWND child, HWND parent) {
    Window* c = window_of(child);
    if (!c || c->is_desktop())
        return 0;
    Window* p = parent ? window_of(parent) : nullptr;
    // A stale parent handle fails here; otherwise it would pass for an explicit 0 and move the
    // window somewhere the caller did not ask for.
    if (parent && !p)
        return 0;
    // Read before the move. For a top-level window this is the desktop's handle, where GetParent
    // would answer the owner or 0.
    HWND old = c->parent() ? c->parent()->hwnd() : 0;
    WindowManager::of(c->session()).set_parent(*c, p);
    return old;
}

HWND FindWindow(LPCSTR class_name, LPCSTR title) {
    WindowManager* wm = manager();
    if (!wm)
        return 0;
    uint16_t atom = 0;
    std::string cls = class_name_of(class_name, &atom);
    // A null class or title matches every window. The class is compared by atom or by name without
    // regard to case, but the title must match exactly. The first window that passes all tests is
    // the answer.
    for (Window* w : wm->top_level_windows()) {
        if (w->is_destroying())
            continue;
        if (atom && w->window_class().atom != atom)
            continue;
        if (!cls.empty() && !same_text(w->window_class().name, cls))
            continue;
        if (title && w->text() != title)
            continue;
        return w->hwnd();
    }
    return 0;
}

BOOL EnumWindows(WNDENUMPROCPTR proc, LPARAM lparam) {
    WindowManager* wm = manager();
    if (!wm || !proc)
        return FALSE;
    // The handles are collected before the first call, because the callback may create, destroy or
    // reorder windows and so change the list being walked. Windows created during the enumeration
    // are not visited.
    std::vector<HWND> handles;
    for (Window* w : wm->top_level_windows())
        handles.push_back(w->hwnd());
    // Each handle is looked up again just before its call, so a window destroyed by an earlier
    // callback is skipped. A callback that answers 0 ends the walk, and the function then answers
    // FALSE.
    for (HWND h : handles)
        if (window_of(h) && !proc(h, lparam))
            return FALSE;
    return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROCPTR proc, LPARAM lparam) {
    Window* p = window_of(parent);
    if (!p || !proc)
        return FALSE;
    std::vector<HWND> handles;
    // The lambda receives itself as `self` because it cannot name itself to recurse. Each child
    // comes before its own children: with A holding a1 and a2, and then B, the order is A, a1, a2,
    // B.
    auto collect = [&](auto& self, Window& w) -> void {
        for (Window* child : w.children()) {
            handles.push_back(child->hwnd());
            self(self, *child);
        }
    };
    collect(collect, *p);
    for (HWND h : handles)
        if (window_of(h) && !proc(h, lparam))
            return FALSE;
    return TRUE;
}

BOOL EnumTaskWindows(HTASK htask, WNDENUMPROCPTR proc, LPARAM lparam) {
    WindowManager* wm = manager();
    if (!wm || !proc)
        return FALSE;
    // The same snapshot as in EnumWindows, kept to windows of one task. A task without top-level
    // windows leads to no call and still answers TRUE.
    std::vector<HWND> handles;
    for (Window* w : wm->top_level_windows())
        if (w->task() && w->task()->handle() == htask)
            handles.push_back(w->hwnd());
    for (HWND h : handles)
        if (window_of(h) && !proc(h, lparam))
            return FALSE;
    return TRUE;
}

HTASK GetWindowTask(HWND hwnd) {
    Window* w = window_of(hwnd);
    return w && w->task() ? w->task()->handle() : 0;
}

HWND GetDesktopWindow(void) {
    WindowManager* wm = manager();
    return wm ? wm->desktop().hwnd() : 0;
}

// For a stale handle the caller's rectangle stays untouched, and with no result to test, the
// caller cannot tell this from success.
void GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* w = window_of(hwnd);
    if (!w || !rect)
        return;
    *rect = w->window_rect().to_api();
}

void GetClientRect(HWND hwnd, LPRECT rect) {
    Window* w = window_of(hwnd);
    if (!w || !rect)
        return;
    *rect = Rect::from_size(0, 0, w->client_rect().width(), w->client_rect().height()).to_api();
}

void ClientToScreen(HWND hwnd, LPPOINT point) {
    Window* w = window_of(hwnd);
    if (!w || !point)
        return;
    // The client rectangle is held in screen pixels, so its top left corner is the whole offset.
    // ScreenToClient subtracts the same corner.
    point->x = static_cast<short>(point->x + w->client_rect().left);
    point->y = static_cast<short>(point->y + w->client_rect().top);
}

void ScreenToClient(HWND hwnd, LPPOINT point) {
    Window* w = window_of(hwnd);
    if (!w || !point)
        return;
    point->x = static_cast<short>(point->x - w->client_rect().left);
    point->y = static_cast<short>(point->y - w->client_rect().top);
}

void MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    if (!points)
        return;
    Window* a = from ? window_of(from) : nullptr;
    Window* b = to ? window_of(to) : nullptr;
    // 0 means screen coordinates, but a nonzero handle that cannot be found stops the call with no
    // point changed.
    if ((from && !a) || (to && !b))
        return;
    // One shift serves all points. From a client area at left 100 to one at left 30, dx is 70, so
    // x = 5 becomes 75: both are 105 on the screen.
    int dx = (a ? a->client_rect().left : 0) - (b ? b->client_rect().left : 0);
    int dy = (a ? a->client_rect().top : 0) - (b ? b->client_rect().top : 0);
    for (UINT i = 0; i < count; ++i) {
        points[i].x = static_cast<short>(points[i].x + dx);
        points[i].y = static_cast<short>(points[i].y + dy);
    }
}

HWND WindowFromPoint(POINT point) {
    WindowManager* wm = manager();
    if (!wm)
        return 0;
    Window* w = wm->window_from_point({point.x, point.y});
    return w ? w->hwnd() : 0;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
    Window* p = window_of(parent);
    if (!p)
        return 0;
    // The point comes relative to the parent's client area, while window rectangles are in screen
    // pixels. Only direct children are searched, topmost first; a point in the parent but in no
    // child answers the parent, and one outside it answers 0.
    Point screen{point.x + p->client_rect().left, point.y + p->client_rect().top};
    if (!p->window_rect().contains(screen))
        return 0;
    // Hidden and disabled children count here, as Win16 had it.
    for (Window* child : p->children())
        if (child->window_rect().contains(screen))
            return child->hwnd();
    return parent;
}

LONG GetWindowLong(HWND hwnd, short offset) {
    Window* w = window_of(hwnd);
    if (!w)
        return 0;
    switch (offset) {
    case GWL_WNDPROC:
        return static_cast<LONG>(ProcedureTokens::token(reinterpret_cast<void*>(w->proc())));
    case GWL_STYLE:
        return static_cast<LONG>(w->style());
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->ex_style());
    default:
        break;
    }
    if (std::optional<LONG> value = read_extra<LONG>(w->extra(), offset))
        return *value;
    // Extra bytes have no negative offsets, so a negative one that is not a GWL_ value is tried as
    // a word field. GWW_ID read this way gives the 16-bit identifier with the upper half zero.
    if (offset < 0)
        return static_cast<LONG>(GetWindowWord(hwnd, offset));
    return 0;
}

LONG SetWindowLong(HWND hwnd, short offset, LONG value) {
    Window* w = window_of(hwnd);
    if (!w || w->is_desktop())
        return 0;
    switch (offset) {
    case GWL_WNDPROC: {
        void* proc = ProcedureTokens::procedure(static_cast<uint32_t>(value));
        if (!proc)
            return 0;
        // The token of the procedure being replaced is the caller's way back to it: a program
        // keeps it and passes it to CallWindowProc for messages it does not handle itself.
        LONG old = static_cast<LONG>(ProcedureTokens::token(reinterpret_cast<void*>(w->proc())));
        w->set_proc(reinterpret_cast<WNDPROCPTR>(proc));
        return old;
    }
    case GWL_STYLE: {
        LONG old = static_cast<LONG>(w->style());
        // Visibility and the minimized and maximized states change only through ShowWindow.
        DWORD kept = w->style() & (WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
        // Only the stored style changes; nothing is repainted or moved here. A visible window
        // given a value without WS_VISIBLE stays visible, and a hidden one given WS_VISIBLE stays
        // hidden.
        w->set_style((static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE)) |
                     kept);
        return old;
    }
    case GWL_EXSTYLE: {
        LONG old = static_cast<LONG>(w->ex_style());
        w->set_ex_style(static_cast<DWORD>(value));
        return old;
    }
    default:
        break;
    }
    return write_extra<LONG>(w->extra(), offset, value).value_or(0);
}

WORD GetWindowWord(HWND hwnd, short offset) {
    Window* w = window_of(hwnd);
    if (!w)
        return 0;
    switch (offset) {
    case GWW_HINSTANCE:
        return w->instance();
    case GWW_HWNDPARENT:
        // Goes through GetParent, so a top-level window gives its owner here and not the desktop.
        return GetParent(hwnd);
    case GWW_ID:
        return w->id();
    default:
        break;
    }
    return read_extra<WORD>(w->extra(), offset).value_or(0);
}

WORD SetWindowWord(HWND hwnd, short offset, WORD value) {
    Window* w = window_of(hwnd);
    if (!w || w->is_desktop())
        return 0;
    WORD old = GetWindowWord(hwnd, offset);
    switch (offset) {
    case GWW_HINSTANCE:
        w->set_instance(value);
        return old;
    case GWW_ID:
        // The same field is a child's identifier and a top-level window's menu handle, so for the
        // latter this changes what menu() answers.
        w->set_id(value);
        return old;
    // The parent can be read as a word but not set through this call, so nothing is stored.
    case GWW_HWNDPARENT:
        return 0;
    default:
        break;
    }
    return write_extra<WORD>(w->extra(), offset, value).value_or(0);
}

HWND GetActiveWindow(void) {
    WindowManager* wm = manager();
    // The handle is given out only while active_window() yields a window; otherwise the answer is
    // 0. GetFocus and GetCapture follow the same pattern.
    return wm && wm->active_window() ? wm->active() : 0;
}

HWND SetActiveWindow(HWND hwnd) {
    WindowManager* wm = manager();
    Window* w = window_of(hwnd);
    if (!wm || !w || w->is_desktop())
        return 0;
    // Must be read before activate, which may change the active window.
    HWND old = GetActiveWindow();
    wm->activate(w);
    return old;
}

HWND GetFocus(void) {
    WindowManager* wm = manager();
    return wm && wm->focus_window() ? wm->focus() : 0;
}

HWND SetFocus(HWND hwnd) {
    WindowManager* wm = manager();
    if (!wm)
        return 0;
    Window* w = hwnd ? window_of(hwnd) : nullptr;
    // 0 is allowed and passes no window to set_focus. A stale handle is refused, so that a mistake
    // does not act like a deliberate 0.
    if (hwnd && (!w || w->is_desktop()))
        return 0;
    return wm->set_focus(w);
}

HWND GetCapture(void) {
    WindowManager* wm = manager();
    return wm && wm->capture_window() ? wm->capture() : 0;
}

HWND SetCapture(HWND hwnd) {
    WindowManager* wm = manager();
    Window* w = window_of(hwnd);
    // Unlike SetFocus, 0 is refused here, so capture is given up through ReleaseCapture and not by
    // passing no window.
    if (!wm || !w || w->is_desktop())
        return 0;
    return wm->set_capture(w);
}

void ReleaseCapture(void) {
    if (WindowManager* wm = manager())
        wm->release_capture();
}

HWND GetSysModalWindow(void) {
    return 0;
}
