/*
 * Follows print jobs from the drawing calls to the finished file, through bands, faults, abort
 * procedures, file naming and memory use. Most tests print directly; those with an abort procedure
 * print from a task, and the test moves the session's clock where the port takes time. Jobs are
 * numbered from 1 in the order they start, while spool files are numbered as they are written, so
 * the two can differ. s_log links a test to its abort procedure and must be set before the job
 * starts. One test needs pdfinfo and pdftoppm on the host.
 */
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "kernel/global_heap.h"
#include "kernel/program_start.h"
#include "kernel/system_message.h"
#include "print_fixture.h"

namespace w16::testing {
namespace {

namespace fs = std::filesystem;
using spooler::JobState;
using spooler::PrintFault;

// A 4 x 4 picture of four grey levels in 8 bits, for drawing through the DIB functions.
struct SmallDib {
    BITMAPINFOHEADER header{};
    // Must follow the header directly: info() passes the header's address as a BITMAPINFO, whose
    // colour table begins right behind it.
    RGBQUAD colors[4]{};
    uint8_t bits[16]{};
    SmallDib() {
        header.biSize = sizeof header;
        header.biWidth = 4;
        header.biHeight = 4;
        header.biPlanes = 1;
        header.biBitCount = 8;
        // Without this an 8-bit DIB is taken to have 256 colours, and the table would be read past
        // its four entries.
        header.biClrUsed = 4;
        for (int i = 0; i < 4; ++i) {
            // Gives the levels 0, 85, 170 and 255.
            BYTE level = static_cast<BYTE>(i * 85);
            colors[i] = {level, level, level, 0};
        }
        // The colour index is row plus column, modulo 4, so row 1 reads 1, 2, 3, 0. Rows of 4
        // bytes need no padding, since DIB rows are aligned to 4.
        for (int i = 0; i < 16; ++i)
            bits[i] = static_cast<uint8_t>((i / 4 + i % 4) % 4);
    }
    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(&header); }
};

#pragma pack(push, 1)
// The record the BANDINFO escape reads and writes. Packed, it is two 2-byte BOOLs and an 8-byte
// RECT, which makes the 12 passed as the count.
struct BandRecord {
    BOOL fGraphics;
    BOOL fText;
    RECT rcGraphics;
};
#pragma pack(pop)

// The picture covers rows 50 to 649 and the bar rows 700 to 739, so both cross the edges of 72-row
// strips (the bar at 720). A strip clipped or placed wrongly would change the page.
void draw_picture(HDC dc) {
    SmallDib dib;
    StretchDIBits(dc, 100, 50, 600, 600, 0, 0, 4, 4, dib.bits, dib.info(), DIB_RGB_COLORS, SRCCOPY);
    PatBlt(dc, 10, 700, 300, 40, BLACKNESS);
}

// A field of pdfinfo's report, without the blanks that align it.
std::string pdf_field(const std::string& report, const std::string& name) {
    // The newline in front keeps a name from matching in the middle of a line, so the report has
    // to begin with one. The 2 added below skips that newline and the colon.
    size_t at = report.find("\n" + name + ":");
    if (at == std::string::npos)
        return {};
    size_t start = report.find_first_not_of(' ', at + name.size() + 2);
    size_t end = report.find('\n', start);
    return report.substr(start, end - start);
}

// DOTMATRX's bands, exactly: the whole page for text, strips of 72 rows, then an empty one.
TEST_F(PrintTest, TheDotMatrixBandsAsItsDriverSays) {
    HDC dc = dot_matrix();
    ASSERT_NE(dc, 0);
    ASSERT_GT(Escape(dc, STARTDOC, 6, "Banded", nullptr), 0);
    std::vector<RECT> bands;
    std::vector<std::pair<short, short>> infos;
    RECT band;
    // Both flags start at 1 so that the driver has to clear one of them. The record is input and
    // output at once: each call passes in what the last one answered.
    BandRecord info{1, 1, {0, 0, 960, 792}};
    // The bound ends the loop if the empty band never comes.
    for (int guard = 0; guard < 100; ++guard) {
        ASSERT_GT(Escape(dc, NEXTBAND, 0, nullptr, &band), 0);
        if (IsRectEmpty(&band))
            break;
        bands.push_back(band);
        ASSERT_GT(Escape(dc, BANDINFO, 12, reinterpret_cast<LPCSTR>(&info), &info), 0);
        infos.push_back({info.fGraphics, info.fText});
        // The whole picture is drawn for each band, and only the part inside the band is kept.
        draw_picture(dc);
    }
    // 792 rows make 11 strips of 72, and the text band comes before them.
    ASSERT_EQ(bands.size(), 12u);
    EXPECT_EQ(bands[0].left, 0);
    EXPECT_EQ(bands[0].top, 0);
    EXPECT_EQ(bands[0].right, 960);
    EXPECT_EQ(bands[0].bottom, 792);
    EXPECT_EQ(infos[0], (std::pair<short, short>{0, 1}));
    for (size_t i = 1; i < bands.size(); ++i) {
        SCOPED_TRACE(i);
        // Strip i covers rows 72 * (i - 1) up to 72 * i: the first is 0 to 72, the last, i = 11,
        // is 720 to 792.
        EXPECT_EQ(bands[i].top, static_cast<short>(72 * (i - 1)));
        EXPECT_EQ(bands[i].bottom, static_cast<short>(72 * i));
        EXPECT_EQ(bands[i].right, 960);
        EXPECT_EQ(infos[i], (std::pair<short, short>{1, 0}));
    }
    // There is no NEWFRAME before this: the NEXTBAND that returned the empty band has ended the
    // page.
    ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);

