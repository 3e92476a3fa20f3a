// The API's system colours and metrics, DrawText, DrawFocusRect and WinHelp.
#include <cstring>
#include <string>
#include <vector>

#include "kernel/session.h"
#include "user/message_queue.h"
#include "user/non_client.h"
#include "user/painter.h"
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

struct Line {
    std::string text;   // without prefix marks
    int underline = -1; // the index of the character a '&' marks, or -1
};

short text_width(HDC hdc, const std::string& text) {
    if (text.empty())
        return 0;
    return static_cast<short>(
        LOWORD(GetTextExtent(hdc, text.c_str(), static_cast<short>(text.size()))));
}

std::string expand_tabs(HDC hdc, const std::string& text) {
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    int stop = std::max<int>(1, tm.tmAveCharWidth * 8);
    std::string out;
    for (char c : text) {
        if (c != '\t') {
            out += c;
            continue;
        }
        // Blanks up to the next tab stop.
        do
            out += ' ';
        while (text_width(hdc, out) % stop != 0 && out.size() < 4096);
    }
    return out;
}

Line strip_prefix(const std::string& text, bool prefixes) {
    Line line;
    if (!prefixes) {
        line.text = text;
        return line;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && line.underline < 0)
                line.underline = static_cast<int>(line.text.size());
        } else if (text[i] == '&') {
            continue;
        }
        line.text += text[i];
    }
    return line;
}

// Breaks text into lines: at CR, LF or CR LF, and with DT_WORDBREAK before the word that would
// pass the right edge (a word wider than the line stays whole on a line of its own).
std::vector<std::string> break_lines(HDC hdc, const std::string& text, UINT format, int width) {
    std::vector<std::string> raw;
    if (format & DT_SINGLELINE) {
        std::string one;
        for (char c : text)
            if (c != '\r' && c != '\n')
                one += c;
        raw.push_back(one);
    } else {
        std::string current;
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\r' || c == '\n') {
                raw.push_back(current);
                current.clear();
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
            } else {
                current += c;
            }
        }
        raw.push_back(current);
    }
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE))
        return raw;
    std::vector<std::string> out;
    bool prefixes = !(format & DT_NOPREFIX);
    for (const std::string& line : raw) {
        std::string current;
        size_t i = 0;
        while (i < line.size()) {
            size_t word_end = line.find(' ', i);
            if (word_end == std::string::npos)
                word_end = line.size();
            std::string word = line.substr(i, word_end - i);
            std::string candidate = current.empty() ? word : current + " " + word;
            if (!current.empty() &&
                text_width(hdc, strip_prefix(candidate, prefixes).text) > width) {
                out.push_back(current);
                current = word;
            } else {
                current = candidate;
            }
            i = word_end + 1;
        }
        out.push_back(current);
    }
    return out;
}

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
    Painter::of(*session).expose(ScreenRegion(WindowManager::of(*session).screen_rect()));
}

short GetSystemMetrics(short index) {
    Session* session = Session::current();
    return session ? static_cast<short>(system_metric(*session, index)) : 0;
}

short DrawText(HDC hdc, LPCSTR text, short count, LPRECT rect, UINT format) {
    if (!text || !rect)
        return 0;
    size_t length = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    std::string source(text, strnlen(text, length));
    if (format & DT_EXPANDTABS)
        source = expand_tabs(hdc, source);
    TEXTMETRIC tm{};
    if (!GetTextMetrics(hdc, &tm))
        return 0;
    int line_height = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    int width = rect->right - rect->left;
    bool prefixes = !(format & DT_NOPREFIX);
    std::vector<std::string> lines = break_lines(hdc, source, format, width);
    int total = line_height * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const std::string& line : lines)
            widest = std::max<int>(widest, text_width(hdc, strip_prefix(line, prefixes).text));
        rect->right = static_cast<short>(rect->left + widest);
        rect->bottom = static_cast<short>(rect->top + total);
        return static_cast<short>(total);
    }
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = (rect->top + rect->bottom - line_height) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - line_height;
    }
    short saved = 0;
    if (!(format & DT_NOCLIP)) {
        saved = SaveDC(hdc);
        IntersectClipRect(hdc, rect->left, rect->top, rect->right, rect->bottom);
    }
    for (const std::string& raw : lines) {
        Line line = strip_prefix(raw, prefixes);
        int w = text_width(hdc, line.text);
        int x = rect->left;
        if (format & DT_CENTER)
            x = (rect->left + rect->right - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        if (!line.text.empty())
            TextOut(hdc, static_cast<short>(x), static_cast<short>(y), line.text.c_str(),
                    static_cast<short>(line.text.size()));
        if (line.underline >= 0) {
            int before = text_width(hdc, line.text.substr(0, static_cast<size_t>(line.underline)));
            int char_width =
                text_width(hdc, line.text.substr(static_cast<size_t>(line.underline), 1));
            HBRUSH brush = CreateSolidBrush(GetTextColor(hdc));
            if (brush) {
                RECT bar{static_cast<short>(x + before), static_cast<short>(y + tm.tmAscent + 1),
                         static_cast<short>(x + before + char_width),
                         static_cast<short>(y + tm.tmAscent + 2)};
                FillRect(hdc, &bar, brush);
                DeleteObject(brush);
            }
        }
        y += line_height;
    }
    if (saved)
        RestoreDC(hdc, saved);
    return static_cast<short>(total);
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
