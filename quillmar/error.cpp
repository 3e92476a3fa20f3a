// Error reporting: the library's error codes as texts in a message box, and the assertion report
// that ends the calling program.
#include "quillmar_internal.h"

// Error codes index straight into this table, so the order of its texts must follow the ERR_
// numbering; a text missing at the end would leave a NULL pointer there. Reporting a code shows a
// box and returns, while a failed assertion shows its box and then ends the application.
static LPCSTR ErrorText[ERR_MAX] = {
    "Not a Windows DIB file!",
    "Couldn't allocate memory!",
    "Error reading file!",
    "Error locking memory!",
    "Error opening file!",
    "Error creating palette!",
    "Error getting a DC!",
    "Error creating Device Dependent Bitmap",
    "StretchBlt() failed!",
    "StretchDIBits() failed!",
    "SetDIBitsToDevice() failed!",
    "Printer: StartDoc failed!",
    "Printing: GetModuleHandle() couldn't find GDI!",
    "Printer: SetAbortProc failed!",
    "Printer: StartPage failed!",
    "Printer: NEWFRAME failed!",
    "Printer: EndPage failed!",
    "Printer: EndDoc failed!",
    "SetDIBits() failed!",
    "File Not Found!",
    "Invalid Handle",
    "General Error on call to DIB function",
};

short _DIBERROR(short ErrNo) {
    LPCSTR lpszText;

    // ERR_MAX is the table's size, so it is already out of range and gets the fallback text.
    if (ErrNo < ERR_MIN || ErrNo >= ERR_MAX)
        lpszText = "Undefined Error!";
    else
        lpszText = ErrorText[ErrNo];
    // The result is MessageBox's own: IDOK, or 0 when the box could not be shown.
    return MessageBox(NULL, lpszText, NULL, MB_OK | MB_ICONSTOP);
}

void AssertionFailed(LPCSTR lpszExpression, LPCSTR lpszSource, WORD wLine) {
    char szBuffer[256];

    wsprintf(szBuffer, "Expression %s, File %s, Line %d\n", lpszExpression, lpszSource, wLine);
    MessageBox(NULL, szBuffer, "ASSERTION FAILED", MB_TASKMODAL | MB_ICONSTOP);
    FatalAppExit(0, "ABNORMAL PROGRAM TERMINATION");
}
