// The API's device-independent bitmaps and their functions, icons as GDI draws them.
#pragma once

#include "w16/api_types.h"

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L

#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

#define CBM_INIT 0x04L

#pragma pack(push, 1)
typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD, *LPRGBQUAD;

typedef struct tagRGBTRIPLE {
    BYTE rgbtBlue;
    BYTE rgbtGreen;
    BYTE rgbtRed;
} RGBTRIPLE, *LPRGBTRIPLE;

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;

typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO, *PBITMAPINFO, *LPBITMAPINFO;

typedef struct tagBITMAPCOREHEADER {
    DWORD bcSize;
    WORD bcWidth;
    WORD bcHeight;
    WORD bcPlanes;
    WORD bcBitCount;
} BITMAPCOREHEADER, *PBITMAPCOREHEADER, *LPBITMAPCOREHEADER;

typedef struct tagBITMAPCOREINFO {
    BITMAPCOREHEADER bmciHeader;
    RGBTRIPLE bmciColors[1];
} BITMAPCOREINFO, *PBITMAPCOREINFO, *LPBITMAPCOREINFO;

typedef struct tagBITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
} BITMAPFILEHEADER, *PBITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(sizeof(BITMAPCOREHEADER) == 12, "BITMAPCOREHEADER is 12 bytes");
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");
static_assert(sizeof(RGBQUAD) == 4 && sizeof(RGBTRIPLE) == 3, "colour entries");
#endif

W16_BEGIN_DECLS

// Copies scan lines [start, start + lines) of the bitmap, counted from its bottom row, into
// `bits` in the DIB format that `info` asks for. With `bits` NULL it only completes the header
// (biSizeImage, biClrUsed) and the colour table. Returns the number of lines, 0 on failure.
W16_API short GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits,
                        BITMAPINFO* info, UINT usage);
W16_API short SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPCVOID bits,
                        const BITMAPINFO* info, UINT usage);
W16_API short SetDIBitsToDevice(HDC hdc, short x, short y, short cx, short cy, short x_src,
                                short y_src, UINT start_scan, UINT scan_lines, LPCVOID bits,
                                const BITMAPINFO* info, UINT usage);
W16_API short StretchDIBits(HDC hdc, short x, short y, short cx, short cy, short x_src, short y_src,
                            short cx_src, short cy_src, LPCVOID bits, const BITMAPINFO* info,
                            UINT usage, DWORD rop);
W16_API HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, LPCVOID bits,
                               const BITMAPINFO* info, UINT usage);

// Icons and cursors: the AND mask and XOR bits are in the device bitmap layout (rows top
// first, each padded to a 16-bit word), as CreateBitmap takes them.
W16_API HICON CreateIcon(HINSTANCE instance, short width, short height, BYTE planes,
                         BYTE bits_pixel, LPCVOID and_bits, LPCVOID xor_bits);
W16_API BOOL DestroyIcon(HICON icon);
W16_API BOOL DrawIcon(HDC hdc, short x, short y, HICON icon);
W16_API HCURSOR CreateCursor(HINSTANCE instance, short x_hot, short y_hot, short width,
                             short height, LPCVOID and_bits, LPCVOID xor_bits);
W16_API BOOL DestroyCursor(HCURSOR cursor);

W16_END_DECLS
