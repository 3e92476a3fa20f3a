// The host's printers as the platform reaches them, for the host printer driver (HOSTPRN) and
// the Control Panel: the destinations of the session's print server, the connections that send
// a port's jobs to one ("cups:Office"), and what a destination can print, in the printer API's
// terms (DMPAPER_, DMRES_ and DMDUP_ values, sizes in tenths of a millimetre).
//
// Asking the print server takes time: the calling task gives way until it has answered, and
// what a destination can print is kept for a while, so repeated calls are quick.
#pragma once

#include "w16/api_types.h"

#define HP_MAXPAPERS 40
#define HP_MAXRESOLUTIONS 8
#define HP_NAMESIZE 64
#define HP_CONNECTIONSIZE 208

// printer-state, as the print server reports it.
#define HPS_IDLE 3
#define HPS_PROCESSING 4
#define HPS_STOPPED 5

#pragma pack(push, 1)
typedef struct tagHOSTPAPER {
    short nPaper; // a DMPAPER_ value, or DMPAPER_USER and up for a paper that has none
    short nWidth; // the sheet, portrait
    short nLength;
    short nLeft; // the margins the printer cannot print on
    short nTop;
    short nRight;
    short nBottom;
    char szName[HP_NAMESIZE];
} HOSTPAPER;

typedef struct tagHOSTRESOLUTION {
    short nQuality; // the DMRES_ value (or dots per inch) that names it in dmPrintQuality
    short xDpi;
    short yDpi;
} HOSTRESOLUTION;

typedef struct tagHOSTPRINTER {
    char szConnection[HP_CONNECTIONSIZE]; // "cups:Office"
    char szModel[HP_NAMESIZE];            // its make and model, or ""
    BOOL bKnown; // FALSE: the destination could not be asked; a plain printer is described
    WORD wState; // HPS_
    BOOL bAccepting;
    WORD wPapers; // the first wPapers of papers, in the printer's order
    WORD wDefaultPaper;
    HOSTPAPER papers[HP_MAXPAPERS];
    WORD wResolutions; // highest first
    WORD wDefaultResolution;
    HOSTRESOLUTION resolutions[HP_MAXRESOLUTIONS];
    BOOL bColor;
    BOOL bColorDefault;
    BOOL bDuplex;
    short nDuplexDefault; // DMDUP_
    short nMaxCopies;
    short nCopiesDefault;
    short nOrientationDefault; // DMORIENT_
} HOSTPRINTER;
#pragma pack(pop)

W16_BEGIN_DECLS

// The print server's destinations as connections ("cups:Office"), each ended by a zero and the
// list by another; answers how many fit into the buffer. None when the server cannot be asked.
W16_API WORD GetHostPrinters(LPSTR lpBuffer, WORD cbBuffer);
// A port's connection into the buffer ("" for none); answers its length.
W16_API WORD GetPortConnection(LPCSTR lpszPort, LPSTR lpBuffer, WORD cbBuffer);
// Connects a port (LPTn:, COMn:) to a destination, or disconnects it with NULL or "", in the
// session's settings. FALSE for another port or a text that names no destination.
W16_API BOOL SetPortConnection(LPCSTR lpszPort, LPCSTR lpszConnection);
// What the destination of a printer prints: its port's connection, or else the destination of
// the printer's own name. TRUE when the destination answered (now or a little earlier); FALSE
// when it could not be asked, with a plain printer described (bKnown FALSE).
W16_API BOOL GetHostPrinter(LPCSTR lpszDevice, LPCSTR lpszPort, HOSTPRINTER* lpPrinter);

W16_END_DECLS
