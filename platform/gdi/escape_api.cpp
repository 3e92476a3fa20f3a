// GDI's API for printing: Escape and the document calls.
#include "gdi/escape_table.h"
#include "gdi/printer_dc.h"
#include "kernel/session.h"
#include "gdi/print_spool.h"
#include "w16/api_print.h"

using namespace w16;
using namespace w16::gdi;

namespace {

PrinterDc* printer_of(HDC hdc) {
    Session* session = Session::current();
    return session ? PrinterDc::of(*session, hdc) : nullptr;
}

// The call goes into the job's list; EndDoc and AbortDoc then free the context for another job.
short finish(PrinterDc& dc, const char* name, int escape, short result) {
    dc.record(name, escape, result);
    if (escape == ENDDOC || escape == ABORTDOC)
        dc.close_job();
    return result;
}

} // namespace

short Escape(HDC hdc, short nEscape, short cbInput, LPCSTR lpInData, void* lpOutData) {
    PrinterDc* dc = printer_of(hdc);
    if (!dc)
        return 0; // no other device has escapes: QUERYESCSUPPORT answers 0 as well
    // NEXTBAND and BANDINFO work on every printer (a page printer's page is its one band), but
    // QUERYESCSUPPORT offers them only where the driver bands.
    const EscapeEntry* entry = find_escape(nEscape);
    if (!entry)
        return 0;
    short result = entry->run(*dc, cbInput, lpInData, lpOutData);
    return finish(*dc, entry->name, nEscape, result);
}

short StartDoc(HDC hdc, const DOCINFO* lpdi) {
    PrinterDc* dc = printer_of(hdc);
    if (!dc)
        return SP_ERROR;
    // Win16 callers fill cbSize with 10: a size and two far pointers.
    if (!lpdi || lpdi->cbSize < 10) {
        dc->record("StartDoc", 0, SP_ERROR);
        return SP_ERROR;
    }
    short result = dc->start_doc(lpdi->lpszDocName ? lpdi->lpszDocName : "", lpdi->lpszOutput);
    return finish(*dc, "StartDoc", 0, result);
}

short StartPage(HDC hdc) {
    PrinterDc* dc = printer_of(hdc);
    return dc ? finish(*dc, "StartPage", 0, dc->start_page()) : short(SP_ERROR);
}

short EndPage(HDC hdc) {
    PrinterDc* dc = printer_of(hdc);
    return dc ? finish(*dc, "EndPage", 0, dc->end_page(PrintFault::EndPage)) : short(SP_ERROR);
}

short EndDoc(HDC hdc) {
    PrinterDc* dc = printer_of(hdc);
    if (!dc)
        return SP_ERROR;
    short result = dc->end_doc();
    dc->record("EndDoc", 0, result);
    dc->close_job();
    return result;
}

short AbortDoc(HDC hdc) {
    PrinterDc* dc = printer_of(hdc);
    if (!dc)
        return SP_ERROR;
    short result = dc->abort_doc();
    dc->record("AbortDoc", 0, result);
    dc->close_job();
    return result;
}

short SetAbortProc(HDC hdc, ABORTPROCPTR lpfnAbortProc) {
    PrinterDc* dc = printer_of(hdc);
    return dc ? finish(*dc, "SetAbortProc", 0, dc->set_abort_proc(lpfnAbortProc)) : short(SP_ERROR);
}
