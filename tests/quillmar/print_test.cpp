#include <algorithm>

#include "quillmar_fixture.h"
#include "spooler/spooler.h"
#include "user/session_user.h"
#include "user/ui_automation.h"

namespace w16::testing {
namespace {

using spooler::JobState;
using spooler::PrintFault;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0; // of the black pixels; right, bottom exclusive
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

Box black_box(const gdi::Surface& s) {
    Box box{s.width(), s.height(), 0, 0};
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if (s.get(x, y) == 0) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box.right ? box : Box{};
}

// A 1-bit DIB, black (index 0) where `black` says, white elsewhere.
HANDLE two_colour_dib(const Quillmar& q, int w, int h, bool (*black)(int x, int y)) {
    HANDLE dib = q._CREATEDIB(w, h, 1);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
    table[1] = {255, 255, 255, 0};
    auto* bits = reinterpret_cast<uint8_t*>(q._FINDDIBBITS(reinterpret_cast<LPSTR>(header)));
    int stride = ((w + 31) / 32) * 4;
    for (int y = 0; y < h; ++y) // rows bottom-up
        for (int x = 0; x < w; ++x)
            if (!black(x, h - 1 - y))
                bits[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    GlobalUnlock(dib);
    return dib;
}
bool all_black(int, int) {
    return true;
}
bool left_half(int x, int) {
    return x < 50;
}

class DibPrinting : public QuillmarTest {
protected:
    explicit DibPrinting(SessionDescription d = {}) : QuillmarTest(d) {}
    spooler::Spooler& spooler() { return automation.session().component<spooler::Spooler>(); }
    void use_printer(const char* device) {
        ASSERT_TRUE(automation.write_profile_string("WIN.INI", "windows", "device", device).ok());
    }
    static std::vector<std::string> names(const spooler::PrintJob& job) {
        std::vector<std::string> out;
        for (const auto& call : job.calls)
            out.push_back(call.name);
        return out;
    }
    static size_t calls_named(const spooler::PrintJob& job, const std::string& name) {
        auto list = names(job);
        return static_cast<size_t>(std::count(list.begin(), list.end(), name));
    }
};

// The picture's rectangle on the page for each placement: the black pixels of an all-black DIB
// cover exactly it.
TEST_F(DibPrinting, PlacementsOnThePage) {
    struct Case {
        const char* printer;
        int w, h;
        WORD option, xs, ys;
        Box want;
    } cases[] = {
        {"Office Laser,OFFLASER,LPT1:", 100, 50, 1, 1, 1, {0, 0, 2400, 1200}},
        {"Office Laser,OFFLASER,LPT1:", 50, 100, 1, 1, 1, {0, 0, 1575, 3150}},
        {"Dot Matrix,DOTMATRX,LPT3:", 100, 100, 1, 1, 1, {0, 0, 960, 576}},
        {"Office Laser,OFFLASER,LPT1:", 30, 20, 0, 1, 1, {0, 0, 2400, 3150}},
        {"Office Laser,OFFLASER,LPT1:", 30, 20, 2, 1, 1, {0, 0, 2400, 3150}},
        {"Office Laser,OFFLASER,LPT1:", 30, 20, 5, 1, 1, {0, 0, 2400, 3150}},
        {"Office Laser,OFFLASER,LPT1:", 30, 20, 99, 1, 1, {0, 0, 2400, 3150}},
        {"Office Laser,OFFLASER,LPT1:", 100, 80, 3, 2, 3, {0, 0, 200, 240}},
        {"Office Laser,OFFLASER,LPT1:", 640, 480, 4, 1, 1, {0, 0, 2000, 1500}},
        {"Office Laser,OFFLASER,LPT1:", 3000, 100, 4, 1, 1, {0, 0, 2400, 80}},
        // Fitted taller than 16 bits at full width: the full height is chosen, not a wrap.
        {"Office Laser,OFFLASER,LPT1:", 30, 480, 1, 1, 1, {0, 0, 196, 3150}},
        {"Office Laser,OFFLASER,LPT1:", 30, 480, 4, 1, 1, {0, 0, 93, 1500}},
        // Narrower than the page in pixels, wider at display size: fitted instead of cut.
        {"Office Laser,OFFLASER,LPT1:", 1024, 768, 4, 1, 1, {0, 0, 2400, 1800}},
        {"Office Laser,OFFLASER,LPT1:", 200, 1100, 4, 1, 1, {0, 0, 572, 3150}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " option " << c.option);
        use_printer(c.printer);
        short status = -1;
        in_task([&](const Quillmar& q) {
            HANDLE dib = two_colour_dib(q, c.w, c.h, all_black);
            status = q._PRINTDIB(dib, c.option, c.xs, c.ys, const_cast<LPSTR>("Placed"));
            q._DESTROYDIB(dib);
        });
        EXPECT_EQ(status, 0);
        const spooler::PrintJob* job = spooler().job(++number);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->state, JobState::Printed);
        ASSERT_EQ(job->pages.size(), 1u);
        EXPECT_EQ(black_box(job->pages[0].surface()), c.want);
    }
    EXPECT_EQ(heap().live_count(), 0u);
}

// The picture itself lands in its rectangle: the black left half of a DIB scaled by 2 and 3.
TEST_F(DibPrinting, ThePagesPixelsAreThePictures) {
    in_task([&](const Quillmar& q) {
        HANDLE dib = two_colour_dib(q, 100, 80, left_half);
        EXPECT_EQ(q._PRINTDIB(dib, 3, 2, 3, const_cast<LPSTR>("Half")), 0);
        q._DESTROYDIB(dib);
    });
    const gdi::Surface& page = spooler().job(1)->pages[0].surface();
    EXPECT_EQ(black_box(page), (Box{0, 0, 100, 240}));
    EXPECT_EQ(page.get(99, 239), 0u);
    EXPECT_NE(page.get(100, 0), 0u);
    EXPECT_NE(page.get(199, 239), 0u);
}

// An 8-bit DIB of w x h whose column x has the second colour where `is_second(x)`, else the first.
HANDLE striped_dib(const Quillmar& q, int w, int h, RGBQUAD first, RGBQUAD second,
                   bool (*is_second)(int x)) {
    HANDLE dib = q._CREATEDIB(w, h, 8);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
    table[0] = first;
    table[1] = second;
    auto* bits = reinterpret_cast<uint8_t*>(q._FINDDIBBITS(reinterpret_cast<LPSTR>(header)));
    int stride = (w + 3) / 4 * 4;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bits[y * stride + x] = is_second(x) ? 1 : 0;
    GlobalUnlock(dib);
    return dib;
}

// A picture wider than the page is shrunk column by column, each page pixel taking one of the
// picture's: colours stay themselves (red and green never merge into black) and thin black
// lines thin out rather than run together into a black block.
TEST_F(DibPrinting, AShrunkPictureKeepsItsColoursAndItsLines) {
    struct Case {
        const char* printer;
        int width; // fitted to the 2400 pixels of the page's width
        RGBQUAD first, second;
        bool (*is_second)(int x);
        double black_least, black_most; // the share of the picture's pixels that are black
    } cases[] = {
        {"ColorJet,COLORJET,LPT2:",
         4800,
         {0, 0, 255, 0},
         {0, 255, 0, 0},
         [](int x) { return x % 2 == 1; },
         0.0,
         0.0},
        {"Office Laser,OFFLASER,LPT1:",
         6000,
         {255, 255, 255, 0},
         {0, 0, 0, 0},
         [](int x) { return x % 3 == 0; },
         0.2,
         0.5},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        use_printer(c.printer);
        in_task([&](const Quillmar& q) {
            HANDLE dib = striped_dib(q, c.width, 40, c.first, c.second, c.is_second);
            EXPECT_EQ(q._PRINTDIB(dib, 1, 1, 1, const_cast<LPSTR>("Shrunk")), 0);
            q._DESTROYDIB(dib);
        });
        const spooler::PrintJob* job = spooler().job(++number);
        ASSERT_NE(job, nullptr);
        ASSERT_EQ(job->pages.size(), 1u);
        gdi::Surface page = job->pages[0].surface();
        // Fitted at the top left: 2400 x 20 on the ink jet, 2400 x 16 on the laser.
        int rows = 2400 * 40 / c.width, black = 0, other = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < 2400; ++x) {
                uint32_t pixel = page.get(x, y);
                bool is_black =
                    page.format() == gdi::PixelFormat::Rgb24 ? (pixel & 0xFFFFFF) == 0 : pixel == 0;
                ++(is_black ? black : other);
            }
        double share = static_cast<double>(black) / (black + other);
        EXPECT_GE(share, c.black_least);
        EXPECT_LE(share, c.black_most);
        EXPECT_EQ(page.get(0, rows + 2) & 0xFFFFFF,
                  page.format() == gdi::PixelFormat::Rgb24 ? 0xFFFFFFu : 1u)
            << "white below the picture";
    }
}

// A laser page ends with one NEWFRAME; the dot-matrix driver's bands end it with none, and its
// text-only first band draws nothing.
TEST_F(DibPrinting, OneNewFrameOrBands) {
    for (const char* printer : {"Office Laser,OFFLASER,LPT1:", "Dot Matrix,DOTMATRX,LPT3:"}) {
        use_printer(printer);
        in_task([&](const Quillmar& q) {
            HANDLE dib = two_colour_dib(q, 10, 10, all_black);
            EXPECT_EQ(q._PRINTDIB(dib, 2, 1, 1, const_cast<LPSTR>("Bands")), 0);
            q._DESTROYDIB(dib);
        });
    }
    const spooler::PrintJob& laser = *spooler().job(1);
    const spooler::PrintJob& dots = *spooler().job(2);
    EXPECT_EQ(calls_named(laser, "NEWFRAME"), 1u);
    EXPECT_EQ(calls_named(laser, "NEXTBAND"), 0u);
    EXPECT_EQ(calls_named(dots, "NEWFRAME"), 0u);
    // 1 text band, 11 strips of 72 rows, the empty band that ends the page.
    EXPECT_EQ(calls_named(dots, "NEXTBAND"), 13u);
    EXPECT_EQ(calls_named(dots, "BANDINFO"), 12u);
    EXPECT_EQ(names(dots).back(), "ENDDOC");
    EXPECT_EQ(dots.state, JobState::Printed);
    EXPECT_EQ(black_box(dots.pages[0].surface()), (Box{0, 0, 960, 792}));
}

// The first drawing call on the dot-matrix page fails. The text-only band draws nothing, so the
// failure falls on the first graphics band: its strip stays white, the later bands print, and
// the job's status is that of the last band.
TEST_F(DibPrinting, AFailedBandDoesNotStopTheJob) {
    use_printer("Dot Matrix,DOTMATRX,LPT3:");
    spooler().fail_next(PrintFault::StretchDIBits, 0);
    short status = -1;
    in_task([&](const Quillmar& q) {
        HANDLE dib = two_colour_dib(q, 10, 10, all_black);
        status = q._PRINTDIB(dib, 2, 1, 1, const_cast<LPSTR>("Strip"));
        q._DESTROYDIB(dib);
    });
    EXPECT_EQ(status, 0);
    const gdi::Surface& page = spooler().job(1)->pages[0].surface();
    EXPECT_EQ(black_box(page), (Box{0, 72, 960, 792}));
}

TEST_F(DibPrinting, StatusOfEveryFailure) {
    struct Case {
        const char* printer;
        PrintFault fault;
        short code;
        short status;
        bool enddoc;
    } cases[] = {
        {"Office Laser,OFFLASER,LPT1:", PrintFault::SetAbortProc, -1, 13, false},
        {"Office Laser,OFFLASER,LPT1:", PrintFault::StartDoc, -1, 11, false},
        {"Office Laser,OFFLASER,LPT1:", PrintFault::NewFrame, -1, 15, false},
        {"Office Laser,OFFLASER,LPT1:", PrintFault::EndDoc, -1, 17, true},
        {"Office Laser,OFFLASER,LPT1:", PrintFault::StretchDIBits, 0, 9, true},
        // A first NEXTBAND of 0 ends the band loop at once and the job normally, with ENDDOC and
        // status 0; a negative one is a driver's error, which fails the job, so ENDDOC fails too.
        {"Dot Matrix,DOTMATRX,LPT3:", PrintFault::NextBand, 0, 0, true},
        {"Dot Matrix,DOTMATRX,LPT3:", PrintFault::NextBand, -1, 17, true},
    };
    int number = 0;
    size_t windows = automation.session().handles().count(HandleKind::Window);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        use_printer(c.printer);
        spooler().fail_next(c.fault, c.code);
        short status = -2;
        in_task([&](const Quillmar& q) {
            size_t blocks = heap().live_count();
            size_t contexts = automation.session().handles().count(HandleKind::DeviceContext);
            HANDLE dib = two_colour_dib(q, 10, 10, all_black);
            status = q._PRINTDIB(dib, 1, 1, 1, const_cast<LPSTR>("Faults"));
            EXPECT_EQ(heap().locked_count(), 0u);
            q._DESTROYDIB(dib);
            EXPECT_EQ(heap().live_count(), blocks);
            EXPECT_EQ(automation.session().handles().count(HandleKind::DeviceContext), contexts);
        });
        EXPECT_EQ(status, c.status);
        spooler::PrintJob* job = spooler().job(++number);
        if (c.fault == PrintFault::SetAbortProc || c.fault == PrintFault::StartDoc) {
            --number; // no job was started, or it was refused before STARTDOC
            if (job)
                ++number;
            continue;
        }
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(calls_named(*job, "ENDDOC"), c.enddoc ? 1u : 0u);
        if (c.fault == PrintFault::NextBand) {
            EXPECT_EQ(calls_named(*job, "BANDINFO"), 0u);
        }
        EXPECT_FALSE(user::automation::topmost_dialog(automation.session()));
    }
    EXPECT_EQ(heap().live_count(), 0u);
    EXPECT_EQ(automation.session().handles().count(HandleKind::DeviceContext), 0u);
    EXPECT_EQ(automation.session().handles().count(HandleKind::Window), windows);
}

