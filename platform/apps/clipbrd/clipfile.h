// Clipboard files (.CLP): the clipboard's formats saved one after another, as programs that
// read clipboard files expect them.
//
//   offset 0   WORD   file identifier 0xC350
//   offset 2   WORD   number of format entries
//   offset 4   entries of 89 bytes each:
//                WORD   format number
//                DWORD  length of the data block
//                DWORD  offset of the data block from the start of the file
//                char   format name[79], zero-terminated (empty for the standard formats)
//   then the data blocks, in the order of the entries.
//
// A memory format's block is the bytes of its global block; CF_BITMAP's is its 14-byte BITMAP
// (bmBits 0) followed by the bitmap's bits as GetBitmapBits gives them; CF_METAFILEPICT's is the
// 8-byte METAFILEPICT (mapping mode, x and y extents, a metafile word of 0) followed by the
// metafile's header and records; CF_PALETTE's is a LOGPALETTE of its entries.
#pragma once

#include <windows.h>

#define CLP_FILE_ID 0xC350
#define CLP_HEADER_SIZE 4
#define CLP_ENTRY_SIZE 89
#define CLP_NAME_SIZE 79
#define CLP_MAX_ENTRIES 64

// What writing and reading a clipboard file can end with.
#define CLP_OK 0
#define CLP_BUSY_WRITING 1
#define CLP_CANNOT_CREATE 2
#define CLP_WRITE_FAILED 3
#define CLP_CANNOT_OPEN 4
#define CLP_NOT_CLIPBOARD_FILE 5
#define CLP_BUSY_READING 6

// Writes the clipboard's contents to a new file at lpszPath and answers one of the codes above.
// The file is complete or absent: a failed write removes what was written.
WORD WriteClipboardFile(HWND hWnd, LPCSTR lpszPath);

// Puts the formats of the clipboard file at lpszPath on the clipboard, replacing its contents,
// and answers one of the codes above. A file that is not a clipboard file, or whose entries point
// outside it, changes nothing.
WORD ReadClipboardFile(HWND hWnd, LPCSTR lpszPath);

// Writes the clipboard's contents to a new file at lpszPath. The file is complete or absent:
// a failed write removes what was written. Shows its own message on failure.
BOOL SaveClipboardFile(HWND hWnd, LPCSTR lpszPath);

// Puts the formats of the clipboard file at lpszPath on the clipboard, replacing its contents.
// A file that is not a clipboard file, or whose entries point outside it, changes nothing.
BOOL LoadClipboardFile(HWND hWnd, LPCSTR lpszPath);
