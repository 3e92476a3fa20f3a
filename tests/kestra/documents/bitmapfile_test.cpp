/*
 * Drives Kestra's three bitmap file commands from the menu command to their result. A test builds
 * a tiny bitmap in memory, writes it to the session's WINDOWS folder, sends the command, and types
 * the name into the Open dialog; then it looks at the clipboard or at the spooler's jobs. Kestra
 * must be booted before a command is sent, and resource counts are taken after the clipboard and
 * files are prepared, so that a difference comes from the command alone.
 */
#include "../kestra_fixture.h"

#include <cstring>
#include <fstream>

#include "user/clipboard.h"

namespace w16::testing {
namespace {

namespace fs = std::filesystem;
namespace ui = user::automation;

class BitmapFileTest : public KestraTest {
protected:
    user::Clipboard& clipboard() { return user::Clipboard::of(session()); }

    // A 32 x 16 monochrome DIB, all in its first colour, black: header, two colours, 16 rows of
    // four bytes.
    static std::vector<uint8_t> black_dib() {
        // The buffer starts as zeros, and each field below needs just its lowest byte because its
        // value is under 256 and DIB fields are little-endian. A row of 32 one-bit pixels is 4
        // bytes, so 16 rows make the 64 at the end, 112 bytes in all.
        std::vector<uint8_t> dib(40 + 8 + 64, 0);
        dib[0] = 40;
        dib[4] = 32;
        dib[8] = 16;
        dib[12] = 1;
        dib[14] = 1;
        dib[20] = 64;
        dib[32] = 2; // both colours used, as the loader records it
        // The second colour, at bytes 44 to 47, becomes white. The first, at 40 to 43, stays zero
        // and so black, and the zero pixel bits all select it.
        dib[44] = dib[45] = dib[46] = 0xFF;
        return dib;
    }
    // The stream closes when the function returns, so the bytes are in the file before a command
    // tries to read it.
    void write_windows_file(const char* name, const std::vector<uint8_t>& bytes) {
        std::ofstream out(drive_c() / "WINDOWS" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    void write_bmp(const char* name, const std::vector<uint8_t>& dib) {
        std::vector<uint8_t> file(14, 0);
        // The pixel offset counts a table of exactly two colours, so this helper suits one-bit
        // DIBs without further change to the sum. For black_dib the size is 14 + 112 = 126 and the
        // offset 62.
        uint32_t size = static_cast<uint32_t>(14 + dib.size()), offset = 14 + 40 + 8;
        file[0] = 'B';
        file[1] = 'M';
        std::memcpy(&file[2], &size, 4);
        std::memcpy(&file[10], &offset, 4);
        file.insert(file.end(), dib.begin(), dib.end());
        write_windows_file(name, file);
    }
    // The extra byte holds the terminating zero that CF_TEXT requires. The caller receives the
    // block and must free it or hand it on.
    static HGLOBAL text_block(const char* text) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(std::strlen(text) + 1));
        std::strcpy(static_cast<char*>(GlobalLock(block)), text);
        GlobalUnlock(block);
        return block;
    }
    void put_text_on_clipboard(const char* text) {
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        // The clipboard owns the block from here on, so the test must not free it.
        SetClipboardData(CF_TEXT, text_block(text));
        ASSERT_TRUE(CloseClipboard());
    }

    // The Open dialog now shown, with its caption and the BMP type chosen; `name` is typed and
    // opened.
    // The Open dialog offers bitmap files before `name` is opened in it.
    void open_bitmap(const std::string& caption, const std::string& name) {
        // Taken once, after the command has been sent. A failed assertion here leaves this helper
        // but not the calling test, which goes on to its own checks.
        auto shown = dialog();
        ASSERT_TRUE(shown);
        bool bmp_type = false;
        for (const ui::ControlView& control : shown->controls)
            bmp_type = bmp_type || control.text == "Bitmap File (*.BMP)";
        EXPECT_TRUE(bmp_type);
        open_in_dialog(caption, name);
    }

