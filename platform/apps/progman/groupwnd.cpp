// The group windows: children of Program Manager's client area that show a group's items as
// their programs' icons with the titles wrapped beneath, in cells of the icon spacing. A click
// selects an item, a double click or Enter starts it, the arrow keys move the selection; the
// active group's caption is drawn active while Program Manager is the active window.
#include <shellapi.h>

#include "progman.h"

#define GROUP_CLASS "PMGroup"
#define ICON_TOP 4
#define TITLE_GAP 2
#define TITLE_MARGIN 6
#define TITLE_LINES 3

short GroupOfWindow(HWND hWnd) {
    WORD i;

    for (i = 0; i < GroupCount; i++)
        if (Groups[i].hWnd == hWnd)
            return (short)i;
    return -1;
}

// The program an item's command line starts, found as WinExec would find it, and its first
// icon; an item whose program holds none shows the system's application icon.
static HICON ItemIcon(PROGRAMITEM* lpItem) {
    char szProgram[COMMAND_SIZE];
    OFSTRUCT of;
    short n;
    BOOL bDot = FALSE;
    HICON hIcon;

    if (lpItem->hIcon)
        return lpItem->hIcon;
    for (n = 0; lpItem->szCommand[n] && lpItem->szCommand[n] != ' ' && n < COMMAND_SIZE - 5; n++) {
        szProgram[n] = lpItem->szCommand[n];
        if (szProgram[n] == '.')
            bDot = TRUE;
        else if (szProgram[n] == '\\' || szProgram[n] == ':')
            bDot = FALSE;
    }
    szProgram[n] = '\0';
    if (!bDot)
        lstrcpy(szProgram + n, ".EXE");
    hIcon = 0;
    if (OpenFile(szProgram, &of, OF_EXIST) != HFILE_ERROR)
        hIcon = ExtractIcon(Instance, of.szPathName, 0);
    if ((UINT)hIcon <= 1)
        hIcon = LoadIcon(NULL, IDI_APPLICATION);
    lpItem->hIcon = hIcon;
    return hIcon;
}

static short CellWidth(void) {
    return GetSystemMetrics(SM_CXICONSPACING);
}

static short CellHeight(void) {
    return GetSystemMetrics(SM_CYICONSPACING);
}

static short ColumnsOf(short nGroup) {
    RECT rc;

    if (Groups[nGroup].nColumns <= 0) {
        GetClientRect(Groups[nGroup].hWnd, &rc);
        Groups[nGroup].nColumns = (short)(rc.right / CellWidth());
        if (Groups[nGroup].nColumns < 1)
            Groups[nGroup].nColumns = 1;
    }
    return Groups[nGroup].nColumns;
}

// The cell of item i: the icon centred in its top, the title below it.
static void ItemCell(short nGroup, short nItem, LPRECT lprc) {
    short nColumns = ColumnsOf(nGroup);
    short x = (short)((nItem % nColumns) * CellWidth());
    short y = (short)((nItem / nColumns) * CellHeight());

    SetRect(lprc, x, y, x + CellWidth(), y + CellHeight());
}

static void IconRect(const RECT* lprcCell, LPRECT lprc) {
    short cx = GetSystemMetrics(SM_CXICON);
    short x = (short)(lprcCell->left + (CellWidth() - cx) / 2);

    SetRect(lprc, x, lprcCell->top + ICON_TOP, x + cx,
            lprcCell->top + ICON_TOP + GetSystemMetrics(SM_CYICON));
}

