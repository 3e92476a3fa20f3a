/*
 * Computes where the parts of a window outside its client area lie, and uses that geometry for
 * both painting and hit testing. client_rect_for cuts the client area out of the window rectangle,
 * and frame_layout places the caption, buttons, menu bar and scroll bars in the space left over,
 * so the two must add up the same sizes in the same order. hit_test and paint_frame both start
 * from frame_layout, which keeps what is clicked in line with what is drawn. Layout rectangles are
 * in screen pixels; painting shifts them to the window's own origin.
 */
#include "user/non_client.h"

#include "kernel/session.h"
#include "user/controls/scroll_bar.h"
#include "user/menu_bar.h"
#include "user/window_regions.h"
#include "user/system_metrics.h"
#include "user/window_manager.h"
#include "w16/api_gdi.h"

namespace w16::user {

// Weak declarations have a null address when no linked code defines them, so paint_frame must test
// the address before it calls.
void paint_menu_bar(HWND window, HDC dc, const Rect& bar) __attribute__((weak));
// The window scroll bars are drawn by the scroll bar code when it is linked in.
ScrollState* scroll_state(HWND window, int bar) __attribute__((weak));
void paint_scroll_bar(HDC dc, const Rect& bar, bool vertical, const ScrollState& state)
    __attribute__((weak));

namespace {

// WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set; a test for nonzero
// would give a merely bordered window a caption.
bool has_caption(DWORD style) {
    return (style & WS_CAPTION) == WS_CAPTION;
}

// The order of the tests matters, since styles combine. A sizing frame wins over everything else;
// WS_DLGFRAME gives a dialog frame only without WS_BORDER, because the two together mean a
// caption, which by itself has just the thin border.
int frame_thickness(DWORD style, DWORD ex_style) {
    if (style & WS_THICKFRAME)
        return kFrame;
    if ((ex_style & WS_EX_DLGMODALFRAME) || ((style & WS_DLGFRAME) && !(style & WS_BORDER)))
        return kDialogFrame;
    if (style & (WS_BORDER | WS_DLGFRAME))
        return kBorder;
    return 0;
}

constexpr DWORD kPatCopy = 0x00F00021;

// Empty rectangles are skipped, so callers can pass strips of zero thickness. The old brush goes
// back into the DC before the delete, because GDI does not delete a brush properly while it is
// selected. Coordinates must fit in 16 bits.
void fill_color(HDC hdc, const Rect& r, COLORREF color) {
    if (r.empty())
        return;
    HBRUSH brush = CreateSolidBrush(color);
    if (!brush)
        return;
    HGDIOBJ old = SelectObject(hdc, brush);
    PatBlt(hdc, static_cast<short>(r.left), static_cast<short>(r.top),
           static_cast<short>(r.width()), static_cast<short>(r.height()), kPatCopy);
    SelectObject(hdc, old);
    DeleteObject(brush);
}

void frame_color(HDC hdc, const Rect& r, int thickness, COLORREF color) {
    fill_color(hdc, {r.left, r.top, r.right, r.top + thickness}, color);
    fill_color(hdc, {r.left, r.bottom - thickness, r.right, r.bottom}, color);
    fill_color(hdc, {r.left, r.top, r.left + thickness, r.bottom}, color);
    fill_color(hdc, {r.right - thickness, r.top, r.right, r.bottom}, color);
}

// A caption button: grey face, dark edge, and an arrow (up for maximize, down for minimize,
// both for restore).
void paint_button(HDC hdc, const Rect& r, int arrows, SystemColors& colors) {
    fill_color(hdc, r, colors.get(COLOR_BTNFACE));
    fill_color(hdc, {r.left, r.top, r.left + 1, r.bottom}, colors.get(COLOR_WINDOWFRAME));
    fill_color(hdc, {r.right - 2, r.top + 1, r.right - 1, r.bottom - 1},
               colors.get(COLOR_BTNSHADOW));
    fill_color(hdc, {r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1},
               colors.get(COLOR_BTNSHADOW));
    COLORREF black = colors.get(COLOR_BTNTEXT);
    int cx = (r.left + r.right) / 2;
    // Draws four rows that widen from the tip by one pixel on each side: 1, 3, 5 and 7 pixels.
    // With direction 1 the rows go down from the tip, an up arrow; with -1 they go up. The
    // maximize arrow with cy 10 has its tip at row 8 and its base at row 11.
    auto triangle = [&](int tip_y, int direction) {
        for (int i = 0; i < 4; ++i) {
            int y = tip_y + direction * i;
            fill_color(hdc, {cx - i, y, cx + i + 1, y + 1}, black);
        }
    };
    int cy = (r.top + r.bottom) / 2;
    if (arrows == 1)
        triangle(cy + 2, -1); // down arrow: tip at the bottom
    else if (arrows == 2)
        triangle(cy - 2, 1); // up arrow: tip at the top
    else {
        // The tips are five rows from the centre and the bases two, which leaves three clear rows
        // between the arrows.
        triangle(cy - 5, 1);
        triangle(cy + 5, -1);
    }
}

} // namespace

// Takes the frame off all sides, then the caption and menu bar off the top and the scroll bars off
// the right and bottom. The caption and scroll bars count one kBorder less than their full size,
// while the menu bar adds one for the line under it. If the window is too small the edges would
// cross, so the area collapses to zero width or height instead of turning negative.
Rect client_rect_for(const Rect& window_rect, DWORD style, DWORD ex_style, bool has_menu) {
    Rect r = window_rect;
    int frame = frame_thickness(style, ex_style);
    r = r.inflated(-frame, -frame);
    if (has_caption(style))
        r.top += kCaption - kBorder;
    if (has_menu)
        r.top += kMenuBar + kBorder;
    if (style & WS_VSCROLL)
        r.right -= kScrollBar - kBorder;
    if (style & WS_HSCROLL)
        r.bottom -= kScrollBar - kBorder;
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

FrameLayout frame_layout(const Window& window) {
    FrameLayout layout;
    // An icon has no frame parts: every rectangle stays empty, which callers read as "not there".
    if (window.is_minimized())
        return layout;
    DWORD style = window.style();
    layout.frame = frame_thickness(style, window.ex_style());
    layout.thick = (style & WS_THICKFRAME) != 0;
    Rect inner = window.window_rect().inflated(-layout.frame, -layout.frame);
    int top = inner.top;
    if (has_caption(style)) {
        layout.caption = {inner.left, inner.top, inner.right, inner.top + kCaption - kBorder};
        top = layout.caption.bottom;
        // `right` walks leftwards as buttons are placed, so the minimize button takes the outer
        // place when there is no maximize button. The buttons end kBorder above the caption's
        // bottom to leave its dividing line free.
        int right = inner.right;
        if (style & WS_MAXIMIZEBOX) {
            layout.maximize_button = {right - kCaptionButton - 1, inner.top, right,
                                      layout.caption.bottom - kBorder};
            right = layout.maximize_button.left;
        }
        if (style & WS_MINIMIZEBOX) {
            layout.minimize_button = {right - kCaptionButton - 1, inner.top, right,
                                      layout.caption.bottom - kBorder};
            right = layout.minimize_button.left;
        }
        if (style & WS_SYSMENU)
            layout.system_box = {inner.left, inner.top, inner.left + kCaptionButton + 1,
                                 layout.caption.bottom - kBorder};
    }
    if (window.menu() && !window.is_child()) {
        layout.menu_bar = {inner.left, top, inner.right, top + kMenuBar};
        top = layout.menu_bar.bottom + kBorder;
    }
    // The scroll bars fill the gap between the stored client rectangle and the frame, so they are
    // right only while that rectangle matches the current style. With both present, each stops at
    // the client's edge and the corner square belongs to neither.
    const Rect& client = window.client_rect();
    if (style & WS_VSCROLL)
        layout.vscroll = {client.right, client.top, inner.right,
                          (style & WS_HSCROLL) ? client.bottom : inner.bottom};
    if (style & WS_HSCROLL)
        layout.hscroll = {client.left, client.bottom, client.right, inner.bottom};
    return layout;
}

Rect menu_bar_rect(const Window& window) {
    return frame_layout(window).menu_bar;
}

Rect system_box_rect(const Window& window) {
    if (window.is_minimized())
        return window.window_rect();
    return frame_layout(window).system_box;
}

int hit_test(const Window& window, Point p) {
    const Rect& w = window.window_rect();
    if (!w.contains(p))
        return HTNOWHERE;
    if (window.is_minimized())
        return HTCAPTION;
    if (window.client_rect().contains(p))
        return HTCLIENT;
    FrameLayout layout = frame_layout(window);
    if (layout.thick && !window.is_maximized()) {
        bool left = p.x < w.left + layout.frame, right = p.x >= w.right - layout.frame;
        bool top = p.y < w.top + layout.frame, bottom = p.y >= w.bottom - layout.frame;
        // A corner reaches kCaption pixels along both of its edges, so that it is easier to grab
        // than the frame's thickness alone allows. With a frame of 4 and a kCaption of 20, say,
        // (10, 2) from the window's corner is HTTOPLEFT, but (50, 2) is HTTOP. Corners must
        // therefore be tested before plain edges.
        bool near_left = p.x < w.left + kCaption, near_right = p.x >= w.right - kCaption;
        bool near_top = p.y < w.top + kCaption, near_bottom = p.y >= w.bottom - kCaption;
        if ((top && near_left) || (left && near_top))
            return HTTOPLEFT;
        if ((top && near_right) || (right && near_top))
            return HTTOPRIGHT;
        if ((bottom && near_left) || (left && near_bottom))
            return HTBOTTOMLEFT;
        if ((bottom && near_right) || (right && near_bottom))
            return HTBOTTOMRIGHT;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
        if (top)
            return HTTOP;
        if (bottom)
            return HTBOTTOM;
    }
    // The box and buttons lie inside the caption rectangle, so they have to be tested first.
    // Whatever matches nothing, such as a thin frame, a dividing line or the corner between the
    // scroll bars, ends up as HTBORDER.
    if (layout.system_box.contains(p))
        return HTSYSMENU;
    if (layout.minimize_button.contains(p))
        return HTMINBUTTON;
    if (layout.maximize_button.contains(p))
        return HTMAXBUTTON;
    if (layout.caption.contains(p))
        return HTCAPTION;
    if (layout.menu_bar.contains(p))
        return HTMENU;
    if (layout.vscroll.contains(p))
        return HTVSCROLL;
    if (layout.hscroll.contains(p))
        return HTHSCROLL;
    return HTBORDER;
}

void paint_frame(Window& window, bool active) {
    if (window.is_minimized() || window.window_rect() == window.client_rect())
        return;
    Session& session = window.session();
    WindowRegions& regions = WindowRegions::of(session);
    HDC hdc = regions.get_dc(window, DcArea::Window);
    if (!hdc)
        return;
    SystemColors& colors = SystemColors::of(session);
    Rect origin = window.window_rect();
    auto local = [&](const Rect& r) { return r.translated(-origin.left, -origin.top); };
    Rect whole = local(origin);
    FrameLayout layout = frame_layout(window);
    COLORREF frame_line = colors.get(COLOR_WINDOWFRAME);
    if (layout.frame >= 1)
        frame_color(hdc, whole, 1, frame_line);
    // A thick frame is an outer line, a coloured band and an inner line: a frame of 4 has a band
    // of 2 between two lines of 1. Sizing frames use the border colours and dialog frames the
    // caption colours.
    if (layout.frame > 1) {
        Rect band = whole.inflated(-1, -1);
        COLORREF fill = layout.thick
                            ? colors.get(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)
                            : colors.get(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        frame_color(hdc, band, layout.frame - 2, fill);
        frame_color(hdc, whole.inflated(-(layout.frame - 1), -(layout.frame - 1)), 1, frame_line);
    }
    if (!layout.caption.empty()) {
        Rect caption = local(layout.caption);
        COLORREF face = colors.get(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        fill_color(hdc, {caption.left, caption.top, caption.right, caption.bottom - 1}, face);
        fill_color(hdc, {caption.left, caption.bottom - 1, caption.right, caption.bottom},
                   frame_line);
        Rect text_area{caption.left, caption.top, caption.right, caption.bottom - 1};
        if (!layout.system_box.empty()) {
            Rect box = local(layout.system_box);
            fill_color(hdc, box, colors.get(COLOR_BTNFACE));
            fill_color(hdc, {box.right - 1, box.top, box.right, box.bottom}, frame_line);
            int cy = (box.top + box.bottom) / 2;
            fill_color(hdc, {box.left + 3, cy - 1, box.right - 4, cy + 2},
                       colors.get(COLOR_BTNHIGHLIGHT));
            fill_color(hdc, {box.left + 3, cy + 2, box.right - 4, cy + 3},
                       colors.get(COLOR_BTNTEXT));
            text_area.left = box.right;
        }
        if (!layout.minimize_button.empty()) {
            paint_button(hdc, local(layout.minimize_button), 1, colors);
            text_area.right = local(layout.minimize_button).left;
        }
        if (!layout.maximize_button.empty()) {
            paint_button(hdc, local(layout.maximize_button), window.is_maximized() ? 3 : 2, colors);
            // The minimize button lies to the left of this one, so when it exists it has already
            // set the limit of the title text.
            if (layout.minimize_button.empty())
                text_area.right = local(layout.maximize_button).left;
        }
        paint_text(hdc, text_area, window.text(),
                   colors.get(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT),
                   DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (!layout.menu_bar.empty()) {
        Rect bar = local(layout.menu_bar);
        if (&paint_menu_bar)
            paint_menu_bar(window.hwnd(), hdc, layout.menu_bar);
        else
            fill_color(hdc, bar, colors.get(COLOR_MENU));
        fill_color(hdc, {bar.left, bar.bottom, bar.right, bar.bottom + 1}, frame_line);
    }
    auto paint_bar = [&](const Rect& bar, int which) {
        if (bar.empty())
            return;
        // The plain fill stands in when the scroll bar code is not linked or the window has no
        // state for this bar.
        ScrollState* state = &scroll_state ? scroll_state(window.hwnd(), which) : nullptr;
        if (state && &paint_scroll_bar)
            paint_scroll_bar(hdc, local(bar), which == SB_VERT, *state);
        else
            fill_color(hdc, local(bar), colors.get(COLOR_SCROLLBAR));
    };
    paint_bar(layout.vscroll, SB_VERT);
    paint_bar(layout.hscroll, SB_HORZ);
    // Neither bar covers the square where the two meet, so it is filled here.
    if (!layout.vscroll.empty() && !layout.hscroll.empty())
        fill_color(hdc,
                   local({layout.vscroll.left, layout.hscroll.top, layout.vscroll.right,
                          layout.hscroll.bottom}),
                   colors.get(COLOR_BTNFACE));
    regions.release_dc(window, hdc);
}

void paint_icon_title(Session& session, HDC hdc, const Window& window, const Rect& title,
                      bool active) {
    SystemColors& colors = SystemColors::of(session);
    // An inactive title gets no background, so its text goes over whatever is already in the DC.
    if (active)
        fill_color(hdc, title, colors.get(COLOR_ACTIVECAPTION));
    Rect text = title.inflated(-2, 0);
    text.top += 1;
    // The DC belongs to the caller, so its font must be put back after the text is drawn.
    HGDIOBJ old_font = SelectObject(hdc, GetStockObject(kIconTitleFont));
    paint_text(hdc, text, window.text(), colors.get(active ? COLOR_CAPTIONTEXT : COLOR_WINDOWTEXT),
               DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(hdc, old_font);
}

} // namespace w16::user
