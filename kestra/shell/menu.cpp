// The command menu: every command lives in the main window's system menu and its pop-ups. The
// reroute item and the two printer pop-ups are brought up to date each time they open.
#include "kestra.h"

// Builds the program's menu from constant tables and refreshes its variable parts just before they
// are shown. BuildCommandMenu runs while the main window is being created: it makes the pop-ups,
// whose handles are kept in the globals here, and then fills the menus. Whenever a pop-up is about
// to open, the window procedure calls PrepareMenuPopup, which rewrites the reroute item or refills
// a printer list. A choice from the system menu arrives as WM_SYSCOMMAND, and the main window
// forwards it as WM_COMMAND to the dispatch.
HMENU SystemMenu;
HMENU FilePopup;
HMENU FileToClipboardPopup;
HMENU ClipboardPopup;
HMENU FaxPopup;
// This pop-up and IdentifyFaxPopup are created empty. Their item counts also tell
// IsForwardedCommand and DispatchCommand which printer numbers are valid, so nothing but printers
// may be added to them.
HMENU ChangeDefaultPopup;
HMENU IdentifyFaxPopup;
HMENU FileToPrinterPopup;
HMENU PrinterControlPopup;

// The printer pop-ups number their items from 1120 and 1170; fifty items each keep the two
// ranges apart.
#define MAX_PRINTER_ITEMS 50
// Room for the whole printer list at once, with its semicolons, not for a single name.
#define PRINTER_LIST_SIZE 512

// One row of a menu table. wFlags holds exactly one of MF_SEPARATOR, MF_POPUP and MF_STRING;
// AppendItems compares for equality, so a combined value would be appended as a plain string item.
typedef struct tagMENUITEM {
    WORD wFlags;
    WORD wId;      // the command, or for a pop-up item the index of the pop-up below
    LPCSTR lpText; // NULL for a separator
} MENUITEM;

// The tables are constant while the pop-up handles exist only at run time, so a row names its
// pop-up by one of these indexes. A new index also needs a case in PopupOf.
enum {
    POPUP_FILE,
    POPUP_CLIPBOARD,
    POPUP_FAX,
    POPUP_FILETOPRINTER,
    POPUP_PRINTERCONTROL,
    POPUP_FILETOCLIPBOARD,
    POPUP_IDENTIFYFAX,
    POPUP_CHANGEDEFAULT
};

// The globals are read at the moment of the call, so the pop-ups must have been created before.
// The default branch serves POPUP_CHANGEDEFAULT, and an index without a case would end up there
// too.
static HMENU PopupOf(WORD wIndex) {
    switch (wIndex) {
    case POPUP_FILE:
        return FilePopup;
    case POPUP_CLIPBOARD:
        return ClipboardPopup;
    case POPUP_FAX:
        return FaxPopup;
    case POPUP_FILETOPRINTER:
        return FileToPrinterPopup;
    case POPUP_PRINTERCONTROL:
        return PrinterControlPopup;
    case POPUP_FILETOCLIPBOARD:
        return FileToClipboardPopup;
    case POPUP_IDENTIFYFAX:
        return IdentifyFaxPopup;
    default:
        return ChangeDefaultPopup;
    }
}

// The key names after the tab are display text only. The keys themselves are registered from
// HotkeyKeys, so a changed key has to be changed in both places.
static const MENUITEM SystemItems[] = {
    {MF_SEPARATOR, 0, NULL},
    {MF_POPUP, POPUP_FILE, "? -> File\tCtrl-shift-F"},
    {MF_POPUP, POPUP_CLIPBOARD, "? -> Clipboard\tCtrl-shift-K"},
    {MF_POPUP, POPUP_FAX, "? -> Fax\tCtrl-shift-X"},
    {MF_POPUP, POPUP_FILETOPRINTER, "?File -> Printer"},
    {MF_SEPARATOR, 0, NULL},
    {MF_STRING, IDM_CLIPPRINT, "Clipboard -> Printer\tCtrl-shift-B"},
    {MF_STRING, IDM_ADJCLIPPRINT, "Adjust Clipboard -> Printer"},
    {MF_STRING, IDM_CLIENTPRINT, "Client area -> Printer\tCtrl-shift-C"},
    {MF_STRING, IDM_SCREENPRINT, "Screen area -> Printer\tCtrl-shift-S"},
    {MF_STRING, IDM_ADJSCREEN, "Adjust Screen -> Printer\tCtrl-shift-A"},
    {MF_STRING, IDM_RECTPRINT, "Rectangle -> Printer\tCtrl-shift-R"},
    {MF_STRING, IDM_ADJRECTPRINT, "Adjust Rectangle -> Printer"},
    {MF_STRING, IDM_WINDOWPRINT, "Window -> Printer\tCtrl-shift-W"},
    {MF_SEPARATOR, 0, NULL},
    {MF_STRING, IDM_HELP, "Help ...\tCtrl-shift-F1"},
    {MF_STRING, IDM_HOTKEYLIST, "Hotkeys ...\tCtrl-shift-H"},
    {MF_STRING, IDM_ABOUT, "About ..."},
    {MF_SEPARATOR, 0, NULL},
    {MF_SEPARATOR, 0, NULL},
    {MF_POPUP, POPUP_PRINTERCONTROL, "Printer Control Stuff"},
};

