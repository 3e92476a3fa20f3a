// The system-wide hotkey table and the keyboard hook that watches for its keys. A registered key
// pressed with exactly its modifier mask, in any program, is taken away from that program and
// posted to the registered window as WM_KEYDOWN with the command as its parameter.
#include "quillmar_internal.h"

#define MASK_SHIFT 1
#define MASK_CONTROL 2
#define MASK_ALT 4

typedef struct tagHOTKEYENTRY {
    WORD wKey;
    WORD wMask;
    HWND hWnd;
    WORD wCommand;
} HOTKEYENTRY;

HOTKEYENTRY HotkeyTable[MAX_HOTKEYS];
WORD HotkeyCount;
HHOOK NextKeyboardHook;

HWND CREATEHK(WORD wKey, WORD wMask, HWND hWnd, WORD wCommand) {
    WORD i;

    if (HotkeyCount == 0)
        NextKeyboardHook = SetWindowsHook(WH_KEYBOARD, (HOOKPROCPTR)KBPROC);
    if (HotkeyCount >= MAX_HOTKEYS)
        return (HWND)-2;
    for (i = 0; i < HotkeyCount; i++)
        if (HotkeyTable[i].wKey == wKey && HotkeyTable[i].wMask == wMask)
            return (HWND)-1;
    HotkeyTable[HotkeyCount].wKey = wKey;
    HotkeyTable[HotkeyCount].wMask = wMask;
    HotkeyTable[HotkeyCount].hWnd = hWnd;
    HotkeyTable[HotkeyCount].wCommand = wCommand;
    HotkeyCount++;
    return hWnd;
}

void KILLHK(HWND hWnd) {
    WORD i;

    for (i = 0; i < HotkeyCount; i++)
        if (HotkeyTable[i].hWnd == hWnd)
            break;
    if (i == HotkeyCount)
        return;
    for (; i + 1 < HotkeyCount; i++)
        HotkeyTable[i] = HotkeyTable[i + 1];
    HotkeyCount--;
    if (HotkeyCount == 0)
        UnhookWindowsHook(WH_KEYBOARD, (HOOKPROCPTR)KBPROC);
}

LRESULT KBPROC(short nCode, WPARAM wParam, LPARAM lParam) {
    WORD wMask;
    WORD i;

    // Releases and the Ctrl and Alt keys themselves pass before any other work.
    if (((DWORD)lParam & 0x80000000UL) || wParam == VK_CONTROL || wParam == VK_MENU || nCode < 0)
        return DefHookProc(nCode, wParam, lParam, &NextKeyboardHook);

    wMask = 0;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        wMask |= MASK_SHIFT;
    if (GetKeyState(VK_CONTROL) & 0x8000)
        wMask |= MASK_CONTROL;
    if (GetKeyState(VK_MENU) & 0x8000)
        wMask |= MASK_ALT;

    for (i = 0; i < HotkeyCount; i++)
        if (HotkeyTable[i].wKey == wParam && HotkeyTable[i].wMask == wMask) {
            PostMessage(HotkeyTable[i].hWnd, WM_KEYDOWN, HotkeyTable[i].wCommand, lParam);
            return 1;
        }
    return DefHookProc(nCode, wParam, lParam, &NextKeyboardHook);
}
