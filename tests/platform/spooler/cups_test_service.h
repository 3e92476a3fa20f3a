// A CUPS scheduler of the test's own: cupsd on a free loopback port with a private folder for
// its configuration, its spool and its logs, and the queues the test asks for, each with the
// same small PPD (three papers, duplex, colour, two resolutions) and no output device but
// /dev/null. The scheduler keeps every document it receives and the jobs' attributes, which the
// test reads back. Nothing here touches the host's own CUPS.
//
// A test that needs the service asserts ok() first: where cupsd is missing or cannot listen, the
// test fails with failure() rather than passing without it.
#pragma once

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "session/automation.h"

// Gives print tests a real scheduler to print to and servers that fail on cue, all on 127.0.0.1.
// CupsTestService writes its configuration, spawns cupsd with this environment and counts as
// running once the port accepts a connection; what arrived is then read from its spool folder and
// asked for over IPP. CuttingProxy sits between a client and such a service, while
// BrokenPrintServer takes a service's place; each works in a thread that its destructor stops and
// joins. The test's own thread meanwhile drives the session through run_until, which leaves real
// time for the other side to act.
extern char** environ;

namespace w16::testing {

// The two flags are independent: {"Refuser", false, false} is idle yet turns jobs away, while a
// stopped queue that accepts takes jobs and holds them. The name goes as it stands into
// printers.conf and into the name of the PPD file, so it must suit both: no blanks or slashes.
struct CupsTestQueue {
    std::string name;
    bool accepting = true;
    bool stopped = false;
};

// A free TCP port on 127.0.0.1 as the system hands one out; another process may take it before
// the caller binds it, so callers retry on a failed start.
inline int free_loopback_port() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    // The port stays 0 in the zeroed address, which asks the system to choose one; getsockname
    // then tells which it chose.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    // The port has to be let go here, or the scheduler could not bind it.
    close(fd);
    return port;
}

// A socket listening on a free port of 127.0.0.1, and the port; fd -1 when none could be had.
struct LoopbackListener {
    int fd = -1;
    int port = 0;
};
// Unlike free_loopback_port, this keeps the socket open, so no other process can take the port in
// between. The caller owns the descriptor and closes it.
inline LoopbackListener listen_on_loopback() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The order matters: bind picks the port, listen opens it, and getsockname reads the number.
    // Up to about eight clients can wait in the backlog before the serving thread accepts them.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 8) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0)
            close(fd);
        return {};
    }
    return {fd, ntohs(address.sin_port)};
}

// Connects and hangs up without sending a byte. True says only that somebody listens on the port,
// so start() first makes sure that its own child is still alive.
inline bool loopback_accepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// The defaults are A4, one-sided, RGB and 300 dpi, so a job that arrives as two-sided Letter shows
// its own settings and not the queue's. The "-" in cupsFilter2 names no filter program: PDF goes
// through unconverted. A4 and Letter have margins of 18 points at the sides and 36 at top and
// bottom (612 - 594 = 18, 792 - 756 = 36); the 4x6 card is printable to its edges.
inline const char* kCupsTestPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "W16TEST.PPD"
*Manufacturer: "W16"
*Product: "(Test Printer)"
*ModelName: "W16 Test Printer"
*ShortNickName: "W16 Test Printer"
*NickName: "W16 Test Printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize 4x6/Index Card 4x6: "<</PageSize[288 432]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion 4x6/Index Card 4x6: "<</PageSize[288 432]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 36 577 806"
*ImageableArea Letter/US Letter: "18 36 594 756"
*ImageableArea 4x6/Index Card 4x6: "0 0 288 432"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension 4x6/Index Card 4x6: "288 432"
*OpenUI *Duplex/2-Sided Printing: PickOne
*OrderDependency: 20 AnySetup *Duplex
*DefaultDuplex: None
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true/Tumble false>>setpagedevice"
*Duplex DuplexTumble/Short Edge: "<</Duplex true/Tumble true>>setpagedevice"
*CloseUI: *Duplex
*OpenUI *ColorModel/Color Mode: PickOne
*OrderDependency: 30 AnySetup *ColorModel
*DefaultColorModel: RGB
*ColorModel Gray/Grayscale: "<</ProcessColorModel /DeviceGray>>setpagedevice"
*ColorModel RGB/Color: "<</ProcessColorModel /DeviceRGB>>setpagedevice"
*CloseUI: *ColorModel
*OpenUI *Resolution/Resolution: PickOne
*OrderDependency: 40 AnySetup *Resolution
*DefaultResolution: 300dpi
*Resolution 300dpi/300 DPI: "<</HWResolution[300 300]>>setpagedevice"
*Resolution 150dpi/150 DPI: "<</HWResolution[150 150]>>setpagedevice"
*CloseUI: *Resolution
*DefaultFont: Courier
*Font Courier: Standard "(001.000)" Standard ROM
)PPD";

