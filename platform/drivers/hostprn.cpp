// HOSTPRN: a printer of the host's print server. Each device is the destination its port is
// connected to (or, on a port connected to nothing, the destination of its own name), described
// from what the destination says it can print: its papers with the margins it cannot print on,
// its resolutions, colour, two-sided printing, copies, and where a new device starts. A
// destination that cannot be asked is a plain printer: Letter, A4 and Legal at 300 dpi.
#include "printer_driver.h"

#include <w16/api_hostprint.h>

#define MAX_DEVICES 8
#define PORT_SIZE 16
#define RESOLUTION_NAME_SIZE 24

namespace {

// One device's printer. The model points into the arrays beside it, so it stays valid for as
// long as the slot holds that device.
struct HostModel {
    char szDevice[CCHDEVICENAME];
    char szPort[PORT_SIZE];
    PrinterModel model;
    PrinterPaper papers[HP_MAXPAPERS];
    char paperNames[HP_MAXPAPERS][HP_NAMESIZE];
    PrinterResolution resolutions[HP_MAXRESOLUTIONS];
    char resolutionNames[HP_MAXRESOLUTIONS][RESOLUTION_NAME_SIZE];
};

const PrinterSource kSources[] = {
    {DMBIN_AUTO, "Auto Select"},
};
const W16Export kExports[] = {PRINTER_DRIVER_EXPORTS};

HostModel Models[MAX_DEVICES];
short NextModel;
HOSTPRINTER Printer;

short Printable(short size, short before, short after, short dpi) {
    long pixels = ((long)size - before - after) * dpi / 254;
    return (short)(pixels < 1 ? 1 : pixels);
}

void DescribeModel(HostModel* host) {
    PrinterModel* m = &host->model;
    const HOSTRESOLUTION* base = &Printer.resolutions[0];
    short i;

    for (i = 0; i < (short)Printer.wPapers; i++) {
        const HOSTPAPER* paper = &Printer.papers[i];
        PrinterPaper* out = &host->papers[i];
        lstrcpyn(host->paperNames[i], paper->szName, HP_NAMESIZE);
        out->id = paper->nPaper;
        out->name = host->paperNames[i];
        out->width = paper->nWidth;
        out->length = paper->nLength;
        out->cxPrintable = Printable(paper->nWidth, paper->nLeft, paper->nRight, base->xDpi);
        out->cyPrintable = Printable(paper->nLength, paper->nTop, paper->nBottom, base->yDpi);
    }
    for (i = 0; i < (short)Printer.wResolutions; i++) {
        const HOSTRESOLUTION* r = &Printer.resolutions[i];
        PrinterResolution* out = &host->resolutions[i];
        if (r->xDpi == r->yDpi)
            wsprintf(host->resolutionNames[i], "%d dpi", r->xDpi);
        else
            wsprintf(host->resolutionNames[i], "%d x %d dpi", r->xDpi, r->yDpi);
        out->quality = r->nQuality;
        out->xDpi = r->xDpi;
        out->yDpi = r->yDpi;
        out->name = host->resolutionNames[i];
    }
    m->module = "HOSTPRN";
    m->driverVersion = 0x0100;
    m->papers = host->papers;
    m->paperCount = Printer.wPapers;
    m->resolutions = host->resolutions;
    m->resolutionCount = Printer.wResolutions;
    m->sources = kSources;
    m->sourceCount = W16_COUNTOF(kSources);
    m->color = Printer.bColor;
    m->duplex = Printer.bDuplex;
    m->cyBand = 0;
    m->maxCopies = Printer.nMaxCopies;
    m->defaultPaper = (short)Printer.wDefaultPaper;
    m->defaultResolution = (short)Printer.wDefaultResolution;
    m->defaultColor = Printer.bColorDefault ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    m->defaultDuplex = Printer.nDuplexDefault;
    m->defaultCopies = Printer.nCopiesDefault;
    m->defaultOrientation = Printer.nOrientationDefault;
}

HostModel* FindModel(LPCSTR lpszDevice, LPCSTR lpszPort) {
    short i;

    for (i = 0; i < MAX_DEVICES; i++)
        if (Models[i].model.paperCount && lstrcmpi(Models[i].szDevice, lpszDevice) == 0 &&
            (!lpszPort || lstrcmpi(Models[i].szPort, lpszPort) == 0))
            return &Models[i];
    return NULL;
}

} // namespace

const PrinterModel& DriverModel(LPCSTR lpszDevice, LPCSTR lpszPort) {
    LPCSTR lpszName = lpszDevice ? lpszDevice : "";
    LPCSTR lpszWhere = lpszPort ? lpszPort : "";
    HostModel* host = FindModel(lpszName, lpszWhere);

    if (!host) {
        host = &Models[NextModel];
        NextModel = (short)((NextModel + 1) % MAX_DEVICES);
        lstrcpyn(host->szDevice, lpszName, CCHDEVICENAME);
        lstrcpyn(host->szPort, lpszWhere, PORT_SIZE);
    }
    // The platform keeps the destination's answer for a while, so this is asked every time:
    // a printer whose papers change is seen at the next call.
    GetHostPrinter(lpszDevice, lpszPort, &Printer);
    DescribeModel(host);
    return host->model;
}

const PrinterModel& DriverModelOf(LPCDEVMODE lpSettings) {
    char szDevice[CCHDEVICENAME];
    char szEntry[80];
    LPSTR lpPort, lpEnd;
    HostModel* host;

    if (!lpSettings || !lpSettings->dmDeviceName[0])
        return DriverModel(NULL, NULL);
    lstrcpyn(szDevice, lpSettings->dmDeviceName, CCHDEVICENAME);
    host = FindModel(szDevice, NULL);
    if (host)
        return host->model;
    // A device not seen yet: its port is the first that [devices] names for it.
    GetProfileString("devices", szDevice, "", szEntry, sizeof(szEntry));
    for (lpPort = szEntry; *lpPort && *lpPort != ','; lpPort++)
        ;
    if (*lpPort == ',')
        lpPort++;
    for (lpEnd = lpPort; *lpEnd && *lpEnd != ','; lpEnd++)
        ;
    *lpEnd = '\0';
    return DriverModel(szDevice, lpPort);
}

W16_MODULE_DEFINITION(.kind = W16_MODULE_DRIVER, .name = "HOSTPRN",
                      .description = "Host printer driver", .heap_size = 2048, .exports = kExports,
                      .export_count = W16_COUNTOF(kExports), .library_entry = DriverEntry)
