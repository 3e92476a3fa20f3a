// The API's USER: windows, messages, painting, input, hooks, timers, cursors, clipboard, DDE,
// help and the rectangle helpers. Menus, dialogs, controls and MessageBox are in api_dialogs.h.
#pragma once

#include "w16/api_types.h"

// Procedure types

typedef LRESULT (*WNDPROCPTR)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// idTimer is the 16-bit identifier that SetTimer and KillTimer also use, so one procedure can
// serve several timers and tell them apart by it.
typedef void (*TIMERPROCPTR)(HWND hwnd, UINT message, UINT idTimer, DWORD time);
// A non-zero result asks for the next window and zero ends the enumeration early. lParam arrives
// as given to the Enum call and is pointer-sized, so it can carry the address of a caller's
// structure.
typedef BOOL (*WNDENUMPROCPTR)(HWND hwnd, LPARAM lParam);
// A keyboard hook: code (HC_), virtual-key code, keystroke data; non-zero swallows the key.
typedef LRESULT (*HOOKPROCPTR)(short code, WPARAM wParam, LPARAM lParam);

// Structures (host pointers; these never reach a file)

typedef struct tagWNDCLASS {
    UINT style;
    // This is a real host function pointer, unlike the 32-bit token that GetWindowLong returns for
    // GWL_WNDPROC.
    WNDPROCPTR lpfnWndProc;
    short cbClsExtra;
    short cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // The 1 is added because COLOR_SCROLLBAR is 0, which would otherwise look like no brush at
    // all. COLOR_WINDOW, for example, is 5 and is stored here as 6.
    HBRUSH hbrBackground; // a brush handle, or COLOR_xxx + 1
    // Either a string or a number wrapped by MAKEINTRESOURCE. IS_INTRESOURCE tells them apart by
    // the bits above the low 16, so test with it before reading this as text.
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASS, *PWNDCLASS, *NPWNDCLASS, *LPWNDCLASS;

// The fields run in the reverse order of CreateWindowEx's parameters, from lpvParam back to
// dwExStyle. The height therefore comes before the width and y before x, which matters to an
// initialiser written by position.
typedef struct tagCREATESTRUCT {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    short cy;
    short cx;
    short y;
    short x;
    // Signed here, though CreateWindow takes the style as a DWORD. A window with WS_POPUP
    // (0x80000000) gives a negative number, so test single bits with & and do not compare the
    // whole value with zero.
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCT, *LPCREATESTRUCT;

// lParam is pointer-sized, so the structure's size and field offsets follow the host and not
// Win16. Copy it as a whole and take its size from sizeof.
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *NPMSG, *LPMSG;

// BeginPaint fills this and EndPaint takes the same structure back, so keep it unchanged between
// the two calls.
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    // The right and bottom edges lie just outside the area to paint: left 10 and right 20 cover
    // the ten columns 10 to 19.
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
} PAINTSTRUCT, *PPAINTSTRUCT, *NPPAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO, *LPMINMAXINFO;

// flags holds SWP_ bits, and a set SWP_NOMOVE or SWP_NOSIZE means that x and y, or cx and cy, are
// to be ignored. Check the flags before using the numbers.
typedef struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    short x;
    short y;
    short cx;
    short cy;
    UINT flags;
} WINDOWPOS, *LPWINDOWPOS;

// WM_NCCALCSIZE passes this only when its wParam is non-zero; with zero, lParam points to a single
// RECT. Since rgrc comes first, the first rectangle is at the same address in both cases.
typedef struct tagNCCALCSIZE_PARAMS {
    RECT rgrc[3];
    WINDOWPOS* lppos;
} NCCALCSIZE_PARAMS, *LPNCCALCSIZE_PARAMS;

// Messages

#define WM_NULL 0x0000
// Sent while CreateWindow is still running, so a variable that is to receive its result is not yet
// set. Use the hwnd parameter here. An answer of -1 abandons the creation.
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
// Generated for as long as the window has an update region. A handler must validate the region,
// normally through BeginPaint and EndPaint, or the message keeps coming back.
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
// Makes GetMessage return 0, which ends the usual message loop. It belongs to the queue and not to
// a window, so a window procedure does not receive it through DispatchMessage.
#define WM_QUIT 0x0012
#define WM_QUERYOPEN 0x0013
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_CTLCOLOR 0x0019
#define WM_WININICHANGE 0x001A
#define WM_DEVMODECHANGE 0x001B
#define WM_ACTIVATEAPP 0x001C
#define WM_FONTCHANGE 0x001D
#define WM_TIMECHANGE 0x001E
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_CHILDACTIVATE 0x0022
#define WM_QUEUESYNC 0x0023
#define WM_GETMINMAXINFO 0x0024
#define WM_PAINTICON 0x0026
#define WM_ICONERASEBKGND 0x0027
#define WM_NEXTDLGCTL 0x0028
#define WM_SPOOLERSTATUS 0x002A
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_DELETEITEM 0x002D
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_COMPACTING 0x0041
#define WM_COMMNOTIFY 0x0044
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_POWER 0x0048

