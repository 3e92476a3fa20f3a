// The API's files, drives and profiles.
#pragma once

#include "w16/api_types.h"

// HFILE_ERROR is -1 in every width the file calls return it in: the 16-bit HFILE and UINT
// (0xFFFF), the 32-bit LONG of _llseek and _hread (-1) and a DWORD holding one. Where int had 16
// bits all of these compared equal to one constant; here each comparison is spelled out.
#ifdef __cplusplus
struct W16FileError {
    // Lets the constant be returned or stored where a 16-bit HFILE or UINT is expected. It yields
    // 65535, which is why the wider types need comparisons of their own below.
    constexpr operator WORD() const { return 0xFFFF; }
};
constexpr bool operator==(WORD value, W16FileError) {
    return value == 0xFFFF;
}
// Takes the signed 32-bit results, where failure is -1. Going through the conversion to WORD would
// set -1 against 65535 and miss it.
constexpr bool operator==(LONG value, W16FileError) {
    return value == -1;
}
// Covers a -1 that was widened into an unsigned 32-bit value; a DWORD of 0x0000FFFF is not an
// error here.
constexpr bool operator==(DWORD value, W16FileError) {
    return value == 0xFFFFFFFFu;
}
#define HFILE_ERROR (W16FileError{})
#else
#define HFILE_ERROR ((HFILE)-1)
#endif

W16_BEGIN_DECLS

// OpenFile styles.
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_COMPAT 0x0000
#define OF_SHARE_EXCLUSIVE 0x0010
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_SHARE_DENY_READ 0x0030
#define OF_SHARE_DENY_NONE 0x0040
#define OF_PARSE 0x0100
#define OF_DELETE 0x0200
#define OF_VERIFY 0x0400
#define OF_CANCEL 0x0800
#define OF_CREATE 0x1000
#define OF_PROMPT 0x2000
#define OF_EXIST 0x4000
#define OF_REOPEN 0x8000

// _lopen modes.
#define READ 0
#define WRITE 1
#define READ_WRITE 2

#define OFS_MAXPATHNAME 128

#pragma pack(push, 1)
typedef struct tagOFSTRUCT {
    // The structure's size in bytes, which fits a BYTE: 1 + 1 + 2 + 4 + 128 = 136 when packed.
    BYTE cBytes;
    BYTE fFixedDisk;
    UINT nErrCode;
    BYTE reserved[4];
    char szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, *POFSTRUCT, *NPOFSTRUCT, *LPOFSTRUCT;
#pragma pack(pop)

// Fills `lpReOpenBuff` with the full path, which a later call with OF_REOPEN reads back, so keep
// the structure unchanged between the two.
W16_API HFILE OpenFile(LPCSTR lpFileName, OFSTRUCT* lpReOpenBuff, UINT uStyle);
W16_API HFILE _lopen(LPCSTR lpPathName, short iReadWrite);
// An existing file of that name is cut to zero length.
W16_API HFILE _lcreat(LPCSTR lpPathName, short iAttribute);
W16_API UINT _lread(HFILE hFile, void* lpBuffer, UINT uBytes);
W16_API UINT _lwrite(HFILE hFile, const void* lpBuffer, UINT uBytes);
W16_API LONG _hread(HFILE hFile, void* lpBuffer, LONG lBytes);
W16_API LONG _hwrite(HFILE hFile, const void* lpBuffer, LONG lBytes);
W16_API LONG _llseek(HFILE hFile, LONG lOffset, short iOrigin);
W16_API HFILE _lclose(HFILE hFile);

W16_API UINT GetWindowsDirectory(LPSTR lpBuffer, UINT uSize);
W16_API UINT GetSystemDirectory(LPSTR lpBuffer, UINT uSize);

#define TF_FORCEDRIVE 0x80
// With `uUnique` 0 a free number is found and the file is created; otherwise only the name is
// built, with no check that it is unused.
W16_API short GetTempFileName(BYTE bDriveLetter, LPCSTR lpPrefixString, UINT uUnique,
                              LPSTR lpTempFileName);

#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
// Drives count from 0 (A:) here, unlike the calls of direct.h, which count from 1.
W16_API UINT GetDriveType(short nDrive);

W16_API short GetProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                               LPSTR lpReturnedString, short nSize);
W16_API UINT GetProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, short nDefault);
// A null `lpString` deletes the key, and a null `lpKeyName` deletes the whole section.
W16_API BOOL WriteProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString);
W16_API short GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                      LPSTR lpReturnedString, short nSize, LPCSTR lpFileName);
W16_API UINT GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, short nDefault,
                                  LPCSTR lpFileName);
W16_API BOOL WritePrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString,
                                       LPCSTR lpFileName);

W16_END_DECLS