// The text of the reroute item is a template: PrepareRerouteItem finds it by its leading "Reroute"
// and replaces what follows the first " to ". A new wording must keep both.
static const MENUITEM PrinterControlItems[] = {
    {MF_STRING, IDM_CLEARCLIP, "Clear Clipboard"},
    {MF_STRING, IDM_VIEWCLIP, "View Clipboard\tCtrl-shift-V"},
    {MF_SEPARATOR, 0, NULL},
    {MF_STRING, IDM_EJECTPAGE, "Eject Page"},
    {MF_STRING, IDM_PRINTERSETUP, "Printer Setup ..."},
    {MF_STRING, IDM_PRINTERINFO, "Printer Information ..."},
    {MF_POPUP, POPUP_IDENTIFYFAX, "Identify Fax Driver..."},
    {MF_STRING, IDM_CONTROLPANEL, "Control Panel - Printers..."},
    {MF_SEPARATOR, 0, NULL},
    {MF_STRING, IDM_PORTRAIT, "Portrait Orientation\tCtrl-shift-P"},
    {MF_STRING, IDM_LANDSCAPE, "Landscape Orientation\tCtrl-shift-L"},
    {MF_SEPARATOR, 0, NULL},
    {MF_SEPARATOR, 0, NULL},
    {MF_STRING, IDM_REROUTE, "Reroute Printer Output to xxxx:"},
    {MF_SEPARATOR, 0, NULL},
    {MF_POPUP, POPUP_CHANGEDEFAULT, "Change Default Printer..."},
};

static const MENUITEM FileItems[] = {
    {MF_STRING, IDM_CLIPFILE, "Clipboard -> File"}, {MF_STRING, IDM_CLIENTFILE, "Client -> File"},
    {MF_STRING, IDM_SCREENFILE, "Screen -> File"},  {MF_STRING, IDM_WINDOWFILE, "Window -> File"},
    {MF_STRING, IDM_RECTFILE, "Rectangle -> File"},
};

// Each command here has a row in FaxTwins that pairs it with a printer command; without one,
// IsClipboardPrintCommand would not claim it.
static const MENUITEM FaxItems[] = {
    {MF_STRING, IDM_CLIPFAX, "Clipboard -> Fax"}, {MF_STRING, IDM_CLIENTFAX, "Client -> Fax"},
    {MF_STRING, IDM_SCREENFAX, "Screen -> Fax"},  {MF_STRING, IDM_WINDOWFAX, "Window -> Fax"},
    {MF_STRING, IDM_RECTFAX, "Rectangle -> Fax"},
};

// The Prtsc keys shown here are those of Windows itself and do not appear in HotkeyKeys.
static const MENUITEM ClipboardItems[] = {
    {MF_POPUP, POPUP_FILETOCLIPBOARD, "?File -> Clipboard"},
    {MF_STRING, IDM_WINDOWCLIP, "Window -> Clipboard\tAlt-Prtsc"},
    {MF_STRING, IDM_CLIENTCLIP, "Client -> Clipboard"},
    {MF_STRING, IDM_RECTCLIP, "Rectangle -> Clipboard"},
    {MF_STRING, IDM_SCREENCLIP, "Screen -> Clipboard\tPrtsc"},
};

