/*
 * Runs the built w16 program as a real desktop window on a private X server and checks both its
 * picture and its clean end. A shell script, run on a second thread, starts the program,
 * photographs the screen again and again, and finally ends the program with SIGTERM. Meanwhile the
 * test thread boots the same session headless, takes a few reference colours from it and compares
 * them with each photograph. The two sides talk only through files in one work folder: the script
 * writes window.txt, shot.ppm and status, and the test writes done.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "gdi/display.h"
#include "platform/session/session_test_support.h"
#include "session/automation.h"
#include "session/default_session.h"

namespace w16::session {
namespace {

namespace fs = std::filesystem;

// Pixels lie row by row from the top, three bytes each, so in a picture 1024 wide (2, 1) starts at
// byte (1024 + 2) * 3 = 3078. at() checks no bounds; the caller must.
struct Picture {
    int width = 0;
    int height = 0;
    std::string rgb;
    gdi::Rgb at(int x, int y) const {
        size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return {static_cast<uint8_t>(rgb[i]), static_cast<uint8_t>(rgb[i + 1]),
                static_cast<uint8_t>(rgb[i + 2])};
    }
};

// A binary PPM (P6, maxval 255), as ImageMagick writes the X server's screen.
std::optional<Picture> read_ppm(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxval = 0;
    Picture p;
    // A file that does not exist yet fails here too, since nothing can be extracted from an
    // unopened stream.
    if (!(in >> magic >> p.width >> p.height >> maxval) || magic != "P6" || maxval != 255)
        return std::nullopt;
    // Extraction stops right after the maxval and leaves its one separating whitespace byte
    // unread; without this every colour would be shifted by a byte.
    in.get();
    p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
    if (!in.read(p.rgb.data(), static_cast<std::streamsize>(p.rgb.size())))
        return std::nullopt;
    return p;
}

// Reads "Width: 1280" as 1280, since atoi skips the blanks after the label. A missing label gives
// -1, which the caller takes as a window not yet reported.
int number_after(const std::string& text, const std::string& label) {
    size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

// The places a person looks at first, with the colours a headless boot of the same session
// paints there: the desktop, Program Manager's inactive caption, Notepad's active caption.
struct Probe {
    // In the session's own 640x480 pixels, before any scaling of the host window.
    int x, y;
    gdi::Rgb colour;
};

std::vector<Probe> headless_probes() {
    std::unique_ptr<Automation> automation = open_default_session();
    EXPECT_EQ(boot_session(*automation), "");
    automation->run_until_idle();
    auto& display = automation->session().component<gdi::Display>();
    std::vector<Probe> probes;
    for (auto [x, y] : {std::pair{620, 30}, {60, 13}, {250, 122}, {630, 470}}) {
        // The surface holds an index into the display's colour table, not a colour.
        uint32_t v = display.surface().get(x, y);
        probes.push_back({x, y, display.colors()[v]});
    }
    return probes;
}

bool on_path(const char* program) {
    std::string command = std::string("command -v ") + program + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

TEST(Desktop, OpensTheSessionInAWindowAndClosesCleanly) {
    if (!on_path("xvfb-run") || !on_path("xwininfo") || !on_path("import-im6.q16"))
        GTEST_SKIP() << "xvfb-run, xwininfo or import-im6.q16 is missing: the desktop window "
                        "cannot be tested here";
    // The process id keeps test runs going on at the same time apart; a folder left under a reused
    // id is cleared first.
    fs::path work = fs::temp_directory_path() / ("w16-desktop-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    fs::path session = work / "session";
    fs::path w16 = fs::path(W16_BINARY_DIR) / "w16";
    // This may return from the test, so it has to come before the thread starts: destroying a
    // thread that was not joined ends the whole process.
    ASSERT_TRUE(fs::exists(w16));

    // Under the X server: start the desktop, wait for its window, then keep a fresh picture of
    // the screen until the test has seen enough, and end the desktop with SIGTERM.
    std::ofstream(work / "run.sh")
        << "cd '" << work.string() << "'\n"
        << "export SDL_RENDER_DRIVER=software SDL_VIDEODRIVER=x11\n"
        << "'" << w16.string() << "' desktop '" << session.string() << "' > desktop.log 2>&1 &\n"
        << "pid=$!\n"
           "i=0\n"
           "until xwininfo -name 'w16 desktop' > window.txt 2>&1; do\n"
           "  kill -0 $pid 2>/dev/null || { wait $pid; echo died $? > "
           "status; exit 0; }\n"
           "  i=$((i+1)); [ $i -gt 1200 ] && break\n"
           "  sleep 0.05\n"
           "done\n"
           "i=0\n"
           "while [ ! -e done ] && [ $i -lt 1200 ]; do\n"
           "  import-im6.q16 -window root -depth 8 ppm:shot.new "
           "2>/dev/null && mv shot.new shot.ppm\n"
           "  i=$((i+1)); sleep 0.05\n"
           "done\n"
           "kill -TERM $pid\n"
           "wait $pid\n"
           "echo exited $? > status\n";
    // std::system blocks until the script is over, hence a thread of its own.
    std::thread xvfb([&] {
        // The X client libraries keep allocations to the end of the process: leak reports are
        // for the platform's own tests, not for the desktop's libraries.
        std::string command =
            "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s '-screen 0 1024x768x24' sh '" +
            (work / "run.sh").string() + "' > '" + (work / "xvfb.log").string() + "' 2>&1";
        (void)std::system(command.c_str());
    });

    std::vector<Probe> probes = headless_probes();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    std::string seen;
    bool matched = false;
    // A status file means the script is already over, for example because the desktop died before
    // its window appeared, so no further picture will come.
    while (!matched && std::chrono::steady_clock::now() < deadline &&
           !fs::exists(work / "status")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string window = session_test::file_bytes(work / "window.txt");
        int left = number_after(window, "Absolute upper-left X:");
        int top = number_after(window, "Absolute upper-left Y:");
        int width = number_after(window, "Width:");
        // The script renames each finished picture into place, so a read never meets a
        // half-written one.
        std::optional<Picture> shot = read_ppm(work / "shot.ppm");
        if (left < 0 || top < 0 || width < 640 || !shot)
            continue;
        // A window 1280 wide gives scale 2, so the probe at (620, 30) is looked up 1240 right of
        // and 60 below the window's corner.
        int scale = width / 640;
        // Each picture starts as a match and one wrong probe undoes it; seen keeps the latest
        // comparison only, for the failure message.
        matched = true;
        seen.clear();
        for (const Probe& probe : probes) {
            int x = left + probe.x * scale, y = top + probe.y * scale;
            if (x >= shot->width || y >= shot->height) {
                matched = false;
                continue;
            }
            gdi::Rgb c = shot->at(x, y);
            seen += "(";
            seen += std::to_string(probe.x) + "," + std::to_string(probe.y) + ") " +
                    std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
            seen += " expected ";
            seen += std::to_string(probe.colour.r) + "," + std::to_string(probe.colour.g) + "," +
                    std::to_string(probe.colour.b) + "\n";
            if (c.r != probe.colour.r || c.g != probe.colour.g || c.b != probe.colour.b)
                matched = false;
        }
    }
    // The empty file ends the script's picture loop, which then sends SIGTERM. It must exist
    // before the join, which would otherwise wait for up to 1200 rounds of pictures.
    std::ofstream(work / "done") << "";
    xvfb.join();

    EXPECT_TRUE(matched) << seen << session_test::file_bytes(work / "desktop.log")
                         << session_test::file_bytes(work / "xvfb.log");
    // The script records what wait returned, so this holds only if the desktop answered SIGTERM
    // with an ordinary exit of code 0; death by the signal would read 143.
    EXPECT_EQ(session_test::file_bytes(work / "status"), "exited 0\n")
        << session_test::file_bytes(work / "desktop.log");
    // Once the window is gone the terminal says where the session's work is.
    std::string log = session_test::file_bytes(work / "desktop.log");
    for (const std::string& line : {std::string("w16: the desktop closed\n"),
                                    "  the session is " + session.string() + " (w16 desktop " +
                                        session.string() + " opens it again)\n",
                                    "  drive C: is " + (session / "C").string() + "\n",
                                    std::string("  no job was printed\n")})
        EXPECT_NE(log.find(line), std::string::npos) << line << " is not in\n" << log;
    EXPECT_TRUE(fs::exists(session / "C" / "WINDOWS" / "WIN.INI"));
    for (const auto& entry : fs::recursive_directory_iterator(session))
        EXPECT_NE(entry.path().extension(), ".new") << "a half-written file: " << entry.path();
    // The logs go too, even after a failed expectation, which is why the messages above carry
    // their contents.
    fs::remove_all(work);
}

} // namespace
} // namespace w16::session
