// The bridge between w16's clipboard and the host's, on an X server of the test's own, with the
// host's side played by xclip and by a small X client of the test's.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <optional>

#include "gdi/display.h"
#include "host/clipboard_image.h"
#include "host/x11_clipboard.h"
#include "kernel/program_start.h"
#include "session/automation.h"
#include "session/default_session.h"
#include "user/session_user.h"

// Xlib's macros (None, Bool, Status) last, after every header that uses those words.
#include "platform/host/x11_test_support.h"

#include <X11/Xatom.h>

namespace w16::host {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using host_test::pixels_of;

constexpr std::chrono::milliseconds kTimeout{1000};

std::string text_of(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A picture of distinct colours whose rows and columns all differ, so that a flipped, shifted or
// swapped picture shows.
HostPicture pattern(int width, int height, bool indexed) {
    HostPicture p;
    p.width = width;
    p.height = height;
    if (indexed) {
        for (int i = 0; i < 256; ++i)
            p.palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                 static_cast<uint8_t>(i * 7)});
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                p.pixels.push_back(static_cast<uint8_t>(x * 3 + y * 17));
        return p;
    }
    uint32_t seed = 12345;
    for (int i = 0; i < width * height * 3; ++i) {
        seed = seed * 1103515245 + 12345;
        p.pixels.push_back(static_cast<uint8_t>(seed >> 16));
    }
    return p;
}

std::vector<gdi::Rgb> pixels_of_picture(const HostPicture& picture) {
    std::vector<gdi::Rgb> out;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            out.push_back(picture.at(x, y));
    return out;
}

// The picture as a binary PPM, for ImageMagick to make the host's files of.
std::string ppm_of(const HostPicture& picture) {
    std::string out =
        "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
    for (gdi::Rgb c : pixels_of_picture(picture)) {
        out += static_cast<char>(c.r);
        out += static_cast<char>(c.g);
        out += static_cast<char>(c.b);
    }
    return out;
}

