// The "COMBOBOX" class: an edit field (CBS_SIMPLE, CBS_DROPDOWN) or a selection field
// (CBS_DROPDOWNLIST) over a list that is always shown (CBS_SIMPLE) or drops down below the
// field when its button is pressed, as a top-most pop-up list.
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "user/controls/control_paint.h"
#include "user/controls/control_procs.h"
#include "user/controls/control_states.h"
#include "user/controls/listbox.h"
#include "user/window.h"

namespace w16::user {

namespace {

// Ids of the edit field and of a simple box's list. The drop-down list is a pop-up without an id,
// so WM_COMMAND tells its senders apart by window handle.
constexpr WORD kEditId = 1001;
constexpr WORD kListId = 1000;

// What the box keeps between messages, from WM_CREATE to WM_NCDESTROY. The items and the selection
// are not here but in the list box, which is looked up through `list`.
struct Combo {
    DWORD style = 0;
    HWND edit = 0;
    HWND list = 0;
    bool dropped = false;
    bool focused = false;    // the combo box or its edit field holds the focus
    bool laying_out = false; // its own moves of the windows, not a program's
    // The selection field's text height: the font's, until CB_SETITEMHEIGHT of -1 sets it.
    int selection_height = 16;
    bool selection_height_set = false;
    // The height the list drops to (or, for CBS_SIMPLE, the whole box's height): what the box
    // was made with less the field.
    int list_height = 0;
    HFONT font = 0;
    // The low two style bits: 1 is CBS_SIMPLE, 2 CBS_DROPDOWN and 3 CBS_DROPDOWNLIST.
    UINT kind() const { return style & 0x3; }
    // The field, and so a drop-down box's window, is the text's height and 6 pixels of frame.
    int field_height() const { return selection_height + 6; }
};

using Combos = ControlStates<Combo>;

// Null for a window without a record, which is the case before WM_CREATE and after WM_NCDESTROY.
Combo* find_combo(HWND window) {
    return Combos::current().find(window);
}

void notify(HWND combo, short code) {
    if (HWND parent = GetParent(combo))
        SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetWindowWord(combo, GWW_ID)),
                    MAKELPARAM(combo, static_cast<WORD>(code)));
}

// A square as wide as the field is high, at the right end: with a field 22 high in a box 100 wide
// it covers 78 to 100. Painting and mouse hits both use it, so they agree.
RECT button_rect(HWND combo, const Combo& c) {
    RECT client{};
    GetClientRect(combo, &client);
    short size = static_cast<short>(c.field_height());
    return {static_cast<short>(client.right - size), 0, client.right, size};
}

// Places the field, the edit control and a simple box's list in the box; a drop-down box's
// window is just its field.
void lay_out(HWND combo, Combo& c) {
    RECT r{};
    GetWindowRect(combo, &r);
    short width = static_cast<short>(r.right - r.left);
    short field = static_cast<short>(c.field_height());
    // Resizing the box brings WM_SIZE back to combobox_proc. Without this flag that would call
    // lay_out again and could take the field's height for a size the program chose.
    c.laying_out = true;
    if (c.kind() != CBS_SIMPLE)
        SetWindowPos(combo, 0, 0, 0, width, field, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A drop-down box's edit field stops where the button begins; the button is as wide as the
    // field is high.
    if (c.edit)
        MoveWindow(c.edit, 0, 0, c.kind() == CBS_SIMPLE ? width : static_cast<short>(width - field),
                   field, TRUE);
    if (c.kind() == CBS_SIMPLE && c.list)
        MoveWindow(c.list, 0, field, width, static_cast<short>(std::max(0, c.list_height - field)),
                   TRUE);
    c.laying_out = false;
    InvalidateRect(combo, nullptr, TRUE);
}

// How tall the list drops: the height the box was made with, less the field, in whole items
// unless CBS_NOINTEGRALHEIGHT, and never less than one item. Windows 3.1 keeps that height
// however few the items are (later versions shrink the list to its items).
int dropped_height(const Combo& c) {
    // With 78 pixels of room and items 16 high, 76 / 16 gives 4 whole items, so the list is 2 + 64
    // = 66 high, the 2 being its border. A room of 10 holds no item and is raised to 16 + 2 = 18.
    ListBox* list = find_listbox(c.list);
    int item = list ? list->item_height() : 16;
    int room = c.list_height;
    if (!(c.style & (CBS_NOINTEGRALHEIGHT | CBS_OWNERDRAWVARIABLE)))
        room = 2 + std::max(0, room - 2) / item * item;
    return std::max(room, item + 2);
}

// Empty when the list is missing or has no item at its current position, so callers need not test
// for a missing selection.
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
        // Selects the whole text: the start is in the low word and the end, 0x7FFF, in the high
        // one, beyond any ordinary field's text.
        SendMessage(c.edit, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    }
    InvalidateRect(combo, nullptr, TRUE);
}

