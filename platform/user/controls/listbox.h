// The "LISTBOX" class's state: a list of strings (or, owner-drawn without LBS_HASSTRINGS, of
// values), sorted when LBS_SORT says so, with one selection or several, scrolled by whole items.
// Combo boxes keep their list in one of these too; its notifications then go to the combo box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "w16/api_dialogs.h"

namespace w16::user {

class ListBox {
public:
    ListBox(HWND window, DWORD style);

    // Where LBN_ notifications go: the parent, or the combo box that owns the list.
    void set_notify_target(HWND target) { m_notify_target = target; }

    int count() const { return static_cast<int>(m_items.size()); }
    bool has_strings() const;
    // LBS_OWNERDRAWFIXED or LBS_OWNERDRAWVARIABLE: the owner measures once and draws each item.
    bool owner_drawn() const;
    // The messages that change or read the list: answers as the API gives them (LB_ERR...).
    LRESULT add(const char* text, uintptr_t data);
    LRESULT insert(int index, const char* text, uintptr_t data);
    LRESULT remove(int index);
    void reset();
    LRESULT text(int index, char* out) const;
    LRESULT text_length(int index) const;
    const std::string* item_text(int index) const;
    LRESULT data(int index) const;
    LRESULT set_data(int index, uintptr_t data);
    // LB_DIR: the directory entries matching `pattern` (files, and as `attributes` asks,
    // subdirectories as "[NAME]" and drives as "[-c-]"); the index of the last one added, or
    // LB_ERR when the pattern names no directory.
    LRESULT add_directory(UINT attributes, const char* pattern);
    // A case-insensitive prefix (or, exact, whole-text) search starting after `after`, wrapping.
    LRESULT find(int after, const char* text, bool exact) const;

    bool multiple() const;
    LRESULT current() const { return m_current; }
    LRESULT set_current(int index);
    LRESULT selected(int index) const;
    LRESULT set_selected(int index, bool on);
    LRESULT selected_count() const;
    LRESULT selected_items(int capacity, short* out) const;
    LRESULT select_range(int first, int last, bool on);
    int caret() const { return m_caret; }
    void set_caret(int index) { m_caret = index; }

    int top() const { return m_top; }
    void set_top(int index);
    // LB_SETHORIZONTALEXTENT: the width in pixels the items may take. A list made with
    // WS_HSCROLL shows its horizontal bar while that is wider than the list, and scrolls its
    // items sideways by `left` pixels.
    int extent() const { return m_extent; }
    void set_extent(int pixels);
    int left() const { return m_left; }
    void set_left(int pixels);
    // The list's size changed: the bars' ranges follow.
    void resized() { refresh(); }
    int item_height() const { return m_item_height; }
    void set_item_height(int height);
    // LB_GETITEMHEIGHT and LB_SETITEMHEIGHT: a variable list's own item, else every item.
    LRESULT item_height_of(int index) const;
    LRESULT set_item_height_of(int index, int height);
    void set_font(HFONT font);
    HFONT font() const { return m_font; }
    RECT item_rect(int index) const;
    int item_at(POINT client) const;
    int visible_count() const;
    void paint(HDC dc);

    // The input: each answers whether the selection changed.
    bool click(POINT client, bool shift, bool ctrl);
    bool key(UINT vkey);
    bool character(char c);
    void notify(short code);
    void ensure_visible(int index);

private:
    struct Item {
        std::string text;
        uintptr_t data = 0;
        bool selected = false;
        int height = 0; // LBS_OWNERDRAWVARIABLE: as the owner measured it
    };
    bool variable() const { return (m_style & LBS_OWNERDRAWVARIABLE) != 0; }
    int height_of(int index) const;
    void refresh();
    void update_scroll();

    HWND m_window;
    HWND m_notify_target = 0;
    DWORD m_style;
    std::vector<Item> m_items;
    int m_current = -1; // single selection
    int m_caret = 0;
    int m_top = 0;
    int m_extent = 0;
    int m_left = 0;
    int m_item_height = 16;
    HFONT m_font = 0;
};

// The list of a "LISTBOX" window (also a combo box's), or null.
ListBox* find_listbox(HWND window);
// The list box window of a combo box, or 0.
HWND combo_list_window(HWND combo);

} // namespace w16::user
