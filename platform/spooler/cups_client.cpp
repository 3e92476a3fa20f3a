/*
 * Talks IPP to a CUPS scheduler or directly to a printer through a libcups that is mapped at run
 * time: lists queues, reads what a printer can do, sends a PDF, and follows or cancels a job. Each
 * CupsClient call builds its own Conversation, which connects, sends one request, turns the
 * outcome into an answer or a CupsError, and closes the connection when it goes out of scope.
 * Connecting must come first, since it checks that the library is there and sets the path that
 * requests go to. Answers are held in Owned while the small attribute readers copy values out of
 * them.
 */
#include "spooler/cups_client.h"

#include "spooler/cups_library.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>

namespace w16::spooler {

namespace {

using Clock = std::chrono::steady_clock;

// libcups polls an int while it connects; the cancel flag is an atomic int of the same layout.
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);

constexpr double kWaitSlice = 0.25; // seconds between two looks at the limits while waiting
// A document goes out in pieces of this size, with the cancel flag looked at before each. A 200
// KiB file takes three full pieces and one of 8 KiB.
constexpr size_t kChunk = 64 * 1024;

// The library's calls; only reached once a conversation or a reading found the library mapped.
const CupsLibrary& cups() {
    return *cups_library();
}

constexpr const char* kNoLibrary = "the host's print library (libcups.so.2) cannot be loaded";

// Holds each attribute that capabilities_of and margins_from_database read. One that is read there
// but not requested here may be absent from the answer, and its default would then be taken
// silently.
const char* const kPrinterAttributes[] = {
    "printer-name",
    "printer-info",
    "printer-make-and-model",
    "printer-state",
    "printer-state-message",
    "printer-is-accepting-jobs",
    "media-supported",
    "media-default",
    "media-col-database",
    "printer-resolution-supported",
    "printer-resolution-default",
    "sides-supported",
    "sides-default",
    "color-supported",
    "print-color-mode-supported",
    "print-color-mode-default",
    "copies-supported",
    "copies-default",
    "print-quality-supported",
    "print-quality-default",
    "orientation-requested-default",
    "document-format-supported",
};

const char* const kJobAttributes[] = {"job-id", "job-state", "job-state-message"};

// The first value as a copy, which outlives the message. A missing attribute, one without values
// and one that holds no string all give an empty text, so callers cannot tell these apart.
std::string text_of(ipp_t* ipp, const char* name) {
    ipp_attribute_t* attr = cups().ippFindAttribute(ipp, name, IPP_TAG_ZERO);
    if (!attr || cups().ippGetCount(attr) < 1)
        return {};
    const char* value = cups().ippGetString(attr, 0, nullptr);
    return value ? value : "";
}

// Takes both integers and enums, because IPP sends copies as the one and states or qualities as
// the other. Another type gives nothing instead of a number, so the caller's value_or default
// applies.
std::optional<int> integer_of(ipp_t* ipp, const char* name) {
    ipp_attribute_t* attr = cups().ippFindAttribute(ipp, name, IPP_TAG_ZERO);
    if (!attr || cups().ippGetCount(attr) < 1)
        return std::nullopt;
    ipp_tag_t tag = cups().ippGetValueTag(attr);
    if (tag != IPP_TAG_INTEGER && tag != IPP_TAG_ENUM)
        return std::nullopt;
    return cups().ippGetInteger(attr, 0);
}

// The type is checked too, so an attribute of another type counts as not given and does not read
// as false.
std::optional<bool> boolean_of(ipp_t* ipp, const char* name) {
    ipp_attribute_t* attr = cups().ippFindAttribute(ipp, name, IPP_TAG_ZERO);
    if (!attr || cups().ippGetCount(attr) < 1 || cups().ippGetValueTag(attr) != IPP_TAG_BOOLEAN)
        return std::nullopt;
    return cups().ippGetBoolean(attr, 0) != 0;
}

// Values that are no strings are skipped, so the list can be shorter than the attribute's count; a
// missing attribute gives an empty list.
std::vector<std::string> texts_of(ipp_t* ipp, const char* name) {
    std::vector<std::string> values;
    ipp_attribute_t* attr = cups().ippFindAttribute(ipp, name, IPP_TAG_ZERO);
    for (int i = 0, n = attr ? cups().ippGetCount(attr) : 0; i < n; ++i)
        if (const char* value = cups().ippGetString(attr, i, nullptr))
            values.emplace_back(value);
    return values;
}

// The value at `index` in dots per inch, or nothing when its type, unit or size is unusable. The
// caller makes sure that `index` is below the attribute's count.
std::optional<CupsResolution> resolution_at(ipp_attribute_t* attr, int index) {
    if (cups().ippGetValueTag(attr) != IPP_TAG_RESOLUTION)
        return std::nullopt;
    int y = 0;
    ipp_res_t stored = IPP_RES_PER_INCH;
    int x = cups().ippGetResolution(attr, index, &y, &stored);
    // The units come as the message gave them, which may be no value of the enumeration.
    int units = 0;
    // Copied as bytes into an int, so that a unit outside the enumeration can be compared without
    // being read as an enumeration value.
    std::memcpy(&units, &stored, sizeof units);
    if (units != IPP_RES_PER_INCH && units != IPP_RES_PER_CM)
        return std::nullopt;
    if (units == IPP_RES_PER_CM) {
        // One inch is 2.54 cm; adding 50 before the division rounds to the nearest. 118 dots per
        // cm give (29972 + 50) / 100 = 300 dots per inch.
        x = (x * 254 + 50) / 100;
        y = (y * 254 + 50) / 100;
    }
    if (x <= 0 || y <= 0 || x > 100000 || y > 100000)
        return std::nullopt;
    return CupsResolution{x, y};
}

// The margins the printer gives for a size in its media database; none when it gives none.
void margins_from_database(ipp_t* ipp, CupsMedia& media) {
    // Looked up as a collection only, so that ippGetCollection below gets an attribute of the
    // right type.
    ipp_attribute_t* database =
        cups().ippFindAttribute(ipp, "media-col-database", IPP_TAG_BEGIN_COLLECTION);
    for (int i = 0, n = database ? cups().ippGetCount(database) : 0; i < n; ++i) {
        ipp_t* col = cups().ippGetCollection(database, i);
        ipp_attribute_t* size =
            cups().ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION);
        if (!size)
            continue;
        ipp_t* dimensions = cups().ippGetCollection(size, 0);
        std::optional<int> x = integer_of(dimensions, "x-dimension");
        std::optional<int> y = integer_of(dimensions, "y-dimension");
        // Dimensions are in hundredths of a millimetre, so sizes may differ by 1 mm each way: an
        // entry of 21050 x 29700 matches a sheet of 21000 x 29700. An entry that gives a range
        // instead of one integer yields no x or y and is passed over.
        if (!x || !y || std::abs(*x - media.width) > 100 || std::abs(*y - media.length) > 100)
            continue;
        // A margin that is missing counts as 0, and none may take more than a third of its side,
        // so at least a third stays printable between two opposite ones. For a width of 21000 the
        // most is 7000.
        media.left =
            std::clamp(integer_of(col, "media-left-margin").value_or(0), 0, media.width / 3);
        media.right =
            std::clamp(integer_of(col, "media-right-margin").value_or(0), 0, media.width / 3);
        media.top =
            std::clamp(integer_of(col, "media-top-margin").value_or(0), 0, media.length / 3);
        media.bottom =
            std::clamp(integer_of(col, "media-bottom-margin").value_or(0), 0, media.length / 3);
        // The first entry of that size decides; later ones, which may give other margins for other
        // trays or papers, are not looked at.
        return;
    }
}

