// GetHostPrinters, GetPortConnection, SetPortConnection and GetHostPrinter.
#include <algorithm>
#include <cstring>
#include <string>

#include "kernel/session.h"
#include "spooler/cups_port.h"
#include "spooler/host_printer_description.h"
#include "w16/api_hostprint.h"
#include "w16/api_print.h"

using namespace w16;
using namespace w16::spooler;

namespace {

// The size must be at least 1, since size - 1 would wrap round at 0. Longer text is cut to leave
// room for the terminator.
void copy_text(char* out, size_t size, const std::string& text) {
    size_t n = std::min(size - 1, text.size());
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

std::string text_or_empty(LPCSTR text) {
    return text ? std::string(text) : std::string();
}

} // namespace

// Fills the buffer with names one after another, each with its terminator, and an empty string
// closes the list. A name that does not fit ends the list, and the count covers the names written.
W16_API WORD GetHostPrinters(LPSTR lpBuffer, WORD cbBuffer) {
    Session* session = Session::current();
    if (!session || !lpBuffer || cbBuffer < 2)
        return 0;
    std::vector<CupsQueue> queues = session->component<CupsPort>().queues();
    size_t at = 0;
    WORD count = 0;
    for (const CupsQueue& queue : queues) {
        std::string text = std::string(CupsPort::kPrefix) + queue.name;
        // The 2 is this name's terminator and the list's own: "cups:Office" has 11 characters and
        // needs 13 bytes.
        if (at + text.size() + 2 > cbBuffer)
            break;
        std::memcpy(lpBuffer + at, text.c_str(), text.size() + 1);
        at += text.size() + 1;
        ++count;
    }
    lpBuffer[at] = '\0';
    return count;
}

W16_API WORD GetPortConnection(LPCSTR lpszPort, LPSTR lpBuffer, WORD cbBuffer) {
    Session* session = Session::current();
    if (!session || !lpszPort || !lpBuffer || cbBuffer == 0)
        return 0;
    std::string text = session->component<CupsPort>().connection(lpszPort);
    copy_text(lpBuffer, cbBuffer, text);
    // The length copied, without the terminator, so a cut text reports cbBuffer - 1.
    return static_cast<WORD>(std::min<size_t>(text.size(), cbBuffer - 1u));
}

W16_API BOOL SetPortConnection(LPCSTR lpszPort, LPCSTR lpszConnection) {
    Session* session = Session::current();
    if (!session || !lpszPort)
        return FALSE;
    // A null connection is passed on as an empty one.
    return session->component<CupsPort>().connect(lpszPort, text_or_empty(lpszConnection)).ok();
}

W16_API BOOL GetHostPrinter(LPCSTR lpszDevice, LPCSTR lpszPort, HOSTPRINTER* lpPrinter) {
    Session* session = Session::current();
    if (!session || !lpPrinter)
        return FALSE;
    CupsPort& port = session->component<CupsPort>();
    std::string connection = lpszPort ? port.connection(lpszPort) : std::string();
    // The port's connection comes first; the device name is taken as a queue name when the port
    // has none.
    if (connection.empty() && lpszDevice && *lpszDevice)
        connection = std::string(CupsPort::kPrefix) + lpszDevice;
    std::optional<CupsCapabilities> caps;
    if (CupsPort::valid_connection(connection))
        caps = port.capabilities(
            CupsDestination{connection.substr(std::char_traits<char>::length(CupsPort::kPrefix))});
    // This must come before the description is filled in, which keeps szConnection and resets the
    // other fields.
    copy_text(lpPrinter->szConnection, sizeof lpPrinter->szConnection, connection);
    describe_host_printer(caps ? &*caps : nullptr, *lpPrinter);
    return lpPrinter->bKnown;
}
