// What the tests of the host's clipboard share: an X server of their own (Xvfb, started through
// `xvfb-run -a` as the desktop's tests do), the host's programs run against it, and pictures to
// hand across.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "gdi/color.h"
#include "gdi/png_image.h"
#include "platform/session/session_test_support.h"

namespace w16::host_test {

namespace fs = std::filesystem;

inline bool on_path(const char* program) {
    std::string command = std::string("command -v ") + program + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// An X server for one test: DISPLAY and XAUTHORITY name it for the test's own connections and
// for the host programs the test runs. It stops with the object.
class XServer {
public:
    XServer() {
        fs::path dir = m_folder.path();
        std::ofstream(dir / "serve.sh")
            << "echo \"$DISPLAY\" > '" << (dir / "display.new").string() << "'\n"
            << "echo \"$XAUTHORITY\" > '" << (dir / "auth").string() << "'\n"
            << "mv '" << (dir / "display.new").string() << "' '" << (dir / "display").string()
            << "'\n"
            << "while [ ! -e '" << (dir / "stop").string() << "' ]; do sleep 0.05; done\n";
        m_thread = std::thread([dir] {
            std::string command = "xvfb-run -a -s '-screen 0 1024x768x24' sh '" +
                                  (dir / "serve.sh").string() + "' > '" +
                                  (dir / "xvfb.log").string() + "' 2>&1";
            (void)std::system(command.c_str());
        });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!fs::exists(dir / "display") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_display = first_line(dir / "display");
        std::string auth = first_line(dir / "auth");
        if (m_display.empty())
            return;
        setenv("DISPLAY", m_display.c_str(), 1);
        if (!auth.empty())
            setenv("XAUTHORITY", auth.c_str(), 1);
    }
    ~XServer() {
        std::ofstream(m_folder.path() / "stop") << "";
        m_thread.join();
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display() const { return m_display; }
    std::string log() const { return session_test::file_bytes(m_folder.path() / "xvfb.log"); }
    const fs::path& folder() const { return m_folder.path(); }

private:
    static std::string first_line(const fs::path& file) {
        std::string text = session_test::file_bytes(file);
        return text.substr(0, text.find('\n'));
    }

    session_test::ScratchFolder m_folder{"xserver"};
    std::thread m_thread;
    std::string m_display;
};

// Runs a host program's command line through the shell in a thread of its own while `pump`
// keeps the test's side going, until the command ends; its standard output and exit status.
struct HostRun {
    std::string out;
    int status = -1;
};

inline HostRun run_while(const std::string& command, const std::function<void()>& pump) {
    HostRun run;
    std::atomic<bool> done = false;
    std::thread thread([&] {
        std::string output;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[65536];
            size_t n = 0;
            while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
                output.append(buffer, n);
            run.status = pclose(pipe);
        }
        run.out = std::move(output);
        done = true;
    });
    while (!done) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread.join();
    return run;
}

inline std::vector<gdi::Rgb> pixels_of(const gdi::RgbImage& image) {
    std::vector<gdi::Rgb> out;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            out.push_back(image.pixel(x, y));
    return out;
}

} // namespace w16::host_test
