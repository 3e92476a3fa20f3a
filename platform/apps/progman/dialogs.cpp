// The File and Help menus' dialogs: New Program Object, the group's and the item's Properties,
// Delete's question, Run, Exit Windows and About.
#include <commdlg.h>
#include <string.h>

#include "progman.h"
#include "progman_ids.h"

static const char szCaption[] = "Program Manager";

// What the item dialog edits: a copy, written back only on OK.
static PROGRAMITEM EditedItem;
// Set before each call of EditItem: TRUE from NewObjectDialog, FALSE from PropertiesDialog. It
// decides whether EditItem starts from a blank item and appends it, or copies and updates an
// existing one.
static BOOL EditingNewItem;
// Carries the name into GroupPropsProc and back out, for NewGroup and PropertiesDialog alike; the
// group itself is not touched until the dialog has ended with IDOK.
static char EditedGroupName[NAME_SIZE];

// The item the menus act on: the selected item of the active group while its window is open.
static PROGRAMITEM* SelectedItem(void) {
    // The result points into the group's Items array, where DeleteItemAt moves later items down,
    // so it names the same item only as long as the array is unchanged. NULL makes
    // PropertiesDialog and DeleteSelected turn to the group instead.
    PROGRAMGROUP* lpGroup;

    if (ActiveGroup < 0)
        return NULL;
    lpGroup = &Groups[ActiveGroup];
    if (!lpGroup->hWnd || IsIconic(lpGroup->hWnd) || lpGroup->nSelected < 0 ||
        lpGroup->nSelected >= (short)lpGroup->wItems)
        return NULL;
    return &lpGroup->Items[lpGroup->nSelected];
}

static void Complain(HWND hDlg, LPCSTR lpszText) {
    MessageBox(hDlg, lpszText, szCaption, MB_OK | MB_ICONEXCLAMATION);
}

static void SaveOrComplain(void) {
    if (!SaveGroups())
        Complain(ManagerWindow, "Program Manager could not save its groups in PROGMAN.INI.");
}

// Browse... fills the command line with a program chosen in the Open dialog.
static void Browse(HWND hDlg) {
    OPENFILENAME ofn;
    char szPath[COMMAND_SIZE];

    memset(&ofn, 0, sizeof(ofn));
    // The Open dialog takes its initial file name from this buffer, so it must hold a terminated
    // string before the call; empty means no name is proposed.
    szPath[0] = '\0';
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = hDlg;
    // Pairs of description and pattern, each ended by a zero. The list needs a second zero at its
    // end, which the literal's own terminator supplies.
    ofn.lpstrFilter = "Programs\0*.exe\0All Files (*.*)\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = szPath;
    ofn.nMaxFile = sizeof(szPath);
    ofn.lpstrTitle = "Browse";
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    // Cancelling, or a path too long for szPath, leaves the command line as it was.
    if (GetOpenFileName(&ofn))
        SetDlgItemText(hDlg, IDC_COMMAND, szPath);
}

// Ends with the identifier of the chosen button, or 0 on Cancel, which matches no case in
// NewObjectDialog and so does nothing.
static BOOL CALLBACK NewObjectProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        CheckRadioButton(hDlg, IDC_NEWGROUP, IDC_NEWITEM,
                         ActiveGroup >= 0 ? IDC_NEWITEM : IDC_NEWGROUP);
        if (ActiveGroup < 0)
            EnableWindow(GetDlgItem(hDlg, IDC_NEWITEM), FALSE);
        // The focus starts on the choice that is made, as a radio group's keyboard expects.
        SetFocus(GetDlgItem(hDlg, ActiveGroup >= 0 ? IDC_NEWITEM : IDC_NEWGROUP));
        // FALSE keeps the focus set above; TRUE would let Windows move it to the dialog's first
        // control.
        return FALSE;
    case WM_COMMAND:
        if (wParam == IDOK)
            EndDialog(hDlg, IsDlgButtonChecked(hDlg, IDC_NEWITEM) ? IDC_NEWITEM : IDC_NEWGROUP);
        else if (wParam == IDCANCEL)
            EndDialog(hDlg, 0);
        return TRUE;
    }
    return FALSE;
}

static BOOL CALLBACK GroupPropsProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        // The limit leaves room for the terminator, so the text typed here is not cut when it is
        // read into a buffer of NAME_SIZE.
        SendDlgItemMessage(hDlg, IDC_DESCRIPTION, EM_LIMITTEXT, NAME_SIZE - 1, 0);
        SetDlgItemText(hDlg, IDC_DESCRIPTION, EditedGroupName);
        return TRUE;
    case WM_COMMAND:
        if (wParam == IDOK) {
            GetDlgItemText(hDlg, IDC_DESCRIPTION, EditedGroupName, NAME_SIZE);
            if (!EditedGroupName[0]) {
                Complain(hDlg, "A group needs a description.");
                // Without EndDialog the dialog stays open, so the user can enter a name or cancel.
                return TRUE;
            }
            EndDialog(hDlg, IDOK);
        } else if (wParam == IDCANCEL) {
            EndDialog(hDlg, IDCANCEL);
        }
        return TRUE;
    }
    return FALSE;
}