    // The same drawing on the whole page, banded by GDI when NEWFRAME ends it.
    dc = dot_matrix();
    ASSERT_GT(Escape(dc, STARTDOC, 5, "Whole", nullptr), 0);
    draw_picture(dc);
    ASSERT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);

    const spooler::PrintJob& banded = job(1);
    const spooler::PrintJob& whole = job(2);
    EXPECT_EQ(banded.state, JobState::Printed);
    EXPECT_EQ(whole.state, JobState::Printed);
    ASSERT_EQ(banded.pages.size(), 1u);
    ASSERT_EQ(whole.pages.size(), 1u);
    const gdi::Surface& a = banded.pages[0].surface();
    const gdi::Surface& b = whole.pages[0].surface();
    // Equal sizes first, or memcmp could read past the smaller surface.
    ASSERT_EQ(a.size_bytes(), b.size_bytes());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size_bytes()), 0);
    // The grey levels came out dithered: neither all black nor all white in the picture.
    size_t black = black_pixels(a);
    // The bar alone is 12,000 black dots and the picture covers 360,000 more, so the count must
    // lie strictly between 12,000 and 372,000.
    EXPECT_GT(black, 300u * 40u);
    EXPECT_LT(black, 300u * 40u + 600u * 600u);
    for (const auto& call : banded.calls)
        EXPECT_NE(call.name, "NEWFRAME");
}

