/*
 * Keeps a session's print jobs and carries each from its start to a PDF. start_job numbers a job,
 * add_page compresses a finished page into it, and deliver writes the PDF either into the spool
 * folder, from where it may go on to a host printer, or to a DOS file. After the write
 * keep_pages_in frees the compressed pages, and PrintedPage::read fetches them from the file.
 * Calls by number find their job through job(), and deliver writes nothing for a job that is no
 * longer Running.
 */
#include "spooler/spooler.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gdi/png_image.h"
#include "kernel/ansi_text.h"
#include "kernel/drive_map.h"
#include "kernel/file_system.h"
#include "kernel/host_file.h"
#include "kernel/profile.h"
#include "kernel/session.h"
#include "kernel/system_message.h"
#include "kernel/task.h"
#include "spooler/cups_port.h"
#include "spooler/host_papers.h"
#include "spooler/pdf_writer.h"

namespace w16::spooler {

namespace fs = std::filesystem;

namespace {

constexpr short kNotReported = 0x4000;
// Fast compression: a page is compressed while the program waits for EndPage.
constexpr int kCompressionLevel = 1;
constexpr const char* kPortsSection = "ports";

// A code the platform has shown to the user comes back with SP_NOTREPORTED cleared.
short reported(short code) {
    // Works on the unsigned bits: -4 is 0xFFFC and becomes 0xBFFC, which is still negative as a
    // short, so it still reads as an error.
    return static_cast<short>(static_cast<uint16_t>(code) & ~kNotReported);
}

fs::path session_settings(const Session& session) {
    return session.directory() / "session.ini";
}

} // namespace

Spooler& install_spooler(Session& session) {
    return session.component<Spooler>();
}

Spooler::Spooler(Session& session) : m_session(session) {
    // Read before the spooler is registered, so the stored port times are there when printing can
    // first reach it.
    load_port_times();
    gdi::set_print_spool(session, this);
}

Spooler::~Spooler() {
    // Unregisters only itself: another spool may have been set in the meantime and must stay.
    if (gdi::print_spool(m_session) == this)
        gdi::set_print_spool(m_session, nullptr);
}

int Spooler::start_job(std::string document, std::string printer, std::string driver,
                       std::string port, const DEVMODE& settings, std::vector<PrintCall> calls) {
    auto job = std::make_unique<PrintJob>();
    // Numbers start at 1 and job() turns them back into an index, so m_jobs must not lose or
    // reorder entries. The unique_ptr keeps a PrintJob's address valid while the vector grows.
    job->number = static_cast<int>(m_jobs.size()) + 1;
    job->document = std::move(document);
    job->printer = std::move(printer);
    job->driver = std::move(driver);
    job->port = port_name(port);
    job->settings = settings;
    job->calls = std::move(calls);
    if (Task* task = Task::current())
        job->task = task->handle();
    m_jobs.push_back(std::move(job));
    return m_jobs.back()->number;
}

// Gives null for zero, negative and unknown numbers, which callers must test. The spooler keeps
// ownership of the job.
PrintJob* Spooler::job(int number) const {
    if (number < 1 || static_cast<size_t>(number) > m_jobs.size())
        return nullptr;
    return m_jobs[static_cast<size_t>(number) - 1].get();
}

JobState Spooler::job_state(int number) const {
    PrintJob* printed = job(number);
    return printed ? printed->state : JobState::Failed;
}

short Spooler::job_status(int number) const {
    PrintJob* printed = job(number);
    return printed ? printed->status : static_cast<short>(SP_ERROR);
}

int Spooler::job_pages(int number) const {
    PrintJob* printed = job(number);
    return printed ? static_cast<int>(printed->pages.size()) : 0;
}

bool Spooler::job_held(int number) const {
    PrintJob* printed = job(number);
    return printed && control().waits(*printed);
}

void Spooler::set_sending(int number, int page) {
    control().set_sending(number, page);
}

void Spooler::end_job(int number, JobState state, short status) {
    PrintJob* printed = job(number);
    // The first ending counts: a job that has already ended keeps its state and status.
    if (!printed || printed->state != JobState::Running)
        return;
    printed->state = state;
    printed->status = status;
}

void Spooler::record_call(int number, PrintCall call) {
    if (PrintJob* printed = job(number))
        printed->calls.push_back(std::move(call));
}

std::string Spooler::job_port(int number) const {
    PrintJob* printed = job(number);
    return printed ? printed->port : std::string();
}

// A job to a DOS file needs this before deliver, which resolves the path; a successful delivery
// then overwrites it with the path used.
void Spooler::set_output_file(int number, std::string dos_path) {
    if (PrintJob* printed = job(number))
        printed->output_file = std::move(dos_path);
}

void Spooler::set_copies(int number, short copies) {
    // pdf_pages reads dmCopies at delivery, so a change after the job has ended would no longer
    // match its file.
    if (PrintJob* printed = job(number); printed && printed->state == JobState::Running)
        printed->settings.dmCopies = copies;
}

short Spooler::spool_page(int number) {
    PrintJob* printed = job(number);
    if (!printed)
        return SP_ERROR;
    if (disk_full(printed->port))
        return report_disk_full(*printed);
    return 1;
}

short Spooler::deliver(int number, const std::function<bool()>& go_on) {
    PrintJob* printed = job(number);
    return printed ? deliver(*printed, go_on) : short(SP_ERROR);
}

std::optional<std::string> Spooler::ask_output_file() {
    return m_prompt ? m_prompt() : std::nullopt;
}

void Spooler::fail_next(PrintFault call, short code) {
    // There is one slot per kind of call: a second code set before the first is taken replaces it.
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
        // Text that does not start with a number leaves end at the beginning and is skipped, as is
        // a time above one hour. 250ms is taken as 250, while -1 wraps to a huge value and fails
        // the limit.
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
    if (host_file::replace(file, profile.serialize()) != 0)
        return Error{ErrorCode::IoError, "the session's settings could not be written"};
    // Changed only after the file was written, so a failed write leaves the old time in force.
    m_port_times[name] = ms;
    return {};
}

// Shows the message, ends the job as failed and returns the code for callers to pass on. The user
// has now been told, so the code goes through reported(), which clears the bit that would say
// otherwise.
short Spooler::report_disk_full(PrintJob& job) {
    show_system_message("Spooler",
                        "The disk is full: the print job for " + job.port +
                            " cannot be written. Make room on the disk and print again.",
                        0x0010 /* MB_ICONSTOP */);
    job.state = JobState::Failed;
    job.status = reported(SP_OUTOFDISK);
    return job.status;
}

short Spooler::add_page(int number, const gdi::Surface& page, int dpi_x, int dpi_y) {
    PrintJob* found = job(number);
    if (!found)
        return SP_ERROR;
    PrintJob& job = *found;
    Result<PdfImage> image = compress_page(page, dpi_x, dpi_y, kCompressionLevel);
    // Whatever made compress_page fail, an unsupported format included, the job ends with
    // SP_OUTOFMEMORY.
    if (!image) {
        job.state = JobState::Failed;
        job.status = SP_OUTOFMEMORY;
        return job.status;
    }
    PrintedPage printed;
    printed.image = std::move(image.value());
    printed.stream_size = printed.image.stream.size();
    job.pages.push_back(std::move(printed));
    return 1;
}

size_t Spooler::held_page_bytes() const {
    // Counts capacity rather than size, since that is the memory really held. Pages whose streams
    // were let go add nothing.
    size_t bytes = 0;
    for (const auto& job : m_jobs)
        for (const PrintedPage& page : job->pages)
            bytes += page.image.stream.capacity();
    return bytes;
}

std::vector<const PdfImage*> Spooler::pdf_pages(const PrintJob& job) const {
    std::vector<const PdfImage*> pages;
    // Copies are whole sets: three pages at two copies give 1 2 3 1 2 3. A count of zero or less
    // means one. The pointers lead into job.pages, so they hold only until that vector changes.
    int copies = job.settings.dmCopies > 1 ? job.settings.dmCopies : 1;
    for (int copy = 0; copy < copies; ++copy)
        for (const PrintedPage& page : job.pages)
            pages.push_back(&page.image);
    return pages;
}

// Number 7, port LPT1: and the document "Report (draft).txt" give 0007-LPT1-Report_draft_txt.pdf.
// Letters are tested by range, so the locale has no influence, and bytes above 127 count as signs.
std::string Spooler::spool_file_name(int number, const PrintJob& job) {
    constexpr size_t kMaxDocumentName = 40;
    std::string document;
    for (char c : job.document) {
        auto u = static_cast<unsigned char>(c);
        bool kept = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
                    c == '-' || c == '_';
        char put = kept ? c : '_';
        // Runs of spaces and signs become one '_', and none leads or ends the name.
        if (put == '_' && (document.empty() || document.back() == '_'))
            continue;
        if (document.size() == kMaxDocumentName)
            break;
        document += put;
    }
    // A sign at the end of the name, or the cut at 40 characters, can leave one '_' here.
    while (!document.empty() && document.back() == '_')
        document.pop_back();
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%04d-", number);
    std::string port = job.port.substr(0, job.port.size() - 1);
    return prefix + port + (document.empty() ? "" : "-" + document) + ".pdf";
}

// The number after the highest that begins a name in the spool folder, and after the last this
// spooler gave, in case the folder is read before a rename shows.
int Spooler::next_file_number() const {
    int highest = m_last_file_number;
    std::error_code error;
    // A missing folder sets error and the loop is not entered, so the last number given decides.
    // increment(error) ends the loop on a failed read where ++ would throw.
    for (fs::directory_iterator it(spool_directory(), error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        size_t digits = 0;
        // Nine digits always fit the int that atoi returns. A name with ten has a digit where the
        // '-' must be and is skipped. With 0007-LPT1.pdf and 0012-LPT1.pdf in the folder the
        // result is 13, unless a higher number was given before.
        while (digits < name.size() && digits < 9 &&
               std::isdigit(static_cast<unsigned char>(name[digits])))
            ++digits;
        if (digits == 0 || digits >= name.size() || name[digits] != '-')
            continue;
        highest = std::max(highest, std::atoi(name.substr(0, digits).c_str()));
    }
    return highest + 1;
}

// Must run only after the document is written, because write_document reads the streams freed
// here. With copies there are more offsets than pages, but the first set comes first, so offset i
// still belongs to page i.
void Spooler::keep_pages_in(PrintJob& job, const fs::path& file, const PdfStreamOffsets& offsets) {
    for (size_t i = 0; i < job.pages.size() && i < offsets.size(); ++i) {
        PrintedPage& page = job.pages[i];
        page.file = file;
        page.offset = offsets[i];
        page.stream_size = page.image.stream.size();
        // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
        std::vector<uint8_t>().swap(page.image.stream);
    }
}

short Spooler::deliver(PrintJob& job, const std::function<bool()>& go_on) {
    // A job that has ended is not written again: a failed one gives its code once more, any other
    // gives 1.
    if (job.state != JobState::Running)
        return job.state == JobState::Failed ? job.status : static_cast<short>(1);
    if (disk_full(job.port))
        return report_disk_full(job);
    std::error_code error;
    fs::create_directories(spool_directory(), error);
    return gdi::is_device_port(job.port) ? deliver_to_port(job, go_on) : deliver_to_file(job);
}

namespace {

// The job's sheet in points, turned for landscape: its paper's size as the settings give it.
std::pair<double, double> sheet_points(const DEVMODE& settings) {
    // Paper sizes are in tenths of a millimetre, 254 to the inch, so 2159 x 2794 becomes 612 x 792
    // points. Unless both sizes are positive, the standard paper's size is used.
    double width = settings.dmPaperWidth, length = settings.dmPaperLength;
    if (width <= 0 || length <= 0) {
        const StandardPaper* paper = standard_paper(settings.dmPaperSize);
        // Zero sizes make write_document give each page its image's own size.
        if (!paper)
            return {0, 0};
        width = paper->width;
        length = paper->length;
    }
    if (settings.dmOrientation == DMORIENT_LANDSCAPE)
        std::swap(width, length);
    return {width * 72 / 254, length * 72 / 254};
}

} // namespace

short Spooler::send_to_host(PrintJob& job, const fs::path& pdf,
                            const std::function<bool()>& go_on) {
    std::optional<CupsResolution> dpi;
    // The first page's resolution speaks for the whole job; a job without pages passes none.
    if (!job.pages.empty()) {
        int x = job.pages[0].dpi_x(), y = job.pages[0].dpi_y();
        // A landscape page's resolutions are those of the turned sheet.
        if (job.settings.dmOrientation == DMORIENT_LANDSCAPE)
            std::swap(x, y);
        dpi = CupsResolution{x, y};
    }
    short result = m_session.component<CupsPort>().submit(job, pdf, dpi, go_on);
    // A job deleted while the server took it stays cancelled, as Print Manager showed it.
    if (result == 1 && job.state == JobState::Running)
        job.state = JobState::Printed;
    return result;
}

short Spooler::deliver_to_port(PrintJob& job, const std::function<bool()>& go_on) {
    PdfOptions options;
    options.title = job.document;
    // Makes write_pdf refuse a name already taken, so two processes that pick the same number
    // cannot overwrite each other's file.
    options.keep_existing = true;
    CupsPort& host = m_session.component<CupsPort>();
    bool to_host = host.destination(job.port).has_value();
    std::vector<const PdfImage*> pages;
    if (to_host) {
        // A host printer makes the copies itself, and prints every page on its sheet.
        for (const PrintedPage& page : job.pages)
            pages.push_back(&page.image);
        std::tie(options.sheet_width, options.sheet_height) = sheet_points(job.settings);
    } else {
        pages = pdf_pages(job);
    }
    // Another process printing into the same folder may take a number first: the next is tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int number = next_file_number();
        fs::path target = spool_directory() / spool_file_name(number, job);
        Result<PdfStreamOffsets> written = write_pdf(target, pages, options);
        if (!written && written.error().code == ErrorCode::AlreadyExists) {
            m_last_file_number = number;
            continue;
        }
        if (!written) {
            job.state = JobState::Failed;
            // report_disk_full shows a message and sets the status itself; other failures end the
            // job with SP_ERROR and no message from here.
            job.status = written.error().code == ErrorCode::DiskFull ? report_disk_full(job)
                                                                     : short(SP_ERROR);
            return job.status;
        }
        m_last_file_number = number;
        // The file is in place, so the pages can be read from it from now on. The host printer is
        // given the file, not the streams, so they can go before it is submitted.
        keep_pages_in(job, target, written.value());
        job.output_file = target.string();
        if (to_host)
            return send_to_host(job, target, go_on);
        job.state = JobState::Printed;
        return 1;
    }
    job.state = JobState::Failed;
    job.status = SP_ERROR;
    return job.status;
}

// A DOS file: the document is made in memory, then put into place on the drive in one replace,
// so the file appears whole or not at all.
short Spooler::deliver_to_file(PrintJob& job) {
    FileSystem& files = m_session.component<FileSystem>();
    DosResult<DosPath> path = files.resolve(job.output_file);
    PdfOptions options;
    options.title = job.document;
    std::string bytes;
    Result<PdfStreamOffsets> made = pdf_bytes(pdf_pages(job), options, bytes);
    // Starts with the path's error when resolving failed, so one variable covers both a bad path
    // and a failed replace. The replace runs only with a good path and a finished document.
    DosResult<void> written = path ? DosResult<void>() : DosResult<void>(path.error());
    if (path && made)
        written = files.replace_file(*path, bytes);
    if (!made || !written) {
        if (!written && written.error() == DosError::DiskFull)
            return report_disk_full(job);
        std::string name = path ? path->text() : job.output_file;
        // The order matters: written.error() may be read only when written failed, and that is
        // certain here once made is known to be good.
        const char* why = !made ? "there is not enough memory to make it"
                          : written.error() == DosError::AccessDenied ||
                                  written.error() == DosError::SharingViolation
                              ? "the file is read-only or in use"
                              : "the drive or folder does not exist";
        show_system_message("Spooler",
                            "The print job cannot be written to " + name + ": " + why +
                                ". Check the name and print again.",
                            0x0010 /* MB_ICONSTOP */);
        job.state = JobState::Failed;
        job.status = SP_ERROR;
        return job.status;
    }
    // Without a host location the streams stay in memory, and PrintedPage::read takes them from
    // there.
    if (DosResult<HostLocation> where = files.drives().locate(*path))
        keep_pages_in(job, where->path, made.value());
    job.output_file = path->text();
    job.state = JobState::Printed;
    return 1;
}

Result<void> Spooler::save_page_png(const PrintJob& job, size_t page, const fs::path& path) const {
    if (page >= job.pages.size())
        return Error{ErrorCode::NotFound, "the job has no such page"};
    Result<gdi::Surface> pixels = job.pages[page].read();
    if (!pixels)
        return pixels.error();
    // Bit 0 is black and bit 1 white, as in the PDF's 1-bit grey image. A colour page needs no
    // palette and leaves the span empty.
    static const gdi::Rgb kMono[2] = {{0, 0, 0}, {255, 255, 255}};
    std::span<const gdi::Rgb> colors;
    if (pixels->format() == gdi::PixelFormat::Mono1)
        colors = kMono;
    return gdi::write_png(pixels.value(), colors, path);
}

Result<gdi::Surface> PrintedPage::read() const {
    // The kept stream comes first; keep_pages_in empties it only when it sets the file, offset and
    // size used below.
    if (!image.stream.empty())
        return expand_page(image, image.stream);
    if (file.empty())
        return Error{ErrorCode::NotFound, "the page was not kept"};
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> stream(stream_size);
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    // One test covers a file that does not open, a failed seek and a short read, since each leaves
    // the stream in error. Changed bytes of the right length get past it and are left for
    // expand_page to check.
    if (!in)
        return Error{ErrorCode::NotFound, "the job's file is gone"};
    return expand_page(image, stream);
}

gdi::Surface PrintedPage::surface() const {
    Result<gdi::Surface> pixels = read();
    return pixels ? std::move(pixels.value()) : gdi::Surface();
}

} // namespace w16::spooler
