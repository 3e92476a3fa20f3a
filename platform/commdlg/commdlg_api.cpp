// GetOpenFileName, GetSaveFileName and CommDlgExtendedError.
#include <commdlg.h>
#include <windows.h>

#include "commdlg/file_dialog.h"
#include "commdlg/file_dialog_state.h"
#include "kernel/file_system.h"
#include "kernel/session.h"

namespace {

using w16::commdlg::FileDialog;
using w16::commdlg::FileDialogKind;
using w16::commdlg::FileDialogState;

// Returns 0 for a usable record, otherwise the code that CommDlgExtendedError will report. The
// pointer and then lStructSize are tested first, because the other fields mean nothing until both
// are right.
DWORD check_record(const OPENFILENAME* ofn) {
    if (!ofn)
        return CDERR_INITIALIZATION;
    if (ofn->lStructSize != sizeof(OPENFILENAME))
        return CDERR_STRUCTSIZE;
    if (!ofn->lpstrFile || ofn->nMaxFile == 0)
        return CDERR_INITIALIZATION;
    // A stale owner would leave the dialog without the window it is meant to keep waiting.
    if (ofn->hwndOwner && !IsWindow(ofn->hwndOwner))
        return CDERR_DIALOGFAILURE;
    if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook)
        return CDERR_NOHOOK;
    if (ofn->Flags & OFN_ENABLETEMPLATE) {
        if (!ofn->hInstance)
            return CDERR_NOHINSTANCE;
        if (!ofn->lpTemplateName)
            return CDERR_NOTEMPLATE;
    }
    // With this flag hInstance holds the handle of the template's memory block, not a module.
    if ((ofn->Flags & OFN_ENABLETEMPLATEHANDLE) && !ofn->hInstance)
        return CDERR_NOTEMPLATE;
    return 0;
}

BOOL run_file_dialog(OPENFILENAME* ofn, FileDialogKind kind) {
    w16::Session* session = w16::Session::current();
    if (!session)
        return FALSE;
    FileDialogState& state = session->component<FileDialogState>();
    // Clearing the error first keeps the code of an earlier call from being reported for this one.
    // It must come before check_record, whose result is stored next.
    state.set_last_error(0);
    if (DWORD error = check_record(ofn)) {
        state.set_last_error(error);
        return FALSE;
    }
    FileDialog dialog(kind, *ofn, session->component<w16::FileSystem>(), state);
    return dialog.run();
}

} // namespace

W16_API BOOL GetOpenFileName(OPENFILENAME* ofn) {
    return run_file_dialog(ofn, FileDialogKind::Open);
}

W16_API BOOL GetSaveFileName(OPENFILENAME* ofn) {
    return run_file_dialog(ofn, FileDialogKind::Save);
}

W16_API DWORD CommDlgExtendedError(void) {
    w16::Session* session = w16::Session::current();
    // Without a session there is nowhere to keep an error, so run_file_dialog just returns FALSE
    // and the failure is reported here.
    return session ? session->component<FileDialogState>().last_error() : CDERR_DIALOGFAILURE;
}