#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
// The mouse messages outside the client area run in the same order as the client ones, 0x160
// lower: WM_NCLBUTTONDOWN 0x00A1 + 0x160 = WM_LBUTTONDOWN 0x0201. Keep both blocks in step.
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9

// The lower bound for a GetMessage or PeekMessage filter, not a message of its own; it shares its
// value with WM_KEYDOWN.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
// Each of the four SYS messages is its plain counterpart plus 4: WM_KEYDOWN 0x0100 gives 0x0104
// and WM_CHAR 0x0102 gives 0x0106.
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
// One above the last key message defined here, WM_SYSDEADCHAR at 0x0107, so the range covers the
// whole group.
#define WM_KEYLAST 0x0108

#define WM_INITDIALOG 0x0110
// In the Win16 layout wParam is the item's identifier, while lParam holds the control's window in
// its low word and the notification code in its high word. Both fit because handles are 16 bits
// wide.
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121

#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
// Equal to the last middle-button message, so a filter from WM_MOUSEFIRST takes 0x0200 to 0x0209
// and leaves out WM_PARENTNOTIFY at 0x0210.
#define WM_MOUSELAST 0x0209

#define WM_PARENTNOTIFY 0x0210
#define WM_MDICREATE 0x0220
#define WM_MDIDESTROY 0x0221
#define WM_MDIACTIVATE 0x0222
#define WM_MDIRESTORE 0x0223
#define WM_MDINEXT 0x0224
#define WM_MDIMAXIMIZE 0x0225
#define WM_MDITILE 0x0226
#define WM_MDICASCADE 0x0227
#define WM_MDIICONARRANGE 0x0228
#define WM_MDIGETACTIVE 0x0229
#define WM_MDISETMENU 0x0230
#define WM_DROPFILES 0x0233

#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define WM_RENDERFORMAT 0x0305
#define WM_RENDERALLFORMATS 0x0306
#define WM_DESTROYCLIPBOARD 0x0307
#define WM_DRAWCLIPBOARD 0x0308
#define WM_PAINTCLIPBOARD 0x0309
#define WM_VSCROLLCLIPBOARD 0x030A
#define WM_SIZECLIPBOARD 0x030B
#define WM_ASKCBFORMATNAME 0x030C
#define WM_CHANGECBCHAIN 0x030D
#define WM_HSCROLLCLIPBOARD 0x030E
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTEISCHANGING 0x0310
#define WM_PALETTECHANGED 0x0311

// FIRST and LAST share their values with INITIATE and EXECUTE, so one inclusive range test
// recognises the DDE messages. A switch cannot have a case for both names of a pair.
#define WM_DDE_FIRST 0x03E0
#define WM_DDE_INITIATE 0x03E0
#define WM_DDE_TERMINATE 0x03E1
#define WM_DDE_ADVISE 0x03E2
#define WM_DDE_UNADVISE 0x03E3
#define WM_DDE_ACK 0x03E4
#define WM_DDE_DATA 0x03E5
#define WM_DDE_REQUEST 0x03E6
#define WM_DDE_POKE 0x03E7
#define WM_DDE_EXECUTE 0x03E8
#define WM_DDE_LAST 0x03E8

// Private messages are numbered upwards from here, as WM_USER + n, to stay clear of the system's
// values above. Such numbers have meaning only to the window class that defines them; programs
// that must agree on one use RegisterWindowMessage.
#define WM_USER 0x0400

// WM_ACTIVATE's wParam.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_MOUSEACTIVATE's answers.
#define MA_ACTIVATE 1
// Activates the window but discards the click, so the mouse message that caused the activation
// does not follow.
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3

// WM_SIZE's wParam.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4
#define SIZENORMAL SIZE_RESTORED
#define SIZEICONIC SIZE_MINIMIZED
#define SIZEFULLSCREEN SIZE_MAXIMIZED