// Does nothing for a simple box or when the list is already in the wanted state, so callers may
// close without asking first.
void drop(HWND combo, Combo& c, bool down) {
    if (c.kind() == CBS_SIMPLE || c.dropped == down || !c.list)
        return;
    // Set before anything is sent, so a parent that asks CB_GETDROPPEDSTATE or closes the list
    // from its handler meets the new state.
    c.dropped = down;
    if (down) {
        // Comes before the height is worked out, so a parent that changes the items or their
        // height in its handler sees that taken into account.
        notify(combo, CBN_DROPDOWN);
        RECT r{};
        GetWindowRect(combo, &r);
        int height = dropped_height(c);
        // Below the box, or above it where the screen ends first.
        int top = r.bottom;
        // On a screen 480 high, a 66-pixel list under a box from 440 to 462 would end at 528, so
        // it goes above, at 374. If it fits on neither side it stays below.
        if (top + height > GetSystemMetrics(SM_CYSCREEN) && r.top - height >= 0)
            top = r.top - height;
        // SWP_NOACTIVATE leaves the focus with the box or its edit field, so keys still arrive
        // there while the list is down.
        SetWindowPos(c.list, HWND_TOPMOST, r.left, static_cast<short>(top),
                     static_cast<short>(r.right - r.left), static_cast<short>(height),
                     SWP_NOACTIVATE | SWP_SHOWWINDOW);
        if (ListBox* list = find_listbox(c.list); list && list->current() >= 0)
            list->ensure_visible(static_cast<int>(list->current()));
        // With the capture, clicks anywhere reach dropdown_list_proc, which is how a press outside
        // closes the list.
        SetCapture(c.list);
    } else {
        // Tested first so that a capture some other window has taken meanwhile is left to it.
        if (GetCapture() == c.list)
            ReleaseCapture();
        ShowWindow(c.list, SW_HIDE);
        notify(combo, CBN_CLOSEUP);
    }
}

// The selection moved in the list: the parent hears of it before the field shows it.
void selection_changed(HWND combo, Combo& c) {
    notify(combo, CBN_SELCHANGE);
    show_selection(combo, c);
}

