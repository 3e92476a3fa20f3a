// The API's GDI: objects, device contexts, bitmaps, raster operations, palettes, regions and
// mapping modes. Structures keep their Win16 layouts (BITMAP is 14 bytes, LOGPEN 10, LOGBRUSH 8).
#pragma once

#include "w16/api_types.h"

// Structures
#pragma pack(push, 1)
typedef struct tagBITMAP {
    short bmType;
    short bmWidth;
    short bmHeight;
    // Rows are padded to whole 16-bit words, so this is even: a monochrome row of 17 pixels takes
    // 4 bytes, not 3.
    short bmWidthBytes;
    BYTE bmPlanes;
    BYTE bmBitsPixel;
    // A 32-bit slot, as in the Win16 structure: it cannot hold a host pointer, so GetObject
    // stores 0 and CreateBitmapIndirect makes the bitmap without initial bits.
    DWORD bmBits;
} BITMAP, *PBITMAP, *NPBITMAP, *LPBITMAP;

// Only the x of `lopnWidth` is the pen's width; y is ignored. The POINT still has to stay, as it
// makes up 4 of the 10 bytes.
typedef struct tagLOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
} LOGPEN, *PLOGPEN, *NPLOGPEN, *LPLOGPEN;

// The packing matters here: without it the 32-bit colour would be moved to offset 4 and the
// structure would grow from 8 to 12 bytes.
typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    // Read by style: an HS_ value for BS_HATCHED, a bitmap handle for BS_PATTERN, ignored for
    // BS_SOLID and BS_NULL.
    short lbHatch;
} LOGBRUSH, *PLOGBRUSH, *NPLOGBRUSH, *LPLOGBRUSH;

typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY, *PPALETTEENTRY, *LPPALETTEENTRY;

typedef struct tagLOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    // The first of `palNumEntries` entries that follow in the same block. The structure holds 8
    // bytes with one entry, so a palette of 16 needs 8 + 15 * 4 = 68 bytes.
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *PLOGPALETTE, *NPLOGPALETTE, *LPLOGPALETTE;
#pragma pack(pop)

// Stock objects
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16

// Pens and brushes
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5

#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// Palettes
#define PC_RESERVED 0x01
// The low word of such an entry is an index into the hardware palette, not a colour.
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04
#define SYSPAL_ERROR 0
#define SYSPAL_STATIC 1
#define SYSPAL_NOSTATIC 2

// Device capabilities
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
// Colour depth is PLANES times BITSPIXEL: 4 planes of 1 bit make 4 bits a pixel, or 16 colours.
// Neither value alone is enough.
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
// This index and the two after it mean something only when RASTERCAPS has RC_PALETTE.
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108

#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA 3
#define DT_CHARSTREAM 4
#define DT_METAFILE 5
#define DT_DISPFILE 6

#define CP_NONE 0
#define CP_RECTANGLE 1

#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_BIGFONT 0x0400
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000

// Drawing state
#define TRANSPARENT 1
#define OPAQUE 2

// Each code less one is a truth table, with the pen as binary 1100 and the destination as 1010.
// R2_XORPEN: 7 - 1 = 6 = 0110, their exclusive or; R2_COPYPEN: 13 - 1 = 12 = 1100, the pen itself.
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR

#define ALTERNATE 1
#define WINDING 2

#define MM_TEXT 1
// In the modes from here to MM_TWIPS y grows upwards, so visible points below the origin have a
// negative y; in MM_TEXT it grows downwards.
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

// Raster operations (ternary codes of the common operations)
#define SRCCOPY 0x00CC0020L
// The third byte is the truth table of the operation, with pattern 0xF0, source 0xCC and
// destination 0xAA. SRCPAINT is 0xCC | 0xAA = 0xEE, PATINVERT is 0xF0 ^ 0xAA = 0x5A. A code whose
// table does not depend on the source needs no source context.
#define SRCPAINT 0x00EE0086L
#define SRCAND 0x008800C6L
#define SRCINVERT 0x00660046L
#define SRCERASE 0x00440328L
#define NOTSRCCOPY 0x00330008L
#define NOTSRCERASE 0x001100A6L
#define MERGECOPY 0x00C000CAL
#define MERGEPAINT 0x00BB0226L
#define PATCOPY 0x00F00021L
#define PATPAINT 0x00FB0A09L
#define PATINVERT 0x005A0049L
#define DSTINVERT 0x00550009L
#define BLACKNESS 0x00000042L
#define WHITENESS 0x00FF0062L