// A non-zero m_pid is what "running" means: start() sets it only when the port has answered, and
// stop() clears it. The folder outlives stop(), so documents() can still be read after the
// scheduler has gone; the destructor removes it.
class CupsTestService {
public:
    explicit CupsTestService(std::vector<CupsTestQueue> queues) : m_queues(std::move(queues)) {
        if (!std::filesystem::exists("/usr/sbin/cupsd")) {
            m_failure = "cupsd is not installed (Debian's cups-daemon, which ./test installs)";
            return;
        }
        // Each attempt takes a new port, since the last one may have been lost to another process.
        // The loop ends with the first success; after five failures m_failure holds the reason of
        // the last.
        for (int attempt = 0; attempt < 5 && !m_pid; ++attempt)
            start();
    }
    ~CupsTestService() {
        // The scheduler must be gone before its folder is removed, or it could go on writing
        // there.
        stop();
        // With an error_code, a folder that cannot be removed does not throw out of the
        // destructor.
        std::error_code error;
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, error);
    }
    // A copy would kill the same process and remove the same folder a second time.
    CupsTestService(const CupsTestService&) = delete;
    CupsTestService& operator=(const CupsTestService&) = delete;

    bool ok() const { return m_pid != 0; }
    const std::string& failure() const { return m_failure; }
    // Keeps its value after stop(), so a client can still be sent to the address the scheduler
    // had.
    int port() const { return m_port; }
    // "127.0.0.1:PORT", as session.ini names the server.
    std::string server() const { return "127.0.0.1:" + std::to_string(m_port); }

    // Ends the scheduler at once, as a server that goes away.
    void stop() {
        if (!m_pid)
            return;
        // SIGKILL leaves the scheduler no chance to finish a job or say goodbye to its clients.
        // The waitpid after it returns only when the process has ended, and leaves no zombie.
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
        // Makes a second call, such as the destructor's after a test's own stop(), do nothing.
        m_pid = 0;
    }

    // The documents the scheduler received, oldest first (its d-files: the bytes as sent).
    std::vector<std::filesystem::path> documents() const {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        // The prefix test passes over the control files, whose names begin with "c", and the tmp
        // folder.
        for (const auto& entry : std::filesystem::directory_iterator(m_dir / "spool", error))
            if (entry.path().filename().string().rfind("d", 0) == 0)
                files.push_back(entry.path());
        // The names carry zero-padded job and document numbers, so d00001-001 sorts before
        // d00002-001 and name order is job order.
        std::sort(files.begin(), files.end());
        return files;
    }

    // A job's attributes as the scheduler keeps them, each as its text ("2", "two-sided-long-
    // edge"...); empty when it does not know the job.
    std::map<std::string, std::string> job_attributes(int job_id) const {
        std::map<std::string, std::string> values;
        // Each call opens its own plain connection and gives up after 5000 ms; the map is empty
        // when none can be made.
        http_t* http = httpConnect2("127.0.0.1", m_port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1,
                                    5000, nullptr);
        if (!http)
            return values;
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        char uri[256];
        std::snprintf(uri, sizeof uri, "ipp://127.0.0.1:%d/jobs/%d", m_port, job_id);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "all");
        // cupsDoRequest frees the request whatever comes of it, so only the response is deleted
        // here. For an unknown job the response has no job group, and the map stays empty.
        if (ipp_t* response = cupsDoRequest(http, request, "/")) {
            for (ipp_attribute_t* attr = ippFirstAttribute(response); attr;
                 attr = ippNextAttribute(response)) {
                // Separators between groups have no name, and a null name must not reach the map's
                // key. The group test leaves out what belongs to the answer itself, such as its
                // charset.
                if (!ippGetName(attr) || ippGetGroupTag(attr) != IPP_TAG_JOB)
                    continue;
                char text[1024];
                // Turns enum values into their keywords, which is why a test compares
                // orientation-requested with "landscape" and not with a number. Text beyond 1023
                // characters is cut.
                ippAttributeString(attr, text, sizeof text);
                values[ippGetName(attr)] = text;
            }
            ippDelete(response);
        }
        httpClose(http);
        return values;
    }

    // Waits until the scheduler holds `count` documents, for up to ten seconds.
    bool wait_for_documents(size_t count) const {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (documents().size() < count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Counts once more, so a document that came in during the last sleep still counts. More
        // than `count` is true as well; a test that wants an exact number checks it afterwards.
        return documents().size() >= count;
    }

private:
    // One attempt: it ends either with m_pid set and m_failure empty, or with m_pid still 0 and
    // the reason in m_failure.
    void start() {
        m_port = free_loopback_port();
        if (!m_port) {
            m_failure = "no loopback port could be had for the test's CUPS service";
            return;
        }
        // The name is chosen once and kept for later attempts, so the destructor has a single
        // folder to remove. The process id and a random number keep test runs apart.
        if (m_dir.empty()) {
            std::random_device seed;
            m_dir = std::filesystem::temp_directory_path() /
                    ("w16-cups-" + std::to_string(getpid()) + "-" + std::to_string(seed()));
        }
        std::error_code error;
        // Clears what a failed attempt left, so log_tail() cannot quote an older log.
        std::filesystem::remove_all(m_dir, error);
        for (const char* sub : {"conf/ppd", "spool/tmp", "cache", "state", "log"})
            std::filesystem::create_directories(m_dir / sub, error);
        // PreserveJobFiles keeps the d-files after printing, which documents() relies on, and
        // PreserveJobHistory keeps finished jobs for job_attributes(). The policy asks nobody for
        // a password, and the empty Printcap keeps the scheduler from writing one.
        write("conf/cupsd.conf",
              "Listen 127.0.0.1:" + std::to_string(m_port) +
                  "\nLogLevel info\nBrowsing No\nDefaultAuthType None\nWebInterface No\n"
                  "PreserveJobFiles Yes\nPreserveJobHistory Yes\nPrintcap\n"
                  "<Location />\nOrder allow,deny\nAllow from 127.0.0.1\n</Location>\n"
                  "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
        std::string d = m_dir.string();
        write("conf/cups-files.conf",
              "ServerRoot " + d + "/conf\nRequestRoot " + d + "/spool\nTempDir " + d +
                  "/spool/tmp\nCacheDir " + d + "/cache\nStateDir " + d + "/state\nErrorLog " + d +
                  "/log/error_log\nAccessLog " + d + "/log/access_log\nPageLog " + d +
                  "/log/page_log\nFileDevice Yes\n");
        std::string printers;
        for (const CupsTestQueue& queue : m_queues) {
            printers += "<Printer " + queue.name + ">\nInfo " + queue.name +
                        " test printer\nDeviceURI file:///dev/null\nState " +
                        (queue.stopped ? "Stopped\nStateMessage Paused by the test" : "Idle") +
                        "\nAccepting " + (queue.accepting ? "Yes" : "No") + "\n</Printer>\n";
            // cupsd finds a queue's PPD by the queue's name, in the ppd folder under ServerRoot.
            write("conf/ppd/" + queue.name + ".ppd", kCupsTestPpd);
        }
        write("conf/printers.conf", printers);

        // Named variables, because argv points into their text until the spawn.
        std::string conf = d + "/conf/cupsd.conf", files = d + "/conf/cups-files.conf";
        // With -f the scheduler stays in the foreground, so the spawned pid is the scheduler
        // itself; otherwise the child would fork and end, and the pid would be of no use to
        // stop().
        const char* argv[] = {"/usr/sbin/cupsd", "-f",   "-c", conf.c_str(), "-s",
                              files.c_str(),     nullptr};
        pid_t pid = 0;
        // posix_spawn returns the error number itself, not -1, so anything but 0 is a failure.
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            m_failure = "cupsd could not be started";
            return;
        }
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            // Asked before the port: if the child ended because another process had the port, that
            // process would answer the connect in its place. The call also reaps the child, so
            // nothing is left to kill.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                m_failure = "cupsd ended at once: " + log_tail();
                return;
            }
            if (loopback_accepts(m_port)) {
                // Only now does ok() become true; the reason kept from an earlier attempt is
                // dropped with it.
                m_pid = pid;
                m_failure.clear();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // m_pid was never set for this child, so stop() would not find it; it is ended here before
        // the next attempt clears the folder.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        m_failure =
            "cupsd did not listen on 127.0.0.1:" + std::to_string(m_port) + ": " + log_tail();
    }

    // The stream closes on return, so each file is complete before the scheduler is spawned. The
    // folder must exist already.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream out(m_dir / name, std::ios::binary | std::ios::trunc);
        out << text;
    }

    // The last 600 bytes, where the reason for a failed start is likeliest: of 1000 bytes, those
    // from 400 on. A log that does not exist gives an empty string.
    std::string log_tail() const {
        std::ifstream in(m_dir / "log" / "error_log");
        std::stringstream text;
        text << in.rdbuf();
        std::string all = text.str();
        return all.size() > 600 ? all.substr(all.size() - 600) : all;
    }

    // Kept because each attempt writes the queues' configuration anew.
    std::vector<CupsTestQueue> m_queues;
    std::filesystem::path m_dir;
    int m_port = 0;
    pid_t m_pid = 0;
    std::string m_failure = "the test's CUPS service did not start";
};

