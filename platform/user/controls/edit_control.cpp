/*
 * Keeps an edit control's text, selection, layout and painting. m_text holds the text with hard
 * line breaks only, while a block in the creating instance's local heap holds the bytes a program
 * may see, with soft breaks if asked for. Keyboard and clipboard edits go through
 * replace_selection(), which checks the limits and calls store() to write both copies. Changes of
 * text, font, tabs or format rectangle drop the cached lines, and lines() rebuilds them on demand.
 * create() must come before editing, and destroy() gives the block back.
 */
#include "user/controls/edit_control.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "kernel/instance.h"
#include "kernel/loader.h"
#include "kernel/local_heaps.h"
#include "kernel/session.h"
#include "user/controls/control_paint.h"
#include "w16/api_kernel.h"
#include "w16/api_text.h"

namespace w16::user {

namespace {

// The data segment of the instance a handle names: a program's module handle, as
// GetModuleHandle gives it, names the program's running instance.
uint16_t data_segment_of(HINSTANCE instance) {
    // Without an instance the caller's own data segment is used.
    if (!instance)
        return current_data_segment();
    Session* session = Session::current();
    Instance* named = session ? Loader::of(*session).instance_of(instance) : nullptr;
    // A handle that names no running instance is itself taken as the data segment.
    return named ? named->data_segment() : instance;
}

// The calls below act on the creating instance's heap, whichever task runs them.
class InstanceHeap {
public:
    // Must be a named local that outlives the Local calls it covers, as the scope lasts as long as
    // this object.
    explicit InstanceHeap(HINSTANCE instance) : m_scope(data_segment_of(instance)) {}

private:
    DataSegmentScope m_scope;
};

// Bytes from 0xC0 up count as word characters whatever isalnum says. The casts matter because
// isalnum is undefined for a negative char.
bool is_word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
           static_cast<unsigned char>(c) >= 0xC0;
}

} // namespace

// ES_PASSWORD has no effect together with ES_MULTILINE. There is no heap block until create()
// runs.
EditControl::EditControl(HWND window, DWORD style, HINSTANCE instance)
    : m_window(window), m_style(style), m_instance(instance),
      m_password((style & ES_PASSWORD) && !(style & ES_MULTILINE) ? '*' : 0) {}

// Does not release the heap block; destroy() does that.
EditControl::~EditControl() = default;

// The format rectangle and tab stops are set first, because store() may have to lay the text out.
// Returns false when the block cannot be allocated or the text cannot be stored.
bool EditControl::create(const char* text) {
    reset_format_rect();
    // The default interval is 32 dialog units, each a quarter of the base width: with a base of 8
    // that is 32 * 8 / 4 = 64 pixels.
    m_tabs = TabStops(32 * std::max<int>(1, LOWORD(GetDialogBaseUnits())) / 4);
    InstanceHeap heap(m_instance);
    // One zeroed byte is already a valid empty string.
    m_block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, 1);
    if (!m_block)
        return false;
    return text && *text ? store(text) : true;
}

void EditControl::destroy() {
    if (!m_block)
        return;
    InstanceHeap heap(m_instance);
    LocalFree(m_block);
    // Cleared so that a second call does nothing.
    m_block = 0;
}

// On each failure EN_ERRSPACE goes to the parent and m_text keeps its old value. The selection is
// not adjusted here, so a caller that changes the text must set m_anchor and m_caret afterwards.
bool EditControl::store(const std::string& text) {
    std::string bytes_out = formatted(text);
    // A segment holds no more; the size is checked before the block is touched, so a text too
    // large leaves the old one whole.
    if (bytes_out.size() + 1 > 0xFFFF) {
        notify(EN_ERRSPACE);
        return false;
    }
    InstanceHeap heap(m_instance);
    HLOCAL grown = LocalReAlloc(m_block, static_cast<UINT>(bytes_out.size() + 1), LMEM_MOVEABLE);
    if (!grown) {
        notify(EN_ERRSPACE);
        return false;
    }
    // Reallocation may answer a different handle, so the new one is kept at once.
    m_block = grown;
    char* bytes = static_cast<char*>(LocalLock(m_block));
    if (!bytes) {
        notify(EN_ERRSPACE);
        return false;
    }
    std::memcpy(bytes, bytes_out.data(), bytes_out.size());
    bytes[bytes_out.size()] = 0;
    LocalUnlock(m_block);
    // Changed after the bytes are written, so the layout is not rebuilt from a text the block does
    // not hold.
    m_text = text;
    invalidate_lines();
    return true;
}

