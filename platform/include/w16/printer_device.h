// What a printer driver tells GDI about the page it prints for a given set of settings: the
// printable area and the paper in device pixels, the resolution, colour, and how it bands.
// Every printer driver exports W16_PRINTER_GEOMETRY_EXPORT beside ExtDeviceMode; GDI calls it
// with the settings that ExtDeviceMode answered, so the driver alone decides its pages.
#pragma once

#include "w16/api_print.h"

#define W16_PRINTER_GEOMETRY_EXPORT "PrinterGeometry"

#pragma pack(push, 1)
typedef struct W16PRINTERGEOMETRY {
    short cxPage; // the printable area (HORZRES, VERTRES), orientation applied
    short cyPage;
    short cxPaper; // the whole sheet (GETPHYSPAGESIZE)
    short cyPaper;
    short xOffset; // where the printable area starts on the sheet (GETPRINTINGOFFSET)
    short yOffset;
    short xDpi;
    short yDpi;
    short fColor;    // pages are drawn in 24-bit colour; else monochrome
    short cyBand;    // rows of one graphics band; 0 when the driver does not band
    short fTextBand; // banding starts with one band of the whole page for text
} W16PRINTERGEOMETRY;
#pragma pack(pop)

typedef BOOL (*W16PRINTERGEOMETRYPTR)(LPCDEVMODE lpSettings, W16PRINTERGEOMETRY* lpGeometry);