// Reads one printer's attributes, whether they came from a server or from stored bytes. Missing
// ones get defaults that let printing go on: idle, accepting jobs, one copy, normal quality,
// portrait.
CupsCapabilities capabilities_of(ipp_t* ipp) {
    CupsCapabilities caps;
    caps.make_and_model = text_of(ipp, "printer-make-and-model");
    caps.info = text_of(ipp, "printer-info");
    caps.state = integer_of(ipp, "printer-state").value_or(IPP_PSTATE_IDLE);
    caps.accepting = boolean_of(ipp, "printer-is-accepting-jobs").value_or(true);
    caps.state_message = text_of(ipp, "printer-state-message");

    for (const std::string& keyword : texts_of(ipp, "media-supported")) {
        // These two keywords give the bounds of the custom sizes a printer takes, not a sheet that
        // could be chosen.
        if (keyword.rfind("custom_min_", 0) == 0 || keyword.rfind("custom_max_", 0) == 0)
            continue;
        // Self-describing names such as iso_a4_210x297mm are tried first, then the older style
        // such as iso-a4. A keyword that neither lookup knows is left out, as its dimensions are
        // unknown.
        pwg_media_t* size = cups().pwgMediaForPWG(keyword.c_str());
        if (!size)
            size = cups().pwgMediaForLegacy(keyword.c_str());
        if (!size || size->width <= 0 || size->length <= 0 || size->width > 200000 ||
            size->length > 200000)
            continue;
        CupsMedia media;
        // Kept in the printer's own spelling, not the one of the size table, because it is this
        // keyword that the printer listed as supported.
        media.keyword = keyword;
        media.width = size->width;
        media.length = size->length;
        // Needs the width and length set above: they are what the database entries are matched
        // against.
        margins_from_database(ipp, media);
        caps.media.push_back(std::move(media));
    }
    caps.media_default = text_of(ipp, "media-default");

    // Duplicates are dropped after the conversion to dots per inch, so 300 per inch and 118 per cm
    // make one entry. The printer's order is kept.
    if (ipp_attribute_t* attr =
            cups().ippFindAttribute(ipp, "printer-resolution-supported", IPP_TAG_ZERO))
        for (int i = 0; i < cups().ippGetCount(attr); ++i)
            if (std::optional<CupsResolution> r = resolution_at(attr, i))
                if (std::find(caps.resolutions.begin(), caps.resolutions.end(), *r) ==
                    caps.resolutions.end())
                    caps.resolutions.push_back(*r);
    if (ipp_attribute_t* attr =
            cups().ippFindAttribute(ipp, "printer-resolution-default", IPP_TAG_ZERO))
        if (cups().ippGetCount(attr) > 0)
            caps.resolution_default = resolution_at(attr, 0);

    caps.sides = texts_of(ipp, "sides-supported");
    caps.sides_default = text_of(ipp, "sides-default");
    std::vector<std::string> modes = texts_of(ipp, "print-color-mode-supported");
    // Either sign is enough: the boolean color-supported, or "color" among the print modes, for a
    // printer that gives only one of them.
    caps.color = boolean_of(ipp, "color-supported").value_or(false) ||
                 std::find(modes.begin(), modes.end(), "color") != modes.end();
    caps.color_mode_default = text_of(ipp, "print-color-mode-default");

    // Comes before copies_default, which is clamped to this maximum. A range of 1 to 99 gives 99,
    // a plain integer is taken as the maximum itself, and neither can bring it below 1, the lower
    // bound of that clamp.
    if (ipp_attribute_t* attr = cups().ippFindAttribute(ipp, "copies-supported", IPP_TAG_ZERO)) {
        if (cups().ippGetValueTag(attr) == IPP_TAG_RANGE) {
            int upper = 1;
            cups().ippGetRange(attr, 0, &upper);
            caps.copies_max = std::max(1, upper);
        } else if (cups().ippGetValueTag(attr) == IPP_TAG_INTEGER) {
            caps.copies_max = std::max(1, cups().ippGetInteger(attr, 0));
        }
    }
    caps.copies_default =
        std::clamp(integer_of(ipp, "copies-default").value_or(1), 1, caps.copies_max);
    // Asks for enums by type, so an attribute of that name with other values is not found and the
    // list stays empty.
    if (ipp_attribute_t* attr =
            cups().ippFindAttribute(ipp, "print-quality-supported", IPP_TAG_ENUM))
        for (int i = 0; i < cups().ippGetCount(attr); ++i)
            caps.qualities.push_back(cups().ippGetInteger(attr, i));
    caps.quality_default = integer_of(ipp, "print-quality-default").value_or(IPP_QUALITY_NORMAL);
    caps.orientation_default =
        integer_of(ipp, "orientation-requested-default").value_or(IPP_ORIENT_PORTRAIT);
    caps.formats = texts_of(ipp, "document-format-supported");
    return caps;
}

