/*
 * Sends print jobs to CUPS destinations and follows what becomes of them. A port's connection text
 * in the session's settings gives the destination; submit() turns the job's DEVMODE into an IPP
 * request, fits it to what the printer says it can do and records the server's job in job.host,
 * which refresh() later updates. The blocking conversations work on copies of the settings,
 * through wait_outside or a detached thread, and their results are applied to the session's
 * objects afterwards. submit() and capabilities() share one cache of printer answers, keyed by
 * destination name.
 */
#include "spooler/cups_port.h"

#include <algorithm>
#include <atomic>

#include "gdi/text_codepage.h"
#include "kernel/session.h"
#include "kernel/session_settings.h"
#include "kernel/system_message.h"
#include "spooler/host_papers.h"
#include "spooler/outside_call.h"
#include "spooler/print_job.h"
#include "spooler/spooler.h"

namespace w16::spooler {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kConnections = "connections";
constexpr const char* kCupsSection = "cups";
constexpr short kNotReported = 0x4000;
constexpr auto kFresh = std::chrono::seconds(30);
constexpr auto kRefreshEvery = std::chrono::seconds(2);
constexpr size_t kMaxConnection = 200;

bool is_device_port(const std::string& port) {
    // The length test leaves room for one character between the prefix and the colon: "LPT1:"
    // passes, while "LPT10:" is too long and "FILE:" has the wrong prefix.
    return port.size() == 5 && port.back() == ':' &&
           (port.rfind("LPT", 0) == 0 || port.rfind("COM", 0) == 0);
}

int seconds_setting(const SessionSettings& settings, const char* key, int fallback) {
    std::optional<int> value = settings.get_int(kCupsSection, key);
    // A value in the settings is held to 1 to 300 seconds, so 0 becomes 1 and 1000 becomes 300.
    // The fallback is used only when there is no value.
    return value ? std::clamp(*value, 1, 300) : fallback;
}

// What the user reads about a destination that did not take the job.
std::string reason_text(const CupsDestination& where, const CupsError& error) {
    const std::string& name = where.name;
    // The texts written here are fragments without a capital or full stop, because fail() sets the
    // reason between a colon and a full stop.
    switch (error.kind) {
    case CupsFailure::Unreachable:
    case CupsFailure::Lost:
        return error.detail;
    case CupsFailure::NotFound:
        return "the print server has no printer named " + name;
    case CupsFailure::Refused:
        return name + " refused it" + (error.detail.empty() ? "" : " (" + error.detail + ")");
    case CupsFailure::Stopped:
        return name + " is stopped" + (error.detail.empty() ? "" : " (" + error.detail + ")");
    case CupsFailure::BadName:
        return "\"" + name + "\" names no printer";
    case CupsFailure::Cancelled:
        return "it was cancelled";
    }
    return error.detail;
}

} // namespace

// One background question about a job's state. The map and the asking thread share ownership, so
// either may let go first. The thread writes `answer` before it calls finish(), and the session
// reads it only after seeing `done`.
struct CupsPort::Refresh {
    OutsideState state;
    std::optional<CupsResult<CupsJob>> answer;
    Clock::time_point started = Clock::now();
};

