// The "STATIC" class: texts (left, centred, right, wrapped or not, '&' underlining unless
// SS_NOPREFIX), icons named by the text (a resource of the control's instance), and the filled
// and framed rectangles. Statics take no input; their mnemonic moves the focus to the next
// control through the dialog manager.
#include <unordered_map>

#include "user/controls/control_paint.h"
#include "user/controls/control_procs.h"
#include "user/controls/control_states.h"
#include "w16/api_dialogs.h"
#include "w16/api_dib.h"

namespace w16::user {

namespace {

// A font of 0 leaves the DC's own font in use, and an icon of 0 draws no icon. The handles are
// only kept here; this code does not destroy them, so they remain their creator's to free.
struct StaticData {
    HFONT font = 0;
    HICON icon = 0;
};

using Statics = ControlStates<StaticData>;

StaticData& data_of(HWND control) {
    return Statics::current().of(control);
}

// The low four bits of the style hold one kind, not separate flags, so they are compared as a
// number after the mask has removed bits such as SS_NOPREFIX.
UINT kind_of(HWND control) {
    return static_cast<UINT>(GetWindowLong(control, GWL_STYLE) & 0x0F);
}

// A name such as "#12" is a resource number written in decimal: the digits are read up to the
// first other character, giving 12. Any other name is looked up as text, and an empty one gives 0
// without a load.
HICON load_named_icon(HWND control, const char* name) {
    HINSTANCE instance = GetWindowWord(control, GWW_HINSTANCE);
    if (name[0] == '#') {
        int id = 0;
        for (const char* p = name + 1; *p >= '0' && *p <= '9'; ++p)
            id = id * 10 + (*p - '0');
        return LoadIcon(instance, MAKEINTRESOURCE(id));
    }
    return name[0] ? LoadIcon(instance, name) : 0;
}

// Icons, rectangles, frames and user items finish in the first switch; the kinds that reach the
// code after it show the window text.
void paint(HWND control, HDC dc) {
    StaticData& d = data_of(control);
    DWORD style = static_cast<DWORD>(GetWindowLong(control, GWL_STYLE));
    UINT kind = kind_of(control);
    RECT client;
    GetClientRect(control, &client);
    switch (kind) {
    case SS_ICON:
        paint_control_background(control, dc, client, CTLCOLOR_STATIC);
        if (d.icon)
            DrawIcon(dc, 0, 0, d.icon);
        return;
    case SS_BLACKRECT:
        fill_rect_sys(dc, client, COLOR_WINDOWFRAME);
        return;
    case SS_GRAYRECT:
        fill_rect_sys(dc, client, COLOR_BTNSHADOW);
        return;
    case SS_WHITERECT:
        fill_rect_sys(dc, client, COLOR_WINDOW);
        return;
    case SS_BLACKFRAME:
        frame_rect(dc, client, GetSysColor(COLOR_WINDOWFRAME));
        return;
    case SS_GRAYFRAME:
        frame_rect(dc, client, GetSysColor(COLOR_BTNSHADOW));
        return;
    case SS_WHITEFRAME:
        frame_rect(dc, client, GetSysColor(COLOR_WINDOW));
        return;
    case SS_USERITEM:
        return;
    default:
        break;
    }
    paint_control_background(control, dc, client, CTLCOLOR_STATIC);
    // Text beyond 1023 characters is not drawn.
    char text[1024];
    GetWindowText(control, text, sizeof text);
    UINT format = DT_EXPANDTABS;
    switch (kind) {
    case SS_CENTER:
        format |= DT_CENTER | DT_WORDBREAK;
        break;
    case SS_RIGHT:
        format |= DT_RIGHT | DT_WORDBREAK;
        break;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
        format |= DT_LEFT | DT_SINGLELINE;
        break;
    // Kinds not named above, SS_LEFT among them, are drawn as left-aligned text that wraps.
    default:
        format |= DT_LEFT | DT_WORDBREAK;
        break;
    }
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    HGDIOBJ old = d.font ? SelectObject(dc, d.font) : 0;
    // The DC's text colour is read after the background has been painted, so a colour set on the
    // DC during that step is used. A disabled control ignores it and goes grey.
    COLORREF color = IsWindowEnabled(control) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    draw_text(dc, text, client, format, color);
    // The control's font must not stay selected in the DC, since its owner may delete it later.
    if (old)
        SelectObject(dc, old);
}

} // namespace

LRESULT static_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_CREATE:
        // The window text is already set when WM_CREATE arrives, so the icon's name can be read
        // from it.
        if (kind_of(control) == SS_ICON) {
            char name[128];
            GetWindowText(control, name, sizeof name);
            data_of(control).icon = load_named_icon(control, name);
            // An icon static takes the icon's size.
            SetWindowPos(control, 0, 0, 0, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_NCDESTROY:
        // The font and icon handles are forgotten with the control; the message still goes on to
        // DefWindowProc.
        Statics::current().forget(control);
        break;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_NCHITTEST:
        // Mouse input passes through to the window underneath, so the control gets no clicks.
        return HTTRANSPARENT;
    case STM_GETICON:
        return data_of(control).icon;
    case STM_SETICON: {
        // The old icon goes back to the caller, who may still have to destroy it.
        HICON old = data_of(control).icon;
        data_of(control).icon = wparam;
        InvalidateRect(control, nullptr, TRUE);
        return old;
    }
    case WM_SETFONT:
        data_of(control).font = wparam;
        // The low word of lParam says whether the sender wants a repaint now.
        if (LOWORD(lparam))
            InvalidateRect(control, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return data_of(control).font;
    case WM_SETTEXT: {
        // The default handling stores the text and has to come first, because paint reads it back
        // with GetWindowText.
        LRESULT result = DefWindowProc(control, message, wparam, lparam);
        if (kind_of(control) == SS_ICON)
            data_of(control).icon = load_named_icon(control, reinterpret_cast<const char*>(lparam));
        InvalidateRect(control, nullptr, TRUE);
        return result;
    }
    case WM_ENABLE:
        InvalidateRect(control, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        // Nothing is erased, so a kind that paints nothing, such as SS_USERITEM, leaves the pixels
        // as they were.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(control, &ps);
        paint(control, dc);
        EndPaint(control, &ps);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(control, message, wparam, lparam);
}

} // namespace w16::user
