// The API's modules, the loader, resources and program start.
#pragma once

#include "w16/api_types.h"

// Results of LoadLibrary and WinExec at or below this are error codes, not handles.
#define HINSTANCE_ERROR ((HINSTANCE)32)

// Predefined resource types.
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)

// WEP's argument: the library is being freed, or the system is ending.
#define WEP_FREE_DLL 0
#define WEP_SYSTEM_EXIT 1

// SetErrorMode: with SEM_NOOPENFILEERRORBOX the loader does not tell the user about a module
// file it cannot find; the call still fails with its error code.
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX 0x0002
#define SEM_NOOPENFILEERRORBOX 0x8000

W16_BEGIN_DECLS

// Modules
// A result of 31 or less is an error code: 0 out of memory, 2 file not found, 3 path not found,
// 5 the file is a program, 11 not a module, 20 a library it needs is missing, lacks an entry
// or refused to load.
W16_API HINSTANCE LoadLibrary(LPCSTR lpLibFileName);
W16_API void FreeLibrary(HINSTANCE hLibModule);
// lpProcName is an export's name, or its ordinal made with MAKEINTRESOURCE.
W16_API FARPROC GetProcAddress(HINSTANCE hModule, LPCSTR lpProcName);
// By module name ("QUILLMAR") or by the path it was loaded from.
W16_API HMODULE GetModuleHandle(LPCSTR lpModuleName);
W16_API short GetModuleFileName(HINSTANCE hModule, LPSTR lpFilename, short nSize);
W16_API short GetModuleUsage(HINSTANCE hModule);
W16_API FARPROC MakeProcInstance(FARPROC lpProc, HINSTANCE hInstance);
W16_API void FreeProcInstance(FARPROC lpProc);
// Copies cbData bytes of another instance's data, at the place pData has in the caller's.
W16_API short GetInstanceData(HINSTANCE hInstance, BYTE* pData, short cbData);
W16_API DWORD GetVersion(void);
W16_API UINT SetErrorMode(UINT fuErrorMode);

// Program start
W16_API UINT WinExec(LPCSTR lpCmdLine, UINT nCmdShow);

// Resources
// Names and types are texts, matched without regard to case, or ids made with MAKEINTRESOURCE;
// a text "#123" names the id 123.
W16_API HRSRC FindResource(HINSTANCE hInstance, LPCSTR lpName, LPCSTR lpType);
// A loaded resource is a movable block of the global heap: LockResource locks it, UnlockResource
// (GlobalUnlock) unlocks it, FreeResource frees it once every load is matched.
W16_API HGLOBAL LoadResource(HINSTANCE hInstance, HRSRC hResInfo);
W16_API void* LockResource(HGLOBAL hResData);
W16_API BOOL FreeResource(HGLOBAL hResData);
W16_API DWORD SizeofResource(HINSTANCE hInstance, HRSRC hResInfo);
W16_API short LoadString(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, short nBufferMax);

W16_END_DECLS

#define UnlockResource(h) GlobalUnlock(h)
