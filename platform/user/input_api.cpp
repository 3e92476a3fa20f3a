// The API's timers, keyboard, hooks, mouse, cursors, icons and bitmaps from resources, caret.
#include <dlfcn.h>

#include <cstring>
#include <map>

#include "gdi/icon.h"
#include "gdi/icon_library.h"
#include "kernel/resource.h"
#include "kernel/session.h"
#include "kernel/task.h"
#include "user/caret.h"
#include "user/cursors.h"
#include "user/input_queue.h"
#include "user/keyboard_hooks.h"
#include "user/timers.h"
#include "user/window_manager.h"
#include "w16/api_dib.h"
#include "w16/api_gdi.h"
#include "w16/api_modules.h"
#include "w16/api_user.h"
#include "w16/module.h"

using namespace w16;
using namespace w16::user;

namespace {

// Gives the current session, or null when there is none. The window manager is asked for and its
// result dropped, so that it has been reached before a call here goes on to another component.
Session* session_or_null() {
    Session* session = Session::current();
    if (session)
        WindowManager::of(*session);
    return session;
}

// Whether a procedure's code lies in a library module: its hook outlives the installing task.
bool procedure_in_library(const void* address) {
    // dladdr turns the code address into the path of the image that holds it. RTLD_NOLOAD makes
    // dlopen answer only for an image already in the process, and dlclose gives back the reference
    // this takes. An address in no known image, or an image without the module definition symbol,
    // counts as not a library.
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return false;
    void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return false;
    bool library = false;
    if (auto get =
            reinterpret_cast<W16MODULEDEFINITIONPTR>(dlsym(handle, W16_MODULE_DEFINITION_SYMBOL)))
        if (const W16ModuleDefinition* definition = get())
            library = definition->kind == W16_MODULE_LIBRARY;
    dlclose(handle);
    return library;
}

// Loaded icons, cursors and their names are shared per instance and name, as LoadIcon hands out
// the same handle each time.
struct ResourceCache final : Component {
    explicit ResourceCache(Session&) {}
    // The kind is part of the key, so a cursor and an icon with the same ordinal in one module
    // keep separate handles.
    std::map<std::tuple<uint16_t, int, std::string>, uint16_t> loaded;
};

// Turns a resource name into a cache key. Ordinal 5 becomes "#5", while "arrow" and "Arrow" both
// become "ARROW", so names that differ only in ASCII case share an entry.
std::string key_text(LPCSTR name) {
    // The ordinal test must come first: an ordinal is a small number in a pointer's place and
    // cannot be read as a string.
    if (IS_INTRESOURCE(name)) {
        std::string ordinal = "#";
        ordinal += std::to_string(reinterpret_cast<uintptr_t>(name));
        return ordinal;
    }
    std::string text = name;
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return text;
}

// The module's file name in capitals, without drive or directories: "C:\APPS\demo.exe" gives
// "DEMO.EXE". When the path cannot be had the answer is "?", so a label built from it is never
// empty.
std::string module_label(HINSTANCE instance) {
    char path[128] = {};
    if (GetModuleFileName(instance, path, sizeof(path)) <= 0)
        return "?";
    std::string text = path;
    size_t slash = text.find_last_of("\\/:");
    if (slash != std::string::npos)
        text = text.substr(slash + 1);
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return text;
}

// Common path of LoadCursor and LoadIcon. Without an instance it serves the system's own images,
// by ordinal only; with one it looks in the cache, then in the module's resources. Each failure
// gives 0.
uint16_t load_icon_or_cursor(HINSTANCE instance, LPCSTR name, gdi::IconKind kind) {
    Session* session = session_or_null();
    if (!session || !name)
        return 0;
    if (!instance) {
        if (!IS_INTRESOURCE(name))
            return 0;
        uint16_t id = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(name));
        if (kind == gdi::IconKind::Cursor)
            return Cursors::of(*session).system(name);
        return session->component<gdi::IconLibrary>().icon(id);
    }
    auto& cache = session->component<ResourceCache>().loaded;
    auto key = std::make_tuple(instance, static_cast<int>(kind), key_text(name));
    if (auto it = cache.find(key); it != cache.end()) {
        // The image behind a cached handle may be gone by now. Such an entry is dropped and the
        // resource is loaded afresh, so that no dead handle is given out.
        if (gdi::find_icon_image(*session, it->second))
            return it->second;
        cache.erase(it);
    }
    const char* type = MAKEINTRESOURCE(kind == gdi::IconKind::Cursor ? 1 : 3);
    auto bytes = find_resource(*session, instance, type, name);
    if (!bytes)
        return 0;
    uint16_t handle = gdi::create_icon_from_resource(*session, *bytes, kind);
    if (!handle)
        return 0;
    // Only a success is remembered, so a resource that failed to load is looked for again on the
    // next call.
    cache[key] = handle;
    // A cursor also gets a readable name from its module and resource, such as "DEMO.EXE:#5".
    if (kind == gdi::IconKind::Cursor)
        Cursors::of(*session).name(handle, module_label(instance) + ":" + key_text(name));
    return handle;
}

} // namespace

