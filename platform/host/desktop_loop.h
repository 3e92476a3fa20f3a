// The desktop's loop over a booted session, for any host display: it delivers the host's input
// (a closed window asks, as Windows did, whether to end the session),
// moves the session's clock to the host's, runs the session until idle, and shows the screen and
// the cursor, presenting a frame only when the screen's pixels or colours changed or the host
// window was exposed. Between runs it rests until input comes or the session's next due time
// (a timer, a task's deadline). A program that computes long is only busy: the loop waits for it.
#pragma once

#include <cstdint>
#include <functional>

#include "host/host_display.h"

namespace w16 {
class Automation;
}

namespace w16::host {

// Returns when the session has ended (the host window was closed and every program agreed, or a
// program ended it), or at once when the host quits.
void run_session_window(Automation& automation, HostDisplay& host,
                        const std::function<uint32_t()>& clock);

} // namespace w16::host