// A queue name goes into the printer's address as its last path segment: nothing in it may end
// that segment or the address.
bool valid_queue_name(const std::string& name) {
    if (name.empty() || name.size() > 127)
        return false;
    // Read as unsigned char, so the bytes of a UTF-8 name, 0x80 and up, are not taken for control
    // characters by the first comparison. A percent sign is refused because it would start an
    // escape in the address.
    for (unsigned char c : name)
        if (c <= ' ' || c == 0x7F || c == '/' || c == '\\' || c == '#' || c == '?' || c == '%')
            return false;
    return true;
}

// One conversation: a connection to where a destination lives and the limits it keeps.
class Conversation {
public:
    // The cancel flag is borrowed and must outlive the conversation; null means that it cannot be
    // cancelled.
    Conversation(const CupsServer& server, const CupsLimits& limits, const std::atomic<int>* cancel)
        : m_server(server), m_limits(limits), m_cancel(cancel) {}
    // m_http is set only in connect, which is reached after the library was found, so a
    // conversation that failed earlier makes no library call here.
    ~Conversation() {
        if (m_http)
            cups().httpClose(m_http);
    }
    // The connection has one owner that closes it, and httpSetTimeout keeps `this` for its
    // callback, so the object must stay where it is.
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;

    // Finds where the destination lives and connects there.
    std::optional<CupsError> open(const CupsDestination& destination) {
        // Has to come before the first cups() call, which dereferences the library pointer without
        // a check.
        if (!cups_library())
            return CupsError{CupsFailure::Unreachable, kNoLibrary};
        // A host or port that was not set falls back to the one libcups is configured with, each
        // on its own.
        std::string host = m_server.host.empty() ? cups().cupsServer() : m_server.host;
        int port = m_server.port > 0 ? m_server.port : cups().ippPort();
        // A full address names the printer itself, so its host and port replace those of the
        // server settings and its path is used as it stands.
        if (destination.is_uri()) {
            char scheme[16], user[64], uri_host[256], resource[1024];
            int uri_port = 0;
            if (cups().httpSeparateURI(HTTP_URI_CODING_ALL, destination.name.c_str(), scheme,
                                       sizeof scheme, user, sizeof user, uri_host, sizeof uri_host,
                                       &uri_port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
                return CupsError{CupsFailure::BadName, "the printer's address is not valid"};
            host = uri_host;
            port = uri_port;
            m_uri = destination.name;
            m_resource = resource;
        } else {
            if (!valid_queue_name(destination.name))
                return CupsError{CupsFailure::BadName, "the name is not a destination's name"};
            char uri[1024];
            // The scheduler reads the queue from the path; a socket path is no host for it.
            const char* uri_host = host.empty() || host[0] == '/' ? "localhost" : host.c_str();
            if (cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr,
                                        uri_host, host[0] == '/' ? 0 : port, "/printers/%s",
                                        destination.name.c_str()) < HTTP_URI_STATUS_OK)
                return CupsError{CupsFailure::BadName, "the name is not a destination's name"};
            // Two forms of the same target: the full address goes into the request as printer-uri,
            // the path into the HTTP request that carries it.
            m_uri = uri;
            m_resource = "/printers/" + destination.name;
        }
        return connect(host, port);
    }

    // For requests to the server as a whole. It leaves m_uri empty, so new_request, which puts
    // m_uri into the message, is meant for conversations started with open.
    std::optional<CupsError> connect_to_server() {
        if (!cups_library())
            return CupsError{CupsFailure::Unreachable, kNoLibrary};
        std::string host = m_server.host.empty() ? cups().cupsServer() : m_server.host;
        int port = m_server.port > 0 ? m_server.port : cups().ippPort();
        m_resource = "/";
        return connect(host, port);
    }

    const std::string& uri() const { return m_uri; }

    // The request sent and its answer read; the answer, or what failed. `request` is freed.
    CupsResult<ipp_t*> exchange(ipp_t* request) {
        // The clock starts before the call because on_timeout, which runs inside it, measures from
        // here.
        start_waiting();
        ipp_t* response = cups().cupsDoRequest(m_http, request, m_resource.c_str());
        return answer(response);
    }

    // A request followed by the bytes of a file, as Print-Job sends a document.
    CupsResult<ipp_t*> exchange_with_file(ipp_t* request, const std::filesystem::path& file) {
        // The file is opened and measured before anything is sent, so an unreadable document
        // leaves no half-sent job. The request belongs to this method from the start and is
        // therefore freed on this way out too.
        std::ifstream in(file, std::ios::binary);
        std::error_code error;
        uintmax_t size = std::filesystem::file_size(file, error);
        if (!in || error) {
            cups().ippDelete(request);
            return CupsError{CupsFailure::Refused, "the document cannot be read"};
        }
        start_waiting();
        // The length is that of the whole body: the request's attributes and the document.
        http_status_t status =
            cups().cupsSendRequest(m_http, request, m_resource.c_str(),
                                   cups().ippLength(request) + static_cast<size_t>(size));
        // Unlike cupsDoRequest, cupsSendRequest leaves the request to its caller. Its length was
        // needed for the call above, so it cannot be freed earlier.
        cups().ippDelete(request);
        std::vector<char> buffer(kChunk);
        // HTTP_STATUS_CONTINUE means that the server still takes data; any other status ends the
        // sending and is sorted out below.
        while (status == HTTP_STATUS_CONTINUE && in) {
            // The last, short read puts the stream into a failed state, yet its bytes are counted
            // by gcount and still sent before the loop condition is tested. A file that is an
            // exact multiple of the piece size ends with a read of 0 bytes.
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            std::streamsize got = in.gcount();
            if (got <= 0)
                break;
            if (cancelled())
                return CupsError{CupsFailure::Cancelled, "cancelled"};
            status = cups().cupsWriteRequestData(m_http, buffer.data(), static_cast<size_t>(got));
            // Restarted after each piece, so io_ms limits a silence of the server and not the time
            // a large document takes.
            start_waiting();
        }
        // Asked again before the status is judged: a cancel during a write makes the write fail,
        // and would otherwise be reported as a lost connection.
        if (cancelled())
            return CupsError{CupsFailure::Cancelled, "cancelled"};
        if (status != HTTP_STATUS_CONTINUE) {
            if (status == HTTP_STATUS_UNAUTHORIZED || status == HTTP_STATUS_FORBIDDEN)
                return CupsError{CupsFailure::Refused, "the server asks for a password"};
            return CupsError{CupsFailure::Lost, lost_detail()};
        }
        ipp_t* response = cups().cupsGetResponse(m_http, m_resource.c_str());
        return answer(response);
    }

    // A request about the opened destination, with the target address ahead of the user's name in
    // the operation group. The caller owns it until it passes it to exchange or
    // exchange_with_file.
    ipp_t* new_request(ipp_op_t op) const {
        ipp_t* request = cups().ippNewRequest(op);
        cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                            m_uri.c_str());
        cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name",
                            nullptr, cups().cupsUser());
        return request;
    }