// If "aaa bbb" is split into pieces 0 to 4 and 4 to 7, the result is "aaa \r\r\nbbb". A piece with
// a hard break is copied up to its next offset and so brings its own "\r\n". Without soft breaks
// or wrapping the text comes back as it is.
std::string EditControl::formatted(const std::string& text) {
    if (!m_soft_breaks || !wrap_width())
        return text;
    auto pieces =
        split_edit_lines(text, wrap_width(), [this](int x, char c) { return advance(x, c); });
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const EditLine& piece = pieces[i];
        out.append(text, piece.start, piece.next - piece.start);
        // A line that ends where the next begins was wrapped: it gets the soft break.
        if (i + 1 < pieces.size() && piece.next == piece.start + piece.length)
            out += "\r\r\n";
    }
    return out;
}

// The reverse of formatted(): "ab\r\r\ncd" becomes "abcd", while a plain "\r\n" stays.
std::string EditControl::unformatted(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes.compare(i, 3, "\r\r\n") == 0) {
            // Two here and one from the loop skip the three bytes.
            i += 2;
            continue;
        }
        out += bytes[i];
    }
    return out;
}

// Built afresh from m_text; the heap block is not read.
std::string EditControl::buffer_text() {
    return formatted(m_text);
}

// Rewrites the block in the other form. m_text stays the same, so caret and selection offsets keep
// their meaning.
void EditControl::set_soft_breaks(bool on) {
    if (m_soft_breaks == on)
        return;
    m_soft_breaks = on;
    (void)store(m_text);
}

const std::string& EditControl::text() {
    return m_text;
}

// Replaces the whole text without consulting m_limit, which replace_selection() applies. If the
// text cannot be stored, selection, scroll position and undo stay as they were.
bool EditControl::set_text(const std::string& text) {
    if (!store(text))
        return false;
    m_anchor = m_caret = 0;
    m_first_line = 0;
    m_x_offset = 0;
    // The saved undo text and offsets belong to the text just replaced.
    m_undo.reset();
    m_modified = false;
    refresh();
    // A single-line field tells its parent of the new text; a multi-line control and a combo
    // box's field do not.
    if (!multiline() && !m_combo) {
        notify(EN_UPDATE);
        notify(EN_CHANGE);
    }
    return true;
}

void EditControl::set_font(HFONT font) {
    m_font = font;
    // Widths decide where lines wrap, so the measured font and the cached lines go together, and
    // both go before the caret is rebuilt from metrics().
    m_measures.reset();
    invalidate_lines();
    if (m_focused) {
        // The caret takes the new font's height.
        set_focus_caret(false);
        set_focus_caret(true);
    }
    refresh();
}

// The style lives in two places: m_style, which the editing methods test, and the window's own
// style, which other code reads. Both must change together.
void EditControl::set_read_only(bool on) {
    m_style = on ? (m_style | ES_READONLY) : (m_style & ~static_cast<DWORD>(ES_READONLY));
    DWORD style = static_cast<DWORD>(GetWindowLong(m_window, GWL_STYLE));
    SetWindowLong(m_window, GWL_STYLE,
                  static_cast<LONG>(on ? (style | ES_READONLY) : (style & ~ES_READONLY)));
}

// Takes over a block that a program filled itself. The block held before is not freed here. No
// notification is sent.
void EditControl::set_handle(HLOCAL block) {
    InstanceHeap heap(m_instance);
    const char* bytes = static_cast<const char*>(LocalLock(block));
    // A handle that names no block of the instance's heap is refused; the control keeps its own.
    if (!bytes)
        return;
    m_block = block;
    // The text ends at the first zero byte or, when there is none, at the end of the block. Soft
    // breaks are removed so that m_text holds hard breaks only.
    m_text = unformatted(std::string_view(bytes, strnlen(bytes, LocalSize(block))));
    LocalUnlock(block);
    invalidate_lines();
    m_anchor = m_caret = 0;
    m_first_line = 0;
    m_x_offset = 0;
    m_undo.reset();
    m_modified = false;
    refresh();
}

// No value means that lines are not wrapped: in a single-line field, or when the control scrolls
// sideways. Otherwise the width is at least 1, even for an empty format rectangle.
std::optional<int> EditControl::wrap_width() {
    if (!multiline() || (m_style & (ES_AUTOHSCROLL | WS_HSCROLL)))
        return std::nullopt;
    return std::max(1, m_format.right - m_format.left);
}

const FontMetrics& EditControl::metrics() {
    measure_font();
    return m_measures->metrics;
}

// Measures once and keeps the result until set_font() drops it. The widths of the 256 character
// codes are read in one call, and negative ones become 0 so that positions along a line do not run
// backwards.
void EditControl::measure_font() {
    if (m_measures)
        return;
    Measures measures;
    HDC dc = GetDC(m_window);
    // Without a font of its own the control is measured in the font that the window's DC comes
    // with.
    HGDIOBJ old = m_font ? SelectObject(dc, m_font) : 0;
    measures.metrics = font_metrics(dc);
    short widths[256]{};
    GetCharWidth(dc, 0, 255, widths);
    for (int c = 0; c < 256; ++c)
        measures.widths[c] = std::max<short>(0, widths[c]);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(m_window, dc);
    m_measures = measures;
}

