#include "host/desktop.h"

#include <chrono>
#include <iostream>

#include "gdi/display.h"
#include "host/clipboard_display.h"
#include "host/desktop_loop.h"
#include "host/sdl_display.h"
#include "kernel/global_heap.h"
#include "kernel/profile_store.h"
#include "session/automation.h"
#include "session/default_session.h"
#include "session/session_folder.h"
#include "spooler/spooler.h"

namespace w16::host {

namespace fs = std::filesystem;

namespace {

// Sending a page or band to a port takes this long in the desktop, so that a person sees the
// abort dialog and can cancel; session.ini may name other times per port.
constexpr uint32_t kDesktopPortTimeMs = 500;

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
    std::unique_ptr<DesktopWindow> host = open_sdl_display(error);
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

    // While the desktop runs, w16's clipboard and the host's are one.
    std::unique_ptr<ClipboardDisplay> shared =
        share_host_clipboard(session, *host, host->x11_window());
    auto start = std::chrono::steady_clock::now();
    run_session_window(automation, shared ? *shared : static_cast<HostDisplay&>(*host), [start] {
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count());
    });
    shared.reset();
    // The session ended (its window was closed and every program agreed) or SIGINT or SIGTERM came:
    // every profile write is on disk, and the folder is ready for the next start.
    session.component<ProfileStore>().flush();
    report_session(dir, spooler);
    return 0;
}

} // namespace w16::host
