// DOTMATRX: a dot-matrix printer on tractor paper. 120 x 72 dpi (60 x 72 for drafts),
// monochrome, no margin at the top or bottom of the sheet. It bands: one band of the whole page
// for text, then strips of 72 rows (one pass of the head) for graphics.
#include "printer_driver.h"

namespace {
const PrinterPaper kPapers[] = {
    {DMPAPER_LETTER, "Letter 8 1/2 x 11 in", 2159, 2794, 960, 792},
    {DMPAPER_LEGAL, "Legal 8 1/2 x 14 in", 2159, 3556, 960, 1008},
    {DMPAPER_A4, "A4 210 x 297 mm", 2100, 2970, 932, 842},
};
const PrinterResolution kResolutions[] = {
    {DMRES_HIGH, 120, 72, "120 x 72 dpi"},
    {DMRES_DRAFT, 60, 72, "60 x 72 dpi"},
};
const PrinterSource kSources[] = {
    {DMBIN_TRACTOR, "Tractor"},
    {DMBIN_MANUAL, "Manual Feed"},
};
const W16Export kExports[] = {PRINTER_DRIVER_EXPORTS};
} // namespace

const PrinterModel kPrinterModel = {
    .module = "DOTMATRX",
    .driverVersion = 0x0100,
    .papers = kPapers,
    .paperCount = W16_COUNTOF(kPapers),
    .resolutions = kResolutions,
    .resolutionCount = W16_COUNTOF(kResolutions),
    .sources = kSources,
    .sourceCount = W16_COUNTOF(kSources),
    .color = FALSE,
    .duplex = FALSE,
    .cyBand = 72,
    .maxCopies = 9,
};

W16_MODULE_DEFINITION(.kind = W16_MODULE_DRIVER, .name = "DOTMATRX",
                      .description = "Dot Matrix printer driver", .heap_size = 2048,
                      .exports = kExports, .export_count = W16_COUNTOF(kExports),
                      .library_entry = DriverEntry)