// The title's rectangle under the icon: wrapped at the cell's width less its margins, centred,
// and at most a few lines of the icon title font, so that neighbours never overlap.
static void TitleRect(HDC hdc, const RECT* lprcCell, LPCSTR lpszTitle, LPRECT lprc) {
    TEXTMETRIC tm;
    short nWidth = (short)(CellWidth() - 2 * TITLE_MARGIN);
    short nTop = (short)(lprcCell->top + ICON_TOP + GetSystemMetrics(SM_CYICON) + TITLE_GAP);
    short nMost;
    short nTextWidth;

    GetTextMetrics(hdc, &tm);
    nMost = (short)(tm.tmHeight * TITLE_LINES);
    SetRect(lprc, 0, 0, nWidth, 0);
    DrawText(hdc, lpszTitle, -1, lprc, DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    nTextWidth = (short)(lprc->right > nWidth ? nWidth : lprc->right);
    if (lprc->bottom > nMost)
        lprc->bottom = nMost;
    lprc->left = (short)(lprcCell->left + (CellWidth() - nTextWidth) / 2 - 1);
    lprc->right = (short)(lprc->left + nTextWidth + 2);
    lprc->top = nTop;
    lprc->bottom = (short)(nTop + lprc->bottom);
}

static void PaintGroup(HWND hWnd, HDC hDC) {
    short nGroup = GroupOfWindow(hWnd);
    PROGRAMGROUP* lpGroup;
    RECT rcCell, rcIcon, rcTitle;
    HFONT hOldFont;
    BOOL bSelected;
    WORD i;

    if (nGroup < 0)
        return;
    lpGroup = &Groups[nGroup];
    hOldFont = (HFONT)SelectObject(hDC, GetStockObject(ANSI_VAR_FONT));
    for (i = 0; i < lpGroup->wItems; i++) {
        PROGRAMITEM* lpItem = &lpGroup->Items[i];
        ItemCell(nGroup, (short)i, &rcCell);
        IconRect(&rcCell, &rcIcon);
        DrawIcon(hDC, rcIcon.left, rcIcon.top, ItemIcon(lpItem));
        TitleRect(hDC, &rcCell, lpItem->szName, &rcTitle);
        // The selection shows in the active group, as the caret of the group's keyboard.
        bSelected = (short)i == lpGroup->nSelected && nGroup == ActiveGroup;
        SetBkMode(hDC, bSelected ? OPAQUE : TRANSPARENT);
        SetBkColor(hDC, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(hDC, GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        if (bSelected) {
            HBRUSH hBrush = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
            FillRect(hDC, &rcTitle, hBrush);
            DeleteObject(hBrush);
        }
        rcTitle.left++;
        rcTitle.right--;
        DrawText(hDC, lpItem->szName, -1, &rcTitle, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
    }
    SelectObject(hDC, hOldFont);
}

static short ItemAt(HWND hWnd, short x, short y) {
    short nGroup = GroupOfWindow(hWnd);
    RECT rcCell, rcPart;
    POINT pt;
    HDC hDC;
    WORD i;
    short nFound = -1;

    if (nGroup < 0)
        return -1;
    pt.x = x;
    pt.y = y;
    hDC = GetDC(hWnd);
    SelectObject(hDC, GetStockObject(ANSI_VAR_FONT));
    for (i = 0; i < Groups[nGroup].wItems && nFound < 0; i++) {
        ItemCell(nGroup, (short)i, &rcCell);
        IconRect(&rcCell, &rcPart);
        if (PtInRect(&rcPart, pt))
            nFound = (short)i;
        TitleRect(hDC, &rcCell, Groups[nGroup].Items[i].szName, &rcPart);
        if (PtInRect(&rcPart, pt))
            nFound = (short)i;
    }
    ReleaseDC(hWnd, hDC);
    return nFound;
}

void ArrangeItems(short nGroup) {
    Groups[nGroup].nColumns = 0;
    RepaintGroup(nGroup);
}

// Draws each group's caption active or not: the active group's while Program Manager is active,
// as a frame window shows its active child.
void UpdateGroupCaptions(void) {
    BOOL bManagerActive = GetActiveWindow() == ManagerWindow;
    WORD i;

    for (i = 0; i < GroupCount; i++)
        if (Groups[i].hWnd && !IsIconic(Groups[i].hWnd))
            SendMessage(Groups[i].hWnd, WM_NCACTIVATE, bManagerActive && (short)i == ActiveGroup,
                        0);
}

// Makes a group the one the menus, the keyboard and DDE's AddItem act on, above its siblings.
void ActivateGroup(short nGroup) {
    short nOld = ActiveGroup;

    ActiveGroup = nGroup;
    if (nGroup >= 0 && Groups[nGroup].hWnd) {
        BringWindowToTop(Groups[nGroup].hWnd);
        if (GetActiveWindow() == ManagerWindow)
            SetFocus(Groups[nGroup].hWnd);
    }
    if (nOld != nGroup) {
        if (nOld >= 0 && nOld < (short)GroupCount)
            RepaintGroup(nOld);
        if (nGroup >= 0)
            RepaintGroup(nGroup);
    }
    UpdateGroupCaptions();
}

// A group window not yet placed: the first groups share Program Manager's client area in rows,
// a group made later cascades from the active one.
static void DefaultRect(short nGroup, LPRECT lprc) {
    RECT rc;
    short nStep = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    short nRows = (short)(GroupCount > 0 ? GroupCount : 1);
    short nHeight;

    GetClientRect(ManagerWindow, &rc);
    if (ActiveGroup >= 0 && ActiveGroup != nGroup && Groups[ActiveGroup].hWnd &&
        !IsIconic(Groups[ActiveGroup].hWnd)) {
        POINT pt;
        GetWindowRect(Groups[ActiveGroup].hWnd, lprc);
        pt.x = lprc->left;
        pt.y = lprc->top;
        ScreenToClient(ManagerWindow, &pt);
        OffsetRect(lprc, (short)(pt.x - lprc->left + nStep), (short)(pt.y - lprc->top + nStep));
        return;
    }
    nHeight = (short)(rc.bottom / nRows);
    SetRect(lprc, 0, nGroup * nHeight, rc.right, (nGroup + 1) * nHeight);
}

HWND CreateGroupWindow(short nGroup) {
    PROGRAMGROUP* lpGroup = &Groups[nGroup];
    RECT rc;

    if (lpGroup->bPlaced)
        CopyRect(&rc, &lpGroup->rcWindow);
    else
        DefaultRect(nGroup, &rc);
    Groups[nGroup].nColumns = 0;
    lpGroup->hWnd = CreateWindow(GROUP_CLASS, lpGroup->szName,
                                 WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                                     WS_MAXIMIZEBOX | WS_THICKFRAME | WS_CLIPSIBLINGS | WS_VISIBLE |
                                     (lpGroup->bIconic ? WS_MINIMIZE : 0),
                                 rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                                 ManagerWindow, (HMENU)(nGroup + 1), Instance, NULL);
    return lpGroup->hWnd;
}

// Shows a group as ShowWindow's command does; the commands that activate make it the group that
// AddItem and DeleteItem act on.
void ShowGroupWindow(short nGroup, short nShow) {
    HWND hGroup = Groups[nGroup].hWnd;

    if (!hGroup)
        hGroup = CreateGroupWindow(nGroup);
    ShowWindow(hGroup, nShow);
    switch (nShow) {
    case SW_SHOWNORMAL:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMAXIMIZED:
    case SW_SHOW:
    case SW_RESTORE:
        ActivateGroup(nGroup);
        break;
    case SW_HIDE:
    case SW_MINIMIZE:
        if (ActiveGroup == nGroup)
            ActivateGroup(-1);
        break;
    }
}

void RepaintGroup(short nGroup) {
    if (Groups[nGroup].hWnd)
        InvalidateRect(Groups[nGroup].hWnd, NULL, TRUE);
}

// The arrow keys move the selection through the grid, Enter starts the selected item and Delete
// asks to delete it.
static void GroupKey(short nGroup, WPARAM wKey) {
    PROGRAMGROUP* lpGroup = &Groups[nGroup];
    short nColumns = ColumnsOf(nGroup);
    short nNew = lpGroup->nSelected;

    switch (wKey) {
    case VK_RETURN:
        if (lpGroup->nSelected >= 0)
            RunItem(&lpGroup->Items[lpGroup->nSelected]);
        return;
    case VK_DELETE:
        DeleteSelected();
        return;
    case VK_LEFT:
        nNew--;
        break;
    case VK_RIGHT:
        nNew++;
        break;
    case VK_UP:
        nNew = (short)(nNew - nColumns);
        break;
    case VK_DOWN:
        nNew = (short)(nNew + nColumns);
        break;
    case VK_HOME:
        nNew = 0;
        break;
    case VK_END:
        nNew = (short)(lpGroup->wItems - 1);
        break;
    default:
        return;
    }
    if (nNew >= 0 && nNew < (short)lpGroup->wItems && nNew != lpGroup->nSelected) {
        lpGroup->nSelected = nNew;
        RepaintGroup(nGroup);
    }
}

static LRESULT CALLBACK GroupProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    PAINTSTRUCT ps;
    short nGroup = GroupOfWindow(hWnd);
    short nItem;

    switch (message) {
    case WM_PAINT:
        BeginPaint(hWnd, &ps);
        if (!IsIconic(hWnd))
            PaintGroup(hWnd, ps.hdc);
        EndPaint(hWnd, &ps);
        return 0;
    case WM_SIZE:
        if (nGroup >= 0 && Options.bAutoArrange && wParam != SIZE_MINIMIZED)
            ArrangeItems(nGroup);
        if (nGroup >= 0 && wParam == SIZE_MINIMIZED && ActiveGroup == nGroup)
            UpdateGroupCaptions();
        break;
    case WM_MOUSEACTIVATE:
        if (nGroup >= 0)
            ActivateGroup(nGroup);
        break;
    case WM_LBUTTONDOWN:
        if (nGroup < 0)
            break;
        ActivateGroup(nGroup);
        nItem = ItemAt(hWnd, (short)LOWORD(lParam), (short)HIWORD(lParam));
        if (nItem >= 0 && nItem != Groups[nGroup].nSelected) {
            Groups[nGroup].nSelected = nItem;
            RepaintGroup(nGroup);
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        nItem = ItemAt(hWnd, (short)LOWORD(lParam), (short)HIWORD(lParam));
        if (nGroup >= 0 && nItem >= 0)
            RunItem(&Groups[nGroup].Items[nItem]);
        return 0;
    case WM_KEYDOWN:
        if (nGroup >= 0)
            GroupKey(nGroup, wParam);
        return 0;
    case WM_CLOSE:
        // A group is closed to an icon, never destroyed.
        ShowWindow(hWnd, SW_MINIMIZE);
        return 0;
    }
    return DefWindowProc(hWnd, message, wParam, lParam);
}

void RegisterGroupClass(HINSTANCE hInstance) {
    WNDCLASS wc;

    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = GroupProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIcon(hInstance, "GROUP");
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszMenuName = NULL;
    wc.lpszClassName = GROUP_CLASS;
    RegisterClass(&wc);
}