// WM_SHOWWINDOW's lParam.
#define SW_PARENTCLOSING 1
#define SW_OTHERZOOM 2
#define SW_PARENTOPENING 3
#define SW_OTHERUNZOOM 4

// WM_CTLCOLOR's control types (high word of lParam).
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

// WM_NCHITTEST's answers.
#define HTERROR (-2)
// Negative, so read the answer as a signed value. Held in a WORD it becomes 0xFFFF, which no
// longer compares equal to -1.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTREDUCE HTMINBUTTON
#define HTMAXBUTTON 9
#define HTZOOM HTMAXBUTTON
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
// The four edges and four corners are consecutive, so HTSIZEFIRST to HTSIZELAST (10 to 17) is one
// range test for a sizing border. HTGROWBOX (4) and HTBORDER (18) fall outside it.
#define HTSIZEFIRST HTLEFT
#define HTSIZELAST HTBOTTOMRIGHT

// WM_SYSCOMMAND: only these values mean anything to DefWindowProc (the low four bits are
// ignored); every other wParam is a menu item's identifier and passes through unchanged.
#define SC_SIZE 0xF000
// Mask with 0xFFF0 before comparing: a wParam of 0xF012 then becomes 0xF010 and matches SC_MOVE. A
// menu item's identifier must stay below 0xF000 to avoid being taken for one of these commands.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_ICON SC_MINIMIZE
#define SC_MAXIMIZE 0xF030
#define SC_ZOOM SC_MAXIMIZE
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_VSCROLL 0xF070
#define SC_HSCROLL 0xF080
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_ARRANGE 0xF110
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130
#define SC_SCREENSAVE 0xF140
#define SC_HOTKEY 0xF150

// Mouse message key state (wParam).
#define MK_LBUTTON 0x0001
// These are bits that combine, so test them with &. Dragging with the left button while Shift is
// down gives 0x0001 | 0x0004 = 0x0005, which equals neither constant.
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// Window and class styles

#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
// For a child window, CreateWindow's hmenu parameter carries the child's numeric identifier and
// not a menu.
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
// Two bits, WS_BORDER and WS_DLGFRAME together. A plain style & WS_CAPTION is also non-zero for a
// window with only a border, so compare the masked value with WS_CAPTION itself.
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
// Shares its bit with WS_GROUP, just as WS_MAXIMIZEBOX shares with WS_TABSTOP. Controls in a
// dialog read the bits as group and tab stop, windows with a caption as the two boxes, so look at
// the kind of window before interpreting them.
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_TILED WS_OVERLAPPED
#define WS_ICONIC WS_MINIMIZE
#define WS_SIZEBOX WS_THICKFRAME
// Comes to 0x00CF0000. WS_OVERLAPPED adds nothing because it is 0, and for the same reason it
// cannot be tested for with &.
#define WS_OVERLAPPEDWINDOW                                                                        \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_TILEDWINDOW WS_OVERLAPPEDWINDOW
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_NOPARENTNOTIFY 0x00000004u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_ACCEPTFILES 0x00000010u
#define WS_EX_TRANSPARENT 0x00000020u

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_KEYCVTWINDOW 0x0004
#define CS_DBLCLKS 0x0008
// Each window of the class keeps its own device context, so what is selected into it survives from
// one GetDC to the next.
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOKEYCVT 0x0100
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000

// The cast makes this -32768, the value that a short parameter really holds. Without it the
// constant would be the int 32768, and comparing a short x with it would never succeed.
#define CW_USEDEFAULT ((short)0x8000)

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

// SetWindowPos.
#define HWND_TOP ((HWND)0)
// A small number used as a marker for a place in the z-order and not a window's handle. It has
// meaning only as SetWindowPos's hwndInsertAfter.
#define HWND_BOTTOM ((HWND)1)
// Has the same value as HWND_BROADCAST, as HWND_TOP has the same value as HWND_DESKTOP. The
// function that receives the handle decides which meaning applies.
#define HWND_TOPMOST ((HWND)0xFFFF)
#define HWND_NOTOPMOST ((HWND)0xFFFE)
// The SWP_NO flags switch something off, so passing 0 moves, sizes, reorders and activates. To
// change the size alone, combine SWP_NOMOVE, SWP_NOZORDER and SWP_NOACTIVATE.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOREPOSITION SWP_NOOWNERZORDER

// GetWindow.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

