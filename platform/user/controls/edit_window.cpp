// The "EDIT" class's procedure: the messages of the API mapped onto EditControl.
#include <cstring>
#include <memory>

#include "w16/api_kernel.h"
#include "user/controls/control_procs.h"
#include "user/controls/control_states.h"
#include "user/controls/edit_control.h"

namespace w16::user {

namespace {

using Edits = ControlStates<std::unique_ptr<EditControl>>;

// Gives null for a window with no stored control, which edit_proc answers by passing the message
// on. The table keeps ownership, so the pointer is good only until the window's entry is
// forgotten.
EditControl* find_edit(HWND window) {
    auto* edit = Edits::current().find(window);
    return edit ? edit->get() : nullptr;
}

// `size` counts the closing zero, so at most size - 1 characters are copied: "hello" with a size
// of 4 gives "hel", a zero and the answer 3.
LRESULT copy_text(const std::string& text, WPARAM size, LPARAM buffer) {
    char* out = reinterpret_cast<char*>(buffer);
    // Room for nothing also stops here, because size - 1 below would wrap around to a huge count.
    if (!out || size == 0)
        return 0;
    size_t count = std::min<size_t>(text.size(), size - 1);
    std::memcpy(out, text.data(), count);
    out[count] = 0;
    return static_cast<LRESULT>(count);
}

} // namespace

// Unpacks each message's words, hands the work to the window's EditControl and packs the answer.
// The control exists from WM_NCCREATE until WM_NCDESTROY or a failed WM_CREATE; outside that span
// messages get default handling.
LRESULT edit_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // This message comes before WM_CREATE, so the control is already in the table when WM_CREATE
    // looks it up to finish the setup.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCT*>(lparam);
        DWORD style = static_cast<DWORD>(create->style);
        // A multi-line control without a horizontal scroll bar or automatic scrolling wraps.
        auto control = std::make_unique<EditControl>(window, style, create->hInstance);
        // Zeroed so that a window without a parent compares as an empty name and gets no combo. A
        // longer class name cut to 15 characters still cannot equal the 8 of "COMBOBOX".
        char parent_class[16] = {};
        if (create->hwndParent)
            GetClassName(create->hwndParent, parent_class, sizeof parent_class);
        if (lstrcmpi(parent_class, "COMBOBOX") == 0)
            control->set_combo(create->hwndParent);
        Edits::current().of(window) = std::move(control);
        return DefWindowProc(window, message, wparam, lparam);
    }
    EditControl* edit = find_edit(window);
    if (!edit)
        return DefWindowProc(window, message, wparam, lparam);
    switch (message) {
    case WM_CREATE: {
        auto* create = reinterpret_cast<CREATESTRUCT*>(lparam);
        // On failure the entry goes first, then -1 cancels the window. The messages that tear the
        // window down find no control and take the default path.
        if (!edit->create(create->lpszName)) {
            Edits::current().forget(window);
            return -1;
        }
        return 0;
    }
    case WM_NCDESTROY:
        // The control cleans up while it is still in the table. Forgetting the entry ends its
        // ownership, so `edit` must not be used after that; the default call needs only the
        // message's own values.
        edit->destroy();
        Edits::current().forget(window);
        return DefWindowProc(window, message, wparam, lparam);
    case WM_SIZE:
        edit->reset_format_rect();
        return 0;
    case WM_SETTEXT:
        return edit->set_text(lparam ? reinterpret_cast<const char*>(lparam) : "") ? TRUE : FALSE;
    case WM_GETTEXT:
        return copy_text(edit->buffer_text(), wparam, lparam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(edit->buffer_text().size());
    case WM_SETFONT:
    case EM_SETFONT:
        edit->set_font(wparam);
        // The low word of lParam is the sender's redraw flag; without it the new font shows only
        // at the next paint.
        if (LOWORD(lparam))
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return edit->font();
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // A multi-line control takes Enter and Tab; a combo box's field takes Enter and Escape
        // while the list is down, to close it.
        if (edit->multiline() ||
            (edit->combo() && SendMessage(edit->combo(), CB_GETDROPPEDSTATE, 0, 0)))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETFOCUS:
        edit->set_focus(true);
        return 0;
    case WM_KILLFOCUS:
        edit->set_focus(false);
        return 0;
    case WM_CHAR:
        edit->on_char(static_cast<char>(wparam));
        return 0;
    case WM_KEYDOWN:
        edit->on_key(wparam);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+Down and Alt+Up open and close a combo box's list.
        if (edit->combo() && (wparam == VK_DOWN || wparam == VK_UP))
            return SendMessage(edit->combo(), message, wparam, lparam);
        // Other Alt keys leave the switch and reach DefWindowProc, which keeps the system's own
        // handling of them.
        break;
    case WM_LBUTTONDOWN: {
        // SetFocus sends WM_SETFOCUS back into this procedure before it returns, so the control
        // already has its focus state when the click is handled.
        if (GetFocus() != window)
            SetFocus(window);
        // Capture keeps the moves coming when the pointer leaves the window in the middle of a
        // drag. WM_MOUSEMOVE and WM_LBUTTONUP test for it to know that a drag is under way.
        SetCapture(window);
        // The words are read as signed because a captured pointer can lie left of or above the
        // client area: 0xFFFB is -5, not 65531.
        POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        edit->on_mouse_down(p, (wparam & MK_SHIFT) != 0);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (GetCapture() == window) {
            POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
            edit->on_mouse_move(p);
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (GetCapture() == window)
            ReleaseCapture();
        return 0;
    case WM_LBUTTONDBLCLK: {
        POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        edit->on_double_click(p);
        return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
        edit->on_scroll(message == WM_VSCROLL, wparam, static_cast<short>(LOWORD(lparam)));
        return 0;
    case WM_CUT:
        edit->cut();
        return 0;
    case WM_COPY:
        edit->copy();
        return 0;
    case WM_PASTE:
        edit->paste();
        return 0;
    case WM_CLEAR:
        edit->clear();
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        return edit->undo() ? TRUE : FALSE;
    case WM_ERASEBKGND:
        // Reports the erase as done without drawing, so the default fill with the class brush does
        // not happen and the pixels come from paint().
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint also marks the update region as handled. Without the Begin and End pair,
        // WM_PAINT would keep coming back.
        HDC dc = BeginPaint(window, &ps);
        edit->paint(dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        return 0;

    case EM_GETSEL:
        // Start goes in the low word and end in the high word, so each offset has 16 bits.
        return MAKELRESULT(edit->sel_start(), edit->sel_end());
    case EM_SETSEL: {
        // An lParam of 0xFFFF0000 gives start 0 and end -1. The test below looks at the unsigned
        // word because 0x7FFF alone would read as the positive offset 32767.
        int start = static_cast<short>(LOWORD(lparam));
        int end = static_cast<short>(HIWORD(lparam));
        // An end of 0x7FFF or more (or -1) means the end of the text.
        if (HIWORD(lparam) >= 0x7FFF)
            end = -1;
        edit->set_selection(start, end);
        return TRUE;
    }
    case EM_GETRECT: {
        if (auto* out = reinterpret_cast<RECT*>(lparam))
            *out = edit->format_rect();
        return 0;
    }
    case EM_SETRECT:
    case EM_SETRECTNP:
        if (auto* in = reinterpret_cast<const RECT*>(lparam))
            edit->set_format_rect(*in);
        // Only EM_SETRECT asks for a repaint here; EM_SETRECTNP changes the rectangle and leaves
        // the redraw to the sender.
        if (message == EM_SETRECT)
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case EM_SCROLL:
        switch (wparam) {
        case SB_LINEUP:
            edit->scroll_lines(-1, 0);
            break;
        case SB_LINEDOWN:
            edit->scroll_lines(1, 0);
            break;
        case SB_PAGEUP:
            // A page is a fixed eight lines here, whatever the height of the window.
            edit->scroll_lines(-8, 0);
            break;
        case SB_PAGEDOWN:
            edit->scroll_lines(8, 0);
            break;
        default:
            break;
        }
        return 0;
    // The character count is multiplied by 8 for the horizontal argument: an lParam of 0x00030002
    // becomes scroll_lines(2, 24). Both words are signed, so negative values scroll back.
    case EM_LINESCROLL:
        // Win16 packs the lines in the low word and the characters in the high word of lParam.
        edit->scroll_lines(static_cast<short>(LOWORD(lparam)),
                           static_cast<short>(HIWORD(lparam)) * 8);
        return TRUE;
    case EM_GETMODIFY:
        return edit->modified() ? TRUE : FALSE;
    case EM_SETMODIFY:
        edit->set_modified(wparam != 0);
        return 0;
    case EM_GETLINECOUNT:
        return edit->line_count();
    case EM_LINEINDEX:
        // The signed cast turns a WPARAM of 0xFFFF into -1 before the control sees it.
        return edit->line_index(static_cast<short>(wparam));
    case EM_SETHANDLE:
        if (edit->multiline())
            edit->set_handle(wparam);
        return 0;
    case EM_GETHANDLE:
        return edit->multiline() ? edit->handle() : 0;
    case EM_GETTHUMB:
        return edit->first_visible_line();
    case EM_GETFIRSTVISIBLELINE:
        return edit->first_visible_line();
    case EM_LINEFROMCHAR:
        return edit->line_from_char(static_cast<short>(wparam));
    case EM_LINELENGTH:
        return edit->line_length(static_cast<short>(wparam));
    case EM_REPLACESEL:
        edit->replace_selection(lparam ? reinterpret_cast<const char*>(lparam) : "");
        return 0;
    case EM_GETLINE: {
        auto* buffer = reinterpret_cast<char*>(lparam);
        if (!buffer)
            return 0;
        WORD capacity = 0;
        // The caller leaves the buffer's size in its first two bytes. It has to be read before
        // get_line writes the text over it, and memcpy does so without needing an aligned buffer.
        std::memcpy(&capacity, buffer, sizeof capacity);
        return edit->get_line(static_cast<short>(wparam), buffer, capacity);
    }
    case EM_LIMITTEXT:
        edit->set_limit(wparam);
        return 0;
    case EM_CANUNDO:
        return edit->can_undo() ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER:
        edit->empty_undo();
        return 0;
    case EM_SETPASSWORDCHAR:
        edit->set_password_char(static_cast<char>(wparam));
        return 0;
    case EM_GETPASSWORDCHAR:
        // Goes through unsigned char so that a character above 0x7F does not come back negative:
        // 0xA5 answers 165.
        return static_cast<unsigned char>(edit->password_char());
    case EM_SETREADONLY:
        edit->set_read_only(wparam != 0);
        return TRUE;
    case EM_SETTABSTOPS:
        if (!edit->multiline())
            return FALSE;
        edit->set_tab_stops(reinterpret_cast<const short*>(lparam), static_cast<short>(wparam));
        return TRUE;
    case EM_FMTLINES:
        if (!edit->multiline())
            return FALSE;
        edit->set_soft_breaks(wparam != 0);
        // The answer repeats the state asked for, not the state before the call.
        return wparam != 0;
    case EM_SETWORDBREAK:
        // Words break at blanks; a program's own break procedure is not called.
        return TRUE;
    default:
        break;
    }
    return DefWindowProc(window, message, wparam, lparam);
}

} // namespace w16::user