class X11ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!host_test::on_path("xvfb-run") || !host_test::on_path("xclip"))
            GTEST_SKIP() << "xvfb-run or xclip is missing: the host's clipboard cannot be tested";
        server = std::make_unique<host_test::XServer>();
        ASSERT_FALSE(server->display().empty()) << server->log();
        client = XOpenDisplay(server->display().c_str());
        ASSERT_NE(client, nullptr);
        desktop_window = make_window();
        other_window = make_window();
        automation = session::open_default_session();
        ASSERT_EQ(session::boot_session(*automation), "");
        ASSERT_TRUE(automation->run_until_idle().idle);
        open_bridge();
    }

    void TearDown() override {
        bridge.reset();
        automation.reset();
        if (client)
            XCloseDisplay(client);
        server.reset();
    }

    void open_bridge() {
        std::string error;
        X11ClipboardOptions options;
        options.timeout = kTimeout;
        bridge = X11Clipboard::open(automation->session(), server->display(), desktop_window,
                                    options, error);
        ASSERT_NE(bridge, nullptr) << error;
    }

    Window make_window() {
        Window w = XCreateSimpleWindow(client, DefaultRootWindow(client), 0, 0, 50, 50, 0, 0, 0);
        XMapWindow(client, w);
        XSync(client, False);
        return w;
    }

    // One turn of the desktop: the bridge, then the session, then the test's own X client.
    void pump() {
        bridge->poll();
        if (bridge->has_session_work())
            automation->run_until_idle();
        while (XPending(client) > 0) {
            XEvent event;
            XNextEvent(client, &event);
            if (on_client_event)
                on_client_event(event);
        }
    }

    bool pump_until(const std::function<bool()>& done,
                    std::chrono::seconds limit = std::chrono::seconds(20)) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            pump();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    host_test::HostRun host(const std::string& command) {
        return host_test::run_while("timeout 30 " + command, [this] { pump(); });
    }

    Bytes xclip_out(const std::string& target) {
        host_test::HostRun run = host("xclip -selection clipboard -o -t '" + target + "'");
        EXPECT_EQ(run.status, 0) << target;
        return Bytes(run.out.begin(), run.out.end());
    }

    gdi::RgbImage png_from_host() {
        Bytes png = xclip_out("image/png");
        fs::path file = scratch.path() / "from-host.png";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
        Result<gdi::RgbImage> image = gdi::read_png(file);
        EXPECT_TRUE(image) << "the host got no PNG (" << png.size() << " bytes)";
        return image ? *image : gdi::RgbImage{};
    }

    // Another host program copies: the file goes to the clipboard under `target`. xclip stays
    // behind to answer, without the test's pipe, and takes the selection only once it is there.
    void host_copies(const fs::path& file, const std::string& target) {
        Atom clipboard = atom("CLIPBOARD");
        Window before = XGetSelectionOwner(client, clipboard);
        host_test::HostRun run = host("xclip -selection clipboard -t '" + target + "' -i '" +
                                      file.string() + "' > /dev/null 2>&1");
        ASSERT_EQ(run.status, 0);
        ASSERT_TRUE(pump_until([&] {
            Window now = XGetSelectionOwner(client, clipboard);
            return now != before && now != None;
        }));
    }

    void host_copies_text(const std::string& utf8) {
        fs::path file = scratch.path() / "text.txt";
        std::ofstream(file, std::ios::binary) << utf8;
        host_copies(file, "UTF8_STRING");
    }

    fs::path host_picture_file(const HostPicture& picture, const std::string& name,
                               const std::string& format) {
        fs::path ppm = scratch.path() / "picture.ppm";
        std::ofstream(ppm, std::ios::binary) << ppm_of(picture);
        fs::path out = scratch.path() / name;
        std::string command =
            "convert-im6.q16 '" + ppm.string() + "' " + format + ":'" + out.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return out;
    }

    // The person clicks into the desktop window after working in another program.
    void focus_desktop() {
        XSetInputFocus(client, other_window, RevertToParent, CurrentTime);
        XSync(client, False);
        XSetInputFocus(client, desktop_window, RevertToParent, CurrentTime);
        XSync(client, False);
    }

    // w16's clipboard as a program fills it.
    void w16_puts(UINT format, const Bytes& bytes) {
        start_inline_task(automation->session(), "COPIER", [format, bytes](uint16_t) {
            if (!OpenClipboard(0))
                return 1;
            EmptyClipboard();
            HGLOBAL block =
                GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(bytes.size()));
            std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
            GlobalUnlock(block);
            SetClipboardData(format, block);
            CloseClipboard();
            return 0;
        });
        ASSERT_TRUE(automation->run_until_idle().idle);
    }

    // The bytes of a format on w16's clipboard, as a program reads them.
    std::optional<Bytes> w16_holds(UINT format) {
        std::optional<Bytes> out;
        start_inline_task(automation->session(), "READER", [format, &out](uint16_t) {
            if (!OpenClipboard(0))
                return 1;
            if (HANDLE block = GetClipboardData(format)) {
                const auto* data = static_cast<const uint8_t*>(GlobalLock(block));
                out = Bytes(data, data + GlobalSize(block));
                GlobalUnlock(block);
            }
            CloseClipboard();
            return 0;
        });
        EXPECT_TRUE(automation->run_until_idle().idle);
        return out;
    }

    std::vector<UINT> w16_formats() {
        return user::SessionUser(automation->session()).clipboard_formats();
    }

    Atom atom(const char* name) { return XInternAtom(client, name, False); }

    session_test::ScratchFolder scratch{"hostclip"};
    std::unique_ptr<host_test::XServer> server;
    Display* client = nullptr;
    Window desktop_window = 0;
    Window other_window = 0;
    std::unique_ptr<Automation> automation;
    std::unique_ptr<X11Clipboard> bridge;
    std::function<void(XEvent&)> on_client_event;
};

