// The shared body of the platform's printer drivers. Each driver module describes its printer
// in a PrinterModel (papers, resolutions, paper sources, colour, duplex, banding) and links
// this code, which answers ExtDeviceMode, DeviceCapabilities and the page geometry from it. A
// driver keeps its settings per device and port in the profile, section "[DEVICE,PORT]" of
// WIN.INI, keys Orientation, PaperSize, DefaultSource, Copies, PrintQuality, Color and Duplex.
#pragma once

#include <windows.h>
#include <w16/module.h>

#include <w16/printer_device.h>

struct PrinterPaper {
    short id; // DMPAPER_
    const char* name;
    short width; // the sheet, tenths of a millimetre
    short length;
    short cxPrintable; // portrait, in pixels at the model's first resolution
    short cyPrintable;
};

struct PrinterResolution {
    short quality; // DMRES_ value stored in dmPrintQuality
    short xDpi;
    short yDpi;
    const char* name;
};

struct PrinterSource {
    short id; // DMBIN_
    const char* name;
};

struct PrinterModel {
    const char* module; // the module name, as LoadLibrary knows it
    WORD driverVersion;
    const PrinterPaper* papers; // the first is the default
    int paperCount;
    const PrinterResolution* resolutions; // the first is the default and the base of the table
    int resolutionCount;
    const PrinterSource* sources; // the first is the default
    int sourceCount;
    BOOL color;   // can print in colour (and then does by default)
    BOOL duplex;  // can print both sides
    short cyBand; // rows of a graphics band; 0: no banding
    short maxCopies;
    // What a new device starts with. The drivers of one printer keep these: the first paper and
    // resolution, colour when the printer has it, one side, one copy, portrait.
    short defaultPaper = 0;      // an index into papers
    short defaultResolution = 0; // an index into resolutions
    short defaultColor = 0;      // DMCOLOR_; 0: colour when the printer has it
    short defaultDuplex = DMDUP_SIMPLEX;
    short defaultCopies = 1;
    short defaultOrientation = DMORIENT_PORTRAIT;
};

// The printer of a driver of one printer, defined by its module.
extern const PrinterModel kPrinterModel;

// The printer a device on a port is: kPrinterModel for the drivers of one printer
// (fixed_model.cpp); the host printer driver describes the destination behind the device. The
// model stays valid while the driver is loaded.
const PrinterModel& DriverModel(LPCSTR lpszDevice, LPCSTR lpszPort);
// The printer of the device that a settings record names (dmDeviceName), for the page
// geometry, which is asked without a port.
const PrinterModel& DriverModelOf(LPCDEVMODE lpSettings);

extern "C" {
short ExtDeviceMode(HWND hWnd, HMODULE hModule, LPDEVMODE lpdmOutput, LPSTR lpszDevice,
                    LPSTR lpszPort, LPDEVMODE lpdmInput, LPSTR lpszProfile, WORD wMode);
DWORD DeviceCapabilities(LPSTR lpszDevice, LPSTR lpszPort, WORD nIndex, LPSTR lpOutput,
                         LPDEVMODE lpdmInput);
BOOL PrinterGeometry(LPCDEVMODE lpSettings, W16PRINTERGEOMETRY* lpGeometry);
BOOL SetupDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
}

// The driver's load entry: it makes the local heap of the driver's data segment.
short DriverEntry(HINSTANCE hInstance, WORD wDataSeg, WORD cbHeapSize, LPSTR lpszCmdLine);

// The driver's exports, for its module definition. The definition also gives the driver a local
// heap and DriverEntry, which makes it: the setup dialog's edit field keeps its text there.
#define PRINTER_DRIVER_EXPORTS                                                                     \
    W16_EXPORT(90, ExtDeviceMode), W16_EXPORT(91, DeviceCapabilities),                             \
        W16_EXPORT(100, PrinterGeometry)