// Counts from 0, and a tab's width depends on where it stands. For text with tabs the result is
// therefore right only if the text begins at the start of its line, which is why callers pass
// prefixes of a line.
int EditControl::text_width(std::string_view text) {
    int x = 0;
    for (char c : text)
        x = advance(x, c);
    return x;
}

void EditControl::set_tab_stops(const short* stops, int count) {
    // Tab stops come in dialog units of the system font; a single one sets the interval.
    int base = std::max<int>(1, LOWORD(GetDialogBaseUnits()));
    std::vector<short> pixels;
    // With a base of 8, a stop at 40 units lands at 40 * 8 / 4 = 80 pixels. A null array adds no
    // stops and leaves the default interval.
    for (int i = 0; stops && i < count; ++i)
        pixels.push_back(static_cast<short>(stops[i] * base / 4));
    std::sort(pixels.begin(), pixels.end());
    m_tabs = TabStops(static_cast<int>(pixels.size()), pixels.data(), 32 * base / 4);
    invalidate_lines();
    refresh();
}

// Gathers neighbouring visible characters into one TextOut call. A character that straddles an
// edge is drawn whole, so a caller that needs a sharp edge must also set a clip region, as paint()
// does for the selection.
void EditControl::draw_run(HDC dc, int x, int y, std::string_view text, COLORREF color,
                           int clip_left, int clip_right) {
    COLORREF old_color = SetTextColor(dc, color);
    short old_mode = SetBkMode(dc, TRANSPARENT);
    // Only the characters that reach into [clip_left, clip_right) are drawn: a long line costs
    // what its visible part costs.
    std::string shown;
    int piece_x = x, at = x;
    auto flush = [&] {
        if (!shown.empty())
            TextOut(dc, static_cast<short>(piece_x), static_cast<short>(y), shown.data(),
                    static_cast<short>(shown.size()));
        shown.clear();
    };
    for (char c : text) {
        int next = advance(at, c);
        bool tab = c == '\t' && multiline();
        // A tab draws nothing itself. It ends the current run, and the next character starts a new
        // one at its own position.
        if (tab || next <= clip_left) {
            flush();
        } else if (at >= clip_right) {
            break;
        } else {
            if (shown.empty())
                piece_x = at;
            shown += m_password ? m_password : c;
        }
        at = next;
    }
    flush();
    SetBkMode(dc, old_mode);
    SetTextColor(dc, old_color);
}

// The reference shows the cached layout, which is replaced after the text, font, tabs or format
// rectangle change, so do not hold an EditLine across an edit. offset_at() counts on at least one
// line, even for an empty text.
const std::vector<EditLine>& EditControl::lines() {
    if (!m_lines_valid) {
        if (multiline()) {
            std::optional<int> wrap = wrap_width();
            m_lines =
                split_edit_lines(m_text, wrap, [this](int x, char c) { return advance(x, c); });
        } else {
            // A single-line field is one line whatever it holds.
            m_lines = {
                {0, static_cast<uint32_t>(m_text.size()), static_cast<uint32_t>(m_text.size())}};
        }
        m_lines_valid = true;
    }
    return m_lines;
}

// A negative offset stands for the start of the selection.
int EditControl::line_from_char(int offset) {
    if (offset < 0)
        offset = static_cast<int>(sel_start());
    return static_cast<int>(edit_line_of(lines(), static_cast<uint32_t>(offset)));
}

// A negative line stands for the line with the caret; a line past the last gives -1.
int EditControl::line_index(int line) {
    if (line < 0)
        line = line_from_char(static_cast<int>(m_caret));
    const auto& all = lines();
    if (line >= static_cast<int>(all.size()))
        return -1;
    return static_cast<int>(all[line].start);
}

int EditControl::line_length(int offset) {
    const auto& all = lines();
    // With characters 3 to 5 of a ten-character line selected, 3 lie before and 10 - 5 = 5 after,
    // so the answer is 8.
    if (offset < 0) {
        // The characters of the selection's lines that are not selected.
        int first = line_from_char(static_cast<int>(sel_start()));
        int last = line_from_char(static_cast<int>(sel_end()));
        int before = static_cast<int>(sel_start() - all[first].start);
        int after =
            static_cast<int>(all[last].start + all[last].length) - static_cast<int>(sel_end());
        // The selection may end inside a line break, past the line's length, which would make the
        // second part negative.
        return before + std::max(0, after);
    }
    return static_cast<int>(all[line_from_char(offset)].length);
}

