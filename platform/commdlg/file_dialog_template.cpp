/*
 * Lays out the Open and Save As dialogs control by control and has the list encoded as a dialog
 * resource. The kind changes just one label; the flags decide on the Help button, the Read Only
 * box and multiple selection. Items are pushed in tab order, and a label's mnemonic moves the
 * focus to the next control that can take it, so each label has to stay ahead of its field.
 */
#include "commdlg/file_dialog_template.h"

#include <commdlg.h>
#include <windows.h>

#include "user/dialog_template_encoding.h"

namespace w16::commdlg {

namespace {

using user::visible_item;

// Shared by the fixed labels, which no code needs to address by id.
constexpr WORD kNoId = 0xFFFF;

} // namespace

std::vector<uint8_t> file_dialog_template(FileDialogKind kind, DWORD flags,
                                          const std::string& title) {
    const bool help = (flags & OFN_SHOWHELP) != 0;
    // The two flags work in opposite senses: with flags of 0 the dialog has a Read Only box but no
    // Help button.
    const bool read_only = (flags & OFN_HIDEREADONLY) == 0;

    user::DialogTemplate d;
    // DS_SETFONT makes the point size and face below part of the template. Positions and sizes are
    // in dialog units, which scale with that font.
    d.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    d.x = 36;
    d.y = 24;
    d.cx = 264;
    d.cy = 134;
    d.caption = title;
    d.point_size = 8;
    d.face = "Helv";

    // The dialog's lists keep their bars standing however few names they hold.
    DWORD file_list = LBS_SORT | LBS_NOTIFY | LBS_HASSTRINGS | LBS_DISABLENOSCROLL | WS_VSCROLL |
                      WS_BORDER | WS_TABSTOP;
    // Extended selection is a creation style of a list box, so it has to be settled here and not
    // once the dialog is up.
    if (flags & OFN_ALLOWMULTISELECT)
        file_list |= LBS_EXTENDEDSEL;
    auto& items = d.items;
    items.push_back(visible_item(6, 6, 76, 9, kNoId, SS_LEFT, "STATIC", "File &Name:"));
    items.push_back(visible_item(
        6, 16, 90, 12, edt1, ES_AUTOHSCROLL | ES_OEMCONVERT | WS_BORDER | WS_TABSTOP, "EDIT", ""));
    items.push_back(visible_item(6, 32, 90, 68, lst1, file_list, "LISTBOX", ""));
    items.push_back(visible_item(110, 6, 92, 9, kNoId, SS_LEFT, "STATIC", "&Directories:"));
    items.push_back(
        visible_item(110, 18, 92, 9, stc1, SS_LEFTNOWORDWRAP | SS_NOPREFIX, "STATIC", ""));
    // Without LBS_SORT the directories stay in the order they are added. LBS_HASSTRINGS keeps
    // their text in the list although the owner draws them.
    items.push_back(visible_item(110, 32, 92, 68, lst2,
                                 LBS_NOTIFY | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED |
                                     LBS_DISABLENOSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
                                 "LISTBOX", ""));
    items.push_back(visible_item(6, 104, 90, 9, kNoId, SS_LEFT, "STATIC",
                                 kind == FileDialogKind::Open ? "List Files of &Type:"
                                                              : "Save File as &Type:"));
    // A combo box's height is what its list drops to; its window is only its field.
    items.push_back(visible_item(6, 114, 90, 36, cmb1,
                                 CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP,
                                 "COMBOBOX", ""));
    items.push_back(visible_item(110, 104, 92, 9, kNoId, SS_LEFT, "STATIC", "Dri&ves:"));
    items.push_back(visible_item(110, 114, 92, 68, cmb2,
                                 CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP,
                                 "COMBOBOX", ""));
    items.push_back(
        visible_item(208, 6, 50, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, "BUTTON", "OK"));
    items.push_back(
        visible_item(208, 24, 50, 14, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, "BUTTON", "Cancel"));
    if (help)
        items.push_back(
            visible_item(208, 46, 50, 14, pshHelp, BS_PUSHBUTTON | WS_TABSTOP, "BUTTON", "&Help"));
    if (read_only)
        items.push_back(visible_item(208, 68, 50, 12, chx1, BS_AUTOCHECKBOX | WS_TABSTOP, "BUTTON",
                                     "&Read Only"));
    return user::encode_dialog_template(d);
}

} // namespace w16::commdlg
