// One print job as the spooler keeps it for the automation: who printed what where, with which
// settings, every page, every escape and document call in order with its result, and how the
// job ended.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gdi/print_spool.h"
#include "gdi/surface.h"
#include "kernel/result.h"
#include "spooler/host_job.h"
#include "spooler/pdf_writer.h"
#include "w16/api_print.h"

namespace w16::spooler {

using gdi::JobState;
using gdi::PrintCall;
using gdi::PrintFault;
using gdi::to_string;

// A page of a job: compressed when it ended, as the PDF holds it. Once the job's file is written
// the stream is let go and the page is read back from the file when someone asks for it, so a
// session holds a few bytes for each page it printed, however many it prints.
struct PrintedPage {
    PdfImage image;
    std::filesystem::path file; // the host file holding the stream, once written
    uint64_t offset = 0;        // where the stream starts in it
    size_t stream_size = 0;

    int dpi_x() const { return image.dpi_x; }
    int dpi_y() const { return image.dpi_y; }
    // The page's pixels (Mono1 or Rgb24, HORZRES x VERTRES), from the kept stream or the file;
    // an error when the file is gone or was changed.
    Result<gdi::Surface> read() const;
    // The same, empty when it cannot be read: for the checks of tests and benchmarks.
    gdi::Surface surface() const;
};

class PrintJob {
public:
    int number = 0;       // from 1, in the order the jobs started
    std::string document; // as the program gave it
    std::string printer;  // the device name
    std::string driver;   // the driver's module name
    std::string port;     // where it goes: LPT1:, COM2:, FILE:, or a DOS file
    DEVMODE settings{};
    std::vector<PrintedPage> pages;
    std::vector<PrintCall> calls;
    JobState state = JobState::Running;
    short status = 0;        // the code a failed job ended with
    std::string output_file; // a printed job's file: host path of a spool file, or a DOS path
    uint16_t task = 0;       // the task that printed it
    HostJob host;            // where a port connected to a host printer sent it
};

} // namespace w16::spooler
