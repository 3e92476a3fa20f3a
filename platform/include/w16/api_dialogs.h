// The API's menus, dialogs, controls and MessageBox.
#pragma once

#include "w16/api_types.h"
#include "w16/api_user.h"

// WM_ENTERIDLE's reason.
#define MSGF_DIALOGBOX 0
#define MSGF_MENU 2

// Menus
#define MF_INSERT 0x0000
// The operation bits share values with the item bits: 0x0080 is MF_CHANGE, MF_HILITE and MF_END,
// 0x0100 is MF_APPEND and MF_OWNERDRAW, 0x0200 is MF_DELETE and MF_USECHECKBITMAPS. Which one is
// meant depends on the call or the data that carries the flags.
#define MF_CHANGE 0x0080
#define MF_APPEND 0x0100
#define MF_DELETE 0x0200
#define MF_REMOVE 0x1000
// Zero, so it cannot be tested with &: an item is looked up by command unless MF_BYPOSITION is
// set. The same holds for MF_ENABLED, MF_UNCHECKED, MF_STRING and MF_UNHILITE, which mean that the
// opposing bits are clear.
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_USECHECKBITMAPS 0x0200
#define MF_STRING 0x0000
#define MF_BITMAP 0x0004
#define MF_OWNERDRAW 0x0100
// With this flag the `id` argument of AppendMenu, InsertMenu and ModifyMenu carries the handle of
// the pop-up menu instead of a command number.
#define MF_POPUP 0x0010
#define MF_MENUBARBREAK 0x0020
#define MF_MENUBREAK 0x0040
#define MF_UNHILITE 0x0000
#define MF_HILITE 0x0080
#define MF_SYSMENU 0x2000
#define MF_HELP 0x4000
#define MF_MOUSESELECT 0x8000
#define MF_END 0x0080

#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_LEFTALIGN 0x0000
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008

// Dialogs
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
// Says that the dialog template carries a point size and a face name after its caption. A reader
// of the template must test it, or it takes those bytes for the first control.
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L

// The dialog class's window bytes: DWL_MSGRESULT, DWL_DLGPROC and DWL_USER (api_user.h).
#define DLGWINDOWEXTRA 30

// 0x0400 is WM_USER. The answer has DC_HASDEFID in its high word and the default button's id in
// its low word, or is 0 when there is no default button, so the high word must be checked before
// the id is used.
#define DM_GETDEFID (0x0400 + 0)
#define DM_SETDEFID (0x0400 + 1)
#define DC_HASDEFID 0x534B

#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
// The same bit as DLGC_WANTALLKEYS, so an answer to WM_GETDLGCODE cannot tell the two apart.
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// Buttons
#define BS_PUSHBUTTON 0x00L
// The values 0x00 to 0x0B are kinds, not bits: BS_AUTOCHECKBOX (3) equals BS_DEFPUSHBUTTON |
// BS_CHECKBOX. Mask the style with 0x0F and compare; only BS_LEFTTEXT is a bit that is added to a
// kind.
#define BS_DEFPUSHBUTTON 0x01L
#define BS_CHECKBOX 0x02L
#define BS_AUTOCHECKBOX 0x03L
#define BS_RADIOBUTTON 0x04L
#define BS_3STATE 0x05L
#define BS_AUTO3STATE 0x06L
#define BS_GROUPBOX 0x07L
#define BS_USERBUTTON 0x08L
#define BS_AUTORADIOBUTTON 0x09L
#define BS_OWNERDRAW 0x0BL
#define BS_LEFTTEXT 0x20L

// Control messages start again from WM_USER for each class: 0x0400 is BM_GETCHECK, STM_SETICON,
// EM_GETSEL and CB_GETEDITSEL alike. The number has a meaning only together with the class of the
// window that receives it.
#define BM_GETCHECK (0x0400 + 0)
#define BM_SETCHECK (0x0400 + 1)
#define BM_GETSTATE (0x0400 + 2)
#define BM_SETSTATE (0x0400 + 3)
#define BM_SETSTYLE (0x0400 + 4)

#define BN_CLICKED 0
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5

