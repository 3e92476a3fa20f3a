#include "user/print_to_file_dialog.h"

#include <cstring>
#include <vector>

#include <windows.h>

#include "kernel/session.h"
#include "spooler/spooler.h"
#include "w16/resource_formats.h"

namespace w16::user {

namespace {

constexpr size_t kNameSize = 128;

struct DialogText {
    char name[kNameSize];
};

void put_bytes(std::vector<uint8_t>& out, const void* data, size_t size) {
    size_t at = out.size();
    out.resize(at + size);
    std::memcpy(out.data() + at, data, size);
}

void put_string(std::vector<uint8_t>& out, const char* text) {
    put_bytes(out, text, std::strlen(text) + 1);
}

void put_item(std::vector<uint8_t>& out, WORD x, WORD y, WORD cx, WORD cy, WORD id, DWORD style,
              uint8_t item_class, const char* text) {
    W16DialogItemHeader item{x, y, cx, cy, id, style | WS_CHILD | WS_VISIBLE};
    put_bytes(out, &item, sizeof item);
    out.push_back(item_class);
    put_string(out, text);
    out.push_back(0); // no creation bytes
}

// The template, in the layout of a compiled dialog resource.
std::vector<uint8_t> dialog_template() {
    std::vector<uint8_t> out;
    W16DialogHeader header{
        WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
        4,
        40,
        40,
        180,
        56};
    put_bytes(out, &header, sizeof header);
    put_string(out, ""); // no menu
    put_string(out, ""); // the dialog class
    put_string(out, "Print To File");
    WORD points = 8;
    put_bytes(out, &points, sizeof points);
    put_string(out, "Helv");
    put_item(out, 6, 8, 70, 8, 0xFFFF, SS_LEFT, W16_DIALOG_CLASS_STATIC, "Output File &Name:");
    put_item(out, 6, 20, 168, 12, kPrintToFileEdit, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP,
             W16_DIALOG_CLASS_EDIT, "");
    put_item(out, 74, 38, 46, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, W16_DIALOG_CLASS_BUTTON,
             "OK");
    put_item(out, 128, 38, 46, 14, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, W16_DIALOG_CLASS_BUTTON,
             "Cancel");
    return out;
}

BOOL print_to_file_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    static DialogText* s_text;
    switch (message) {
    case WM_INITDIALOG:
        s_text = reinterpret_cast<DialogText*>(lParam);
        SendDlgItemMessage(dialog, kPrintToFileEdit, EM_LIMITTEXT, kNameSize - 1, 0);
        SetFocus(GetDlgItem(dialog, kPrintToFileEdit));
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
    std::vector<uint8_t> bytes = dialog_template();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block)
        return std::nullopt;
    if (void* p = GlobalLock(block)) {
        std::memcpy(p, bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    DialogText text{};
    short answer = DialogBoxIndirectParam(0, block, GetActiveWindow(), print_to_file_proc,
                                          reinterpret_cast<LPARAM>(&text));
    GlobalFree(block);
    if (answer != IDOK)
        return std::nullopt;
    return std::string(text.name);
}

void install_print_to_file_dialog(Session& session) {
    spooler::install_spooler(session).set_output_file_prompt(&ask_print_to_file);
}

} // namespace w16::user
