// The "COMBOBOX" class: an edit field (CBS_SIMPLE, CBS_DROPDOWN) or a selection field
// (CBS_DROPDOWNLIST) over a list that is always shown (CBS_SIMPLE) or drops down below the
// field when its button is pressed, as a top-most pop-up list.
#include <cstring>
#include <memory>
#include <unordered_map>

#include "kernel/session.h"
#include "user/controls/control_paint.h"
#include "user/controls/control_procs.h"
#include "user/controls/listbox.h"
#include "user/window.h"

namespace w16::user {

namespace {

constexpr WORD kEditId = 1001;
constexpr WORD kListId = 1000;

struct Combo {
    DWORD style = 0;
    HWND edit = 0;
    HWND list = 0;
    bool dropped = false;
    int field_height = 0;
    HFONT font = 0;
    UINT kind() const { return style & 0x3; }
};

struct Combos final : Component {
    explicit Combos(Session&) {}
    std::unordered_map<HWND, Combo> combos;
};

Combo* find_combo(HWND window) {
    auto& all = Session::current()->component<Combos>().combos;
    auto it = all.find(window);
    return it == all.end() ? nullptr : &it->second;
}

void notify(HWND combo, short code) {
    if (HWND parent = GetParent(combo))
        SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetWindowWord(combo, GWW_ID)),
                    MAKELPARAM(combo, static_cast<WORD>(code)));
}

RECT button_rect(HWND combo, const Combo& c) {
    RECT client{};
    GetClientRect(combo, &client);
    short size = static_cast<short>(c.field_height);
    return {static_cast<short>(client.right - size), 0, client.right, size};
}

std::string selected_text(const Combo& c) {
    ListBox* list = find_listbox(c.list);
    if (!list)
        return {};
    const std::string* text = list->item_text(static_cast<int>(list->current()));
    return text ? *text : std::string();
}