// Statics
#define SS_LEFT 0x00L
// Like the button kinds, these are values to compare after masking off SS_NOPREFIX, not bits to
// test: SS_ICON (3) equals SS_CENTER | SS_RIGHT.
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L
#define SS_ICON 0x03L
#define SS_BLACKRECT 0x04L
#define SS_GRAYRECT 0x05L
#define SS_WHITERECT 0x06L
#define SS_BLACKFRAME 0x07L
#define SS_GRAYFRAME 0x08L
#define SS_WHITEFRAME 0x09L
#define SS_USERITEM 0x0AL
#define SS_SIMPLE 0x0BL
#define SS_LEFTNOWORDWRAP 0x0CL
#define SS_NOPREFIX 0x80L

#define STM_SETICON (0x0400 + 0)
#define STM_GETICON (0x0400 + 1)

// Edit controls
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_OEMCONVERT 0x0400L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L

#define EM_GETSEL (0x0400 + 0)
// In the Win16 form both ends of the selection travel in lParam, the start in the low word and the
// end in the high word; wParam says whether the caret is scrolled into view.
#define EM_SETSEL (0x0400 + 1)
#define EM_GETRECT (0x0400 + 2)
#define EM_SETRECT (0x0400 + 3)
#define EM_SETRECTNP (0x0400 + 4)
#define EM_SCROLL (0x0400 + 5)
#define EM_LINESCROLL (0x0400 + 6)
#define EM_GETMODIFY (0x0400 + 8)
#define EM_SETMODIFY (0x0400 + 9)
#define EM_GETLINECOUNT (0x0400 + 10)
#define EM_LINEINDEX (0x0400 + 11)
#define EM_SETHANDLE (0x0400 + 12)
#define EM_GETHANDLE (0x0400 + 13)
#define EM_GETTHUMB (0x0400 + 14)
#define EM_LINELENGTH (0x0400 + 17)
#define EM_REPLACESEL (0x0400 + 18)
#define EM_SETFONT (0x0400 + 19)
// The caller puts the buffer's size into its first word before sending this. The copied line gets
// no terminating null, so the returned length is needed to end it.
#define EM_GETLINE (0x0400 + 20)
#define EM_LIMITTEXT (0x0400 + 21)
#define EM_CANUNDO (0x0400 + 22)
#define EM_UNDO (0x0400 + 23)
#define EM_FMTLINES (0x0400 + 24)
#define EM_LINEFROMCHAR (0x0400 + 25)
#define EM_SETWORDBREAK (0x0400 + 26)
#define EM_SETTABSTOPS (0x0400 + 27)
#define EM_SETPASSWORDCHAR (0x0400 + 28)
#define EM_EMPTYUNDOBUFFER (0x0400 + 29)
#define EM_GETFIRSTVISIBLELINE (0x0400 + 30)
#define EM_SETREADONLY (0x0400 + 31)
#define EM_GETPASSWORDCHAR (0x0400 + 35)

// The edit codes start at 0x0100, clear of the small numbers that buttons, list boxes and combo
// boxes use for their notifications.
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EN_HSCROLL 0x0601
#define EN_VSCROLL 0x0602

// List boxes
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_USETABSTOPS 0x0080L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_MULTICOLUMN 0x0200L
#define LBS_WANTKEYBOARDINPUT 0x0400L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L
// The two plain numbers are the window styles WS_VSCROLL and WS_BORDER, so the whole value is
// 0x00A00003.
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | 0x00200000L | 0x00800000L)

#define LB_ADDSTRING (0x0400 + 1)
#define LB_INSERTSTRING (0x0400 + 2)
#define LB_DELETESTRING (0x0400 + 3)
#define LB_RESETCONTENT (0x0400 + 5)
#define LB_SETSEL (0x0400 + 6)
#define LB_SETCURSEL (0x0400 + 7)
#define LB_GETSEL (0x0400 + 8)
#define LB_GETCURSEL (0x0400 + 9)
#define LB_GETTEXT (0x0400 + 10)
#define LB_GETTEXTLEN (0x0400 + 11)
#define LB_GETCOUNT (0x0400 + 12)
#define LB_SELECTSTRING (0x0400 + 13)
#define LB_DIR (0x0400 + 14)
#define LB_GETTOPINDEX (0x0400 + 15)
#define LB_FINDSTRING (0x0400 + 16)
#define LB_GETSELCOUNT (0x0400 + 17)
#define LB_GETSELITEMS (0x0400 + 18)
#define LB_SETTABSTOPS (0x0400 + 19)
#define LB_GETHORIZONTALEXTENT (0x0400 + 20)
#define LB_SETHORIZONTALEXTENT (0x0400 + 21)
#define LB_SETCOLUMNWIDTH (0x0400 + 22)
#define LB_SETTOPINDEX (0x0400 + 24)
#define LB_GETITEMRECT (0x0400 + 25)
#define LB_GETITEMDATA (0x0400 + 26)
#define LB_SETITEMDATA (0x0400 + 27)
#define LB_SELITEMRANGE (0x0400 + 28)
#define LB_SETCARETINDEX (0x0400 + 31)
#define LB_GETCARETINDEX (0x0400 + 32)
#define LB_SETITEMHEIGHT (0x0400 + 33)
#define LB_GETITEMHEIGHT (0x0400 + 34)
#define LB_FINDSTRINGEXACT (0x0400 + 35)

