/*
 * Names job states, puts port names into one form, and keeps the session's link to its spooler.
 * set_print_spool stores the pointer in a session component; print_spool looks that component up
 * and answers null when there is none.
 */
#include "gdi/print_spool.h"

#include <cctype>

#include "kernel/ansi_text.h"
#include "kernel/session.h"

namespace w16::gdi {

namespace {

// Holds a bare pointer: the session does not own the spool.
struct PrintSpoolLink final : Component {
    explicit PrintSpoolLink(Session&) {}
    PrintSpool* spool = nullptr;
};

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

std::string printer_port_name(const std::string& text) {
    std::string name = ansi::upper(text);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    // The length of 4 admits a single digit: "lpt1" becomes "LPT1:", while "LPT1:" and "LPT10" get
    // no colon added.
    bool device = (name.rfind("LPT", 0) == 0 || name.rfind("COM", 0) == 0) && name.size() == 4 &&
                  std::isdigit(static_cast<unsigned char>(name[3]));
    if (device || name == "FILE")
        name += ':';
    return name;
}

bool is_device_port(const std::string& port) {
    return port.size() == 5 && port.back() == ':' &&
           (port.rfind("LPT", 0) == 0 || port.rfind("COM", 0) == 0);
}

PrintSpool* print_spool(Session& session) {
    PrintSpoolLink* link = session.find_component<PrintSpoolLink>();
    return link ? link->spool : nullptr;
}

void set_print_spool(Session& session, PrintSpool* spool) {
    session.component<PrintSpoolLink>().spool = spool;
}

} // namespace w16::gdi