private:
    std::optional<CupsError> connect(const std::string& host, int port) {
        if (host.empty())
            return CupsError{CupsFailure::Unreachable, "no print server is set"};
        if (cancelled())
            return CupsError{CupsFailure::Cancelled, "cancelled"};
        int* cancel =
            m_cancel ? reinterpret_cast<int*>(const_cast<std::atomic<int>*>(m_cancel)) : nullptr;
        m_http = cups().httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC,
                                     HTTP_ENCRYPTION_IF_REQUESTED, 1, m_limits.connect_ms, cancel);
        if (!m_http) {
            // A cancel also ends the attempt without a connection, so the flag is asked before the
            // server is called unreachable.
            if (cancelled())
                return CupsError{CupsFailure::Cancelled, "cancelled"};
            // A socket path has no port to show.
            std::string where = host[0] == '/' ? host : host + ":" + std::to_string(port);
            return CupsError{CupsFailure::Unreachable,
                             "the print server " + where + " cannot be reached"};
        }
        // Waiting is cut into short slices: after each one libcups calls on_timeout, which decides
        // whether to go on. A cancel is thus noticed within about a quarter of a second, not only
        // when io_ms has run out.
        cups().httpSetTimeout(m_http, kWaitSlice, &Conversation::on_timeout, this);
        return std::nullopt;
    }

    // Returns 1 to keep waiting and 0 to give up. With io_ms at 1000 the calls after about 250,
    // 500 and 750 ms go on, and the one at 1000 ms ends the wait.
    static int on_timeout(http_t*, void* data) {
        auto* self = static_cast<Conversation*>(data);
        if (self->cancelled())
            return 0;
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() -
                                                                            self->m_waiting_since);
        return waited.count() < self->m_limits.io_ms ? 1 : 0;
    }

    void start_waiting() { m_waiting_since = Clock::now(); }
    bool cancelled() const { return m_cancel && m_cancel->load() != 0; }

    std::string lost_detail() const {
        auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_waiting_since);
        // The counterpart of the test in on_timeout: a wait which that one ended has reached
        // io_ms, so it is told apart from a connection that broke sooner.
        if (waited.count() >= m_limits.io_ms)
            return "the print server stopped answering";
        return "the connection to the print server was lost";
    }

    // libcups keeps the last error of the thread: without an answer only the connection's own
    // state tells what happened to this request.
    CupsResult<ipp_t*> answer(ipp_t* response) {
        if (cancelled()) {
            // An answer that arrived together with the cancel is dropped here, as the caller gets
            // only the error and could not free it.
            cups().ippDelete(response);
            return CupsError{CupsFailure::Cancelled, "cancelled"};
        }
        if (!response) {
            http_status_t status = cups().httpGetStatus(m_http);
            if (status == HTTP_STATUS_UNAUTHORIZED || status == HTTP_STATUS_FORBIDDEN)
                return CupsError{CupsFailure::Refused, "the print server asks for a password"};
            if (status == HTTP_STATUS_NOT_FOUND)
                return CupsError{CupsFailure::NotFound, "the print server has no such printer"};
            return CupsError{CupsFailure::Lost, lost_detail()};
        }
        ipp_status_t status = cups().ippGetStatusCode(response);
        // IPP's error codes start at this value; those below it, such as success with some
        // attributes ignored, count as an answer.
        if (status >= IPP_STATUS_ERROR_BAD_REQUEST) {
            // The server's own words are preferred to the library's general text for the code.
            // They are copied out before the response that holds them is deleted.
            std::string message = text_of(response, "status-message");
            if (message.empty())
                message = cups().ippErrorString(status);
            cups().ippDelete(response);
            if (status == IPP_STATUS_ERROR_NOT_FOUND)
                return CupsError{CupsFailure::NotFound, message};
            return CupsError{CupsFailure::Refused, message};
        }
        // From here the caller owns the response and has to delete it.
        return response;
    }

    CupsServer m_server;
    CupsLimits m_limits;
    const std::atomic<int>* m_cancel;
    http_t* m_http = nullptr;
    std::string m_uri;
    std::string m_resource;
    // Start of the current silence, moved on by start_waiting and read by on_timeout and
    // lost_detail.
    Clock::time_point m_waiting_since = Clock::now();
};