static const MENUITEM FileToPrinterItems[] = {
    {MF_STRING, IDM_BITMAPFILEPRINT, "Bitmap File -> Printer"},
    {MF_STRING, IDM_ADJBITMAPFILEPRINT, "Adjust Bitmap File -> Printer"},
    {MF_STRING, IDM_METAFILEPRINT, "Metafile -> Printer"},
    {MF_STRING, IDM_TEXTFILEPRINT, "Text File -> Printer"},
};

static const MENUITEM FileToClipboardItems[] = {
    {MF_STRING, IDM_BITMAPFILECLIP, "Bitmap File -> Clipboard"},
    {MF_STRING, IDM_METAFILECLIP, "Metafile -> Clipboard"},
    {MF_STRING, IDM_TEXTFILECLIP, "Text File -> Clipboard"},
};

static void AppendItems(HMENU hMenu, const MENUITEM* lpItems, WORD wCount) {
    WORD i;

    for (i = 0; i < wCount; i++) {
        // MF_STRING is zero and cannot be tested as a bit, so string items are whatever the two
        // comparisons leave over.
        if (lpItems[i].wFlags == MF_SEPARATOR)
            AppendMenu(hMenu, MF_SEPARATOR, 0, NULL);
        else if (lpItems[i].wFlags == MF_POPUP)
            AppendMenu(hMenu, MF_POPUP, PopupOf(lpItems[i].wId), lpItems[i].lpText);
        else
            AppendMenu(hMenu, MF_STRING, lpItems[i].wId, lpItems[i].lpText);
    }
}

// Works only on a true array. AppendItems sees just a pointer, which is why the count is taken at
// the call.
#define COUNT(items) ((WORD)(sizeof(items) / sizeof((items)[0])))

void BuildCommandMenu(HWND hWnd) {
    // FALSE asks for the window's own copy of the system menu, which may be changed without
    // touching other windows.
    SystemMenu = GetSystemMenu(hWnd, FALSE);

    // The pop-ups come before any AppendItems call, because PopupOf puts their current handles
    // into the parent menus.
    FilePopup = CreatePopupMenu();
    FileToClipboardPopup = CreatePopupMenu();
    ClipboardPopup = CreatePopupMenu();
    FaxPopup = CreatePopupMenu();
    ChangeDefaultPopup = CreatePopupMenu();
    IdentifyFaxPopup = CreatePopupMenu();
    FileToPrinterPopup = CreatePopupMenu();
    PrinterControlPopup = CreatePopupMenu();

    // Switch To..., the separator above it, Maximize, Minimize and Size go.
    RemoveMenu(SystemMenu, 8, MF_BYPOSITION);
    // Removal goes from the highest position down, so the lower positions stay valid. Taking out
    // Size at 2 first would move Minimize from 3 to 2, and the next removal at 3 would hit
    // Maximize.
    RemoveMenu(SystemMenu, 7, MF_BYPOSITION);
    RemoveMenu(SystemMenu, 4, MF_BYPOSITION);
    RemoveMenu(SystemMenu, 3, MF_BYPOSITION);
    RemoveMenu(SystemMenu, 2, MF_BYPOSITION);

    AppendItems(SystemMenu, SystemItems, COUNT(SystemItems));
    AppendItems(PrinterControlPopup, PrinterControlItems, COUNT(PrinterControlItems));
    AppendItems(FilePopup, FileItems, COUNT(FileItems));
    AppendItems(FaxPopup, FaxItems, COUNT(FaxItems));
    AppendItems(ClipboardPopup, ClipboardItems, COUNT(ClipboardItems));
    AppendItems(FileToPrinterPopup, FileToPrinterItems, COUNT(FileToPrinterItems));
    AppendItems(FileToClipboardPopup, FileToClipboardItems, COUNT(FileToClipboardItems));
}

// DestroyMenu also destroys the pop-ups inside a menu, so the nested ones go before the menus that
// hold them: file to clipboard before clipboard, and both printer lists before printer control.
// The system menu is left to Windows.
void DestroyPopupMenus(void) {
    DestroyMenu(FilePopup);
    DestroyMenu(FileToClipboardPopup);
    DestroyMenu(ClipboardPopup);
    DestroyMenu(FaxPopup);
    DestroyMenu(ChangeDefaultPopup);
    DestroyMenu(IdentifyFaxPopup);
    DestroyMenu(FileToPrinterPopup);
    DestroyMenu(PrinterControlPopup);
}

