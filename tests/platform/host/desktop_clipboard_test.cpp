// The desktop window shares the host's clipboard: the `w16 desktop` command runs on an X server
// of the test's own, the test types on it as a person would (through the XTEST extension) and
// plays another host program, and reads back what the host and the printer get.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "platform/session/session_test_support.h"

// Xlib's macros (None, Bool, Status) last, after every header that uses those words.
#include "platform/host/x11_test_support.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace w16::host {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool wait_for(const std::function<bool()>& done,
              std::chrono::seconds limit = std::chrono::seconds(60)) {
    auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The test looks at the windows on the X server while the desktop and xclip make, map and destroy
// theirs: a window that went or is not shown meanwhile is no error of the test's, any other is.
int on_x_error(Display*, XErrorEvent* error) {
    bool window_changed = error->error_code == BadWindow || error->error_code == BadDrawable ||
                          (error->error_code == BadMatch && error->request_code == X_GetImage);
    if (!window_changed)
        ADD_FAILURE() << "X error " << int{error->error_code} << " of request "
                      << int{error->request_code};
    return 0;
}

class DesktopClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"xvfb-run", "xclip", "pdftoppm"})
            if (!host_test::on_path(program))
                GTEST_SKIP() << program << " is missing: the desktop's clipboard cannot be tested";
        server = std::make_unique<host_test::XServer>();
        ASSERT_FALSE(server->display().empty()) << server->log();
        client = XOpenDisplay(server->display().c_str());
        ASSERT_NE(client, nullptr);
        XSetErrorHandler(on_x_error);
        other_window =
            XCreateSimpleWindow(client, DefaultRootWindow(client), 0, 0, 10, 10, 0, 0, 0);
        XMapWindow(client, other_window);
        XSync(client, False);
        start_desktop();
    }

    void TearDown() override {
        stop_desktop();
        if (client)
            XCloseDisplay(client);
        server.reset();
    }

    void start_desktop() {
        session_dir = scratch.path() / "session";
        fs::path w16 = fs::path(W16_BINARY_DIR) / "w16";
        fs::path log = scratch.path() / "desktop.log";
        desktop = fork();
        if (desktop == 0) {
            setenv("SDL_VIDEODRIVER", "x11", 1);
            setenv("SDL_RENDER_DRIVER", "software", 1);
            // The X client libraries keep allocations to the end of the process.
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
            FILE* out = freopen(log.c_str(), "w", stdout);
            if (out)
                dup2(fileno(stdout), fileno(stderr));
            execl(w16.c_str(), w16.c_str(), "desktop", session_dir.c_str(), nullptr);
            _exit(127);
        }
        ASSERT_GT(desktop, 0);
        // The session has booted once Notepad's active caption shows. The window is looked for
        // each time: SDL may make its window again as it settles on a renderer.
        ASSERT_TRUE(wait_for([&] {
            window = find_window("w16 desktop");
            return window != 0 && caption_shows();
        })) << desktop_log();
        focus(window);
    }

    // The desktop ends as the window's close would end it; answers its exit status.
    int stop_desktop() {
        if (desktop <= 0)
            return -1;
        kill(desktop, SIGTERM);
        int status = 0;
        waitpid(desktop, &status, 0);
        desktop = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string desktop_log() { return session_test::file_bytes(scratch.path() / "desktop.log"); }

    Window find_window(const char* name) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (!XQueryTree(client, DefaultRootWindow(client), &root, &parent, &children, &count))
            return 0;
        for (unsigned i = 0; i < count && !found; ++i) {
            char* title = nullptr;
            if (XFetchName(client, children[i], &title) && title) {
                if (std::strcmp(title, name) == 0)
                    found = children[i];
                XFree(title);
            }
        }
        if (children)
            XFree(children);
        return found;
    }

    std::optional<gdi::RgbImage> window_image() {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(client, window, &attributes) ||
            attributes.map_state != IsViewable || attributes.width < 640 || attributes.height < 480)
            return std::nullopt;
        XImage* image = XGetImage(client, window, 0, 0, 640, 480, AllPlanes, ZPixmap);
        if (!image)
            return std::nullopt;
        gdi::RgbImage out{640, 480, {}};
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                out.rgb.insert(out.rgb.end(),
                               {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                static_cast<uint8_t>(p)});
            }
        XDestroyImage(image);
        return out;
    }

    // Notepad's caption (active, at its default place) has the active caption's dark blue.
    bool caption_shows() {
        std::optional<gdi::RgbImage> image = window_image();
        if (!image)
            return false;
        gdi::Rgb c = image->pixel(250, 122);
        return c.b > 100 && c.r < 60 && c.g < 60;
    }

    void focus(Window w) {
        XSetInputFocus(client, other_window, RevertToParent, CurrentTime);
        XSync(client, False);
        XSetInputFocus(client, w, RevertToParent, CurrentTime);
        XSync(client, False);
    }

    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(client, XKeysymToKeycode(client, sym), down ? True : False, CurrentTime);
        XSync(client, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    void press(std::initializer_list<KeySym> chord) {
        for (KeySym sym : chord)
            key(sym, true);
        for (auto it = std::rbegin(chord); it != std::rend(chord); ++it)
            key(*it, false);
    }

    Window owner() { return XGetSelectionOwner(client, XInternAtom(client, "CLIPBOARD", False)); }

    std::string xclip_out(const std::string& target) {
        host_test::HostRun run = host_test::run_while(
            "timeout 30 xclip -selection clipboard -o -t '" + target + "'", [] {});
        return run.status == 0 ? run.out : std::string();
    }

    // The test's own X client plays a host program that copied `bytes` as `target`: it takes
    // the clipboard, the desktop gains the focus, and the client answers the desktop's requests
    // until it has sent them, so the test knows when they went.
    bool host_offers(const std::string& target, const std::string& bytes) {
        Atom clipboard = XInternAtom(client, "CLIPBOARD", False);
        Atom targets = XInternAtom(client, "TARGETS", False);
        Atom data_target = XInternAtom(client, target.c_str(), False);
        XSetSelectionOwner(client, clipboard, other_window, CurrentTime);
        XSync(client, False);
        focus(window);
        bool sent = false;
        return wait_for([&] {
            while (XPending(client) > 0) {
                XEvent event;
                XNextEvent(client, &event);
                if (event.type != SelectionRequest)
                    continue;
                const XSelectionRequestEvent& request = event.xselectionrequest;
                XEvent reply{};
                reply.xselection = {SelectionNotify,
                                    0,
                                    True,
                                    client,
                                    request.requestor,
                                    request.selection,
                                    request.target,
                                    request.property,
                                    request.time};
                if (request.target == targets) {
                    Atom offered[] = {targets, data_target};
                    XChangeProperty(client, request.requestor, request.property, XA_ATOM, 32,
                                    PropModeReplace, reinterpret_cast<unsigned char*>(offered), 2);
                } else if (request.target == data_target) {
                    XChangeProperty(client, request.requestor, request.property, data_target, 8,
                                    PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(bytes.data()),
                                    static_cast<int>(bytes.size()));
                    sent = true;
                } else {
                    reply.xselection.property = None;
                }
                XSendEvent(client, request.requestor, False, NoEventMask, &reply);
                XFlush(client);
            }
            return sent;
        });
    }

    session_test::ScratchFolder scratch{"desktop-clipboard"};
    std::unique_ptr<host_test::XServer> server;
    Display* client = nullptr;
    Window other_window = 0;
    Window window = 0;
    pid_t desktop = 0;
    fs::path session_dir;
};

