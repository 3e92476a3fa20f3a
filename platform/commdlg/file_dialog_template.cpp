#include "commdlg/file_dialog_template.h"

#include <cstring>

#include <commdlg.h>
#include <windows.h>

#include "w16/resource_formats.h"

namespace w16::commdlg {

namespace {

class TemplateWriter {
public:
    void bytes(const void* data, size_t size) {
        size_t at = m_out.size();
        m_out.resize(at + size);
        std::memcpy(m_out.data() + at, data, size);
    }
    void string(const std::string& text) { bytes(text.c_str(), text.size() + 1); }
    void item(WORD x, WORD y, WORD cx, WORD cy, WORD id, DWORD style, uint8_t item_class,
              const char* text) {
        W16DialogItemHeader header{x, y, cx, cy, id, style | WS_CHILD | WS_VISIBLE};
        bytes(&header, sizeof header);
        m_out.push_back(item_class);
        string(text);
        m_out.push_back(0); // no creation bytes
    }
    std::vector<uint8_t>& out() { return m_out; }

private:
    std::vector<uint8_t> m_out;
};

constexpr WORD kNoId = 0xFFFF;

} // namespace

std::vector<uint8_t> file_dialog_template(FileDialogKind kind, DWORD flags,
                                          const std::string& title) {
    const bool help = (flags & OFN_SHOWHELP) != 0;
    const bool read_only = (flags & OFN_HIDEREADONLY) == 0;
    uint8_t count = 12 + (help ? 1 : 0) + (read_only ? 1 : 0);

    TemplateWriter w;
    W16DialogHeader header{WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME |
                               DS_SETFONT,
                           count,
                           36,
                           24,
                           264,
                           134};
    w.bytes(&header, sizeof header);
    w.string(""); // no menu
    w.string(""); // the dialog class
    w.string(title);
    WORD points = 8;
    w.bytes(&points, sizeof points);
    w.string("Helv");

    DWORD file_list = LBS_SORT | LBS_NOTIFY | LBS_HASSTRINGS | WS_VSCROLL | WS_BORDER | WS_TABSTOP;
    if (flags & OFN_ALLOWMULTISELECT)
        file_list |= LBS_EXTENDEDSEL;
    w.item(6, 6, 76, 9, kNoId, SS_LEFT, W16_DIALOG_CLASS_STATIC, "File &Name:");
    w.item(6, 16, 90, 12, edt1, ES_AUTOHSCROLL | ES_OEMCONVERT | WS_BORDER | WS_TABSTOP,
           W16_DIALOG_CLASS_EDIT, "");
    w.item(6, 32, 90, 68, lst1, file_list, W16_DIALOG_CLASS_LISTBOX, "");
    w.item(110, 6, 92, 9, kNoId, SS_LEFT, W16_DIALOG_CLASS_STATIC, "&Directories:");
    w.item(110, 18, 92, 9, stc1, SS_LEFTNOWORDWRAP | SS_NOPREFIX, W16_DIALOG_CLASS_STATIC, "");
    w.item(110, 32, 92, 68, lst2,
           LBS_NOTIFY | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
           W16_DIALOG_CLASS_LISTBOX, "");
    w.item(6, 104, 90, 9, kNoId, SS_LEFT, W16_DIALOG_CLASS_STATIC,
           kind == FileDialogKind::Open ? "List Files of &Type:" : "Save File as &Type:");
    // A combo box's height is what its list drops to; its window is only its field.
    w.item(6, 114, 90, 36, cmb1, CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP,
           W16_DIALOG_CLASS_COMBOBOX, "");
    w.item(110, 104, 92, 9, kNoId, SS_LEFT, W16_DIALOG_CLASS_STATIC, "Dri&ves:");
    w.item(110, 114, 92, 68, cmb2, CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP,
           W16_DIALOG_CLASS_COMBOBOX, "");
    w.item(208, 6, 50, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, W16_DIALOG_CLASS_BUTTON, "OK");
    w.item(208, 24, 50, 14, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, W16_DIALOG_CLASS_BUTTON,
           "Cancel");
    if (help)
        w.item(208, 46, 50, 14, pshHelp, BS_PUSHBUTTON | WS_TABSTOP, W16_DIALOG_CLASS_BUTTON,
               "&Help");
    if (read_only)
        w.item(208, 68, 50, 12, chx1, BS_AUTOCHECKBOX | WS_TABSTOP, W16_DIALOG_CLASS_BUTTON,
               "&Read Only");
    return std::move(w.out());
}

} // namespace w16::commdlg
