// FAXMODEM: a fax modem that prints to the line. 204 x 196 dpi (204 x 98 for standard
// resolution), monochrome, whole pages of the fax line's 1728 pixels.
#include "printer_driver.h"

namespace {
const PrinterPaper kPapers[] = {
    {DMPAPER_LETTER, "Letter 8 1/2 x 11 in", 2159, 2794, 1728, 2156},
    {DMPAPER_LEGAL, "Legal 8 1/2 x 14 in", 2159, 3556, 1728, 2744},
    {DMPAPER_A4, "A4 210 x 297 mm", 2100, 2970, 1728, 2292},
};
const PrinterResolution kResolutions[] = {
    {DMRES_HIGH, 204, 196, "Fine"},
    {DMRES_LOW, 204, 98, "Standard"},
};
const PrinterSource kSources[] = {
    {DMBIN_AUTO, "Automatic"},
};
const W16Export kExports[] = {PRINTER_DRIVER_EXPORTS};
} // namespace

const PrinterModel kPrinterModel = {
    .module = "FAXMODEM",
    .driverVersion = 0x0100,
    .papers = kPapers,
    .paperCount = W16_COUNTOF(kPapers),
    .resolutions = kResolutions,
    .resolutionCount = W16_COUNTOF(kResolutions),
    .sources = kSources,
    .sourceCount = W16_COUNTOF(kSources),
    .color = FALSE,
    .duplex = FALSE,
    .cyBand = 0,
    .maxCopies = 1,
};

W16_MODULE_DEFINITION(.kind = W16_MODULE_DRIVER, .name = "FAXMODEM",
                      .description = "Fax Modem driver", .heap_size = 2048, .exports = kExports,
                      .export_count = W16_COUNTOF(kExports), .library_entry = DriverEntry)
