/*
 * Adapts the raw buffers of the Escape call to typed calls on PrinterDc, one small function per
 * escape. Escape looks an entry up with find_escape and calls its run function; the adapter checks
 * and copies the input record, calls the context, and copies a result out if the caller gave a
 * buffer. Records go through memcpy, so the caller's pointers need no alignment. Job state stays
 * in the PrinterDc: the adapters neither record the call nor close the job, which Escape does once
 * they return.
 */
#include "gdi/escape_table.h"

#include <cstring>
#include <string>

#include "gdi/printer_dc.h"
#include "gdi/print_spool.h"

namespace w16::gdi {

namespace {

bool always(const PrinterDc&) {
    return true;
}
bool banding(const PrinterDc& dc) {
    return dc.bands();
}

// A null output is accepted and skipped, so the escapes that answer with a point still return
// their result. Each coordinate is narrowed to 16 bits.
void put_point(void* output, int x, int y) {
    if (!output)
        return;
    POINT point{static_cast<short>(x), static_cast<short>(y)};
    std::memcpy(output, &point, sizeof point);
}

// An input record is read only when the caller's count says that all of it is there: a shorter
// buffer counts as no input, so no escape reads past what it was given.
bool has_input(const void* input, int16_t size, size_t needed) {
    // The sign is tested before the cast: a count of -1 would become a huge size_t and pass for
    // any record.
    return input && size >= 0 && static_cast<size_t>(size) >= needed;
}

// A missing buffer, or a count below two bytes, yields `fallback`, so each caller decides what
// absent input means.
short read_short(const void* input, int16_t size, short fallback) {
    if (!has_input(input, size, sizeof(short)))
        return fallback;
    short value;
    std::memcpy(&value, input, sizeof value);
    return value;
}

// STARTDOC's name: cbInput bytes of it, or up to its end when the count is missing.
std::string document_name(int16_t size, const void* input) {
    if (!input)
        return {};
    const char* text = static_cast<const char*>(input);
    // The copy ends at the count or at a zero byte, whichever comes first: "Report" with a count
    // of 4 gives "Repo". With a count of 0 or less the text must be zero-terminated.
    size_t length = size > 0 ? strnlen(text, static_cast<size_t>(size)) : std::strlen(text);
    return std::string(text, length);
}

// Shares end_page with the EndPage call; the PrintFault argument tells the context which of the
// two asked.
int16_t run_newframe(PrinterDc& dc, int16_t, const void*, void*) {
    return dc.end_page(PrintFault::NewFrame);
}
int16_t run_abortdoc(PrinterDc& dc, int16_t, const void*, void*) {
    return dc.abort_doc();
}
// The band is copied out whatever next_band returned, so the caller's rectangle is overwritten on
// a failure too.
int16_t run_nextband(PrinterDc& dc, int16_t, const void*, void* output) {
    Rect band;
    int16_t result = dc.next_band(band);
    if (output) {
        RECT rect{static_cast<short>(band.left), static_cast<short>(band.top),
                  static_cast<short>(band.right), static_cast<short>(band.bottom)};
        std::memcpy(output, &rect, sizeof rect);
    }
    return result;
}
int16_t run_flushoutput(PrinterDc& dc, int16_t, const void*, void*) {
    return dc.flush_output();
}
// Draft mode changes nothing on the system's printers: each prints at the resolution its settings
// choose, so the escape is taken and its value has no effect.
int16_t run_draftmode(PrinterDc&, int16_t, const void*, void*) {
    return 1;
}
int16_t run_queryescsupport(PrinterDc& dc, int16_t size, const void* input, void*) {
    if (!has_input(input, size, sizeof(short)))
        return 0;
    // Widened as unsigned, a number with its top bit set becomes 32768 or more, which no int16_t
    // entry can equal, so the answer is 0.
    const EscapeEntry* entry = find_escape(static_cast<uint16_t>(read_short(input, size, 0)));
    return entry && entry->supported(dc) ? 1 : 0;
}
// The input pointer is itself the procedure's address, not a buffer to read, so the byte count
// plays no part.
int16_t run_setabortproc(PrinterDc& dc, int16_t, const void* input, void*) {
    return dc.set_abort_proc(reinterpret_cast<ABORTPROCPTR>(const_cast<void*>(input)));
}
// The escape carries no output name, so null goes where StartDoc passes lpszOutput.
int16_t run_startdoc(PrinterDc& dc, int16_t size, const void* input, void*) {
    return dc.start_doc(document_name(size, input), nullptr);
}
int16_t run_enddoc(PrinterDc& dc, int16_t, const void*, void*) {
    return dc.end_doc();
}
int16_t run_getphyspagesize(PrinterDc& dc, int16_t, const void*, void* output) {
    put_point(output, dc.geometry().cxPaper, dc.geometry().cyPaper);
    return 1;
}
int16_t run_getprintingoffset(PrinterDc& dc, int16_t, const void*, void* output) {
    put_point(output, dc.geometry().xOffset, dc.geometry().yOffset);
    return 1;
}
int16_t run_getscalingfactor(PrinterDc&, int16_t, const void*, void* output) {
    put_point(output, 0, 0); // the device scales nothing: exponents of 0
    return 1;
}
// Without a readable count one copy is asked for. The caller gets back what set_copy_count
// returned, which need not be the number it sent.
int16_t run_setcopycount(PrinterDc& dc, int16_t size, const void* input, void* output) {
    short copies = dc.set_copy_count(read_short(input, size, 1));
    if (output)
        std::memcpy(output, &copies, sizeof copies);
    return 1;
}
// Both records are optional, and band_info is told of a missing one by null. The output is written
// only for a positive result; otherwise the caller's buffer keeps its contents.
int16_t run_bandinfo(PrinterDc& dc, int16_t size, const void* input, void* output) {
    BandInfo in;
    bool given = has_input(input, size, sizeof in);
    if (given)
        std::memcpy(&in, input, sizeof in);
    BandInfo out;
    int16_t result = dc.band_info(given ? &in : nullptr, output ? &out : nullptr);
    if (output && result > 0)
        std::memcpy(output, &out, sizeof out);
    return result;
}

// The third field is consulted by QUERYESCSUPPORT alone; Escape runs an entry without asking it.
// Numbers must be distinct, since the first match wins.
const EscapeEntry kEscapes[] = {
    {NEWFRAME, "NEWFRAME", always, run_newframe},
    {ABORTDOC, "ABORTDOC", always, run_abortdoc},
    {NEXTBAND, "NEXTBAND", banding, run_nextband},
    {FLUSHOUTPUT, "FLUSHOUTPUT", always, run_flushoutput},
    {DRAFTMODE, "DRAFTMODE", always, run_draftmode},
    {QUERYESCSUPPORT, "QUERYESCSUPPORT", always, run_queryescsupport},
    {SETABORTPROC, "SETABORTPROC", always, run_setabortproc},
    {STARTDOC, "STARTDOC", always, run_startdoc},
    {ENDDOC, "ENDDOC", always, run_enddoc},
    {GETPHYSPAGESIZE, "GETPHYSPAGESIZE", always, run_getphyspagesize},
    {GETPRINTINGOFFSET, "GETPRINTINGOFFSET", always, run_getprintingoffset},
    {GETSCALINGFACTOR, "GETSCALINGFACTOR", always, run_getscalingfactor},
    {SETCOPYCOUNT, "SETCOPYCOUNT", always, run_setcopycount},
    {BANDINFO, "BANDINFO", banding, run_bandinfo},
};

} // namespace

// The pointer leads into a constant table, so it stays valid and nobody frees it.
const EscapeEntry* find_escape(int number) {
    for (const EscapeEntry& entry : kEscapes)
        if (entry.number == number)
            return &entry;
    return nullptr;
}

} // namespace w16::gdi
