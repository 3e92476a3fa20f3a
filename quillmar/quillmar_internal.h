// What the library's own files share: its exports, its internal routines and its state, which
// exists once for every program that uses the library.
#pragma once

#include "quillmar.h"

#define QUILLMAR_DECLARE(ordinal, name, result, parameters) result name parameters;
QUILLMAR_EXPORTS(QUILLMAR_DECLARE)
#undef QUILLMAR_DECLARE

// The row size of a DIB: rows are padded to whole 32-bit words.
#define WIDTHBYTES(bits) ((((DWORD)(bits) + 31) & ~(DWORD)31) >> 3)
#define IS_WIN30_DIB(lpbi) ((*(LPDWORD)(lpbi)) == sizeof(BITMAPINFOHEADER))
#define RECTWIDTH(lpRect) ((lpRect)->right - (lpRect)->left)
#define RECTHEIGHT(lpRect) ((lpRect)->bottom - (lpRect)->top)
#define DIB_HEADER_MARKER ((WORD)('M' << 8) | 'B')
#define MAX_HOTKEYS 1024

// Library entry and state (libentry.cpp, hotkey.cpp, print.cpp).
extern HINSTANCE LibraryInstance;
extern WORD HotkeyCount;
extern HWND AbortDialog;
extern WORD PrintAbortFlag;
extern char PrinterNameText[50];
extern char PrinterPortText[50];

short LibraryInit(HINSTANCE hInstance, WORD wDataSeg, WORD cbHeapSize, LPSTR lpszCmdLine);
void AssertionFailed(LPCSTR lpszExpression, LPCSTR lpszSource, WORD wLine);

// The DIB model's size checks (dibutil/dib.cpp).
DWORD PackedDibSize(LPBITMAPINFOHEADER lpbi);
BOOL DibFitsBlock(HANDLE hDIB, LPBITMAPINFOHEADER lpbi);

// DIB files (dibfile.cpp).
HANDLE LoadPackedDib(HFILE hFile);
WORD ReadHugeBlock(HFILE hFile, LPSTR lpBuffer, DWORD dwSize);
DWORD WriteHugeBlock(HFILE hFile, LPSTR lpBuffer, DWORD dwSize);

// Conversions (dibutil/convert.cpp).
HANDLE AllocDibForBitmap(BITMAPINFOHEADER bi, HBITMAP hBitmap);

// Printing (print.cpp).
HDC PrinterDCFromProfile(void);
void ComputePrintRect(HDC hDC, LPRECT lpPrintRect, WORD wPrintOpt, DWORD cxDIB, DWORD cyDIB);
short PrintDibBand(HDC hDC, LPRECT lpRectOut, LPRECT lpRectClip, BOOL fDoText, BOOL fDoGraphics,
                   LPSTR lpDIBHdr, LPSTR lpDIBBits);
LPSTR NextToken(LPSTR lpText, LPCSTR lpDelimiters, LPSTR FAR* lplpNext);
