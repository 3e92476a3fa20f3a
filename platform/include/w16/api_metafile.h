// The API's metafiles: recording contexts, memory and disk metafiles, their bytes, and playing
// them back. A metafile is an 18-byte METAHEADER followed by records, each of its size in words,
// its function number and its parameters (in the reverse order of the call's arguments), ended
// by a META_EOF record of three words.
#pragma once

#include "w16/api_types.h"

#define MEMORYMETAFILE 1
#define DISKMETAFILE 2

// Record function numbers: the low byte names the call, the high byte is its usual parameter
// count.
#define META_EOF 0x0000
#define META_SETBKCOLOR 0x0201
#define META_SETBKMODE 0x0102
#define META_SETMAPMODE 0x0103
#define META_SETROP2 0x0104
#define META_SETRELABS 0x0105
#define META_SETPOLYFILLMODE 0x0106
#define META_SETSTRETCHBLTMODE 0x0107
#define META_SETTEXTCHAREXTRA 0x0108
#define META_SETTEXTCOLOR 0x0209
#define META_SETTEXTJUSTIFICATION 0x020A
#define META_SETWINDOWORG 0x020B
#define META_SETWINDOWEXT 0x020C
#define META_SETVIEWPORTORG 0x020D
#define META_SETVIEWPORTEXT 0x020E
#define META_OFFSETWINDOWORG 0x020F
#define META_SCALEWINDOWEXT 0x0410
#define META_OFFSETVIEWPORTORG 0x0211
#define META_SCALEVIEWPORTEXT 0x0412
#define META_LINETO 0x0213
#define META_MOVETO 0x0214
#define META_EXCLUDECLIPRECT 0x0415
#define META_INTERSECTCLIPRECT 0x0416
#define META_ARC 0x0817
#define META_ELLIPSE 0x0418
#define META_FLOODFILL 0x0419
#define META_PIE 0x081A
#define META_RECTANGLE 0x041B
#define META_ROUNDRECT 0x061C
#define META_PATBLT 0x061D
#define META_SAVEDC 0x001E
#define META_SETPIXEL 0x041F
#define META_OFFSETCLIPRGN 0x0220
#define META_TEXTOUT 0x0521
#define META_BITBLT 0x0922
#define META_STRETCHBLT 0x0B23
#define META_POLYGON 0x0324
#define META_POLYLINE 0x0325
#define META_ESCAPE 0x0626
#define META_RESTOREDC 0x0127
#define META_FILLREGION 0x0228
#define META_FRAMEREGION 0x0429
#define META_INVERTREGION 0x012A
#define META_PAINTREGION 0x012B
#define META_SELECTCLIPREGION 0x012C
#define META_SELECTOBJECT 0x012D
#define META_SETTEXTALIGN 0x012E
#define META_DRAWTEXT 0x062F
#define META_CHORD 0x0830
#define META_SETMAPPERFLAGS 0x0231
#define META_EXTTEXTOUT 0x0A32
#define META_SETDIBTODEV 0x0D33
#define META_SELECTPALETTE 0x0234
#define META_REALIZEPALETTE 0x0035
#define META_ANIMATEPALETTE 0x0436
#define META_SETPALENTRIES 0x0037
#define META_POLYPOLYGON 0x0538
#define META_RESIZEPALETTE 0x0139
#define META_DIBBITBLT 0x0940
#define META_DIBSTRETCHBLT 0x0B41
#define META_DIBCREATEPATTERNBRUSH 0x0142
#define META_STRETCHDIB 0x0F43
#define META_EXTFLOODFILL 0x0548
#define META_DELETEOBJECT 0x01F0
#define META_CREATEPALETTE 0x00F7
#define META_CREATEPATTERNBRUSH 0x01F9
#define META_CREATEPENINDIRECT 0x02FA
#define META_CREATEFONTINDIRECT 0x02FB
#define META_CREATEBRUSHINDIRECT 0x02FC
#define META_CREATEREGION 0x06FF

#pragma pack(push, 1)
typedef struct tagMETAHEADER {
    WORD mtType;
    WORD mtHeaderSize;
    WORD mtVersion;
    DWORD mtSize;
    WORD mtNoObjects;
    DWORD mtMaxRecord;
    WORD mtNoParameters;
} METAHEADER, *LPMETAHEADER;

typedef struct tagMETARECORD {
    DWORD rdSize;
    WORD rdFunction;
    WORD rdParm[1];
} METARECORD, *LPMETARECORD;

// The objects a metafile's records made, by slot; 0 is a free slot.
typedef struct tagHANDLETABLE {
    HGDIOBJ objectHandle[1];
} HANDLETABLE, *LPHANDLETABLE;

typedef struct tagMETAFILEPICT {
    short mm;
    short xExt;
    short yExt;
    HMETAFILE hMF;
} METAFILEPICT, *LPMETAFILEPICT;
#pragma pack(pop)

// Called by EnumMetaFile with each record (a copy) and the table of objects made so far;
// nonzero goes on, 0 stops.
typedef short (*MFENUMPROCPTR)(HDC hdc, HANDLETABLE* table, METARECORD* record, short objects,
                               LPARAM data);

W16_BEGIN_DECLS

W16_API HDC CreateMetaFile(LPCSTR lpszFile);
W16_API HMETAFILE CloseMetaFile(HDC hdc);
W16_API HMETAFILE GetMetaFile(LPCSTR lpszFile);
W16_API HMETAFILE SetMetaFileBits(HGLOBAL hmem);
W16_API HGLOBAL GetMetaFileBits(HMETAFILE hmf);
W16_API HMETAFILE CopyMetaFile(HMETAFILE hmf, LPCSTR lpszFile);
W16_API BOOL DeleteMetaFile(HMETAFILE hmf);
W16_API BOOL PlayMetaFile(HDC hdc, HMETAFILE hmf);
W16_API void PlayMetaFileRecord(HDC hdc, HANDLETABLE* table, METARECORD* record, UINT objects);
W16_API BOOL EnumMetaFile(HDC hdc, HMETAFILE hmf, MFENUMPROCPTR proc, LPARAM data);

W16_END_DECLS
