// The dialog entries of the API: thin checks and translations around the dialog manager.
#include <cstdio>
#include <cstring>

#include "kernel/session.h"
#include "user/dialog.h"
#include "user/dialog_keyboard.h"
#include "user/window.h"
#include "w16/api_kernel.h"

using namespace w16;
using namespace w16::user;

namespace {

// `modal` keeps its default of false even for the DialogBox entries; they differ from the
// CreateDialog ones by calling run_modal_dialog.
DialogCreate args_of(HINSTANCE instance, HWND owner, DLGPROCPTR procedure, LPARAM param) {
    DialogCreate args;
    args.instance = instance;
    args.owner = owner;
    args.procedure = procedure;
    args.param = param;
    return args;
}

// Reads a template from a global memory block. The result owns its strings and item data, so
// nothing in it points into the block once that is unlocked.
std::optional<DialogTemplate> template_in_block(HGLOBAL block) {
    DWORD size = GlobalSize(block);
    auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
    if (!bytes)
        return std::nullopt;
    auto parsed = parse_dialog_template({bytes, size});
    // Unlocked before the parse result is looked at, so a refused template does not leave the
    // block locked.
    GlobalUnlock(block);
    if (!parsed)
        return std::nullopt;
    return std::move(parsed.value());
}

// A template given by pointer carries no size: it is read as far as its own counts reach, and no
// further than the 64 KB a Win16 segment could hold.
std::optional<DialogTemplate> template_at(const void* bytes) {
    if (!bytes)
        return std::nullopt;
    auto parsed = parse_dialog_template({static_cast<const uint8_t*>(bytes), 0x10000});
    if (!parsed)
        return std::nullopt;
    return std::move(parsed.value());
}

} // namespace

W16_API short DialogBox(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROCPTR procedure) {
    return DialogBoxParam(instance, name, owner, procedure, 0);
}

// The answer -1 covers a missing session, a template that cannot be used and a dialog that could
// not be made. A dialog ended with a result of -1 looks the same to the caller.
W16_API short DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROCPTR procedure,
                             LPARAM param) {
    if (!Session::current())
        return -1;
    auto dialog = load_dialog_template(instance, name);
    if (!dialog)
        return -1;
    return run_modal_dialog(*dialog, args_of(instance, owner, procedure, param));
}

W16_API short DialogBoxIndirect(HINSTANCE instance, HGLOBAL dialog_template, HWND owner,
                                DLGPROCPTR procedure) {
    return DialogBoxIndirectParam(instance, dialog_template, owner, procedure, 0);
}

// Takes a memory handle, whose size bounds the parse, where CreateDialogIndirectParam takes a
// plain pointer. The two must not share a reader: template_in_block locks and unlocks, template_at
// does neither.
W16_API short DialogBoxIndirectParam(HINSTANCE instance, HGLOBAL dialog_template, HWND owner,
                                     DLGPROCPTR procedure, LPARAM param) {
    if (!Session::current())
        return -1;
    auto dialog = template_in_block(dialog_template);
    if (!dialog)
        return -1;
    return run_modal_dialog(*dialog, args_of(instance, owner, procedure, param));
}

W16_API HWND CreateDialog(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROCPTR procedure) {
    return CreateDialogParam(instance, name, owner, procedure, 0);
}

// Failure is 0 here, not the -1 of the modal entries, because the answer is a window handle.
W16_API HWND CreateDialogParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROCPTR procedure,
                               LPARAM param) {
    if (!Session::current())
        return 0;
    auto dialog = load_dialog_template(instance, name);
    if (!dialog)
        return 0;
    return create_dialog(*dialog, args_of(instance, owner, procedure, param));
}

W16_API HWND CreateDialogIndirect(HINSTANCE instance, const void* dialog_template, HWND owner,
                                  DLGPROCPTR procedure) {
    return CreateDialogIndirectParam(instance, dialog_template, owner, procedure, 0);
}

W16_API HWND CreateDialogIndirectParam(HINSTANCE instance, const void* dialog_template, HWND owner,
                                       DLGPROCPTR procedure, LPARAM param) {
    if (!Session::current())
        return 0;
    auto dialog = template_at(dialog_template);
    if (!dialog)
        return 0;
    return create_dialog(*dialog, args_of(instance, owner, procedure, param));
}

// A handle that no longer names a window is ignored, so ending a dialog that is already destroyed
// does nothing.
W16_API void EndDialog(HWND dialog, short result) {
    if (Session::current() && IsWindow(dialog))
        end_dialog(dialog, result);
}

W16_API LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow(dialog))
        return 0;
    return default_dialog_proc(dialog, message, wParam, lParam);
}

// TRUE means the message has been dealt with, including the ordinary ones that dialog_message
// translates and dispatches itself. The caller's loop must then not dispatch it again.
W16_API BOOL IsDialogMessage(HWND dialog, MSG* message) {
    if (!message || !Session::current())
        return FALSE;
    return dialog_message(dialog, *message) ? TRUE : FALSE;
}

// Searches the dialog's direct children in sibling order; with duplicate ids the first one wins.
// Controls nested deeper are not found.
W16_API HWND GetDlgItem(HWND dialog, short id) {
    if (!IsWindow(dialog))
        return 0;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // The window word is unsigned, so it is narrowed to short before comparing: a control
        // stored with id 0xFFFF is found as -1, where 65535 would never equal it.
        if (static_cast<short>(GetWindowWord(child, GWW_ID)) == id)
            return child;
    }
    return 0;
}

