#include "user/screen_check.h"

#include <algorithm>
#include <array>

#include "gdi/color.h"
#include "gdi/display.h"
#include "kernel/session.h"
#include "user/caret.h"
#include "user/dialog.h"
#include "user/window_regions.h"
#include "user/system_metrics.h"
#include "user/timers.h"
#include "user/window_manager.h"
#include "w16/api_gdi.h"
#include "w16/api_kernel.h"
#include "w16/api_text.h"

namespace w16::user::automation {

namespace {

std::string class_of(const Window& window) {
    std::string name = window.window_class().name;
    for (char& c : name)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name;
}

// How a report names a control: its class, its identifier and its text.
std::string describe(const Window& window) {
    std::string out = class_of(window) + " " + std::to_string(static_cast<short>(window.id()));
    if (!window.text().empty())
        out += " \"" + window.text() + "\"";
    return out;
}

bool is_class(const Window& window, const char* name) {
    return class_of(window) == name;
}

bool is_group_box(const Window& window) {
    return is_class(window, "button") && (window.style() & 0x0F) == BS_GROUPBOX;
}

// The screen's colour at a point, and the colour the screen shows for a COLORREF.
class ScreenColours {
public:
    explicit ScreenColours(Session& session) : m_display(session.component<gdi::Display>()) {}

