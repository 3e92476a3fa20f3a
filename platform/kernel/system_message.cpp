#include "kernel/system_message.h"

#include "kernel/session.h"

namespace w16 {

namespace {
constexpr short kIdOk = 1;
}

short SystemMessages::show(SystemMessage message) {
    m_shown.push_back(message);
    // The handler is held for the call, so a handler that replaces itself while its box is up
    // does not destroy the function that is running.
    SystemMessageHandler handler = m_handler;
    return handler ? handler(message) : kIdOk;
}

short show_system_message(std::string_view caption, std::string_view text, uint16_t style) {
    Session* session = Session::current();
    if (!session)
        return kIdOk;
    return session->component<SystemMessages>().show(
        {std::string(caption), std::string(text), style});
}

void set_system_message_handler(Session& session, SystemMessageHandler handler) {
    session.component<SystemMessages>().set_handler(std::move(handler));
}

const std::vector<SystemMessage>& system_messages(Session& session) {
    return session.component<SystemMessages>().shown();
}

} // namespace w16
