/*
 * Runs the button control: button_proc turns mouse, keyboard, focus and BM_ messages into changes
 * of one ButtonData record per window, and paint reads that record back together with the window's
 * style and text. Most changes just invalidate the window, while set_pushed also paints at once. A
 * mouse press captures the mouse, moves switch the pushed look on and off, and a release while
 * pushed goes to click_button; the space bar gets there without the capture. The record is set up
 * in WM_CREATE and forgotten in WM_NCDESTROY.
 */
#include "user/controls/button.h"

#include <algorithm>
#include <unordered_map>

#include "w16/api_kernel.h"
#include "user/controls/control_paint.h"
#include "user/controls/control_procs.h"
#include "user/controls/control_states.h"
#include "user/dialog.h"

namespace w16::user {

namespace {

// These bits lie above the check value, which takes the low two bits of BM_GETSTATE's result: a
// checked box that is pushed and has the focus gives 1 | 4 | 8 = 13.
constexpr WORD kStatePushed = 0x0004;
constexpr WORD kStateFocus = 0x0008;

// What a button remembers between messages. Its kind, text and enabled state are not copied here
// but asked of the window each time.
struct ButtonData {
    // 0 is clear and 1 checked; 2 is the third state, which BM_SETCHECK lets through for BS_3STATE
    // and BS_AUTO3STATE alone.
    WORD check = 0;
    bool pushed = false;
    bool focused = false;
    // True from a mouse press until the release or the loss of the focus. It stays true while the
    // mouse is dragged outside, when pushed goes false; the space bar sets pushed without it.
    bool tracking = false;
    HFONT font = 0;
};

using Buttons = ControlStates<ButtonData>;

ButtonData& data_of(HWND button) {
    return Buttons::current().of(button);
}

// The kinds without a check mark, for which BM_SETCHECK does nothing.
bool is_push(UINT kind) {
    return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_USERBUTTON ||
           kind == BS_OWNERDRAW;
}

bool is_radio(UINT kind) {
    return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

// Sent rather than posted, so the parent has finished handling the code when this returns. Without
// a parent nothing is sent.
void notify(HWND button, WORD code) {
    HWND parent = GetParent(button);
    if (parent)
        SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(GetWindowWord(button, GWW_ID)),
                    MAKELPARAM(button, code));
}

// A push button with the focus shows the default's heavy frame, which the default button gives
// up meanwhile: Enter presses the button that shows it.
bool focus_on_other_push_button(HWND button) {
    HWND focus = GetFocus();
    if (!focus || focus == button || GetParent(focus) != GetParent(button))
        return false;
    // The class is compared as well as the style, because the low four style bits mean something
    // else in windows of other classes. An owner-drawn button does not count, since its parent
    // draws it and paint gives it no heavy frame.
    char name[16];
    GetClassName(focus, name, sizeof name);
    return lstrcmpi(name, "BUTTON") == 0 && is_push(button_kind(focus)) &&
           button_kind(focus) != BS_OWNERDRAW;
}

// With OK as the default button and the focus on Cancel, Cancel is looks_default and OK is not.
// Once the focus moves to an edit field, OK is again.
bool looks_default(HWND button, UINT kind, bool focused) {
    if (kind == BS_DEFPUSHBUTTON)
        return !focus_on_other_push_button(button);
    return kind == BS_PUSHBUTTON && focused;
}

// The siblings' default buttons repaint when the focus comes to or leaves a push button.
void repaint_default_siblings(HWND button) {
    HWND parent = GetParent(button);
    for (HWND sibling = parent ? GetWindow(parent, GW_CHILD) : 0; sibling;
         sibling = GetWindow(sibling, GW_HWNDNEXT)) {
        // The style test is a quick filter that a window of another class can pass by chance, so
        // the class name decides.
        if (sibling != button && (GetWindowLong(sibling, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) {
            char name[16];
            GetClassName(sibling, name, sizeof name);
            if (lstrcmpi(name, "BUTTON") == 0)
                InvalidateRect(sibling, nullptr, FALSE);
        }
    }
}

void paint(HWND button, HDC dc) {
    ButtonData& d = data_of(button);
    UINT kind = button_kind(button);
    DWORD style = static_cast<DWORD>(GetWindowLong(button, GWL_STYLE));
    RECT client;
    GetClientRect(button, &client);
    // The font has to be in the DC before the metrics and text widths are taken. With no font set,
    // old_font stays 0 and the restore at the end is skipped.
    HGDIOBJ old_font = d.font ? SelectObject(dc, d.font) : 0;
    char text[256];
    GetWindowText(button, text, sizeof text);
    bool enabled = IsWindowEnabled(button);
    COLORREF text_color = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    FontMetrics metrics = font_metrics(dc);

    if (kind == BS_OWNERDRAW || kind == BS_USERBUTTON) {
        fill_rect_sys(dc, client, COLOR_BTNFACE);
    } else if (is_push(kind)) {
        fill_rect_sys(dc, client, COLOR_BTNFACE);
        frame_rect(dc, client, GetSysColor(COLOR_WINDOWFRAME));
        RECT inner = client;
        // The heavy frame is a second one-pixel frame inside the first, so the 3D edge then starts
        // two pixels in rather than one.
        if (looks_default(button, kind, d.focused)) {
            InflateRect(&inner, -1, -1);
            frame_rect(dc, inner, GetSysColor(COLOR_WINDOWFRAME));
        }
        InflateRect(&inner, -1, -1);
        draw_3d_edge(dc, inner, d.pushed, d.pushed ? 1 : 2);
        RECT label = client;
        // The focus rectangle is worked out from label, so it shifts together with the text.
        if (d.pushed)
            OffsetRect(&label, 1, 1);
        draw_text(dc, text, label, DT_CENTER | DT_VCENTER | DT_SINGLELINE, text_color);
        if (d.focused) {
            short width = text_width(dc, strip_mnemonic(text));
            short cx = static_cast<short>((label.left + label.right) / 2);
            short cy = static_cast<short>((label.top + label.bottom) / 2);
            // Centred on the label: with the centre at (50, 15), text 30 wide and a font 16 high,
            // it runs from 33 to 68 across and from 6 to 24 down.
            RECT focus{static_cast<short>(cx - width / 2 - 2),
                       static_cast<short>(cy - metrics.height / 2 - 1),
                       static_cast<short>(cx + width / 2 + 3),
                       static_cast<short>(cy + metrics.height / 2 + 1)};
            draw_focus_rect(dc, focus);
        }
    } else if (kind == BS_GROUPBOX) {
        // Only the frame and the caption: the controls the box frames lie inside it, and its
        // interior is theirs and the dialog's. The caption's background breaks the frame's top.
        RECT frame = client;
        // Lowers the frame's top line to the middle of the caption: 8 pixels down for a font 16
        // high.
        frame.top = static_cast<short>(frame.top + metrics.height / 2);
        frame_rect(dc, frame, GetSysColor(COLOR_WINDOWFRAME));
        if (text[0]) {
            short width = text_width(dc, strip_mnemonic(text));
            // A caption 40 wide gets a strip from 8 to 52 with its text starting at 10, so 2
            // pixels stay free on each side. The strip is cut off at the box's right edge.
            RECT label{static_cast<short>(client.left + 8), client.top,
                       static_cast<short>(std::min<int>(client.right, client.left + 8 + width + 4)),
                       static_cast<short>(client.top + metrics.height)};
            // Has to come before GetTextColor, which then picks up a text colour set in the DC
            // during this call. A disabled box uses gray whatever that colour is.
            paint_control_background(button, dc, label, CTLCOLOR_BTN);
            text_color = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
            label.left = static_cast<short>(label.left + 2);
            draw_text(dc, text, label, DT_LEFT | DT_SINGLELINE, text_color);
        }
    } else {
        // Check boxes and radio buttons: a 12-pixel box or circle beside the text.
        paint_control_background(button, dc, client, CTLCOLOR_BTN);
        text_color = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
        constexpr short kBox = 12;
        bool left_text = (style & BS_LEFTTEXT) != 0;
        short box_left = left_text ? static_cast<short>(client.right - kBox) : client.left;
        // Centres the box vertically: in a client area 20 high its top is at (20 - 12) / 2 = 4.
        short box_top = static_cast<short>((client.top + client.bottom - kBox) / 2);
        RECT box{box_left, box_top, static_cast<short>(box_left + kBox),
                 static_cast<short>(box_top + kBox)};
        COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
        if (is_radio(kind)) {
            // Pixels left out at both ends of each row, which makes the square a circle: row 0 is
            // drawn from 4 to 8, and rows 4 to 7 over the full 12.
            static constexpr short kSpan[12] = {4, 2, 1, 1, 0, 0, 0, 0, 1, 1, 2, 4};
            for (short row = 0; row < kBox; ++row) {
                RECT line{static_cast<short>(box.left + kSpan[row]),
                          static_cast<short>(box.top + row),
                          static_cast<short>(box.right - kSpan[row]),
                          static_cast<short>(box.top + row + 1)};
                fill_rect(dc, line, frame);
                // The first and last rows stay in the frame colour as the circle's top and bottom.
                // The others are filled one pixel in from each end, which leaves the outline
                // standing.
                if (row > 0 && row < kBox - 1) {
                    InflateRect(&line, -1, 0);
                    fill_rect(dc, line, GetSysColor(d.pushed ? COLOR_BTNFACE : COLOR_WINDOW));
                }
            }
            if (d.check) {
                RECT dot{static_cast<short>(box.left + 4), static_cast<short>(box.top + 4),
                         static_cast<short>(box.right - 4), static_cast<short>(box.bottom - 4)};
                fill_rect(dc, dot, text_color);
            }
        } else {
            fill_rect_sys(dc, box, d.pushed ? COLOR_BTNFACE : COLOR_WINDOW);
            frame_rect(dc, box, frame);
            if (d.check == 1) {
                // Draws both diagonals of an X pixel by pixel, two pixels clear of the box's edge:
                // i = 2 sets columns 2 and 9 of row 2, i = 9 columns 9 and 2 of row 9.
                for (short i = 2; i < kBox - 2; ++i) {
                    fill_rect(dc,
                              {static_cast<short>(box.left + i), static_cast<short>(box.top + i),
                               static_cast<short>(box.left + i + 1),
                               static_cast<short>(box.top + i + 1)},
                              text_color);
                    fill_rect(dc,
                              {static_cast<short>(box.right - 1 - i),
                               static_cast<short>(box.top + i), static_cast<short>(box.right - i),
                               static_cast<short>(box.top + i + 1)},
                              text_color);
                }
            } else if (d.check == 2) {
                // The third state is a shaded square, 8 pixels wide inside the 12 of the box.
                RECT gray = box;
                InflateRect(&gray, -2, -2);
                fill_rect_sys(dc, gray, COLOR_BTNSHADOW);
            }
        }
        RECT label = client;
        if (left_text)
            label.right = static_cast<short>(box.left - 4);
        else
            label.left = static_cast<short>(box.right + 4);
        draw_text(dc, text, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE, text_color);
        if (d.focused) {
            short width = text_width(dc, strip_mnemonic(text));
            short cy = static_cast<short>((client.top + client.bottom) / 2);
            RECT focus{static_cast<short>(label.left - 1),
                       static_cast<short>(cy - metrics.height / 2 - 1),
                       static_cast<short>(label.left + width + 2),
                       static_cast<short>(cy + metrics.height / 2 + 1)};
            draw_focus_rect(dc, focus);
        }
    }
    if (old_font)
        SelectObject(dc, old_font);
}

void repaint(HWND button) {
    InvalidateRect(button, nullptr, FALSE);
}

void set_pushed(HWND button, bool pushed) {
    ButtonData& d = data_of(button);
    // WM_MOUSEMOVE calls this for every move while tracking, and a held space bar for every
    // repeat; only a real change paints.
    if (d.pushed == pushed)
        return;
    d.pushed = pushed;
    repaint(button);
    // Paints now instead of waiting for the queue, so the button is seen to go up before
    // click_button hands control to the parent, which may take long.
    UpdateWindow(button);
}

} // namespace

void click_button(HWND button) {
    ButtonData& d = data_of(button);
    UINT kind = button_kind(button);
    if (kind == BS_AUTOCHECKBOX) {
        d.check = d.check ? 0 : 1;
        repaint(button);
    } else if (kind == BS_AUTO3STATE) {
        // Goes round 0, 1, 2 and back to 0.
        d.check = static_cast<WORD>((d.check + 1) % 3);
        repaint(button);
    } else if (kind == BS_AUTORADIOBUTTON) {
        HWND parent = GetParent(button);
        // The other automatic radio buttons of the group go out.
        for (HWND other = next_group_item(parent, button, false); other && other != button;) {
            // Only automatic radio buttons are cleared; a plain BS_RADIOBUTTON in the same group
            // keeps its check, which is the program's to manage.
            if (button_kind(other) == BS_AUTORADIOBUTTON)
                SendMessage(other, BM_SETCHECK, 0, 0);
            HWND next = next_group_item(parent, other, false);
            // The walk normally ends on coming round to the clicked button. An item that is its
            // own successor would keep it going forever, so that ends it too.
            if (next == other)
                break;
            other = next;
        }
        if (!d.check) {
            d.check = 1;
            repaint(button);
        }
    }
    // Sent for every kind, also when nothing changed, as on a radio button already set. For the
    // kinds that are not automatic it is all a click does, and the parent sets the check.
    notify(button, BN_CLICKED);
}

// The kind is read again for each message because BM_SETSTYLE can change it during the button's
// life.
LRESULT button_proc(HWND button, UINT message, WPARAM wparam, LPARAM lparam) {
    UINT kind = button_kind(button);
    switch (message) {
    case WM_CREATE:
        data_of(button);
        return 0;
    case WM_NCDESTROY:
        Buttons::current().forget(button);
        break;
    case WM_NCHITTEST:
        // A group box lets the mouse through to the controls it frames.
        if (kind == BS_GROUPBOX)
            return HTTRANSPARENT;
        break;
    case WM_GETDLGCODE:
        if (kind == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        // These answers tell the dialog manager which buttons may take over the default's role and
        // which are radio buttons; check boxes fall through to plain DLGC_BUTTON.
        if (kind == BS_PUSHBUTTON || kind == BS_USERBUTTON || kind == BS_OWNERDRAW)
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (is_radio(kind))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (kind == BS_GROUPBOX)
            return DLGC_STATIC;
        return DLGC_BUTTON;
    case BM_GETCHECK:
        return data_of(button).check;
    case BM_SETCHECK: {
        // Values above the kind's highest state are cut down to it: 2 sent to a two-state check
        // box stores 1. The parent is not notified of a check set this way.
        WORD limit = (kind == BS_3STATE || kind == BS_AUTO3STATE) ? 2 : 1;
        if (is_push(kind) || kind == BS_GROUPBOX)
            return 0;
        WORD check = std::min<WORD>(wparam, limit);
        if (data_of(button).check != check) {
            data_of(button).check = check;
            repaint(button);
        }
        return 0;
    }
    case BM_GETSTATE: {
        ButtonData& d = data_of(button);
        return d.check | (d.pushed ? kStatePushed : 0) | (d.focused ? kStateFocus : 0);
    }
    case BM_SETSTATE:
        set_pushed(button, wparam != 0);
        return 0;
    case BM_SETSTYLE: {
        DWORD style = static_cast<DWORD>(GetWindowLong(button, GWL_STYLE));
        // Replaces the kind alone; the other bits, WS_VISIBLE and BS_LEFTTEXT among them, keep
        // their values.
        SetWindowLong(button, GWL_STYLE, static_cast<LONG>((style & ~0x0FUL) | (wparam & 0x0F)));
        if (LOWORD(lparam))
            repaint(button);
        return 0;
    }
    case WM_SETFONT:
        // Just the handle is kept, and the button does not delete it, so the font must exist for
        // as long as the button draws with it.
        data_of(button).font = wparam;
        if (LOWORD(lparam))
            repaint(button);
        return 0;
    case WM_GETFONT:
        return data_of(button).font;
    case WM_SETTEXT: {
        // The new text has to be stored before the repaint, because paint fetches it with
        // GetWindowText.
        LRESULT result = DefWindowProc(button, message, wparam, lparam);
        repaint(button);
        return result;
    }
    case WM_ENABLE:
        repaint(button);
        return 0;
    case WM_SETFOCUS:
        data_of(button).focused = true;
        repaint(button);
        if (kind == BS_PUSHBUTTON)
            repaint_default_siblings(button);
        return 0;
    case WM_KILLFOCUS: {
        ButtonData& d = data_of(button);
        // Losing the focus cancels a press in progress: with tracking and pushed cleared, the
        // later mouse or key release finds nothing to finish and no click follows.
        d.focused = false;
        if (d.tracking) {
            d.tracking = false;
            ReleaseCapture();
        }
        d.pushed = false;
        repaint(button);
        if (kind == BS_PUSHBUTTON)
            repaint_default_siblings(button);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (kind == BS_GROUPBOX)
            return 0;
        ButtonData& d = data_of(button);
        // A double click is handled as one more press, so two quick clicks notify the parent
        // twice.
        d.tracking = true;
        SetCapture(button);
        if (GetFocus() != button)
            SetFocus(button);
        set_pushed(button, true);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (data_of(button).tracking) {
            RECT client;
            GetClientRect(button, &client);
            // The capture brings moves from outside the window too, where coordinates can be
            // negative. Through short, 0xFFFF is read as -1 and not as 65535.
            POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
            set_pushed(button, PtInRect(&client, p) != 0);
        }
        return 0;
    case WM_LBUTTONUP: {
        ButtonData& d = data_of(button);
        if (!d.tracking)
            return 0;
        d.tracking = false;
        ReleaseCapture();
        // Has to be saved before set_pushed clears it. It is false when the mouse was released
        // outside the button, and then there is no click.
        bool was_pushed = d.pushed;
        set_pushed(button, false);
        if (was_pushed)
            click_button(button);
        return 0;
    }
    case WM_KEYDOWN:
        if (wparam == VK_SPACE && kind != BS_GROUPBOX)
            set_pushed(button, true);
        return 0;
    case WM_KEYUP:
        // Counts only if the button is still pushed, so a space bar pressed elsewhere and released
        // here does not click.
        if (wparam == VK_SPACE && data_of(button).pushed) {
            set_pushed(button, false);
            click_button(button);
        }
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, since paint fills what it needs itself; erasing first
        // would flicker, and a group box leaves its interior alone.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(button, &ps);
        if (kind == BS_OWNERDRAW) {
            // The parent draws the button, told its state.
            ButtonData& d = data_of(button);
            RECT client{};
            GetClientRect(button, &client);
            UINT state = (d.pushed ? ODS_SELECTED : 0) | (d.focused ? ODS_FOCUS : 0) |
                         (IsWindowEnabled(button) ? 0 : ODS_DISABLED);
            // The structure lives on the stack, which is enough because SendMessage returns only
            // after the parent has drawn. BeginPaint and EndPaint surround this branch too, so the
            // area is validated even without a parent.
            DRAWITEMSTRUCT draw{ODT_BUTTON, static_cast<UINT>(GetWindowWord(button, GWW_ID)),
                                0,          ODA_DRAWENTIRE,
                                state,      button,
                                dc,         client,
                                0};
            if (HWND parent = GetParent(button))
                SendMessage(parent, WM_DRAWITEM, draw.CtlID, reinterpret_cast<LPARAM>(&draw));
        } else {
            paint(button, dc);
        }
        EndPaint(button, &ps);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(button, message, wparam, lparam);
}

} // namespace w16::user