// Regions
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
// These are modes for CombineRgn, while the values above are results of region calls; the numbers
// overlap, so 1 is RGN_AND as an argument but NULLREGION as an answer.
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

#define CLR_INVALID 0xFFFFFFFFL

W16_BEGIN_DECLS

// Device contexts
W16_API HDC CreateDC(LPCSTR lpszDriver, LPCSTR lpszDevice, LPCSTR lpszOutput,
                     const void* lpvInitData);
W16_API HDC CreateIC(LPCSTR lpszDriver, LPCSTR lpszDevice, LPCSTR lpszOutput,
                     const void* lpvInitData);
// A new memory context holds a monochrome bitmap of one pixel, so a bitmap has to be selected
// before drawing shows anything useful.
W16_API HDC CreateCompatibleDC(HDC hdc);
W16_API BOOL DeleteDC(HDC hdc);
W16_API short GetDeviceCaps(HDC hdc, short nIndex);
W16_API short SaveDC(HDC hdc);
// -1 restores the latest saved state. Restoring an older one also drops the states saved after it.
W16_API BOOL RestoreDC(HDC hdc, short nSavedDC);
W16_API DWORD GetDCOrg(HDC hdc);

W16_API COLORREF SetTextColor(HDC hdc, COLORREF color);
W16_API COLORREF GetTextColor(HDC hdc);
W16_API COLORREF SetBkColor(HDC hdc, COLORREF color);
W16_API COLORREF GetBkColor(HDC hdc);
W16_API short SetBkMode(HDC hdc, short mode);
W16_API short GetBkMode(HDC hdc);
W16_API short SetROP2(HDC hdc, short rop2);
W16_API short GetROP2(HDC hdc);
W16_API short SetStretchBltMode(HDC hdc, short mode);
W16_API short GetStretchBltMode(HDC hdc);
W16_API short SetPolyFillMode(HDC hdc, short mode);
W16_API short GetPolyFillMode(HDC hdc);
W16_API UINT SetTextAlign(HDC hdc, UINT flags);
W16_API UINT GetTextAlign(HDC hdc);
W16_API DWORD SetBrushOrg(HDC hdc, short x, short y);
W16_API DWORD GetBrushOrg(HDC hdc);
W16_API DWORD GetCurrentPosition(HDC hdc);

// Mapping modes
W16_API short SetMapMode(HDC hdc, short mode);
W16_API short GetMapMode(HDC hdc);
W16_API DWORD SetWindowOrg(HDC hdc, short x, short y);
// Has an effect only in MM_ISOTROPIC and MM_ANISOTROPIC. In MM_ISOTROPIC set it before the
// viewport extent, which is then adjusted to keep both axes to the same scale.
W16_API DWORD SetWindowExt(HDC hdc, short x, short y);
W16_API DWORD SetViewportOrg(HDC hdc, short x, short y);
W16_API DWORD SetViewportExt(HDC hdc, short x, short y);
W16_API DWORD OffsetWindowOrg(HDC hdc, short dx, short dy);
W16_API DWORD OffsetViewportOrg(HDC hdc, short dx, short dy);
W16_API DWORD ScaleWindowExt(HDC hdc, short xNum, short xDenom, short yNum, short yDenom);
W16_API DWORD ScaleViewportExt(HDC hdc, short xNum, short xDenom, short yNum, short yDenom);
W16_API DWORD GetWindowOrg(HDC hdc);
W16_API DWORD GetWindowExt(HDC hdc);
W16_API DWORD GetViewportOrg(HDC hdc);
W16_API DWORD GetViewportExt(HDC hdc);
W16_API BOOL LPtoDP(HDC hdc, LPPOINT points, short count);
W16_API BOOL DPtoLP(HDC hdc, LPPOINT points, short count);

// Objects
W16_API HGDIOBJ GetStockObject(short index);
// Returns the object selected before, which the caller keeps and selects again before deleting its
// own. For a region the answer is a region type, not a handle.
W16_API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
// The object must not be selected in a device context at this time. Deleting a pattern brush
// leaves its bitmap, which has to be deleted separately.
W16_API BOOL DeleteObject(HGDIOBJ obj);
W16_API short GetObject(HGDIOBJ obj, short size, void* out);
W16_API BOOL UnrealizeObject(HGDIOBJ obj);
W16_API BOOL IsGDIObject(HGDIOBJ obj);

