// Dialogs: windows of the class "#32770" (or a program's own class) made from a template, with
// their controls, their font and base units, the procedure a program gave, and the modal loop
// of DialogBox. The dialog class's procedure is DefDlgProc: it asks the dialog procedure first
// and does the rest itself (the default button, focus kept across activation, Close as Cancel).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "kernel/component_set.h"
#include "user/dialog_template.h"
#include "w16/api_dialogs.h"

namespace w16 {
class Session;
}

namespace w16::user {

struct DialogData {
    bool modal = false;
    bool ended = false;
    short result = 0;
    HFONT font = 0; // the template's font (0: the system font)
    bool owns_font = false;
    short base_x = 8;     // pixels per 4 horizontal dialog units
    short base_y = 16;    // pixels per 8 vertical dialog units
    HWND saved_focus = 0; // the control that had the focus when the dialog was deactivated
    WORD default_id = 0;  // DM_SETDEFID's identifier; 0 until one is set
    uint32_t message_box_style = 0; // MessageBox's MB_ flags, for the automation
    bool is_message_box = false;
    bool enables_owner = false; // a modal dialog that disabled its owner enables it as it ends
};

class DialogState final : public Component {
public:
    explicit DialogState(Session& session);
    ~DialogState() override;

    static DialogState& of(Session& session);

    DialogData* find(HWND dialog);
    DialogData& add(HWND dialog);
    void remove(HWND dialog);
    // Every live dialog, newest last.
    std::vector<HWND> dialogs() const { return m_order; }

private:
    Session& m_session;
    std::unordered_map<HWND, DialogData> m_dialogs;
    std::vector<HWND> m_order;
};

struct DialogCreate {
    HINSTANCE instance = 0;
    HWND owner = 0;
    DLGPROCPTR procedure = nullptr;
    LPARAM param = 0;
    bool modal = false;
    std::optional<uint32_t> message_box_style; // a message box, with its MB_ flags
};

// Makes the dialog and its controls, sends WM_INITDIALOG, and shows it when the template says
// WS_VISIBLE (or, for a modal dialog, always). 0 when the template cannot be used.
HWND create_dialog(const DialogTemplate& dialog, const DialogCreate& args);
// DialogBox's loop: the owner is disabled until the dialog ends (EndDialog, or its window is
// destroyed), then enabled again before the dialog goes. Returns EndDialog's result, or -1 when
// the dialog could not be made.
short run_modal_dialog(const DialogTemplate& dialog, const DialogCreate& args);
void end_dialog(HWND dialog, short result);

// The system font's base units, GetDialogBaseUnits's answer.
std::pair<short, short> system_base_units();

// The template of a dialog resource of `instance`.
std::optional<DialogTemplate> load_dialog_template(HINSTANCE instance, LPCSTR name);

// Navigation within a dialog: its child windows in their order, which for a dialog made from a
// template is the template's.
std::vector<HWND> dialog_controls(HWND dialog);
HWND next_tab_item(HWND dialog, HWND from, bool previous);
HWND next_group_item(HWND dialog, HWND from, bool previous);
// Moves the focus to a control as the dialog manager does: an edit control's text is selected.
void set_dialog_focus(HWND dialog, HWND control);
// The command the default push button gives: DM_GETDEFID's id, or IDOK.
WORD default_command(HWND dialog);
// The control that gives that command: the dialog's own child, or a control nested deeper.
HWND dialog_command_control(HWND dialog, WORD id);

LRESULT default_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace w16::user
