// One print job as the spooler keeps it for the automation: who printed what where, with which
// settings, every page at the device's full resolution, every escape and document call in order
// with its result, and how the job ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gdi/surface.h"
#include "w16/api_print.h"

namespace w16::spooler {

enum class JobState { Running, Printed, Cancelled, Failed };

// The calls a fault can make fail.
enum class PrintFault {
    SetAbortProc,
    StartDoc,
    NextBand,
    NewFrame,
    EndPage,
    EndDoc,
    StretchDIBits, // the code is the call's result (0: nothing drawn)
    Count
};

const char* to_string(JobState state);

struct PrintCall {
    std::string name; // "STARTDOC", "NEXTBAND", "EndPage" ...
    int escape = 0;   // the escape's number; 0 for the document calls
    short result = 0;
};

struct PrintedPage {
    gdi::Surface surface; // Mono1 or Rgb24, HORZRES x VERTRES
    int dpi_x = 0;
    int dpi_y = 0;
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
};

} // namespace w16::spooler