TEST_F(PrintTest, AnEmptyPageIsAPageAndThePdfMatchesTheJob) {
    HDC dc = dot_matrix();
    // Parentheses delimit strings in a PDF, so the title has to be escaped there to come back
    // whole; the file name drops them.
    DOCINFO info{10, "Two (pages)", nullptr};
    ASSERT_GT(StartDoc(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    PatBlt(dc, 120, 72, 240, 144, BLACKNESS);
    ASSERT_GT(EndPage(dc), 0);
    // This page gets no drawing call at all and still has to count.
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    const spooler::PrintJob& printed = job(1);
    EXPECT_EQ(printed.document, "Two (pages)");
    EXPECT_EQ(printed.printer, "Dot Matrix");
    EXPECT_EQ(printed.driver, "DOTMATRX");
    EXPECT_EQ(printed.port, "LPT3:");
    ASSERT_EQ(printed.pages.size(), 2u);
    EXPECT_EQ(black_pixels(printed.pages[0].surface()), 240u * 144u);
    EXPECT_EQ(black_pixels(printed.pages[1].surface()), 0u);
    // The PatBlt is absent: the list holds the calls that steer the job, not the drawing.
    EXPECT_EQ(call_names(printed), (std::vector<std::string>{"StartDoc", "StartPage", "EndPage",
                                                             "StartPage", "EndPage", "EndDoc"}));

    // File number, port without its colon, then the document name with the blank turned into an
    // underscore.
    fs::path pdf = automation().directory() / "spool" / "0001-LPT3-Two_pages.pdf";
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(printed.output_file, pdf.string());
    std::string info_text;
    {
        std::string command = "pdfinfo '" + pdf.string() + "' 2>&1";
        // pdf_field looks for a newline before each name, so the first line of the report needs
        // one too.
        info_text = "\n";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            info_text += buffer;
        pclose(pipe);
    }
    EXPECT_EQ(pdf_field(info_text, "Pages"), "2");
    // 960 dots at 120 dpi are 8 inches, or 576 points: the PDF page is the printable area, not the
    // 8.5 inch sheet.
    EXPECT_EQ(pdf_field(info_text, "Page size"), "576 x 792 pts"); // 8 x 11 inches
    EXPECT_EQ(pdf_field(info_text, "Title"), "Two (pages)");

    // The first page rendered back at the device's resolution is the job's page.
    fs::path out = automation().directory() / "page";
    // Page 1 only, at 120 by 72 dpi so that one pixel is one printer dot, and without smoothing,
    // which would put greys along the edges.
    std::string command = "pdftoppm -f 1 -l 1 -rx 120 -ry 72 -gray -aaVector no '" + pdf.string() +
                          "' '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // pdftoppm adds the page number and the suffix to the name it is given.
    std::ifstream pgm(out.string() + "-1.pgm", std::ios::binary);
    ASSERT_TRUE(pgm);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    pgm >> magic >> width >> height >> maxval;
    // One whitespace byte stands between the header and the pixels. The extraction leaves it
    // unread, and keeping it would shift the whole image by a byte.
    pgm.get();
    ASSERT_EQ(magic, "P5");
    ASSERT_EQ(width, 960);
    ASSERT_EQ(height, 792);
    std::string grey((std::istreambuf_iterator<char>(pgm)), std::istreambuf_iterator<char>());
    ASSERT_EQ(grey.size(), static_cast<size_t>(width) * height);
    size_t mismatches = 0;
    const gdi::Surface& page = printed.pages[0].surface();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // char may be signed: without the cast, white (255) would be -1 and count as ink.
            bool ink = static_cast<uint8_t>(grey[static_cast<size_t>(y) * width + x]) < 128;
            mismatches += ink != (page.get(x, y) == 0) ? 1 : 0;
        }
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(PrintTest, ADocumentNamedOutputGoesIntoThatDosFile) {
    HDC dc = laser();
    // The third field names an output file, which wins over the LPT1: of the DC.
    DOCINFO info{10, "To a file", "C:\\OUT.PDF"};
    ASSERT_GT(StartDoc(dc, &info), 0);
    // EndPage works here with no StartPage before it, and gives an empty page.
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    EXPECT_EQ(job(1).state, JobState::Printed);
    std::optional<std::string> bytes = automation().read_file("C:\\OUT.PDF");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->rfind("%PDF-1.4", 0), 0u);
    EXPECT_EQ(spool_files(), std::vector<std::string>{});
}

TEST_F(PrintTest, FaultsReturnTheirCodesAndAFullDiskIsShownOnce) {
    struct Case {
        PrintFault fault;
        short code;
    };
    // The third code is SP_OUTOFMEMORY without the 0x4000 bit, SP_NOTREPORTED, which says that the
    // user has already been told. Each code must reach the caller unchanged.
    for (Case c : {Case{PrintFault::EndPage, SP_ERROR}, Case{PrintFault::EndPage, SP_OUTOFMEMORY},
                   Case{PrintFault::EndPage, static_cast<short>(SP_OUTOFMEMORY & ~0x4000)}}) {
        HDC dc = laser();
        DOCINFO info{10, "Fault", nullptr};
        ASSERT_GT(StartDoc(dc, &info), 0);
        // Armed after StartDoc, and spent by one call: the first EndPage returns the code, while
        // the second fails because of the job's state.
        spooler().fail_next(c.fault, c.code);
        EXPECT_EQ(EndPage(dc), c.code);
        EXPECT_EQ(EndPage(dc), SP_ERROR); // the job has failed
        EndDoc(dc);
        DeleteDC(dc);
    }
    for (const auto& j : spooler().jobs())
        EXPECT_EQ(j->state, JobState::Failed);

    HDC dc = laser();
    // The DC survives the refusal, and the two jobs that follow are started on it.
    spooler().fail_next(PrintFault::StartDoc, SP_ERROR);
    EXPECT_EQ(Escape(dc, STARTDOC, 4, "None", nullptr), SP_ERROR);
    EXPECT_EQ(spooler().jobs().size(), 3u); // a refused STARTDOC starts no job

    // A picture the driver refuses: StretchDIBits answers the fault's code and draws nothing.
    ASSERT_GT(Escape(dc, STARTDOC, 7, "Picture", nullptr), 0);
    SmallDib dib;
    spooler().fail_next(PrintFault::StretchDIBits, 0);
    EXPECT_EQ(
        StretchDIBits(dc, 0, 0, 40, 40, 0, 0, 4, 4, dib.bits, dib.info(), DIB_RGB_COLORS, SRCCOPY),
        0);
    // The same call 40 rows lower succeeds and returns 4, the source rows it used. The fault is
    // spent, and the job has not failed.
    EXPECT_EQ(
        StretchDIBits(dc, 0, 40, 40, 40, 0, 0, 4, 4, dib.bits, dib.info(), DIB_RGB_COLORS, SRCCOPY),
        4);
    ASSERT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    const gdi::Surface& picture = job(4).pages.at(0).surface();
    size_t top = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            top += picture.get(x, y) == 0 ? 1 : 0;
    EXPECT_EQ(top, 0u);
    EXPECT_GT(black_pixels(picture), 0u);
    // The job is number 4 but its file is number 1, because the three failed jobs wrote none.
    EXPECT_EQ(spool_files(), std::vector<std::string>{"0001-LPT1-Picture.pdf"});
    // Cleared away so that the loop at the end can demand an empty folder.
    std::filesystem::remove(job(4).output_file);

    spooler().set_disk_full("LPT1:", true);
    ASSERT_GT(Escape(dc, STARTDOC, 4, "Full", nullptr), 0);
    size_t shown = system_messages(automation().session()).size();
    short code = Escape(dc, NEWFRAME, 0, nullptr, nullptr);
    // This is SP_OUTOFDISK, -4 or 0xFFFC, with the 0x4000 bit cleared, since the spooler has shown
    // the message itself.
    EXPECT_EQ(static_cast<uint16_t>(code), 0xBFFC);
    EXPECT_EQ(system_messages(automation().session()).size(), shown + 1);
    Escape(dc, ENDDOC, 0, nullptr, nullptr);
    DeleteDC(dc);
    EXPECT_EQ(job(5).state, JobState::Failed);
    for (const auto& entry : fs::directory_iterator(automation().directory() / "spool"))
        ADD_FAILURE() << "left behind: " << entry.path();
}

// The printing runs in a task, so that the transfer can wait on the clock.
struct AbortLog {
    std::vector<uint32_t> calls; // the clock at each call of the abort procedure
    // Counted from 0, so 2 means the third call; -1 matches none and lets the job finish.
    int cancel_at = -1;          // the call that answers 0
    bool nested = false;         // start a second job from inside the first call
    // Starts TRUE, so that only a DeleteDC that was refused turns it FALSE.
    BOOL deleted = TRUE;
    short nested_result = 0;
};
// The abort procedure receives no pointer of the caller's, so it finds its log here. It must not
// be null while such a job prints.
AbortLog* s_log = nullptr;

BOOL logging_abort_proc(HDC hdc, short) {
    s_log->calls.push_back(GetTickCount());
    if (s_log->calls.size() == 1)
        s_log->deleted = DeleteDC(hdc);
    if (s_log->nested) {
        // Cleared before the second job starts, so no later call starts another.
        s_log->nested = false;
        HDC second = CreateDC("DOTMATRX", "Dot Matrix", "LPT3:", nullptr);
        Escape(second, STARTDOC, 6, "Inside", nullptr);
        Escape(second, NEWFRAME, 0, nullptr, nullptr);
        s_log->nested_result = Escape(second, ENDDOC, 0, nullptr, nullptr);
        DeleteDC(second);
    }
    // This call is already in the list, hence the - 1. With cancel_at 2, the third call has 3
    // entries, 2 equals 2, and the answer is 0, which cancels; any other answer lets the job go
    // on.
    return static_cast<int>(s_log->calls.size()) - 1 != s_log->cancel_at;
}

struct TaskResults {
    short newframe = 0, startpage = 0, nextband = 0, enddoc = 0;
    RECT band{1, 1, 1, 1};
};

// Prints one page with the logging abort procedure. Answers are stored, not checked, so after a
// cancel the later calls still run and show what they return.
void print_one_page(TaskResults* results) {
    HDC dc = CreateDC("OFFLASER", "Office Laser", "LPT1:", nullptr);
    Escape(dc, SETABORTPROC, 0, reinterpret_cast<LPCSTR>(logging_abort_proc), nullptr);
    Escape(dc, STARTDOC, 4, "Slow", nullptr);
    results->newframe = Escape(dc, NEWFRAME, 0, nullptr, nullptr);
    results->startpage = StartPage(dc);
    results->nextband = Escape(dc, NEXTBAND, 0, nullptr, &results->band);
    results->enddoc = Escape(dc, ENDDOC, 0, nullptr, nullptr);
    DeleteDC(dc);
}

TEST_F(PrintTest, TheAbortProcedureRunsDuringTheTransferAndCanCancel) {
    // With a time on the port, the transfer waits on the session's clock, and the job stays
    // running until the test advances it.
    ASSERT_TRUE(spooler().set_port_time("LPT1", 500).ok());
    AbortLog log;
    s_log = &log;
    TaskResults results;
    start_inline_task(automation().session(), "PRINTER", [&](uint16_t) {
        print_one_page(&results);
        return 0;
    });
    // Runs up to the first wait of the transfer. The clock has not moved since the first call of
    // the abort procedure, which is why start below equals that call's time.
    automation().run_until_idle();
    ASSERT_EQ(spooler().jobs().size(), 1u);
    EXPECT_EQ(job(1).state, JobState::Running); // waiting on the port
    uint32_t start = automation().now();
    // Half of the port's 500 ms, so the job cannot be done yet.
    automation().advance(250);
    EXPECT_EQ(job(1).state, JobState::Running);
    automation().advance(1000);
    EXPECT_EQ(job(1).state, JobState::Printed);
    EXPECT_EQ(results.newframe, 1);
    EXPECT_FALSE(log.deleted); // not from inside its own abort procedure
    // Before the transfer, then at 100, 200, 300 and 400 ms of it.
    ASSERT_EQ(log.calls.size(), 5u);
    // The calls fall at start + 0, 100, 200, 300 and 400; at 500 the transfer is over and no sixth
    // call comes.
    for (size_t i = 0; i < log.calls.size(); ++i)
        EXPECT_EQ(log.calls[i], start + 100 * i);

    // The same job answered 0 at the third call: cancelled, and nothing reaches the port.
    AbortLog cancelling;
    // The third call, 200 ms into the transfer.
    cancelling.cancel_at = 2;
    s_log = &cancelling;
    TaskResults cancelled;
    start_inline_task(automation().session(), "PRINTER", [&](uint16_t) {
        print_one_page(&cancelled);
        return 0;
    });
    automation().run_until_idle();
    automation().advance(1000);
    EXPECT_EQ(job(2).state, JobState::Cancelled);
    EXPECT_EQ(cancelled.newframe, SP_APPABORT);
    EXPECT_EQ(cancelled.startpage, SP_APPABORT);
    EXPECT_EQ(cancelled.nextband, SP_APPABORT);
    EXPECT_TRUE(IsRectEmpty(&cancelled.band));
    // Unlike the calls before it, ENDDOC succeeds on a cancelled job.
    EXPECT_GT(cancelled.enddoc, 0);
    EXPECT_TRUE(job(2).pages.empty());
    // Only the first job's file is there; the cancelled one left nothing.
    EXPECT_EQ(spool_files(), std::vector<std::string>{"0001-LPT1-Slow.pdf"});
    // The logs are locals of this test, and the pointer must not outlive them.
    s_log = nullptr;
}

TEST_F(PrintTest, PortTimesAreKeptInTheSessionSettings) {
    // Given in lower case and without a colon; it is stored as COM2:, the form the checks below
    // look for.
    ASSERT_TRUE(spooler().set_port_time("com2", 700).ok());
    std::ifstream in(automation().directory() / "session.ini");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("[ports]"), std::string::npos);
    EXPECT_NE(text.str().find("COM2:=700"), std::string::npos);
    // A second session on the same directory has only the file to learn the time from. A port that
    // was never set answers 0.
    Automation again(automation().directory());
    EXPECT_EQ(again.session().component<spooler::Spooler>().port_time("COM2:"), 700u);
    EXPECT_EQ(again.session().component<spooler::Spooler>().port_time("LPT1:"), 0u);
}

