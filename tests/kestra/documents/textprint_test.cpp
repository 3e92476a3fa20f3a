#include "../kestra_fixture.h"

#include <cstring>
#include <fstream>

#include "kernel/file_fault.h"
#include "user/clipboard.h"

namespace w16::testing {
namespace {

namespace ui = user::automation;

struct PageMetrics {
    int line_height = 0;
    int char_width = 0;
    int lines_per_page = 0;
};

class TextPrintTest : public KestraTest {
protected:
    void SetUp() override {
        boot();
        metrics = printer_metrics();
        ASSERT_GT(metrics.lines_per_page, 2);
    }

    // The default printer's default font and page, as a job on it sees them.
    PageMetrics printer_metrics() {
        PageMetrics out;
        start_inline_task(session(), "METRICS", [&](uint16_t) {
            char device[128];
            GetProfileString("windows", "device", "", device, sizeof device);
            std::string value = device;
            size_t a = value.find(','), b = value.find(',', a + 1);
            std::string name = value.substr(0, a), driver = value.substr(a + 1, b - a - 1),
                        port = value.substr(b + 1);
            HDC dc = CreateDC(driver.c_str(), name.c_str(), port.c_str(), nullptr);
            if (!dc)
                return 0;
            TEXTMETRIC tm;
            GetTextMetrics(dc, &tm);
            out.line_height = tm.tmHeight + tm.tmExternalLeading;
            out.char_width = tm.tmAveCharWidth;
            out.lines_per_page = GetDeviceCaps(dc, VERTRES) / out.line_height - 1;
            DeleteDC(dc);
            return 0;
        });
        settle();
        return out;
    }

