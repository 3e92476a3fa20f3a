#include "host/desktop.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>

#include "gdi/display.h"
#include "gdi/icon.h"
#include "host/sdl_display.h"
#include "kernel/global_heap.h"
#include "kernel/profile_store.h"
#include "session/automation.h"
#include "session/default_session.h"
#include "session/session_folder.h"
#include "spooler/spooler.h"
#include "user/cursors.h"
#include "user/input_queue.h"

namespace w16::host {

namespace fs = std::filesystem;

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

// Sending a page or band to a port takes this long in the desktop, so that a person sees the
// abort dialog and can cancel; session.ini may name other times per port.
constexpr uint32_t kDesktopPortTimeMs = 500;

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

void deliver(const HostEvent& event, user::InputQueue& input) {
    switch (event.kind) {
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

std::string shown(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    return (error ? path : absolute.lexically_normal()).string();
}

// What a person needs to find the session's work once the window is gone.
void report_session(const fs::path& dir, const spooler::Spooler& spooler) {
    std::cout << "w16: the desktop closed\n"
              << "  the session is " << shown(dir) << " (w16 desktop " << dir.string()
              << " opens it again)\n"
              << "  drive C: is " << shown(dir / "C") << "\n";
    if (spooler.jobs().empty()) {
        std::cout << "  no job was printed\n";
        return;
    }
    std::cout << "  printed in this session:\n";
    for (const auto& job : spooler.jobs()) {
        std::cout << "    " << job->number << " \"" << job->document << "\" on " << job->printer
                  << " (" << job->port << "): " << spooler::to_string(job->state);
        if (!job->output_file.empty())
            std::cout << ", " << job->output_file;
        std::cout << "\n";
    }
}

} // namespace

int run_desktop(const fs::path& dir) {
    FolderKind kind = classify_folder(dir);
    if (kind == FolderKind::Other) {
        std::cerr << "w16: " << shown(dir)
                  << " holds no session and is not empty; the desktop opens a session folder, "
                     "or makes one in a new or empty folder\n";
        return 2;
    }
    // The display first: without one nothing is made or changed.
    std::string error;
    std::unique_ptr<SdlDisplay> host = SdlDisplay::open(error);
    if (!host) {
        std::cerr << "w16: the desktop window cannot open: " << error
                  << "\n  (w16 run runs scripts without a display)\n";
        return 3;
    }
    if (kind != FolderKind::Session) {
        if (Result<void> made = session::setup_default_session(dir); !made) {
            std::cerr << "w16: the session " << shown(dir)
                      << " could not be made: " << made.error().message << "\n";
            return 1;
        }
        std::cout << "w16: made the default session in " << shown(dir) << "\n";
    }
    Automation automation(dir);
    Session& session = automation.session();
    // A person's desktop runs at full speed: blocks no longer move on every reallocation.
    session.component<GlobalHeap>().set_strict_mode(StrictMode::Off);
    auto& spooler = session.component<spooler::Spooler>();
    spooler.set_default_port_time(kDesktopPortTimeMs);
    gdi::Display& display = session.component<gdi::Display>();
    gdi::Surface& screen = display.surface();
    if (!host->create_window(screen.width(), screen.height(), error)) {
        std::cerr << "w16: the desktop window cannot open: " << error << "\n";
        return 3;
    }
    if (std::string failure = session::boot_session(automation); !failure.empty()) {
        std::cerr << "w16: " << failure << "\n";
        return 1;
    }

    user::InputQueue& input = user::InputQueue::of(session);
    auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> frame;
    ShownFrame shown_frame;
    std::string busy;
    for (;;) {
        bool quit = false, exposed = false;
        // Input wakes the loop at once; otherwise it looks at the clock every 25 ms, finer than
        // the 55 ms tick that timers had on Windows 3.1, and rests in between.
        for (int timeout = kIdleWaitMs; auto event = host->poll(timeout); timeout = 0) {
            if (event->kind == HostEvent::Kind::Quit) {
                quit = true;
                break;
            }
            if (event->kind == HostEvent::Kind::Exposed)
                exposed = true;
            else
                deliver(*event, input);
        }
        if (quit)
            break;
        auto elapsed = std::chrono::steady_clock::now() - start;
        automation.scheduler().set_time(static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
        // A program that runs long is busy, as on Windows 3.1: the desktop goes on showing the
        // screen and runs it again, and the program carries on where it was.
        RunOutcome outcome = automation.run_until_idle();
        if (!outcome.idle && outcome.hung_task != busy)
            std::cerr << "w16: " << outcome.hung_task << " is busy\n";
        busy = outcome.idle ? std::string() : outcome.hung_task;
        if (exposed || shown_frame.differs(screen, display.colors())) {
            frame_of(screen, display.colors(), frame);
            host->present(frame, screen.width(), screen.height());
            shown_frame.keep(screen, display.colors());
        }
        host->set_cursor(host_cursor_of(session));
    }
    // Closing the window (or SIGTERM, which SDL turns into the same quit) ends the session: every
    // profile write is on disk, and the folder is ready for the next start.
    session.component<ProfileStore>().flush();
    report_session(dir, spooler);
    return 0;
}

} // namespace w16::host
