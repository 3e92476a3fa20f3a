// The API's fonts and text, and its drawing primitives: lines, curves, closed shapes, pixels,
// flood fills, region fills and the rectangle fills (FillRect, FrameRect, InvertRect), which
// GDI draws for USER. Structures keep their Win16 layouts: LOGFONT is 50 bytes, TEXTMETRIC 31.
#pragma once

#include "w16/api_types.h"

// The terminating zero counts, so a face name has room for 31 characters.
#define LF_FACESIZE 32

#pragma pack(push, 1)
// Five shorts, eight bytes and the face name make 10 + 8 + 32 = 50 bytes. Callers and files share
// this layout, so a field added, widened or moved breaks them.
typedef struct tagLOGFONT {
    // Positive asks for a cell height, negative for a character height without the internal
    // leading, and 0 for a default. With 3 units of internal leading, -16 selects a font whose
    // tmHeight is 19.
    short lfHeight;
    short lfWidth;
    // Tenths of a degree, counterclockwise from the x axis: 900 runs the text straight up.
    short lfEscapement;
    short lfOrientation;
    short lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
} LOGFONT, *PLOGFONT, *NPLOGFONT, *LPLOGFONT;

// Eight shorts, nine bytes and three shorts make 16 + 9 + 6 = 31 bytes. The odd number of bytes
// puts tmOverhang at offset 25, so without the packing it would move to 26 and the size would grow
// to 32.
typedef struct tagTEXTMETRIC {
    // The sum of tmAscent and tmDescent. Internal leading lies inside it, while external leading
    // is extra space to add between rows.
    short tmHeight;
    short tmAscent;
    short tmDescent;
    short tmInternalLeading;
    short tmExternalLeading;
    short tmAveCharWidth;
    short tmMaxCharWidth;
    short tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    short tmOverhang;
    short tmDigitizedAspectX;
    short tmDigitizedAspectY;
} TEXTMETRIC, *PTEXTMETRIC, *NPTEXTMETRIC, *LPTEXTMETRIC;
#pragma pack(pop)

// Weights
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_ULTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_DEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_ULTRABOLD 800
#define FW_HEAVY 900
#define FW_BLACK 900

// Character sets
#define ANSI_CHARSET 0
// Not zero: a LOGFONT cleared to zeros asks for ANSI_CHARSET, not for this.
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define HANGEUL_CHARSET 129
#define CHINESEBIG5_CHARSET 136
#define OEM_CHARSET 255

// Precision, quality, pitch and family
#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7

#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2
// Parts the precision value from the flag bits above it: 0x12 & CLIP_MASK leaves 2,
// CLIP_STROKE_PRECIS.
#define CLIP_MASK 0x0F
#define CLIP_LH_ANGLES 0x10
#define CLIP_TT_ALWAYS 0x20
#define CLIP_EMBEDDED 0x80

#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2

#define DEFAULT_PITCH 0
// Shares its value with TMPF_FIXED_PITCH, whose set bit means the opposite, so tmPitchAndFamily
// must not be tested against this one.
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2

#define FF_DONTCARE 0x00
// Families sit in the high four bits and combine with a pitch by OR: VARIABLE_PITCH | FF_SWISS is
// 0x22.
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

// TEXTMETRIC's tmPitchAndFamily: the low bit set means a variable-pitch font.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

// Text output
#define ETO_GRAYED 0x0001
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains TA_RIGHT's bit, as TA_BASELINE (24) contains TA_BOTTOM's (8). Mask the whole group and
// compare: (align & 6) == TA_CENTER, since align & TA_RIGHT is nonzero for centred text too.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

// Flood fills
#define FLOODFILLBORDER 0
#define FLOODFILLSURFACE 1

W16_BEGIN_DECLS

// Fonts and text
W16_API HFONT CreateFont(short nHeight, short nWidth, short nEscapement, short nOrientation,
                         short fnWeight, BYTE fbItalic, BYTE fbUnderline, BYTE fbStrikeOut,
                         BYTE fbCharSet, BYTE fbOutputPrecision, BYTE fbClipPrecision,
                         BYTE fbQuality, BYTE fbPitchAndFamily, LPCSTR lpszFace);