// Window fields for Get/SetWindowLong and Get/SetWindowWord. Non-negative offsets address the
// window's extra bytes. GWL_WNDPROC and DWL_DLGPROC hold 32-bit procedure tokens: a value read
// from them is passed back to SetWindowLong or CallWindowProc, never called directly.
#define GWL_WNDPROC (-4)
// The prefix gives the width: use GWW_ offsets with the Word functions and GWL_ offsets with the
// Long ones.
#define GWW_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
// The DWL_ offsets are not negative, so they lie in the dialog window's extra bytes: 0 to 3, 4 to
// 7 and, for the program's own use, 8 to 11. On a window that is not a dialog the same offsets
// reach whatever its class keeps there.
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DWL_USER 8

// Class fields for Get/SetClassLong and Get/SetClassWord.
#define GCL_MENUNAME (-8)
#define GCW_HBRBACKGROUND (-10)
#define GCW_HCURSOR (-12)
#define GCW_HICON (-14)
#define GCW_HMODULE (-16)
// Changes the amount for windows created later; existing windows keep the extra bytes they were
// created with.
#define GCW_CBWNDEXTRA (-18)
#define GCW_CBCLSEXTRA (-20)
#define GCL_WNDPROC (-24)
#define GCW_STYLE (-26)
#define GCW_ATOM (-32)

// Special window handles for messages.
#define HWND_BROADCAST ((HWND)0xFFFF)
#define HWND_DESKTOP ((HWND)0)

// PeekMessage.
#define PM_NOREMOVE 0x0000
// PM_NOREMOVE is 0, so it is the absence of this bit. PM_NOYIELD may be combined with either.
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// Keyboard

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
// '0'..'9' and 'A'..'Z' are their own virtual-key codes.
#define VK_NUMPAD0 0x60
// The digits are consecutive, so VK_NUMPAD0 + 7 is the key 7 at 0x67. These codes differ from
// those of the digits in the main row.
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
// Function key n is VK_F1 + n - 1: F10 is 0x70 + 9 = 0x79.
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F13 0x7C
#define VK_F14 0x7D
#define VK_F15 0x7E
#define VK_F16 0x7F
// A toggle key: the low bit of GetKeyState tells whether it is on, and the high bit whether it is
// held down.
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
// The US layout's punctuation keys.
#define VK_OEM_1 0xBA      // ; :
#define VK_OEM_PLUS 0xBB   // = +
#define VK_OEM_COMMA 0xBC  // , <
#define VK_OEM_MINUS 0xBD  // - _
#define VK_OEM_PERIOD 0xBE // . >
#define VK_OEM_2 0xBF      // / ?
#define VK_OEM_3 0xC0      // ` ~
#define VK_OEM_4 0xDB      // [ {
#define VK_OEM_5 0xDC      // \ |
#define VK_OEM_6 0xDD      // ] }
#define VK_OEM_7 0xDE      // ' "

// Hooks.
#define WH_MSGFILTER (-1)
#define WH_JOURNALRECORD 0
#define WH_JOURNALPLAYBACK 1
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_CBT 5
#define WH_SYSMSGFILTER 6
#define WH_MOUSE 7
#define HC_ACTION 0
#define HC_GETNEXT 1
#define HC_SKIP 2
// The message is only being looked at and stays in the queue, so a hook can meet the same one
// again. Do not count it as a new event.
#define HC_NOREMOVE 3
#define HC_NOREM HC_NOREMOVE

// System colours and metrics

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
// The highest index here; with 0 as the first, there are 21 system colours.
#define COLOR_BTNHIGHLIGHT 20

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYKANJIWINDOW 18
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_MENUDROPALIGNMENT 40
#define SM_PENWINDOWS 41
#define SM_DBCSENABLED 42
// A count and not a metric: one more than the highest index, 42. It includes the unused numbers 24
// to 27, so a loop up to it passes through those as well.
#define SM_CMETRICS 43

// Cursors and icons of the system

#define IDC_ARROW MAKEINTRESOURCE(32512)
// MAKEINTRESOURCE turns the number into a pointer that must never be read through. Pass these to
// LoadCursor with an instance of 0, since they belong to the system and not to the program's
// resources.
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZE MAKEINTRESOURCE(32640)
#define IDC_ICON MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)

// The same number as IDC_ARROW. Only the choice of LoadIcon or LoadCursor tells the two apart.
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)

// DrawText

