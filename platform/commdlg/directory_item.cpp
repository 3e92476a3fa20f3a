/*
 * Paints one entry of the Directories list: background, folder drawn with GDI shapes, then the
 * name in the list's colours. Each drawing step puts back the objects and colours it changed in
 * the caller's device context.
 */
#include "commdlg/directory_item.h"

#include <cstring>

namespace w16::commdlg {

namespace {

constexpr COLORREF kFolderColour = RGB(255, 255, 0);

void draw_folder(HDC dc, int x, int y, FolderShape shape) {
    HBRUSH brush = CreateSolidBrush(kFolderColour);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    auto s = [](int v) { return static_cast<short>(v); };
    // The tab, then the body below it.
    Rectangle(dc, s(x), s(y), s(x + 6), s(y + 3));
    Rectangle(dc, s(x), s(y + 2), s(x + 14), s(y + 11));
    if (shape == FolderShape::Open) {
        // The front leaf, tilted back.
        POINT front[4] = {
            {s(x), s(y + 10)}, {s(x + 3), s(y + 5)}, {s(x + 16), s(y + 5)}, {s(x + 13), s(y + 10)}};
        Polygon(dc, front, 4);
    }
    // The old objects go back first, since a brush must not be deleted while it is selected.
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(brush);
}

} // namespace

void draw_directory_item(const DRAWITEMSTRUCT& item, const char* text, int level,
                         FolderShape shape) {
    HDC dc = item.hDC;
    const RECT& r = item.rcItem;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    int x = r.left + 2 + level * kDirectoryIndent;
    // Centres the 11-pixel folder: in a 16-pixel row it starts (16 - 11) / 2 = 2 pixels down.
    int glyph_top = r.top + (r.bottom - r.top - 11) / 2;
    HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(dc, &r, back);
    DeleteObject(back);
    draw_folder(dc, x, glyph_top, shape);

    // Only the name is highlighted when it is the list's selection, not the folder before it.
    RECT label = r;
    // The open folder is 16 pixels wide, so the label starts 3 pixels after it.
    label.left = static_cast<short>(x + 19);
    COLORREF old_text =
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    COLORREF old_back = SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // ETO_OPAQUE fills the whole label rectangle, so the highlight reaches the right edge of the
    // row.
    ExtTextOut(dc, static_cast<short>(label.left + 1), label.top, ETO_OPAQUE, &label, text,
               static_cast<UINT>(std::strlen(text)), nullptr);
    SetBkColor(dc, old_back);
    SetTextColor(dc, old_text);
    if (item.itemState & ODS_FOCUS)
        DrawFocusRect(dc, &label);
}

} // namespace w16::commdlg
