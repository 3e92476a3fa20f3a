/*
 * Runs a modal dialog over a copy of a device's settings. RunSetupDialog fills a SetupState on its
 * stack and hands its address to DialogBoxParam; WM_INITDIALOG stores that pointer in s_state,
 * through which later messages reach it. init_dialog turns the PrinterModel's tables into combo
 * boxes whose item data holds the DEVMODE values, and on OK read_dialog turns the controls back
 * into fields. The dialog ends with IDOK only when read_dialog accepts the input, and the copy
 * then goes back to the caller.
 */
#include "printer_setup.h"

#include <string.h>

namespace {

struct Choice {
    short value;
    const char* name;
};

const Choice kDuplexChoices[] = {
    {DMDUP_SIMPLEX, "None"},
    {DMDUP_VERTICAL, "Long Edge"},
    {DMDUP_HORIZONTAL, "Short Edge"},
};

// The dialog's working copy: the caller's settings change only when OK is pressed.
struct SetupState {
    SetupRequest* request;
    DEVMODE working;
};

// When no choice equals `current`, the box is left without a selection; combo_value then returns
// its fallback, so a setting the model does not list survives OK.
void fill_combo(HWND hDlg, short id, const Choice* choices, int count, short current) {
    SendDlgItemMessage(hDlg, id, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < count; ++i) {
        // CB_ADDSTRING returns where the item landed, which in a sorted box need not be i, so the
        // value and the selection go by the returned index.
        LRESULT index = SendDlgItemMessage(hDlg, id, CB_ADDSTRING, 0, (LPARAM)choices[i].name);
        SendDlgItemMessage(hDlg, id, CB_SETITEMDATA, (WPARAM)index, (LPARAM)choices[i].value);
        if (choices[i].value == current)
            SendDlgItemMessage(hDlg, id, CB_SETCURSEL, (WPARAM)index, 0);
    }
}

// The value of the chosen item, or `fallback` when nothing is chosen.
short combo_value(HWND hDlg, short id, short fallback) {
    LRESULT index = SendDlgItemMessage(hDlg, id, CB_GETCURSEL, 0, 0);
    if (index < 0)
        return fallback;
    // The cast restores the sign of negative values: DMRES_HIGH, -4, goes into the item data and
    // comes back as -4.
    return (short)SendDlgItemMessage(hDlg, id, CB_GETITEMDATA, (WPARAM)index, 0);
}

void init_dialog(HWND hDlg, SetupState* state) {
    const PrinterModel& m = *state->request->model;
    const DEVMODE& dm = state->working;
    char caption[96];
    if (state->request->port && *state->request->port)
        wsprintf(caption, "%s on %s", (LPSTR)state->request->device, (LPSTR)state->request->port);
    else
        lstrcpyn(caption, state->request->device, sizeof caption);
    SetWindowText(hDlg, caption);

    CheckRadioButton(hDlg, IDC_PORTRAIT, IDC_LANDSCAPE,
                     dm.dmOrientation == DMORIENT_LANDSCAPE ? IDC_LANDSCAPE : IDC_PORTRAIT);

    // One array serves the three lists in turn, as fill_combo has sent its items before count
    // restarts at 0. The limit of 48 guards the array; a model's entries past the 48th are not
    // offered.
    Choice choices[48];
    int count = 0;
    for (int i = 0; i < m.paperCount && count < 48; ++i)
        choices[count++] = {m.papers[i].id, m.papers[i].name};
    fill_combo(hDlg, IDC_PAPERSIZE, choices, count, dm.dmPaperSize);

    count = 0;
    for (int i = 0; i < m.sourceCount && count < 48; ++i)
        choices[count++] = {m.sources[i].id, m.sources[i].name};
    fill_combo(hDlg, IDC_SOURCE, choices, count, dm.dmDefaultSource);

    count = 0;
    for (int i = 0; i < m.resolutionCount && count < 48; ++i)
        choices[count++] = {m.resolutions[i].quality, m.resolutions[i].name};
    fill_combo(hDlg, IDC_RESOLUTION, choices, count, dm.dmPrintQuality);
    EnableWindow(GetDlgItem(hDlg, IDC_RESOLUTION), m.resolutionCount > 1);

    SetDlgItemInt(hDlg, IDC_COPIES, (UINT)dm.dmCopies, FALSE);

    fill_combo(hDlg, IDC_DUPLEX, kDuplexChoices, W16_COUNTOF(kDuplexChoices), dm.dmDuplex);
    EnableWindow(GetDlgItem(hDlg, IDC_DUPLEX), m.duplex);

    CheckDlgButton(hDlg, IDC_COLOR, dm.dmColor == DMCOLOR_COLOR ? 1 : 0);
    EnableWindow(GetDlgItem(hDlg, IDC_COLOR), m.color);
}

// Reads the controls into the working copy; FALSE (and the focus on the field) when the
// number of copies is not a number the printer can make.
BOOL read_dialog(HWND hDlg, SetupState* state) {
    const PrinterModel& m = *state->request->model;
    DEVMODE& dm = state->working;
    BOOL translated = FALSE;
    UINT copies = GetDlgItemInt(hDlg, IDC_COPIES, &translated, FALSE);
    // Tested before any field is written, so a refused OK leaves the working copy as it was and
    // the dialog open. With maxCopies 9, an empty field, 0 and 10 are all refused.
    if (!translated || copies < 1 || copies > (UINT)m.maxCopies) {
        SetFocus(GetDlgItem(hDlg, IDC_COPIES));
        return FALSE;
    }
    dm.dmCopies = (short)copies;
    dm.dmOrientation =
        IsDlgButtonChecked(hDlg, IDC_LANDSCAPE) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    short paper = combo_value(hDlg, IDC_PAPERSIZE, dm.dmPaperSize);
    // The size id and the sheet's measures change together, so they cannot disagree; an id that
    // the model lacks leaves all three as they were.
    for (int i = 0; i < m.paperCount; ++i)
        if (m.papers[i].id == paper) {
            dm.dmPaperSize = paper;
            dm.dmPaperWidth = m.papers[i].width;
            dm.dmPaperLength = m.papers[i].length;
        }
    dm.dmDefaultSource = combo_value(hDlg, IDC_SOURCE, dm.dmDefaultSource);
    short quality = combo_value(hDlg, IDC_RESOLUTION, dm.dmPrintQuality);
    // dmYResolution follows the chosen quality in the same way.
    for (int i = 0; i < m.resolutionCount; ++i)
        if (m.resolutions[i].quality == quality) {
            dm.dmPrintQuality = quality;
            dm.dmYResolution = m.resolutions[i].yDpi;
        }
    // Without duplex or colour the control is disabled, and the field keeps the value it came
    // with.
    if (m.duplex)
        dm.dmDuplex = combo_value(hDlg, IDC_DUPLEX, dm.dmDuplex);
    if (m.color)
        dm.dmColor = IsDlgButtonChecked(hDlg, IDC_COLOR) ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    return TRUE;
}

SetupState* s_state; // the open dialog's state: the dialog is modal, one at a time per driver

} // namespace