    void write_text(const char* name, const std::string& bytes) {
        std::ofstream out(drive_c() / "WINDOWS" / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string lines(int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += (i ? "\r\n" : "") + std::string("Line ") + std::to_string(i + 1);
        return text;
    }

    // The Open dialog of the command, with its caption; `name` is typed and opened.

    // Whether the printed row (0 is the top margin) holds any ink, and the leftmost ink column.
    bool row_has_ink(const gdi::Surface& page, int row, int* left = nullptr) const {
        bool ink = false;
        int y0 = row * metrics.line_height;
        for (int y = y0; y < y0 + metrics.line_height && y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.get(x, y) == 0) {
                    if (left && (!ink || x < *left))
                        *left = x;
                    ink = true;
                }
        return ink;
    }
    bool row_has_ink(const spooler::PrintedPage& page, int row, int* left = nullptr) const {
        return row_has_ink(page.surface(), row, left);
    }
    int inked_rows(const spooler::PrintedPage& page) const {
        const gdi::Surface surface = page.surface();
        int count = 0;
        for (int row = 0; row <= metrics.lines_per_page + 1; ++row)
            count += row_has_ink(surface, row) ? 1 : 0;
        return count;
    }
    size_t edit_windows() {
        size_t count = 0;
        for (const user::WindowInfo& w : user.windows())
            count += w.class_name == "Edit" ? 1 : 0;
        return count;
    }

    PageMetrics metrics;
};

// Text File -> Printer: one document "Kestra Print", the lines from the second row down, an
// average character in from the left, and nothing left open afterwards.
TEST_F(TextPrintTest, ATextFilePrintsItsLinesBelowTheTopMarginAndLeavesNothingOpen) {
    write_text("NOTES.TXT", "First line\r\nSecond\r\nThird");
    size_t objects = gdi_objects(), blocks = live_blocks(), edits = edit_windows();
    command(IDM_TEXTFILEPRINT);
    open_in_dialog("Kestra - Text File->Printer", "NOTES.TXT");
    EXPECT_FALSE(dialog());
    ASSERT_EQ(jobs().size(), 1u);
    const spooler::PrintJob& job = *jobs()[0];
    EXPECT_EQ(job.document, "Kestra Print");
    EXPECT_EQ(spooler::to_string(job.state), std::string("printed"));
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_FALSE(row_has_ink(job.pages[0], 0));
    int left = -1;
    for (int row = 1; row <= 3; ++row)
        EXPECT_TRUE(row_has_ink(job.pages[0], row, &left)) << row;
    EXPECT_FALSE(row_has_ink(job.pages[0], 4));
    EXPECT_GE(left, metrics.char_width);
    EXPECT_LT(left, 2 * metrics.char_width);
    EXPECT_EQ(gdi_objects(), objects);
    EXPECT_EQ(live_blocks(), blocks);
    EXPECT_EQ(edit_windows(), edits);
    EXPECT_TRUE(IsWindowEnabled(kestra_window()));
}

// How many pages a text makes, and how many rows of the last one are printed.
TEST_F(TextPrintTest, PagesHoldLinesPerPageRowsAndAFullLastPageAddsNoEmptyOne) {
    const int n = metrics.lines_per_page;
    struct Case {
        std::string text;
        size_t pages;
        int last_rows;
    } cases[] = {
        {"", 1, 0},                // one empty line: one empty page
        {lines(n), 1, n},          // exactly full
        {lines(n + 1), 2, 1},      // one line over
        {lines(2 * n), 2, n},      // two full pages, none after
        {"one\ntwo\nthree", 1, 1}, // bare line feeds break no line
    };
    for (const Case& c : cases) {
        size_t before = jobs().size();
        write_text("PAGES.TXT", c.text);
        command(IDM_TEXTFILEPRINT);
        open_in_dialog("Kestra - Text File->Printer", "PAGES.TXT");
        ASSERT_EQ(jobs().size(), before + 1);
        const spooler::PrintJob& job = *jobs().back();
        EXPECT_EQ(spooler::to_string(job.state), std::string("printed"));
        ASSERT_EQ(job.pages.size(), c.pages) << c.text.size();
        EXPECT_EQ(inked_rows(job.pages.back()), c.last_rows) << c.text.size();
        if (c.pages == 2) {
            EXPECT_EQ(inked_rows(job.pages[0]), n);
        }
    }
}

// Texts of 64 KB and more print whole, page after page, whichever command prints them: every line
// on its own row, none lost or doubled where the text passes from one piece to the next.
TEST_F(TextPrintTest, LongTextsPrintEveryLine) {
    const int n = metrics.lines_per_page;
    // `count` lines of `width` bytes each, line end included; the last has no line end.
    auto text_of = [](int count, int width) {
        std::string line(static_cast<size_t>(width - 2), 'x');
        std::string text;
        for (int i = 0; i < count; ++i)
            text += line + (i + 1 < count ? "\r\n" : "xx");
        return text;
    };
    struct Case {
        const char* what;
        std::string text;
        int lines;
        WORD command;
    } cases[] = {
        {"65,536 bytes", text_of(64, 1024), 64, IDM_TEXTFILEPRINT},
        {"70,000 bytes", text_of(70, 1000), 70, IDM_TEXTFILEPRINT},
        {"short lines over several pieces", text_of(2 * n + 1, 200), 2 * n + 1, IDM_TEXTFILEPRINT},
        {"a line longer than a piece", std::string(20000, 'w') + "\r\nnext", 2, IDM_TEXTFILEPRINT},
        {"62,000 bytes from the clipboard", text_of(620, 100), 620, IDM_CLIPPRINT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t before = jobs().size();
        Leftovers left = leftovers();
        if (c.command == IDM_CLIPPRINT) {
            ASSERT_TRUE(OpenClipboard(0));
            EmptyClipboard();
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(c.text.size() + 1));
            std::memcpy(GlobalLock(block), c.text.c_str(), c.text.size() + 1);
            GlobalUnlock(block);
            SetClipboardData(CF_TEXT, block);
            CloseClipboard();
            left = leftovers();
            command(IDM_CLIPPRINT);
        } else {
            write_text("BIG.TXT", c.text);
            command(c.command);
            open_in_dialog("Kestra - Text File->Printer", "BIG.TXT");
        }
        EXPECT_FALSE(dialog());
        ASSERT_EQ(jobs().size(), before + 1);
        const spooler::PrintJob& job = *jobs().back();
        EXPECT_EQ(spooler::to_string(job.state), std::string("printed"));
        size_t pages = static_cast<size_t>((c.lines + n - 1) / n);
        ASSERT_EQ(job.pages.size(), pages);
        for (size_t i = 0; i < pages; ++i) {
            int rows = i + 1 < pages ? n : c.lines - static_cast<int>(i) * n;
            EXPECT_EQ(inked_rows(job.pages[i]), rows) << "page " << i + 1;
            EXPECT_TRUE(row_has_ink(job.pages[i], rows)) << "page " << i + 1;
        }
        EXPECT_EQ(leftovers(), left);
    }
}

// A file that memory cannot hold is refused before anything prints, and so is the same file put
// on the clipboard, which keeps what it held.
TEST_F(TextPrintTest, AFileThatCannotBeHeldIsRefusedBeforeAnything) {
    write_text("NOTES.TXT", lines(5));
    for (WORD id : {WORD(IDM_TEXTFILEPRINT), WORD(IDM_TEXTFILECLIP)}) {
        SCOPED_TRACE(id);
        Leftovers left = leftovers();
        command(id);
        session().component<GlobalHeap>().fail_nth_allocation(1);
        open_in_dialog(id == IDM_TEXTFILEPRINT ? "Kestra - Text File->Printer"
                                               : "Kestra - Text File->Clipboard",
                       "NOTES.TXT");
        session().component<GlobalHeap>().fail_nth_allocation(0);
        expect_message("Insufficient memory");
        EXPECT_FALSE(dialog());
        EXPECT_TRUE(jobs().empty());
        EXPECT_EQ(leftovers(), left);
        EXPECT_EQ(user.cursor_name(), "arrow");
    }
}

// A chosen file that cannot be opened when it is read is told, and nothing is printed.
TEST_F(TextPrintTest, AFileThatCannotBeOpenedIsToldAndNotPrinted) {
    write_text("NOTES.TXT", lines(5));
    bool told = false;
    for (unsigned skip = 0; skip < 4 && !told; ++skip) {
        command(IDM_TEXTFILEPRINT);
        // The dialog looks at the file itself first; the fault meets the program's own open.
        session().component<FileFaults>().fail_next_operations(skip + 1);
        open_in_dialog("Kestra - Text File->Printer", "NOTES.TXT");
        session().component<FileFaults>().clear();
        auto shown = dialog();
        if (shown && shown->message_box && shown->static_texts.size() == 1 &&
            shown->static_texts[0] == "Unable to open file") {
            expect_message("Unable to open file");
            told = true;
        }
        while (auto left = dialog())
            if (!ui::press_button(session(), left->message_box ? "OK" : "Cancel").ok())
                break;
            else
                settle();
    }
    EXPECT_TRUE(told);
    EXPECT_TRUE(jobs().empty());
    EXPECT_EQ(user.cursor_name(), "arrow");
}

// A line wider than the page is cut at the page, not wrapped onto the next row.
TEST_F(TextPrintTest, ALineWiderThanThePageIsCutNotWrapped) {
    write_text("WIDE.TXT", std::string(400, 'W') + "\r\nnext");
    command(IDM_TEXTFILEPRINT);
    open_in_dialog("Kestra - Text File->Printer", "WIDE.TXT");
    ASSERT_EQ(jobs().size(), 1u);
    const spooler::PrintJob& job = *jobs()[0];
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_EQ(inked_rows(job.pages[0]), 2);
    EXPECT_TRUE(row_has_ink(job.pages[0], 1));
    EXPECT_TRUE(row_has_ink(job.pages[0], 2));
}

TEST_F(TextPrintTest, WithoutADefaultPrinterNoFileIsAskedFor) {
    ASSERT_TRUE(automation->write_profile_string("WIN.INI", "windows", "device", "").ok());
    PostMessage(kestra_window(), WM_WININICHANGE, 0, 0);
    settle();
    command(IDM_TEXTFILEPRINT);
    expect_message("This option requires a default printer.", "Kestra", MB_ICONSTOP);
    EXPECT_FALSE(dialog());
    EXPECT_TRUE(jobs().empty());
}

TEST_F(TextPrintTest, CancellingTheFileDialogPrintsNothing) {
    for (WORD id : {WORD(IDM_TEXTFILEPRINT), WORD(IDM_TEXTFILECLIP)}) {
        command(id);
        ASSERT_TRUE(dialog());
        ASSERT_TRUE(ui::press_button(session(), "Cancel").ok());
        settle();
        EXPECT_FALSE(dialog());
    }
    EXPECT_TRUE(jobs().empty());
}

// A failing page reports the status and ends no document; a failing start prints nothing.
TEST_F(TextPrintTest, AFailingJobReportsItsStatusAndLeavesNothingOpen) {
    write_text("NOTES.TXT", "text");
    for (spooler::PrintFault fault :
         {spooler::PrintFault::StartDoc, spooler::PrintFault::EndPage}) {
        size_t before = jobs().size(), objects = gdi_objects(), blocks = live_blocks();
        session().component<spooler::Spooler>().fail_next(fault, SP_ERROR | SP_NOTREPORTED);
        command(IDM_TEXTFILEPRINT);
        open_in_dialog("Kestra - Text File->Printer", "NOTES.TXT");
        auto shown = dialog();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->static_texts, std::vector<std::string>{"Could not print"});
        EXPECT_EQ(shown->message_box_style & 0xF0, static_cast<UINT>(MB_ICONEXCLAMATION));
        ASSERT_TRUE(ui::press_button(session(), "OK").ok());
        settle();
        if (fault == spooler::PrintFault::EndPage) {
            ASSERT_EQ(jobs().size(), before + 1);
            EXPECT_EQ(spooler::to_string(jobs().back()->state), std::string("failed"));
            for (const spooler::PrintCall& call : jobs().back()->calls)
                EXPECT_NE(call.name, "EndDoc");
        }
        EXPECT_EQ(gdi_objects(), objects);
        EXPECT_EQ(live_blocks(), blocks);
        EXPECT_TRUE(IsWindowEnabled(kestra_window()));
    }
}

// Cancel in the abort dialog while the page goes out: the page and the document are still ended,
// so the spooler keeps what was sent.
TEST_F(TextPrintTest, CancelInTheAbortDialogEndsTheJobNormally) {
    ASSERT_TRUE(session().component<spooler::Spooler>().set_port_time("LPT1:", 1000).ok());
    write_text("LONG.TXT", lines(3 * metrics.lines_per_page));
    command(IDM_TEXTFILEPRINT);
    open_in_dialog("Kestra - Text File->Printer", "LONG.TXT");
    auto shown = dialog();
    ASSERT_TRUE(shown);
    bool counting = false;
    for (const ui::ControlView& control : shown->controls)
        counting = counting || control.text.rfind("Printing Line Number ", 0) == 0;
    EXPECT_TRUE(counting);
    ASSERT_TRUE(ui::press_button(session(), "Cancel").ok());
    advance(5000);
    EXPECT_FALSE(dialog());
    ASSERT_EQ(jobs().size(), 1u);
    const spooler::PrintJob& job = *jobs()[0];
    EXPECT_NE(spooler::to_string(job.state), std::string("running"));
    EXPECT_LT(job.pages.size(), 3u);
    bool ended = false;
    for (const spooler::PrintCall& call : job.calls)
        ended = ended || call.name == "EndDoc";
    EXPECT_TRUE(ended);
    EXPECT_TRUE(IsWindowEnabled(kestra_window()));
}

// Text File -> Clipboard: the file's bytes as they are, terminated, with no printer needed; a
// file that cannot be read leaves the clipboard as it was.
TEST_F(TextPrintTest, ATextFileGoesOnTheClipboardUnchanged) {
    const std::string bytes = "a\nb\r\n\tc\xe9";
    write_text("CLIP.TXT", bytes);
    ASSERT_TRUE(automation->write_profile_string("WIN.INI", "windows", "device", "").ok());
    command(IDM_TEXTFILECLIP);
    open_in_dialog("Kestra - Text File->Clipboard", "CLIP.TXT");
    EXPECT_FALSE(dialog());
    std::string text;
    start_inline_task(session(), "READ", [&](uint16_t) {
        OpenClipboard(0);
        HANDLE data = GetClipboardData(CF_TEXT);
        if (data) {
            text = static_cast<const char*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
        return 0;
    });
    settle();
    EXPECT_EQ(text, bytes);

    // A file of 64 KB and more arrives whole.
    std::string big(70000, 'b');
    big[69999] = 'e';
    write_text("BIG.TXT", big);
    command(IDM_TEXTFILECLIP);
    open_in_dialog("Kestra - Text File->Clipboard", "BIG.TXT");
    EXPECT_FALSE(dialog());
    start_inline_task(session(), "READ", [&](uint16_t) {
        OpenClipboard(0);
        HANDLE data = GetClipboardData(CF_TEXT);
        if (data) {
            text = static_cast<const char*>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
        return 0;
    });
    settle();
    EXPECT_EQ(text.size(), big.size());
    EXPECT_TRUE(text == big);
}

} // namespace
} // namespace w16::testing