W16_API HPEN CreatePen(short style, short width, COLORREF color);
W16_API HPEN CreatePenIndirect(const LOGPEN* logpen);
W16_API HBRUSH CreateSolidBrush(COLORREF color);
W16_API HBRUSH CreateHatchBrush(short hatch, COLORREF color);
W16_API HBRUSH CreatePatternBrush(HBITMAP bitmap);
W16_API HBRUSH CreateBrushIndirect(const LOGBRUSH* logbrush);

// Bitmaps
W16_API HBITMAP CreateBitmap(short width, short height, UINT planes, UINT bitsPixel,
                             const void* bits);
W16_API HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
// Takes its format from what `hdc` has selected, so a fresh memory context gives a monochrome
// bitmap; pass the screen's context to get colour.
W16_API HBITMAP CreateCompatibleBitmap(HDC hdc, short width, short height);
W16_API HBITMAP CreateDiscardableBitmap(HDC hdc, short width, short height);
W16_API LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits);
W16_API LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits);
W16_API DWORD SetBitmapDimension(HBITMAP bitmap, short x, short y);
W16_API DWORD GetBitmapDimension(HBITMAP bitmap);

// Raster operations
W16_API BOOL BitBlt(HDC hdcDest, short x, short y, short width, short height, HDC hdcSrc,
                    short xSrc, short ySrc, DWORD rop);
W16_API BOOL PatBlt(HDC hdc, short x, short y, short width, short height, DWORD rop);
W16_API BOOL StretchBlt(HDC hdcDest, short x, short y, short width, short height, HDC hdcSrc,
                        short xSrc, short ySrc, short widthSrc, short heightSrc, DWORD rop);

// Colours and palettes
W16_API COLORREF GetNearestColor(HDC hdc, COLORREF color);
W16_API HPALETTE CreatePalette(const LOGPALETTE* logpalette);
W16_API UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
W16_API UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count,
                               const PALETTEENTRY* entries);
W16_API void AnimatePalette(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
W16_API BOOL ResizePalette(HPALETTE palette, UINT count);
W16_API UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
// Only selects: RealizePalette has to follow before the colours are mapped to the device, and the
// returned palette should be selected again before this one is deleted.
W16_API HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL forceBackground);
W16_API UINT RealizePalette(HDC hdc);
W16_API UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, PALETTEENTRY* entries);
W16_API UINT GetSystemPaletteUse(HDC hdc);
W16_API UINT SetSystemPaletteUse(HDC hdc, UINT use);
W16_API short UpdateColors(HDC hdc);

// Regions and clipping
W16_API HRGN CreateRectRgn(short left, short top, short right, short bottom);
W16_API HRGN CreateRectRgnIndirect(const RECT* rect);
// `dest` must already be a valid region, as its contents are replaced and no new handle is made;
// it may be one of the sources.
W16_API short CombineRgn(HRGN dest, HRGN src1, HRGN src2, short mode);
W16_API void SetRectRgn(HRGN region, short left, short top, short right, short bottom);
W16_API short OffsetRgn(HRGN region, short dx, short dy);
W16_API BOOL PtInRegion(HRGN region, short x, short y);
W16_API BOOL RectInRegion(HRGN region, const RECT* rect);
W16_API short GetRgnBox(HRGN region, RECT* rect);
W16_API BOOL EqualRgn(HRGN region1, HRGN region2);
// Works on a copy, so the region can be deleted afterwards. Its coordinates are device units,
// whereas IntersectClipRect and ExcludeClipRect take logical ones. A null region removes the
// clipping.
W16_API short SelectClipRgn(HDC hdc, HRGN region);
W16_API short IntersectClipRect(HDC hdc, short left, short top, short right, short bottom);
W16_API short ExcludeClipRect(HDC hdc, short left, short top, short right, short bottom);
W16_API short OffsetClipRgn(HDC hdc, short dx, short dy);
W16_API short GetClipBox(HDC hdc, RECT* rect);
W16_API BOOL PtVisible(HDC hdc, short x, short y);
W16_API BOOL RectVisible(HDC hdc, const RECT* rect);

W16_END_DECLS