#define DT_TOP 0x0000
// Zero like DT_TOP, so neither can be tested for; they apply when no other alignment bit is set.
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
// Takes effect only together with DT_SINGLELINE, as does DT_BOTTOM.
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
// Makes the high byte of the format the tab width, so a width of 4 adds 0x0400. The flags from
// DT_NOCLIP upwards occupy those same bits and cannot be combined with it.
#define DT_TABSTOP 0x0080
#define DT_NOCLIP 0x0100
#define DT_EXTERNALLEADING 0x0200
// Measures without drawing and writes the size into the caller's rectangle, so pass a copy when
// the original is still needed.
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
#define DT_INTERNAL 0x1000

// Clipboard

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_OWNERDISPLAY 0x0080
// Each display format is 0x0080 plus the standard one: CF_TEXT 1 gives 0x0081, CF_BITMAP 2 gives
// 0x0082 and CF_METAFILEPICT 3 gives 0x0083.
#define CF_DSPTEXT 0x0081
#define CF_DSPBITMAP 0x0082
#define CF_DSPMETAFILEPICT 0x0083
// Data in this range is not freed when the clipboard is emptied. Its owner does that on
// WM_DESTROYCLIPBOARD.
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF
#define CF_GDIOBJFIRST 0x0300
#define CF_GDIOBJLAST 0x03FF

// Help

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003
#define HELP_HELPONHELP 0x0004
#define HELP_SETINDEX 0x0005
#define HELP_SETCONTENTS 0x0005
// One of the commands whose dwData reaches the viewer. Context 12 is passed as -c8 -d12.
#define HELP_CONTEXTPOPUP 0x0008
#define HELP_FORCEFILE 0x0009
#define HELP_KEY 0x0101
#define HELP_COMMAND 0x0102
#define HELP_PARTIALKEY 0x0105
#define HELP_MULTIKEY 0x0201
#define HELP_SETWINPOS 0x0203

// Gives the functions C linkage in C++, so C and C++ callers link to the same names. Overloads are
// therefore impossible in this block, which W16_END_DECLS must close.
W16_BEGIN_DECLS

// Classes
W16_API ATOM RegisterClass(const WNDCLASS* lpWndClass);
W16_API BOOL UnregisterClass(LPCSTR lpszClassName, HINSTANCE hInstance);
W16_API BOOL GetClassInfo(HINSTANCE hInstance, LPCSTR lpszClassName, WNDCLASS* lpWndClass);
W16_API short GetClassName(HWND hwnd, LPSTR lpszClassName, short cchClassName);
W16_API LONG GetClassLong(HWND hwnd, short nIndex);
W16_API LONG SetClassLong(HWND hwnd, short nIndex, LONG nVal);
W16_API WORD GetClassWord(HWND hwnd, short nIndex);
W16_API WORD SetClassWord(HWND hwnd, short nIndex, WORD wVal);

// Windows
W16_API HWND CreateWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, short x,
                          short y, short nWidth, short nHeight, HWND hwndParent, HMENU hmenu,
                          HINSTANCE hinst, void* lpvParam);
W16_API HWND CreateWindowEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName,
                            DWORD dwStyle, short x, short y, short nWidth, short nHeight,
                            HWND hwndParent, HMENU hmenu, HINSTANCE hinst, void* lpvParam);
W16_API BOOL DestroyWindow(HWND hwnd);
W16_API LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Accepts the token read from GWL_WNDPROC, cast to the pointer type. A subclassing procedure must
// pass messages on through here because calling that value directly would jump to an address that
// is not code.
W16_API LRESULT CallWindowProc(WNDPROCPTR lpPrevWndFunc, HWND hwnd, UINT message, WPARAM wParam,
                               LPARAM lParam);
// Returns whether the window was visible before, not whether the call succeeded.
W16_API BOOL ShowWindow(HWND hwnd, short nCmdShow);
W16_API BOOL SetWindowPos(HWND hwnd, HWND hwndInsertAfter, short x, short y, short cx, short cy,
                          UINT fuFlags);
