// What Kestra's files share: the command identifiers, the program's global state and the
// procedures one part of the program calls in another.
#pragma once

#include <windows.h>

#include "quillmar_imports.h"

#include "commands.h"

#define RESTORE_TIMER_ID 1
#define RESTORE_TIMER_MS 2000
#define NO_PRINTER 999

#define PATH_SIZE 128

// Start-up and main window (startup.cpp, mainwnd.cpp).
extern HINSTANCE ProgramInstance;
extern HWND MainWindow;
extern char ProgramDirectory[PATH_SIZE];
extern char ConfigFilePath[PATH_SIZE];
extern HICON CurrentIcon;
extern HCURSOR WaitCursor;
extern HCURSOR SavedCursor;
extern WORD FaxActive;
extern char SavedPrinterText[PATH_SIZE];
extern WORD RerouteToFile;

LPSTR MakeProgramPath(LPCSTR lpszName);
void RegisterProgramClass(HINSTANCE hInstance, UINT uStyle, WNDPROCPTR lpfnProc,
                          LPCSTR lpszClassName);
LRESULT WNDPROC(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
void SetPrinterTitle(HWND hWnd);
void PrepareMenuPopup(HMENU hMenu);

// The command menu and the dispatch (menu.cpp, dispatch.cpp).
extern HMENU SystemMenu;
extern HMENU FilePopup;
extern HMENU FileToClipboardPopup;
extern HMENU ClipboardPopup;
extern HMENU FaxPopup;
extern HMENU ChangeDefaultPopup;
extern HMENU IdentifyFaxPopup;
extern HMENU FileToPrinterPopup;
extern HMENU PrinterControlPopup;

void BuildCommandMenu(HWND hWnd);
void DestroyPopupMenus(void);
LRESULT DispatchCommand(HWND hWnd, WPARAM wParam, LPARAM lParam);
void EnterWindowsDirectory(void);

// Every print job runs between BeginPrintJob and EndPrintJob; commands that arrive meanwhile are
// held and posted again when the last job has ended.
extern WORD PrintJobDepth;
void BeginPrintJob(void);
void EndPrintJob(void);
BOOL DefaultPrinterGate(HWND hWnd);

// Hotkeys (hotkeys.cpp).
void RegisterHotkeys(HWND hWnd);
void ReleaseHotkeys(void);

// The About window (about.cpp).
LRESULT ABOUTPROC(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT OpenAboutWindow(HWND hWnd);

// Captures to the printer and the capture steps (capture.cpp), rectangle selection (select.cpp).
extern HWND CaptureTargetWindow;
LRESULT HideForCapture(HWND hWnd);
HBITMAP CaptureRectangleBitmap(void);
BOOL IsCaptureToPrinterCommand(WORD wCommand);
LRESULT CaptureToPrinter(HWND hWnd, WORD wCommand);
void SelectScreenRectangle(LPRECT lpRect);
void ToggleSelectionFrame(HDC hDC, LPRECT lpRect);

// Captures to the clipboard and to files, the clipboard saved to a file, View and Clear
// Clipboard, and the common file dialogs (clipfile.cpp). GetClipboardDib needs the clipboard
// open; ClipboardOwnsDib is 1 when the DIB it returned is the clipboard's own. ChooseOpenFile and
// ChooseSaveFile fill a path buffer of at least 127 bytes and return 0 when a file was chosen;
// the Open dialog also leaves the name's and the extension's offsets in the path.
extern WORD ClipboardOwnsDib;
extern WORD ChosenFileNameOffset;
extern WORD ChosenFileExtensionOffset;
HANDLE GetClipboardDib(void);
LRESULT PutBitmapOnClipboard(HWND hWnd, HBITMAP hBitmap);
WORD ChooseOpenFile(HWND hWnd, LPSTR lpszPath, LPCSTR lpszTitle, LPCSTR lpszDefExt, WORD wFilter);
WORD ChooseSaveFile(HWND hWnd, LPSTR lpszPath, LPCSTR lpszTitle, LPCSTR lpszDefExt, WORD wFilter);
BOOL IsClipboardFileCommand(WORD wCommand);
LRESULT ClipboardFileCommand(HWND hWnd, WORD wCommand);

// The printer profile (printer/profile.cpp).
extern char CurrentPrinterText[PATH_SIZE];
extern char PrintDeviceName[50];
extern char PrintPortName[50];
extern char ConfiguredPort[32];

WORD ReadDefaultPrinter(LPSTR lpszOut);
WORD SetDefaultPrinter(LPSTR lpszText);
WORD ListPrinters(LPSTR lpszOut, WORD wSize);
HDC CreateDefaultPrinterDC(void);
LPSTR FindPortSeparator(LPSTR lpszText);
void LookUpConfiguredPort(LPSTR lpszText);
void MakeTitleForm(LPSTR lpszText);
LPSTR NextField(LPSTR lpText, LPCSTR lpDelimiters, LPSTR FAR* lplpNext);

// Driver settings (printer/driver.cpp).
WORD PrinterOrientation(WORD wMode);
void ShowOrientationIcon(HWND hWnd);
LRESULT PrinterSetup(HWND hWnd);
LRESULT OrientationCommand(HWND hWnd, WORD wMode);

// The default printer's driver, opened for one operation (printer/driver.cpp); the printer
// report reads its settings through it.
typedef short (*EXTDEVICEMODEPROC)(HWND hWnd, HMODULE hDriver, LPDEVMODE lpdmOutput,
                                   LPSTR lpszDevice, LPSTR lpszPort, LPDEVMODE lpdmInput,
                                   LPSTR lpszProfile, WORD wMode);

#define DRIVER_OPENED 0
#define DRIVER_NO_PRINTER 1
#define DRIVER_UNREACHABLE 2

typedef struct tagPRINTERDRIVER {
    HLOCAL hBuffers; // the device value, the system directory and the driver path
    LPSTR lpszName;
    LPSTR lpszDriver;
    LPSTR lpszPort;
    HINSTANCE hDriver;
    EXTDEVICEMODEPROC lpfnExtDeviceMode;
} PRINTERDRIVER;

WORD OpenPrinterDriver(PRINTERDRIVER* lpPd);
void ClosePrinterDriver(PRINTERDRIVER* lpPd);
LPDEVMODE AllocDevMode(PRINTERDRIVER* lpPd, HGLOBAL FAR* lphDevMode);
void FreeDevMode(HGLOBAL hDevMode);

// The printer report (printer/report.cpp).
LRESULT PrinterInformation(HWND hWnd);

// The printer choice commands (printer/choice.cpp).
LRESULT ChangeDefaultPrinter(HWND hWnd, WORD wIndex);
LRESULT IdentifyFaxDriver(HWND hWnd, WORD wIndex);
WORD SelectFaxDriver(HWND hWnd);
LRESULT RerouteOutput(HWND hWnd);
LRESULT OpenPrinterControlPanel(HWND hWnd);

// The print job frame of the program's own jobs (documents/jobframe.cpp). A job opens the
// printer, then OpenAbortDialog (NULL when the dialog could not be made), resets PrintAborted,
// prints, and ends with ClosePrintJob, which enables the main window again and frees the
// dialog, the procedure instances and the printer context.
extern WORD PrintAborted;
extern HWND AbortDialogWindow;

BOOL ABORTPROC(HDC hPrnDC, short nCode);
BOOL AbortDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
void ReportPrintError(short nCode);
HWND OpenAbortDialog(HWND hWnd, HDC hPrnDC, LPCSTR lpszTitle);
void ClosePrintJob(HWND hWnd, HDC hPrnDC);
LRESULT EjectPage(void);
LRESULT EjectPageCommand(HWND hWnd);

// The bitmap-file commands (documents/bitmapfile.cpp): a chosen BMP printed or put on the
// clipboard.
BOOL IsBitmapFileCommand(WORD wCommand);
LRESULT BitmapFileCommand(HWND hWnd, WORD wCommand);

// Text printing (documents/textprint.cpp): PrintTextBlock prints the first dwLength bytes of a
// global block as one job on the default printer, through a hidden edit control that is lent the
// text a piece at a time; the caller keeps the block. FilePath holds the path of the last text
// file chosen.
extern char FilePath[PATH_SIZE];
LRESULT PrintTextBlock(HGLOBAL hText, DWORD dwLength);
BOOL IsTextFileCommand(WORD wCommand);
LRESULT TextFileCommand(HWND hWnd, WORD wCommand);

// The metafile readers (documents/readers.cpp). ReadMetafileFile, called right after
// ChooseOpenFile for the same path, accepts a .WMF (plain or placeable) or a .CLP file and leaves
// the shared metafile state describing it: CurrentMetafile is loaded when MetafileInMemory is 1,
// otherwise the caller opens the path with GetMetaFile. A metafile in memory is the program's
// until the clipboard takes it (then CurrentMetafile is set to none).
#pragma pack(push, 1)
typedef struct tagPLACEABLEHEADER {
    DWORD dwKey;
    WORD hMF;
    short left;
    short top;
    short right;
    short bottom;
    WORD wInch;
    DWORD dwReserved;
    WORD wChecksum;
} PLACEABLEHEADER;
#pragma pack(pop)

extern HMETAFILE CurrentMetafile;
extern WORD MetafileInMemory;
extern WORD MetafileIsPlaceable;
extern PLACEABLEHEADER PlaceableHeader;
extern METAHEADER MetafileHeader;
extern METAFILEPICT PicturePrintFormat;
extern char MetafileTitle[160];

void SplitChosenPath(LPSTR lpszPath, LPSTR lpszDrive, LPSTR lpszDir, LPSTR lpszName, LPSTR lpszExt);
BOOL ReadPlaceableMetafile(HFILE hFile);
void DropOwnedMetafile(void);
BOOL ReadMetafileFile(LPSTR lpszPath);

// Metafile printing (documents/metaprint.cpp): PrintMetafilePicture prints CurrentMetafile on one
// page of the default printer, mapped as its source asks.
BOOL PrintMetafilePicture(void);
void SetPlaceableMapping(HDC hPrnDC, PLACEABLEHEADER* lpHeader);
void SetPictureMapping(HDC hPrnDC, METAFILEPICT* lpPicture);
BOOL IsMetafileCommand(WORD wCommand);
LRESULT MetafileCommand(HWND hWnd, WORD wCommand);

// Clipboard -> Printer and the fax commands (shell/clipprint.cpp).
BOOL IsClipboardPrintCommand(WORD wCommand);
LRESULT ClipboardPrintCommand(HWND hWnd, WORD wCommand);