// Copies at most capacity characters and adds no terminating zero; the returned count is what
// tells the caller where the line ends. A single-line field ignores the line number.
int EditControl::get_line(int line, char* buffer, int capacity) {
    const auto& all = lines();
    if (!multiline())
        line = 0;
    if (line < 0 || line >= static_cast<int>(all.size()) || capacity <= 0 || !buffer)
        return 0;
    int count = std::min<int>(static_cast<int>(all[line].length), capacity);
    std::memcpy(buffer, m_text.data() + all[line].start, static_cast<size_t>(count));
    return count;
}

// A negative value means the end of the text, so (0, -1) selects everything with the caret at the
// end. Larger values are cut to the text's size.
void EditControl::set_selection(int start, int end) {
    uint32_t size = static_cast<uint32_t>(m_text.size());
    auto clamp = [size](int value) {
        return value < 0 ? size : std::min(static_cast<uint32_t>(value), size);
    };
    m_anchor = clamp(start);
    m_caret = clamp(end);
    scroll_to_caret();
    refresh();
}

// The input is adjusted and shortened step by step, then stored, and the result is false if
// nothing was changed. ES_READONLY is not tested here, so callers acting for the user must test it
// first.
bool EditControl::replace_selection(const std::string& input) {
    std::string insert = input;
    if (m_style & ES_UPPERCASE)
        std::transform(insert.begin(), insert.end(), insert.begin(), [](char c) {
            return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        });
    else if (m_style & ES_LOWERCASE)
        std::transform(insert.begin(), insert.end(), insert.begin(), [](char c) {
            return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        });
    if (!multiline()) {
        // A field has one line: a pasted line break ends what it takes.
        size_t cut = insert.find_first_of("\r\n");
        if (cut != std::string::npos)
            insert.resize(cut);
    }
    uint32_t start = sel_start(), end = sel_end();
    std::string result = m_text.substr(0, start) + insert + m_text.substr(end);
    // Deleting skips the limits, so a text that is already too long can still be shortened.
    if (!insert.empty()) {
        size_t kept = m_text.size() - (end - start);
        if (kept + insert.size() > m_limit) {
            // With 10 characters, 2 of them selected, and a limit of 12, 8 are kept and an insert
            // of 6 is cut to 4. The comparison keeps the unsigned subtraction from wrapping when
            // the kept text already exceeds the limit.
            insert.resize(m_limit > kept ? m_limit - kept : 0);
            result = m_text.substr(0, start) + insert + m_text.substr(end);
            notify(EN_MAXTEXT);
            // When a selection exists, it is still deleted even though nothing fits in its place.
            if (insert.empty() && start == end)
                return false;
        }
        if (!multiline() && !(m_style & ES_AUTOHSCROLL)) {
            // A field that does not scroll takes only what its width shows.
            int room = m_format.right - m_format.left -
                       text_width(std::string_view(m_text).substr(0, start)) -
                       text_width(std::string_view(m_text).substr(end));
            size_t fits = 0;
            // With room for 50 pixels and characters 20 wide, the sums are 20, 40 and 60, so two
            // characters fit.
            for (int used = 0; fits < insert.size(); ++fits) {
                used = advance(used, insert[fits]);
                if (used > room)
                    break;
            }
            if (fits < insert.size()) {
                insert.resize(fits);
                result = m_text.substr(0, start) + insert + m_text.substr(end);
                notify(EN_MAXTEXT);
                if (insert.empty() && start == end)
                    return false;
            }
        }
        if (multiline() && !(m_style & ES_AUTOVSCROLL) && !insert.empty()) {
            // A multi-line control that does not scroll down takes only the lines it shows.
            size_t shown = static_cast<size_t>(visible_lines());
            // The new text is laid out on trial, before anything is stored.
            auto grown = split_edit_lines(result, wrap_width(),
                                          [this](int x, char c) { return advance(x, c); });
            // Both tests are needed: a text already longer than the view can still be edited as
            // long as its line count does not grow. Unlike the limits above, this one refuses the
            // whole insert.
            if (grown.size() > shown && grown.size() > lines().size()) {
                notify(EN_MAXTEXT);
                return false;
            }
        }
    }
    // The undo copy, the view and the line numbers describe the old text, so they are taken before
    // store() replaces it.
    Undo undo{m_text, m_anchor, m_caret};
    View before = view();
    int first_changed = line_from_char(static_cast<int>(start));
    bool one_line = first_changed == line_from_char(static_cast<int>(end));
    if (!store(result))
        return false;
    // Set after the store has succeeded, so a failed edit keeps the earlier undo step.
    m_undo = std::move(undo);
    m_anchor = m_caret = start + static_cast<uint32_t>(insert.size());
    m_modified = true;
    notify(EN_UPDATE);
    scroll_to_caret();
    // A change inside one line, with the lines where they were, repaints that line; in a
    // control that wraps, the words after it may move, so the lines below repaint too.
    if (one_line && view() == before)
        refresh_lines(first_changed, wrap_width() ? line_count() - 1 : first_changed);
    else
        refresh();
    notify(EN_CHANGE);
    return true;
}

