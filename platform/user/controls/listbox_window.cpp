// The "LISTBOX" class's procedure: the messages of the API mapped onto ListBox, and the lists
// of the session's list box windows.
#include <algorithm>
#include <memory>
#include <optional>

#include "user/controls/control_procs.h"
#include "user/controls/control_states.h"
#include "user/controls/listbox.h"

namespace w16::user {

namespace {

using ListBoxes = ControlStates<std::unique_ptr<ListBox>>;

// Where a scroll bar's code moves a position of `line` and `page` steps; nothing for a code
// that moves nothing.
std::optional<int> scrolled(WPARAM code, LPARAM lparam, int position, int line, int page) {
    // The line and page codes step from the current position, while the thumb codes take the
    // position from the message itself, cast to short so that it keeps its sign. The result is not
    // limited here: a line up from 0 gives -1, and the caller hands that to set_top or set_left as
    // it is.
    switch (code) {
    case SB_LINEUP:
        return position - line;
    case SB_LINEDOWN:
        return position + line;
    case SB_PAGEUP:
        return position - page;
    case SB_PAGEDOWN:
        return position + page;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        return static_cast<short>(LOWORD(lparam));
    default:
        return std::nullopt;
    }
}

} // namespace

// The lists are owned through unique_ptr, so the lookup gives a pointer to the owner and this
// unwraps it. A window without an entry, such as one that has not yet had WM_NCCREATE, gives null.
ListBox* find_listbox(HWND window) {
    auto* list = ListBoxes::current().find(window);
    return list ? list->get() : nullptr;
}

// The ListBox lives from WM_NCCREATE to WM_NCDESTROY. A message that finds no list goes to
// DefWindowProc, so the cases of the switch can use the pointer without testing it.
LRESULT listbox_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCT*>(lparam);
        // The style comes from the creation data and is handed to the ListBox once, at
        // construction.
        ListBoxes::current().of(window) =
            std::make_unique<ListBox>(window, static_cast<DWORD>(create->style));
        return DefWindowProc(window, message, wparam, lparam);
    }
    ListBox* list = find_listbox(window);
    if (!list)
        return DefWindowProc(window, message, wparam, lparam);
    auto text_arg = reinterpret_cast<const char*>(lparam);
    // Indexes are 16-bit and signed: a wParam of 0xFFFF becomes -1, which makes a find start with
    // the first item. For some messages this word holds something else, such as the capacity of
    // LB_GETSELITEMS.
    short index = static_cast<short>(wparam);
    switch (message) {
    case WM_CREATE:
        list->set_font(0);
        // A horizontal bar waits for an extent wider than the list.
        if (GetWindowLong(window, GWL_STYLE) & WS_HSCROLL)
            list->resized();
        return 0;
    case WM_NCDESTROY:
        // This drops the entry that owns the ListBox, so `list` must not be used after it.
        ListBoxes::current().forget(window);
        return DefWindowProc(window, message, wparam, lparam);
    case WM_GETDLGCODE:
        // Without these codes the dialog manager would take the arrow keys to move between
        // controls, and the characters as mnemonics.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        list->set_font(wparam);
        return 0;
    case WM_GETFONT:
        return list->font();
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(window, nullptr, TRUE);
        list->notify(message == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // SetFocus delivers WM_SETFOCUS before it returns, so the target hears LBN_SETFOCUS ahead
        // of any LBN_SELCHANGE from this press.
        if (GetFocus() != window)
            SetFocus(window);
        // The coordinates are signed: a point left of or above the client area is negative, so
        // 0xFFFF must read as -1 and not as 65535.
        POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        bool changed = list->click(p, (wparam & MK_SHIFT) != 0, (wparam & MK_CONTROL) != 0);
        // In a multiple-selection list a single press notifies even if click reports no change; a
        // double click needs a real change.
        if (changed || (message == WM_LBUTTONDOWN && list->multiple()))
            list->notify(LBN_SELCHANGE);
        // A double click notifies after the selection is settled, and not when the point is on no
        // item, where item_at answers below 0.
        if (message == WM_LBUTTONDBLCLK && list->item_at(p) >= 0)
            list->notify(LBN_DBLCLK);
        return 0;
    }
    case WM_KEYDOWN:
        // The key is handled first, so a target that asks for the selection while handling the
        // notification reads the new one.
        if (list->key(wparam))
            list->notify(LBN_SELCHANGE);
        return 0;
    case WM_CHAR:
        if (list->character(static_cast<char>(wparam)))
            list->notify(LBN_SELCHANGE);
        return 0;
    case WM_VSCROLL:
        // The optional keeps a target of 0 apart from a code that moves nothing, such as
        // SB_ENDSCROLL. With 8 items visible and the top at 10, a page down asks for 18.
        if (std::optional<int> top =
                scrolled(wparam, lparam, list->top(), 1, list->visible_count()))
            list->set_top(*top);
        return 0;
    case WM_HSCROLL: {
        // With the default item height of 16 a line is 8 pixels; the lower bound of 1 keeps a very
        // small height from giving a step of 0.
        RECT client{};
        GetClientRect(window, &client);
        // A line is a character's width of the list's font, as near as the item height gives
        // it; a page the list's width.
        if (std::optional<int> left =
                scrolled(wparam, lparam, list->left(), std::max(1, list->item_height() / 2),
                         client.right - client.left))
            list->set_left(*left);
        return 0;
    }
    case WM_SIZE:
        list->resized();
        return 0;
    case WM_ERASEBKGND:
        // Reporting the background as erased leaves all drawing to WM_PAINT, which avoids a flash
        // between the two.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        list->paint(dc);
        EndPaint(window, &ps);
        return 0;
    }
    case LB_ADDSTRING:
        // The item's data starts as 0. In a list without strings lParam is a value and not an
        // address, so it must not be read as text here.
        return list->add(text_arg, 0);
    case LB_INSERTSTRING:
        return list->insert(index, text_arg, 0);
    case LB_DELETESTRING:
        return list->remove(index);
    case LB_RESETCONTENT:
        list->reset();
        return 0;
    case LB_SETSEL:
        // This message carries its index in lParam and the on or off flag in wParam, the reverse
        // of most others here.
        return list->set_selected(static_cast<short>(LOWORD(lparam)), wparam != 0);
    case LB_SETCURSEL:
        return list->set_current(index);
    case LB_GETSEL:
        return list->selected(index);
    case LB_GETCURSEL:
        // With several selections there is no one current item, so the caret's item answers
        // instead.
        return list->multiple() ? list->caret() : list->current();
    case LB_GETTEXT:
        return list->text(index, reinterpret_cast<char*>(lparam));
    case LB_GETTEXTLEN:
        return list->text_length(index);
    case LB_GETCOUNT:
        return list->count();
    case LB_SELECTSTRING: {
        // The search is by prefix and starts after the given index. A multiple-selection list gets
        // the index found but keeps its selection, and no LBN_SELCHANGE is sent from here.
        LRESULT found = list->find(index, text_arg, false);
        if (found >= 0 && !list->multiple())
            list->set_current(static_cast<int>(found));
        return found;
    }
    case LB_FINDSTRING:
        return list->find(index, text_arg, false);
    case LB_FINDSTRINGEXACT:
        return list->find(index, text_arg, true);
    case LB_GETTOPINDEX:
        return list->top();
    case LB_SETTOPINDEX:
        list->set_top(index);
        return 0;
    case LB_GETSELCOUNT:
        return list->selected_count();
    case LB_GETSELITEMS:
        return list->selected_items(index, reinterpret_cast<short*>(lparam));
    case LB_GETITEMDATA:
        return list->data(index);
    case LB_SETITEMDATA:
        return list->set_data(index, static_cast<uintptr_t>(lparam));
    case LB_GETITEMRECT: {
        // item_rect returns a plain RECT and cannot report a failure, so the index and the
        // caller's pointer are checked first.
        if (index < 0 || index >= list->count() || !lparam)
            return LB_ERR;
        *reinterpret_cast<RECT*>(lparam) = list->item_rect(index);
        return 0;
    }
    case LB_SELITEMRANGE:
        // The bounds are unsigned words: 0xFFFF reaches past the last item.
        return list->select_range(LOWORD(lparam), HIWORD(lparam), wparam != 0);
    case LB_SETCARETINDEX:
        // set_caret stores what it is given without a check, so the range has to be tested here.
        // In an empty list every index fails.
        if (index < 0 || index >= list->count())
            return LB_ERR;
        list->set_caret(index);
        list->ensure_visible(index);
        InvalidateRect(window, nullptr, TRUE);
        return 0;
    case LB_GETCARETINDEX:
        return list->caret();
    case LB_SETITEMHEIGHT:
        return list->set_item_height_of(index, static_cast<short>(LOWORD(lparam)));
    case LB_GETITEMHEIGHT:
        return list->item_height_of(index);
    case LB_DIR:
        // wParam holds attribute bits here, so it is passed whole and not as the signed index.
        return list->add_directory(wparam, text_arg);
    case LB_SETHORIZONTALEXTENT:
        list->set_extent(static_cast<short>(wparam));
        return 0;
    case LB_GETHORIZONTALEXTENT:
        return list->extent();
    default:
        break;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

} // namespace w16::user
