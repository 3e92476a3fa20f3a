// The desktop's host display with the host's clipboard looked after while the loop waits for
// input: the bridge is polled before each wait and between short ones, so that a host program is
// not held to the pace of a resting desktop, nor one taking a large picture in pieces to the
// loop's.
// When the bridge has started a task, the wait ends at once, so that the session runs it.
#pragma once

#include <memory>
#include <optional>

#include "host/host_display.h"
#include "host/x11_clipboard.h"

namespace w16 {
class Session;
}

namespace w16::host {

class ClipboardDisplay final : public HostDisplay {
public:
    ClipboardDisplay(HostDisplay& display, std::unique_ptr<X11Clipboard> clipboard)
        : m_display(display), m_clipboard(std::move(clipboard)) {}

    void present(const std::vector<uint8_t>& rgb, int width, int height) override {
        m_display.present(rgb, width, height);
    }
    void set_cursor(const HostCursor& cursor) override { m_display.set_cursor(cursor); }
    std::optional<HostEvent> poll(int timeout_ms) override;

    X11Clipboard& clipboard() { return *m_clipboard; }

private:
    HostDisplay& m_display;
    std::unique_ptr<X11Clipboard> m_clipboard;
};

// The display with the host's clipboard shared, for a window on X11; nothing otherwise, or when
// the X display cannot be opened, and standard error says so.
std::unique_ptr<ClipboardDisplay> share_host_clipboard(Session& session, HostDisplay& display,
                                                       const std::optional<X11WindowId>& window);

} // namespace w16::host