// --- w16 to the host ---

TEST_F(X11ClipboardTest, TextReachesTheHostInEachForm) {
    w16_puts(CF_TEXT,
             Bytes{'G', 'r', 0xF6, 0xDF, 'e', ' ', 0x80, '5', '\r', '\n', 'z', 'w', 'e', 'i', 0});
    ASSERT_TRUE(pump_until([&] { return bridge->owns_selection(); }));
    EXPECT_EQ(text_of(xclip_out("UTF8_STRING")), "Gr\xC3\xB6\xC3\x9F"
                                                 "e \xE2\x82\xAC"
                                                 "5\nzwei");
    EXPECT_EQ(text_of(xclip_out("text/plain;charset=utf-8")), "Gr\xC3\xB6\xC3\x9F"
                                                              "e \xE2\x82\xAC"
                                                              "5\nzwei");
    EXPECT_EQ(text_of(xclip_out("STRING")), "Gr\xF6\xDF"
                                            "e ?5\nzwei");
    std::string targets = text_of(xclip_out("TARGETS"));
    for (const char* t :
         {"TARGETS", "TIMESTAMP", "UTF8_STRING", "text/plain;charset=utf-8", "STRING", "TEXT"})
        EXPECT_NE(targets.find(std::string(t) + "\n"), std::string::npos) << t << " in " << targets;
    EXPECT_EQ(targets.find("image/png"), std::string::npos);
    // A target w16 does not hold is refused, not answered with something else.
    EXPECT_NE(host("xclip -selection clipboard -o -t image/png").status, 0);
}

TEST_F(X11ClipboardTest, DibReachesTheHostAsPngWithItsPixels) {
    for (bool indexed : {true, false}) {
        SCOPED_TRACE(indexed ? "8 bits" : "24 bits");
        HostPicture picture = pattern(37, 23, indexed);
        w16_puts(CF_DIB, dib_of_picture(picture));
        ASSERT_TRUE(pump_until([&] { return bridge->owns_selection(); }));
        std::string targets = text_of(xclip_out("TARGETS"));
        EXPECT_NE(targets.find("image/png"), std::string::npos);
        EXPECT_EQ(targets.find("UTF8_STRING"), std::string::npos);
        gdi::RgbImage png = png_from_host();
        EXPECT_EQ(png.width, 37);
        EXPECT_EQ(png.height, 23);
        EXPECT_EQ(pixels_of(png), pixels_of_picture(picture));
    }
}

// The screen as the display shows it, as RGB.
std::vector<gdi::Rgb> screen_pixels(Session& session) {
    gdi::Display& display = session.component<gdi::Display>();
    const gdi::Surface& screen = display.surface();
    std::vector<gdi::Rgb> out;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            out.push_back(display.colors()[screen.get(x, y)]);
    return out;
}

// Kestra's Screen -> Clipboard puts a CF_DIB of the screen there; the host reads the same
// screen back as a PNG.
TEST_F(X11ClipboardTest, KestrasScreenCaptureReachesTheHost) {
    HWND kestra = 0;
    for (const user::WindowInfo& w : user::SessionUser(automation->session()).windows())
        if (w.class_name == "Kestra")
            kestra = w.hwnd;
    ASSERT_NE(kestra, 0);
    PostMessage(kestra, WM_COMMAND, 1049, 0);
    ASSERT_TRUE(automation->run_until_idle().idle);
    ASSERT_EQ(w16_formats(), std::vector<UINT>{CF_DIB});
    ASSERT_TRUE(pump_until([&] { return bridge->owns_selection(); }));
    std::vector<gdi::Rgb> screen = screen_pixels(automation->session());
    gdi::RgbImage png = png_from_host();
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 480);
    EXPECT_TRUE(pixels_of(png) == screen) << "the host's picture is not the captured screen";
}