// One level deep: the present state becomes the new undo step, so undoing twice brings the text
// back.
bool EditControl::undo() {
    if (!m_undo)
        return false;
    Undo previous = std::move(*m_undo);
    Undo redo{m_text, m_anchor, m_caret};
    if (!store(previous.text)) {
        // The step was moved out of m_undo above and has to be put back when the text cannot be
        // stored.
        m_undo = std::move(previous);
        return false;
    }
    m_anchor = previous.anchor;
    m_caret = previous.caret;
    m_undo = std::move(redo);
    m_modified = true;
    refresh();
    notify(EN_CHANGE);
    return true;
}

// SendMessage returns after the parent has handled the message, so the parent's code runs in the
// middle of the calling method and may call back into the control. Without a parent nothing is
// sent.
void EditControl::notify(WORD code) {
    HWND parent = GetParent(m_window);
    if (parent)
        SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetWindowWord(m_window, GWW_ID)),
                    MAKELPARAM(m_window, code));
}

void EditControl::on_char(char c) {
    if (m_style & ES_READONLY)
        return;
    unsigned char u = static_cast<unsigned char>(c);
    if (u == 8) {
        // With nothing selected, the character before the caret is selected first and then
        // deleted. For "ab\r\n" with the caret at 4 the anchor goes to 2, taking the whole break.
        if (sel_start() == sel_end()) {
            if (m_caret == 0)
                return;
            // A line break goes as one.
            uint32_t back = (m_caret >= 2 && m_text.compare(m_caret - 2, 2, "\r\n") == 0) ? 2 : 1;
            m_anchor = m_caret - back;
        }
        replace_selection("");
        return;
    }
    if (u == '\r') {
        if (multiline())
            replace_selection("\r\n");
        return;
    }
    if (u == '\t') {
        if (multiline())
            replace_selection("\t");
        return;
    }
    // Other control codes are dropped, among them a bare '\n', since Enter has already put in both
    // characters of a break.
    if (u < 32)
        return;
    replace_selection(std::string(1, c));
}

// When extending, the anchor stays where it is and the selection runs between it and the new
// caret.
void EditControl::move_caret(uint32_t offset, bool extend) {
    View before = view();
    bool had_selection = sel_start() != sel_end();
    m_caret = std::min<uint32_t>(offset, static_cast<uint32_t>(m_text.size()));
    if (!extend)
        m_anchor = m_caret;
    scroll_to_caret();
    // A caret that moves over an unselected text changes nothing but itself.
    if (!had_selection && sel_start() == sel_end() && view() == before) {
        // This shortcut needs an empty selection both before and after, as a highlight that
        // appears or goes away must be repainted.
        update_caret();
        return;
    }
    refresh();
}

// The three values that place lines on the screen. Callers compare a copy from before a change
// with one from after it, to see whether a small repaint is enough.
EditControl::View EditControl::view() {
    return {line_count(), m_first_line, m_x_offset};
}

void EditControl::refresh_lines(int first, int last) {
    RECT client{};
    GetClientRect(m_window, &client);
    int height = metrics().height;
    RECT rows = client;
    rows.top = static_cast<short>(
        std::max<int>(client.top, m_format.top + (first - m_first_line) * height));
    // If the last line is included, the area runs to the bottom of the client area, so what lies
    // below the text is cleared too.
    if (last < line_count() - 1)
        rows.bottom = static_cast<short>(
            std::min<int>(client.bottom, m_format.top + (last + 1 - m_first_line) * height));
    if (rows.top < rows.bottom)
        InvalidateRect(m_window, &rows, TRUE);
    update_caret();
    update_scroll_bars();
}