TEST_F(PrintTest, AJobStartedInsideAnotherJobsAbortProcedurePrintsAndSoDoesTheFirst) {
    AbortLog log;
    log.nested = true;
    s_log = &log;
    TaskResults results;
    start_inline_task(automation().session(), "PRINTER", [&](uint16_t) {
        print_one_page(&results);
        return 0;
    });
    // No port has a time set, so nothing waits and a single run finishes both jobs. The inner one
    // runs from start to end within the first call of the outer one's abort procedure.
    automation().run_until_idle();
    ASSERT_EQ(spooler().jobs().size(), 2u);
    EXPECT_EQ(job(1).document, "Slow");
    EXPECT_EQ(job(2).document, "Inside");
    EXPECT_EQ(job(1).state, JobState::Printed);
    EXPECT_EQ(job(2).state, JobState::Printed);
    EXPECT_EQ(log.nested_result, 1);
    EXPECT_EQ(job(1).pages.size(), 1u);
    EXPECT_EQ(job(2).pages.size(), 1u);
    // The job started inside ended first, and its file has the first number.
    EXPECT_EQ(spool_files(),
              (std::vector<std::string>{"0001-LPT3-Inside.pdf", "0002-LPT1-Slow.pdf"}));
    s_log = nullptr;
}

// One job of one page of text on the laser, as a program prints a short document.
short print_text_job(const char* document) {
    HDC dc = CreateDC("OFFLASER", "Office Laser", "LPT1:", nullptr);
    DOCINFO info{10, document, nullptr};
    short result = static_cast<short>(StartDoc(dc, &info));
    // Lines start at rows 100 to 3050, 50 apart, which fits the 3150 rows of the page.
    for (int line = 0; line < 60 && result > 0; ++line) {
        const char text[] = "The quick brown fox jumps over the lazy dog, line after line.";
        TextOut(dc, 100, 100 + line * 50, text, sizeof text - 1);
    }
    if (result > 0)
        result = static_cast<short>(EndPage(dc));
    if (result > 0)
        result = static_cast<short>(EndDoc(dc));
    DeleteDC(dc);
    return result;
}