TEST_F(DibPrinting, RefusedBeforeAnyJob) {
    size_t jobs = spooler().jobs().size();
    size_t windows = automation.session().handles().count(HandleKind::Window);
    for (const char* device : {"", "Office Laser,OFFLASER"}) {
        use_printer(device);
        in_task([&](const Quillmar& q) {
            HANDLE dib = two_colour_dib(q, 10, 10, all_black);
            EXPECT_EQ(q._PRINTDIB(dib, 1, 1, 1, const_cast<LPSTR>("None")), 6) << device;
            q._DESTROYDIB(dib);
        });
    }
    use_printer("Office Laser,OFFLASER,LPT1:");
    in_task([&](const Quillmar& q) {
        EXPECT_EQ(q._PRINTDIB(0, 1, 1, 1, const_cast<LPSTR>("None")), 20);
        EXPECT_EQ(q._PRINTWINDOW(0, 1, 1, 1, 1, const_cast<LPSTR>("None")), 20);
        RECT empty{5, 5, 5, 20};
        EXPECT_EQ(q._PRINTSCREEN(&empty, 1, 1, 1, const_cast<LPSTR>("None")), 21);
        // A DIB without pixels would divide by zero on the page: nothing is printed.
        for (DWORD w : {0u, 10u}) {
            HANDLE dib = q._CREATEDIB(w, 10 - w, 8);
            EXPECT_EQ(q._PRINTDIB(dib, 1, 1, 1, const_cast<LPSTR>("Empty")), 9) << w;
            q._DESTROYDIB(dib);
        }
        // A block shorter than its header claims, as another program may put on the clipboard:
        // 100 x 100 pixels with 10 bytes of them, plain or compressed.
        for (DWORD compression : {DWORD{BI_RGB}, DWORD{BI_RLE8}}) {
            HANDLE dib = GlobalAlloc(GHND, 40 + 256 * 4 + 10);
            auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
            *h = {40, 100, 100, 1, 8, compression, compression ? 5000u : 0u, 0, 0, 0, 0};
            GlobalUnlock(dib);
            EXPECT_EQ(q._PRINTDIB(dib, 1, 1, 1, const_cast<LPSTR>("Short")), 9) << compression;
            GlobalFree(dib);
        }
    });
    // A DIB whose block was discarded cannot be locked.
    in_task([&](const Quillmar& q) {
        HANDLE gone = GlobalAlloc(GMEM_MOVEABLE | GMEM_DISCARDABLE, 200);
        ASSERT_NE(GlobalDiscard(gone), 0);
        EXPECT_EQ(q._PRINTDIB(gone, 1, 1, 1, const_cast<LPSTR>("Gone")), 3);
        EXPECT_EQ(q._SAVEDIB(gone, const_cast<LPSTR>("C:\\GONE.BMP")), 3);
        GlobalFree(gone);
    });
    EXPECT_EQ(spooler().jobs().size(), jobs);
    EXPECT_EQ(automation.session().handles().count(HandleKind::Window), windows);
}

