// The "LISTBOX" class's procedure: the messages of the API mapped onto ListBox, and the lists
// of the session's list box windows.
#include <memory>

#include "user/controls/control_procs.h"
#include "user/controls/control_states.h"
#include "user/controls/listbox.h"

namespace w16::user {

namespace {

using ListBoxes = ControlStates<std::unique_ptr<ListBox>>;

} // namespace

ListBox* find_listbox(HWND window) {
    auto* list = ListBoxes::current().find(window);
    return list ? list->get() : nullptr;
}

LRESULT listbox_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCT*>(lparam);
        ListBoxes::current().of(window) =
            std::make_unique<ListBox>(window, static_cast<DWORD>(create->style));
        return DefWindowProc(window, message, wparam, lparam);
    }
    ListBox* list = find_listbox(window);
    if (!list)
        return DefWindowProc(window, message, wparam, lparam);
    auto text_arg = reinterpret_cast<const char*>(lparam);
    short index = static_cast<short>(wparam);
    switch (message) {
    case WM_CREATE:
        list->set_font(0);
        return 0;
    case WM_NCDESTROY:
        ListBoxes::current().forget(window);
        return DefWindowProc(window, message, wparam, lparam);
    case WM_GETDLGCODE:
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
        if (GetFocus() != window)
            SetFocus(window);
        POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        bool changed = list->click(p, (wparam & MK_SHIFT) != 0, (wparam & MK_CONTROL) != 0);
        if (changed || (message == WM_LBUTTONDOWN && list->multiple()))
            list->notify(LBN_SELCHANGE);
        if (message == WM_LBUTTONDBLCLK && list->item_at(p) >= 0)
            list->notify(LBN_DBLCLK);
        return 0;
    }
    case WM_KEYDOWN:
        if (list->key(wparam))
            list->notify(LBN_SELCHANGE);
        return 0;
    case WM_CHAR:
        if (list->character(static_cast<char>(wparam)))
            list->notify(LBN_SELCHANGE);
        return 0;
    case WM_VSCROLL:
        switch (wparam) {
        case SB_LINEUP:
            list->set_top(list->top() - 1);
            break;
        case SB_LINEDOWN:
            list->set_top(list->top() + 1);
            break;
        case SB_PAGEUP:
            list->set_top(list->top() - list->visible_count());
            break;
        case SB_PAGEDOWN:
            list->set_top(list->top() + list->visible_count());
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            list->set_top(static_cast<short>(LOWORD(lparam)));
            break;
        default:
            break;
        }
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        list->paint(dc);
        EndPaint(window, &ps);
        return 0;
    }
    case LB_ADDSTRING:
        return list->add(text_arg, 0);
    case LB_INSERTSTRING:
        return list->insert(index, text_arg, 0);
    case LB_DELETESTRING:
        return list->remove(index);
    case LB_RESETCONTENT:
        list->reset();
        return 0;
    case LB_SETSEL:
        return list->set_selected(static_cast<short>(LOWORD(lparam)), wparam != 0);
    case LB_SETCURSEL:
        return list->set_current(index);
    case LB_GETSEL:
        return list->selected(index);
    case LB_GETCURSEL:
        return list->multiple() ? list->caret() : list->current();
    case LB_GETTEXT:
        return list->text(index, reinterpret_cast<char*>(lparam));
    case LB_GETTEXTLEN:
        return list->text_length(index);
    case LB_GETCOUNT:
        return list->count();
    case LB_SELECTSTRING: {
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
        if (index < 0 || index >= list->count() || !lparam)
            return LB_ERR;
        *reinterpret_cast<RECT*>(lparam) = list->item_rect(index);
        return 0;
    }
    case LB_SELITEMRANGE:
        // The bounds are unsigned words: 0xFFFF reaches past the last item.
        return list->select_range(LOWORD(lparam), HIWORD(lparam), wparam != 0);
    case LB_SETCARETINDEX:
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
        return list->add_directory(wparam, text_arg);
    default:
        break;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

} // namespace w16::user