static BOOL CALLBACK ItemPropsProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessage(hDlg, IDC_DESCRIPTION, EM_LIMITTEXT, NAME_SIZE - 1, 0);
        SendDlgItemMessage(hDlg, IDC_COMMAND, EM_LIMITTEXT, COMMAND_SIZE - 1, 0);
        SendDlgItemMessage(hDlg, IDC_DIRECTORY, EM_LIMITTEXT, COMMAND_SIZE - 1, 0);
        SetDlgItemText(hDlg, IDC_DESCRIPTION, EditedItem.szName);
        SetDlgItemText(hDlg, IDC_COMMAND, EditedItem.szCommand);
        SetDlgItemText(hDlg, IDC_DIRECTORY, EditedItem.szDirectory);
        CheckDlgButton(hDlg, IDC_MINIMIZED, EditedItem.bMinimized);
        return TRUE;
    case WM_COMMAND:
        switch (wParam) {
        case IDOK:
            // The fields are read before the command line is checked. A refused OK therefore
            // alters only EditedItem, and a Cancel after it still leaves the group's item as it
            // was.
            GetDlgItemText(hDlg, IDC_DESCRIPTION, EditedItem.szName, NAME_SIZE);
            GetDlgItemText(hDlg, IDC_COMMAND, EditedItem.szCommand, COMMAND_SIZE);
            GetDlgItemText(hDlg, IDC_DIRECTORY, EditedItem.szDirectory, COMMAND_SIZE);
            EditedItem.bMinimized = IsDlgButtonChecked(hDlg, IDC_MINIMIZED) != 0;
            if (!EditedItem.szCommand[0]) {
                Complain(hDlg, "An item needs a command line.");
                SetFocus(GetDlgItem(hDlg, IDC_COMMAND));
                return TRUE;
            }
            EndDialog(hDlg, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        case IDC_BROWSE:
            Browse(hDlg);
            return TRUE;
        }
        return TRUE;
    }
    return FALSE;
}

static void NewGroup(void) {
    short nGroup;

    EditedGroupName[0] = '\0';
    if (DialogBox(Instance, "GROUPPROPS", ManagerWindow, GroupPropsProc) != IDOK)
        return;
    // FindGroup ignores case, so "main" is refused while "Main" exists. AddGroup makes no such
    // check itself, and a second group of the same name would be out of FindGroup's reach.
    if (FindGroup(EditedGroupName) >= 0) {
        Complain(ManagerWindow, "A group of that name exists already.");
        return;
    }
    nGroup = AddGroup(EditedGroupName);
    if (nGroup < 0) {
        Complain(ManagerWindow, "Program Manager holds no more groups.");
        return;
    }
    CreateGroupWindow(nGroup);
    ActivateGroup(nGroup);
    SaveOrComplain();
}

// Works on the active group. lpItem is used only when EditingNewItem is FALSE, so a new item
// passes NULL.
static void EditItem(PROGRAMITEM* lpItem) {
    PROGRAMGROUP* lpGroup = &Groups[ActiveGroup];

    if (EditingNewItem) {
        memset(&EditedItem, 0, sizeof(EditedItem));
    } else {
        EditedItem = *lpItem;
    }
    if (DialogBox(Instance, "ITEMPROPS", ManagerWindow, ItemPropsProc) != IDOK)
        return;
    if (EditingNewItem) {
        if (!AddItem(lpGroup, EditedItem.szCommand, EditedItem.szName)) {
            Complain(ManagerWindow, "The group holds no more items.");
            return;
        }
        // AddItem appends, so the new item is the last one. It takes only a command and a name,
        // and clears the directory and the minimized flag, which are filled in below.
        lpItem = &lpGroup->Items[lpGroup->wItems - 1];
    } else {
        // The icon is dropped when the command changes in more than case. Clearing the handle
        // keeps DeleteItemAt from destroying the same icon again.
        if (lpItem->hIcon && lstrcmpi(lpItem->szCommand, EditedItem.szCommand) != 0) {
            DestroyIcon(lpItem->hIcon);
            lpItem->hIcon = 0;
        }
        lstrcpy(lpItem->szCommand, EditedItem.szCommand);
        // An emptied description keeps the old name here, whereas for a new item AddItem derives
        // one from the command: C:\TEXTS\EDIT.EXE becomes EDIT.
        if (EditedItem.szName[0])
            lstrcpy(lpItem->szName, EditedItem.szName);
    }
    lstrcpy(lpItem->szDirectory, EditedItem.szDirectory);
    lpItem->bMinimized = EditedItem.bMinimized;
    RepaintGroup(ActiveGroup);
    SaveOrComplain();
}

