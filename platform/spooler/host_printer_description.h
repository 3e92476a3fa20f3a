// A destination's capabilities in the printer API's terms, as GetHostPrinter answers them: its
// media as papers (a DMPAPER_ value where one is that size, the driver's own numbers from
// DMPAPER_USER on), its resolutions named by quality, and its defaults.
#pragma once

#include "w16/api_hostprint.h"

namespace w16::spooler {

struct CupsCapabilities;

// Fills `out` from what the destination said, or, with none or no medium it can name, as a
// plain printer (bKnown FALSE). szConnection is kept.
void describe_host_printer(const CupsCapabilities* caps, HOSTPRINTER& out);

} // namespace w16::spooler