void EditControl::on_key(UINT vkey) {
    // Return and Escape are passed on only while the list is dropped; otherwise they are handled
    // as in a plain field.
    if (m_combo) {
        // The keys that work a combo box's list go to the combo box.
        bool dropped = SendMessage(m_combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
        if (vkey == VK_UP || vkey == VK_DOWN || vkey == VK_PRIOR || vkey == VK_NEXT ||
            vkey == VK_F4 || (dropped && (vkey == VK_RETURN || vkey == VK_ESCAPE))) {
            SendMessage(m_combo, WM_KEYDOWN, vkey, 0);
            return;
        }
    }
    // GetKeyState sets the top bit while a key is down, which makes the short negative.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const auto& all = lines();
    int line = line_from_char(static_cast<int>(m_caret));
    switch (vkey) {
    case VK_LEFT:
        // Without Shift, a selection collapses to its left end and the caret does not step
        // further.
        if (!shift && sel_start() != sel_end())
            move_caret(sel_start(), false);
        else if (m_caret > 0)
            move_caret(m_caret -
                           ((m_caret >= 2 && m_text.compare(m_caret - 2, 2, "\r\n") == 0) ? 2 : 1),
                       shift);
        break;
    case VK_RIGHT:
        if (!shift && sel_start() != sel_end())
            move_caret(sel_end(), false);
        else if (m_caret < m_text.size())
            move_caret(m_caret + (m_text.compare(m_caret, 2, "\r\n") == 0 ? 2 : 1), shift);
        break;
    case VK_HOME:
        move_caret(ctrl ? 0 : all[line].start, shift);
        break;
    case VK_END:
        move_caret(ctrl ? static_cast<uint32_t>(m_text.size()) : all[line].start + all[line].length,
                   shift);
        break;
    case VK_UP:
    case VK_DOWN: {
        if (!multiline())
            break;
        int target = line + (vkey == VK_DOWN ? 1 : -1);
        if (target < 0 || target >= static_cast<int>(all.size()))
            break;
        // The column is counted in characters, not pixels, and cut to the target's length: from
        // column 12 to a line of 5 the caret lands at 5.
        uint32_t column = m_caret - all[line].start;
        move_caret(all[target].start + std::min(column, all[target].length), shift);
        break;
    }
    case VK_DELETE:
        if (m_style & ES_READONLY)
            break;
        if (shift) {
            cut();
            break;
        }
        if (sel_start() == sel_end()) {
            if (m_caret >= m_text.size())
                break;
            // Selects the next character, or a whole line break, for the deletion below.
            m_anchor = m_caret + (m_text.compare(m_caret, 2, "\r\n") == 0 ? 2 : 1);
        }
        replace_selection("");
        break;
    case VK_INSERT:
        if (ctrl)
            copy();
        else if (shift)
            paste();
        break;
    default:
        break;
    }
}

int EditControl::line_left(const EditLine& line) {
    UINT align = m_style & 0x3;
    if (align != ES_CENTER && align != ES_RIGHT)
        return m_format.left - m_x_offset;
    int width = text_width(std::string_view(m_text).substr(line.start, line.length));
    if (align == ES_CENTER)
        return m_format.left + (m_format.right - m_format.left - width) / 2;
    return m_format.right - width;
}

uint32_t EditControl::offset_at(POINT p) {
    const auto& all = lines();
    int height = std::max<int>(1, metrics().height);
    int line = multiline() ? m_first_line + (p.y - m_format.top) / height : 0;
    // Points above the first line or below the last count as on that line.
    line = std::clamp(line, 0, static_cast<int>(all.size()) - 1);
    const EditLine& l = all[line];
    // The character boundary nearest the point.
    int x = p.x - line_left(l);
    int at = 0;
    for (uint32_t i = 0; i < l.length; ++i) {
        int next = advance(at, m_text[l.start + i]);
        // For a character from 20 to 30, x = 24 gives the offset before it and x = 25 the one
        // after it.
        if (next > x)
            return l.start + ((x - at) * 2 < (next - at) ? i : i + 1);
        at = next;
    }
    return l.start + l.length;
}

// Gives the top left corner of the character's cell in client coordinates. It may lie outside the
// visible area when the text is scrolled.
POINT EditControl::position_of(uint32_t offset) {
    const auto& all = lines();
    const EditLine& line = all[edit_line_of(all, offset)];
    int index = static_cast<int>(&line - all.data());
    int x = text_width(std::string_view(m_text).substr(line.start, offset - line.start));
    return {static_cast<short>(line_left(line) + x),
            static_cast<short>(m_format.top + (index - m_first_line) * metrics().height)};
}

void EditControl::on_mouse_down(POINT client, bool extend) {
    m_selecting = true;
    move_caret(offset_at(client), extend);
}

void EditControl::on_mouse_move(POINT client) {
    // Dragging keeps the anchor from on_mouse_down() and moves the caret end of the selection.
    if (m_selecting)
        move_caret(offset_at(client), true);
}

// Grows the selection both ways from the clicked boundary: offset 5 in "foo bar" selects 4 to 7.
// Away from word characters it comes out empty.
void EditControl::on_double_click(POINT client) {
    uint32_t at = offset_at(client);
    uint32_t start = at, end = at;
    while (start > 0 && is_word_char(m_text[start - 1]))
        --start;
    while (end < m_text.size() && is_word_char(m_text[end]))
        ++end;
    m_anchor = start;
    m_caret = end;
    // Ends the drag begun by the first click, so that a small mouse movement does not change the
    // selected word.
    m_selecting = false;
    refresh();
}

void EditControl::copy() {
    // The characters of a password field are not put on the clipboard.
    if (sel_start() == sel_end() || m_password)
        return;
    std::string selected = m_text.substr(sel_start(), sel_end() - sel_start());
    if (!OpenClipboard(m_window))
        return;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, selected.size() + 1);
    if (block) {
        if (char* bytes = static_cast<char*>(GlobalLock(block))) {
            std::memcpy(bytes, selected.c_str(), selected.size() + 1);
            GlobalUnlock(block);
            // Emptied after the copy is ready, so a failed allocation leaves the earlier contents
            // in place.
            EmptyClipboard();
            // From here the clipboard owns the block, so it is freed only in the branch where it
            // was not handed over.
            SetClipboardData(CF_TEXT, block);
        } else {
            GlobalFree(block);
        }
    }
    CloseClipboard();
}

