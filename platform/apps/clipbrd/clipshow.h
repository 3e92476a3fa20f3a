// What the Clipboard Viewer shows of the clipboard: its DIB, bitmap, metafile picture or text, in
// that order of preference, each checked against its block before it is drawn.
#pragma once

#include <windows.h>

// The size of what the clipboard shows at its own scale, for the scroll bars; (0, 0) for what
// fits any window (text wraps at the window's width nWidth, a picture without extents fills it).
void ContentSize(HWND hWnd, HDC hdc, short nWidth, LPPOINT lpSize);

// Paints the clipboard's contents from the scrolled-to place of the window's scroll bars; a
// format the viewer cannot show is named instead.
void PaintClipboard(HWND hWnd, HDC hdc);
