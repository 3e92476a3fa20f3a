/*
 * Builds a small modal dialog in memory, runs it and returns the typed file name.
 * ask_print_to_file owns the text buffer and passes its address as the dialog parameter; the
 * dialog procedure fills it on OK, and the end code decides whether the name counts. The spooler
 * reaches this through the function pointer installed as its prompt.
 */
#include "user/print_to_file_dialog.h"

#include <windows.h>

#include "kernel/session.h"
#include "spooler/spooler.h"
#include "user/dialog.h"

namespace w16::user {

namespace {

constexpr size_t kNameSize = 128;

struct DialogText {
    char name[kNameSize];
};

DialogTemplate dialog_template() {
    DialogTemplate d;
    d.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    d.x = 40;
    d.y = 40;
    d.cx = 180;
    d.cy = 56;
    d.caption = "Print To File";
    d.point_size = 8;
    d.face = "Helv";
    // The label comes right before the edit field because its Alt+N mnemonic moves the focus to
    // the next control that can take it.
    d.items = {
        visible_item(6, 8, 70, 8, 0xFFFF, SS_LEFT, "STATIC", "Output File &Name:"),
        visible_item(6, 20, 168, 12, kPrintToFileEdit, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP,
                     "EDIT", ""),
        visible_item(74, 38, 46, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, "BUTTON", "OK"),
        visible_item(128, 38, 46, 14, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, "BUTTON", "Cancel"),
    };
    return d;
}

BOOL print_to_file_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Keeps the buffer's address from WM_INITDIALOG until OK is pressed. It points into
    // ask_print_to_file's stack frame, so it is valid only while the modal dialog runs.
    static DialogText* s_text;
    switch (message) {
    case WM_INITDIALOG:
        s_text = reinterpret_cast<DialogText*>(lParam);
        // The limit of 127 characters leaves room for the terminating zero in the 128-byte buffer.
        SendDlgItemMessage(dialog, kPrintToFileEdit, EM_LIMITTEXT, kNameSize - 1, 0);
        SetFocus(GetDlgItem(dialog, kPrintToFileEdit));
        // FALSE tells the dialog manager to leave the focus where it was just set.
        return FALSE;
    case WM_COMMAND:
        if (wParam == IDOK) {
            GetDlgItemText(dialog, kPrintToFileEdit, s_text->name, kNameSize);
            // A name is needed: OK without one keeps the dialog open.
            if (s_text->name[0] == '\0') {
                SetFocus(GetDlgItem(dialog, kPrintToFileEdit));
                return TRUE;
            }
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (wParam == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

} // namespace

std::optional<std::string> ask_print_to_file() {
    DialogText text{};
    DialogCreate args;
    args.owner = GetActiveWindow();
    args.procedure = print_to_file_proc;
    args.param = reinterpret_cast<LPARAM>(&text);
    // Any result but IDOK counts as no name, which covers a dialog that failed to open as well as
    // Cancel.
    if (run_modal_dialog(dialog_template(), args) != IDOK)
        return std::nullopt;
    return std::string(text.name);
}

void install_print_to_file_dialog(Session& session) {
    spooler::install_spooler(session).set_output_file_prompt(&ask_print_to_file);
}

} // namespace w16::user