void show_selection(HWND combo, Combo& c) {
    if (c.edit) {
        std::string text = selected_text(c);
        SetWindowText(c.edit, text.c_str());
        SendMessage(c.edit, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    }
    InvalidateRect(combo, nullptr, TRUE);
}

void drop(HWND combo, Combo& c, bool down) {
    if (c.kind() == CBS_SIMPLE || c.dropped == down || !c.list)
        return;
    c.dropped = down;
    if (down) {
        notify(combo, CBN_DROPDOWN);
        RECT r{};
        GetWindowRect(combo, &r);
        ListBox* list = find_listbox(c.list);
        int items = list ? std::min(std::max(list->count(), 1), 8) : 1;
        int height = items * (list ? list->item_height() : 16) + 2;
        SetWindowPos(c.list, HWND_TOPMOST, r.left, static_cast<short>(r.top + c.field_height),
                     static_cast<short>(r.right - r.left), static_cast<short>(height),
                     SWP_NOACTIVATE | SWP_SHOWWINDOW);
        SetCapture(c.list);
    } else {
        if (GetCapture() == c.list)
            ReleaseCapture();
        ShowWindow(c.list, SW_HIDE);
        notify(combo, CBN_CLOSEUP);
    }
}

HWND combo_of_list(HWND list) {
    for (auto& [combo, c] : Session::current()->component<Combos>().combos) {
        if (c.list == list)
            return combo;
    }
    return 0;
}

// The pop-up list's own procedure: while it is down it follows the mouse itself (it holds the
// capture and never takes the focus); a release over an item chooses it and closes the list.
LRESULT dropdown_list_proc(HWND list_window, UINT message, WPARAM wparam, LPARAM lparam) {
    HWND combo = combo_of_list(list_window);
    Combo* c = find_combo(combo);
    ListBox* list = find_listbox(list_window);
    bool mouse = message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE || message == WM_LBUTTONUP;
    if (!c || !c->dropped || !list || !mouse)
        return listbox_proc(list_window, message, wparam, lparam);
    POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    RECT client{};
    GetClientRect(list_window, &client);
    bool inside = PtInRect(&client, p) != 0;
    int item = inside ? list->item_at(p) : -1;
    if (message == WM_LBUTTONDOWN && !inside) {
        drop(combo, *c, false);
        notify(combo, CBN_SELENDCANCEL);
        return 0;
    }
    if (item >= 0 && item != list->current()) {
        list->set_current(item);
        notify(combo, CBN_SELCHANGE);
    }
    if (message == WM_LBUTTONUP && item >= 0) {
        drop(combo, *c, false);
        notify(combo, CBN_SELENDOK);
        show_selection(combo, *c);
    }
    return 0;
}

void paint_field(HWND combo, Combo& c, HDC dc) {
    RECT client{};
    GetClientRect(combo, &client);
    RECT field{0, 0, client.right, static_cast<short>(c.field_height)};
    if (c.kind() != CBS_SIMPLE) {
        RECT button = button_rect(combo, c);
        fill_rect_sys(dc, button, COLOR_BTNFACE);
        frame_rect(dc, button, GetSysColor(COLOR_WINDOWFRAME));
        short cx = static_cast<short>((button.left + button.right) / 2);
        short cy = static_cast<short>((button.top + button.bottom) / 2);
        for (short i = 0; i < 4; ++i)
            fill_rect(dc,
                      {static_cast<short>(cx - 3 + i), static_cast<short>(cy - 2 + i),
                       static_cast<short>(cx + 4 - i), static_cast<short>(cy - 1 + i)},
                      GetSysColor(COLOR_BTNTEXT));
        field.right = button.left;
    }
    if (c.kind() == CBS_DROPDOWNLIST) {
        fill_rect_sys(dc, field, COLOR_WINDOW);
        frame_rect(dc, field, GetSysColor(COLOR_WINDOWFRAME));
        bool focused = GetFocus() == combo;
        RECT text = field;
        InflateRect(&text, -2, -2);
        if (focused)
            fill_rect_sys(dc, text, COLOR_HIGHLIGHT);
        HGDIOBJ old = c.font ? SelectObject(dc, c.font) : 0;
        draw_text(dc, selected_text(c), text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                  GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        if (old)
            SelectObject(dc, old);
    }
}

} // namespace

HWND combo_list_window(HWND combo) {
    Combo* c = find_combo(combo);
    return c ? c->list : 0;
}

LRESULT combobox_proc(HWND combo, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCT*>(lparam);
        Combo& c = Session::current()->component<Combos>().combos[combo];
        c.style = static_cast<DWORD>(create->style);
        HDC dc = GetDC(combo);
        c.field_height = font_metrics(dc).height + 6;
        ReleaseDC(combo, dc);
        RECT client{};
        GetClientRect(combo, &client);
        HINSTANCE instance = create->hInstance;
        short width = client.right;
        if (c.kind() != CBS_DROPDOWNLIST) {
            short edit_width =
                static_cast<short>(c.kind() == CBS_SIMPLE ? width : width - c.field_height);
            DWORD edit_style = WS_CHILD | WS_VISIBLE | WS_BORDER |
                               ((c.style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
            c.edit =
                CreateWindow("EDIT", create->lpszName, edit_style, 0, 0, edit_width,
                             static_cast<short>(c.field_height), combo, kEditId, instance, nullptr);
            if (!c.edit)
                return -1;
        }
        DWORD list_style = WS_BORDER | WS_VSCROLL | LBS_NOTIFY |
                           ((c.style & CBS_SORT) ? LBS_SORT : 0) |
                           ((c.style & CBS_HASSTRINGS) ? LBS_HASSTRINGS : 0) |
                           ((c.style & CBS_OWNERDRAWFIXED) ? LBS_OWNERDRAWFIXED : 0);
        if (c.kind() == CBS_SIMPLE) {
            c.list = CreateWindow("LISTBOX", "", list_style | WS_CHILD | WS_VISIBLE, 0,
                                  static_cast<short>(c.field_height), width,
                                  static_cast<short>(std::max(0, client.bottom - c.field_height)),
                                  combo, kListId, instance, nullptr);
        } else {
            c.list = CreateWindowEx(WS_EX_TOPMOST, "LISTBOX", "", list_style | WS_POPUP, 0, 0,
                                    width, 10, combo, 0, instance, nullptr);
            if (c.list)
                SetWindowLong(c.list, GWL_WNDPROC,
                              static_cast<LONG>(
                                  procedure_token(reinterpret_cast<void*>(dropdown_list_proc))));
        }
        if (!c.list)
            return -1;
        if (ListBox* list = find_listbox(c.list))
            list->set_notify_target(combo);
        // A drop-down combo box is as high as its field: the rest of its creation height is its
        // list's, which drops over whatever lies below only while it is down.
        if (c.kind() != CBS_SIMPLE)
            SetWindowPos(combo, 0, 0, 0, width, static_cast<short>(c.field_height),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    Combo* c = find_combo(combo);
    if (!c)
        return DefWindowProc(combo, message, wparam, lparam);
    ListBox* list = find_listbox(c->list);
    auto text_arg = reinterpret_cast<const char*>(lparam);
    short index = static_cast<short>(wparam);
    switch (message) {
    case WM_NCDESTROY:
        if (c->list && c->kind() != CBS_SIMPLE)
            DestroyWindow(c->list);
        Session::current()->component<Combos>().combos.erase(combo);
        return DefWindowProc(combo, message, wparam, lparam);
    case WM_COMMAND:
        if (static_cast<HWND>(LOWORD(lparam)) == c->list) {
            if (HIWORD(lparam) == LBN_SELCHANGE) {
                if (c->kind() == CBS_SIMPLE)
                    show_selection(combo, *c);
                notify(combo, CBN_SELCHANGE);
            } else if (HIWORD(lparam) == LBN_DBLCLK) {
                notify(combo, CBN_DBLCLK);
            }
        } else if (c->edit && static_cast<HWND>(LOWORD(lparam)) == c->edit) {
            if (HIWORD(lparam) == EN_CHANGE)
                notify(combo, CBN_EDITCHANGE);
            else if (HIWORD(lparam) == EN_UPDATE)
                notify(combo, CBN_EDITUPDATE);
        }
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        if (c->edit)
            SetFocus(c->edit);
        notify(combo, CBN_SETFOCUS);
        InvalidateRect(combo, nullptr, TRUE);
        return 0;
    case WM_KILLFOCUS:
        drop(combo, *c, false);
        notify(combo, CBN_KILLFOCUS);
        InvalidateRect(combo, nullptr, TRUE);
        return 0;
    case WM_SETFONT:
        c->font = wparam;
        if (c->edit)
            SendMessage(c->edit, WM_SETFONT, wparam, lparam);
        if (list)
            list->set_font(wparam);
        return 0;
    case WM_GETFONT:
        return c->font;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != combo && !(c->edit && GetFocus() == c->edit))
            SetFocus(combo);
        POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        RECT button = button_rect(combo, *c);
        if (c->kind() == CBS_DROPDOWNLIST || PtInRect(&button, p))
            drop(combo, *c, !c->dropped);
        return 0;
    }
    case WM_KEYDOWN:
        if (wparam == VK_F4 ||
            ((wparam == VK_DOWN || wparam == VK_UP) && GetKeyState(VK_MENU) < 0)) {
            drop(combo, *c, !c->dropped);
            return 0;
        }
        if (list && list->key(wparam)) {
            show_selection(combo, *c);
            notify(combo, CBN_SELCHANGE);
        }
        return 0;
    case WM_CHAR:
        if (list && c->kind() == CBS_DROPDOWNLIST && list->character(static_cast<char>(wparam))) {
            show_selection(combo, *c);
            notify(combo, CBN_SELCHANGE);
        }
        return 0;
    case WM_SETTEXT:
        if (c->edit)
            return SendMessage(c->edit, WM_SETTEXT, wparam, lparam);
        return CB_ERR;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        if (c->edit)
            return SendMessage(c->edit, message, wparam, lparam);
        {
            std::string text = selected_text(*c);
            if (message == WM_GETTEXTLENGTH)
                return static_cast<LRESULT>(text.size());
            char* out = reinterpret_cast<char*>(lparam);
            if (!out || wparam == 0)
                return 0;
            size_t n = std::min<size_t>(text.size(), wparam - 1);
            std::memcpy(out, text.data(), n);
            out[n] = 0;
            return static_cast<LRESULT>(n);
        }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(combo, &ps);
        paint_field(combo, *c, dc);
        EndPaint(combo, &ps);
        return 0;
    }
    case CB_GETEDITSEL:
        return c->edit ? SendMessage(c->edit, EM_GETSEL, 0, 0) : CB_ERR;
    case CB_SETEDITSEL:
        return c->edit ? SendMessage(c->edit, EM_SETSEL, 0, lparam) : CB_ERR;
    case CB_LIMITTEXT:
        return c->edit ? SendMessage(c->edit, EM_LIMITTEXT, wparam, 0) : CB_ERR;
    case CB_ADDSTRING:
        return list ? list->add(text_arg, 0) : CB_ERR;
    case CB_INSERTSTRING:
        return list ? list->insert(index, text_arg, 0) : CB_ERR;
    case CB_DELETESTRING:
        return list ? list->remove(index) : CB_ERR;
    case CB_RESETCONTENT:
        if (list)
            list->reset();
        show_selection(combo, *c);
        return CB_OKAY;
    case CB_GETCOUNT:
        return list ? list->count() : CB_ERR;
    case CB_GETCURSEL:
        return list ? list->current() : CB_ERR;
    case CB_SETCURSEL: {
        LRESULT result = list ? list->set_current(index) : CB_ERR;
        show_selection(combo, *c);
        return result;
    }
    case CB_GETLBTEXT:
        return list ? list->text(index, reinterpret_cast<char*>(lparam)) : CB_ERR;
    case CB_GETLBTEXTLEN:
        return list ? list->text_length(index) : CB_ERR;
    case CB_FINDSTRING:
        return list ? list->find(index, text_arg, false) : CB_ERR;
    case CB_FINDSTRINGEXACT:
        return list ? list->find(index, text_arg, true) : CB_ERR;
    case CB_SELECTSTRING: {
        LRESULT found = list ? list->find(index, text_arg, false) : CB_ERR;
        if (found >= 0) {
            list->set_current(static_cast<int>(found));
            show_selection(combo, *c);
        }
        return found;
    }
    case CB_GETITEMDATA:
        return list ? list->data(index) : CB_ERR;
    case CB_SETITEMDATA:
        return list ? list->set_data(index, static_cast<uintptr_t>(lparam)) : CB_ERR;
    case CB_SHOWDROPDOWN:
        drop(combo, *c, wparam != 0);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return c->dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
        if (auto* out = reinterpret_cast<RECT*>(lparam)) {
            GetWindowRect(combo, out);
            out->bottom = static_cast<short>(out->top + c->field_height +
                                             (list ? 8 * list->item_height() : 0));
        }
        return CB_OKAY;
    }
    case CB_SETITEMHEIGHT:
        if (list)
            list->set_item_height(static_cast<short>(LOWORD(lparam)));
        return CB_OKAY;
    case CB_GETITEMHEIGHT:
        return list ? list->item_height() : CB_ERR;
    case CB_SETEXTENDEDUI:
    case CB_GETEXTENDEDUI:
        return 0;
    case CB_DIR:
        return list ? list->add_directory(wparam, text_arg) : CB_ERR;
    default:
        break;
    }
    return DefWindowProc(combo, message, wparam, lparam);
}

} // namespace w16::user