    gdi::Rgb at(int x, int y) const {
        return gdi::pixel_to_rgb(m_display.format(), m_display.colors(),
                                 m_display.surface().get(x, y));
    }
    gdi::Rgb shown_for(COLORREF color) const {
        gdi::PixelFormat format = m_display.format();
        return gdi::pixel_to_rgb(
            format, m_display.colors(),
            gdi::rgb_to_pixel(format, m_display.colors(), gdi::colorref_rgb(color)));
    }

private:
    gdi::Display& m_display;
};

// The height of the text a control draws in its font, measured without touching the screen.
int text_height(const Window& control) {
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = 0;
    if (HFONT font = static_cast<HFONT>(SendMessage(control.hwnd(), WM_GETFONT, 0, 0)))
        old = SelectObject(dc, font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    if (old)
        SelectObject(dc, old);
    DeleteDC(dc);
    return tm.tmHeight;
}

// The part of a control (screen pixels) where its kind draws its text, empty for a kind that
// draws none: a check or radio box beside its text, a push button's frames around it and a
// group box's frame line under its caption are no text.
Rect text_area(const Window& control) {
    Rect client = control.client_rect();
    DWORD style = control.style();
    if (is_class(control, "static")) {
        UINT kind = style & 0x0F;
        bool text_kind = kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT ||
                         kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP;
        return text_kind ? client : Rect{};
    }
    if (is_class(control, "edit"))
        return client.inflated(-1, -1);
    if (!is_class(control, "button"))
        return {};
    switch (style & 0x0F) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
        // Inside the frames and the raised edge, whose shadow is grey like a disabled text.
        return client.inflated(-4, -4);
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_RADIOBUTTON:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_AUTORADIOBUTTON: {
        constexpr int kBox = 14;
        Rect area = client;
        if (style & BS_LEFTTEXT)
            area.right -= kBox;
        else
            area.left += kBox;
        return area;
    }
    case BS_GROUPBOX: {
        // The caption stands on the frame's top line, from a little right of its corner.
        HDC dc = CreateCompatibleDC(0);
        HGDIOBJ old = 0;
        if (HFONT font = static_cast<HFONT>(SendMessage(control.hwnd(), WM_GETFONT, 0, 0)))
            old = SelectObject(dc, font);
        DWORD extent =
            GetTextExtent(dc, control.text().c_str(), static_cast<short>(control.text().size()));
        if (old)
            SelectObject(dc, old);
        DeleteDC(dc);
        return Rect{client.left + 8, client.top, client.left + 12 + LOWORD(extent),
                    client.top + text_height(control)}
            .intersected(client);
    }
    default:
        return {};
    }
}

// The parts of a window that hide what lies below it and that a person looks at: all of it, but
// for a group box only its frame and its caption, since it leaves its inside to what it frames.
std::vector<Rect> opaque_parts(const Window& window) {
    Rect r = window.window_rect();
    if (!is_group_box(window))
        return {r};
    constexpr int kFrame = 2;
    int top = std::max(kFrame, text_height(window));
    return {Rect{r.left, r.top, r.right, r.top + top},
            Rect{r.left, r.bottom - kFrame, r.right, r.bottom},
            Rect{r.left, r.top, r.left + kFrame, r.bottom},
            Rect{r.right - kFrame, r.top, r.right, r.bottom}};
}

bool hides(const Window& above, const Window& below) {
    for (const Rect& a : opaque_parts(above))
        for (const Rect& b : opaque_parts(below))
            if (a.intersects(b))
                return true;
    return false;
}

// The first window that hides part of `window`: a visible sibling above it or above one of its
// ancestors, or the edge of an ancestor's client area (the ancestor itself is named then).
const Window* first_cover(const Window& window) {
    Rect rect = window.window_rect();
    for (const Window* node = &window; node->parent(); node = node->parent()) {
        const Window* parent = node->parent();
        if (!parent->is_desktop() && !parent->client_rect().contains(rect))
            return parent;
        for (const Window* sibling : parent->children()) {
            if (sibling == node)
                break;
            if ((sibling->style() & WS_VISIBLE) && sibling->window_rect().intersects(rect) &&
                (node != &window ? !is_group_box(*sibling) || hides(*sibling, window)
                                 : hides(*sibling, window)))
                return sibling;
        }
    }
    return nullptr;
}

std::string check_drawn(Session& session, const Window& control) {
    if (!control.is_visible())
        return describe(control) + " is hidden";
    Rect screen = WindowManager::of(session).screen_rect();
    if (!screen.contains(control.window_rect()))
        return describe(control) + " lies partly off the screen";
    if (const Window* cover = first_cover(control)) {
        bool edge = control.is_descendant_of(*cover);
        return describe(control) + (edge ? " is cut by the edge of " : " is covered by ") +
               describe(*cover);
    }
    if (control.text().empty())
        return "";
    Rect area = text_area(control);
    if (area.empty())
        return "";
    ScreenColours colours(session);
    SystemColors& system = SystemColors::of(session);
    std::array<gdi::Rgb, 3> text_colours{};
    const int kTextColours[] = {COLOR_WINDOWTEXT, COLOR_BTNTEXT, COLOR_GRAYTEXT};
    for (size_t i = 0; i < text_colours.size(); ++i)
        text_colours[i] = colours.shown_for(system.get(kTextColours[i]));
    // Selected text is drawn in its own colour on the highlight.
    gdi::Rgb selected = colours.shown_for(system.get(COLOR_HIGHLIGHTTEXT));
    gdi::Rgb highlight = colours.shown_for(system.get(COLOR_HIGHLIGHT));
    auto is_text = [&](int x, int y) {
        gdi::Rgb c = colours.at(x, y);
        if (std::find(text_colours.begin(), text_colours.end(), c) != text_colours.end())
            return true;
        return c == selected && ((x > area.left && colours.at(x - 1, y) == highlight) ||
                                 (x + 1 < area.right && colours.at(x + 1, y) == highlight));
    };
    // A single stray pixel is no text.
    constexpr int kEnough = 3;
    int found = 0;
    for (int y = area.top; y < area.bottom && found < kEnough; ++y)
        for (int x = area.left; x < area.right && found < kEnough; ++x)
            if (is_text(x, y))
                ++found;
    if (found < kEnough)
        return describe(control) + " shows none of its text where it stands";
    return "";
}

// The controls a person reads: static texts, buttons and edit fields.
bool is_read_control(const Window& control) {
    return is_class(control, "static") || is_class(control, "button") || is_class(control, "edit");
}

// Whether the whole of a control's text fits where its kind draws it: a push button's, a check
// box's or a group box's one line within its width, a static text's lines, wrapped at its
// width, within its height. Empty when it fits; otherwise what is cut. Texts that a control
// clips on purpose (SS_LEFTNOWORDWRAP, SS_SIMPLE, an edit field's) are not measured.
std::string check_text_fits(const Window& control) {
    const std::string& text = control.text();
    if (text.empty())
        return "";
    DWORD style = control.style();
    Rect client = control.client_rect();
    UINT format = 0;
    int width = 0;
    int height = client.height();
    if (is_class(control, "static")) {
        UINT kind = style & 0x0F;
        if (kind != SS_LEFT && kind != SS_CENTER && kind != SS_RIGHT)
            return "";
        format = DT_WORDBREAK;
        width = client.width();
    } else if (is_class(control, "button")) {
        format = DT_SINGLELINE;
        switch (style & 0x0F) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            width = client.width() - 4;
            break;
        case BS_GROUPBOX:
            width = client.width() - 12;
            break;
        default: {
            Rect area = text_area(control);
            if (area.empty())
                return "";
            width = area.width();
        }
        }
    } else {
        return "";
    }
    if (style & SS_NOPREFIX && is_class(control, "static"))
        format |= DT_NOPREFIX;
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = 0;
    if (HFONT font = static_cast<HFONT>(SendMessage(control.hwnd(), WM_GETFONT, 0, 0)))
        old = SelectObject(dc, font);
    RECT measured{0, 0, static_cast<short>(std::max(width, 1)), 0};
    DrawText(dc, text.c_str(), static_cast<short>(text.size()), &measured, format | DT_CALCRECT);
    if (old)
        SelectObject(dc, old);
    DeleteDC(dc);
    if (measured.right - measured.left > width)
        return describe(control) + " is too narrow for its text";
    if ((format & DT_WORDBREAK) && measured.bottom - measured.top > height)
        return describe(control) + " is too low for its text's lines";
    return "";
}

// The predefined controls, which a layout places side by side; other child windows (a program's
// group windows) may overlap as their user arranges them.
bool is_control(const Window& control) {
    return is_read_control(control) || is_class(control, "listbox") ||
           is_class(control, "combobox") || is_class(control, "scrollbar");
}

} // namespace