// Print Screen puts the screen on the clipboard as a device bitmap.
TEST_F(X11ClipboardTest, PrintScreenBitmapReachesTheHost) {
    user::SessionUser(automation->session()).key_press(VK_SNAPSHOT);
    ASSERT_EQ(w16_formats(), std::vector<UINT>{CF_BITMAP});
    ASSERT_TRUE(pump_until([&] { return bridge->owns_selection(); }));
    std::vector<gdi::Rgb> screen = screen_pixels(automation->session());
    gdi::RgbImage png = png_from_host();
    EXPECT_EQ(png.width, 640);
    EXPECT_TRUE(pixels_of(png) == screen) << "the host's picture is not the screen";
}

// A metafile picture two inches by one is drawn at 192 x 96 pixels, the display's 96 per inch;
// one that names no size takes the display's.
TEST_F(X11ClipboardTest, MetafilePictureIsDrawnAtTheDisplaysSize) {
    struct Picture {
        short xExt, yExt;
        int width, height;
    };
    for (Picture p : {Picture{5080, 2540, 192, 96}, Picture{0, 0, 640, 480}}) {
        start_inline_task(automation->session(), "DRAWER", [p](uint16_t) {
            HDC dc = CreateMetaFile(nullptr);
            SetWindowExt(dc, 100, 50);
            SelectObject(dc, GetStockObject(BLACK_BRUSH));
            PatBlt(dc, 0, 0, 50, 50, PATCOPY);
            HMETAFILE metafile = CloseMetaFile(dc);
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(METAFILEPICT));
            auto* picture = static_cast<METAFILEPICT*>(GlobalLock(block));
            *picture = {MM_ANISOTROPIC, p.xExt, p.yExt, metafile};
            GlobalUnlock(block);
            OpenClipboard(0);
            EmptyClipboard();
            SetClipboardData(CF_METAFILEPICT, block);
            CloseClipboard();
            return 0;
        });
        ASSERT_TRUE(automation->run_until_idle().idle);
        ASSERT_TRUE(pump_until([&] { return bridge->owns_selection(); }));
        gdi::RgbImage png = png_from_host();
        ASSERT_EQ(png.width, p.width);
        ASSERT_EQ(png.height, p.height);
        // The left half is the black rectangle, the right half the white ground.
        EXPECT_EQ(png.pixel(p.width / 4, p.height / 2), (gdi::Rgb{0, 0, 0}));
        EXPECT_EQ(png.pixel(p.width * 3 / 4, p.height / 2), (gdi::Rgb{255, 255, 255}));
    }
}

// A picture of some megabytes goes in pieces, each when the host program took the last; one
// program that stops taking them is dropped and the other still gets the whole picture.
TEST_F(X11ClipboardTest, LargePictureGoesInPiecesToEachRequestor) {
    HostPicture picture = pattern(1000, 700, false);
    w16_puts(CF_DIB, dib_of_picture(picture));
    ASSERT_TRUE(pump_until([&] { return bridge->owns_selection(); }));

    Atom clipboard = atom("CLIPBOARD"), png_target = atom("image/png"), incr = atom("INCR");
    Atom stalled_property = atom("STALLED");
    bool stalled_got_incr = false;
    XSelectInput(client, other_window, PropertyChangeMask);
    on_client_event = [&](XEvent& event) {
        if (event.type == SelectionNotify && event.xselection.property == stalled_property) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(client, other_window, stalled_property, 0, 1, False, AnyPropertyType,
                               &type, &format, &count, &after, &data);
            stalled_got_incr = type == incr;
            if (data)
                XFree(data);
            // ... and never deletes it, so the next piece never comes.
        }
    };
    XConvertSelection(client, clipboard, png_target, stalled_property, other_window, CurrentTime);
    XFlush(client);
    ASSERT_TRUE(pump_until([&] { return stalled_got_incr; }));

    gdi::RgbImage png = png_from_host();
    EXPECT_TRUE(pixels_of(png) == pixels_of_picture(picture));
    EXPECT_TRUE(pump_until([&] { return !bridge->busy(); }))
        << "the stalled transfer was never given up";
}