W16_API void MoveWindow(HWND hwnd, short x, short y, short nWidth, short nHeight, BOOL fRepaint);
W16_API void BringWindowToTop(HWND hwnd);
W16_API void CloseWindow(HWND hwnd);
W16_API BOOL OpenIcon(HWND hwnd);
W16_API UINT ArrangeIconicWindows(HWND hwnd);
W16_API void AdjustWindowRect(LPRECT lprc, DWORD dwStyle, BOOL fMenu);
W16_API void AdjustWindowRectEx(LPRECT lprc, DWORD dwStyle, BOOL fMenu, DWORD dwExStyle);
W16_API void SetWindowText(HWND hwnd, LPCSTR lpsz);
// cbMax counts the terminating zero, which GetWindowTextLength leaves out. Allocate that length
// plus 1.
W16_API short GetWindowText(HWND hwnd, LPSTR lpsz, short cbMax);
W16_API short GetWindowTextLength(HWND hwnd);
W16_API BOOL EnableWindow(HWND hwnd, BOOL fEnable);
W16_API BOOL IsWindowEnabled(HWND hwnd);
W16_API BOOL IsWindowVisible(HWND hwnd);
W16_API BOOL IsWindow(HWND hwnd);
W16_API BOOL IsIconic(HWND hwnd);
W16_API BOOL IsZoomed(HWND hwnd);
W16_API BOOL IsChild(HWND hwndParent, HWND hwnd);
W16_API HWND GetWindow(HWND hwnd, UINT fuRel);
W16_API HWND GetNextWindow(HWND hwnd, UINT uFlag);
W16_API HWND GetTopWindow(HWND hwnd);
W16_API HWND GetParent(HWND hwnd);
W16_API HWND SetParent(HWND hwndChild, HWND hwndNewParent);
W16_API HWND FindWindow(LPCSTR lpszClassName, LPCSTR lpszTitle);
W16_API BOOL EnumWindows(WNDENUMPROCPTR lpEnumFunc, LPARAM lParam);
W16_API BOOL EnumChildWindows(HWND hwndParent, WNDENUMPROCPTR lpEnumFunc, LPARAM lParam);
W16_API BOOL EnumTaskWindows(HTASK htask, WNDENUMPROCPTR lpEnumFunc, LPARAM lParam);
W16_API HTASK GetWindowTask(HWND hwnd);
W16_API HWND GetDesktopWindow(void);
W16_API void GetWindowRect(HWND hwnd, LPRECT lprc);
W16_API void GetClientRect(HWND hwnd, LPRECT lprc);
W16_API void ClientToScreen(HWND hwnd, LPPOINT lppt);
W16_API void ScreenToClient(HWND hwnd, LPPOINT lppt);
W16_API void MapWindowPoints(HWND hwndFrom, HWND hwndTo, LPPOINT lppt, UINT cPoints);
W16_API HWND WindowFromPoint(POINT pt);
W16_API HWND ChildWindowFromPoint(HWND hwndParent, POINT pt);
W16_API LONG GetWindowLong(HWND hwnd, short nOffset);
// Returns the previous value, which a subclassing program keeps for CallWindowProc. A LONG has 32
// bits, so a 64-bit host pointer does not fit; store a handle or an index instead.
W16_API LONG SetWindowLong(HWND hwnd, short nOffset, LONG nVal);
W16_API WORD GetWindowWord(HWND hwnd, short nOffset);
W16_API WORD SetWindowWord(HWND hwnd, short nOffset, WORD nVal);

// Activation, focus, capture
W16_API HWND GetActiveWindow(void);
W16_API HWND SetActiveWindow(HWND hwnd);
W16_API HWND GetFocus(void);
W16_API HWND SetFocus(HWND hwnd);
W16_API HWND GetCapture(void);
W16_API HWND SetCapture(HWND hwnd);
W16_API void ReleaseCapture(void);
W16_API HWND GetSysModalWindow(void);

// Messages
W16_API LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so lParam must not point to the caller's local variables.
// SendMessage waits for the answer and may be given such a pointer.
W16_API BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
W16_API BOOL PostAppMessage(HTASK htask, UINT message, WPARAM wParam, LPARAM lParam);
W16_API BOOL GetMessage(MSG* lpmsg, HWND hwnd, UINT uMsgFilterMin, UINT uMsgFilterMax);
W16_API BOOL PeekMessage(MSG* lpmsg, HWND hwnd, UINT uFilterFirst, UINT uFilterLast, UINT fuRemove);
W16_API void WaitMessage(void);
// Call this before DispatchMessage; it posts the WM_CHAR that belongs to a key press and leaves
// the message itself unchanged.
W16_API BOOL TranslateMessage(const MSG* lpmsg);
W16_API LONG DispatchMessage(const MSG* lpmsg);
W16_API void PostQuitMessage(short nExitCode);
// Packs x into the low word and y into the high one: 0x00500064 is x 100, y 80. MAKEPOINT takes
// its argument's address, so store the result in a variable first.
W16_API DWORD GetMessagePos(void);
W16_API LONG GetMessageTime(void);
W16_API BOOL InSendMessage(void);
W16_API void ReplyMessage(LRESULT lResult);
W16_API BOOL GetInputState(void);
W16_API UINT RegisterWindowMessage(LPCSTR lpsz);

