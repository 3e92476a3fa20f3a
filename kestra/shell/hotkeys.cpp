// The sixteen system-wide hotkeys, registered with the library's hook when the main window is
// made and released when it goes. The hook posts WM_KEYDOWN with the command to the window.
#include "kestra.h"

#define HOTKEY_COUNT 16

static const struct {
    WORD wKey;
    WORD wCommand;
} HotkeyKeys[HOTKEY_COUNT] = {
    {0x41, IDM_ADJSCREEN}, {0x42, IDM_CLIPPRINT},   {0x43, IDM_CLIENTPRINT},
    {0x45, IDM_EJECTPAGE}, {0x46, IDM_FILEPOPUP},   {0x48, IDM_HOTKEYLIST},
    {0x49, IDM_MAINPOPUP}, {0x4B, IDM_CLIPPOPUP},   {0x4C, IDM_LANDSCAPE},
    {0x50, IDM_PORTRAIT},  {0x52, IDM_RECTPRINT},   {0x53, IDM_SCREENPRINT},
    {0x56, IDM_VIEWCLIP},  {0x57, IDM_WINDOWPRINT}, {0x58, IDM_FAXPOPUP},
    {0x70, IDM_HELP},
};

static HWND HotkeyResults[HOTKEY_COUNT];

void RegisterHotkeys(HWND hWnd) {
    WORD wMask = GetPrivateProfileInt("Kestra", "Hotkey", 3, ConfigFilePath);
    WORD i;

    for (i = 0; i < HOTKEY_COUNT; i++)
        HotkeyResults[i] = CREATEHK(HotkeyKeys[i].wKey, wMask, hWnd, HotkeyKeys[i].wCommand);
}

void ReleaseHotkeys(void) {
    WORD i;

    for (i = 0; i < HOTKEY_COUNT; i++)
        KILLHK(HotkeyResults[i]);
}