// A peer on a free loopback port that takes connections and then fails them as a broken server
// would: it closes each connection once it has read `read_bytes` of the request, or, with
// `read_bytes` 0, reads everything and never answers. It ends with the object.
class BrokenPrintServer {
public:
    explicit BrokenPrintServer(size_t read_bytes) : m_read_bytes(read_bytes) {
        LoopbackListener listener = listen_on_loopback();
        if (listener.fd < 0)
            return;
        m_fd = listener.fd;
        m_port = listener.port;
        // Started last, when the socket and port that serve() reads are set. Without a listener no
        // thread runs and port() stays 0.
        m_thread = std::thread([this] { serve(); });
    }
    ~BrokenPrintServer() {
        m_stop = true;
        // Wakes a poll waiting on the listener. The descriptor is closed only after the join, or
        // its number could be reused while the thread still polls it.
        if (m_fd >= 0)
            shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            close(m_fd);
    }
    BrokenPrintServer(const BrokenPrintServer&) = delete;
    BrokenPrintServer& operator=(const BrokenPrintServer&) = delete;

    int port() const { return m_port; }
    std::string server() const { return "127.0.0.1:" + std::to_string(m_port); }
    size_t connections() const { return m_connections; }

private:
    void serve() {
        while (!m_stop) {
            pollfd wait{m_fd, POLLIN, 0};
            // The 50 ms limit lets the loop notice m_stop when no client comes.
            if (poll(&wait, 1, 50) <= 0)
                continue;
            int client = accept(m_fd, nullptr, nullptr);
            if (client < 0)
                continue;
            ++m_connections;
            size_t got = 0;
            char buffer[4096];
            // One client is served at a time; others wait in the backlog. With 0 no count ends the
            // loop, so the connection is held until the client hangs up or the object ends.
            while (!m_stop && (m_read_bytes == 0 || got < m_read_bytes)) {
                pollfd in{client, POLLIN, 0};
                if (poll(&in, 1, 50) <= 0)
                    continue;
                ssize_t n = recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                // A read takes up to 4096 bytes, so the total can pass the limit: with 5000, two
                // full reads make 8192 before the close.
                got += static_cast<size_t>(n);
            }
            close(client);
        }
    }

