/*
 * Waits for host input in short slices, polling the clipboard bridge before each slice, and builds
 * the display that does so. The caller's timeout stays the bound for the whole wait, however many
 * slices it takes.
 */
#include "host/clipboard_display.h"

#include <algorithm>
#include <chrono>
#include <iostream>

namespace w16::host {

namespace {

constexpr int kTransferWaitMs = 2;
// The desktop may rest for a quarter of a second; a host program that asks for the clipboard
// meanwhile is answered within this.
constexpr int kRequestWaitMs = 50;

} // namespace

std::optional<HostEvent> ClipboardDisplay::poll(int timeout_ms) {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so slices add up to the timeout. With 250 ms and an idle bridge
    // the slices are 50 ms each; while a transfer is busy they are 2 ms.
    Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        m_clipboard->poll();
        if (m_clipboard->has_session_work())
            return m_display.poll(0);
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        int wait = static_cast<int>(std::max<long long>(left.count(), 0));
        wait = std::min(wait, m_clipboard->busy() ? kTransferWaitMs : kRequestWaitMs);
        if (std::optional<HostEvent> event = m_display.poll(wait))
            return event;
        // Tested after the display was polled, so a timeout of 0 still looks once for an event.
        if (Clock::now() >= until)
            return std::nullopt;
    }
}

std::unique_ptr<ClipboardDisplay> share_host_clipboard(Session& session, HostDisplay& display,
                                                       const std::optional<X11WindowId>& window) {
    // This text stands when there is no window, as open is then not called.
    std::string error = "the desktop window is not on an X11 display";
    std::unique_ptr<X11Clipboard> clipboard;
    if (window)
        clipboard = X11Clipboard::open(session, window->display_name, window->window, {}, error);
    if (!clipboard) {
        std::cerr << "w16: the host's clipboard is not shared: " << error << "\n";
        return nullptr;
    }
    return std::make_unique<ClipboardDisplay>(display, std::move(clipboard));
}

} // namespace w16::host