// A read-only control does not even copy here; copy() itself remains available to it.
void EditControl::cut() {
    if (m_style & ES_READONLY)
        return;
    copy();
    clear();
}

void EditControl::clear() {
    if (sel_start() != sel_end() && !(m_style & ES_READONLY))
        replace_selection("");
}

void EditControl::paste() {
    if (m_style & ES_READONLY || !OpenClipboard(m_window))
        return;
    std::string pasted;
    if (HANDLE block = GetClipboardData(CF_TEXT)) {
        if (const char* bytes = static_cast<const char*>(GlobalLock(block))) {
            // The block belongs to the clipboard, so its text is copied and the block is not
            // freed. Its size bounds the search for the terminating zero.
            pasted.assign(bytes, strnlen(bytes, GlobalSize(block)));
            GlobalUnlock(block);
        }
    }
    // Closed before the edit, because replace_selection() sends notifications and the parent's
    // code may want the clipboard itself.
    CloseClipboard();
    if (!pasted.empty())
        replace_selection(pasted);
}

// In a client area 100 wide, a bordered single-line field gets 2 to 98 and other controls 1 to 99.
// The right edge is kept from passing the left in a very narrow window. Cached lines go, since the
// wrap width may have changed.
void EditControl::reset_format_rect() {
    RECT client{};
    GetClientRect(m_window, &client);
    m_format = client;
    if (!(GetWindowLong(m_window, GWL_STYLE) & WS_BORDER) || multiline()) {
        m_format.left = static_cast<short>(m_format.left + 1);
        m_format.right = static_cast<short>(std::max<int>(m_format.left, m_format.right - 1));
    } else {
        m_format.left = static_cast<short>(m_format.left + 2);
        m_format.right = static_cast<short>(std::max<int>(m_format.left, m_format.right - 2));
    }
    invalidate_lines();
}

// Counts whole lines: 100 pixels at a height of 16 give 6. The answer is at least 1, so paging
// still moves in a control lower than one line.
int EditControl::visible_lines() {
    return std::max(1, (m_format.bottom - m_format.top) / std::max<int>(1, metrics().height));
}

// Both arguments are relative. The last line may be scrolled up to the top but no further.
void EditControl::scroll_lines(int count, int pixels) {
    int last = std::max(0, line_count() - 1);
    m_first_line = std::clamp(m_first_line + count, 0, last);
    m_x_offset = std::max(0, m_x_offset + pixels);
    refresh();
}

// Changes the scroll fields without repainting; callers do that afterwards.
void EditControl::scroll_to_caret() {
    int line = line_from_char(static_cast<int>(m_caret));
    if (multiline()) {
        int visible = visible_lines();
        if (line < m_first_line)
            m_first_line = line;
        else if (line >= m_first_line + visible)
            m_first_line = line - visible + 1;
    }
    const EditLine& l = lines()[line];
    int x = text_width(std::string_view(m_text).substr(l.start, m_caret - l.start));
    // Sideways the view jumps by an extra third, so that typing at the edge does not scroll at
    // each character. With a width of 90 and no offset, a caret at 120 gives 120 - 90 + 30 = 60.
    int width = m_format.right - m_format.left;
    if (x < m_x_offset)
        m_x_offset = std::max(0, x - width / 3);
    else if (x > m_x_offset + width)
        m_x_offset = x - width + width / 3;
}

void EditControl::refresh() {
    InvalidateRect(m_window, nullptr, TRUE);
    update_caret();
    update_scroll_bars();
}

// The values last shown are remembered, and a bar is touched only when they differ, so typing
// within a line does not redraw it. The range is set without redrawing because setting the
// position then draws both.
void EditControl::update_scroll_bars() {
    DWORD style = static_cast<DWORD>(GetWindowLong(m_window, GWL_STYLE));
    if (style & WS_VSCROLL) {
        short last = static_cast<short>(std::max(0, line_count() - 1));
        short first = static_cast<short>(m_first_line);
        if (last != m_shown_vscroll.maximum || first != m_shown_vscroll.position) {
            m_shown_vscroll = {0, last, first};
            SetScrollRange(m_window, SB_VERT, 0, last, FALSE);
            SetScrollPos(m_window, SB_VERT, first, TRUE);
        }
    }
    if (style & WS_HSCROLL) {
        // Scroll positions are 16-bit signed values, so a larger offset is shown at the end of the
        // bar.
        short offset = static_cast<short>(std::min(m_x_offset, 0x7FFF));
        if (offset != m_shown_hscroll.position) {
            m_shown_hscroll = {0, 0x7FFF, offset};
            SetScrollRange(m_window, SB_HORZ, 0, 0x7FFF, FALSE);
            SetScrollPos(m_window, SB_HORZ, offset, TRUE);
        }
    }
}

