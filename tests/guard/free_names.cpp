// The programs name their own procedures WNDPROC, ABOUTPROC, ABORTPROC, DLGPROC and KBPROC, and
// one of their functions SetDefaultPrinter: windows.h must leave all six free.
#include <windows.h>

LRESULT WNDPROC(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ABOUTPROC(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ABORTPROC(HDC hPrnDC, short nCode);
BOOL DLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT KBPROC(short nCode, WPARAM wParam, LPARAM lParam);
WORD SetDefaultPrinter(LPSTR lpszText);

// The pointer types the platform offers instead take them.
WNDPROCPTR s_window = WNDPROC;
DLGPROCPTR s_dialog = DLGPROC;
ABORTPROCPTR s_abort = ABORTPROC;