// LB_DIR and CB_DIR: which entries of the directory go into the list.
#define DDL_READWRITE 0x0000
// The low bits equal the DOS attributes of dos.h (0x01 _A_RDONLY, 0x02 _A_HIDDEN, 0x04 _A_SYSTEM,
// 0x10 _A_SUBDIR, 0x20 _A_ARCH). The bits from 0x2000 up are not file attributes but steer the
// listing itself.
#define DDL_READONLY 0x0001
#define DDL_HIDDEN 0x0002
#define DDL_SYSTEM 0x0004
#define DDL_DIRECTORY 0x0010
#define DDL_ARCHIVE 0x0020
#define DDL_POSTMSGS 0x2000
#define DDL_DRIVES 0x4000
// Without this bit, ordinary files are listed besides the entries that the attribute bits ask for;
// with it, only the entries asked for are.
#define DDL_EXCLUSIVE 0x8000

#define LB_OKAY 0
// Index 0 is a valid answer, so a result must be compared with LB_ERR, not tested for zero. Keep
// it signed: cut down to an unsigned 16-bit word it becomes 65535, which does not equal the int
// -1.
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

// A notification code taken from a message as an unsigned word holds 0xFFFE here and matches only
// after a cast to short. The combo box's code for the same event is -1, not -2.
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// Combo boxes
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
// Both low bits together, so a test for CBS_DROPDOWN alone is also true for a drop-down list. Mask
// with 0x0003 and compare the value.
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_OEMCONVERT 0x0080L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CBS_NOINTEGRALHEIGHT 0x0400L
#define CBS_DISABLENOSCROLL 0x0800L

#define CB_GETEDITSEL (0x0400 + 0)
#define CB_LIMITTEXT (0x0400 + 1)
#define CB_SETEDITSEL (0x0400 + 2)
// Combo box numbers do not follow the list box ones: 0x0403 is CB_ADDSTRING here but
// LB_DELETESTRING for a list box. Sending the message of the wrong family does something else
// instead of failing.
#define CB_ADDSTRING (0x0400 + 3)
#define CB_DELETESTRING (0x0400 + 4)
#define CB_DIR (0x0400 + 5)
#define CB_GETCOUNT (0x0400 + 6)
#define CB_GETCURSEL (0x0400 + 7)
#define CB_GETLBTEXT (0x0400 + 8)
#define CB_GETLBTEXTLEN (0x0400 + 9)
#define CB_INSERTSTRING (0x0400 + 10)
#define CB_RESETCONTENT (0x0400 + 11)
#define CB_FINDSTRING (0x0400 + 12)
#define CB_SELECTSTRING (0x0400 + 13)
#define CB_SETCURSEL (0x0400 + 14)
#define CB_SHOWDROPDOWN (0x0400 + 15)
#define CB_GETITEMDATA (0x0400 + 16)
#define CB_SETITEMDATA (0x0400 + 17)
#define CB_GETDROPPEDCONTROLRECT (0x0400 + 18)
#define CB_SETITEMHEIGHT (0x0400 + 19)
#define CB_GETITEMHEIGHT (0x0400 + 20)
#define CB_SETEXTENDEDUI (0x0400 + 21)
#define CB_GETEXTENDEDUI (0x0400 + 22)
#define CB_GETDROPPEDSTATE (0x0400 + 23)
#define CB_FINDSTRINGEXACT (0x0400 + 24)

#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)

#define CBN_ERRSPACE (-1)
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
// The focus codes are one lower than those of list boxes: 3 is CBN_SETFOCUS here but LBN_SELCANCEL
// there, so one handler cannot serve both classes by number.
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// Scroll bars
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SBS_TOPALIGN 0x0002L
// Shares its value with SBS_TOPALIGN, as SBS_RIGHTALIGN does with SBS_BOTTOMALIGN; whether
// SBS_VERT is set decides which of the two is meant.
#define SBS_LEFTALIGN 0x0002L
#define SBS_BOTTOMALIGN 0x0004L
#define SBS_RIGHTALIGN 0x0004L
#define SBS_SIZEBOX 0x0008L