    size_t m_read_bytes;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_connections{0};
    std::thread m_thread;
};

// A server that goes away in the middle: a proxy on a free loopback port to the service on
// `target_port` that passes everything on until the clients have sent `cut_after` bytes in all,
// then drops every connection it holds and each one made later.
class CuttingProxy {
public:
    CuttingProxy(int target_port, size_t cut_after)
        : m_target(target_port), m_cut_after(cut_after) {
        LoopbackListener listener = listen_on_loopback();
        if (listener.fd < 0)
            return;
        m_fd = listener.fd;
        m_port = listener.port;
        m_thread = std::thread([this] { serve(); });
    }
    ~CuttingProxy() {
        // Nothing wakes the thread here; it sees the flag when its current poll ends, within about
        // 50 ms if the sockets are quiet. The listener is closed after that.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            close(m_fd);
    }
    CuttingProxy(const CuttingProxy&) = delete;
    CuttingProxy& operator=(const CuttingProxy&) = delete;

    std::string server() const { return "127.0.0.1:" + std::to_string(m_port); }
    // Client bytes handed on to the service, over all connections together; answers are not
    // counted.
    size_t passed() const { return m_passed; }

private:
    void serve() {
        while (!m_stop) {
            pollfd wait{m_fd, POLLIN, 0};
            if (poll(&wait, 1, 50) <= 0)
                continue;
            int client = accept(m_fd, nullptr, nullptr);
            if (client < 0)
                continue;
            int upstream = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(m_target));
            // After the cut a client is still accepted and then closed at once, so it meets a lost
            // connection rather than a refused one. The same happens when the service itself
            // cannot be reached.
            if (m_passed < m_cut_after &&
                connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                relay(client, upstream);
            close(upstream);
            close(client);
        }
    }
    // Returns at the cut, at the object's end, or when either side closes or fails; serve() then
    // closes both sockets, so both ends see the connection go.
    void relay(int client, int upstream) {
        char buffer[4096];
        while (!m_stop && m_passed < m_cut_after) {
            pollfd both[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
            if (poll(both, 2, 50) <= 0)
                continue;
            // Any event counts, not just POLLIN: a hang-up or error has to reach recv, which then
            // ends the relay.
            if (both[0].revents) {
                // Reads no more than is left before the cut: with 4000 set and 3500 passed, at
                // most 500 bytes, so the total lands on exactly 4000. The loop's condition keeps
                // the room above 0, where recv would return 0 and look like a hang-up.
                size_t room = std::min(sizeof buffer, m_cut_after - m_passed);
                ssize_t n = recv(client, buffer, room, 0);
                // MSG_NOSIGNAL turns a write to a closed socket into an error; a SIGPIPE would end
                // the whole test process.
                if (n <= 0 || send(upstream, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n)
                    return;
                m_passed += static_cast<size_t>(n);
            }
            if (both[1].revents) {
                ssize_t n = recv(upstream, buffer, sizeof buffer, 0);
                if (n <= 0 || send(client, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n)
                    return;
            }
        }
    }

    int m_target;
    size_t m_cut_after;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    // Written by the proxy's thread and read by the test's through passed(), hence atomic.
    std::atomic<size_t> m_passed{0};
    std::thread m_thread;
};

// A PDF file of `pages` empty pages of `width` by `height` points: a document to send.
inline std::string small_pdf(int pages, int width = 612, int height = 792) {
    // Object i + 1 is objects[i]: catalog 1, page tree 2, pages from 3 on. The pushes below must
    // keep this order, because the references are written as numbers; two pages give the kids "3 0
    // R 4 0 R ".
    std::vector<std::string> objects;
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                      " >>");
    for (int i = 0; i < pages; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(width) +
                          " " + std::to_string(height) + "] >>");
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is added, so it is where the object begins; the first is 9, the
        // length of the header line.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = pdf.size();
    // The count includes the free entry for object 0: two pages make four objects and "0 5". The
    // trailer's Size must be the same number.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // A cross-reference entry must be exactly 20 bytes, as readers find entries by position:
        // ten digits, a blank, five digits, a blank, "n", a blank and the newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Runs the session until `done` holds, giving the work it does outside (the print server's
// answers) real time to arrive: a task waiting for the server is not idle in the person's sense,
// though no task can run. False after `seconds`.
inline bool run_until(Automation& automation, const std::function<bool()>& done, int seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        // A session that does not come to rest ends the wait at once, without `done` being asked.
        if (!automation.run_until_idle().idle)
            return false;
        // Asked before the clock is looked at, so even with `seconds` 0 the condition gets one try
        // after the session has run.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Reads the bytes unchanged, so a PDF can be compared with the one that arrived. A file that
// cannot be opened gives an empty string.
inline std::string read_host_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace w16::testing
