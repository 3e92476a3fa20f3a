// GetSpoolJobs, HoldSpoolPrinter, IsSpoolPrinterHeld, HoldSpoolJob and DeleteSpoolJob.
#include <cstring>
#include <filesystem>
#include <system_error>

#include "kernel/module_paths.h"
#include "kernel/session.h"
#include "spooler/cups_port.h"
#include "spooler/job_control.h"
#include "spooler/spooler.h"
#include "w16/api_spooler.h"

using namespace w16;
using namespace w16::spooler;

namespace {

// Cuts the text to the field and terminates it; the size must not be 0.
void copy_text(char* out, size_t size, const std::string& text) {
    size_t n = std::min(size - 1, text.size());
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The order of the tests matters for a running job: a hold hides whatever else it is doing, and
// sending to the host comes before printing. A page number of 0 means no page is being sent, so
// the job is still spooling.
WORD state_of(const PrintJob& job, const JobControl& control) {
    switch (job.state) {
    case JobState::Running:
        if (control.waits(job))
            return SJ_PAUSED;
        // The host printer's connection is set once the job's file goes on to it.
        if (!job.host.connection.empty())
            return SJ_SENDING;
        return control.sending(job.number) ? SJ_PRINTING : SJ_SPOOLING;
    case JobState::Printed:
        // A job number from the print server shows that it took the job; without one the job ended
        // here.
        return job.host.id > 0 ? SJ_SENT : SJ_PRINTED;
    case JobState::Cancelled:
        return SJ_CANCELLED;
    case JobState::Failed:
        return SJ_FAILED;
    }
    return SJ_FAILED;
}

// A spool file's host path, or the host file behind a DOS path the job was sent to.
std::filesystem::path host_file(Session& session, const std::string& output) {
    // A colon in second place marks a DOS path with a drive letter, which has to be translated. If
    // that fails the path is empty, and the caller reports a size of 0.
    if (output.size() > 2 && output[1] == ':')
        return host_path_of(session, output).value_or(std::filesystem::path());
    return output;
}

SPOOLJOB describe(Session& session, const PrintJob& job, const JobControl& control) {
    SPOOLJOB out{};
    out.wJob = static_cast<WORD>(job.number);
    out.wState = state_of(job, control);
    // Capped, since a plain cast would turn 65536 pages into 0.
    out.wPages = static_cast<WORD>(std::min<size_t>(job.pages.size(), 0xFFFF));
    out.wSendingPage = static_cast<WORD>(control.sending(job.number));
    out.nStatus = job.status;
    copy_text(out.szDocument, sizeof out.szDocument, job.document);
    copy_text(out.szPrinter, sizeof out.szPrinter, job.printer);
    copy_text(out.szPort, sizeof out.szPort, job.port);
    // The file is named and measured once the job has printed; for other states szFile and dwSize
    // stay empty and 0.
    if (job.state == JobState::Printed && !job.output_file.empty()) {
        copy_text(out.szFile, sizeof out.szFile, job.output_file);
        // With an error code file_size does not throw, so a file deleted since then gives a size
        // of 0. Sizes past 32 bits are capped too.
        std::error_code error;
        auto size = std::filesystem::file_size(host_file(session, job.output_file), error);
        out.dwSize = error ? 0 : static_cast<DWORD>(std::min<uintmax_t>(size, 0xFFFFFFFFu));
    }
    copy_text(out.szHost, sizeof out.szHost, job.host.connection);
    out.dwHostJob = static_cast<DWORD>(std::max(job.host.id, 0));
    copy_text(out.szHostState, sizeof out.szHostState, job.host.state_text);
    copy_text(out.szHostMessage, sizeof out.szHostMessage, job.host.message);
    return out;
}

} // namespace

// Returns how many jobs there are, which can be more than wMax; at most wMax are written. A caller
// can pass a null array and 0 to learn the count first.
W16_API WORD GetSpoolJobs(SPOOLJOB* lpJobs, WORD wMax) {
    Session* session = Session::current();
    if (!session || (wMax && !lpJobs))
        return 0;
    JobControl& control = JobControl::of(*session);
    CupsPort& host = session->component<CupsPort>();
    WORD count = 0;
    for (const auto& job : session->component<Spooler>().jobs()) {
        // Jobs deleted after they ended remain in the spooler's list and are passed over here.
        if (control.removed(job->number))
            continue;
        // A job the host's print server holds is asked after in the background; its answer
        // shows in a later list.
        host.refresh(*job);
        if (count < wMax)
            lpJobs[count] = describe(*session, *job, control);
        // Stops at 65535. Wrapping to 0 would make the test above true again and overwrite the
        // first entries.
        if (count < 0xFFFF)
            ++count;
    }
    return count;
}

W16_API BOOL HoldSpoolPrinter(LPCSTR lpszPrinter, LPCSTR lpszPort, BOOL bHold) {
    Session* session = Session::current();
    if (!session || !lpszPrinter || !*lpszPrinter || !lpszPort || !*lpszPort)
        return FALSE;
    // The hold is recorded by name alone, so the printer needs no job in the queue yet.
    JobControl::of(*session).hold_printer(lpszPrinter, lpszPort, bHold != 0);
    return TRUE;
}

W16_API BOOL IsSpoolPrinterHeld(LPCSTR lpszPrinter, LPCSTR lpszPort) {
    Session* session = Session::current();
    if (!session || !lpszPrinter || !lpszPort)
        return FALSE;
    return JobControl::of(*session).printer_held(lpszPrinter, lpszPort) ? TRUE : FALSE;
}

W16_API BOOL HoldSpoolJob(WORD wJob, BOOL bHold) {
    Session* session = Session::current();
    // FALSE also when the job is not running, for a release as much as for a hold.
    return session && JobControl::of(*session).hold_job(wJob, bHold != 0) ? TRUE : FALSE;
}

W16_API BOOL DeleteSpoolJob(WORD wJob) {
    Session* session = Session::current();
    // For a running job TRUE means it was cancelled; it stays listed until deleted once more.
    return session && JobControl::of(*session).delete_job(wJob) ? TRUE : FALSE;
}