void gain_focus(HWND combo, Combo& c) {
    // The flag covers the box and its edit field together, so the focus passing between the two
    // gives the parent a single CBN_SETFOCUS.
    if (c.focused)
        return;
    c.focused = true;
    if (c.edit)
        SendMessage(c.edit, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    notify(combo, CBN_SETFOCUS);
    InvalidateRect(combo, nullptr, TRUE);
}

// The focus went to `next`: outside the box, the list closes and the parent hears it.
void lose_focus(HWND combo, Combo& c, HWND next) {
    if (next && (next == combo || next == c.edit || next == c.list))
        return;
    // Closing comes first, so the parent hears CBN_CLOSEUP before CBN_KILLFOCUS. A `next` of 0
    // counts as outside the box.
    drop(combo, c, false);
    if (!c.focused)
        return;
    c.focused = false;
    notify(combo, CBN_KILLFOCUS);
    InvalidateRect(combo, nullptr, TRUE);
}

// The list keeps no link back to its box, so the records of all combo boxes are searched; 0 when
// none has this list.
HWND combo_of_list(HWND list) {
    for (auto& [combo, c] : Combos::current().all()) {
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
    // Other messages, and mouse messages while the list is up, get the ordinary list box
    // behaviour.
    if (!c || !c->dropped || !list || !mouse)
        return listbox_proc(list_window, message, wparam, lparam);
    // Under the capture the mouse may be left of or above the list, so the coordinates have to be
    // read as signed.
    POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    RECT client{};
    GetClientRect(list_window, &client);
    bool inside = PtInRect(&client, p) != 0;
    int item = inside ? list->item_at(p) : -1;
    // A press on the box's own button also lands here, because the list has the capture; it closes
    // the list and is not seen by the box's WM_LBUTTONDOWN.
    if (message == WM_LBUTTONDOWN && !inside) {
        drop(combo, *c, false);
        notify(combo, CBN_SELENDCANCEL);
        return 0;
    }
    // Moving over an item selects it without any button held. The parent is told at each change,
    // while the field keeps its old text until the release.
    if (item >= 0 && item != list->current()) {
        list->set_current(item);
        notify(combo, CBN_SELCHANGE);
    }
    // A release over no item leaves the list down. That is what lets the click that opened it end
    // on the box's button without closing it again.
    if (message == WM_LBUTTONUP && item >= 0) {
        drop(combo, *c, false);
        notify(combo, CBN_SELENDOK);
        show_selection(combo, *c);
    }
    // listbox_proc does not see these messages, so its own mouse handling cannot interfere with
    // the capture held here.
    return 0;
}

void paint_field(HWND combo, Combo& c, HDC dc) {
    RECT client{};
    GetClientRect(combo, &client);
    RECT field{0, 0, client.right, static_cast<short>(c.field_height())};
    if (c.kind() != CBS_SIMPLE) {
        RECT button = button_rect(combo, c);
        fill_rect_sys(dc, button, COLOR_BTNFACE);
        frame_rect(dc, button, GetSysColor(COLOR_WINDOWFRAME));
        short cx = static_cast<short>((button.left + button.right) / 2);
        short cy = static_cast<short>((button.top + button.bottom) / 2);
        // The arrow is four rows, each two pixels shorter than the one above: 7, 5, 3 and 1 wide,
        // centred on cx.
        for (short i = 0; i < 4; ++i)
            fill_rect(dc,
                      {static_cast<short>(cx - 3 + i), static_cast<short>(cy - 2 + i),
                       static_cast<short>(cx + 4 - i), static_cast<short>(cy - 1 + i)},
                      GetSysColor(COLOR_BTNTEXT));
        field.right = button.left;
    }
    // Only this kind draws its text here; in the others the edit control covers the field and
    // paints itself.
    if (c.kind() == CBS_DROPDOWNLIST) {
        fill_rect_sys(dc, field, COLOR_WINDOW);
        frame_rect(dc, field, GetSysColor(COLOR_WINDOWFRAME));
        bool focused = GetFocus() == combo;
        RECT text = field;
        InflateRect(&text, -2, -2);
        if (focused)
            fill_rect_sys(dc, text, COLOR_HIGHLIGHT);
        HGDIOBJ old = c.font ? SelectObject(dc, c.font) : 0;
        // DT_NOPREFIX shows an & in an item as it stands instead of underlining the next letter.
        draw_text(dc, selected_text(c), text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX,
                  GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        if (old)
            SelectObject(dc, old);
    }
}

} // namespace

// Gives 0 for a window that has no combo box record.
HWND combo_list_window(HWND combo) {
    Combo* c = find_combo(combo);
    return c ? c->list : 0;
}

// Creation is handled first, since there is no record yet; everything after it relies on the
// record. Keys, clicks and CB_ messages then act on the list box directly, and the field is
// refreshed by show_selection afterwards, while the edit and list windows report back through
// WM_COMMAND.
LRESULT combobox_proc(HWND combo, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        // The scroll bar and the border a template gives the box belong to its list and its
        // field; the box's own window has neither.
        DWORD style = static_cast<DWORD>(GetWindowLong(combo, GWL_STYLE));
        SetWindowLong(combo, GWL_STYLE,
                      static_cast<LONG>(style & ~(WS_VSCROLL | WS_HSCROLL | WS_BORDER)));
        return DefWindowProc(combo, message, wparam, lparam);
    }
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCT*>(lparam);
        Combo& c = Combos::current().of(combo);
        // Taken from the creation data, not from the window, whose scroll bar and border bits were
        // cleared in WM_NCCREATE. The list's style below still needs WS_VSCROLL.
        c.style = static_cast<DWORD>(create->style);
        HDC dc = GetDC(combo);
        c.selection_height = font_metrics(dc).height;
        ReleaseDC(combo, dc);
        // For a drop-down box made 100 high with text 16 high, the field takes 22 and the list
        // gets 78. A box made lower than its field gets 0, which dropped_height raises to one
        // item.
        c.list_height =
            c.kind() == CBS_SIMPLE ? create->cy : std::max(0, create->cy - c.field_height());
        HINSTANCE instance = create->hInstance;
        short width = create->cx;
        short field = static_cast<short>(c.field_height());
        if (c.kind() != CBS_DROPDOWNLIST) {
            DWORD edit_style = WS_CHILD | WS_VISIBLE | WS_BORDER |
                               ((c.style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
            // The box's own title becomes the edit field's first text.
            c.edit = CreateWindow("EDIT", create->lpszName, edit_style, 0, 0, width, field, combo,
                                  kEditId, instance, nullptr);
            // A -1 from WM_CREATE makes the creation of the combo box itself fail.
            if (!c.edit)
                return -1;
        }
        // Carries the box's CBS_ choices over to the matching list box styles. LBS_NOTIFY is set
        // in every case, since WM_COMMAND below depends on the list's notifications.
        DWORD list_style = WS_BORDER | (c.style & WS_VSCROLL) | LBS_NOTIFY |
                           ((c.style & CBS_SORT) ? LBS_SORT : 0) |
                           ((c.style & CBS_HASSTRINGS) ? LBS_HASSTRINGS : 0) |
                           ((c.style & CBS_OWNERDRAWFIXED) ? LBS_OWNERDRAWFIXED : 0) |
                           ((c.style & CBS_OWNERDRAWVARIABLE) ? LBS_OWNERDRAWVARIABLE : 0) |
                           ((c.style & CBS_NOINTEGRALHEIGHT) ? LBS_NOINTEGRALHEIGHT : 0);
        if (c.kind() == CBS_SIMPLE) {
            c.list = CreateWindow("LISTBOX", "", list_style | WS_CHILD | WS_VISIBLE, 0, field,
                                  width, static_cast<short>(std::max(0, c.list_height - field)),
                                  combo, kListId, instance, nullptr);
        } else {
            // Made hidden, with a place and height that do not matter: drop sets both each time it
            // shows the list.
            c.list = CreateWindowEx(WS_EX_TOPMOST, "LISTBOX", "", list_style | WS_POPUP, 0, 0,
                                    width, 10, combo, 0, instance, nullptr);
            // Only the pop-up list gets its own procedure; a simple box's list keeps the normal
            // one. dropdown_list_proc calls listbox_proc by name, so the old procedure need not be
            // saved.
            if (c.list)
                SetWindowLong(c.list, GWL_WNDPROC,
                              static_cast<LONG>(
                                  procedure_token(reinterpret_cast<void*>(dropdown_list_proc))));
        }
        if (!c.list)
            return -1;
        // Sends the list's notifications to the box, which passes them on to the parent as CBN_
        // codes under its own id.
        if (ListBox* list = find_listbox(c.list))
            list->set_notify_target(combo);
        lay_out(combo, c);
        return 0;
    }
    // Messages that arrive before WM_CREATE or after WM_NCDESTROY find no record and get the
    // default handling.
    Combo* c = find_combo(combo);
    if (!c)
        return DefWindowProc(combo, message, wparam, lparam);
    ListBox* list = find_listbox(c->list);
    auto text_arg = reinterpret_cast<const char*>(lparam);
    // Signed, so that a wParam of 0xFFFF is read as -1, the value that stands for no item or, in
    // CB_SETITEMHEIGHT, for the selection field.
    short index = static_cast<short>(wparam);
    switch (message) {
    case WM_NCDESTROY:
        // A pop-up is not a child window and does not go down with the box as a simple box's list
        // does. It has to be destroyed while the record still holds its handle.
        if (c->list && c->kind() != CBS_SIMPLE)
            DestroyWindow(c->list);
        Combos::current().forget(combo);
        return DefWindowProc(combo, message, wparam, lparam);
    case WM_COMMAND:
        if (static_cast<HWND>(LOWORD(lparam)) == c->list) {
            if (HIWORD(lparam) == LBN_SELCHANGE) {
                // A simple box's field follows the list at once; a drop-down box just tells the
                // parent here and leaves the field as it is.
                if (c->kind() == CBS_SIMPLE)
                    selection_changed(combo, *c);
                else
                    notify(combo, CBN_SELCHANGE);
            } else if (HIWORD(lparam) == LBN_DBLCLK) {
                notify(combo, CBN_DBLCLK);
            }
        } else if (c->edit && static_cast<HWND>(LOWORD(lparam)) == c->edit) {
            switch (static_cast<short>(HIWORD(lparam))) {
            case EN_CHANGE:
                notify(combo, CBN_EDITCHANGE);
                break;
            case EN_UPDATE:
                notify(combo, CBN_EDITUPDATE);
                break;
            case EN_SETFOCUS:
                gain_focus(combo, *c);
                break;
            case EN_KILLFOCUS:
                // The notification does not say where the focus went, so it is asked for. If it is
                // the box or its list, lose_focus does nothing.
                lose_focus(combo, *c, GetFocus());
                break;
            default:
                break;
            }
        }
        return 0;
    case WM_GETDLGCODE:
        // While the list is down, Enter and Escape close it rather than the dialog.
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (c->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
        // A box with an edit field passes the focus on to it; the field's EN_SETFOCUS then
        // tells the parent.
        if (c->edit)
            SetFocus(c->edit);
        else
            gain_focus(combo, *c);
        return 0;
    case WM_KILLFOCUS:
        lose_focus(combo, *c, static_cast<HWND>(wparam));
        return 0;
    case WM_SIZE:
        // A program that sizes a drop-down box sets the height its list drops to.
        if (!c->laying_out) {
            RECT r{};
            GetWindowRect(combo, &r);
            int height = r.bottom - r.top;
            // A drop-down box sized to exactly its field's height has merely changed its width,
            // say. Taking that as a new drop height would store 0 and lose the old one.
            if (c->kind() == CBS_SIMPLE)
                c->list_height = height;
            else if (height != c->field_height())
                c->list_height = std::max(0, height - c->field_height());
            lay_out(combo, *c);
        }
        return 0;
    case WM_ENABLE:
        if (c->edit)
            EnableWindow(c->edit, wparam != 0);
        InvalidateRect(combo, nullptr, TRUE);
        return 0;
    case WM_SETFONT:
        c->font = wparam;
        if (c->edit)
            SendMessage(c->edit, WM_SETFONT, wparam, lparam);
        if (list)
            list->set_font(wparam);
        // A height the program set with CB_SETITEMHEIGHT outlasts a change of font. Otherwise the
        // new font is measured in a DC, which gets its old font back before release.
        if (!c->selection_height_set) {
            HDC dc = GetDC(combo);
            HGDIOBJ old = wparam ? SelectObject(dc, wparam) : 0;
            c->selection_height = font_metrics(dc).height;
            if (old)
                SelectObject(dc, old);
            ReleaseDC(combo, dc);
        }
        lay_out(combo, *c);
        return 0;
    case WM_GETFONT:
        return c->font;
    case WM_LBUTTONDOWN: {
        // Skipped when the box or its edit field already has the focus, so it is not sent on a
        // needless round trip through the box.
        if (GetFocus() != combo && !(c->edit && GetFocus() == c->edit))
            SetFocus(combo);
        POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        RECT button = button_rect(combo, *c);
        // With an edit field only the button toggles the list; a selection field does so wherever
        // it is pressed.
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
        if (c->dropped && (wparam == VK_RETURN || wparam == VK_ESCAPE)) {
            drop(combo, *c, false);
            notify(combo, wparam == VK_RETURN ? CBN_SELENDOK : CBN_SELENDCANCEL);
            show_selection(combo, *c);
            return 0;
        }
        // The parent is notified only if the list reports that the key did something; other keys
        // pass without effect.
        if (list && list->key(wparam))
            selection_changed(combo, *c);
        return 0;
    case WM_SYSKEYDOWN:
        // Arrow keys with Alt held arrive as system keys. Any other system key goes on to
        // DefWindowProc, so Alt still reaches the menus.
        if (wparam == VK_DOWN || wparam == VK_UP) {
            drop(combo, *c, !c->dropped);
            return 0;
        }
        break;
    case WM_CHAR:
        // Typing goes into the edit field; a selection field finds the item it begins.
        if (c->edit)
            return SendMessage(c->edit, WM_CHAR, wparam, lparam);
        if (list && list->character(static_cast<char>(wparam)))
            selection_changed(combo, *c);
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
            // A box without an edit field gives the selected item as its text, or an empty one
            // when nothing is selected.
            std::string text = selected_text(*c);
            if (message == WM_GETTEXTLENGTH)
                return static_cast<LRESULT>(text.size());
            char* out = reinterpret_cast<char*>(lparam);
            // A size of 0 has to be caught here, since wparam - 1 would wrap round to a huge count
            // below.
            if (!out || wparam == 0)
                return 0;
            // Room is left for the terminator: a buffer of 5 takes 4 characters of a longer text,
            // and 4 is returned.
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
        // With the list now empty the selected text is empty too, so this clears the edit field.
        show_selection(combo, *c);
        return CB_OKAY;
    case CB_GETCOUNT:
        return list ? list->count() : CB_ERR;
    case CB_GETCURSEL:
        return list ? list->current() : CB_ERR;
    case CB_SETCURSEL: {
        // The field is refreshed from whatever the list then has as its current item, whatever the
        // result. No CBN_SELCHANGE is sent for a selection the program makes itself.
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
        // A result of 0 or more can only have come from the list, so `list` is not null in here.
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
            // Worked out rather than measured, so a drop-down box gives the same answer with its
            // list up or down: a top of 100, a field of 22 and a list of 66 give a bottom of 188.
            out->bottom = static_cast<short>(out->top + c->field_height() +
                                             (c->kind() == CBS_SIMPLE ? 0 : dropped_height(*c)));
        }
        return CB_OKAY;
    }
    case CB_SETITEMHEIGHT: {
        // -1 is the selection field; any other index the list's items.
        short height = static_cast<short>(LOWORD(lparam));
        if (index != -1)
            return list ? list->set_item_height_of(index, height) : CB_ERR;
        // Heights from 1 to 255 are accepted; anything else is refused and changes nothing.
        if (height <= 0 || height > 255)
            return CB_ERR;
        c->selection_height = height;
        // From now on WM_SETFONT leaves the field's height alone.
        c->selection_height_set = true;
        lay_out(combo, *c);
        return CB_OKAY;
    }
    case CB_GETITEMHEIGHT:
        if (index == -1)
            return c->selection_height;
        return list ? list->item_height_of(index) : CB_ERR;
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