#ifndef SB_HORZ
// The guard tests just the first name, so a header that defines SB_HORZ earlier has to define the
// other three names as well. The group that begins with SB_LINEUP works the same way.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
#endif
#ifndef SB_LINEUP
#define SB_LINEUP 0
// Horizontal and vertical codes share their numbers; the direction comes from the message,
// WM_HSCROLL or WM_VSCROLL.
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#endif

// MessageBox
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
// A style is made of fields, each read with its own mask. MB_YESNO | MB_ICONQUESTION |
// MB_DEFBUTTON2 is 0x0124: the type mask gives 4, the icon mask 0x0020 and the default button mask
// 0x0100.
#define MB_TYPEMASK 0x000F
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
// Equals MB_ICONHAND | MB_ICONQUESTION, so icons must be compared after MB_ICONMASK and not tested
// bit by bit.
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x00F0
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_DEFMASK 0x0F00
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000
#define MB_MODEMASK 0x3000
#define MB_NOFOCUS 0x8000
#define MB_MISCMASK 0xC000

// Owner-drawn menus, buttons and list boxes (WM_MEASUREITEM, WM_DRAWITEM)
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
// These are bits that can be set together, for example 0x0011 for a selected item with the focus,
// so test each with &.
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010

// What WM_DRAWITEM points to. No packing is set around it here, so take field offsets from the
// type rather than from a sum of field sizes.
typedef struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    // The command id for a menu item, the index for a list or combo box. An empty list box that
    // gets the focus sends 0xFFFF, so check before using it as an index.
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem; // the control, or for a menu the menu's handle
    // The drawing code must leave this device context as it found it, with the earlier objects
    // selected again, before it returns from the message.
    HDC hDC;
    RECT rcItem;
    DWORD itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

// Travels both ways with WM_MEASUREITEM: the system fills in the kind, the ids and the item data,
// and the owner writes the height, and for menus the width, before it returns.
typedef struct tagMEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    DWORD itemData;
} MEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;

W16_BEGIN_DECLS

typedef BOOL (*DLGPROCPTR)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Menus
W16_API HMENU CreateMenu(void);
W16_API HMENU CreatePopupMenu(void);
// Also destroys the pop-ups attached to the menu. A menu set on a window goes with that window, so
// this call is for menus that no window holds.
W16_API BOOL DestroyMenu(HMENU menu);
W16_API BOOL IsMenu(HMENU menu);
// The flags decide how `new_item` is read: as text, as a bitmap handle in the low word with
// MF_BITMAP, or as the owner's own value with MF_OWNERDRAW. The last two need a cast to LPCSTR.
W16_API BOOL AppendMenu(HMENU menu, UINT flags, UINT id, LPCSTR new_item);
W16_API BOOL InsertMenu(HMENU menu, UINT item, UINT flags, UINT id, LPCSTR new_item);
W16_API BOOL ModifyMenu(HMENU menu, UINT item, UINT flags, UINT id, LPCSTR new_item);
// Takes the item out but leaves its pop-up menu alive for reuse, so the caller still has to
// destroy it; DeleteMenu destroys the pop-up along with the item.
W16_API BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
W16_API BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
W16_API short GetMenuItemCount(HMENU menu);
// 0xFFFF for a pop-up item or a position past the end.
W16_API UINT GetMenuItemID(HMENU menu, short position);
W16_API short GetMenuString(HMENU menu, UINT item, LPSTR buffer, short size, UINT flags);
// The item's flags (a pop-up's in the low byte, its item count in the high byte); 0xFFFF when
// there is no such item.
W16_API UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// The previous MF_ENABLED/MF_GRAYED/MF_DISABLED state, or -1.
W16_API BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
// The previous MF_CHECKED state, or -1.
W16_API BOOL CheckMenuItem(HMENU menu, UINT item, UINT check);
W16_API HMENU GetSubMenu(HMENU menu, short position);
W16_API HMENU GetSystemMenu(HWND window, BOOL revert);
// The menu that was there before is detached, not destroyed; its handle should be fetched with
// GetMenu first if it is to be freed.
W16_API BOOL SetMenu(HWND window, HMENU menu);
W16_API HMENU GetMenu(HWND window);
W16_API void DrawMenuBar(HWND window);
W16_API BOOL HiliteMenuItem(HWND window, HMENU menu, UINT item, UINT hilite);
W16_API BOOL TrackPopupMenu(HMENU menu, UINT flags, short x, short y, short reserved, HWND owner,
                            const RECT* exclude);