void EditControl::on_scroll(bool vertical, WORD code, short thumb) {
    int page_lines = visible_lines();
    int page_pixels = std::max(8, (m_format.right - m_format.left) / 2);
    int lines = 0, pixels = 0;
    switch (code) {
    case SB_LINEUP:
        lines = -1, pixels = -8;
        break;
    case SB_LINEDOWN:
        lines = 1, pixels = 8;
        break;
    case SB_PAGEUP:
        lines = -page_lines, pixels = -page_pixels;
        break;
    case SB_PAGEDOWN:
        lines = page_lines, pixels = page_pixels;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        lines = thumb - m_first_line;
        pixels = thumb - m_x_offset;
        break;
    default:
        return;
    }
    if (vertical)
        scroll_lines(lines, 0);
    else
        scroll_lines(0, pixels);
}

void EditControl::set_focus(bool focused) {
    // Set before the caret is made, because update_caret() does nothing without the focus.
    m_focused = focused;
    m_selecting = false;
    set_focus_caret(focused);
    notify(focused ? EN_SETFOCUS : EN_KILLFOCUS);
    // The highlight depends on the focus unless ES_NOHIDESEL is set, so the control is repainted
    // on both changes.
    InvalidateRect(m_window, nullptr, TRUE);
}

void EditControl::set_focus_caret(bool on) {
    if (!on) {
        DestroyCaret();
        return;
    }
    // A new caret is hidden, so it can be placed before ShowCaret makes it visible.
    CreateCaret(m_window, 0, 1, metrics().height);
    update_caret();
    ShowCaret(m_window);
}

void EditControl::update_caret() {
    // The caret is shared between windows, so a control without the focus must not move it.
    if (!m_focused)
        return;
    POINT p = position_of(m_caret);
    SetCaretPos(p.x, p.y);
}

// Draws the visible lines in the normal colour, then covers the selected part of each with a
// highlight and draws the text there again. The positions use the cached widths, so the font
// selected here must be the one measured.
void EditControl::paint(HDC dc) {
    RECT client{};
    GetClientRect(m_window, &client);
    fill_rect_sys(dc, client, COLOR_WINDOW);
    HGDIOBJ old = m_font ? SelectObject(dc, m_font) : 0;
    int height = metrics().height;
    const auto& all = lines();
    bool show_selection = m_focused || (m_style & ES_NOHIDESEL);
    COLORREF text_color =
        GetSysColor(IsWindowEnabled(m_window) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    int y = m_format.top;
    for (int i = m_first_line; i < static_cast<int>(all.size()) && y < m_format.bottom; ++i) {
        const EditLine& l = all[i];
        std::string_view shown = std::string_view(m_text).substr(l.start, l.length);
        int x = line_left(l);
        RECT row{m_format.left, static_cast<short>(y), m_format.right,
                 static_cast<short>(y + height)};
        draw_run(dc, x, row.top, shown, text_color, row.left, row.right);
        // The part of the selection on this line: a selection from 5 to 20 and a line from 10 to
        // 16 give 10 to 16. If they do not meet, from is not below to and no highlight is drawn.
        uint32_t from = std::max(sel_start(), l.start),
                 to = std::min(sel_end(), l.start + l.length);
        if (show_selection && from < to) {
            int left = x + text_width(shown.substr(0, from - l.start));
            int right = x + text_width(shown.substr(0, to - l.start));
            // The highlight may reach one pixel past the format rectangle on either side, but not
            // further.
            RECT highlight{static_cast<short>(std::max<int>(left, row.left - 1)), row.top,
                           static_cast<short>(std::min<int>(right, row.right + 1)), row.bottom};
            fill_rect_sys(dc, highlight, COLOR_HIGHLIGHT);
            // The line again in the highlight colour, seen only through the selection, so that
            // its tabs fall where they fell.
            short saved = SaveDC(dc);
            IntersectClipRect(dc, highlight.left, highlight.top, highlight.right, highlight.bottom);
            draw_run(dc, x, row.top, shown, GetSysColor(COLOR_HIGHLIGHTTEXT), highlight.left,
                     highlight.right);
            RestoreDC(dc, saved);
        }
        y += height;
    }
    if (old)
        SelectObject(dc, old);
}

} // namespace w16::user
