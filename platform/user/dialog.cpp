/*
 * Builds dialog boxes from templates, runs the modal ones and supplies the behaviour their
 * procedures leave out. create_dialog makes the window, its DialogData entry in the session's
 * DialogState and the controls, then sends WM_INITDIALOG. run_modal_dialog adds a disabled owner
 * and a message loop that runs until end_dialog sets a flag or the window is gone. Messages reach
 * default_dialog_proc, which asks the dialog procedure first and falls back on dialog_defaults.
 * WM_NCDESTROY removes the entry and deletes a font the dialog owns, so once the entry exists a
 * failure only has to destroy the window.
 */
#include "user/dialog.h"

#include <algorithm>
#include <cstring>

#include "w16/api_kernel.h"
#include "kernel/session.h"
#include "user/controls/control_classes.h"
#include "user/controls/control_paint.h"
#include "user/menu_tracking.h"
#include "user/window.h"
#include "w16/api_modules.h"
#include "w16/api_text.h"

namespace w16::user {

DialogState::DialogState(Session& session) : m_session(session) {}
DialogState::~DialogState() = default;

DialogState& DialogState::of(Session& session) {
    return session.component<DialogState>();
}

// Returns null for a window that has no entry. The entry goes with the window, so callers look it
// up again after sending messages instead of keeping the pointer.
DialogData* DialogState::find(HWND dialog) {
    auto it = m_dialogs.find(dialog);
    return it == m_dialogs.end() ? nullptr : &it->second;
}

// Must be called once per window: a second call would return the same entry but list the handle
// twice in m_order.
DialogData& DialogState::add(HWND dialog) {
    m_order.push_back(dialog);
    return m_dialogs[dialog];
}

void DialogState::remove(HWND dialog) {
    m_dialogs.erase(dialog);
    std::erase(m_order, dialog);
}

namespace {

// Needs a current session, since the pointer is used without a test.
DialogState& state() {
    return DialogState::of(*Session::current());
}

// Measures the font that dialog units are based on; font 0 measures the one a fresh device context
// already holds.
std::pair<short, short> base_units_of(HFONT font) {
    HDC dc = GetDC(0);
    HGDIOBJ old = font ? SelectObject(dc, font) : 0;
    FontMetrics metrics = font_metrics(dc);
    // The average width of the alphabet, rounded, as the dialog manager has always measured a
    // proportional font; the height is the font's.
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    short width = text_width(dc, kAlphabet);
    // Divides by 52 letters with rounding: a width of 390 gives 390 / 26 = 15, then (15 + 1) / 2 =
    // 8 for an average of 7.5. If the text could not be measured, the font's own average width
    // stands in.
    short base_x = width > 0 ? static_cast<short>((width / 26 + 1) / 2) : metrics.average_width;
    // The font is taken out of the device context before that is released, so it can be deleted
    // later without still being selected.
    if (old)
        SelectObject(dc, old);
    ReleaseDC(0, dc);
    // Neither unit may be 0, or the whole dialog would shrink to nothing.
    return {std::max<short>(base_x, 1), std::max<short>(metrics.height, 1)};
}

// Returns 0 when the dialog should use the system font: the template names no font, asks for
// "System" in any case, or the font cannot be made. owned tells the caller whether there is a font
// to delete.
HFONT make_dialog_font(const DialogTemplate& dialog, bool& owned) {
    owned = false;
    if (!(dialog.style & kDsSetFont) || dialog.face.empty())
        return 0;
    std::string face = dialog.face;
    if (lstrcmpi(face.c_str(), "System") == 0)
        return 0;
    // Turns points into pixels at 96 to the inch, rounded: 8 points give (768 + 36) / 72 = 11. The
    // minus sign asks for that character height without the internal leading.
    short height = static_cast<short>(-((dialog.point_size * 96 + 36) / 72));
    HFONT font = CreateFont(height, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, face.c_str());
    owned = font != 0;
    return font;
}

WORD dlg_code(HWND control) {
    return static_cast<WORD>(SendMessage(control, WM_GETDLGCODE, 0, 0));
}

} // namespace

std::pair<short, short> system_base_units() {
    return base_units_of(0);
}

// Returns nothing if the resource is not found, cannot be loaded or locked, or does not parse.
// Once it is loaded, the block is freed on both outcomes.
std::optional<DialogTemplate> load_dialog_template(HINSTANCE instance, LPCSTR name) {
    HRSRC info = FindResource(instance, name, RT_DIALOG);
    if (!info)
        return std::nullopt;
    DWORD size = SizeofResource(instance, info);
    HGLOBAL block = LoadResource(instance, info);
    if (!block)
        return std::nullopt;
    std::optional<DialogTemplate> out;
    if (auto* bytes = static_cast<const uint8_t*>(LockResource(block))) {
        auto parsed = parse_dialog_template({bytes, size});
        if (parsed)
            out = std::move(parsed.value());
        GlobalUnlock(block);
    }
    FreeResource(block);
    return out;
}

// Collects the direct children only, in window order. The list is a snapshot, so it may hold
// handles of controls destroyed since.
std::vector<HWND> dialog_controls(HWND dialog) {
    std::vector<HWND> out;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        out.push_back(child);
    return out;
}

namespace {

// The dialog manager looks at a control's own styles: a dialog not shown yet still has its tab
// and group order.
bool usable(HWND control) {
    // Masking both bits and comparing with one requires visible to be set and disabled to be clear
    // in a single test.
    return (GetWindowLong(control, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED)) == WS_VISIBLE;
}

bool has_style(HWND control, DWORD style) {
    return (GetWindowLong(control, GWL_STYLE) & style) != 0;
}

// The dialog's direct child that holds `control`, or 0.
HWND child_control(HWND dialog, HWND control) {
    // Climbs from a nested window, such as the edit field inside a combo box, to the control the
    // dialog itself owns. Meeting a window that is not a child means `control` lies outside the
    // dialog.
    while (control && GetParent(control) != dialog) {
        if (!(GetWindowLong(control, GWL_STYLE) & WS_CHILD))
            return 0;
        control = GetParent(control);
    }
    return control;
}

// The next control of the group, wrapping from its last control to its first (the one with
// WS_GROUP, or the dialog's first child).
HWND next_in_group(HWND control) {
    // With A (WS_GROUP), B, C and then D (WS_GROUP), B leads to C. From C the next window starts
    // another group, so the walk goes back over B to A. A group of one control leads back to
    // itself.
    HWND next = GetWindow(control, GW_HWNDNEXT);
    if (next && !has_style(next, WS_GROUP))
        return next;
    HWND first = control;
    while (!has_style(first, WS_GROUP)) {
        HWND previous = GetWindow(first, GW_HWNDPREV);
        if (!previous)
            break;
        first = previous;
    }
    return first;
}

HWND previous_in_group(HWND control) {
    // In the same example C leads back to B, while A starts the group and so runs forward to C,
    // the last control before D. The dialog's first child is treated like A even without WS_GROUP.
    if (!has_style(control, WS_GROUP))
        if (HWND previous = GetWindow(control, GW_HWNDPREV))
            return previous;
    HWND last = control;
    for (HWND next = GetWindow(last, GW_HWNDNEXT); next && !has_style(next, WS_GROUP);
         next = GetWindow(last, GW_HWNDNEXT))
        last = next;
    return last;
}

// The descendant of the dialog with that identifier, its own controls before nested ones.
HWND find_control(HWND dialog, WORD id) {
    if (HWND direct = GetDlgItem(dialog, static_cast<short>(id)))
        return direct;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (HWND nested = find_control(child, id))
            return nested;
    return 0;
}

// Asks the controls themselves, so it finds the button that wears the default frame now, which
// need not be the one in default_id while another push button has the focus.
HWND find_default_button(HWND dialog) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (dlg_code(child) & DLGC_DEFPUSHBUTTON)
            return child;
        if (HWND nested = find_default_button(child))
            return nested;
    }
    return 0;
}

