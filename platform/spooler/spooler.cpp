#include "spooler/spooler.h"

#include <cctype>
#include <fstream>
#include <sstream>

#include "gdi/png_image.h"
#include "kernel/ansi_text.h"
#include "kernel/file_system.h"
#include "kernel/profile.h"
#include "kernel/session.h"
#include "kernel/system_message.h"
#include "kernel/task.h"
#include "spooler/pdf_writer.h"

namespace w16::spooler {

namespace fs = std::filesystem;

namespace {

constexpr short kNotReported = 0x4000;
constexpr const char* kPortsSection = "ports";

// A code the platform has shown to the user comes back with SP_NOTREPORTED cleared.
short reported(short code) {
    return static_cast<short>(static_cast<uint16_t>(code) & ~kNotReported);
}

bool is_device_port(const std::string& port) {
    auto starts = [&](const char* prefix) { return port.rfind(prefix, 0) == 0; };
    return (starts("LPT") || starts("COM")) && port.size() >= 5 && port.back() == ':';
}

fs::path session_settings(const Session& session) {
    return session.directory() / "session.ini";
}

} // namespace

const char* to_string(JobState state) {
    switch (state) {
    case JobState::Running:
        return "running";
    case JobState::Printed:
        return "printed";
    case JobState::Cancelled:
        return "cancelled";
    case JobState::Failed:
        return "failed";
    }
    return "unknown";
}

Spooler::Spooler(Session& session) : m_session(session) {
    load_port_times();
}

std::string Spooler::port_name(const std::string& text) {
    std::string name = ansi::upper(text);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    bool device = (name.rfind("LPT", 0) == 0 || name.rfind("COM", 0) == 0) && name.size() == 4 &&
                  std::isdigit(static_cast<unsigned char>(name[3]));
    if (device || name == "FILE")
        name += ':';
    return name;
}

PrintJob& Spooler::start_job(std::string document, std::string printer, std::string driver,
                             std::string port, const DEVMODE& settings) {
    auto job = std::make_unique<PrintJob>();
    job->number = static_cast<int>(m_jobs.size()) + 1;
    job->document = std::move(document);
    job->printer = std::move(printer);
    job->driver = std::move(driver);
    job->port = port_name(port);
    job->settings = settings;
    if (Task* task = Task::current())
        job->task = task->handle();
    m_jobs.push_back(std::move(job));
    return *m_jobs.back();
}

PrintJob* Spooler::job(int number) const {
    if (number < 1 || static_cast<size_t>(number) > m_jobs.size())
        return nullptr;
    return m_jobs[static_cast<size_t>(number) - 1].get();
}

void Spooler::fail_next(PrintFault call, short code) {
    m_faults[static_cast<size_t>(call)] = code;
}

std::optional<short> Spooler::take_fault(PrintFault call) {
    std::optional<short> fault = m_faults[static_cast<size_t>(call)];
    m_faults[static_cast<size_t>(call)].reset();
    return fault;
}

void Spooler::set_disk_full(const std::string& port, bool full) {
    m_disk_full[port_name(port)] = full;
}

bool Spooler::disk_full(const std::string& port) const {
    auto it = m_disk_full.find(port_name(port));
    return it != m_disk_full.end() && it->second;
}

fs::path Spooler::spool_directory() const {
    return m_session.directory() / "spool";
}

void Spooler::load_port_times() {
    std::ifstream in(session_settings(m_session), std::ios::binary);
    if (!in)
        return;
    std::stringstream bytes;
    bytes << in.rdbuf();
    ProfileFile profile = ProfileFile::parse(bytes.str());
    auto keys = profile.keys(kPortsSection);
    if (!keys)
        return;
    for (const std::string& key : *keys) {
        std::optional<std::string> value = profile.value(kPortsSection, key);
        if (!value)
            continue;
        char* end = nullptr;
        unsigned long ms = std::strtoul(value->c_str(), &end, 10);
        if (end != value->c_str() && ms <= 3600000)
            m_port_times[port_name(key)] = static_cast<uint32_t>(ms);
    }
}

uint32_t Spooler::port_time(const std::string& port) const {
    auto it = m_port_times.find(port_name(port));
    return it == m_port_times.end() ? m_default_port_time : it->second;
}

Result<void> Spooler::set_port_time(const std::string& port, uint32_t ms) {
    std::string name = port_name(port);
    if (name.empty())
        return Error{ErrorCode::InvalidArgument, "no port named"};
    fs::path file = session_settings(m_session);
    std::string bytes;
    if (std::ifstream in{file, std::ios::binary}) {
        std::stringstream buffer;
        buffer << in.rdbuf();
        bytes = buffer.str();
    }
    ProfileFile profile = ProfileFile::parse(bytes);
    if (!profile.set_value(kPortsSection, name, std::to_string(ms)))
        return Error{ErrorCode::InvalidArgument, "the port cannot be named in the settings"};
    fs::path aside = file;
    aside += ".new";
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out << profile.serialize();
        out.flush();
        if (!out)
            return Error{ErrorCode::IoError, "the session's settings could not be written"};
    }
    std::error_code error;
    fs::rename(aside, file, error);
    if (error) {
        fs::remove(aside, error);
        return Error{ErrorCode::IoError, "the session's settings could not be put in place"};
    }
    m_port_times[name] = ms;
    return {};
}

