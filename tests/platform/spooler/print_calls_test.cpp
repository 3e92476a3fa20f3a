#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "print_fixture.h"

namespace w16::testing {
namespace {

namespace fs = std::filesystem;
using spooler::JobState;
using spooler::PrintFault;

const spooler::PrintCall* find_call(const spooler::PrintJob& job, const std::string& name) {
    for (const spooler::PrintCall& call : job.calls)
        if (call.name == name)
            return &call;
    return nullptr;
}

// Each injected fault fails the one call it names with the chosen code, the job's list records
// that code as the call's result, and a job that failed writes nothing to its port.
TEST_F(PrintTest, EachInjectedFaultFailsItsCallAndTheJobKeepsTheCode) {
    struct Case {
        PrintFault fault;
        const char* call; // the name the job's list gives it
        short code;
        bool fails_job;
    };
    const Case cases[] = {
        {PrintFault::SetAbortProc, "SETABORTPROC", SP_ERROR, false},
        {PrintFault::NewFrame, "NEWFRAME", SP_OUTOFMEMORY, true},
        {PrintFault::NextBand, "NEXTBAND", SP_ERROR, true},
        {PrintFault::EndDoc, "ENDDOC", SP_OUTOFDISK, true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        HDC dc = dot_matrix();
        ASSERT_NE(dc, 0);
        spooler().fail_next(c.fault, c.code);
        short setabort = Escape(dc, SETABORTPROC, 0, nullptr, nullptr);
        ASSERT_GT(Escape(dc, STARTDOC, 5, "Fault", nullptr), 0);
        ++number;
        RECT band{};
        short nextband = Escape(dc, NEXTBAND, 0, nullptr, &band);
        PatBlt(dc, 0, 0, 100, 100, BLACKNESS);
        short newframe = Escape(dc, NEWFRAME, 0, nullptr, nullptr);
        short enddoc = Escape(dc, ENDDOC, 0, nullptr, nullptr);
        DeleteDC(dc);

        const short results[] = {setabort, nextband, newframe, enddoc};
        const char* names[] = {"SETABORTPROC", "NEXTBAND", "NEWFRAME", "ENDDOC"};
        const spooler::PrintJob& failed = job(number);
        for (size_t i = 0; i < 4; ++i) {
            const spooler::PrintCall* call = find_call(failed, names[i]);
            ASSERT_NE(call, nullptr) << names[i];
            EXPECT_EQ(call->result, results[i]) << names[i];
        }
        const spooler::PrintCall* faulted = find_call(failed, c.call);
        EXPECT_EQ(faulted->result, c.code);
        if (c.fault == PrintFault::NextBand) {
            EXPECT_TRUE(IsRectEmpty(&band));
        }
        if (c.fails_job) {
            EXPECT_EQ(failed.state, JobState::Failed);
            EXPECT_EQ(failed.status, c.code);
            EXPECT_EQ(enddoc, c.fault == PrintFault::EndDoc ? c.code : short(SP_ERROR));
            EXPECT_EQ(spool_files().size(), 0u);
        } else {
            // Only that call failed: the job went on and printed.
            EXPECT_EQ(failed.state, JobState::Printed);
            EXPECT_GT(enddoc, 0);
            EXPECT_TRUE(fs::remove(failed.output_file));
        }
    }
}

// AbortDoc and ABORTDOC end a job that has pages already: cancelled, nothing reaches the port,
// and an EndDoc after it prints nothing either.
TEST_F(PrintTest, AbortingAJobWithPagesPrintsNothing) {
    const std::function<short(HDC)> aborts[] = {
        [](HDC dc) { return AbortDoc(dc); },
        [](HDC dc) { return Escape(dc, ABORTDOC, 0, nullptr, nullptr); },
    };
    int number = 0;
    for (const auto& abort : aborts) {
        HDC dc = laser();
        DOCINFO info{10, "Aborted", nullptr};
        ASSERT_GT(StartDoc(dc, &info), 0);
        ++number;
        PatBlt(dc, 0, 0, 300, 300, BLACKNESS);
        ASSERT_GT(EndPage(dc), 0);
        PatBlt(dc, 0, 0, 300, 300, BLACKNESS);
        EXPECT_GT(abort(dc), 0);
        EXPECT_EQ(job(number).state, JobState::Cancelled);
        EndDoc(dc);
        EXPECT_EQ(job(number).state, JobState::Cancelled);
        DeleteDC(dc);
        EXPECT_EQ(spool_files().size(), 0u);
        EXPECT_TRUE(job(number).output_file.empty());
    }
    // The context prints again after an aborted job.
    HDC dc = laser();
    DOCINFO info{10, "After", nullptr};
    ASSERT_GT(StartDoc(dc, &info), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    EXPECT_EQ(job(3).state, JobState::Printed);
    EXPECT_EQ(spool_files().size(), 1u);
}

// Two jobs of one task at once, on two printers, their pages and ends interleaved: each keeps
// its own pages and both print.
TEST_F(PrintTest, TwoJobsOfOneTaskRunAtOnce) {
    HDC first = laser();
    HDC second = dot_matrix();
    DOCINFO a{10, "First", nullptr}, b{10, "Second", nullptr};
    ASSERT_GT(StartDoc(first, &a), 0);
    ASSERT_GT(StartDoc(second, &b), 0);
    PatBlt(first, 0, 0, 10, 10, BLACKNESS);
    PatBlt(second, 0, 0, 20, 20, BLACKNESS);
    ASSERT_GT(EndPage(second), 0);
    ASSERT_GT(EndPage(first), 0);
    PatBlt(first, 0, 0, 30, 30, BLACKNESS);
    ASSERT_GT(EndPage(first), 0);
    ASSERT_GT(EndDoc(second), 0);
    ASSERT_GT(EndDoc(first), 0);
    DeleteDC(first);
    DeleteDC(second);

    ASSERT_EQ(job(1).pages.size(), 2u);
    ASSERT_EQ(job(2).pages.size(), 1u);
    EXPECT_EQ(black_pixels(job(1).pages[0].surface()), 100u);
    EXPECT_EQ(black_pixels(job(1).pages[1].surface()), 900u);
    EXPECT_EQ(black_pixels(job(2).pages[0].surface()), 400u);
    // Numbered in the order the jobs ended, each with its port and document.
    EXPECT_EQ(spool_files(),
              (std::vector<std::string>{"0001-LPT3-Second.pdf", "0002-LPT1-First.pdf"}));
    EXPECT_EQ(fs::path(job(1).output_file).filename(), "0002-LPT1-First.pdf");
}

#pragma pack(push, 1)
struct BandRecord {
    BOOL fGraphics;
    BOOL fText;
    RECT rcGraphics;
};
#pragma pack(pop)

// Text apart from graphics that invert what is under them: a rectangle inverted, a line drawn
// with R2_NOT.
void draw_mixed(HDC dc, bool text, bool graphics) {
    if (text)
        TextOut(dc, 20, 700, "Banded text", 11);
    if (graphics) {
        PatBlt(dc, 100, 100, 300, 200, DSTINVERT);
        PatBlt(dc, 150, 150, 100, 100, DSTINVERT);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SetROP2(dc, R2_NOT);
        MoveTo(dc, 0, 140);
        LineTo(dc, 959, 500);
        SetROP2(dc, R2_COPYPEN);
    }
}

// On the banding printer, a program that draws everything in every band and one that draws as
// BANDINFO says (text in the text band, graphics in the strips) both get the page that the same
// drawing gives when GDI bands the page itself: every dot drawn once, even where drawing
// inverts what is there.
TEST_F(PrintTest, BandedPagesMatchTheWholePageEvenWhereDrawingInverts) {
    HDC dc = dot_matrix();
    ASSERT_GT(Escape(dc, STARTDOC, 5, "Whole", nullptr), 0);
    draw_mixed(dc, true, true);
    ASSERT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);
    const gdi::Surface& whole = job(1).pages.at(0).surface();
    ASSERT_GT(black_pixels(whole), 300u * 200u - 100u * 100u);

    for (bool follows_bandinfo : {false, true}) {
        SCOPED_TRACE(follows_bandinfo ? "as BANDINFO says" : "everything in every band");
        dc = dot_matrix();
        ASSERT_GT(Escape(dc, STARTDOC, 6, "Banded", nullptr), 0);
        RECT band;
        for (int guard = 0; guard < 100; ++guard) {
            ASSERT_GT(Escape(dc, NEXTBAND, 0, nullptr, &band), 0);
            if (IsRectEmpty(&band))
                break;
            BandRecord info{1, 1, band};
            ASSERT_GT(Escape(dc, BANDINFO, sizeof info, reinterpret_cast<LPCSTR>(&info), &info), 0);
            if (follows_bandinfo)
                draw_mixed(dc, info.fText != 0, info.fGraphics != 0);
            else
                draw_mixed(dc, true, true);
        }
        ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
        DeleteDC(dc);
        const gdi::Surface& banded = spooler().jobs().back()->pages.at(0).surface();
        size_t differing = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x)
                differing += banded.get(x, y) != whole.get(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0u);
    }
}

// An escape reads its input record only when the caller's count covers it: a record shorter
// than the escape needs counts as none, and nothing is read past the bytes given.
TEST_F(PrintTest, EscapesReadNoFurtherThanTheCountOfTheirInput) {
    HDC dc = dot_matrix();
    ASSERT_GT(Escape(dc, STARTDOC, 5, "Short", nullptr), 0);
    // Buffers of exactly the bytes given, so a read past them is caught.
    auto one_byte = std::make_unique<char[]>(1);
    one_byte[0] = static_cast<char>(NEXTBAND);
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, 1, one_byte.get(), nullptr), 0);
    short copies = 0;
    EXPECT_GT(Escape(dc, SETCOPYCOUNT, 1, one_byte.get(), &copies), 0);
    EXPECT_EQ(copies, 1);
    EXPECT_GT(Escape(dc, DRAFTMODE, 1, one_byte.get(), nullptr), 0);