    // The page's black pixels' right and bottom edges.
    static std::pair<int, int> ink_extent(const spooler::PrintJob& job) {
        // Expects at least one page; at(0) throws on a job without pages.
        const gdi::Surface& page = job.pages.at(0).surface();
        int right = 0, bottom = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.get(x, y) == 0) {
                    right = std::max(right, x + 1);
                    bottom = std::max(bottom, y + 1);
                }
        return {right, bottom};
    }
};

// The name typed without an extension opens the .BMP file; its DIB replaces what the clipboard
// held, as CF_DIB alone and byte for byte.
TEST_F(BitmapFileTest, ABitmapFileGoesOnTheClipboardAsItsDib) {
    boot();
    std::vector<uint8_t> dib = black_dib();
    write_bmp("BLACK.BMP", dib);
    put_text_on_clipboard("old");
    // Counted while the old text is still on the clipboard. One block goes and one comes, so the
    // count must end where it began.
    size_t blocks = live_blocks();
    size_t objects = gdi_objects();

    command(IDM_BITMAPFILECLIP);
    open_bitmap("Kestra - Bitmap File->Clipboard", "black");
    EXPECT_FALSE(dialog());
    EXPECT_EQ(clipboard().formats(), std::vector<UINT>{CF_DIB});
    ASSERT_TRUE(OpenClipboard(0));
    HANDLE data = GetClipboardData(CF_DIB);
    // A global block may be larger than what was asked for, so the size is checked as a minimum
    // and only the DIB's own length is compared.
    ASSERT_GE(GlobalSize(data), dib.size());
    const auto* held = static_cast<const uint8_t*>(GlobalLock(data));
    EXPECT_EQ(std::vector<uint8_t>(held, held + dib.size()), dib);
    // The handle still belongs to the clipboard: it is unlocked, not freed.
    GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(live_blocks(), blocks); // the old text gone, the new DIB kept
    EXPECT_EQ(gdi_objects(), objects);
    EXPECT_FALSE(clipboard().is_open());
    EXPECT_EQ(user.cursor_name(), "arrow");
    EXPECT_EQ(window(kKestraTitle)->state, user::WindowState::Minimized);
}

// A file the library cannot load: one with bytes in it is no bitmap; an empty one cannot be read.
TEST_F(BitmapFileTest, AFileThatIsNoBitmapIsReportedAndTheClipboardKept) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // The two files fail at different points and must give different messages: the first has 10
    // bytes that do not start with BM, the second has nothing to read.
    const Case cases[] = {
        {"NOTES.BMP",
         {'p', 'l', 'a', 'i', 'n', ' ', 't', 'e', 'x', 't'},
         "Unrecognizable Bitmap Format"},
        {"EMPTY.BMP", {}, "Unable to open bitmap file"},
    };
    boot();
    put_text_on_clipboard("kept");
    size_t blocks = live_blocks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_windows_file(c.name, c.bytes);
        command(IDM_BITMAPFILECLIP);
        open_bitmap("Kestra - Bitmap File->Clipboard", c.name);
        expect_message(c.message);
        EXPECT_FALSE(dialog());
        // The text must survive, so the clipboard may be emptied only once a bitmap has been
        // loaded.
        EXPECT_EQ(clipboard().formats(), std::vector<UINT>{CF_TEXT});
        EXPECT_EQ(live_blocks(), blocks);
        EXPECT_FALSE(clipboard().is_open());
    }
}

TEST_F(BitmapFileTest, NothingChosenChangesNothing) {
    boot();
    put_text_on_clipboard("kept");
    for (WORD id : {IDM_BITMAPFILECLIP, IDM_ADJBITMAPFILEPRINT, IDM_BITMAPFILEPRINT}) {
        SCOPED_TRACE(id);
        command(id);
        ASSERT_TRUE(dialog());
        // Cancel must end the command without a message box, which the check after settle() would
        // find as a dialog.
        ASSERT_TRUE(ui::press_button(session(), "Cancel").ok());
        settle();
        EXPECT_FALSE(dialog());
    }
    EXPECT_EQ(clipboard().formats(), std::vector<UINT>{CF_TEXT});
    EXPECT_TRUE(jobs().empty());
    EXPECT_EQ(user.cursor_name(), "arrow");
}

// 32 x 16 display pixels: at display size 100 x 50 of the laser's 300 dpi, fitted to the page
// its full width of 2400.
TEST_F(BitmapFileTest, PrintingFitsTheBitmapToThePageOrKeepsItsDisplaySize) {
    struct Case {
        WORD command;
        int min_right, max_right;
    };
    // The ranges lie around the expected right edges of 100 and 2400 and leave room for rounding
    // in the stretch. They are far apart, so commands with their scaling exchanged would fail.
    const Case cases[] = {{IDM_BITMAPFILEPRINT, 95, 101}, {IDM_ADJBITMAPFILEPRINT, 2300, 2401}};
    boot();
    write_bmp("BLACK.BMP", black_dib());
    size_t blocks = live_blocks();
    size_t objects = gdi_objects();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].command);
        command(cases[i].command);
        open_bitmap("Kestra - Bitmap File->Printer", "black.bmp");
        advance(100);
        // Jobs stay listed, so the second round expects two. This is an assertion because the next
        // lines index the new job.
        ASSERT_EQ(jobs().size(), i + 1);
        EXPECT_EQ(jobs()[i]->document, "Kestra Print Bitmap File");
        auto [right, bottom] = ink_extent(*jobs()[i]);
        EXPECT_GE(right, cases[i].min_right);
        EXPECT_LE(right, cases[i].max_right);
        // The bitmap is twice as wide as high, so the ink must be too: 50 down for 100 across,
        // 1200 for 2400.
        EXPECT_NEAR(bottom, right / 2, 3);
        EXPECT_EQ(user.cursor_name(), "arrow");
    }
    // Compared after both jobs, so a block or object left by either one shows here.
    EXPECT_EQ(live_blocks(), blocks);
    EXPECT_EQ(gdi_objects(), objects);
}

TEST_F(BitmapFileTest, PrintingAFileThatIsNoBitmapPrintsNothing) {
    boot();
    write_windows_file("NOTES.BMP", {'p', 'l', 'a', 'i', 'n'});
    command(IDM_BITMAPFILEPRINT);
    open_bitmap("Kestra - Bitmap File->Printer", "notes");
    // The same wait as in the successful print, so a job started by mistake would have had as long
    // to appear.
    advance(100);
    EXPECT_TRUE(jobs().empty());
    EXPECT_EQ(user.cursor_name(), "arrow");
}

TEST_F(BitmapFileTest, PrintingWithoutADefaultPrinterShowsTheGateBeforeAnyDialog) {
    // Changed before boot(), so Kestra runs with this setting from its start.
    ASSERT_TRUE(automation->write_profile_string("WIN.INI", "windows", "device", "").ok());
    boot();
    for (WORD id : {IDM_ADJBITMAPFILEPRINT, IDM_BITMAPFILEPRINT}) {
        SCOPED_TRACE(id);
        command(id);
        expect_message("This option requires a default printer.");
        // With the message gone no Open dialog may follow: the printer is checked before a file is
        // asked for.
        EXPECT_FALSE(dialog());
    }
    EXPECT_TRUE(jobs().empty());
}

} // namespace
} // namespace w16::testing