TEST_F(X11ClipboardTest, EmptyingW16EmptiesTheHost) {
    w16_puts(CF_TEXT, Bytes{'x', 0});
    ASSERT_TRUE(pump_until([&] { return bridge->owns_selection(); }));
    start_inline_task(automation->session(), "EMPTIER", [](uint16_t) {
        OpenClipboard(0);
        EmptyClipboard();
        CloseClipboard();
        return 0;
    });
    ASSERT_TRUE(automation->run_until_idle().idle);
    // The X server takes the bridge's requests and the test's in its own order: the test waits.
    EXPECT_TRUE(pump_until([&] {
        return !bridge->owns_selection() &&
               XGetSelectionOwner(client, atom("CLIPBOARD")) == static_cast<Window>(None);
    }));
}

// --- the host to w16 ---

TEST_F(X11ClipboardTest, HostTextArrivesAsCfTextWhenTheDesktopGainsTheFocus) {
    host_copies_text("Gr\xC3\xB6\xC3\x9F"
                     "e \xE2\x82\xAC"
                     "5\nzwei \xE2\x9C\x93");
    // Nothing changes before the person comes back to the desktop.
    for (int i = 0; i < 50; ++i)
        pump();
    EXPECT_TRUE(w16_formats().empty());
    focus_desktop();
    ASSERT_TRUE(pump_until([&] { return !w16_formats().empty() && !bridge->fetching(); }));
    EXPECT_EQ(w16_formats(), std::vector<UINT>{CF_TEXT});
    std::optional<Bytes> text = w16_holds(CF_TEXT);
    ASSERT_TRUE(text);
    std::string expected = "Gr\xF6\xDF"
                           "e \x80"
                           "5\r\nzwei ?";
    ASSERT_GE(text->size(), expected.size() + 1);
    EXPECT_EQ(std::string(text->begin(), text->begin() + static_cast<long>(expected.size() + 1)),
              expected + std::string(1, '\0'));
    // What the host copied is not offered back to it as w16's.
    EXPECT_FALSE(bridge->owns_selection());
}

TEST_F(X11ClipboardTest, HostPicturesArriveAsDibs) {
    struct Kind {
        const char* target;
        const char* format;
        bool indexed;
        int bits;
    };
    for (Kind kind : {Kind{"image/png", "PNG24", false, 24}, Kind{"image/png", "PNG8", true, 8},
                      Kind{"image/bmp", "BMP3", false, 24}, Kind{"image/bmp", "BMP", false, 24}}) {
        SCOPED_TRACE(std::string(kind.target) + " " + kind.format);
        // The palette picture keeps to 200 colours, so that it stays one.
        HostPicture picture = pattern(29, 17, kind.indexed);
        if (kind.indexed)
            for (uint8_t& v : picture.pixels)
                v = static_cast<uint8_t>(v % 200);
        fs::path file = host_picture_file(picture, "picture", kind.format);
        host_copies(file, kind.target);
        focus_desktop();
        ASSERT_TRUE(pump_until([&] { return !bridge->fetching() && !w16_formats().empty(); }));
        ASSERT_EQ(w16_formats(), std::vector<UINT>{CF_DIB});
        std::optional<Bytes> dib = w16_holds(CF_DIB);
        ASSERT_TRUE(dib);
        EXPECT_EQ((*dib)[14], kind.bits);
        Result<HostPicture> held = picture_of_dib(*dib);
        ASSERT_TRUE(held);
        EXPECT_TRUE(pixels_of_picture(*held) == pixels_of_picture(picture));
        // The next picture comes from a fresh w16 clipboard.
        w16_puts(CF_TEXT, Bytes{0});
        ASSERT_TRUE(pump_until([&] { return bridge->owns_selection(); }));
    }
}

