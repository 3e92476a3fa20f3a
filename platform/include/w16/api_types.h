// Base types of the Windows 3.1 API as w16 provides it: Win16 widths for every integer that the
// API passes, 16-bit handles, host pointers for far pointers, pointer-sized LPARAM and LRESULT.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define W16_EXTERN_C extern "C"
#define W16_BEGIN_DECLS extern "C" {
#define W16_END_DECLS }
#else
#define W16_EXTERN_C
#define W16_BEGIN_DECLS
#define W16_END_DECLS
#endif

// The API is exported by libw16 with default visibility, whatever the including module's default.
#define W16_API __attribute__((visibility("default")))
#define WINAPI
#define CALLBACK
#define PASCAL
#define FAR
#define NEAR
#define _far
#define _near
#define __far
#define __near
#define _export
#define __export
#define _loadds
#define EXPORT
#define CONST const
#define VOID void

// Win16 programs pass NULL for handles as well as pointers, so it is the plain 0 there.
#ifndef W16_PLATFORM_INTERNAL
#undef NULL
#define NULL 0
#elif !defined(NULL)
#define NULL 0
#endif
#define FALSE 0
#define TRUE 1

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint16_t UINT;
typedef int32_t LONG;
typedef int16_t BOOL;
typedef char CHAR;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int16_t INT16;
typedef uint16_t UINT16;
typedef uint16_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef DWORD COLORREF;

typedef char* PSTR;
typedef char* NPSTR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef short* PINT;
typedef short* LPINT;
typedef WORD* PWORD;
typedef WORD* LPWORD;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BOOL* LPBOOL;

// Every handle is a 16-bit value from the session's handle table; 0 is never valid.
typedef WORD HANDLE;
typedef HANDLE* LPHANDLE;
typedef HANDLE HWND;
typedef HANDLE HDC;
typedef HANDLE HGDIOBJ;
typedef HANDLE HPEN;
typedef HANDLE HBRUSH;
typedef HANDLE HFONT;
typedef HANDLE HBITMAP;
typedef HANDLE HPALETTE;
typedef HANDLE HRGN;
typedef HANDLE HMETAFILE;
typedef HANDLE HMENU;
typedef HANDLE HICON;
typedef HANDLE HCURSOR;
typedef HANDLE HINSTANCE;
typedef HANDLE HMODULE;
typedef HANDLE HTASK;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HANDLE GLOBALHANDLE;
typedef HANDLE LOCALHANDLE;
typedef HANDLE HRSRC;
typedef HANDLE HFILE;
typedef WORD ATOM;
// SetWindowsHook hands out a 32-bit token that DefHookProc takes back by address.
typedef DWORD HHOOK;

// A far pointer to code. Callers cast it to the procedure type they mean; a pointer to a
// function of no arguments and no result converts to and from every other without a warning.
typedef void (*FARPROC)(void);
typedef void (*NEARPROC)(void);

#define LOBYTE(w) ((BYTE)((WORD)(w)&0xFF))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
#define LOWORD(l) ((WORD)((DWORD)(l)&0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)((WORD)(hi))) << 16)))
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKELRESULT(lo, hi) ((LRESULT)(DWORD)MAKELONG(lo, hi))
#define MAKEWORD(lo, hi) ((WORD)(((BYTE)(lo)) | (((WORD)((BYTE)(hi))) << 8)))
#define MAKEINTRESOURCE(i) ((LPSTR)(uintptr_t)((WORD)(i)))
#define MAKEINTATOM(i) ((LPSTR)(uintptr_t)((WORD)(i)))
#define IS_INTRESOURCE(p) (((uintptr_t)(p) >> 16) == 0)
#define RGB(r, g, b)                                                                               \
    ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))

// The Win16 helper macros that clash with modern C++ are left out of the platform's own code.
#ifndef W16_PLATFORM_INTERNAL
#define far
#define near
#define max(a, b) (((a) > (b)) ? (a) : (b))
#define min(a, b) (((a) < (b)) ? (a) : (b))
#endif

// Structures that reach files, the clipboard or a caller-given size keep their Win16 layout.
#pragma pack(push, 1)
typedef struct tagRECT {
    short left;
    short top;
    short right;
    short bottom;
} RECT, *PRECT, *NPRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagPOINT {
    short x;
    short y;
} POINT, *PPOINT, *NPPOINT, *LPPOINT;

typedef struct tagSIZE {
    short cx;
    short cy;
} SIZE, *PSIZE, *LPSIZE;
#pragma pack(pop)

#define MAKEPOINT(l) (*((POINT*)&(l)))
