// The session's spooler: every print job in the order it started, the ports' transfer times,
// the faults the automation injects, and the output of a printed job. LPTn: and COMn: become a
// PDF file in the session's spool folder named by a file number, the port and the document
// ("0007-LPT1-Kestra_Screen.pdf"); the number goes on after the highest one in the folder, so no
// job, of this run or an earlier one, ever replaces another's file. FILE: goes into the DOS file
// that the Print To File dialog asks for; a DOS path named as the output goes there. Output is
// written aside and renamed into place, so a job that is cancelled or fails leaves no file.
//
// Pages are compressed as they end; once a job's file is written its pages are read back from
// the file when asked for, so memory stays flat however many jobs a session prints.
//
// Transfer times (milliseconds per page or band) live in the session's settings, session.ini,
// section [ports]; they are 0 unless set.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/component_set.h"
#include "gdi/print_spool.h"
#include "kernel/result.h"
#include "spooler/job_control.h"
#include "spooler/print_job.h"

namespace w16 {
class Session;
}

namespace w16::spooler {

class Spooler;

// The session's spooler, made and put in the session for GDI's printer contexts.
Spooler& install_spooler(Session& session);

class Spooler final : public Component, public gdi::PrintSpool {
public:
    explicit Spooler(Session& session);
    ~Spooler() override;

    // What a printer context asks; the jobs are those of jobs().
    int start_job(std::string document, std::string printer, std::string driver, std::string port,
                  const DEVMODE& settings, std::vector<PrintCall> calls) override;
    JobState job_state(int job) const override;
    void end_job(int job, JobState state, short status) override;
    void record_call(int job, PrintCall call) override;
    std::string job_port(int job) const override;
    short job_status(int job) const override;
    int job_pages(int job) const override;
    bool job_held(int job) const override;
    void set_sending(int job, int page) override;
    void set_output_file(int job, std::string dos_path) override;
    void set_copies(int job, short copies) override;
    // Adds a finished page to a running job, compressed. 1, or SP_OUTOFMEMORY (the job is then
    // failed) when it cannot be compressed.
    short add_page(int job, const gdi::Surface& page, int dpi_x, int dpi_y) override;
    short spool_page(int job) override;
    short deliver(int job, const std::function<bool()>& go_on) override;
    std::optional<short> take_fault(PrintFault call) override;
    uint32_t port_time(const std::string& port) const override;
    std::optional<std::string> ask_output_file() override;

    // Who asks the user for the Print To File name: USER's dialog, which the layer above fills
    // in. Without one, FILE: jobs end as the user's cancel.
    using OutputFilePrompt = std::function<std::optional<std::string>()>;
    void set_output_file_prompt(OutputFilePrompt prompt) { m_prompt = std::move(prompt); }
    const std::vector<std::unique_ptr<PrintJob>>& jobs() const { return m_jobs; }
    // By number from 1; null for a job that never started.
    PrintJob* job(int number) const;
    // What Print Manager holds and deletes in the queue.
    JobControl& control() const { return JobControl::of(m_session); }

    // Writes a finished job to its port. Answers 1, or the status code of the failure (the job
    // is then failed): a full disk shows the platform's message and comes back as SP_OUTOFDISK
    // with SP_NOTREPORTED cleared. A port connected to a host printer then sends the PDF on
    // (spooler/cups_port.h), calling `go_on` while it waits.
    short deliver(PrintJob& job, const std::function<bool()>& go_on = {});

    // Faults the automation injects.
    // The next call of that kind on any printer fails with `code`, returned as it is given.
    void fail_next(PrintFault call, short code);
    void set_disk_full(const std::string& port, bool full);
    bool disk_full(const std::string& port) const;

    // The ports.
    // Sets a port's transfer time and keeps it in session.ini.
    Result<void> set_port_time(const std::string& port, uint32_t ms);
    // The time of every port session.ini does not name (0 unless set; the desktop sets it so
    // that a person can cancel a job). Not kept in session.ini.
    void set_default_port_time(uint32_t ms) { m_default_port_time = ms; }
    // "LPT1" and "lpt1:" both name "LPT1:"; a DOS path stays as it is.
    static std::string port_name(const std::string& text) { return gdi::printer_port_name(text); }

    std::filesystem::path spool_directory() const;
    // The file name a job's PDF gets with file number `number`: the port, and the document's
    // name kept to letters, digits, '-' and '_'.
    static std::string spool_file_name(int number, const PrintJob& job);

    // The bytes of compressed pages the spooler holds in memory: those of jobs whose file is not
    // written (running, failed).
    size_t held_page_bytes() const;

    // A page as a PNG file, for the automation.
    Result<void> save_page_png(const PrintJob& job, size_t page,
                               const std::filesystem::path& path) const;

private:
    void load_port_times();
    std::vector<const PdfImage*> pdf_pages(const PrintJob& job) const;
    int next_file_number() const;
    short deliver_to_port(PrintJob& job, const std::function<bool()>& go_on);
    short send_to_host(PrintJob& job, const std::filesystem::path& pdf,
                       const std::function<bool()>& go_on);
    short deliver_to_file(PrintJob& job);
    // The job's file holds its pages now: they are read back from there.
    void keep_pages_in(PrintJob& job, const std::filesystem::path& file,
                       const PdfStreamOffsets& offsets);
    short report_disk_full(PrintJob& job);

    Session& m_session;
    OutputFilePrompt m_prompt;
    std::vector<std::unique_ptr<PrintJob>> m_jobs;
    std::map<std::string, uint32_t> m_port_times;
    uint32_t m_default_port_time = 0;
    std::map<std::string, bool> m_disk_full;
    std::optional<short> m_faults[static_cast<size_t>(PrintFault::Count)];
    mutable int m_last_file_number = 0;
};

} // namespace w16::spooler
