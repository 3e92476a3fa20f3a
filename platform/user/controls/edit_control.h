// The state of one "EDIT" control. Its text lives in a movable block of the local heap of the
// instance that created the control (CreateWindow's hInstance), zero-terminated, as programs
// expect when they take the block with EM_GETHANDLE or lend their own with EM_SETHANDLE: the
// control frees only the block it holds when it is destroyed. A text the heap cannot hold is
// refused (EN_ERRSPACE) and the old one kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "user/controls/edit_lines.h"
#include "user/controls/scroll_bar.h"
#include "w16/api_dialogs.h"

namespace w16::user {

class EditControl {
public:
    EditControl(HWND window, DWORD style, HINSTANCE instance);
    ~EditControl();
    EditControl(const EditControl&) = delete;
    EditControl& operator=(const EditControl&) = delete;

    // Makes the first block; false when the heap has no room.
    bool create(const char* text);
    void destroy();

    HWND window() const { return m_window; }
    bool multiline() const { return (m_style & ES_MULTILINE) != 0; }

    // --- Text ---
    const std::string& text();
    // Replaces the whole text (WM_SETTEXT); false when it does not fit the heap.
    bool set_text(const std::string& text);
    HLOCAL handle() const { return m_block; }
    // The text as the block holds it: with EM_FMTLINES on, a wrapped line ends in CR CR LF.
    std::string buffer_text();
    void set_soft_breaks(bool on);
    // EM_SETHANDLE: the control now shows and edits the block the program lent.
    void set_handle(HLOCAL block);

    // --- Lines ---
    const std::vector<EditLine>& lines();
    int line_count() { return static_cast<int>(lines().size()); }
    int line_from_char(int offset);
    int line_index(int line);
    int line_length(int offset);
    // EM_GETLINE: at most `capacity` characters of the line, without a terminator.
    int get_line(int line, char* buffer, int capacity);

    // --- Selection and editing ---
    uint32_t sel_start() const { return std::min(m_anchor, m_caret); }
    uint32_t sel_end() const { return std::max(m_anchor, m_caret); }
    void set_selection(int start, int end);
    // Replaces the selection; `typed` input is held to the limit and, in a field that does not
    // scroll, to what its width shows. Returns false when nothing could be put in.
    bool replace_selection(const std::string& text, bool typed);
    bool can_undo() const { return m_undo.has_value(); }
    bool undo();
    void empty_undo() { m_undo.reset(); }
    bool modified() const { return m_modified; }
    void set_modified(bool modified) { m_modified = modified; }
    // EM_LIMITTEXT: 0 lifts the limit to all that a segment holds.
    void set_limit(uint16_t limit) { m_limit = limit ? limit : 0xFFFF; }
    void set_password_char(char c) { m_password = c; }
    char password_char() const { return m_password; }
    // EM_SETTABSTOPS: none for every 32 dialog units, one for that interval, or the stops.
    void set_tab_stops(const short* stops, int count);
    void set_font(HFONT font) {
        m_font = font;
        invalidate_lines();
    }
    HFONT font() const { return m_font; }

    // --- Input ---
    void on_char(char c);
    void on_key(UINT vkey);
    void on_mouse_down(POINT client, bool extend);
    void on_mouse_move(POINT client);
    void on_double_click(POINT client);
    void copy();
    void cut();
    void paste();
    void clear();

    // --- View ---
    RECT format_rect() const { return m_format; }
    void set_format_rect(const RECT& rect) {
        m_format = rect;
        invalidate_lines();
    }
    void reset_format_rect();
    int first_visible_line() const { return m_first_line; }
    void scroll_lines(int lines, int pixels);
    // WM_VSCROLL and WM_HSCROLL from the control's own scroll bars.
    void on_scroll(bool vertical, WORD code, short thumb);
    void paint(HDC dc);
    void set_focus(bool focused);
    void update_caret();

private:
    bool store(const std::string& text);
    std::string formatted(const std::string& text);
    static std::string unformatted(std::string_view bytes);
    void notify(WORD code);
    void invalidate_lines() { m_lines_valid = false; }
    std::optional<int> wrap_width();
    int text_width(std::string_view text);
    // Widths and drawing of a line's run with its tabs at the control's tab stops.
    int run_width(HDC dc, std::string_view text) const;
    void draw_run(HDC dc, int x, int y, std::string_view text, COLORREF color) const;
    int tab_stop_after(int x) const;
    std::string display_of(std::string_view text) const;
    uint32_t offset_at(POINT client);
    POINT position_of(uint32_t offset);
    void move_caret(uint32_t offset, bool extend);
    void scroll_to_caret();
    int visible_lines();
    void refresh();
    void update_scroll_bars();

    HWND m_window;
    DWORD m_style;
    HINSTANCE m_instance;
    HLOCAL m_block = 0;
    std::string m_text;
    std::vector<EditLine> m_lines;
    bool m_lines_valid = false;
    uint32_t m_anchor = 0;
    uint32_t m_caret = 0;
    uint32_t m_limit = 30000;
    bool m_modified = false;
    char m_password = 0;
    HFONT m_font = 0;
    RECT m_format{};
    int m_first_line = 0;
    int m_x_offset = 0;
    bool m_focused = false;
    bool m_selecting = false;
    struct Undo {
        std::string text;
        uint32_t anchor;
        uint32_t caret;
    };
    std::optional<Undo> m_undo;
    std::vector<int> m_tab_stops; // pixels
    bool m_soft_breaks = false;
    int m_tab_interval = 64;
    ScrollState m_shown_vscroll{0, -1, -1, true};
    ScrollState m_shown_hscroll{0, -1, -1, true};
};

} // namespace w16::user