std::string cp1252_to_utf8(const std::string& text) {
    std::string out;
    // The bytes are read as unsigned so that 0x80 and above do not turn negative. Byte 0xE9 is
    // U+00E9 and gives C3 A9; byte 0x80 is the euro sign, U+20AC, and gives E2 82 AC. Three bytes
    // are enough, as code page 1252 has no character above U+FFFF.
    for (unsigned char byte : text) {
        char32_t c = gdi::cp1252_to_unicode(byte);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

CupsPort::CupsPort(Session& session) : m_session(session) {}

CupsPort::~CupsPort() {
    // Answers still on their way are dropped; their threads own what they use.
    for (auto& [number, refresh] : m_refreshes)
        refresh->state.cancel = 1;
}

std::string CupsPort::connection(const std::string& port) const {
    // The key goes through Spooler::port_name here and in connect(), so that both reach the same
    // entry.
    std::optional<std::string> value =
        m_session.component<SessionSettings>().get(kConnections, Spooler::port_name(port));
    return value ? *value : std::string();
}

std::optional<CupsDestination> CupsPort::destination(const std::string& port) const {
    std::string text = connection(port);
    // Text that is empty or has another prefix yields no destination; "cups:Office" yields
    // "Office". The rest of the text is not checked here, that is done by valid_connection() when
    // connect() stores it.
    if (text.rfind(kPrefix, 0) != 0)
        return std::nullopt;
    return CupsDestination{text.substr(std::char_traits<char>::length(kPrefix))};
}

bool CupsPort::valid_connection(const std::string& connection) {
    // The limit counts the five characters of the prefix, so 195 are left for the name.
    if (connection.rfind(kPrefix, 0) != 0 || connection.size() > kMaxConnection)
        return false;
    CupsDestination destination{connection.substr(std::char_traits<char>::length(kPrefix))};
    if (destination.name.empty())
        return false;
    // Only printable ASCII without the space passes, 0x21 to 0x7E.
    for (unsigned char c : destination.name)
        if (c <= ' ' || c >= 0x7F)
            return false;
    if (destination.is_uri())
        return destination.name.find('#') == std::string::npos;
    // A plain queue name has to fit into a printer's address, so the characters that would end or
    // split a path there, or start an escape, are refused. An address may hold them, except '#'.
    return destination.name.find_first_of("/\\#?%'\"") == std::string::npos;
}

Result<void> CupsPort::connect(const std::string& port, const std::string& connection) {
    std::string name = Spooler::port_name(port);
    if (!is_device_port(name))
        return Error{ErrorCode::InvalidArgument, "only LPT and COM ports can be connected"};
    if (!connection.empty() && !valid_connection(connection))
        return Error{ErrorCode::InvalidArgument, "the connection names no destination"};
    // An empty connection is passed on as nullopt, which clears the entry instead of storing an
    // empty text.
    return m_session.component<SessionSettings>().set(
        kConnections, name, connection.empty() ? std::nullopt : std::optional(connection));
}

std::optional<CupsServer> CupsPort::server() const {
    std::optional<std::string> text =
        m_session.component<SessionSettings>().get(kCupsSection, "server");
    return CupsServer::parse(text ? *text : std::string());
}

CupsLimits CupsPort::limits() const {
    const SessionSettings& settings = m_session.component<SessionSettings>();
    CupsLimits limits;
    limits.connect_ms = seconds_setting(settings, "connecttimeout", 5) * 1000;
    limits.io_ms = seconds_setting(settings, "timeout", 15) * 1000;
    return limits;
}

std::vector<CupsQueue> CupsPort::queues() {
    std::optional<CupsServer> where = server();
    if (!where)
        return {};
    CupsLimits within = limits();
    // The work may go on after the wait is given up, so it captures copies and nothing of this
    // object. The result has two layers: an empty optional means the wait was given up, and an
    // error inside it means the conversation failed. Both give an empty list.
    auto answer = wait_outside<CupsResult<std::vector<CupsQueue>>>(
        m_session, [where = *where, within](const std::atomic<int>& cancel) {
            return CupsClient(where, within, &cancel).queues();
        });
    if (!answer || !*answer)
        return {};
    return std::move(answer->value());
}

std::optional<CupsCapabilities> CupsPort::capabilities(const CupsDestination& destination) {
    // An answer less than 30 seconds old is returned without asking. An older one stays in the map
    // as the fallback for a failed question, and a failure does not renew its time, so the next
    // call asks again.
    auto cached = m_capabilities.find(destination.name);
    if (cached != m_capabilities.end() && Clock::now() - cached->second.when < kFresh)
        return cached->second.capabilities;
    std::optional<CupsServer> where = server();
    std::optional<CupsResult<CupsCapabilities>> answer;
    if (where) {
        CupsLimits within = limits();
        answer = wait_outside<CupsResult<CupsCapabilities>>(
            m_session, [where = *where, within, destination](const std::atomic<int>& cancel) {
                return CupsClient(where, within, &cancel).capabilities(destination);
            });
    }
    // The lookup again: the map may have changed while the task waited.
    cached = m_capabilities.find(destination.name);
    if (answer && *answer) {
        m_capabilities[destination.name] = Cached{answer->value(), Clock::now()};
        return answer->value();
    }
    if (cached != m_capabilities.end())
        return cached->second.capabilities;
    return std::nullopt;
}

CupsPrintRequest CupsPort::request_for(const PrintJob& job, std::optional<CupsResolution> dpi) {
    // `document` and `media` stay empty here: submit() sets the first and fit_request() the
    // second.
    const DEVMODE& dm = job.settings;
    CupsPrintRequest request;
    request.job_name = cp1252_to_utf8(job.document);
    request.copies = std::max<int>(1, dm.dmCopies);
    request.orientation = dm.dmOrientation == DMORIENT_LANDSCAPE ? 4 : 3;
    request.sides = dm.dmDuplex == DMDUP_VERTICAL     ? "two-sided-long-edge"
                    : dm.dmDuplex == DMDUP_HORIZONTAL ? "two-sided-short-edge"
                                                      : "one-sided";
    request.color_mode = dm.dmColor == DMCOLOR_COLOR ? "color" : "monochrome";
    // Only the named DMRES qualities map to a print-quality. A positive dmPrintQuality is a
    // resolution in dots per inch, such as 300, and falls to the default, 0, which asks for no
    // quality.
    switch (dm.dmPrintQuality) {
    case DMRES_HIGH:
        request.quality = 5;
        break;
    case DMRES_MEDIUM:
        request.quality = 4;
        break;
    case DMRES_LOW:
    case DMRES_DRAFT:
        request.quality = 3;
        break;
    default:
        request.quality = 0;
    }
    request.resolution = dpi;
    return request;
}

void CupsPort::fit_request(CupsPrintRequest& request, int sheet_width, int sheet_length,
                           const CupsCapabilities& printer) {
    request.media = media_for_sheet(sheet_width, sheet_length, &printer);
    auto lists = [](const auto& values, const auto& value) {
        return std::find(values.begin(), values.end(), value) != values.end();
    };
    // What the printer does not list is dropped, not replaced by something near it: a request for
    // 300 dpi on a printer that lists only 600 goes out with no resolution. Cleared fields count
    // as not asked. Without colour support the colour mode goes even when it is "monochrome".
    if (!lists(printer.sides, request.sides))
        request.sides.clear();
    if (!printer.color)
        request.color_mode.clear();
    if (!lists(printer.qualities, request.quality))
        request.quality = 0;
    if (request.resolution && !lists(printer.resolutions, *request.resolution))
        request.resolution.reset();
    request.copies = std::min(request.copies, printer.copies_max);
}

short CupsPort::fail(PrintJob& job, const fs::path& pdf, const CupsDestination& where,
                     const CupsError& error) {
    std::string reason = reason_text(where, error);
    job.host.message = reason;
    job.host.state_text = "not sent";
    job.state = JobState::Failed;
    // SP_ERROR is -1, or 0xFFFF as 16 bits; clearing 0x4000 leaves 0xBFFF, which is -16385 as a
    // short. The cleared bit says that the user has already been told, which the message below
    // does.
    job.status = static_cast<short>(static_cast<uint16_t>(SP_ERROR) & ~kNotReported);
    show_system_message("Spooler",
                        "The document \"" + job.document + "\" could not be sent from " + job.port +
                            " to the printer " + where.name + ": " + reason +
                            ". Its pages are kept in the spool folder as " +
                            pdf.filename().string() + ".",
                        0x0010 /* MB_ICONSTOP */);
    return job.status;
}

short CupsPort::submit(PrintJob& job, const fs::path& pdf, std::optional<CupsResolution> dpi,
                       const std::function<bool()>& between) {
    std::optional<CupsDestination> where = destination(job.port);
    // A port without a destination is no failure: nothing is sent and job.host is left as it was.
    if (!where)
        return 1;
    job.host = HostJob{};
    // refresh() takes the destination from this copy, so a job is still followed where it was sent
    // after its port is connected elsewhere.
    job.host.connection = connection(job.port);
    std::optional<CupsServer> server_setting = server();
    if (!server_setting)
        return fail(job, pdf, *where,
                    {CupsFailure::Unreachable, "the print server set for the session is no "
                                               "server's name"});

    CupsPrintRequest request = request_for(job, dpi);
    request.document = pdf;
    int width = job.settings.dmPaperWidth, length = job.settings.dmPaperLength;
    // If either dimension is missing, both come from the standard paper, so that a width and a
    // length from different sources are never mixed. With an unknown paper size they stay as they
    // are.
    if ((width <= 0 || length <= 0) && standard_paper(job.settings.dmPaperSize)) {
        width = standard_paper(job.settings.dmPaperSize)->width;
        length = standard_paper(job.settings.dmPaperSize)->length;
    }
    // `printer` is filled even when the job then fails, so the answer can still be cached. `job`
    // needs a starting value because CupsResult has no default constructor.
    struct Outcome {
        std::optional<CupsCapabilities> printer;
        CupsResult<CupsJob> job = CupsError{CupsFailure::Lost, ""};
    };
    CupsLimits within = limits();
    auto outcome = wait_outside<Outcome>(
        m_session,
        [where = *server_setting, within, destination = *where, request, width,
         length](const std::atomic<int>& cancel) mutable {
            Outcome out;
            CupsClient client(where, within, &cancel);
            // The printer is asked directly and not through the cache, so that cups_ready() judges
            // its present state. m_capabilities is left to the session's side, after the wait.
            CupsResult<CupsCapabilities> printer = client.capabilities(destination);
            if (!printer) {
                out.job = printer.error();
                return out;
            }
            out.printer = printer.value();
            if (std::optional<CupsError> not_now = cups_ready(*printer)) {
                out.job = *not_now;
                return out;
            }
            fit_request(request, width, length, *printer);
            // The cancel that may follow uses a second client without the flag: the flag is
            // already set by then and would end that conversation too.
            out.job = client.print(destination, request);
            // A job the server took after the wait was given up is taken back.
            if (out.job && cancel.load() != 0)
                CupsClient(where, within).cancel_job(destination, out.job->id);
            return out;
        },
        between);
    // No outcome means that the wait was given up. The state changes only from Running, so one
    // that was set meanwhile is kept.
    if (!outcome) {
        job.host.state_text = "cancelled";
        if (job.state == JobState::Running)
            job.state = JobState::Cancelled;
        // The user's Delete in Print Manager keeps the code that says so.
        return job.status == SP_USERABORT ? static_cast<short>(SP_USERABORT)
                                          : static_cast<short>(SP_APPABORT);
    }
    if (outcome->printer)
        m_capabilities[where->name] = Cached{*outcome->printer, Clock::now()};
    if (!outcome->job)
        return fail(job, pdf, *where, outcome->job.error());
    job.host.id = outcome->job->id;
    job.host.state = outcome->job->state;
    job.host.state_text = outcome->job->state_text;
    job.host.message = outcome->job->message;
    return 1;
}

void CupsPort::refresh(PrintJob& job) {
    // An id of 0 means that no server took the job, and a final state will not change, so neither
    // is worth a question.
    if (job.host.id <= 0 || cups_job_state_final(job.host.state))
        return;
    auto pending = m_refreshes.find(job.number);
    if (pending != m_refreshes.end()) {
        std::shared_ptr<Refresh> refresh = pending->second;
        // While the question is open the call returns at once, which keeps it from waiting and
        // from asking twice. The acquire load comes before any read of `answer`, which the thread
        // may still be writing until then.
        if (!refresh->state.done.load(std::memory_order_acquire))
            return;
        // A failed question leaves the last known state in place.
        if (refresh->answer && *refresh->answer) {
            job.host.state = (*refresh->answer)->state;
            job.host.state_text = (*refresh->answer)->state_text;
            job.host.message = (*refresh->answer)->message;
        }
        bool recent = Clock::now() - refresh->started < kRefreshEvery;
        m_refreshes.erase(pending);
        if (recent || cups_job_state_final(job.host.state))
            return;
    }
    std::optional<CupsServer> server_setting = server();
    if (!server_setting || job.host.connection.rfind(kPrefix, 0) != 0)
        return;
    CupsDestination where{job.host.connection.substr(std::char_traits<char>::length(kPrefix))};
    auto refresh = std::make_shared<Refresh>();
    // The entry is stored before the thread starts, so that later calls find the question pending.
    // The thread holds its own shared_ptr and copies of the server, limits, destination and id,
    // and can therefore outlive this object.
    m_refreshes[job.number] = refresh;
    std::thread([refresh, server = *server_setting, within = limits(), destination = where,
                 id = job.host.id] {
        refresh->answer = CupsClient(server, within, &refresh->state.cancel).job(destination, id);
        // This has to come last: once the state is finished, the session may read `answer`.
        refresh->state.finish();
    }).detach();
}

} // namespace w16::spooler