// A timer needs a current task, which is handed to the table along with it. A window handle of 0
// is accepted, but any other must name an existing window.
UINT SetTimer(HWND hwnd, UINT id, UINT timeout, TIMERPROCPTR proc) {
    Session* session = session_or_null();
    Task* self = Task::current();
    if (!session || !self)
        return 0;
    if (hwnd && !find_window(*session, hwnd))
        return 0;
    return TimerTable::of(*session).set(hwnd, id, timeout, proc, *self);
}

// Unlike SetTimer this does not insist on a current task or an existing window; the table decides
// from the window, the id and the task.
BOOL KillTimer(HWND hwnd, UINT id) {
    Session* session = session_or_null();
    if (!session)
        return FALSE;
    return TimerTable::of(*session).kill(hwnd, id, Task::current()) ? TRUE : FALSE;
}

// Answers from the table that follows the messages already taken, so it fits the message being
// handled. Only the low byte of the key counts: 0x141 asks about 0x41.
short GetKeyState(short vkey) {
    Session* session = session_or_null();
    return session ? InputQueue::of(*session).key_state(static_cast<uint8_t>(vkey)) : 0;
}

// Answers from the table that changes as soon as input arrives, so it can run ahead of GetKeyState
// while events wait in the queue.
short GetAsyncKeyState(short vkey) {
    Session* session = session_or_null();
    return session ? InputQueue::of(*session).async_key_state(static_cast<uint8_t>(vkey)) : 0;
}

// The buffer must have room for 256 bytes, one for each virtual key, since the queue fills them
// all.
void GetKeyboardState(BYTE* state) {
    Session* session = session_or_null();
    if (session && state)
        InputQueue::of(*session).get_keyboard_state(state);
}

void SetKeyboardState(BYTE* state) {
    Session* session = session_or_null();
    if (session && state)
        InputQueue::of(*session).set_keyboard_state(state);
}

// Only keyboard hooks are taken; another type gives 0. The chain is also told whether the
// procedure lies in a library, which decides if the hook may outlive its task.
HHOOK SetWindowsHook(short type, HOOKPROCPTR proc) {
    Session* session = session_or_null();
    if (!session || !proc || type != WH_KEYBOARD)
        return 0;
    return HookChains::of(*session).install(type, proc, Task::current(),
                                            procedure_in_library(reinterpret_cast<void*>(proc)));
}

BOOL UnhookWindowsHook(short type, HOOKPROCPTR proc) {
    Session* session = session_or_null();
    if (!session || !proc)
        return FALSE;
    return HookChains::of(*session).remove(type, proc) ? TRUE : FALSE;
}

// The caller's link to the next hook is read through the pointer, so a null one ends the call with
// 0.
LRESULT DefHookProc(short code, WPARAM wparam, LPARAM lparam, HHOOK* next) {
    Session* session = session_or_null();
    if (!session || !next)
        return 0;
    return HookChains::of(*session).call_next(code, wparam, lparam, *next);
}

void SetCursorPos(short x, short y) {
    if (Session* session = session_or_null())
        InputQueue::of(*session).set_cursor_pos({x, y});
}

// The queue keeps wider coordinates than the API's point, so each is cut to a signed 16-bit value.
void GetCursorPos(LPPOINT point) {
    Session* session = session_or_null();
    if (!session || !point)
        return;
    Point p = InputQueue::of(*session).cursor_pos();
    point->x = static_cast<short>(p.x);
    point->y = static_cast<short>(p.y);
}

// A null rectangle lifts the limit. With a rectangle the pointer is brought inside at once,
// without waiting for the next mouse move.
void ClipCursor(const RECT* rect) {
    Session* session = session_or_null();
    if (!session)
        return;
    InputQueue::of(*session).clip_cursor(rect ? std::optional<Rect>(Rect::from_api(*rect))
                                              : std::nullopt);
}

// With no limit set, the answer is the whole screen rather than an empty rectangle.
void GetClipCursor(LPRECT rect) {
    Session* session = session_or_null();
    if (!session || !rect)
        return;
    auto clip = InputQueue::of(*session).cursor_clip();
    *rect = (clip ? *clip : WindowManager::of(*session).screen_rect()).to_api();
}

short ShowCursor(BOOL show) {
    Session* session = session_or_null();
    return session ? Cursors::of(*session).show(show != 0) : 0;
}

// Handle 0 is passed on as it is. Another handle must name a live image, or the current cursor
// stays and 0 comes back.
HCURSOR SetCursor(HCURSOR cursor) {
    Session* session = session_or_null();
    if (!session)
        return 0;
    if (cursor && !gdi::find_icon_image(*session, cursor))
        return 0;
    return Cursors::of(*session).set(cursor);
}

