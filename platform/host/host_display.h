// What a session's screen is shown on, and where its input comes from: the SDL window of the
// desktop, or nothing at all for headless runs. Only the host folder knows SDL.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace w16::host {

struct HostEvent {
    // Close: the person closed the host window, which asks to end the session. Quit: the host
    // itself ends (a signal), at once. Exposed: the host window must be drawn again, whether
    // the screen changed or not.
    enum class Kind : uint8_t { Quit, Close, Key, MouseMove, MouseButton, Exposed };
    Kind kind = Kind::Quit;
    uint8_t vk = 0;    // keys: the virtual-key code
    bool down = false; // keys and buttons
    bool repeat = false;
    int button = 0; // 1 left, 2 right, 3 middle
    int x = 0;      // the pointer in screen pixels of the session
    int y = 0;
};

struct HostCursor {
    int width = 0;
    int height = 0;
    int hot_x = 0;
    int hot_y = 0;
    std::vector<uint32_t> argb; // rows top first; alpha 0 is transparent
    bool operator==(const HostCursor&) const = default;
};

class HostDisplay {
public:
    virtual ~HostDisplay() = default;
    // Shows a frame of the session's screen: RGB bytes, rows top first.
    virtual void present(const std::vector<uint8_t>& rgb, int width, int height) = 0;
    virtual void set_cursor(const HostCursor& cursor) = 0;
    // The next input, waiting at most `timeout_ms`; nothing when none came.
    virtual std::optional<HostEvent> poll(int timeout_ms) = 0;
};

} // namespace w16::host
