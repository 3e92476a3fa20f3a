// The API's global and local memory, atoms, strings and wsprintf, tasks and time.
#pragma once

#include <stdarg.h>

#include "w16/api_types.h"

// Global memory flags (GlobalAlloc, GlobalReAlloc) and the bits GlobalFlags answers.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_LOWER GMEM_NOT_BANKED
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_NOTIFY 0x4000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GMEM_DISCARDED 0x4000
#define GMEM_LOCKCOUNT 0x00FF

// Local memory flags (LocalAlloc, LocalReAlloc) and the bits LocalFlags answers.
#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_NOCOMPACT 0x0010
#define LMEM_NODISCARD 0x0020
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
#define LMEM_DISCARDABLE 0x0F00
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define NONZEROLHND LMEM_MOVEABLE
#define NONZEROLPTR LMEM_FIXED
#define LMEM_DISCARDED 0x4000
#define LMEM_LOCKCOUNT 0x00FF

#define GlobalDiscard(h) GlobalReAlloc((h), 0L, GMEM_MOVEABLE)
#define LocalDiscard(h) LocalReAlloc((h), 0, LMEM_MOVEABLE)
#define LockData(dummy) LockSegment((UINT)-1)
#define UnlockData(dummy) UnlockSegment((UINT)-1)

// FatalAppExit's action word: 0 ends the task.
#define FAE_ENDTASK 0

W16_BEGIN_DECLS

// Global memory
W16_API HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
W16_API HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags);
W16_API HGLOBAL GlobalFree(HGLOBAL block);
W16_API void* GlobalLock(HGLOBAL block);
W16_API BOOL GlobalUnlock(HGLOBAL block);
W16_API DWORD GlobalSize(HGLOBAL block);
W16_API UINT GlobalFlags(HGLOBAL block);
// A block's selector is its handle: the low word is the handle, the high word the selector.
W16_API DWORD GlobalHandle(UINT selector);
W16_API DWORD GlobalCompact(DWORD min_free);
W16_API DWORD GetFreeSpace(UINT flags);
W16_API void hmemcpy(void* destination, const void* source, LONG bytes);
// (UINT)-1 names the current data segment.
W16_API HGLOBAL LockSegment(UINT segment);
W16_API void UnlockSegment(UINT segment);

// Local memory: the heap of the current data segment
W16_API BOOL LocalInit(UINT segment, UINT start, UINT end);
W16_API HLOCAL LocalAlloc(UINT flags, UINT bytes);
W16_API HLOCAL LocalReAlloc(HLOCAL block, UINT bytes, UINT flags);
W16_API HLOCAL LocalFree(HLOCAL block);
W16_API void* LocalLock(HLOCAL block);
W16_API BOOL LocalUnlock(HLOCAL block);
W16_API UINT LocalSize(HLOCAL block);
W16_API UINT LocalFlags(HLOCAL block);
W16_API HLOCAL LocalHandle(void* address);
W16_API UINT LocalCompact(UINT min_free);

// Atoms
W16_API BOOL InitAtomTable(short size);
W16_API ATOM AddAtom(LPCSTR name);
W16_API ATOM FindAtom(LPCSTR name);
W16_API ATOM DeleteAtom(ATOM atom);
W16_API UINT GetAtomName(ATOM atom, LPSTR buffer, short size);
W16_API ATOM GlobalAddAtom(LPCSTR name);
W16_API ATOM GlobalFindAtom(LPCSTR name);
W16_API ATOM GlobalDeleteAtom(ATOM atom);
W16_API UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, short size);

// Strings (code page 1252)
W16_API LPSTR lstrcpy(LPSTR destination, LPCSTR source);
W16_API LPSTR lstrcpyn(LPSTR destination, LPCSTR source, short size);
W16_API LPSTR lstrcat(LPSTR destination, LPCSTR source);
W16_API short lstrlen(LPCSTR text);
W16_API short lstrcmp(LPCSTR a, LPCSTR b);
W16_API short lstrcmpi(LPCSTR a, LPCSTR b);
// A pointer whose high word is 0 carries one character in its low byte, converted and returned
// the same way; otherwise the string is converted in place.
W16_API LPSTR AnsiUpper(LPSTR text);
W16_API LPSTR AnsiLower(LPSTR text);
W16_API UINT AnsiUpperBuff(LPSTR text, UINT length);
W16_API UINT AnsiLowerBuff(LPSTR text, UINT length);
W16_API LPSTR AnsiNext(LPCSTR position);
W16_API LPSTR AnsiPrev(LPCSTR start, LPCSTR position);
W16_API BOOL IsCharAlpha(char c);
W16_API BOOL IsCharAlphaNumeric(char c);
W16_API BOOL IsCharUpper(char c);
W16_API BOOL IsCharLower(char c);
// %d %i %u %x %X %c %s, with l for 32-bit values, flags - 0 #, widths and precisions; at most
// 1024 bytes are written, the terminating zero included. Returns the length written.
W16_API short wsprintf(LPSTR output, LPCSTR format, ...);
W16_API short wvsprintf(LPSTR output, LPCSTR format, va_list arguments);

// Tasks and time
W16_API DWORD GetTickCount(void);
W16_API DWORD GetCurrentTime(void);
W16_API void Yield(void);
W16_API HTASK GetCurrentTask(void);
W16_API BOOL IsTask(HTASK task);
W16_API UINT GetNumTasks(void);
W16_API void FatalAppExit(UINT action, LPCSTR message);
W16_API void FatalExit(short code);

W16_END_DECLS