std::string control_drawn(Session& session, HWND control) {
    SessionScope scope(session);
    Window* window = find_window(session, control);
    if (!window)
        return "no such window";
    return check_drawn(session, *window);
}

std::string dialog_control_drawn(Session& session, uint16_t id) {
    SessionScope scope(session);
    DialogState& dialogs = DialogState::of(session);
    for (Window* window : WindowManager::of(session).top_level_windows(true)) {
        if (!dialogs.find(window->hwnd()))
            continue;
        for (Window* control : window->children())
            if (control->id() == id)
                return check_drawn(session, *control);
        return "the dialog \"" + window->text() + "\" has no control " + std::to_string(id);
    }
    return "no dialog is open";
}

std::vector<std::string> dialog_layout_problems(Session& session, HWND dialog) {
    SessionScope scope(session);
    std::vector<std::string> problems;
    Window* window = find_window(session, dialog);
    if (!window) {
        problems.push_back("no such dialog");
        return problems;
    }
    Rect screen = WindowManager::of(session).screen_rect();
    if (!window->is_visible())
        problems.push_back("the dialog \"" + window->text() + "\" is hidden");
    else if (!screen.contains(window->window_rect()))
        problems.push_back("the dialog \"" + window->text() + "\" lies partly off the screen");
    std::vector<const Window*> shown;
    for (const Window* control : window->children())
        if (control->style() & WS_VISIBLE)
            shown.push_back(control);
    for (const Window* control : shown) {
        if (!window->client_rect().contains(control->window_rect()))
            problems.push_back(describe(*control) + " reaches beyond the dialog");
        else if (is_read_control(*control))
            for (const std::string& missed :
                 {check_drawn(session, *control), check_text_fits(*control)})
                if (!missed.empty())
                    problems.push_back(missed);
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const Window& a = *shown[i];
            const Window& b = *shown[j];
            if (!is_control(a) || !is_control(b) || !a.window_rect().intersects(b.window_rect()))
                continue;
            bool framed = (is_group_box(a) && a.window_rect().contains(b.window_rect())) ||
                          (is_group_box(b) && b.window_rect().contains(a.window_rect()));
            if (!framed)
                problems.push_back(describe(a) + " overlaps " + describe(b));
        }
    return problems;
}

std::string caret_at_focus(Session& session) {
    SessionScope scope(session);
    Caret* caret = session.find_component<Caret>();
    if (!caret || !caret->window())
        return "there is no caret";
    WindowManager& manager = WindowManager::of(session);
    Window* owner = find_window(session, caret->window());
    if (!owner || manager.focus() != caret->window())
        return "the caret is not in the window with the focus";
    if (!caret->shown())
        return "the caret is hidden";
    if (!TimerTable::of(session).has_system(caret->window(), kCaretTimerId))
        return "the caret does not blink";
    std::optional<Rect> at = caret->screen_rect();
    ScreenRegion visible = WindowRegions::of(session).visible_region(*owner, DcArea::Client);
    if (!at ||
        visible.intersected(*at).area() != static_cast<long long>(at->width()) * at->height())
        return "the caret stands where its window does not show";
    return "";
}

} // namespace w16::user::automation