TEST_F(PrintTest, SpoolFilesCarryTheDocumentsNameInASafeForm) {
    struct Case {
        const char* document;
        const char* file;
    };
    // A run of blanks, slashes or other unfit characters becomes one underscore, and none is kept
    // at either end; dashes stay, so "  --a__b  " gives "--a_b". A name with nothing left drops
    // its dash as well, leaving 0007-LPT1.pdf. The long name is cut to 40 characters.
    for (Case c : {Case{"Kestra Screen", "0007-LPT1-Kestra_Screen.pdf"},
                   Case{"Kestra (Fit) Screen \xBE", "0007-LPT1-Kestra_Fit_Screen.pdf"},
                   Case{"..\\..\\etc/passwd", "0007-LPT1-etc_passwd.pdf"},
                   Case{"  --a__b  ", "0007-LPT1---a_b.pdf"}, Case{"", "0007-LPT1.pdf"},
                   Case{"(((", "0007-LPT1.pdf"},
                   Case{"An extremely long document name that goes on and on and on",
                        "0007-LPT1-An_extremely_long_document_name_that_goe.pdf"}}) {
        SCOPED_TRACE(c.document);
        // The name depends on the number, the document and the port alone, so a bare job with
        // those two fields is enough.
        spooler::PrintJob job;
        job.document = c.document;
        job.port = "LPT1:";
        EXPECT_EQ(spooler::Spooler::spool_file_name(7, job), c.file);
    }
}