// The reroute item offers FILE: while the default printer prints to a port, and the port it is
// installed on while it prints to FILE:.
static void PrepareRerouteItem(HMENU hMenu) {
    char szText[128];
    LPSTR lpTo;
    short nCount = GetMenuItemCount(hMenu);
    short nPos;
    short nKept;

    for (nPos = 0; nPos < nCount; nPos++) {
        // Emptied for each item, so that a separator, which has no text, is not judged by the text
        // of the item before it.
        szText[0] = '\0';
        GetMenuString(hMenu, nPos, szText, 127, MF_BYPOSITION);
        if (strncmp(szText, "Reroute", 7) == 0)
            break;
    }
    // Also covers a failed count: with nCount at -1 the loop does not run and nPos is still 0.
    if (nPos >= nCount)
        return;
    lpTo = strstr(szText, " to ");
    if (!lpTo)
        return;
    lpTo += 4;
    // The space left after the fixed part. In "Reroute Printer Output to xxxx:" the " to " begins
    // at offset 22, lpTo ends up at 26, and 102 of the 128 bytes remain, the closing zero
    // included.
    nKept = (short)(sizeof(szText) - (lpTo - szText));

    if (ReadDefaultPrinter(CurrentPrinterText) != NO_PRINTER)
        LookUpConfiguredPort(CurrentPrinterText);
    if (strstr(CurrentPrinterText, "FILE:")) {
        lstrcpyn(lpTo, ConfiguredPort, nKept);
        // RerouteToFile records the direction the item now offers, not the present state: 0 for
        // back to the port, 1 for to FILE:.
        RerouteToFile = 0;
    } else {
        lstrcpyn(lpTo, "FILE:", nKept);
        RerouteToFile = 1;
    }
    // The new item keeps the command number and the fixed words, so it still dispatches and is
    // found again at the next opening.
    ModifyMenu(hMenu, nPos, MF_BYPOSITION, IDM_REROUTE, szText);
}

// Rebuilds a printer pop-up from the printer list, numbering its items from wFirstId; with
// fGrayDefault the current default printer is listed but cannot be chosen.
static void FillPrinterPopup(HMENU hMenu, WORD wFirstId, BOOL fGrayDefault) {
    char szList[PRINTER_LIST_SIZE];
    LPSTR lpNext = NULL;
    LPSTR lpItem;
    short nPos;
    WORD i;

    // Deleting from the end keeps the remaining positions valid; nPos must be signed for the loop
    // to stop below 0.
    for (nPos = GetMenuItemCount(hMenu) - 1; nPos >= 0; nPos--)
        DeleteMenu(hMenu, nPos, MF_BYPOSITION);
    // SetPrinterTitle leaves the title form or "No Printer" in CurrentPrinterText, so the default
    // is read afresh before list entries are compared with it.
    if (fGrayDefault)
        ReadDefaultPrinter(CurrentPrinterText);
    ListPrinters(szList, sizeof(szList));

    i = 0;
    // NextField takes the list on the first call and NULL afterwards, keeping its place in lpNext.
    // The limit makes 1169 the last number of the first range, just below 1170.
    for (lpItem = NextField(szList, ";", &lpNext); lpItem && i < MAX_PRINTER_ITEMS;
         lpItem = NextField(NULL, ";", &lpNext), i++) {
        WORD wFlags = MF_STRING;
        if (fGrayDefault && lstrcmpi(lpItem, CurrentPrinterText) == 0)
            wFlags = MF_GRAYED;
        // The number less wFirstId is the printer's place in the list, and DispatchCommand passes
        // on that index rather than the name.
        AppendMenu(hMenu, wFlags, wFirstId + i, lpItem);
    }
}

// Called for each WM_INITMENUPOPUP; other menus pass through unchanged. Opening the printer
// control pop-up does not fill the two lists inside it, as each gets its own message when it
// opens.
void PrepareMenuPopup(HMENU hMenu) {
    if (hMenu == PrinterControlPopup)
        PrepareRerouteItem(hMenu);
    else if (hMenu == ChangeDefaultPopup)
        FillPrinterPopup(hMenu, IDM_CHANGEDEFAULT, TRUE);
    else if (hMenu == IdentifyFaxPopup)
        FillPrinterPopup(hMenu, IDM_IDENTIFYFAX, FALSE);
}