HCURSOR GetCursor(void) {
    Session* session = session_or_null();
    return session ? Cursors::of(*session).current() : 0;
}

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    return load_icon_or_cursor(instance, name, gdi::IconKind::Cursor);
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    return load_icon_or_cursor(instance, name, gdi::IconKind::Icon);
}

// Builds a bitmap from a packed DIB resource. Nothing is cached here, unlike icons and cursors:
// each successful call creates a bitmap of its own. A null instance gives 0.
HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name) {
    Session* session = session_or_null();
    if (!session || !name || !instance)
        return 0;
    auto bytes = find_resource(*session, instance, MAKEINTRESOURCE(2), name);
    if (!bytes || bytes->size() < sizeof(BITMAPCOREHEADER))
        return 0;
    const uint8_t* data = bytes->data();
    size_t size = bytes->size();
    DWORD header_size;
    // Copied rather than read through a cast pointer, because resource bytes need not be aligned.
    // The size check above ensures that these four bytes exist.
    std::memcpy(&header_size, data, 4);
    // A packed DIB: its header, its colour table, then the pixels. The colour table's length
    // depends on the header's kind; every length is checked against the resource's size.
    size_t table = 0;
    BITMAPINFOHEADER info{};
    if (header_size == sizeof(BITMAPINFOHEADER) && size >= sizeof(BITMAPINFOHEADER)) {
        std::memcpy(&info, data, sizeof(info));
        size_t colours = info.biClrUsed;
        // A count of zero stands for the full table of the depth: 4 bits give 16 colours, so 16 *
        // 4 = 64 bytes.
        if (colours == 0 && info.biBitCount <= 8)
            colours = size_t{1} << info.biBitCount;
        // Refusing larger counts before the multiplication keeps the table within 256 * 4 = 1024
        // bytes, so the sum below cannot overflow.
        if (colours > 256)
            return 0;
        table = colours * sizeof(RGBQUAD);
    } else if (header_size == sizeof(BITMAPCOREHEADER)) {
        // The older header has no colour count, so the depth alone decides. Entries are three
        // bytes: 8 bits give 256 * 3 = 768. Deeper bitmaps have no table.
        BITMAPCOREHEADER core{};
        std::memcpy(&core, data, sizeof(core));
        if (core.bcBitCount <= 8)
            table = (size_t{1} << core.bcBitCount) * sizeof(RGBTRIPLE);
    } else {
        return 0;
    }
    // The pixels start right after the table: a 40-byte header with 16 colours puts them at 40 +
    // 64 = 104. A resource that ends before that point is refused.
    if (header_size + table > size)
        return 0;
    // The screen's context is needed only while the bitmap is created, and is deleted whether or
    // not that succeeds.
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    if (!screen)
        return 0;
    HBITMAP bitmap = CreateDIBitmap(screen, reinterpret_cast<const BITMAPINFOHEADER*>(data),
                                    CBM_INIT, data + header_size + table,
                                    reinterpret_cast<const BITMAPINFO*>(data), DIB_RGB_COLORS);
    DeleteDC(screen);
    return bitmap;
}

// Without a session the answer is a fixed 500 milliseconds, so the caller still gets a usable
// interval.
UINT GetDoubleClickTime(void) {
    Session* session = session_or_null();
    return session ? InputQueue::of(*session).double_click_time() : 500;
}

void SetDoubleClickTime(UINT ms) {
    if (Session* session = session_or_null())
        InputQueue::of(*session).set_double_click_time(ms);
}

// Returns the setting from before the call, not the new one.
BOOL SwapMouseButton(BOOL swap) {
    Session* session = session_or_null();
    return session && InputQueue::of(*session).swap_buttons(swap != 0) ? TRUE : FALSE;
}

void CreateCaret(HWND hwnd, HBITMAP bitmap, short width, short height) {
    if (Session* session = session_or_null())
        Caret::of(*session).create(hwnd, bitmap, width, height);
}

void DestroyCaret(void) {
    if (Session* session = session_or_null())
        Caret::of(*session).destroy();
}

void HideCaret(HWND hwnd) {
    if (Session* session = session_or_null())
        Caret::of(*session).hide(hwnd);
}

void ShowCaret(HWND hwnd) {
    if (Session* session = session_or_null())
        Caret::of(*session).show(hwnd);
}

void SetCaretPos(short x, short y) {
    if (Session* session = session_or_null())
        Caret::of(*session).set_pos({x, y});
}

// Leaves the caller's point untouched when there is no session.
void GetCaretPos(LPPOINT point) {
    Session* session = session_or_null();
    if (!session || !point)
        return;
    Point p = Caret::of(*session).pos();
    point->x = static_cast<short>(p.x);
    point->y = static_cast<short>(p.y);
}

// Falls back to 530 milliseconds when no session exists.
UINT GetCaretBlinkTime(void) {
    Session* session = session_or_null();
    return session ? Caret::of(*session).blink_time() : 530;
}

void SetCaretBlinkTime(UINT ms) {
    if (Session* session = session_or_null())
        Caret::of(*session).set_blink_time(ms);
}