short Spooler::report_disk_full(PrintJob& job) {
    show_system_message("Spooler",
                        "The disk is full: the print job for " + job.port +
                            " cannot be written. Make room on the disk and print again.",
                        0x0010 /* MB_ICONSTOP */);
    job.state = JobState::Failed;
    job.status = reported(SP_OUTOFDISK);
    return job.status;
}

short Spooler::spool_page(PrintJob& job) {
    if (disk_full(job.port))
        return report_disk_full(job);
    return 1;
}

Result<void> Spooler::write_pdf_for(const PrintJob& job, const fs::path& host_path) const {
    std::vector<PdfPage> pages;
    int copies = job.settings.dmCopies > 1 ? job.settings.dmCopies : 1;
    for (int copy = 0; copy < copies; ++copy)
        for (const PrintedPage& page : job.pages)
            pages.push_back(PdfPage{&page.surface, page.dpi_x, page.dpi_y});
    PdfOptions options;
    options.title = job.document;
    options.compression_level = m_compression;
    return write_pdf(host_path, pages, options);
}

short Spooler::deliver(PrintJob& job) {
    if (job.state != JobState::Running)
        return job.state == JobState::Failed ? job.status : static_cast<short>(1);
    if (disk_full(job.port))
        return report_disk_full(job);
    std::error_code error;
    fs::create_directories(spool_directory(), error);
    char number[8];
    std::snprintf(number, sizeof number, "%04d", job.number % 10000);

    if (is_device_port(job.port)) {
        std::string port = job.port.substr(0, job.port.size() - 1);
        fs::path target = spool_directory() / (std::string(number) + "-" + port + ".pdf");
        Result<void> written = write_pdf_for(job, target);
        if (!written) {
            job.state = JobState::Failed;
            job.status = written.error().code == ErrorCode::DiskFull ? report_disk_full(job)
                                                                     : short(SP_ERROR);
            return job.status;
        }
        job.output_file = target.string();
        job.state = JobState::Printed;
        return 1;
    }

    // A DOS file: the pages are made in the spool folder, then put into place on the drive in
    // one replace, so the file appears whole or not at all.
    FileSystem& files = m_session.component<FileSystem>();
    DosResult<DosPath> path = files.resolve(job.output_file);
    if (!path) {
        job.state = JobState::Failed;
        job.status = SP_ERROR;
        return job.status;
    }
    fs::path scratch = spool_directory() / (std::string(number) + "-FILE.tmp");
    Result<void> written = write_pdf_for(job, scratch);
    std::string bytes;
    if (written) {
        std::ifstream in(scratch, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        bytes = buffer.str();
    }
    fs::remove(scratch, error);
    if (!written || !files.replace_file(*path, bytes)) {
        job.state = JobState::Failed;
        job.status = SP_ERROR;
        return job.status;
    }
    job.output_file = path->text();
    job.state = JobState::Printed;
    return 1;
}

Result<void> Spooler::save_page_png(const PrintJob& job, size_t page, const fs::path& path) const {
    if (page >= job.pages.size())
        return Error{ErrorCode::NotFound, "the job has no such page"};
    static const gdi::Rgb kMono[2] = {{0, 0, 0}, {255, 255, 255}};
    const gdi::Surface& surface = job.pages[page].surface;
    std::span<const gdi::Rgb> colors;
    if (surface.format() == gdi::PixelFormat::Mono1)
        colors = kMono;
    return gdi::write_png(surface, colors, path);
}

} // namespace w16::spooler
