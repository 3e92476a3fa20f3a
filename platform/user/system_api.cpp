// The API's system colours and metrics, DrawFocusRect, WinHelp and ExitWindows.
#include <cstring>
#include <string>
#include <vector>

#include "kernel/session.h"
#include "kernel/task.h"
#include "user/messenger.h"
#include "user/non_client.h"
#include "user/window_regions.h"
#include "user/session_end.h"
#include "user/system_metrics.h"
#include "user/window_manager.h"
#include "w16/api_gdi.h"
#include "w16/api_modules.h"
#include "w16/api_text.h"
#include "w16/api_user.h"

using namespace w16;
using namespace w16::user;

namespace {

// The help viewer's window class (WINHELP.EXE).
constexpr const char* kHelpViewerClass = "HelpViewer";

} // namespace

COLORREF GetSysColor(short index) {
    Session* session = Session::current();
    return session ? SystemColors::of(*session).get(index) : 0;
}

void SetSysColors(short count, const short* elements, const COLORREF* colors) {
    Session* session = Session::current();
    if (!session || !elements || !colors || count <= 0)
        return;
    SystemColors& table = SystemColors::of(*session);
    for (short i = 0; i < count; ++i)
        table.set(elements[i], colors[i]);
    // Every window hears of it and the whole screen repaints in the new colours.
    Messenger::of(*session).broadcast_post(WM_SYSCOLORCHANGE, 0, 0);
    WindowRegions::of(*session).expose(ScreenRegion(WindowManager::of(*session).screen_rect()));
}

short GetSystemMetrics(short index) {
    Session* session = Session::current();
    return session ? static_cast<short>(system_metric(*session, index)) : 0;
}

void DrawFocusRect(HDC hdc, const RECT* rect) {
    if (!rect)
        return;
    // A dotted frame drawn with XOR, so that drawing it twice removes it.
    for (short x = rect->left; x < rect->right; x += 2) {
        PatBlt(hdc, x, rect->top, 1, 1, 0x00550009);
        PatBlt(hdc, x, static_cast<short>(rect->bottom - 1), 1, 1, 0x00550009);
    }
    for (short y = static_cast<short>(rect->top + 2); y < rect->bottom - 1; y += 2) {
        PatBlt(hdc, rect->left, y, 1, 1, 0x00550009);
        PatBlt(hdc, static_cast<short>(rect->right - 1), y, 1, 1, 0x00550009);
    }
}

BOOL WinHelp(HWND, LPCSTR file, UINT command, DWORD data) {
    if (command == HELP_QUIT) {
        // The viewer is told to close rather than started.
        Session* session = Session::current();
        if (!session)
            return FALSE;
        for (Window* w : WindowManager::of(*session).top_level_windows())
            if (w->window_class().name == kHelpViewerClass)
                post_message(*w, WM_CLOSE, 0, 0);
        return TRUE;
    }
    if (!file || IS_INTRESOURCE(file))
        return FALSE;
    // WINHELP.EXE -c<command> [-d<data>] <file>: the command and its data as decimal numbers,
    // the help file last, as the viewer parses it.
    std::string line = "WINHELP.EXE -c" + std::to_string(command);
    // A keyword cannot travel in the 32-bit data here; the numeric commands carry theirs.
    if (command == HELP_CONTEXT || command == HELP_SETINDEX || command == HELP_CONTEXTPOPUP)
        line += " -d" + std::to_string(data);
    line += " ";
    line += file;
    return WinExec(line.c_str(), SW_SHOWNORMAL) > 31 ? TRUE : FALSE;
}

BOOL ExitWindows(DWORD, UINT) {
    // The question goes to other tasks' windows, which only a task can wait for.
    Session* session = Session::current();
    if (!session || !Task::current())
        return FALSE;
    return SessionEnd::of(*session).exit_windows() ? TRUE : FALSE;
}

namespace w16::user {

void paint_text(HDC hdc, const Rect& rect, const std::string& text, COLORREF color, UINT format) {
    if (text.empty() || rect.empty())
        return;
    COLORREF old_color = SetTextColor(hdc, color);
    short old_mode = SetBkMode(hdc, 1 /* TRANSPARENT */);
    RECT r = rect.to_api();
    DrawText(hdc, text.c_str(), static_cast<short>(text.size()), &r, format);
    SetBkMode(hdc, old_mode);
    SetTextColor(hdc, old_color);
}

} // namespace w16::user
