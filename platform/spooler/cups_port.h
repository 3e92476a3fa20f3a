// The ports of a session that are connected to CUPS destinations, and the spooler's side of
// printing on them: a job that ends on such a port is written to its PDF in the spool folder as
// on any port, then sent on to the destination with the job's settings as IPP attributes.
//
// The connections and the print server are the session's settings (session.ini):
//
//   [connections]
//   LPT2:=cups:Office                   LPT2:'s jobs go to the queue Office of the print server
//   COM1:=cups:ipp://host:631/ipp/print or straight to a printer at its own address
//   [cups]
//   Server=127.0.0.1:6310               the print server; libcups's default server when unset
//   ConnectTimeout=5                    seconds to reach the server
//   Timeout=15                          seconds it may stay silent in the middle of a request
//
// Every conversation with the server runs outside the session (spooler/outside_call.h): a task
// that waits for one gives way meanwhile, and a print job's abort procedure goes on being called.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/component_set.h"
#include "kernel/result.h"
#include "spooler/cups_client.h"
#include "spooler/host_job.h"
#include "w16/api_print.h"

namespace w16 {
class Session;
}

namespace w16::spooler {

class PrintJob;

class CupsPort final : public Component {
public:
    static constexpr const char* kPrefix = "cups:";

    explicit CupsPort(Session& session);
    ~CupsPort() override;

    // The connection of a port ("cups:Office"), or "" for a port that is connected to nothing.
    std::string connection(const std::string& port) const;
    // The destination a port's jobs go to ("Office"), or nothing.
    std::optional<CupsDestination> destination(const std::string& port) const;
    // Connects a device port (LPTn:, COMn:) to a destination, or with "" disconnects it, and
    // keeps that in session.ini.
    Result<void> connect(const std::string& port, const std::string& connection);
    // Whether a connection text names a destination ("cups:" and a queue name or an address).
    static bool valid_connection(const std::string& connection);

    std::optional<CupsServer> server() const;
    CupsLimits limits() const;

    // The print server's queues; none when it cannot be asked.
    std::vector<CupsQueue> queues();
    // What a destination can print: the answer of the last half minute, else asked again; when
    // the server cannot be asked, the last answer it gave, or nothing.
    std::optional<CupsCapabilities> capabilities(const CupsDestination& destination);

    // Sends a job's PDF, written to `pdf`, to the destination of its port and waits for the
    // server to take it, calling `between` (the abort procedure) meanwhile. Answers 1 with the
    // server's job in job.host; SP_APPABORT when `between` cancelled the job (SP_USERABORT
    // when the user deleted it in Print Manager, which also gives the wait up); otherwise the
    // job fails and the user is told why (the code comes back with SP_NOTREPORTED cleared).
    // `resolution` is that of the job's pages.
    short submit(PrintJob& job, const std::filesystem::path& pdf,
                 std::optional<CupsResolution> resolution, const std::function<bool()>& between);

    // Brings job.host's state up to date without waiting: the server is asked in the
    // background, and its answer is taken in at a later call.
    void refresh(PrintJob& job);

    // The IPP request a job's settings make, before it is fitted to what the printer can do.
    static CupsPrintRequest request_for(const PrintJob& job, std::optional<CupsResolution> dpi);
    // Leaves out of a request what the printer cannot do, and names its sheet as the printer
    // names that medium.
    static void fit_request(CupsPrintRequest& request, int sheet_width, int sheet_length,
                            const CupsCapabilities& printer);

private:
    struct Cached {
        CupsCapabilities capabilities;
        std::chrono::steady_clock::time_point when;
    };
    struct Refresh;

    short fail(PrintJob& job, const std::filesystem::path& pdf, const CupsDestination& where,
               const CupsError& error);

    Session& m_session;
    std::map<std::string, Cached> m_capabilities;
    std::map<int, std::shared_ptr<Refresh>> m_refreshes; // by job number
};

// A text of code page 1252 in UTF-8, as IPP names carry it.
std::string cp1252_to_utf8(const std::string& text);

} // namespace w16::spooler
