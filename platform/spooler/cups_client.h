// The conversations with a CUPS server over IPP, through libcups: the destinations it offers,
// what one of them can print (its Get-Printer-Attributes answer), a PDF document printed on it,
// and the state of a job it took.
//
// Every call runs on the calling host thread and blocks it; none touches a session. Each
// conversation has its own connection and ends within its limits: the connection is given up
// after `connect_ms`, and a request whose peer neither takes nor gives a byte for `io_ms` fails
// as lost. A `cancel` flag that becomes non-zero ends the conversation at its next wait.
// The session's code runs these off its tasks (spooler/outside_call.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace w16::spooler {

// Where the destinations live: a host and port, or a local socket's path as the host; an empty
// host is libcups's own default server (CUPS_SERVER, client.conf, the local scheduler).
struct CupsServer {
    std::string host;
    int port = 0;

    // "HOST", "HOST:PORT" or "/path/to/socket"; nothing for a text that names none of them.
    static std::optional<CupsServer> parse(const std::string& text);
    std::string text() const;
};

struct CupsLimits {
    int connect_ms = 5000;
    int io_ms = 15000;
};

// What went wrong, by what the user can do about it.
enum class CupsFailure {
    Unreachable, // no connection to the server or the printer
    NotFound,    // the server has no destination by that name
    Refused,     // the destination refused the job (not accepting jobs, a bad attribute...)
    Stopped,     // the destination is stopped: it would hold the job unprinted
    Lost,        // the connection broke or went silent in the middle of a request
    Cancelled,   // the caller's cancel flag
    BadName,     // a destination name that cannot be put into a printer's address
};

struct CupsError {
    CupsFailure kind;
    std::string detail; // the server's own words where it gave some, else ours
};

template <class T> class CupsResult {
public:
    CupsResult(T value) : m_data(std::move(value)) {}
    CupsResult(CupsError error) : m_data(std::move(error)) {}
    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(m_data); }
    const T& value() const { return std::get<0>(m_data); }
    T* operator->() { return &value(); }
    T& operator*() { return value(); }
    const CupsError& error() const { return std::get<1>(m_data); }

private:
    std::variant<T, CupsError> m_data;
};

// A destination as a connection text names it: a queue of the server ("Office"), or a printer's
// own address ("ipp://host:631/ipp/print").
struct CupsDestination {
    std::string name; // as written
    bool is_uri() const;
};

struct CupsQueue {
    std::string name;
    std::string info; // the description its administrator gave
    std::string make_and_model;
    int state = 3; // printer-state: 3 idle, 4 processing, 5 stopped
    bool accepting = true;
};

struct CupsMedia {
    std::string keyword; // media-supported's name for it
    int width = 0;       // hundredths of a millimetre, portrait
    int length = 0;
    int left = 0, bottom = 0, right = 0, top = 0; // the margins it cannot print on
};

struct CupsResolution {
    int x = 0; // dots per inch
    int y = 0;
    bool operator==(const CupsResolution&) const = default;
};

// What a destination says it can do, and its defaults.
struct CupsCapabilities {
    std::string make_and_model;
    std::string info;
    int state = 3;
    bool accepting = true;
    std::string state_message;

    std::vector<CupsMedia> media; // in the order the printer gives them
    std::string media_default;
    std::vector<CupsResolution> resolutions;
    std::optional<CupsResolution> resolution_default;
    std::vector<std::string> sides; // one-sided, two-sided-long-edge, two-sided-short-edge
    std::string sides_default;
    bool color = false;
    std::string color_mode_default; // color, monochrome...
    int copies_max = 1;
    int copies_default = 1;
    std::vector<int> qualities; // print-quality: 3 draft, 4 normal, 5 high
    int quality_default = 4;
    int orientation_default = 3; // orientation-requested: 3 portrait, 4 landscape
    std::vector<std::string> formats;
};

// What a printed document asks of the printer.
struct CupsPrintRequest {
    std::filesystem::path document; // a PDF file
    std::string job_name;           // UTF-8
    int copies = 1;
    int orientation = 3;    // orientation-requested
    std::string media;      // a media keyword; empty: the printer's default
    std::string sides;      // empty: not asked
    std::string color_mode; // empty: not asked
    int quality = 0;        // print-quality; 0: not asked
    std::optional<CupsResolution> resolution;
};

struct CupsJob {
    int id = 0;
    int state = 0;          // job-state: 3 pending, 4 held, 5 processing, 6 stopped, 7 canceled...
    std::string state_text; // "pending", "processing"..., as IPP names the state
    std::string message;    // job-state-message, when the server gave one
};

// The keyword of a job-state value ("pending" for 3), "unknown" for none.
const char* cups_job_state_name(int state);
bool cups_job_state_final(int state);
// What keeps a destination from printing a job now: it refuses jobs, or it is stopped and
// would hold them.
std::optional<CupsError> cups_ready(const CupsCapabilities& caps);

class CupsClient {
public:
    CupsClient(CupsServer server, CupsLimits limits, const std::atomic<int>* cancel = nullptr)
        : m_server(std::move(server)), m_limits(limits), m_cancel(cancel) {}

    // The server's queues (printers and classes).
    CupsResult<std::vector<CupsQueue>> queues() const;
    CupsResult<CupsCapabilities> capabilities(const CupsDestination& destination) const;
    // Sends the document in one Print-Job request: the job that the server made, as it answered.
    // Whether the destination takes and prints jobs now is what its capabilities tell
    // (cups_ready).
    CupsResult<CupsJob> print(const CupsDestination& destination,
                              const CupsPrintRequest& request) const;
    CupsResult<CupsJob> job(const CupsDestination& destination, int job_id) const;
    CupsResult<bool> cancel_job(const CupsDestination& destination, int job_id) const;

private:
    CupsServer m_server;
    CupsLimits m_limits;
    const std::atomic<int>* m_cancel;
};

// A Get-Printer-Attributes answer as bytes (the IPP message), read as capabilities; nothing for
// bytes that are no IPP message. What the client does with an answer it received, for the
// readers of outside bytes.
std::optional<CupsCapabilities> cups_capabilities_from_message(std::span<const uint8_t> bytes);

} // namespace w16::spooler
