// COLORJET: a colour ink jet printer. 300 dpi (150 dpi for drafts), 24-bit colour or
// monochrome, whole pages; a quarter inch of margin around the sheet.
#include "printer_driver.h"

namespace {
const PrinterPaper kPapers[] = {
    {DMPAPER_LETTER, "Letter 8 1/2 x 11 in", 2159, 2794, 2400, 3150},
    {DMPAPER_LEGAL, "Legal 8 1/2 x 14 in", 2159, 3556, 2400, 4050},
    {DMPAPER_A4, "A4 210 x 297 mm", 2100, 2970, 2330, 3358},
};
const PrinterResolution kResolutions[] = {
    {DMRES_HIGH, 300, 300, "300 dpi"},
    {DMRES_DRAFT, 150, 150, "150 dpi"},
};
const PrinterSource kSources[] = {
    {DMBIN_AUTO, "Sheet Feeder"},
    {DMBIN_MANUAL, "Manual Feed"},
};
const W16Export kExports[] = {PRINTER_DRIVER_EXPORTS};
} // namespace

const PrinterModel kPrinterModel = {
    .module = "COLORJET",
    .driverVersion = 0x0100,
    .papers = kPapers,
    .paperCount = W16_COUNTOF(kPapers),
    .resolutions = kResolutions,
    .resolutionCount = W16_COUNTOF(kResolutions),
    .sources = kSources,
    .sourceCount = W16_COUNTOF(kSources),
    .color = TRUE,
    .duplex = FALSE,
    .cyBand = 0,
    .maxCopies = 99,
};

W16_MODULE_DEFINITION(.kind = W16_MODULE_DRIVER, .name = "COLORJET",
                      .description = "Color Jet printer driver", .heap_size = 2048,
                      .exports = kExports, .export_count = W16_COUNTOF(kExports),
                      .library_entry = DriverEntry)