void request_attributes(ipp_t* request, const char* const* names, size_t count) {
    cups().ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                         static_cast<int>(count), nullptr, names);
}

// Deletes a message at the end of the scope, on early returns as well. Used as a local that is not
// copied, since two holders would delete the same message twice.
struct Owned {
    ipp_t* ipp;
    ~Owned() { cups().ippDelete(ipp); }
};

// An id or state the answer lacks becomes 0, which is no valid job id and is named "unknown".
// print relies on this to notice that no job was reported.
CupsJob job_of(ipp_t* response) {
    CupsJob job;
    job.id = integer_of(response, "job-id").value_or(0);
    job.state = integer_of(response, "job-state").value_or(0);
    job.state_text = cups_job_state_name(job.state);
    job.message = text_of(response, "job-state-message");
    return job;
}

} // namespace

// Reads an empty text (the library's default server), a socket path, or a host with an optional
// port. "printhost:631" gives host printhost and port 631; "printhost" gives port 0, for which the
// default port is used on connecting.
std::optional<CupsServer> CupsServer::parse(const std::string& text) {
    if (text.empty())
        return CupsServer{};
    if (text[0] == '/')
        return CupsServer{text, 0};
    // The last colon splits off the port, so in "[::1]:631" those inside the brackets stay with
    // the host. Without a colon substr takes the whole text.
    size_t colon = text.rfind(':');
    std::string host = text.substr(0, colon);
    int port = 0;
    if (colon != std::string::npos) {
        std::string digits = text.substr(colon + 1);
        // At most five digits, so stoi cannot overflow: the largest, 99999, is still an int and is
        // refused by the range test.
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        port = std::stoi(digits);
        if (port < 1 || port > 65535)
            return std::nullopt;
    }
    if (host.empty())
        return std::nullopt;
    for (unsigned char c : host)
        if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_' || c == '[' || c == ']' ||
              c == ':'))
            return std::nullopt;
    return CupsServer{host, port};
}

