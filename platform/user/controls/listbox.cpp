/*
 * Holds a list's items with its selection, caret and scroll position, changes them on request or
 * by mouse and keyboard, and paints them. Style bits choose how it works: one selected index or a
 * flag on each item, strings or bare values, one shared height or a height per item. Changes to
 * the items or the selection end in refresh, which brings the scroll bars up to date and
 * invalidates the window, and paint later draws from the stored state. The input methods do not
 * notify anyone; they return a bool about the selection, and notify is a separate call.
 */
#include "user/controls/listbox.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "dos.h"
#include "user/controls/control_paint.h"
#include "w16/api_files.h"
#include "w16/api_kernel.h"

namespace w16::user {

namespace {

// Works like strcmp but ignores case, through the same lstrcmpi that an exact find uses, so
// sorting and matching agree on which texts are equal.
int compare_nocase(const std::string& a, const std::string& b) {
    return lstrcmpi(a.c_str(), b.c_str());
}

// An empty prefix matches any text, and a text shorter than the prefix never matches.
bool starts_with_nocase(const std::string& text, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        // The casts matter: tolower is undefined for a negative value, which a plain char above
        // 0x7F can be.
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

} // namespace

ListBox::ListBox(HWND window, DWORD style) : m_window(window), m_style(style) {}

bool ListBox::has_strings() const {
    // Owner-drawn lists without LBS_HASSTRINGS keep the caller's value in `data` and leave `text`
    // empty; other lists keep a copy of the text.
    return !(m_style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) || (m_style & LBS_HASSTRINGS);
}

bool ListBox::multiple() const {
    return (m_style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// Only works out the position, then leaves storing, measuring and limits to insert. The item built
// here serves as the search key for a sorted list.
LRESULT ListBox::add(const char* text, uintptr_t data) {
    Item item;
    if (has_strings())
        item.text = text ? text : "";
    else
        item.data = reinterpret_cast<uintptr_t>(text);
    (void)data;
    int index = count();
    if ((m_style & LBS_SORT) && has_strings()) {
        // Lands after equal texts, so they keep the order they came in: adding "b" to "a", "B",
        // "c" gives index 2. The search needs a list already in order, which insert does not check
        // when given an index.
        auto at = std::upper_bound(
            m_items.begin(), m_items.end(), item,
            [](const Item& a, const Item& b) { return compare_nocase(a.text, b.text) < 0; });
        index = static_cast<int>(at - m_items.begin());
    }
    return insert(index, text, 0);
}

LRESULT ListBox::insert(int index, const char* text, uintptr_t) {
    // -1 means append. An index equal to the count is accepted too and does the same.
    if (index == -1)
        index = count();
    if (index < 0 || index > count())
        return LB_ERR;
    // With at most 0x7FFF items the highest index is 32766, which fits the 16-bit values that
    // selected_items writes.
    if (m_items.size() >= 0x7FFF)
        return LB_ERRSPACE;
    Item item;
    if (has_strings())
        item.text = text ? text : "";
    else
        item.data = reinterpret_cast<uintptr_t>(text);
    item.height = m_item_height;
    if (variable()) {
        // Each item of a variable list is measured by the owner as it comes in.
        MEASUREITEMSTRUCT measure{ODT_LISTBOX,
                                  static_cast<UINT>(GetWindowWord(m_window, GWW_ID)),
                                  static_cast<UINT>(index),
                                  0,
                                  static_cast<UINT>(m_item_height),
                                  static_cast<DWORD>(item.data)};
        // The owner answers by changing itemHeight inside the structure. With no window to ask,
        // the list's own height stays in it.
        if (HWND parent = m_notify_target ? m_notify_target : GetParent(m_window))
            SendMessage(parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
        // At least one pixel, so that each item takes up some room when positions are added up.
        item.height = std::max<int>(1, static_cast<int>(measure.itemHeight));
    }
    m_items.insert(m_items.begin() + index, std::move(item));
    // The selection stays with its item: with item 2 selected, an insert at 1 makes it 3. An empty
    // selection of -1 is below any valid index and stays put.
    if (m_current >= index)
        ++m_current;
    refresh();
    return index;
}

// Answers how many items are left, or LB_ERR for an index outside the list.
LRESULT ListBox::remove(int index) {
    if (index < 0 || index >= count())
        return LB_ERR;
    m_items.erase(m_items.begin() + index);
    // Removing the selected item leaves nothing selected. Removing one before it moves the index
    // down so that it still names the same item.
    if (m_current == index)
        m_current = -1;
    else if (m_current > index)
        --m_current;
    // Caret and top are pulled back onto the last item, or to 0 when the list has become empty;
    // the inner max keeps the bound from being -1.
    m_caret = std::min(m_caret, std::max(0, count() - 1));
    m_top = std::min(m_top, std::max(0, count() - 1));
    refresh();
    return count();
}

void ListBox::reset() {
    m_items.clear();
    m_current = -1;
    m_caret = 0;
    m_top = 0;
    refresh();
}

const std::string* ListBox::item_text(int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    // Points into the list's own storage, so it must not be kept across an insert, a remove or a
    // reset.
    return &m_items[index].text;
}

// `out` needs room for text_length(index) + 1 bytes, as the closing zero is copied but not counted
// in the answer. A list without strings writes the four bytes of the item's value instead.
LRESULT ListBox::text(int index, char* out) const {
    if (index < 0 || index >= count() || !out)
        return LB_ERR;
    if (!has_strings()) {
        std::memcpy(out, &m_items[index].data, sizeof(DWORD));
        return sizeof(DWORD);
    }
    const std::string& t = m_items[index].text;
    std::memcpy(out, t.c_str(), t.size() + 1);
    return static_cast<LRESULT>(t.size());
}

LRESULT ListBox::text_length(int index) const {
    if (index < 0 || index >= count())
        return LB_ERR;
    return has_strings() ? static_cast<LRESULT>(m_items[index].text.size()) : sizeof(DWORD);
}

LRESULT ListBox::data(int index) const {
    if (index < 0 || index >= count())
        return LB_ERR;
    return static_cast<LRESULT>(m_items[index].data);
}

LRESULT ListBox::set_data(int index, uintptr_t data) {
    if (index < 0 || index >= count())
        return LB_ERR;
    // In a list without strings this is the field insert filled from its text argument, so the
    // item itself is replaced. Nothing is redrawn.
    m_items[index].data = data;
    return TRUE;
}

// Answers the index of the last entry added, or LB_ERR when nothing matched. In a sorted list that
// need not be the end of the list.
LRESULT ListBox::add_directory(UINT attributes, const char* pattern) {
    if (!pattern || !has_strings())
        return LB_ERR;
    LRESULT last = LB_ERR;
    // DOS hands out normal files always; hidden, system and directory entries when asked.
    unsigned short search = static_cast<unsigned short>(
        attributes & (DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_DIRECTORY | DDL_ARCHIVE));
    find_t entry{};
    for (unsigned short rc = _dos_findfirst(pattern, search, &entry); rc == 0;
         rc = _dos_findnext(&entry)) {
        bool directory = (entry.attrib & _A_SUBDIR) != 0;
        std::string name = entry.name;
        if (directory) {
            // The entry for the directory itself is dropped, but ".." passes and shows as "[..]".
            if (!(attributes & DDL_DIRECTORY) || name == ".")
                continue;
            name = "[" + name + "]";
        } else if (attributes & DDL_EXCLUSIVE) {
            // Only the kinds asked for: a file must carry one of the asked attributes.
            UINT kinds = attributes & (DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE);
            // A file with none of the asked attributes is left out. Directories took the branch
            // above and do not come through this test.
            if (!(entry.attrib & kinds))
                continue;
        }
        LRESULT index = add(name.c_str(), 0);
        // A full list ends the whole listing with insert's error; the entries added so far stay.
        if (index < 0)
            return index;
        last = index;
    }
    if (attributes & DDL_DRIVES) {
        for (short drive = 0; drive < 26; ++drive) {
            // A type of 0 means there is no such drive. Numbers count from 0 for A, so drive 2 is
            // listed as "[-c-]".
            if (!GetDriveType(drive))
                continue;
            std::string name = "[-";
            name += static_cast<char>('a' + drive);
            name += "-]";
            LRESULT index = add(name.c_str(), 0);
            if (index < 0)
                return index;
            last = index;
        }
    }
    return last;
}

LRESULT ListBox::find(int after, const char* text, bool exact) const {
    if (!text || m_items.empty())
        return LB_ERR;
    int n = count();
    // The search starts behind `after`, wraps around and tries `after` itself last: with 5 items
    // and after = 3 the order is 4, 0, 1, 2, 3. A value outside the list starts at item 0.
    int start = after < 0 || after >= n ? 0 : after + 1;
    for (int i = 0; i < n; ++i) {
        int index = (start + i) % n;
        const std::string& t = m_items[index].text;
        bool match = exact ? lstrcmpi(t.c_str(), text) == 0 : starts_with_nocase(t, text);
        if (match)
            return index;
    }
    return LB_ERR;
}

// An index outside the list clears the selection just as -1 does. Both answer LB_ERR even though
// the clearing took place.
LRESULT ListBox::set_current(int index) {
    if (multiple())
        return LB_ERR;
    if (index < -1 || index >= count())
        index = -1;
    m_current = index;
    if (index >= 0) {
        m_caret = index;
        ensure_visible(index);
    }
    refresh();
    return index < 0 ? LB_ERR : index;
}

LRESULT ListBox::selected(int index) const {
    if (index < 0 || index >= count())
        return LB_ERR;
    // m_current has a meaning only in a single-selection list; a multiple one keeps a flag on each
    // item.
    return multiple() ? m_items[index].selected : index == m_current;
}

LRESULT ListBox::set_selected(int index, bool on) {
    if (!multiple())
        return LB_ERR;
    // -1 addresses the whole list and leaves the caret where it is, while a single index takes the
    // caret along.
    if (index == -1) {
        for (Item& item : m_items)
            item.selected = on;
    } else if (index < 0 || index >= count()) {
        return LB_ERR;
    } else {
        m_items[index].selected = on;
        m_caret = index;
    }
    refresh();
    return 0;
}

LRESULT ListBox::selected_count() const {
    if (!multiple())
        return LB_ERR;
    return std::count_if(m_items.begin(), m_items.end(), [](const Item& i) { return i.selected; });
}

LRESULT ListBox::selected_items(int capacity, short* out) const {
    if (!multiple() || !out)
        return LB_ERR;
    int n = 0;
    // Stops at the caller's capacity, so the answer may be smaller than selected_count.
    for (int i = 0; i < count() && n < capacity; ++i) {
        if (m_items[i].selected)
            out[n++] = static_cast<short>(i);
    }
    return n;
}

LRESULT ListBox::select_range(int first, int last, bool on) {
    if (!multiple())
        return LB_ERR;
    // The bounds come in either order; the range ends at the last item.
    if (first > last)
        std::swap(first, last);
    for (int i = first; i <= last && i < count(); ++i)
        m_items[i].selected = on;
    refresh();
    return 0;
}

void ListBox::set_top(int index) {
    // Any item may be put on top, even the last one with empty room below it; an empty list gives
    // 0.
    m_top = std::clamp(index, 0, std::max(0, count() - 1));
    refresh();
}

void ListBox::set_item_height(int height) {
    // visible_count and item_at divide by this height, so it must not reach 0.
    m_item_height = std::max(1, height);
    refresh();
}

void ListBox::set_font(HFONT font) {
    m_font = font;
    HDC dc = GetDC(m_window);
    // The metrics are those of the font selected in the DC; with no font set, the DC's default
    // font is measured. The old font goes back in before the DC is released.
    HGDIOBJ old = font ? SelectObject(dc, font) : 0;
    m_item_height = std::max<int>(1, font_metrics(dc).height);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(m_window, dc);
    if (owner_drawn()) {
        // The owner says how tall its items are.
        MEASUREITEMSTRUCT measure{ODT_LISTBOX,
                                  static_cast<UINT>(GetWindowWord(m_window, GWW_ID)),
                                  0,
                                  0,
                                  static_cast<UINT>(m_item_height),
                                  0};
        if (HWND parent = m_notify_target ? m_notify_target : GetParent(m_window))
            SendMessage(parent, WM_MEASUREITEM, measure.CtlID, reinterpret_cast<LPARAM>(&measure));
        // Items already in a variable list keep their own heights; this one is the starting value
        // for items inserted later.
        m_item_height = std::max<int>(1, static_cast<int>(measure.itemHeight));
    }
    refresh();
}

bool ListBox::owner_drawn() const {
    return (m_style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
}

int ListBox::height_of(int index) const {
    // An index outside a variable list falls back to the list's height, so callers need not check
    // the index first.
    if (variable() && index >= 0 && index < count())
        return std::max(1, m_items[index].height);
    return m_item_height;
}

LRESULT ListBox::item_height_of(int index) const {
    // An empty variable list answers the height a new item starts from.
    if (variable() && count() > 0 && (index < 0 || index >= count()))
        return LB_ERR;
    return height_of(index);
}

LRESULT ListBox::set_item_height_of(int index, int height) {
    if (height <= 0 || height > 255)
        return LB_ERR;
    // A list with one shared height ignores the index and changes the height for all items; a
    // variable one changes only the item named.
    if (!variable()) {
        set_item_height(height);
        return 0;
    }
    if (index < 0 || index >= count())
        return LB_ERR;
    m_items[index].height = height;
    refresh();
    return 0;
}

// Counts the items that fit whole, but at least one, so that a page key moves even in a tiny
// window. A room of 100 with a height of 30 gives 3.
int ListBox::visible_count() const {
    RECT client{};
    GetClientRect(m_window, &client);
    int room = client.bottom - client.top;
    if (!variable())
        return std::max(1, room / m_item_height);
    int shown = 0;
    // Counted from the top item down, so the answer changes with scrolling: heights 20, 30 and 40
    // in a room of 60 give 2.
    for (int i = m_top, y = 0; i < count() && y + height_of(i) <= room; ++i, ++shown)
        y += height_of(i);
    return std::max(1, shown);
}

// Rows are measured from the top item, so an item scrolled off above gets a negative position:
// with top 3 and height 16, item 1 starts at -32.
RECT ListBox::item_rect(int index) const {
    RECT client{};
    GetClientRect(m_window, &client);
    int y = 0;
    if (!variable()) {
        y = (index - m_top) * m_item_height;
    } else if (index >= m_top) {
        for (int i = m_top; i < index; ++i)
            y += height_of(i);
    } else {
        for (int i = index; i < m_top; ++i)
            y -= height_of(i);
    }
    return {client.left, static_cast<short>(y), client.right,
            static_cast<short>(y + height_of(index))};
}

int ListBox::item_at(POINT p) const {
    // Needed because division rounds toward zero: -5 / 16 is 0 and would hit the top item.
    if (p.y < 0)
        return -1;
    if (!variable()) {
        int index = m_top + p.y / m_item_height;
        return index < count() ? index : -1;
    }
    for (int i = m_top, y = 0; i < count(); ++i) {
        y += height_of(i);
        // The bottom edge belongs to the next item, matching the rectangles item_rect gives.
        if (p.y < y)
            return i;
    }
    return -1;
}

void ListBox::ensure_visible(int index) {
    // Scrolls no further than needed. With top 0 and 5 items visible, item 7 makes the top 3, so
    // it becomes the last row. Redrawing is left to the caller.
    if (index < m_top)
        m_top = index;
    else if (index >= m_top + visible_count())
        m_top = index - visible_count() + 1;
    m_top = std::max(0, m_top);
}

void ListBox::notify(short code) {
    // A separate notify target is told even without LBS_NOTIFY; the parent is told only with it.
    if (!(m_style & LBS_NOTIFY) && !m_notify_target)
        return;
    HWND target = m_notify_target ? m_notify_target : GetParent(m_window);
    if (target)
        SendMessage(target, WM_COMMAND, static_cast<WPARAM>(GetWindowWord(m_window, GWW_ID)),
                    MAKELPARAM(m_window, static_cast<WORD>(code)));
}

bool ListBox::click(POINT p, bool shift, bool ctrl) {
    int index = item_at(p);
    // A click below the last item changes nothing, not even the caret.
    if (index < 0)
        return false;
    m_caret = index;
    if (!multiple()) {
        bool changed = m_current != index;
        m_current = index;
        refresh();
        return changed;
    }
    // A plain click in an extended list drops the other selections. With Shift or Ctrl, or in a
    // list that is only LBS_MULTIPLESEL, the click flips the one item.
    if ((m_style & LBS_EXTENDEDSEL) && !ctrl && !shift) {
        for (Item& item : m_items)
            item.selected = false;
        m_items[index].selected = true;
    } else {
        m_items[index].selected = !m_items[index].selected;
    }
    refresh();
    return true;
}

bool ListBox::key(UINT vkey) {
    if (m_items.empty())
        return false;
    // A multiple list moves from the caret, a single one from its selection, with no selection
    // counting as item 0.
    int from = multiple() ? m_caret : std::max(0, m_current);
    int to = from;
    switch (vkey) {
    case VK_UP:
        to = from - 1;
        break;
    case VK_DOWN:
        // With nothing selected, Down picks item 0 rather than stepping past it to item 1.
        to = m_current < 0 && !multiple() ? 0 : from + 1;
        break;
    case VK_PRIOR:
        to = from - visible_count();
        break;
    case VK_NEXT:
        to = from + visible_count();
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = count() - 1;
        break;
    case VK_SPACE:
        if (multiple()) {
            m_items[m_caret].selected = !m_items[m_caret].selected;
            refresh();
            return true;
        }
        return false;
    default:
        return false;
    }
    // Moves past either end stop there, so Up on item 0 stays on it and reports no change.
    to = std::clamp(to, 0, count() - 1);
    m_caret = to;
    ensure_visible(to);
    // In a multiple list these keys move only the caret; flags change with the space bar.
    if (multiple()) {
        refresh();
        return false;
    }
    bool changed = m_current != to;
    m_current = to;
    refresh();
    return changed;
}

bool ListBox::character(char c) {
    char prefix[2] = {c, 0};
    // Searching begins after the current item, so repeating a letter walks through its matches: in
    // "apple", "avocado", "banana" with item 0 current, "a" goes to 1 and then back to 0.
    LRESULT index = find(multiple() ? m_caret : m_current, prefix, false);
    if (index < 0)
        return false;
    m_caret = static_cast<int>(index);
    ensure_visible(m_caret);
    if (multiple()) {
        refresh();
        return false;
    }
    bool changed = m_current != index;
    m_current = static_cast<int>(index);
    refresh();
    return changed;
}

void ListBox::refresh() {
    // Scroll state comes first, because it may pull m_left back into range before the repaint uses
    // it.
    update_scroll();
    InvalidateRect(m_window, nullptr, TRUE);
}

void ListBox::set_extent(int pixels) {
    // The upper bound keeps the scroll range within the 16-bit values that the scroll bar calls
    // take.
    m_extent = std::clamp(pixels, 0, 0x7FFF);
    refresh();
}

void ListBox::set_left(int pixels) {
    // Stored as given; with WS_HSCROLL, update_scroll then limits it to the range.
    m_left = pixels;
    refresh();
}

void ListBox::update_scroll() {
    if (m_style & WS_HSCROLL) {
        // The bar comes and goes with the need for it; its room is the client area's.
        RECT client{};
        GetClientRect(m_window, &client);
        // How far the content can move: an extent of 500 in a client width of 200 leaves 300, and
        // 0 means it all fits.
        int range = std::max(0, m_extent - (client.right - client.left));
        // Asks the window whether the bar stands now, while m_style only tells that the list may
        // have one. ShowScrollBar is then called only on a change.
        bool shown = (GetWindowLong(m_window, GWL_STYLE) & WS_HSCROLL) != 0;
        if (shown != (range > 0))
            ShowScrollBar(m_window, SB_HORZ, range > 0);
        m_left = std::clamp(m_left, 0, range);
        if (range > 0) {
            SetScrollRange(m_window, SB_HORZ, 0, static_cast<short>(range), FALSE);
            SetScrollPos(m_window, SB_HORZ, static_cast<short>(m_left), TRUE);
        }
    }
    if (!(m_style & WS_VSCROLL))
        return;
    // The highest top that still fills the window: 20 items with 8 visible give 12.
    int range = std::max(0, count() - visible_count());
    // The bar the list was made with shows only while some item is out of sight, unless
    // LBS_DISABLENOSCROLL keeps it standing; its range waits in the window meanwhile.
    ShowScrollBar(m_window, SB_VERT, range > 0 || (m_style & LBS_DISABLENOSCROLL));
    SetScrollRange(m_window, SB_VERT, 0, static_cast<short>(range), FALSE);
    // set_top allows a top beyond this range, so the thumb is held at the end of the bar.
    SetScrollPos(m_window, SB_VERT, static_cast<short>(std::min(m_top, range)), TRUE);
}

void ListBox::paint(HDC dc) {
    RECT client{};
    GetClientRect(m_window, &client);
    paint_control_background(m_window, dc, client, CTLCOLOR_LISTBOX);
    // Read after the background call, so a text colour set on the DC by then is used for the items
    // that are not selected.
    COLORREF text_color = GetTextColor(dc);
    HGDIOBJ old = m_font ? SelectObject(dc, m_font) : 0;
    bool focused = GetFocus() == m_window;
    for (int i = m_top; i < count(); ++i) {
        RECT r = item_rect(i);
        // Items that start below the client area end the loop; one that is cut off by the bottom
        // edge is still drawn.
        if (r.top >= client.bottom)
            break;
        bool on = multiple() ? m_items[i].selected : i == m_current;
        if (owner_drawn()) {
            UINT state = (on ? ODS_SELECTED : 0) | (focused && i == m_caret ? ODS_FOCUS : 0) |
                         (IsWindowEnabled(m_window) ? 0 : ODS_DISABLED);
            DRAWITEMSTRUCT draw{ODT_LISTBOX,
                                static_cast<UINT>(GetWindowWord(m_window, GWW_ID)),
                                static_cast<UINT>(i),
                                ODA_DRAWENTIRE,
                                state,
                                m_window,
                                dc,
                                r,
                                static_cast<DWORD>(m_items[i].data)};
            if (HWND parent = m_notify_target ? m_notify_target : GetParent(m_window))
                SendMessage(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
            // Nothing more is drawn here for such an item; highlight and focus are up to the
            // owner, who learns of them from the state bits.
            continue;
        }
        if (on)
            fill_rect_sys(dc, r, COLOR_HIGHLIGHT);
        if (has_strings()) {
            RECT text = r;
            // Two pixels of margin, less the horizontal scroll: with m_left at 30 the text starts
            // at -28. Only the text moves; the highlight and focus frame span the row.
            text.left = static_cast<short>(text.left + 2 - m_left);
            draw_text(dc, m_items[i].text, text,
                      DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX |
                          ((m_style & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0),
                      on ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text_color);
        }
        if (focused && i == m_caret)
            draw_focus_rect(dc, r);
    }
    // The DC belongs to the caller, so its earlier font is put back.
    if (old)
        SelectObject(dc, old);
}

} // namespace w16::user