// Print Screen in the desktop puts the screen on w16's clipboard; the host reads it as a PNG
// that shows what the desktop window shows.
TEST_F(DesktopClipboardTest, PrintScreenReachesTheHostAsTheWindowShowsIt) {
    Window before = owner();
    press({XK_Print});
    ASSERT_TRUE(wait_for([&] { return owner() != before && owner() != None; })) << desktop_log();
    std::optional<gdi::RgbImage> shown = window_image();
    ASSERT_TRUE(shown);
    std::string png = xclip_out("image/png");
    fs::path file = scratch.path() / "screen.png";
    std::ofstream(file, std::ios::binary) << png;
    Result<gdi::RgbImage> read = gdi::read_png(file);
    ASSERT_TRUE(read) << "the host got no PNG: " << desktop_log();
    ASSERT_EQ(read->width, 640);
    ASSERT_EQ(read->height, 480);
    // Notepad's caret blinks between the copy and the look at the window: a few pixels of it
    // may differ, nothing more.
    int differing = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            differing += !(read->pixel(x, y) == shown->pixel(x, y));
    EXPECT_LE(differing, 64) << "the host's picture is not the screen";
}

// Text copied in a host program is pasted in Notepad once the desktop has the focus; Notepad's
// copy of it goes back to the host.
TEST_F(DesktopClipboardTest, HostTextIsPastedInNotepadAndCopiedBack) {
    ASSERT_TRUE(host_offers("UTF8_STRING", "Gr\xC3\xB6\xC3\x9F"
                                           "e \xE2\x82\xAC"
                                           "5 \xE2\x9C\x93"))
        << desktop_log();
    // The text reaches w16's clipboard at the desktop's next turn; Notepad pastes it at the caret
    // (the start of its text), selects it back to the line's start and copies it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    press({XK_Control_L, XK_v});
    press({XK_Shift_L, XK_Home});
    press({XK_Control_L, XK_c});
    ASSERT_TRUE(wait_for([&] { return owner() != other_window && owner() != None; }))
        << desktop_log();
    EXPECT_EQ(xclip_out("UTF8_STRING"), "Gr\xC3\xB6\xC3\x9F"
                                        "e \xE2\x82\xAC"
                                        "5 ?");
}

