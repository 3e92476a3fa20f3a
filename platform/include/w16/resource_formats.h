// The binary layouts of compiled resources, as rescomp writes them into a module and as USER, GDI
// and the kernel read them back. All of them are the Win16 layouts: little-endian, packed, with
// 8-bit ANSI strings ending in a zero byte. A reader never trusts a length or count here: it
// checks each against the bytes the resource really has.
//
// RT_BITMAP (2): a packed DIB without the file header: a 40-byte BITMAPINFOHEADER, the colour
//   table (RGBQUAD entries), then the pixel rows, bottom row first, each padded to 4 bytes.
//   Bit counts 1, 4, 8 and 24; biCompression BI_RGB, or BI_RLE8 for 8-bit pictures (biSizeImage
//   then gives the length of the encoded bits).
//
// RT_ICON (3): one image in the layout of an icon file's image: a BITMAPINFOHEADER whose
//   biHeight is twice the icon's height, the colour table, the XOR bits (biBitCount per pixel,
//   rows padded to 4 bytes), then the AND mask (1 bit per pixel, rows padded to 4 bytes), both
//   bottom row first. Where the AND bit is 1 the screen shows through (XOR 0) or is inverted
//   (XOR all ones); where it is 0 the XOR colour is drawn. The platform's icons are 32 x 32 with
//   16 colours.
//
// RT_CURSOR (1): a W16CursorHotSpot, then an image as for RT_ICON, monochrome (1 bit per pixel,
//   a two-entry colour table: black, white). The platform's cursors are 32 x 32.
//
// RT_DIALOG (5): a W16DialogHeader, then three strings: the menu (an empty string for none, or
//   0xFF and a WORD id), the class (empty for the dialog class) and the caption. When the style
//   has DS_SETFONT (0x40) a WORD point size and the face name follow. Then, per item, a
//   W16DialogItemHeader, the class (one byte, W16_DIALOG_CLASS_BUTTON to _COMBOBOX, or a
//   class-name string whose first byte is below 0x80), the text (a string, or 0xFF and a WORD
//   resource id), and a BYTE count of creation bytes followed by that many bytes.
//
// RT_STRING (6): string-table blocks. The strings with ids 16 * (n - 1) to 16 * (n - 1) + 15 make
//   up the block named by the integer n; the block holds exactly 16 entries, each a length BYTE
//   and that many characters (no zero), an absent string having length 0.
//
// RT_VERSION (16): the version block, a tree of nodes. Each node is a W16VersionNodeHeader (the
//   byte length of the whole node with its children, the byte length of its value), its key as
//   a zero-terminated string, padding to a multiple of 4 bytes from the node's start, the value,
//   padding to 4 again, then the child nodes. The root's key is "VS_VERSION_INFO" and its value a
//   W16FixedFileInfo. Its children are "StringFileInfo", holding one node per language and code
//   page (the key in hex, "040904E4"), whose children are the strings (FileDescription,
//   FileVersion, ProductName, ...: the value is a zero-terminated ANSI string, cbValue counting
//   the zero), and "VarFileInfo" with "Translation" (a WORD language, a WORD code page).
#pragma once

#include "w16/api_types.h"

#pragma pack(push, 1)

typedef struct W16CursorHotSpot {
    WORD x;
    WORD y;
} W16CursorHotSpot;

typedef struct W16DialogHeader {
    DWORD style;
    BYTE item_count;
    WORD x;
    WORD y;
    WORD cx;
    WORD cy;
} W16DialogHeader;

typedef struct W16DialogItemHeader {
    WORD x;
    WORD y;
    WORD cx;
    WORD cy;
    WORD id;
    DWORD style;
} W16DialogItemHeader;

typedef struct W16VersionNodeHeader {
    WORD cbNode;
    WORD cbValue;
} W16VersionNodeHeader;

typedef struct W16FixedFileInfo {
    DWORD dwSignature; // W16_VERSION_SIGNATURE
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
} W16FixedFileInfo;

#pragma pack(pop)

#define W16_DIALOG_CLASS_BUTTON 0x80
#define W16_DIALOG_CLASS_EDIT 0x81
#define W16_DIALOG_CLASS_STATIC 0x82
#define W16_DIALOG_CLASS_LISTBOX 0x83
#define W16_DIALOG_CLASS_SCROLLBAR 0x84
#define W16_DIALOG_CLASS_COMBOBOX 0x85

// A menu, class or item text given by id instead of a string starts with this byte.
#define W16_RESOURCE_ORDINAL_MARK 0xFF

#define W16_VERSION_SIGNATURE 0xFEEF04BDu
#define W16_VERSION_STRUC_VERSION 0x00010000u
// dwFileOS for 16-bit Windows on DOS, and the file types of programs, libraries and drivers.
#define W16_VERSION_OS_DOS_WINDOWS16 0x00010001u
#define W16_VERSION_FILETYPE_APP 1u
#define W16_VERSION_FILETYPE_DLL 2u
#define W16_VERSION_FILETYPE_DRV 3u

#define W16_STRINGS_PER_BLOCK 16