// Every run of a session numbers on from the files its spool folder holds, so no job replaces
// one printed before, by this run or an earlier one.
TEST_F(PrintTest, AJobNeverReplacesAnEarlierRunsFile) {
    ASSERT_GT(print_text_job("Kestra Screen"), 0);
    fs::path spool = automation().directory() / "spool";
    // Puts in a file with a much higher number, for another port. The next number must be 42, not
    // 2.
    std::ofstream(spool / "0041-COM2-Kept.pdf") << "a file of an earlier run";
    {
        // The printing calls name no session. While this second one lives they reach it, as its
        // own job 1 shows.
        Automation again(automation().directory());
        ASSERT_GT(print_text_job("Kestra Screen"), 0);
        EXPECT_EQ(again.session().component<spooler::Spooler>().job(1)->output_file,
                  (spool / "0042-LPT1-Kestra_Screen.pdf").string());
    }
    // Back in the first session, whose last file was 0001: it goes on at 0043 because it counts
    // what the folder holds, not only its own files.
    ASSERT_GT(print_text_job("Kestra Screen"), 0);
    EXPECT_EQ(spool_files(), (std::vector<std::string>{
                                 "0001-LPT1-Kestra_Screen.pdf", "0041-COM2-Kept.pdf",
                                 "0042-LPT1-Kestra_Screen.pdf", "0043-LPT1-Kestra_Screen.pdf"}));
    std::ifstream kept(spool / "0041-COM2-Kept.pdf");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "a file of an earlier run");
}