// The capturing exports print what the screen shows, under the caller's job name, and free the
// capture.
TEST_F(DibPrinting, ScreenAndWindowPrints) {
    in_task([&](const Quillmar& q) {
        HDC screen = GetDC(0);
        PatBlt(screen, 0, 0, 640, 480, WHITENESS);
        PatBlt(screen, 0, 0, 320, 480, BLACKNESS);
        ReleaseDC(0, screen);
        RECT whole{0, 0, 640, 480};
        EXPECT_EQ(q._PRINTSCREEN(&whole, 4, 1, 1, const_cast<LPSTR>("Kestra Screen")), 0);
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.hInstance = current_instance();
        wc.lpszClassName = "PRINTED";
        RegisterClass(&wc);
        HWND hwnd = CreateWindow("PRINTED", "Printed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                 300, 200, 0, 0, current_instance(), nullptr);
        EXPECT_EQ(q._PRINTWINDOW(hwnd, 1, 1, 1, 1, const_cast<LPSTR>("Kestra Window")), 0);
        EXPECT_EQ(q._PRINTWINDOW(hwnd, 3, 1, 1, 1, const_cast<LPSTR>("Kestra Window")), 21);
        DestroyWindow(hwnd);
    });
    ASSERT_EQ(spooler().jobs().size(), 2u);
    const spooler::PrintJob& screen = *spooler().job(1);
    EXPECT_EQ(screen.document, "Kestra Screen");
    // 640 x 480 at 96 dpi is 2000 x 1500 at 300 dpi: the black left half is 1000 wide.
    EXPECT_EQ(black_box(screen.pages[0].surface()), (Box{0, 0, 1000, 1500}));
    EXPECT_EQ(spooler().job(2)->document, "Kestra Window");
    EXPECT_EQ(spooler().job(2)->state, JobState::Printed);
    EXPECT_EQ(heap().live_count(), 0u);
}

// With a transfer time on the port, the job waits while the dialog shows; the user's cancel, by
// the button or a key, drops the job and no ENDDOC follows.
class SlowPort : public DibPrinting {
protected:
    static SessionDescription slow() {
        SessionDescription d;
        d.port_times = {{"LPT1:", 5000}, {"LPT3:", 5000}};
        return d;
    }
    SlowPort() : DibPrinting(slow()) {}

    short status = -1;
    void start_print(const char* name) {
        start_task([this, name](const Quillmar& q) {
            HANDLE dib = two_colour_dib(q, 10, 10, all_black);
            status = q._PRINTDIB(dib, 1, 1, 1, const_cast<LPSTR>(name));
            q._DESTROYDIB(dib);
        });
    }
    std::string control_text(const user::automation::DialogView& view, uint16_t id) {
        for (const auto& c : view.controls)
            if (c.id == id)
                return c.text;
        return "<none>";
    }
};

TEST_F(SlowPort, TheDialogShowsTheJob) {
    start_print("A document name forty characters long....");
    auto view = user::automation::topmost_dialog(automation.session());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->caption, "Quillmar");
    EXPECT_EQ(control_text(*view, 401), "Printing 'A document name forty character'");
    EXPECT_EQ(control_text(*view, 402), "on Office Laser on LPT1:");
    EXPECT_EQ(control_text(*view, 403), "Sending bitmap to printer...");
    automation.advance(6000);
    finish();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(spooler().job(1)->document, "A document name forty character");
    EXPECT_EQ(spooler().job(1)->state, JobState::Printed);
    EXPECT_FALSE(user::automation::topmost_dialog(automation.session()));

    use_printer("Dot Matrix,DOTMATRX,LPT3:");
    start_print("Banded");
    view = user::automation::topmost_dialog(automation.session());
    ASSERT_TRUE(view);
    EXPECT_EQ(control_text(*view, 402), "on Dot Matrix on LPT3:");
    EXPECT_EQ(control_text(*view, 403), "Printing Band Number 1");
    automation.advance(5000);
    view = user::automation::topmost_dialog(automation.session());
    ASSERT_TRUE(view);
    EXPECT_EQ(control_text(*view, 403), "Printing Band Number 2");
    automation.advance(100000);
    finish();
    EXPECT_EQ(status, 0);
}