    RECT band{};
    ASSERT_GT(Escape(dc, NEXTBAND, 0, nullptr, &band), 0);
    auto four_bytes = std::make_unique<char[]>(4);
    std::memset(four_bytes.get(), 1, 4);
    auto answer = std::make_unique<char[]>(12);
    EXPECT_GT(Escape(dc, BANDINFO, 4, four_bytes.get(), answer.get()), 0);
    short text = 0;
    std::memcpy(&text, answer.get() + 2, sizeof text);
    EXPECT_EQ(text, 1); // the first band is the text band, whatever the short record said
    EXPECT_GT(Escape(dc, BANDINFO, -12, four_bytes.get(), answer.get()), 0);
    EXPECT_GT(Escape(dc, ABORTDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);
}

// A colour picture on a monochrome printer is dithered by its intensity: the share of black
// dots follows how dark the colour looks, not the mean of its components. The colour printer
// keeps the colour itself.
TEST_F(PrintTest, ColourPicturesAreDitheredByIntensityOnMonochromePrinters) {
    struct Case {
        uint8_t r, g, b;
        double black; // the share of black dots: 1 - intensity / 255
    };
    const Case cases[] = {
        {0, 0, 0, 1.0},
        {255, 255, 255, 0.0},
        {128, 128, 128, 0.498},
        {0, 255, 0, 1.0 - 150.0 / 255}, // green looks light
        {0, 0, 255, 1.0 - 27.0 / 255},  // blue looks dark
    };
    HDC mono = laser();
    HDC colour = CreateDC("COLORJET", "Color Jet", "LPT2:", nullptr);
    ASSERT_NE(colour, 0);
    ASSERT_GT(Escape(mono, STARTDOC, 4, "Mono", nullptr), 0);
    ASSERT_GT(Escape(colour, STARTDOC, 6, "Colour", nullptr), 0);
    constexpr int kSide = 128;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = 1;
        header.biHeight = 1;
        header.biPlanes = 1;
        header.biBitCount = 24;
        uint8_t pixel[4] = {c.b, c.g, c.r, 0};
        const auto* bmi = reinterpret_cast<const BITMAPINFO*>(&header);
        int x = static_cast<int>(i) * kSide * 2;
        // Below it, the same colour placed whole with SetDIBitsToDevice.
        BITMAPINFOHEADER whole = header;
        whole.biWidth = kSide;
        whole.biHeight = kSide;
        std::vector<uint8_t> bits(static_cast<size_t>(kSide) * kSide * 3);
        for (size_t at = 0; at < bits.size(); at += 3) {
            bits[at] = c.b;
            bits[at + 1] = c.g;
            bits[at + 2] = c.r;
        }
        const auto* whole_bmi = reinterpret_cast<const BITMAPINFO*>(&whole);
        for (HDC dc : {mono, colour}) {
            EXPECT_EQ(StretchDIBits(dc, x, 0, kSide, kSide, 0, 0, 1, 1, pixel, bmi, DIB_RGB_COLORS,
                                    SRCCOPY),
                      1);
            EXPECT_EQ(SetDIBitsToDevice(dc, x, 2 * kSide, kSide, kSide, 0, 0, 0, kSide, bits.data(),
                                        whole_bmi, DIB_RGB_COLORS),
                      kSide);
        }
    }
    ASSERT_GT(Escape(mono, NEWFRAME, 0, nullptr, nullptr), 0);
    ASSERT_GT(Escape(colour, NEWFRAME, 0, nullptr, nullptr), 0);
    ASSERT_GT(Escape(mono, ENDDOC, 0, nullptr, nullptr), 0);
    ASSERT_GT(Escape(colour, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(mono);
    DeleteDC(colour);

    const gdi::Surface& dots = job(1).pages.at(0).surface();
    const gdi::Surface& colours = job(2).pages.at(0).surface();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        int left = static_cast<int>(i) * kSide * 2;
        uint32_t rgb = (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
        for (int top : {0, 2 * kSide}) {
            SCOPED_TRACE(top == 0 ? "StretchDIBits" : "SetDIBitsToDevice");
            size_t black = 0, exact = 0;
            for (int y = top; y < top + kSide; ++y)
                for (int x = left; x < left + kSide; ++x) {
                    black += dots.get(x, y) == 0 ? 1 : 0;
                    exact += colours.get(x, y) == rgb ? 1 : 0;
                }
            EXPECT_NEAR(static_cast<double>(black) / (kSide * kSide), c.black, 0.03);
            EXPECT_EQ(exact, static_cast<size_t>(kSide * kSide));
        }
    }
}

} // namespace
} // namespace w16::testing
