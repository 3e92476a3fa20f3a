// The Window menu's arrangements of the group windows inside Program Manager's client area:
// Cascade and Tile place the open groups (a row at the bottom stays free for the groups that are
// icons), Arrange Icons lines up the items of the active group, or the group icons when an icon
// is active.
#include "progman.h"

// The open groups in the order they are placed, the active one last, so that it ends on top of
// a cascade and at the end of a tiling.
static WORD OpenGroups(short* lpnGroups, BOOL* lpbIcons) {
    WORD i, n = 0;

    *lpbIcons = FALSE;
    for (i = 0; i < GroupCount; i++) {
        if (!Groups[i].hWnd || !IsWindowVisible(Groups[i].hWnd))
            continue;
        if (IsIconic(Groups[i].hWnd))
            *lpbIcons = TRUE;
        else if ((short)i != ActiveGroup)
            lpnGroups[n++] = (short)i;
    }
    if (ActiveGroup >= 0 && Groups[ActiveGroup].hWnd && !IsIconic(Groups[ActiveGroup].hWnd) &&
        IsWindowVisible(Groups[ActiveGroup].hWnd))
        lpnGroups[n++] = ActiveGroup;
    return n;
}

static void ArrangeArea(BOOL bIcons, LPRECT lprc) {
    GetClientRect(ManagerWindow, lprc);
    if (bIcons)
        lprc->bottom = (short)(lprc->bottom - GetSystemMetrics(SM_CYICONSPACING));
    if (lprc->bottom < GetSystemMetrics(SM_CYCAPTION) * 2)
        lprc->bottom = (short)(GetSystemMetrics(SM_CYCAPTION) * 2);
}

static void PlaceGroup(short nGroup, short x, short y, short cx, short cy) {
    if (IsZoomed(Groups[nGroup].hWnd))
        ShowWindow(Groups[nGroup].hWnd, SW_RESTORE);
    MoveWindow(Groups[nGroup].hWnd, x, y, cx, cy, TRUE);
}

// Each open group a caption's height below and to the right of the one before, all of one size.
void CascadeGroups(void) {
    short Open[MAX_GROUPS];
    BOOL bIcons;
    WORD n = OpenGroups(Open, &bIcons);
    short nStep = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    short cx, cy;
    RECT rc;
    WORD i;

    if (n == 0)
        return;
    ArrangeArea(bIcons, &rc);
    cx = (short)(rc.right - nStep * (n - 1));
    cy = (short)(rc.bottom - nStep * (n - 1));
    if (cx < rc.right / 2)
        cx = (short)(rc.right / 2);
    if (cy < rc.bottom / 2)
        cy = (short)(rc.bottom / 2);
    for (i = 0; i < n; i++)
        PlaceGroup(Open[i], (short)(nStep * i), (short)(nStep * i), cx, cy);
    ActivateGroup(Open[n - 1]);
}

// The open groups side by side in rows that share the area: as many rows as the square root of
// their number asks, the last row's groups wider where it holds fewer.
void TileGroups(void) {
    short Open[MAX_GROUPS];
    BOOL bIcons;
    WORD n = OpenGroups(Open, &bIcons);
    WORD nRows, nColumns, nRow, nInRow, i, k = 0;
    RECT rc;
    short cy;

    if (n == 0)
        return;
    ArrangeArea(bIcons, &rc);
    for (nRows = 1; nRows * nRows < n; nRows++)
        ;
    nColumns = (WORD)((n + nRows - 1) / nRows);
    // Rows with fewer groups come first only when the groups do not fill the grid.
    nRows = (WORD)((n + nColumns - 1) / nColumns);
    cy = (short)(rc.bottom / nRows);
    for (nRow = 0; nRow < nRows; nRow++) {
        nInRow = nRow == nRows - 1 ? (WORD)(n - k) : nColumns;
        for (i = 0; i < nInRow; i++, k++)
            PlaceGroup(Open[k], (short)(rc.right * i / nInRow), (short)(cy * nRow),
                       (short)(rc.right * (i + 1) / nInRow - rc.right * i / nInRow), cy);
    }
}

void ArrangeGroupIcons(void) {
    if (ActiveGroup >= 0 && Groups[ActiveGroup].hWnd && !IsIconic(Groups[ActiveGroup].hWnd))
        ArrangeItems(ActiveGroup);
    else
        ArrangeIconicWindows(ManagerWindow);
}