BOOL SetupDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        s_state = (SetupState*)lParam;
        init_dialog(hDlg, s_state);
        return TRUE;
    case WM_COMMAND:
        switch (wParam) {
        case IDC_PORTRAIT:
        case IDC_LANDSCAPE:
            // Checks the one button and clears the rest of the id range, so the two ids must stay
            // adjacent.
            CheckRadioButton(hDlg, IDC_PORTRAIT, IDC_LANDSCAPE, (short)wParam);
            return TRUE;
        case IDC_COLOR:
            if (s_state && s_state->request->model->color)
                CheckDlgButton(hDlg, IDC_COLOR, IsDlgButtonChecked(hDlg, IDC_COLOR) ? 0 : 1);
            return TRUE;
        case IDOK:
            if (s_state && read_dialog(hDlg, s_state))
                EndDialog(hDlg, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(hDlg, IDCANCEL);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

short RunSetupDialog(HWND hOwner, HMODULE hModule, SetupRequest* request) {
    SetupState state;
    state.request = request;
    state.working = *request->settings;
    // Saved first because WM_INITDIALOG overwrites s_state; putting it back afterwards also drops
    // the pointer to `state`, which dies on return.
    SetupState* outer = s_state;
    HINSTANCE instance = hModule ? hModule : GetModuleHandle(request->model->module);
    short result =
        DialogBoxParam(instance, "SETUP", hOwner, (DLGPROCPTR)SetupDlgProc, (LPARAM)&state);
    s_state = outer;
    // DialogBoxParam returns -1 when it cannot create the dialog; that counts as Cancel too, and
    // the settings stay untouched.
    if (result != IDOK)
        return IDCANCEL;
    *request->settings = state.working;
    return IDOK;
}