// Gives back a form that parse reads: the port is written only when one was set, and not after a
// socket path.
std::string CupsServer::text() const {
    if (host.empty() || host[0] == '/' || port == 0)
        return host;
    return host + ":" + std::to_string(port);
}

// Only these two beginnings, in lower case, make an address; any other name is taken for a queue
// and has to pass valid_queue_name.
bool CupsDestination::is_uri() const {
    return name.rfind("ipp://", 0) == 0 || name.rfind("ipps://", 0) == 0;
}

const char* cups_job_state_name(int state) {
    switch (state) {
    case IPP_JSTATE_PENDING:
        return "pending";
    case IPP_JSTATE_HELD:
        return "held";
    case IPP_JSTATE_PROCESSING:
        return "processing";
    case IPP_JSTATE_STOPPED:
        return "stopped";
    case IPP_JSTATE_CANCELED:
        return "canceled";
    case IPP_JSTATE_ABORTED:
        return "aborted";
    case IPP_JSTATE_COMPLETED:
        return "completed";
    }
    return "unknown";
}

bool cups_job_state_final(int state) {
    // Relies on IPP's numbering, where canceled, aborted and completed are 7, 8 and 9 and the
    // states of an unfinished job lie below. The 0 of an answer without a state is therefore not
    // final.
    return state >= IPP_JSTATE_CANCELED;
}