void NewObjectDialog(void) {
    switch (DialogBox(Instance, "NEWOBJECT", ManagerWindow, NewObjectProc)) {
    case IDC_NEWGROUP:
        NewGroup();
        break;
    case IDC_NEWITEM:
        if (ActiveGroup < 0)
            break;
        // A closed or iconic group is opened first, so that the new item appears in a visible
        // window.
        if (!Groups[ActiveGroup].hWnd || IsIconic(Groups[ActiveGroup].hWnd))
            ShowGroupWindow(ActiveGroup, SW_RESTORE);
        EditingNewItem = TRUE;
        EditItem(NULL);
        break;
    }
}

// The selected item's properties, or the active group's when no item is selected.
void PropertiesDialog(void) {
    PROGRAMITEM* lpItem = SelectedItem();

    if (lpItem) {
        EditingNewItem = FALSE;
        EditItem(lpItem);
        return;
    }
    if (ActiveGroup < 0)
        return;
    lstrcpy(EditedGroupName, Groups[ActiveGroup].szName);
    if (DialogBox(Instance, "GROUPPROPS", ManagerWindow, GroupPropsProc) != IDOK)
        return;
    // The first test lets a group keep its name or change only its case: "main" to "Main" would
    // otherwise find the group itself and be refused.
    if (lstrcmpi(EditedGroupName, Groups[ActiveGroup].szName) != 0 &&
        FindGroup(EditedGroupName) >= 0) {
        Complain(ManagerWindow, "A group of that name exists already.");
        return;
    }
    lstrcpy(Groups[ActiveGroup].szName, EditedGroupName);
    SetWindowText(Groups[ActiveGroup].hWnd, EditedGroupName);
    SaveOrComplain();
}

// Deletes the selected item, or the active group when it is an icon or has nothing selected,
// once the user has said yes.
void DeleteSelected(void) {
    PROGRAMITEM* lpItem = SelectedItem();
    // The longer question has 45 characters besides the name, so the 64 extra bytes hold it with
    // any name that fits in NAME_SIZE.
    char szText[NAME_SIZE + 64];

    if (ActiveGroup < 0)
        return;
    if (lpItem)
        wsprintf(szText, "Are you sure you want to delete the item '%s'?", (LPSTR)lpItem->szName);
    else
        wsprintf(szText, "Are you sure you want to delete the group '%s'?",
                 (LPSTR)Groups[ActiveGroup].szName);
    if (MessageBox(ManagerWindow, szText, "Delete", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    if (lpItem) {
        DeleteItemAt(&Groups[ActiveGroup], Groups[ActiveGroup].nSelected);
        RepaintGroup(ActiveGroup);
    } else {
        DeleteGroupAt(ActiveGroup);
        // DeleteGroupAt leaves ActiveGroup at -1 when it removes the active group, so the first
        // remaining group is activated, or none when the last one is gone.
        ActivateGroup(GroupCount > 0 ? 0 : -1);
    }
    SaveOrComplain();
}

// Starts the program from within the dialog, so that a failed command stays in the edit field to
// be corrected; the dialog closes only after a successful start.
static BOOL CALLBACK RunProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    char szCommand[COMMAND_SIZE];
    char szText[COMMAND_SIZE + 64];

    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessage(hDlg, IDC_COMMAND, EM_LIMITTEXT, COMMAND_SIZE - 1, 0);
        return TRUE;
    case WM_COMMAND:
        switch (wParam) {
        case IDOK:
            GetDlgItemText(hDlg, IDC_COMMAND, szCommand, sizeof(szCommand));
            // OK on an empty command line does nothing, and the dialog stays open.
            if (!szCommand[0])
                return TRUE;
            // The empty directory makes RunCommand skip its change of drive and directory, so the
            // program starts in Program Manager's current one.
            if (!RunCommand(szCommand, "", IsDlgButtonChecked(hDlg, IDC_MINIMIZED) != 0)) {
                wsprintf(szText, "Cannot run the program %s.", (LPSTR)szCommand);
                Complain(hDlg, szText);
                return TRUE;
            }
            EndDialog(hDlg, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        case IDC_BROWSE:
            Browse(hDlg);
            return TRUE;
        }
        return TRUE;
    }
    return FALSE;
}

void RunDialog(void) {
    // The result is not needed, as RunProc has already started the program by the time it ends
    // with IDOK.
    DialogBox(Instance, "RUN", ManagerWindow, RunProc);
}

// Only asks the question; TRUE means OK was chosen, and ending the session is left to the caller.
BOOL ExitWindowsDialog(void) {
    return MessageBox(ManagerWindow, "This will end your Windows session.", "Exit Windows",
                      MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
}

static BOOL CALLBACK AboutProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (message == WM_INITDIALOG)
        return TRUE;
    // IDCANCEL is accepted too, since the Esc key sends it even when a dialog has no Cancel
    // button.
    if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
        EndDialog(hDlg, 0);
        return TRUE;
    }
    return FALSE;
}

void AboutDialog(void) {
    DialogBox(Instance, "ABOUT", ManagerWindow, AboutProc);
}