// A running job holds its pages compressed: a page of text takes a few kilobytes, not the
// megabyte of its pixels.
TEST_F(PrintTest, ARunningJobHoldsItsPagesCompressed) {
    HDC dc = laser();
    DOCINFO info{10, "Letter", nullptr};
    ASSERT_GT(StartDoc(dc, &info), 0);
    const char text[] = "The quick brown fox jumps over the lazy dog, line after line.";
    for (int page = 0; page < 5; ++page) {
        for (int line = 0; line < 60; ++line)
            TextOut(dc, 100, 100 + line * 50, text, sizeof text - 1);
        ASSERT_GT(EndPage(dc), 0);
    }
    // Read before EndDoc, while the pages are still in memory.
    size_t held = spooler().held_page_bytes();
    EXPECT_GT(held, 0u);
    // The limit is 327,680 bytes for five pages, while one page of 2400 by 3150 dots at a bit each
    // is 945,000.
    EXPECT_LT(held, 5u * 64 * 1024) << "a page is about 1 MB of pixels";
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    EXPECT_EQ(spooler().held_page_bytes(), 0u);
    EXPECT_EQ(job(1).pages.size(), 5u);
    // The memory is released by now, yet the fifth page still has the same ink as the first.
    EXPECT_EQ(black_pixels(job(1).pages[4].surface()), black_pixels(job(1).pages[0].surface()));
}

// Pages are held compressed only until the job's file is written; after that the session holds
// a few bytes for each job, and the pages are read back from the file.
TEST_F(PrintTest, MemoryStaysFlatOverTwoHundredJobs) {
    GlobalHeap& heap = automation().session().component<GlobalHeap>();
    uint64_t heap_bytes = 0;
    size_t heap_blocks = 0;
    for (int n = 1; n <= 200; ++n) {
        ASSERT_GT(print_text_job("Letter"), 0) << n;
        EXPECT_EQ(spooler().held_page_bytes(), 0u) << n;
        // The baseline is taken after ten jobs, so that blocks allocated once by the first jobs do
        // not count as growth. The 190 jobs after it must leave both figures exactly the same.
        if (n == 10) {
            heap_bytes = heap.total_bytes();
            heap_blocks = heap.live_count();
        }
    }
    EXPECT_EQ(heap.total_bytes(), heap_bytes);
    EXPECT_EQ(heap.live_count(), heap_blocks);
    ASSERT_EQ(spooler().jobs().size(), 200u);
    EXPECT_EQ(spool_files().size(), 200u);
    // The first job's page comes back from its file with its ink.
    const gdi::Surface first = job(1).pages.at(0).surface();
    EXPECT_GT(black_pixels(first), 1000u);
    // All jobs print the same text, so the last page must match the first in ink.
    EXPECT_EQ(black_pixels(job(200).pages.at(0).surface()), black_pixels(first));
    // A page whose file is gone is an error, not a crash or a blank page.
    fs::remove(job(1).output_file);
    EXPECT_FALSE(job(1).pages[0].read().ok());
    EXPECT_FALSE(spooler().save_page_png(job(1), 0, automation().directory() / "p.png").ok());
}

} // namespace
} // namespace w16::testing