// A host program that takes the clipboard and never answers: the desktop asks it as it gains the
// focus, and meanwhile goes on as before; Print Screen still reaches the host, and the session
// ends as usual.
TEST_F(DesktopClipboardTest, AnOwnerThatNeverAnswersLeavesTheDesktopResponsive) {
    Atom clipboard = XInternAtom(client, "CLIPBOARD", False);
    XSetSelectionOwner(client, clipboard, other_window, CurrentTime);
    XSync(client, False);
    focus(window);
    bool asked = false;
    ASSERT_TRUE(wait_for([&] {
        while (XPending(client) > 0) {
            XEvent event;
            XNextEvent(client, &event);
            asked = asked || event.type == SelectionRequest; // ... and never answered
        }
        return asked;
    })) << desktop_log();
    press({XK_Print});
    ASSERT_TRUE(wait_for([&] { return owner() != other_window && owner() != None; }))
        << desktop_log();
    fs::path file = scratch.path() / "screen.png";
    std::ofstream(file, std::ios::binary) << xclip_out("image/png");
    Result<gdi::RgbImage> read = gdi::read_png(file);
    ASSERT_TRUE(read) << "the host got no PNG: " << desktop_log();
    EXPECT_EQ(read->width, 640);
    EXPECT_EQ(stop_desktop(), 0) << desktop_log();
}

// The darkest box of a page's grey picture: its left, top, width and height.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

std::optional<Box> dark_box(const fs::path& pgm) {
    std::ifstream in(pgm, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    if (!(in >> magic >> width >> height >> maxval) || magic != "P5" || maxval != 255)
        return std::nullopt;
    in.get();
    std::string pixels(static_cast<size_t>(width) * height, '\0');
    if (!in.read(pixels.data(), static_cast<std::streamsize>(pixels.size())))
        return std::nullopt;
    Box box;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (static_cast<uint8_t>(pixels[static_cast<size_t>(y) * width + x]) < 64) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box.right < 0 ? std::nullopt : std::optional<Box>(box);
}

// A picture copied in a host program is printed by Kestra's Clipboard -> Printer (Ctrl+Shift+B)
// at its size on the display.
TEST_F(DesktopClipboardTest, HostPictureIsPrintedByKestra) {
    fs::path png = scratch.path() / "picture.png";
    std::string make = "convert-im6.q16 -size 192x96 xc:black PNG24:'" + png.string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    ASSERT_TRUE(host_offers("image/png", session_test::file_bytes(png))) << desktop_log();
    // The picture reaches w16's clipboard at the desktop's next turn.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    press({XK_Control_L, XK_Shift_L, XK_b});
    fs::path spool = session_dir / "spool";
    fs::path pdf;
    ASSERT_TRUE(wait_for([&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(spool, error))
            if (entry.path().extension() == ".pdf")
                pdf = entry.path();
        return !pdf.empty();
    })) << desktop_log();
    EXPECT_EQ(stop_desktop(), 0);
    EXPECT_NE(desktop_log().find("\"Kestra Clipboard Bitmap\" on Office Laser (LPT1:): printed"),
              std::string::npos)
        << desktop_log();
    // At 30 dots an inch the picture of 192 x 96 display pixels (2 x 1 inches) is 60 x 30.
    fs::path page = scratch.path() / "page";
    std::string render =
        "pdftoppm -r 30 -gray -f 1 -l 1 -singlefile '" + pdf.string() + "' '" + page.string() + "'";
    ASSERT_EQ(std::system(render.c_str()), 0);
    std::optional<Box> box = dark_box(page.string() + ".pgm");
    ASSERT_TRUE(box) << "nothing was printed";
    EXPECT_NEAR(box->width(), 60, 3);
    EXPECT_NEAR(box->height(), 30, 3);
}

} // namespace
} // namespace w16::host