int s_served = 0;
LRESULT served_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_USER)
        ++s_served;
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// While the driver works, the abort procedure serves the calling program's windows.
TEST_F(SlowPort, TheCallersWindowsAreServedDuringTheJob) {
    s_served = 0;
    start_task([this](const Quillmar& q) {
        WNDCLASS wc{};
        wc.lpfnWndProc = served_proc;
        wc.hInstance = current_instance();
        wc.lpszClassName = "SERVED";
        RegisterClass(&wc);
        HWND hwnd = CreateWindow("SERVED", "Served", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0,
                                 current_instance(), nullptr);
        PostMessage(hwnd, WM_USER, 0, 0);
        HANDLE dib = two_colour_dib(q, 10, 10, all_black);
        status = q._PRINTDIB(dib, 1, 1, 1, const_cast<LPSTR>("Served"));
        q._DESTROYDIB(dib);
        DestroyWindow(hwnd);
    });
    ASSERT_TRUE(user::automation::topmost_dialog(automation.session())); // mid-job
    EXPECT_EQ(s_served, 1);
    automation.advance(6000);
    finish();
    EXPECT_EQ(status, 0);
}

TEST_F(SlowPort, EnterEscapeAndCancelEndTheJob) {
    enum class How { Enter, Escape, Button };
    int number = 0;
    for (How how : {How::Enter, How::Escape, How::Button}) {
        SCOPED_TRACE(static_cast<int>(how));
        start_print("Cancelled");
        ASSERT_TRUE(user::automation::topmost_dialog(automation.session()));
        user::SessionUser input(automation.session());
        if (how == How::Enter)
            input.key_press(VK_RETURN);
        else if (how == How::Escape)
            input.key_press(VK_ESCAPE);
        else
            ASSERT_TRUE(user::automation::press_button(automation.session(), "Cancel").ok());
        automation.advance(6000);
        finish();
        const spooler::PrintJob* job = spooler().job(++number);
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->state, JobState::Cancelled);
        EXPECT_EQ(calls_named(*job, "ENDDOC"), 0u);
        // The laser's page ends with NEWFRAME, which answers the cancel as its failure.
        EXPECT_EQ(status, 15);
        EXPECT_FALSE(user::automation::topmost_dialog(automation.session()));
    }
    // On the banding printer the cancel ends the band loop: no ENDDOC, and the status is the
    // last band's.
    use_printer("Dot Matrix,DOTMATRX,LPT3:");
    start_print("Cancelled bands");
    ASSERT_TRUE(user::automation::topmost_dialog(automation.session()));
    user::SessionUser(automation.session()).key_press(VK_ESCAPE);
    automation.advance(6000);
    finish();
    const spooler::PrintJob* job = spooler().job(++number);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->state, JobState::Cancelled);
    EXPECT_EQ(calls_named(*job, "ENDDOC"), 0u);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(automation.session().handles().count(HandleKind::DeviceContext), 0u);
}

} // namespace
} // namespace w16::testing
