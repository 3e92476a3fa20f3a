// A print server's Get-Printer-Attributes answer from outside bytes: whatever it says, the
// printer described from it has papers and resolutions within their tables, defaults among
// them, names that end, and sizes a page can have.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <span>

#include "spooler/cups_client.h"
#include "spooler/host_papers.h"
#include "spooler/host_printer_description.h"

namespace {

// Unlike assert, this still runs when NDEBUG is defined. The abort is what the fuzzer records as a
// crash.
void check_at(bool holds, int line) {
    if (!holds) {
        fprintf(stderr, "CHECK line %d\n", line);
        std::abort();
    }
}
// A macro, so that __LINE__ expands to the line of the failing check and not to one inside
// check_at.
#define check(x) check_at((x), __LINE__)

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto caps = w16::spooler::cups_capabilities_from_message(std::span(data, size));
    HOSTPRINTER printer{};
    // A refused message gives a null pointer here, and the printer described without capabilities
    // must pass the same checks below.
    w16::spooler::describe_host_printer(caps ? &*caps : nullptr, printer);
    check(printer.wPapers >= 1 && printer.wPapers <= HP_MAXPAPERS);
    check(printer.wDefaultPaper < printer.wPapers);
    std::set<short> ids;
    for (WORD i = 0; i < printer.wPapers; ++i) {
        const HOSTPAPER& paper = printer.papers[i];
        // The search stops at the array's end, so a name without a terminator fails here instead
        // of being read past.
        check(std::memchr(paper.szName, 0, sizeof paper.szName) != nullptr);
        check(paper.nWidth > 0 && paper.nLength > 0);
        // The margins must leave something to print on: a width of 100 with margins of 50 and 50
        // fails, with 50 and 49 it passes.
        check(paper.nLeft + paper.nRight < paper.nWidth &&
              paper.nTop + paper.nBottom < paper.nLength);
        // insert reports false for a number already in the set, so two papers may not share one.
        check(ids.insert(paper.nPaper).second);
    }
    check(printer.wResolutions >= 1 && printer.wResolutions <= HP_MAXRESOLUTIONS);
    check(printer.wDefaultResolution < printer.wResolutions);
    for (WORD i = 0; i < printer.wResolutions; ++i)
        check(printer.resolutions[i].xDpi >= 36 && printer.resolutions[i].xDpi <= 600 &&
              printer.resolutions[i].yDpi >= 36 && printer.resolutions[i].yDpi <= 600);
    check(printer.nMaxCopies >= 1 && printer.nCopiesDefault >= 1 &&
          printer.nCopiesDefault <= printer.nMaxCopies);
    if (caps)
        for (const w16::spooler::CupsMedia& media : caps->media)
            check(w16::spooler::media_paper_name(media).size() <= 63);
    return 0;
}