W16_API HFONT CreateFontIndirect(const LOGFONT* lplf);
W16_API BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* lptm);
W16_API short GetTextFace(HDC hdc, short cbBuffer, LPSTR lpszFace);
// Packs the width into the low word and the height into the high word: 100 by 16 comes back as
// 0x00100064.
W16_API DWORD GetTextExtent(HDC hdc, LPCSTR lpszString, short cbString);
W16_API BOOL GetTextExtentPoint(HDC hdc, LPCSTR lpszString, short cbString, SIZE* lpSize);
// Both ends of the range are included, so the buffer needs uLastChar - uFirstChar + 1 entries: 95
// for characters 32 to 126.
W16_API BOOL GetCharWidth(HDC hdc, UINT uFirstChar, UINT uLastChar, LPINT lpnWidths);
W16_API BOOL TextOut(HDC hdc, short nXStart, short nYStart, LPCSTR lpszString, short cbString);
// lpDx, when given, holds one advance per character, cbString of them; NULL spaces the text by the
// font's own widths.
W16_API BOOL ExtTextOut(HDC hdc, short nXStart, short nYStart, UINT fuOptions, const RECT* lprc,
                        LPCSTR lpszString, UINT cbString, const short* lpDx);
W16_API short SetTextCharacterExtra(HDC hdc, short nCharExtra);
W16_API short GetTextCharacterExtra(HDC hdc);
// The extra space stays in force for later text and extents, so set it back to 0, 0 before
// measuring the next line.
W16_API short SetTextJustification(HDC hdc, short nBreakExtra, short nBreakCount);

// Lines and curves
W16_API DWORD MoveTo(HDC hdc, short x, short y);
// Starts at the current position, leaves the end point itself undrawn, and makes it the new
// current position.
W16_API BOOL LineTo(HDC hdc, short x, short y);
// Unlike LineTo, neither uses nor moves the current position.
W16_API BOOL Polyline(HDC hdc, const POINT* lppt, short cPoints);
W16_API BOOL Arc(HDC hdc, short nLeftRect, short nTopRect, short nRightRect, short nBottomRect,
                 short nXStartArc, short nYStartArc, short nXEndArc, short nYEndArc);

// Closed shapes
W16_API BOOL Polygon(HDC hdc, const POINT* lppt, short cPoints);
// lppt holds the points of the polygons one after another: counts of 3 and 4 take seven points,
// the second polygon starting at index 3.
W16_API BOOL PolyPolygon(HDC hdc, const POINT* lppt, const short* lpnPolyCounts, short cPolygons);
W16_API BOOL Rectangle(HDC hdc, short nLeftRect, short nTopRect, short nRightRect,
                       short nBottomRect);
W16_API BOOL RoundRect(HDC hdc, short nLeftRect, short nTopRect, short nRightRect,
                       short nBottomRect, short nWidth, short nHeight);
W16_API BOOL Ellipse(HDC hdc, short nLeftRect, short nTopRect, short nRightRect, short nBottomRect);
W16_API BOOL Pie(HDC hdc, short nLeftRect, short nTopRect, short nRightRect, short nBottomRect,
                 short nxStartArc, short nyStartArc, short nxEndArc, short nyEndArc);
W16_API BOOL Chord(HDC hdc, short nLeftRect, short nTopRect, short nRightRect, short nBottomRect,
                   short nXRadial1, short nYRadial1, short nXRadial2, short nYRadial2);

// Pixels and fills
W16_API COLORREF SetPixel(HDC hdc, short x, short y, COLORREF color);
W16_API COLORREF GetPixel(HDC hdc, short x, short y);
W16_API BOOL FloodFill(HDC hdc, short x, short y, COLORREF clrBorder);
W16_API BOOL ExtFloodFill(HDC hdc, short x, short y, COLORREF color, UINT fuFillType);
W16_API BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr);
W16_API BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, short nWidth, short nHeight);
W16_API BOOL InvertRgn(HDC hdc, HRGN hrgn);
W16_API BOOL PaintRgn(HDC hdc, HRGN hrgn);
// The right and bottom edges are left out: a rectangle from 0, 0 to 10, 10 fills pixels 0 to 9
// each way.
W16_API short FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr);
W16_API short FrameRect(HDC hdc, const RECT* lprc, HBRUSH hbr);
// Inverting the same rectangle a second time restores the pixels.
W16_API void InvertRect(HDC hdc, const RECT* lprc);

W16_END_DECLS
