#include "host/desktop_loop.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <optional>
#include <utility>

#include "gdi/display.h"
#include "gdi/icon.h"
#include "session/automation.h"
#include "user/cursors.h"
#include "user/input_queue.h"
#include "user/session_end.h"

namespace w16::host {

namespace {

// How long the loop rests at most with nothing due, and how often it looks again at a program
// that is busy.
constexpr int kLongestRestMs = 250;
constexpr int kBusyWaitMs = 25;

// The platform's current cursor as the host's: the mask's transparent pixels stay clear, the
// image's pixels are opaque, and the pixels a cursor inverts (mask 1, image white) are drawn
// black, since the host cannot invert what lies below. A hidden cursor is one clear pixel.
HostCursor host_cursor_of(Session& session) {
    HostCursor cursor;
    user::Cursors& cursors = user::Cursors::of(session);
    const gdi::IconImage* image =
        cursors.visible() ? gdi::find_icon_image(session, cursors.current()) : nullptr;
    if (!image || image->width() <= 0 || image->height() <= 0) {
        cursor.width = cursor.height = 1;
        cursor.argb = {0};
        return cursor;
    }
    cursor.width = image->width();
    cursor.height = image->height();
    cursor.hot_x = image->hot_spot().x;
    cursor.hot_y = image->hot_spot().y;
    cursor.argb.resize(static_cast<size_t>(cursor.width) * cursor.height);
    for (int y = 0; y < cursor.height; ++y)
        for (int x = 0; x < cursor.width; ++x) {
            uint32_t colour = image->colour_at(x, y) & 0xFFFFFF;
            uint32_t& out = cursor.argb[static_cast<size_t>(y) * cursor.width + x];
            if (!image->mask_at(x, y))
                out = 0xFF000000 | colour;
            else
                out = colour == 0 ? 0 : 0xFF000000;
        }
    return cursor;
}

// The question Windows asked before it ended, when its window closes.
constexpr const char* kEndCaption = "Exit Windows";
constexpr const char* kEndQuestion = "This will end your Windows session.";

void deliver(const HostEvent& event, Session& session, user::InputQueue& input) {
    switch (event.kind) {
    case HostEvent::Kind::Close:
        if (user::SessionEnd& end = user::SessionEnd::of(session); !end.asking())
            end.request(kEndCaption, kEndQuestion);
        break;
    case HostEvent::Kind::Key:
        input.push_key(event.vk, event.down, event.repeat);
        break;
    case HostEvent::Kind::MouseMove:
        input.push_mouse_move({static_cast<short>(event.x), static_cast<short>(event.y)});
        break;
    case HostEvent::Kind::MouseButton:
        input.push_mouse_button(event.button == 1   ? user::MouseButton::Left
                                : event.button == 2 ? user::MouseButton::Right
                                                    : user::MouseButton::Middle,
                                event.down,
                                {static_cast<short>(event.x), static_cast<short>(event.y)});
        break;
    case HostEvent::Kind::Quit:
    case HostEvent::Kind::Exposed:
        break;
    }
}

// The screen as the host window last showed it, and the frame made of it: a frame is presented
// only when the session's pixels or colours differ from these, and only the rows that differ are
// made again, so an idle desktop (a caret blinking) costs next to nothing.
class ShownFrame {
public:
    // Makes the frame of the screen again where it changed; answers whether anything did.
    bool update(const gdi::Surface& screen, std::span<const gdi::Rgb> colors) {
        int width = screen.width();
        int height = screen.height();
        size_t rgb_row = static_cast<size_t>(width) * 3;
        bool everything = m_pixels.size() != screen.size_bytes() ||
                          !std::equal(m_colors.begin(), m_colors.end(), colors.begin(),
                                      colors.end(), [](const gdi::Rgb& a, const gdi::Rgb& b) {
                                          return a.r == b.r && a.g == b.g && a.b == b.b;
                                      });
        if (everything) {
            m_pixels.assign(screen.data(), screen.data() + screen.size_bytes());
            m_colors.assign(colors.begin(), colors.end());
            m_rgb.resize(rgb_row * height);
        }
        bool changed = everything;
        for (int y = 0; y < height; ++y) {
            uint8_t* shown = m_pixels.data() + static_cast<size_t>(y) * screen.stride();
            if (!everything && std::memcmp(shown, screen.row(y), screen.stride()) == 0)
                continue;
            std::memcpy(shown, screen.row(y), screen.stride());
            gdi::surface_row_to_rgb(screen, y, colors, m_rgb.data() + rgb_row * y);
            changed = true;
        }
        return changed;
    }
    // RGB bytes, rows top first.
    const std::vector<uint8_t>& rgb() const { return m_rgb; }

private:
    std::vector<uint8_t> m_pixels;
    std::vector<gdi::Rgb> m_colors;
    std::vector<uint8_t> m_rgb;
};

} // namespace

void run_session_window(Automation& automation, HostDisplay& host,
                        const std::function<uint32_t()>& clock) {
    Session& session = automation.session();
    Scheduler& scheduler = automation.scheduler();
    gdi::Display& display = session.component<gdi::Display>();
    gdi::Surface& screen = display.surface();
    user::InputQueue& input = user::InputQueue::of(session);
    user::Cursors& cursors = user::Cursors::of(session);
    ShownFrame shown_frame;
    std::vector<HostEvent> held;
    std::string busy;
    bool exposed = false;
    bool first = true;
    std::optional<std::pair<HCURSOR, bool>> shown_cursor;
    int wait_ms = 0;
    for (;;) {
        // Input wakes the loop at once; otherwise it rests until the session's next due time (a
        // timer, a task's deadline), at most kLongestRestMs.
        for (int timeout = wait_ms; auto event = host.poll(timeout); timeout = 0) {
            if (event->kind == HostEvent::Kind::Quit)
                return;
            if (event->kind == HostEvent::Kind::Exposed)
                exposed = true;
            else
                held.push_back(*event);
        }
        // A program that runs long is busy, as on Windows 3.1: while it computes nothing of the
        // session is touched, its input waits, and the next run waits for it again.
        if (busy.empty()) {
            for (const HostEvent& event : held)
                deliver(event, session, input);
            held.clear();
            scheduler.set_time(clock());
        }
        uint64_t handoffs = scheduler.handoffs();
        // The scheduler's own idle: a task waiting for a print server gives way, and the window
        // goes on meanwhile, the clock moving, until the answer is taken at a later turn.
        RunOutcome outcome = scheduler.run_until_idle();
        if (!outcome.idle) {
            if (outcome.hung_task != busy)
                std::cerr << "w16: " << outcome.hung_task << " is busy\n";
            busy = outcome.hung_task;
            wait_ms = kBusyWaitMs;
            continue;
        }
        busy.clear();
        if (user::SessionEnd::of(session).ended())
            return;
        // Only a task draws on the screen: when none ran, the screen is as it was shown.
        bool ran = first || scheduler.handoffs() != handoffs;
        first = false;
        if ((ran && shown_frame.update(screen, display.colors())) || exposed) {
            host.present(shown_frame.rgb(), screen.width(), screen.height());
            exposed = false;
        }
        if (std::pair shape{cursors.current(), cursors.visible()}; shape != shown_cursor) {
            host.set_cursor(host_cursor_of(session));
            shown_cursor = shape;
        }
        wait_ms = kLongestRestMs;
        if (std::optional<uint32_t> due = scheduler.next_due_time(scheduler.now())) {
            uint32_t now = clock();
            wait_ms = *due <= now ? 0 : static_cast<int>(std::min<uint32_t>(*due - now, wait_ms));
        }
    }
}

} // namespace w16::host