// Dialogs
W16_API short DialogBox(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROCPTR procedure);
// `param` arrives as the lParam of WM_INITDIALOG. The call returns only when the dialog ends, with
// the value given to EndDialog, or -1 when the dialog could not be created.
W16_API short DialogBoxParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROCPTR procedure,
                             LPARAM param);
// The template is a global memory handle here, while CreateDialogIndirect takes a pointer to the
// bytes.
W16_API short DialogBoxIndirect(HINSTANCE instance, HGLOBAL dialog_template, HWND owner,
                                DLGPROCPTR procedure);
W16_API short DialogBoxIndirectParam(HINSTANCE instance, HGLOBAL dialog_template, HWND owner,
                                     DLGPROCPTR procedure, LPARAM param);
// Returns at once with a modeless dialog. The caller's message loop has to pass messages through
// IsDialogMessage for the keyboard to work, and the dialog is closed with DestroyWindow, not
// EndDialog.
W16_API HWND CreateDialog(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROCPTR procedure);
W16_API HWND CreateDialogParam(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROCPTR procedure,
                               LPARAM param);
// The template is a pointer to its bytes here, as the Win16 call took it.
W16_API HWND CreateDialogIndirect(HINSTANCE instance, const void* dialog_template, HWND owner,
                                  DLGPROCPTR procedure);
W16_API HWND CreateDialogIndirectParam(HINSTANCE instance, const void* dialog_template, HWND owner,
                                       DLGPROCPTR procedure, LPARAM param);
// Only marks the dialog as ended: the dialog procedure still runs to its return, and then
// DialogBox gives back `result`.
W16_API void EndDialog(HWND dialog, short result);
W16_API LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// A nonzero answer means that the message has been handled; it must not go to TranslateMessage or
// DispatchMessage again.
W16_API BOOL IsDialogMessage(HWND dialog, MSG* message);
W16_API HWND GetDlgItem(HWND dialog, short id);
W16_API short GetDlgCtrlID(HWND control);
W16_API void SetDlgItemText(HWND dialog, short id, LPCSTR text);
W16_API short GetDlgItemText(HWND dialog, short id, LPSTR buffer, short size);
W16_API void SetDlgItemInt(HWND dialog, short id, UINT value, BOOL is_signed);
// Zero is both a valid number and the answer on failure; `translated` tells the two apart.
W16_API UINT GetDlgItemInt(HWND dialog, short id, BOOL* translated, BOOL is_signed);
W16_API LRESULT SendDlgItemMessage(HWND dialog, short id, UINT message, WPARAM wParam,
                                   LPARAM lParam);
W16_API void CheckDlgButton(HWND dialog, short id, UINT check);
W16_API UINT IsDlgButtonChecked(HWND dialog, short id);
W16_API void CheckRadioButton(HWND dialog, short first, short last, short check);
W16_API HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
W16_API HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// Turns dialog units into pixels, in quarters of the base width and eighths of the base height.
// With a base of 8 by 16, 40 units across are 40 * 8 / 4 = 80 pixels and 14 down are 14 * 16 / 8 =
// 28.
W16_API void MapDialogRect(HWND dialog, RECT* rect);
// The width is in the low word and the height in the high word, both for the system font; for a
// dialog with DS_SETFONT use MapDialogRect.
W16_API DWORD GetDialogBaseUnits(void);

// Scroll bars (of windows and of SCROLLBAR controls)
W16_API short SetScrollPos(HWND window, short bar, short position, BOOL redraw);
W16_API short GetScrollPos(HWND window, short bar);
// Equal minimum and maximum hide a window's standard scroll bar.
W16_API void SetScrollRange(HWND window, short bar, short minimum, short maximum, BOOL redraw);
W16_API void GetScrollRange(HWND window, short bar, short* minimum, short* maximum);
W16_API void ShowScrollBar(HWND window, UINT bar, BOOL show);

// MessageBox
W16_API short MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style);
W16_API void MessageBeep(UINT type);

W16_END_DECLS