// Painting
W16_API HDC GetDC(HWND hwnd);
W16_API HDC GetWindowDC(HWND hwnd);
// Goes with GetDC and GetWindowDC. A context from BeginPaint is given back by EndPaint instead.
W16_API short ReleaseDC(HWND hwnd, HDC hdc);
W16_API HDC BeginPaint(HWND hwnd, PAINTSTRUCT* lpps);
W16_API void EndPaint(HWND hwnd, const PAINTSTRUCT* lpps);
W16_API void InvalidateRect(HWND hwnd, const RECT* lprc, BOOL fErase);
W16_API void InvalidateRgn(HWND hwnd, HRGN hrgn, BOOL fErase);
W16_API void ValidateRect(HWND hwnd, const RECT* lprc);
W16_API void ValidateRgn(HWND hwnd, HRGN hrgn);
W16_API BOOL GetUpdateRect(HWND hwnd, LPRECT lprc, BOOL fErase);
W16_API short GetUpdateRgn(HWND hwnd, HRGN hrgn, BOOL fErase);
W16_API void UpdateWindow(HWND hwnd);
W16_API void ScrollWindow(HWND hwnd, short dx, short dy, const RECT* lprcScroll,
                          const RECT* lprcClip);
W16_API BOOL LockWindowUpdate(HWND hwndLock);
W16_API short DrawText(HDC hdc, LPCSTR lpsz, short cb, LPRECT lprc, UINT fuFormat);
W16_API LONG TabbedTextOut(HDC hdc, short x, short y, LPCSTR lpsz, short cb, short cTabStops,
                           const short* lpnTabPositions, short nTabOrigin);
W16_API DWORD GetTabbedTextExtent(HDC hdc, LPCSTR lpsz, short cb, short cTabStops,
                                  const short* lpnTabPositions);
// Drawn by exclusive-or, so a second call with the same rectangle removes the first.
W16_API void DrawFocusRect(HDC hdc, const RECT* lprc);

// Timers
W16_API UINT SetTimer(HWND hwnd, UINT idTimer, UINT uTimeout, TIMERPROCPTR tmprc);
W16_API BOOL KillTimer(HWND hwnd, UINT idTimer);

// Keyboard and hooks
W16_API short GetKeyState(short vkey);
// The result is negative while the key is down, since that state is in the top bit of the short.
// It reads the key as it is now, whereas GetKeyState follows the messages already taken from the
// queue.
W16_API short GetAsyncKeyState(short vkey);
W16_API void GetKeyboardState(BYTE* lpbKeyState);
W16_API void SetKeyboardState(BYTE* lpbKeyState);
// Installs a hook at the head of its chain and returns the token of the hook installed before it
// (0 when none), for DefHookProc.
W16_API HHOOK SetWindowsHook(short idHook, HOOKPROCPTR hkprc);
// Identifies the hook by its type and procedure, not by the token that SetWindowsHook returned.
W16_API BOOL UnhookWindowsHook(short idHook, HOOKPROCPTR hkprc);
// Takes the address of the variable that holds the token, so that variable must live as long as
// the hook is installed.
W16_API LRESULT DefHookProc(short code, WPARAM wParam, LPARAM lParam, HHOOK* lphhook);

// Mouse and cursors
W16_API void SetCursorPos(short x, short y);
W16_API void GetCursorPos(LPPOINT lppt);
W16_API void ClipCursor(const RECT* lprc);
W16_API void GetClipCursor(LPRECT lprc);
// Adjusts a counter and returns it; the cursor shows while it is 0 or more. Every hiding call
// needs a matching showing one.
W16_API short ShowCursor(BOOL fShow);
W16_API HCURSOR SetCursor(HCURSOR hcur);
W16_API HCURSOR GetCursor(void);
W16_API HCURSOR LoadCursor(HINSTANCE hinst, LPCSTR lpszCursor);
W16_API HICON LoadIcon(HINSTANCE hinst, LPCSTR lpszIcon);
W16_API HBITMAP LoadBitmap(HINSTANCE hinst, LPCSTR lpszBitmap);
W16_API UINT GetDoubleClickTime(void);
W16_API void SetDoubleClickTime(UINT uInterval);
W16_API BOOL SwapMouseButton(BOOL fSwap);