// A style is sent only when the button's present state differs, which avoids needless redrawing.
// Controls that are not push buttons report neither flag and are left alone.
void set_button_default(HWND button, bool is_default) {
    WORD code = dlg_code(button);
    if (is_default && (code & DLGC_UNDEFPUSHBUTTON))
        SendMessage(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    else if (!is_default && (code & DLGC_DEFPUSHBUTTON))
        SendMessage(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
}

// The default push button's frame follows the focus: a push button that gets the focus becomes
// the default while it has it, and any other control gives the frame back to the dialog's
// default button.
void move_default_frame(HWND dialog, HWND focus) {
    bool push = focus && (dlg_code(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
    HWND framed = find_default_button(dialog);
    // default_command asks the dialog, so a button set with DM_SETDEFID gets the frame back once
    // the focus moves to something other than a push button.
    HWND wanted = push ? focus : find_control(dialog, default_command(dialog));
    // The old frame is removed before the new one is set, so two buttons do not show as default
    // together.
    if (framed && framed != wanted)
        set_button_default(framed, false);
    if (wanted)
        set_button_default(wanted, true);
}

} // namespace

// Goes round the dialog's children once, forwards or backwards. With A, a disabled B and C, going
// forwards from A gives C, and from C it wraps to A.
HWND next_tab_item(HWND dialog, HWND from, bool previous) {
    HWND start = child_control(dialog, from);
    if (!start) {
        // Without a control the search starts at the last one (the first going backwards), so
        // that forwards it finds the first tab stop.
        start = GetWindow(dialog, GW_CHILD);
        if (start && !previous)
            start = GetWindow(start, GW_HWNDLAST);
    }
    if (!start)
        return 0;
    HWND control = start;
    // The start is tested last, so a dialog with a single tab stop finds that one again.
    do {
        HWND next = GetWindow(control, previous ? GW_HWNDPREV : GW_HWNDNEXT);
        if (!next)
            next = GetWindow(control, previous ? GW_HWNDLAST : GW_HWNDFIRST);
        control = next;
        if (has_style(control, WS_TABSTOP) && usable(control))
            return control;
    } while (control != start);
    // With no tab stop at all the focus can stay where it started, but a search without a starting
    // control has nothing to offer.
    return from ? start : 0;
}

// Moves within one group and skips hidden or disabled controls. If none is usable the walk comes
// back to the start, which is returned, so an arrow key then has no effect.
HWND next_group_item(HWND dialog, HWND from, bool previous) {
    HWND start = child_control(dialog, from);
    if (!start)
        return 0;
    HWND control = start;
    do {
        control = previous ? previous_in_group(control) : next_in_group(control);
        if (usable(control))
            return control;
    } while (control != start);
    return start;
}

void set_dialog_focus(HWND dialog, HWND control) {
    if (!control)
        return;
    // Selects the whole text of an edit control, so that typing replaces it, as it does when the
    // user tabs into a field.
    if (dlg_code(control) & DLGC_HASSETSEL)
        SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
    SetFocus(control);
    // A focus change runs window procedures, which may close the dialog or destroy the control, so
    // both are checked before the frame is moved.
    if (IsWindow(dialog) && IsWindow(control))
        move_default_frame(dialog, control);
}

WORD default_command(HWND dialog) {
    LRESULT answer = SendMessage(dialog, DM_GETDEFID, 0, 0);
    // The high word tells a real identifier from a plain 0, the answer of a dialog without a
    // default; Enter then stands for IDOK.
    if (HIWORD(answer) == DC_HASDEFID)
        return LOWORD(answer);
    return IDOK;
}

HWND dialog_command_control(HWND dialog, WORD id) {
    return find_control(dialog, id);
}

// Returns 0 if the window or one of its controls cannot be made, or if the dialog is destroyed
// while it is being set up.
HWND create_dialog(const DialogTemplate& dialog, const DialogCreate& args) {
    Session& session = *Session::current();
    register_control_classes(session);
    bool owns_font = false;
    HFONT font = make_dialog_font(dialog, owns_font);
    // Plain names rather than a structured binding, so that the lambdas below can use them.
    const auto base_units = base_units_of(font);
    const short base_x = base_units.first;
    const short base_y = base_units.second;
    // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
    // height. With a base of 8 by 16, 50 units across are 100 pixels and 14 down are 28.
    auto to_x = [&](int units) { return static_cast<short>(units * base_x / 4); };
    auto to_y = [&](int units) { return static_cast<short>(units * base_y / 8); };

    HWND owner = args.owner;
    // A handle that is no longer a window is dropped, and the dialog is made without an owner.
    if (owner && !IsWindow(owner))
        owner = 0;
    // A dialog is owned by the top-level window of the window it was given.
    while (owner && (GetWindowLong(owner, GWL_STYLE) & WS_CHILD) && GetParent(owner))
        owner = GetParent(owner);

    DWORD style = dialog.style;
    DWORD ex_style = (style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
    // A system-modal dialog stays above every other window while it is open.
    if (style & DS_SYSMODAL)
        ex_style |= WS_EX_TOPMOST;
    // Position and size are converted separately, so rounding cannot make the width depend on the
    // position. With a base width of 7, x = 1 and cx = 1 give 1 + 1 = 2, where converting the sum
    // would give 3.
    RECT rect{to_x(dialog.x), to_y(dialog.y), static_cast<short>(to_x(dialog.x) + to_x(dialog.cx)),
              static_cast<short>(to_y(dialog.y) + to_y(dialog.cy))};
    // The template gives the size of the client area; this adds the frame and caption around it,
    // which can move the left and top edges outwards.
    AdjustWindowRectEx(&rect, style & ~WS_VISIBLE, FALSE, ex_style);
    POINT origin{0, 0};
    // Template coordinates count from the client area of the window that was passed in, even if it
    // is a child, and not from the top-level owner found above. DS_ABSALIGN makes them screen
    // coordinates.
    if (args.owner && !(style & DS_ABSALIGN))
        ClientToScreen(args.owner, &origin);
    short width = static_cast<short>(rect.right - rect.left);
    short height = static_cast<short>(rect.bottom - rect.top);
    short x = static_cast<short>(rect.left + origin.x);
    short y = static_cast<short>(rect.top + origin.y);
    // The whole dialog stays on the screen.
    short screen_width = GetSystemMetrics(SM_CXSCREEN),
          screen_height = GetSystemMetrics(SM_CYSCREEN);
    // The lower limit is applied last, so a dialog too large for the screen keeps its top left
    // corner in view: 700 wide on 640 gives at most -60, which becomes 0.
    x = std::max<short>(0, std::min<short>(x, static_cast<short>(screen_width - width)));
    y = std::max<short>(0, std::min<short>(y, static_cast<short>(screen_height - height)));

    // Dialog templates with a menu bar are not made by the resource compiler; a template that
    // names one gets none.
    HMENU menu = 0;

    const char* class_name = dialog.class_name.empty() ? "#32770" : dialog.class_name.c_str();
    // The window is made hidden whatever the template says, so the user does not see the controls
    // appear one by one or before WM_INITDIALOG has filled them.
    HWND window = CreateWindowEx(ex_style, class_name, dialog.caption.c_str(), style & ~WS_VISIBLE,
                                 x, y, width, height, owner, menu, args.instance, nullptr);
    // There is no DialogData yet, so WM_NCDESTROY cannot delete the font and it has to be done
    // here.
    if (!window) {
        if (owns_font)
            DeleteObject(font);
        return 0;
    }
    // The entry is filled in before the messages that follow, because their handlers read it.
    // Messages sent while the window was being created found no entry.
    DialogData& data = state().add(window);
    data.modal = args.modal;
    data.font = font;
    data.owns_font = owns_font;
    data.base_x = base_x;
    data.base_y = base_y;
    if (args.message_box_style) {
        data.is_message_box = true;
        data.message_box_style = *args.message_box_style;
    }
    // The procedure is set only now, so it does not see the messages of the window's creation. The
    // window's slot holds a token that procedure_of turns back into a pointer.
    SetWindowLong(window, DWL_DLGPROC,
                  args.procedure
                      ? static_cast<LONG>(procedure_token(reinterpret_cast<void*>(args.procedure)))
                      : 0);
    if (font)
        SendMessage(window, WM_SETFONT, font, 0);

    // Creation order matters: it becomes the order in which Tab and the arrow keys walk through
    // the controls.
    for (const DialogItemTemplate& item : dialog.items) {
        std::string text;
        // Text given as a resource number is passed as "#" and the number, so 5 becomes "#5", the
        // usual way to name a resource by number in a string.
        if (item.text.id) {
            text = "#";
            text += std::to_string(*item.text.id);
        } else {
            text = item.text.text;
        }
        // A control has to be a child window whatever the template says; WS_POPUP would contradict
        // that.
        DWORD item_style = (item.style | WS_CHILD) & ~WS_POPUP;
        HWND control = CreateWindowEx(
            WS_EX_NOPARENTNOTIFY, item.class_name.c_str(), text.c_str(), item_style, to_x(item.x),
            to_y(item.y), to_x(item.cx), to_y(item.cy), window, item.id, args.instance,
            item.creation_data.empty() ? nullptr : const_cast<uint8_t*>(item.creation_data.data()));
        // Creating a control runs code that may destroy the dialog. Its font and entry have then
        // gone with it, so nothing is left to clean up.
        if (!IsWindow(window))
            return 0;
        // One control that cannot be made fails the whole dialog. Destroying the window also frees
        // the font and the entry.
        if (!control) {
            DestroyWindow(window);
            return 0;
        }
        // The template's default push button is the dialog's default; a second one takes over
        // from the first.
        if (dlg_code(control) & DLGC_DEFPUSHBUTTON) {
            // FALSE suppresses the redraw, since the dialog is still hidden. The entry is looked
            // up again afterwards because messages have been sent since it was added.
            if (HWND earlier = find_default_button(window); earlier && earlier != control)
                SendMessage(earlier, BM_SETSTYLE, BS_PUSHBUTTON, FALSE);
            if (DialogData* live = state().find(window))
                live->default_id = item.id;
        }
        if (font)
            SendMessage(control, WM_SETFONT, font, 0);
    }

    HWND first = next_tab_item(window, 0, false);
    LRESULT focus_default = SendMessage(window, WM_INITDIALOG, first, args.param);
    if (!IsWindow(window))
        return 0;
    // The procedure answers FALSE if it placed the focus itself; setting it here would undo that
    // choice.
    if (focus_default && first)
        set_dialog_focus(window, first);
    // A modal dialog is shown even without WS_VISIBLE, because its owner is disabled and the user
    // could not get past a hidden one.
    if ((style & WS_VISIBLE) || args.modal) {
        ShowWindow(window, SW_SHOWNORMAL);
        // The procedure said it placed the focus, but no window has it. The dialog takes it, and
        // its WM_SETFOCUS default passes it on to a control.
        if (!focus_default && !GetFocus())
            SetFocus(window);
        UpdateWindow(window);
    }
    return window;
}

// Returns the result given to end_dialog, -1 if the dialog could not be made, or 0 if its window
// was destroyed without a result to read.
short run_modal_dialog(const DialogTemplate& dialog, const DialogCreate& args) {
    DialogCreate modal = args;
    modal.modal = true;
    // Climbs to the same top-level window as create_dialog does, so the window disabled here is
    // the one that owns the dialog.
    HWND owner = args.owner && IsWindow(args.owner) ? args.owner : 0;
    while (owner && (GetWindowLong(owner, GWL_STYLE) & WS_CHILD) && GetParent(owner))
        owner = GetParent(owner);
    // An open menu closes: the dialog takes the mouse and the keyboard from here.
    end_menu_loop();
    // The owner is disabled before the dialog exists, so nothing it does reaches the owner.
    bool disabled_owner = owner && IsWindowEnabled(owner);
    // Only an owner that was enabled is disabled and later enabled again. With one dialog on top
    // of another, a window the first dialog disabled stays disabled when the second one ends.
    if (disabled_owner)
        EnableWindow(owner, FALSE);
    HWND window = create_dialog(dialog, modal);
    short result = -1;
    if (window) {
        if (DialogData* data = state().find(window))
            data->enables_owner = disabled_owner;
        bool no_idle = (dialog.style & DS_NOIDLEMSG) != 0;
        // The loop also has to stop when the window is destroyed directly, as no one would then
        // set the flag.
        auto ended = [window] {
            DialogData* data = state().find(window);
            return !IsWindow(window) || !data || data->ended;
        };
        while (!ended()) {
            MSG msg{};
            // The owner is passed along to be told when the queue runs empty; DS_NOIDLEMSG
            // replaces it with 0. A false return ends the loop even if the dialog is still open.
            if (!modal_get_message(msg, ended, no_idle ? 0 : owner, MSGF_DIALOGBOX, window))
                break;
            // The dialog's keys, such as Tab, Enter and Escape, are taken out first; translating
            // and dispatching those messages as well would handle them twice.
            if (!IsDialogMessage(window, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
        DialogData* data = state().find(window);
        result = data ? data->result : 0;
    }
    // Covers the endings that did not go through end_dialog, such as a failed creation. It comes
    // before the window is destroyed, so the owner can take the activation.
    if (disabled_owner && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (window && IsWindow(window)) {
        // The activation is handed over only if the dialog still has it, so a window the user has
        // switched to is not pushed aside.
        if (owner && IsWindow(owner) && GetActiveWindow() == window)
            SetActiveWindow(owner);
        DestroyWindow(window);
    }
    return result;
}

// Only marks the dialog as ended, so it can be called from inside the dialog's own procedure; the
// modal loop destroys the window once that has returned. For a modeless dialog the result is
// recorded and the window stays open.
void end_dialog(HWND dialog, short result) {
    DialogData* data = state().find(dialog);
    if (!data)
        return;
    data->ended = true;
    data->result = result;
    if (data->modal) {
        // The owner is enabled before the dialog hides, so the activation passes back to it
        // rather than to whatever window lies below.
        HWND owner = GetWindow(dialog, GW_OWNER);
        if (data->enables_owner && owner && IsWindow(owner))
            EnableWindow(owner, TRUE);
        ShowWindow(dialog, SW_HIDE);
    }
}

namespace {

// Returns null when no procedure was given, and the dialog then runs on the defaults alone.
DLGPROCPTR procedure_of(HWND dialog) {
    DWORD token = static_cast<DWORD>(GetWindowLong(dialog, DWL_DLGPROC));
    return token ? reinterpret_cast<DLGPROCPTR>(procedure_from_token(token)) : nullptr;
}

// Messages whose answer is the dialog procedure's own return value rather than DWL_MSGRESULT.
bool answers_directly(UINT message) {
    // These messages ask for a value, such as a brush or an item's position, and WM_INITDIALOG's
    // answer tells create_dialog whether to set the focus.
    switch (message) {
    case WM_CTLCOLOR:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
        return true;
    default:
        return false;
    }
}

LRESULT dialog_defaults(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    DialogData* data = state().find(dialog);
    switch (message) {
    case WM_CLOSE: {
        // A disabled Cancel button means the dialog may not be closed now, so the request is
        // dropped. Without such a button the command is still posted.
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (cancel && !IsWindowEnabled(cancel))
            return 0;
        // Closing is turned into a Cancel command, so the procedure has one path for both, and the
        // ordinary default that destroys the window is not reached.
        PostMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, BN_CLICKED));
        return 0;
    }
    case DM_GETDEFID:
        // An identifier from the template or DM_SETDEFID comes first, then the button that wears
        // the frame. A plain 0 lacks the DC_HASDEFID mark and makes default_command fall back on
        // IDOK.
        if (data && data->default_id)
            return MAKELRESULT(data->default_id, DC_HASDEFID);
        if (HWND button = find_default_button(dialog))
            return MAKELRESULT(GetDlgCtrlID(button), DC_HASDEFID);
        return 0;
    case DM_SETDEFID: {
        if (!data)
            return FALSE;
        data->default_id = static_cast<WORD>(wparam);
        // The frame moves at once unless a push button holds the focus, which keeps it until the
        // focus leaves.
        HWND focus = GetFocus();
        bool push_focused = focus && IsChild(dialog, focus) &&
                            (dlg_code(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
        // Passing 0 as the focus makes move_default_frame treat it as no push button, so the frame
        // goes to the new default.
        if (!push_focused)
            move_default_frame(dialog, 0);
        return TRUE;
    }
    case WM_NEXTDLGCTL: {
        // A nonzero low word of lParam makes wParam the control's handle; otherwise wParam is a
        // direction, where nonzero means backwards.
        HWND target = LOWORD(lparam) ? static_cast<HWND>(wparam)
                                     : next_tab_item(dialog, GetFocus(), wparam != 0);
        set_dialog_focus(dialog, target);
        return 0;
    }
    case WM_ACTIVATE:
        if (!data)
            break;
        // The control with the focus is remembered when the dialog loses the activation, so the
        // user comes back to the same field.
        if (LOWORD(wparam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(dialog, focus))
                data->saved_focus = focus;
        } else if (data->saved_focus && IsWindow(data->saved_focus)) {
            // Returning here skips the ordinary default, which would move the focus on to the
            // dialog window itself.
            SetFocus(data->saved_focus);
            return 0;
        }
        break;
    case WM_SETFOCUS:
        // The dialog window does not keep the focus: it goes to the remembered control if that
        // still exists, otherwise to the first tab stop.
        if (data && data->saved_focus && IsWindow(data->saved_focus))
            SetFocus(data->saved_focus);
        else if (HWND first = next_tab_item(dialog, 0, false))
            set_dialog_focus(dialog, first);
        return 0;
    case WM_GETFONT:
        return data ? data->font : 0;
    default:
        break;
    }
    return DefWindowProc(dialog, message, wparam, lparam);
}

} // namespace

LRESULT default_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    // The procedure is told while the entry and font still exist, since it may use both. The
    // answer is ignored, so the clean-up cannot be skipped.
    if (message == WM_NCDESTROY) {
        // The dialog's own state goes last, whatever its procedure answers.
        if (DLGPROCPTR procedure = procedure_of(dialog))
            procedure(dialog, message, wparam, lparam);
        if (DialogData* data = state().find(dialog)) {
            if (data->owns_font && data->font)
                DeleteObject(data->font);
            state().remove(dialog);
        }
        return DefWindowProc(dialog, message, wparam, lparam);
    }
    if (DLGPROCPTR procedure = procedure_of(dialog)) {
        // Cleared before the call, so that a procedure that sets no result does not return one
        // left over from an earlier message.
        SetWindowLong(dialog, DWL_MSGRESULT, 0);
        BOOL handled = procedure(dialog, message, wparam, lparam);
        // The procedure may have destroyed the dialog, and its window data, DWL_MSGRESULT
        // included, can then no longer be read.
        if (!IsWindow(dialog))
            return handled;
        if (handled)
            return answers_directly(message) ? handled : GetWindowLong(dialog, DWL_MSGRESULT);
        // A procedure that leaves WM_INITDIALOG unhandled has answered FALSE, so create_dialog
        // does not set the focus. Without a procedure the answer is TRUE and the first tab stop
        // gets it.
        if (message == WM_INITDIALOG)
            return FALSE;
    } else if (message == WM_INITDIALOG) {
        return TRUE;
    }
    return dialog_defaults(dialog, message, wparam, lparam);
}

LRESULT dialog_class_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    return default_dialog_proc(dialog, message, wparam, lparam);
}

} // namespace w16::user