std::optional<CupsError> cups_ready(const CupsCapabilities& caps) {
    // Comes before the stopped state, so a printer that is both stopped and refusing jobs is
    // reported as Refused.
    if (!caps.accepting)
        return CupsError{CupsFailure::Refused, caps.state_message.empty()
                                                   ? std::string("it is not accepting jobs")
                                                   : caps.state_message};
    if (caps.state == IPP_PSTATE_STOPPED)
        return CupsError{CupsFailure::Stopped, caps.state_message};
    return std::nullopt;
}

CupsResult<std::vector<CupsQueue>> CupsClient::queues() const {
    Conversation talk(m_server, m_limits, m_cancel);
    if (std::optional<CupsError> failed = talk.connect_to_server())
        return *failed;
    static const char* const kWanted[] = {"printer-name", "printer-info", "printer-make-and-model",
                                          "printer-state", "printer-is-accepting-jobs"};
    // Built by hand and not with new_request, since the question is for the server and there is no
    // printer address to add.
    ipp_t* request = cups().ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                        cups().cupsUser());
    request_attributes(request, kWanted, std::size(kWanted));
    CupsResult<ipp_t*> answer = talk.exchange(request);
    std::vector<CupsQueue> queues;
    if (!answer) {
        // A server without queues answers that none are found.
        if (answer.error().kind == CupsFailure::NotFound)
            return queues;
        return answer.error();
    }
    Owned response{answer.value()};
    CupsQueue queue;
    // Stores the queue gathered so far and starts an empty one. The name test makes repeated calls
    // harmless, as when several attributes outside a printer group follow each other.
    auto flush = [&] {
        if (!queue.name.empty())
            queues.push_back(queue);
        queue = CupsQueue{};
    };
    for (ipp_attribute_t* attr = cups().ippFirstAttribute(response.ipp); attr;
         attr = cups().ippNextAttribute(response.ipp)) {
        const char* name = cups().ippGetName(attr);
        // The answer is one flat run of attributes. libcups puts a nameless one between two
        // groups, and that marks the end of a queue.
        if (cups().ippGetGroupTag(attr) != IPP_TAG_PRINTER || !name) {
            flush();
            continue;
        }
        const char* text = cups().ippGetString(attr, 0, nullptr);
        if (!std::strcmp(name, "printer-name") && text)
            queue.name = text;
        else if (!std::strcmp(name, "printer-info") && text)
            queue.info = text;
        else if (!std::strcmp(name, "printer-make-and-model") && text)
            queue.make_and_model = text;
        else if (!std::strcmp(name, "printer-state") && cups().ippGetValueTag(attr) == IPP_TAG_ENUM)
            queue.state = cups().ippGetInteger(attr, 0);
        else if (!std::strcmp(name, "printer-is-accepting-jobs") &&
                 cups().ippGetValueTag(attr) == IPP_TAG_BOOLEAN)
            queue.accepting = cups().ippGetBoolean(attr, 0) != 0;
    }
    // The last printer group may have nothing after it that would have stored its queue.
    flush();
    std::sort(queues.begin(), queues.end(),
              [](const CupsQueue& a, const CupsQueue& b) { return a.name < b.name; });
    return queues;
}

// Asks one printer for the listed attributes and lets capabilities_of copy them out, so the result
// does not depend on the response, which is freed on return.
CupsResult<CupsCapabilities> CupsClient::capabilities(const CupsDestination& destination) const {
    Conversation talk(m_server, m_limits, m_cancel);
    if (std::optional<CupsError> failed = talk.open(destination))
        return *failed;
    ipp_t* request = talk.new_request(IPP_OP_GET_PRINTER_ATTRIBUTES);
    request_attributes(request, kPrinterAttributes, std::size(kPrinterAttributes));
    CupsResult<ipp_t*> answer = talk.exchange(request);
    if (!answer)
        return answer.error();
    Owned response{answer.value()};
    return capabilities_of(response.ipp);
}

