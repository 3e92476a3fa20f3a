// Quillmar's exports as every caller sees them: ordinal, name, result and parameters. The library
// declares its functions from this list; a program that binds them by ordinal declares an import
// slot of the same name and type for each one it calls.
#pragma once

#include <windows.h>

// A single table of the library's functions, followed by the numeric codes that go in and out of
// them. A user of the table defines a four-argument macro and passes its name as X, and each row
// then expands to whatever that macro makes of it. The parameter list stands in its own
// parentheses, so its commas do not split it into more arguments: a macro that writes result name
// parameters; turns row 10 into WORD _DESTROYDIB (HANDLE hDIB);. The ordinal is part of the
// contract with programs that bind by number, so a row may move but its number must stay.
#define QUILLMAR_EXPORTS(X)                                                                        \
    X(1, WEP, short, (short nExitType))                                                            \
    X(2, _BITMAPTODIB, HANDLE, (HBITMAP hBitmap, HPALETTE hPal))                                   \
    X(3, _CHANGEBITMAPFORMAT, HANDLE,                                                              \
      (HBITMAP hBitmap, WORD wBitCount, DWORD dwCompression, HPALETTE hPal))                       \
    X(4, _CHANGEDIBFORMAT, HANDLE, (HANDLE hDIB, WORD wBitCount, DWORD dwCompression))             \
    X(5, _COPYSCREENTOBITMAP, HBITMAP, (LPRECT lpRect))                                            \
    X(6, _COPYSCREENTODIB, HANDLE, (LPRECT lpRect))                                                \
    X(7, _COPYWINDOWTOBITMAP, HBITMAP, (HWND hWnd, WORD fPrintArea))                               \
    X(8, _COPYWINDOWTODIB, HANDLE, (HWND hWnd, WORD fPrintArea))                                   \
    X(9, _CREATEDIBPALETTE, HPALETTE, (HANDLE hDIB))                                               \
    X(10, _DESTROYDIB, WORD, (HANDLE hDIB))                                                        \
    X(11, _DIBERROR, short, (short ErrNo))                                                         \
    X(12, _DIBHEIGHT, DWORD, (LPSTR lpDIB))                                                        \
    X(13, _DIBNUMCOLORS, WORD, (LPSTR lpDIB))                                                      \
    X(14, _DIBTOBITMAP, HBITMAP, (HANDLE hDIB, HPALETTE hPal))                                     \
    X(15, _DIBWIDTH, DWORD, (LPSTR lpDIB))                                                         \
    X(16, _FINDDIBBITS, LPSTR, (LPSTR lpDIB))                                                      \
    X(17, _GETSYSTEMPALETTE, HPALETTE, (void))                                                     \
    X(18, _LOADDIB, HANDLE, (LPSTR lpFileName))                                                    \
    X(19, _PAINTBITMAP, BOOL,                                                                      \
      (HDC hDC, LPRECT lpDCRect, HBITMAP hDDB, LPRECT lpDDBRect, HPALETTE hPal))                   \
    X(20, _PAINTDIB, BOOL,                                                                         \
      (HDC hDC, LPRECT lpDCRect, HANDLE hDIB, LPRECT lpDIBRect, HPALETTE hPal))                    \
    X(21, _PALENTRIESONDEVICE, WORD, (HDC hDC))                                                    \
    X(22, _PALETTESIZE, WORD, (LPSTR lpDIB))                                                       \
    X(23, _PRINTDIB, short,                                                                        \
      (HANDLE hDIB, WORD fPrintOpt, WORD wXScale, WORD wYScale, LPSTR lpszJobName))                \
    X(24, _PRINTSCREEN, short,                                                                     \
      (LPRECT lpRect, WORD fPrintOpt, WORD wXScale, WORD wYScale, LPSTR lpszJobName))              \
    X(25, _PRINTWINDOW, short,                                                                     \
      (HWND hWnd, WORD fPrintArea, WORD fPrintOpt, WORD wXScale, WORD wYScale, LPSTR lpszJobName)) \
    X(26, _SAVEDIB, short, (HANDLE hDIB, LPSTR lpFileName))                                        \
    X(27, PRINTABORTDLG, BOOL, (HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam))            \
    X(28, PRINTABORTPROC, BOOL, (HDC hPrnDC, short nCode))                                         \
    X(29, KILLHK, void, (HWND hWnd))                                                               \
    X(30, CREATEHK, HWND, (WORD wKey, WORD wMask, HWND hWnd, WORD wCommand))                       \
    X(31, KBPROC, LRESULT, (short nCode, WPARAM wParam, LPARAM lParam))                            \
    X(32, _CREATEDIB, HANDLE, (DWORD dwWidth, DWORD dwHeight, WORD wBitCount))                     \
    X(33, ___EXPORTEDSTUB, short, (void))

// Window area codes of the capture and print functions.
#define PW_WINDOW 1
// Area codes travel in the fPrintArea parameter, which _COPYWINDOWTOBITMAP, _COPYWINDOWTODIB and
// _PRINTWINDOW take.
#define PW_CLIENT 2
#define PW_WHOLEWINDOW 4

// Print options.
#define PW_BESTFIT 1
// These values overlap the area codes: 2 is PW_CLIENT in fPrintArea but PW_STRETCHTOPAGE in
// fPrintOpt. _PRINTWINDOW takes both as neighbouring WORD parameters, so the compiler accepts them
// in the wrong order without a word.
#define PW_STRETCHTOPAGE 2
#define PW_SCALE 3
#define PW_DISPLAYSIZE 4

// Library error codes.
#define ERR_MIN 0
// The first real code shares the value 0 with ERR_MIN. Zero is therefore an error like the others,
// and a result that carries these codes cannot be tested for failure by comparing it with zero.
#define ERR_NOT_DIB 0
#define ERR_MEMORY 1
#define ERR_READ 2
#define ERR_LOCK 3
// The codes run without gaps from 0 to 21. Callers are compiled with the numbers, so inserting a
// code in the middle would change the meaning of those after it for programs already built.
#define ERR_OPEN 4
#define ERR_CREATEPAL 5
#define ERR_GETDC 6
#define ERR_CREATEDDB 7
#define ERR_STRETCHBLT 8
#define ERR_STRETCHDIBITS 9
#define ERR_SETDIBITSTODEVICE 10
#define ERR_STARTDOC 11
#define ERR_NOGDIMODULE 12
#define ERR_SETABORTPROC 13
#define ERR_STARTPAGE 14
#define ERR_NEWFRAME 15
#define ERR_ENDPAGE 16
#define ERR_ENDDOC 17
#define ERR_SETDIBITS 18
#define ERR_FILENOTFOUND 19
#define ERR_INVALIDHANDLE 20
#define ERR_DIBFUNCTION 21
// One past the last code, not a code itself: with ERR_DIBFUNCTION at 21 the valid range is ERR_MIN
// <= code < ERR_MAX. A further code would take 22 and move this to 23.
#define ERR_MAX 22
