// The platform's own messages to the user: FatalAppExit's, the loader's missing import, a full
// disk. Each is recorded in the session, where the automation reads them (the record is kept
// also once a handler is set), and shown by the handler that USER installs, whose answer (IDOK,
// IDCANCEL...) is returned. Until a handler is set the answer is IDOK.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/component_set.h"

namespace w16 {

class Session;

struct SystemMessage {
    std::string caption;
    std::string text;
    uint16_t style = 0; // MB_ values
};

using SystemMessageHandler = std::function<short(const SystemMessage&)>;

class SystemMessages final : public Component {
public:
    explicit SystemMessages(Session&) {}

    short show(SystemMessage message);
    void set_handler(SystemMessageHandler handler) { m_handler = std::move(handler); }
    const std::vector<SystemMessage>& shown() const { return m_shown; }

private:
    SystemMessageHandler m_handler;
    std::vector<SystemMessage> m_shown;
};

// Shows the message in the calling thread's session; IDOK when there is no session.
short show_system_message(std::string_view caption, std::string_view text, uint16_t style);
void set_system_message_handler(Session& session, SystemMessageHandler handler);
const std::vector<SystemMessage>& system_messages(Session& session);

} // namespace w16
