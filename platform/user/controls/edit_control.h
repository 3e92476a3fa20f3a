// The state of one "EDIT" control. Its text lives in a movable block of the local heap of the
// instance that created the control (CreateWindow's hInstance), zero-terminated, as programs
// expect when they take the block with EM_GETHANDLE or lend their own with EM_SETHANDLE: the
// control frees only the block it holds when it is destroyed. A text the heap cannot hold is
// refused (EN_ERRSPACE) and the old one kept.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "user/controls/control_paint.h"
#include "user/controls/edit_lines.h"
#include "user/controls/scroll_bar.h"
#include "user/tab_stops.h"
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

    bool multiline() const { return (m_style & ES_MULTILINE) != 0; }

    const std::string& text();
    // Replaces the whole text (WM_SETTEXT); false when it does not fit the heap.
    bool set_text(const std::string& text);
    HLOCAL handle() const { return m_block; }
    // The text as the block holds it: with EM_FMTLINES on, a wrapped line ends in CR CR LF.
    std::string buffer_text();
    void set_soft_breaks(bool on);
    // EM_SETHANDLE: the control now shows and edits the block the program lent.
    void set_handle(HLOCAL block);

    const std::vector<EditLine>& lines();
    int line_count() { return static_cast<int>(lines().size()); }
    int line_from_char(int offset);
    int line_index(int line);
    int line_length(int offset);
    // EM_GETLINE: at most `capacity` characters of the line, without a terminator.
    int get_line(int line, char* buffer, int capacity);

    uint32_t sel_start() const { return std::min(m_anchor, m_caret); }
    uint32_t sel_end() const { return std::max(m_anchor, m_caret); }
    void set_selection(int start, int end);
    // Replaces the selection, as typing, pasting and EM_REPLACESEL do: what is put in is held to
    // the limit and, in a field that does not scroll, to what its width shows (EN_MAXTEXT tells
    // the parent of what was left out). Returns false when nothing could be put in.
    bool replace_selection(const std::string& text);
    bool can_undo() const { return m_undo.has_value(); }
    bool undo();
    void empty_undo() { m_undo.reset(); }
    bool modified() const { return m_modified; }
    void set_modified(bool modified) { m_modified = modified; }
    // EM_LIMITTEXT: 0 lifts the limit to all that a segment holds.
    void set_limit(uint16_t limit) { m_limit = limit ? limit : 0xFFFF; }
    void set_password_char(char c) {
        m_password = multiline() ? 0 : c;
        refresh();
    }
    char password_char() const { return m_password; }
    void set_read_only(bool on);
    // The edit field of a combo box: its WM_SETTEXT tells no one, and the keys that work the
    // list go to the combo box.
    void set_combo(HWND combo) { m_combo = combo; }
    HWND combo() const { return m_combo; }
    // EM_SETTABSTOPS: none for every 32 dialog units, one for that interval, or the stops.
    void set_tab_stops(const short* stops, int count);
    void set_font(HFONT font);
    HFONT font() const { return m_font; }

    void on_char(char c);
    void on_key(UINT vkey);
    void on_mouse_down(POINT client, bool extend);
    void on_mouse_move(POINT client);
    void on_double_click(POINT client);
    void copy();
    void cut();
    void paste();
    void clear();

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
    // The caret lives while the control has the focus, as tall as a line of its font.
    void set_focus_caret(bool on);
    // The metrics of the control's font, measured once for each font.
    const FontMetrics& metrics();
    bool store(const std::string& text);
    std::string formatted(const std::string& text);
    static std::string unformatted(std::string_view bytes);
    void notify(WORD code);
    void invalidate_lines() { m_lines_valid = false; }
    std::optional<int> wrap_width();
    // The pen position after `c` drawn at `x`: a tab moves to its stop.
    // It is called for every character the control measures, so it stays inline.
    int advance(int x, char c) {
        // Only a multi-line control expands its tabs.
        if (c == '\t' && multiline())
            return m_tabs.after(x);
        if (!m_measures)
            measure_font();
        return x + m_measures->widths[static_cast<unsigned char>(m_password ? m_password : c)];
    }
    int text_width(std::string_view text);
    void measure_font();
    void draw_run(HDC dc, int x, int y, std::string_view text, COLORREF color, int clip_left,
                  int clip_right);
    // Where a line starts on the screen, as its alignment and the scrolling put it.
    int line_left(const EditLine& line);
    uint32_t offset_at(POINT client);
    POINT position_of(uint32_t offset);
    void move_caret(uint32_t offset, bool extend);
    void scroll_to_caret();
    int visible_lines();
    void refresh();
    // Repaints the rows of lines [first, last] only (the last line's row runs to the bottom).
    void refresh_lines(int first, int last);
    // What decides where every line shows: a change that keeps it repaints only its lines.
    struct View {
        int lines;
        int first_line;
        int x_offset;
        bool operator==(const View&) const = default;
    };
    View view();
    void update_scroll_bars();

    HWND m_window;
    HWND m_combo = 0;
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
    // The font's metrics and character widths: the control measures its text with them.
    struct Measures {
        FontMetrics metrics;
        std::array<short, 256> widths{};
    };
    std::optional<Measures> m_measures;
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
    TabStops m_tabs{64};
    bool m_soft_breaks = false;
    ScrollState m_shown_vscroll{0, -1, -1};
    ScrollState m_shown_hscroll{0, -1, -1};
};

} // namespace w16::user