W16_API short GetDlgCtrlID(HWND control) {
    if (!IsWindow(control))
        return 0;
    return static_cast<short>(GetWindowWord(control, GWW_ID));
}

W16_API void SetDlgItemText(HWND dialog, short id, LPCSTR text) {
    if (HWND control = GetDlgItem(dialog, id))
        SetWindowText(control, text ? text : "");
}

W16_API short GetDlgItemText(HWND dialog, short id, LPSTR buffer, short size) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        // A missing control still leaves the caller an empty, terminated string, provided the
        // buffer has room for the terminator.
        if (buffer && size > 0)
            buffer[0] = 0;
        return 0;
    }
    return GetWindowText(control, buffer, size);
}

// The same 16 bits print differently by `is_signed`: 0xFFFF gives "-1" when it is set and "65535"
// when it is not.
W16_API void SetDlgItemInt(HWND dialog, short id, UINT value, BOOL is_signed) {
    char text[16];
    if (is_signed)
        std::snprintf(text, sizeof text, "%d", static_cast<short>(value));
    else
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    SetDlgItemText(dialog, id, text);
}

// Reads optional blanks, a minus sign if `is_signed`, digits and optional blanks; anything else in
// the text fails. Since 0 is both a valid number and the failure answer, only `translated` tells
// them apart.
W16_API UINT GetDlgItemInt(HWND dialog, short id, BOOL* translated, BOOL is_signed) {
    // Cleared first so that each early return below already reports failure.
    if (translated)
        *translated = FALSE;
    char text[64];
    if (!GetDlgItem(dialog, id))
        return 0;
    GetDlgItemText(dialog, id, text, sizeof text);
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    // Without `is_signed` the minus sign is left in place and fails the digit test, so "-5" is
    // refused.
    if (is_signed && *p == '-') {
        negative = true;
        ++p;
    }
    if (*p < '0' || *p > '9')
        return 0;
    long value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p++ - '0');
        // Tested after each digit, so `value` never passes 655359 (65535 * 10 + 9) however long
        // the text is, and cannot overflow.
        if (value > 0xFFFF)
            return 0;
    }
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p)
        return 0;
    if (negative)
        value = -value;
    // The value must fit the 16 bits it is given back in, signed or not.
    if (is_signed ? (value < -32768 || value > 32767) : value > 0xFFFF)
        return 0;
    if (translated)
        *translated = TRUE;
    return static_cast<UINT>(value);
}

// A missing control gives 0, which the caller cannot tell from a control that answered 0.
W16_API LRESULT SendDlgItemMessage(HWND dialog, short id, UINT message, WPARAM wParam,
                                   LPARAM lParam) {
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessage(control, message, wParam, lParam) : 0;
}

W16_API void CheckDlgButton(HWND dialog, short id, UINT check) {
    SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0);
}

W16_API UINT IsDlgButtonChecked(HWND dialog, short id) {
    HWND control = GetDlgItem(dialog, id);
    return control ? static_cast<UINT>(SendMessage(control, BM_GETCHECK, 0, 0)) : 0;
}

// Sets one button of a range and clears the others: with 10, 12 and 11, ids 10 and 12 get 0 and 11
// gets 1. A `check` outside the range clears them all, and ids without a control are passed over.
W16_API void CheckRadioButton(HWND dialog, short first, short last, short check) {
    // The counter is an int because a short could not step past a `last` of 32767, and the loop
    // would not end.
    for (int id = first; id <= last; ++id)
        SendDlgItemMessage(dialog, static_cast<short>(id), BM_SETCHECK, id == check ? 1 : 0, 0);
}

// Only the dialog is checked; `control` goes on as given. The keyboard code likewise passes
// next_tab_item a focus that may be 0.
W16_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    if (!IsWindow(dialog))
        return 0;
    return next_tab_item(dialog, control, previous != 0);
}

W16_API HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    if (!IsWindow(dialog) || !IsWindow(control))
        return 0;
    return next_group_item(dialog, control, previous != 0);
}

// Converts dialog units to pixels in place. A window that is not a known dialog gets the system
// font's base units.
W16_API void MapDialogRect(HWND dialog, RECT* rect) {
    if (!rect || !Session::current())
        return;
    DialogData* data = DialogState::of(*Session::current()).find(dialog);
    short base_x = data ? data->base_x : system_base_units().first;
    short base_y = data ? data->base_y : system_base_units().second;
    // Multiplied before dividing, so the fraction is lost only once: with a base of 7, 10 units
    // give 70 / 4 = 17 pixels, where 10 * (7 / 4) would give 10.
    rect->left = static_cast<short>(rect->left * base_x / 4);
    rect->right = static_cast<short>(rect->right * base_x / 4);
    rect->top = static_cast<short>(rect->top * base_y / 8);
    rect->bottom = static_cast<short>(rect->bottom * base_y / 8);
}

// The horizontal unit is in the low word and the vertical in the high word: 8 and 16 pack to
// 0x00100008.
W16_API DWORD GetDialogBaseUnits(void) {
    if (!Session::current())
        return 0;
    auto [x, y] = system_base_units();
    return static_cast<DWORD>(MAKELONG(x, y));
}
