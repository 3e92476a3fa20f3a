#include "host/desktop_loop.h"

#include <algorithm>
#include <cstring>
#include <iostream>

#include "gdi/display.h"
#include "gdi/icon.h"
#include "session/automation.h"
#include "user/cursors.h"
#include "user/input_queue.h"
#include "user/session_end.h"

namespace w16::host {

namespace {

// The screen's pixels as RGB bytes for the host window, through the display's colour table.
void frame_of(const gdi::Surface& screen, std::span<const gdi::Rgb> colors,
              std::vector<uint8_t>& out) {
    int width = screen.width();
    int height = screen.height();
    out.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        gdi::surface_row_to_rgb(screen, y, colors, out.data() + static_cast<size_t>(y) * width * 3);
}

constexpr int kIdleWaitMs = 25;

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

// The screen as the host window last showed it: a new frame is made and presented only when the
// session's pixels or colours differ from these, so an idle desktop costs next to nothing.
class ShownFrame {
public:
    bool differs(const gdi::Surface& screen, std::span<const gdi::Rgb> colors) const {
        return m_pixels.size() != screen.size_bytes() ||
               std::memcmp(m_pixels.data(), screen.data(), m_pixels.size()) != 0 ||
               !std::equal(m_colors.begin(), m_colors.end(), colors.begin(), colors.end(),
                           [](const gdi::Rgb& a, const gdi::Rgb& b) {
                               return a.r == b.r && a.g == b.g && a.b == b.b;
                           });
    }
    void keep(const gdi::Surface& screen, std::span<const gdi::Rgb> colors) {
        m_pixels.assign(screen.data(), screen.data() + screen.size_bytes());
        m_colors.assign(colors.begin(), colors.end());
    }

private:
    std::vector<uint8_t> m_pixels;
    std::vector<gdi::Rgb> m_colors;
};

} // namespace

void run_session_window(Automation& automation, HostDisplay& host,
                        const std::function<uint32_t()>& clock) {
    Session& session = automation.session();
    gdi::Display& display = session.component<gdi::Display>();
    gdi::Surface& screen = display.surface();
    user::InputQueue& input = user::InputQueue::of(session);
    std::vector<uint8_t> frame;
    ShownFrame shown_frame;
    std::vector<HostEvent> held;
    std::string busy;
    bool exposed = false;
    for (;;) {
        // Input wakes the loop at once; otherwise it looks at the clock every 25 ms, finer than
        // the 55 ms tick that timers had on Windows 3.1, and rests in between.
        for (int timeout = kIdleWaitMs; auto event = host.poll(timeout); timeout = 0) {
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
            automation.scheduler().set_time(clock());
        }
        RunOutcome outcome = automation.run_until_idle();
        if (!outcome.idle) {
            if (outcome.hung_task != busy)
                std::cerr << "w16: " << outcome.hung_task << " is busy\n";
            busy = outcome.hung_task;
            continue;
        }
        busy.clear();
        if (user::SessionEnd::of(session).ended())
            return;
        if (exposed || shown_frame.differs(screen, display.colors())) {
            frame_of(screen, display.colors(), frame);
            host.present(frame, screen.width(), screen.height());
            shown_frame.keep(screen, display.colors());
            exposed = false;
        }
        host.set_cursor(host_cursor_of(session));
    }
}

} // namespace w16::host