// Caret
W16_API void CreateCaret(HWND hwnd, HBITMAP hbm, short nWidth, short nHeight);
W16_API void DestroyCaret(void);
W16_API void HideCaret(HWND hwnd);
W16_API void ShowCaret(HWND hwnd);
W16_API void SetCaretPos(short x, short y);
W16_API void GetCaretPos(LPPOINT lppt);
W16_API UINT GetCaretBlinkTime(void);
W16_API void SetCaretBlinkTime(UINT uMSeconds);

// System colours and metrics
W16_API COLORREF GetSysColor(short nIndex);
W16_API void SetSysColors(short cDspElements, const short* lpnDspElements,
                          const COLORREF* lpdwRgbValues);
W16_API short GetSystemMetrics(short nIndex);

// Clipboard
W16_API BOOL OpenClipboard(HWND hwnd);
W16_API BOOL CloseClipboard(void);
W16_API BOOL EmptyClipboard(void);
W16_API HWND GetClipboardOwner(void);
W16_API HWND GetOpenClipboardWindow(void);
// Between OpenClipboard and CloseClipboard, after EmptyClipboard has made the caller the owner.
// The data then belongs to the clipboard and the caller must not free it. A handle of 0 promises
// the format for later, to be supplied on WM_RENDERFORMAT.
W16_API HANDLE SetClipboardData(UINT uFormat, HANDLE hData);
W16_API HANDLE GetClipboardData(UINT uFormat);
W16_API BOOL IsClipboardFormatAvailable(UINT uFormat);
W16_API short CountClipboardFormats(void);
// Start with 0 and pass each result back in to get the next format; 0 marks the end. The clipboard
// must be open throughout.
W16_API UINT EnumClipboardFormats(UINT uFormat);
W16_API UINT RegisterClipboardFormat(LPCSTR lpszFormatName);
W16_API short GetClipboardFormatName(UINT uFormat, LPSTR lpszFormatName, short cbMax);
W16_API short GetPriorityClipboardFormat(UINT* lpuPriorityList, short cEntries);
W16_API HWND SetClipboardViewer(HWND hwnd);
W16_API HWND GetClipboardViewer(void);
// A viewer must call this before its window goes, with the next window that SetClipboardViewer
// gave it, or the viewers behind it stop receiving WM_DRAWCLIPBOARD.
W16_API BOOL ChangeClipboardChain(HWND hwnd, HWND hwndNext);

// Help
// Starts the help viewer as "WINHELP.EXE -c<command> [-d<data>] <file>" (command and data in
// decimal; -d for HELP_CONTEXT, HELP_SETINDEX and HELP_CONTEXTPOPUP) and returns TRUE when it
// started. The viewer reports a missing file itself.
W16_API BOOL WinHelp(HWND hwnd, LPCSTR lpszHelpFile, UINT fuCommand, DWORD dwData);

// The end of the session
// Asks every top-level window WM_QUERYENDSESSION, any of which may refuse; then sends each
// WM_ENDSESSION. FALSE when a program refused; once the session ends the call does not return.
#define EW_RESTARTWINDOWS 0x42
#define EW_REBOOTSYSTEM 0x43
W16_API BOOL ExitWindows(DWORD dwReturnCode, UINT wReserved);

// Rectangles
W16_API void SetRect(LPRECT lprc, short xLeft, short yTop, short xRight, short yBottom);
W16_API void SetRectEmpty(LPRECT lprc);
W16_API void CopyRect(LPRECT lprcDst, const RECT* lprcSrc);
W16_API BOOL IsRectEmpty(const RECT* lprc);
// Returns zero and an empty rectangle when the two do not overlap. Rectangles that only touch,
// such as 0 to 10 and 10 to 20, share no point.
W16_API BOOL IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
W16_API BOOL UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
W16_API void OffsetRect(LPRECT lprc, short x, short y);
// Moves both opposite edges, so a width of 10 with xAmt 2 becomes 14. Negative amounts shrink the
// rectangle.
W16_API void InflateRect(LPRECT lprc, short xAmt, short yAmt);
// The left and top edges count as inside, the right and bottom ones do not: for 0 to 10, x 0 is in
// and x 10 is out. Adjoining rectangles therefore never claim the same point.
W16_API BOOL PtInRect(const RECT* lprc, POINT pt);
W16_API BOOL EqualRect(const RECT* lprc1, const RECT* lprc2);

W16_END_DECLS