// Sends the document and the job's settings in a single Print-Job request. The operation
// attributes are added before the job attributes, the order in which IPP wants the groups.
CupsResult<CupsJob> CupsClient::print(const CupsDestination& destination,
                                      const CupsPrintRequest& job) const {
    Conversation talk(m_server, m_limits, m_cancel);
    if (std::optional<CupsError> failed = talk.open(destination))
        return *failed;

    ipp_t* request = talk.new_request(IPP_OP_PRINT_JOB);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr,
                        job.job_name.c_str());
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                        "application/pdf");
    cups().ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", std::max(1, job.copies));
    cups().ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_ENUM, "orientation-requested",
                         job.orientation);
    // This and the settings below are sent only when the job gives them; otherwise the printer's
    // own default decides.
    if (!job.media.empty())
        cups().ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, "media", nullptr,
                            job.media.c_str());
    if (!job.sides.empty())
        cups().ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, "sides", nullptr,
                            job.sides.c_str());
    if (!job.color_mode.empty())
        cups().ippAddString(request, IPP_TAG_JOB, IPP_TAG_KEYWORD, "print-color-mode", nullptr,
                            job.color_mode.c_str());
    if (job.quality)
        cups().ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_ENUM, "print-quality", job.quality);
    if (job.resolution)
        cups().ippAddResolution(request, IPP_TAG_JOB, "printer-resolution", IPP_RES_PER_INCH,
                                job.resolution->x, job.resolution->y);
    // The request is freed in there whatever happens, so no return below has to do it.
    CupsResult<ipp_t*> answer = talk.exchange_with_file(request, job.document);
    if (!answer)
        return answer.error();
    Owned response{answer.value()};
    CupsJob made = job_of(response.ipp);
    // Without an id the job could be neither followed nor cancelled, so an otherwise good answer
    // still counts as a failure.
    if (made.id <= 0)
        return CupsError{CupsFailure::Lost, "the print server did not say which job it made"};
    return made;
}

CupsResult<CupsJob> CupsClient::job(const CupsDestination& destination, int job_id) const {
    Conversation talk(m_server, m_limits, m_cancel);
    if (std::optional<CupsError> failed = talk.open(destination))
        return *failed;
    ipp_t* request = talk.new_request(IPP_OP_GET_JOB_ATTRIBUTES);
    cups().ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
    request_attributes(request, kJobAttributes, std::size(kJobAttributes));
    CupsResult<ipp_t*> answer = talk.exchange(request);
    if (!answer)
        return answer.error();
    Owned response{answer.value()};
    CupsJob job = job_of(response.ipp);
    // The id that was asked for stands, even if the answer leaves it out and job_of set 0.
    job.id = job_id;
    return job;
}

// The value is true whenever there is one; a server that refuses, for example because the job has
// already ended, shows up as the error.
CupsResult<bool> CupsClient::cancel_job(const CupsDestination& destination, int job_id) const {
    Conversation talk(m_server, m_limits, m_cancel);
    if (std::optional<CupsError> failed = talk.open(destination))
        return *failed;
    ipp_t* request = talk.new_request(IPP_OP_CANCEL_JOB);
    cups().ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job_id);
    CupsResult<ipp_t*> answer = talk.exchange(request);
    if (!answer)
        return answer.error();
    cups().ippDelete(answer.value());
    return true;
}

// Decodes a stored IPP message without any connection, and reads it with the same capabilities_of
// as a live answer. Nothing comes back when the library is missing or the bytes are no complete
// message.
std::optional<CupsCapabilities> cups_capabilities_from_message(std::span<const uint8_t> bytes) {
    if (!cups_library())
        return std::nullopt;
    struct Reader {
        std::span<const uint8_t> rest;
        // Hands out the next bytes and moves past them; once they are used up it returns 0, which
        // tells libcups that the input has ended.
        static ssize_t read(void* context, ipp_uchar_t* buffer, size_t wanted) {
            auto* self = static_cast<Reader*>(context);
            size_t n = std::min(wanted, self->rest.size());
            std::memcpy(buffer, self->rest.data(), n);
            self->rest = self->rest.subspan(n);
            return static_cast<ssize_t>(n);
        }
    } reader{bytes};
    Owned message{cups().ippNew()};
    ipp_state_t state;
    // IPP_STATE_DATA means that the attributes were read to their end. The test for remaining
    // bytes stops the loop on a message that breaks off early, which then fails the check below.
    do {
        state = cups().ippReadIO(&reader, &Reader::read, 1, nullptr, message.ipp);
    } while (state != IPP_STATE_DATA && state != IPP_STATE_ERROR && !reader.rest.empty());
    if (state != IPP_STATE_DATA)
        return std::nullopt;
    return capabilities_of(message.ipp);
}

} // namespace w16::spooler