// A picture of megabytes comes in pieces.
TEST_F(X11ClipboardTest, LargeHostPictureArrivesInPieces) {
    HostPicture picture = pattern(1000, 700, false);
    fs::path file = host_picture_file(picture, "large", "PNG24");
    ASSERT_GT(fs::file_size(file), 1u << 20);
    host_copies(file, "image/png");
    focus_desktop();
    ASSERT_TRUE(pump_until([&] { return !bridge->fetching() && !w16_formats().empty(); }));
    std::optional<Bytes> dib = w16_holds(CF_DIB);
    ASSERT_TRUE(dib);
    Result<HostPicture> held = picture_of_dib(*dib);
    ASSERT_TRUE(held);
    EXPECT_TRUE(pixels_of_picture(*held) == pixels_of_picture(picture));
}

// A host program that takes the clipboard and never answers holds nothing up: w16 goes on, a
// program's copy in w16 reaches the host meanwhile, and the fetch is given up.
TEST_F(X11ClipboardTest, AnOwnerThatNeverAnswersHoldsNothingUp) {
    XSetSelectionOwner(client, atom("CLIPBOARD"), other_window, CurrentTime);
    XSync(client, False);
    focus_desktop();
    ASSERT_TRUE(pump_until([&] { return bridge->fetching(); }));
    w16_puts(CF_TEXT, Bytes{'w', '1', '6', 0});
    ASSERT_TRUE(pump_until([&] { return bridge->owns_selection(); }));
    EXPECT_TRUE(bridge->fetching());
    EXPECT_EQ(text_of(xclip_out("UTF8_STRING")), "w16");
    ASSERT_TRUE(pump_until([&] { return !bridge->fetching(); }));
    std::optional<Bytes> text = w16_holds(CF_TEXT);
    ASSERT_TRUE(text);
    EXPECT_EQ(text_of(*text).substr(0, 4), std::string("w16\0", 4));

    // The next host copy arrives as usual.
    host_copies_text("after");
    focus_desktop();
    ASSERT_TRUE(pump_until([&] {
        std::optional<Bytes> now = w16_holds(CF_TEXT);
        return now && text_of(*now).substr(0, 5) == "after";
    }));
}

// A host program that offers only what w16 cannot take leaves w16's clipboard as it was.
TEST_F(X11ClipboardTest, AnOwnerOfUnknownFormatsChangesNothing) {
    w16_puts(CF_TEXT, Bytes{'k', 'e', 'e', 'p', 0});
    ASSERT_TRUE(pump_until([&] { return bridge->owns_selection(); }));
    Atom clipboard = atom("CLIPBOARD"), targets = atom("TARGETS");
    bool asked = false;
    on_client_event = [&](XEvent& event) {
        if (event.type != SelectionRequest)
            return;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XEvent reply{};
        reply.xselection = {
            SelectionNotify, 0,    True,        client, request.requestor, request.selection,
            request.target,  None, request.time};
        if (request.target == targets) {
            Atom offered[] = {targets, atom("image/jpeg"), atom("text/html")};
            XChangeProperty(client, request.requestor, request.property, XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<unsigned char*>(offered), 3);
            reply.xselection.property = request.property;
            asked = true;
        }
        XSendEvent(client, request.requestor, False, NoEventMask, &reply);
        XFlush(client);
    };
    XSetSelectionOwner(client, clipboard, other_window, CurrentTime);
    XSync(client, False);
    ASSERT_TRUE(pump_until([&] { return !bridge->owns_selection(); }));
    focus_desktop();
    ASSERT_TRUE(pump_until([&] { return asked && !bridge->fetching(); }));
    for (int i = 0; i < 20; ++i)
        pump();
    std::optional<Bytes> text = w16_holds(CF_TEXT);
    ASSERT_TRUE(text);
    EXPECT_EQ(text_of(*text).substr(0, 5), std::string("keep\0", 5));
    EXPECT_EQ(w16_formats(), std::vector<UINT>{CF_TEXT});
}

} // namespace
} // namespace w16::host
