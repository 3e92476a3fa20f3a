// What a printer context needs of the spooler. The spooler lies above GDI: it implements this
// interface and puts itself in the session (spooler::install_spooler, called by the layer that
// sets a session up), and GDI's printer contexts reach it only through here. A session without
// a spool has no printers: CreateDC of a printer answers 0.
//
// Jobs are named by their number, from 1 in the order they started; the spooler keeps their
// records, so that another way to deliver them or a job control can be added above GDI.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kernel/component_set.h"
#include "w16/api_print.h"

namespace w16 {
class Session;
}

namespace w16::gdi {

class Surface;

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

// "LPT1" and "lpt1:" both name "LPT1:"; a DOS path stays as it is.
std::string printer_port_name(const std::string& text);
// LPTn: and COMn:, as opposed to FILE: and DOS files named as the output.
bool is_device_port(const std::string& port);

class PrintSpool {
public:
    virtual ~PrintSpool() = default;

    // A new running job, with the calls made on its context before it started; its number.
    virtual int start_job(std::string document, std::string printer, std::string driver,
                          std::string port, const DEVMODE& settings,
                          std::vector<PrintCall> calls) = 0;
    virtual JobState job_state(int job) const = 0;
    // Cancels a running job, or fails it with `status`.
    virtual void end_job(int job, JobState state, short status = 0) = 0;
    virtual void record_call(int job, PrintCall call) = 0;
    virtual std::string job_port(int job) const = 0;
    // The code a job ended with: SP_USERABORT for one the user deleted in Print Manager.
    virtual short job_status(int job) const = 0;
    // The pages a job has finished.
    virtual int job_pages(int job) const = 0;
    // Whether Print Manager holds a running job, itself or its printer: its next transfer waits.
    virtual bool job_held(int job) const = 0;
    // The page a running job is sending through its port, from 1; 0 when it sends none.
    virtual void set_sending(int job, int page) = 0;
    // The DOS file the job goes into, for FILE: and a DOS path named as the output.
    virtual void set_output_file(int job, std::string dos_path) = 0;
    virtual void set_copies(int job, short copies) = 0;

    // A finished page of a running job: 1, or the job's failure code.
    virtual short add_page(int job, const Surface& page, int dpi_x, int dpi_y) = 0;
    // The room for one more page on the job's port: 1, or the code of a full disk (shown).
    virtual short spool_page(int job) = 0;
    // Writes a finished job to its port: 1, or the job's failure code.
    // A port that sends the file on (a host printer) waits for it, calling `go_on` (the abort
    // procedure) meanwhile; its false cancels the job.
    virtual short deliver(int job, const std::function<bool()>& go_on) = 0;

    virtual std::optional<short> take_fault(PrintFault call) = 0;
    // A port's transfer time per page or band, in milliseconds.
    virtual uint32_t port_time(const std::string& port) const = 0;
    // The DOS file a job printed to FILE: goes into, as the user names it; nothing when the
    // user cancels or no one can ask.
    virtual std::optional<std::string> ask_output_file() = 0;
};

// The session's spool, or null.
PrintSpool* print_spool(Session& session);
void set_print_spool(Session& session, PrintSpool* spool);

} // namespace w16::gdi
