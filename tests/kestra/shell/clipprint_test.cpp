/*
 * Sends Kestra its clipboard, screen and fax print commands and checks the spooler's jobs, the
 * cursor, the message boxes and the default printer in WIN.INI. fill_clipboard() hands freshly
 * made data to the clipboard, and command() then prints from there. Profile entries and port times
 * are set before boot(). Time passes through advance(): 1000 finishes a job on the port, 2100 goes
 * just past the two seconds after which a fax command gives the old default printer back.
 */
#include "../kestra_fixture.h"

#include <algorithm>
#include <cstring>

namespace w16::testing {
namespace {

namespace ui = user::automation;

class ClipboardPrintTest : public KestraTest {
protected:
    // CF_TEXT data ends at its null, so one byte is added: the 15 characters that fill_clipboard()
    // passes take 16. The clipboard wants a moveable, unlocked block, so the lock lasts only for
    // the copy.
    static HGLOBAL text_block(const char* text) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(std::strlen(text) + 1));
        std::strcpy(static_cast<char*>(GlobalLock(block)), text);
        GlobalUnlock(block);
        return block;
    }
    // A new compatible bitmap has undefined contents, so it is painted black for the page checks
    // to find. It is made from the screen's DC because a fresh memory DC holds a monochrome bitmap
    // and would yield another one.
    static HBITMAP black_bitmap() {
        HDC screen = GetDC(0);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 20);
        HDC memory = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(memory, bitmap);
        PatBlt(memory, 0, 0, 40, 20, BLACKNESS);
        SelectObject(memory, old);
        DeleteDC(memory);
        ReleaseDC(0, screen);
        return bitmap;
    }
    static HGLOBAL metafile_picture() {
        HDC dc = CreateMetaFile(nullptr);
        SetWindowExt(dc, 100, 100);
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Rectangle(dc, 0, 0, 100, 100);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
        auto* picture = static_cast<METAFILEPICT*>(GlobalLock(block));
        // With MM_ANISOTROPIC the extents suggest a size in hundredths of a millimetre, here 1 mm
        // by 1 mm; the 100 by 100 window set above is in the metafile's own units.
        picture->mm = MM_ANISOTROPIC;
        picture->xExt = 100;
        picture->yExt = 100;
        picture->hMF = CloseMetaFile(dc);
        GlobalUnlock(block);
        return block;
    }
    // Puts the formats on the clipboard: 't'ext, 'b'itmap, 'm'etafile.
    void fill_clipboard(const std::string& formats) {
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        for (char f : formats) {
            // SetClipboardData() takes over each handle, so nothing here frees them. With no
            // letters at all the clipboard simply stays empty.
            if (f == 't')
                SetClipboardData(CF_TEXT, text_block("one\r\ntwo\r\nthree"));
            if (f == 'b')
                SetClipboardData(CF_BITMAP, black_bitmap());
            if (f == 'm')
                SetClipboardData(CF_METAFILEPICT, metafile_picture());
        }
        ASSERT_TRUE(CloseClipboard());
    }
    std::string device() { return automation->profile_string("WIN.INI", "windows", "device"); }
};

// What the clipboard holds decides the job: a picture over a metafile, a metafile over text. The
// wait cursor shows while the job goes through the port.
TEST_F(ClipboardPrintTest, TheClipboardsBestFormatIsPrinted) {
    // The port needs this time for a job, which leaves a span between command() and advance(1000)
    // in which the wait cursor can be seen.
    ASSERT_TRUE(session().component<spooler::Spooler>().set_port_time("LPT1:", 1000).ok());
    boot();
    struct Case {
        const char* formats;
        WORD command;
        const char* document;
    } cases[] = {
        {"t", IDM_CLIPPRINT, "Kestra Print"},
        {"tm", IDM_CLIPPRINT, "Metafile"},
        {"tb", IDM_CLIPPRINT, "Kestra Clipboard Bitmap"},
        {"tmb", IDM_ADJCLIPPRINT, "Kestra Clipboard Bitmap"},
    };
    for (const Case& c : cases) {
        fill_clipboard(c.formats);
        // Counted after the clipboard is filled, so its own bitmap, metafile and blocks belong to
        // the baseline and do not look like leftovers of the command.
        size_t before = jobs().size(), objects = gdi_objects(), blocks = live_blocks();
        command(c.command);
        ASSERT_EQ(jobs().size(), before + 1) << c.formats;
        EXPECT_EQ(user.cursor_name(), "wait") << c.formats;
        advance(1000);
        EXPECT_EQ(user.cursor_name(), "arrow") << c.formats;
        EXPECT_FALSE(dialog()) << c.formats;
        const spooler::PrintJob& job = *jobs().back();
        EXPECT_EQ(job.document, c.document) << c.formats;
        EXPECT_EQ(spooler::to_string(job.state), std::string("printed")) << c.formats;
        ASSERT_EQ(job.pages.size(), 1u) << c.formats;
        // Looking at every third pixel each way is enough: a solid black area of 3 by 3 pixels or
        // more cannot slip through. Both loops stop at the first hit.
        bool inked = false;
        const gdi::Surface& page = job.pages[0].surface();
        for (int y = 0; y < page.height() && !inked; y += 3)
            for (int x = 0; x < page.width() && !inked; x += 3)
                inked = page.get(x, y) == 0;
        EXPECT_TRUE(inked) << c.formats;
        // The clipboard's own data is only read; nothing of the command's stays.
        EXPECT_EQ(gdi_objects(), objects) << c.formats;
        EXPECT_EQ(live_blocks(), blocks) << c.formats;
        EXPECT_TRUE(IsWindowEnabled(kestra_window()));
    }
    // The clipboard still holds its metafile after it was printed.
    ASSERT_TRUE(OpenClipboard(0));
    // Relies on the last case having an 'm' in its formats.
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_METAFILEPICT));
    CloseClipboard();
}

// The clipboard's picture at display size (96 to 300 dpi) or fitted to the 2400 x 3150 page.
TEST_F(ClipboardPrintTest, ThePicturesPlacementFollowsTheCommand) {
    boot();
    struct Case {
        WORD command;
        // Edges expected from the 40 x 20 bitmap. At display size 40 * 300 / 96 = 125 and 20 * 300
        // / 96 = 62.5, cut to 62. Fitted, the width allows a factor of 2400 / 40 = 60 and the
        // height 3150 / 20 = 157.5; the smaller one keeps the proportions and gives 2400 x 1200.
        int right, bottom;
    } cases[] = {{IDM_CLIPPRINT, 125, 62}, {IDM_ADJCLIPPRINT, 2400, 1200}};
    for (const Case& c : cases) {
        fill_clipboard("b");
        command(c.command);
        ASSERT_FALSE(jobs().empty());
        const gdi::Surface& page = jobs().back()->pages.at(0).surface();
        // One past the last black column and row, so they equal the picture's size when it starts
        // in the page's corner; a blank page leaves both 0. A sampled scan could miss the edge, so
        // this one visits every pixel.
        int right = 0, bottom = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (page.get(x, y) == 0) {
                    right = std::max(right, x + 1);
                    bottom = std::max(bottom, y + 1);
                }
        EXPECT_EQ(right, c.right) << c.command;
        EXPECT_EQ(bottom, c.bottom) << c.command;
    }
}

TEST_F(ClipboardPrintTest, AnEmptyClipboardIsReported) {
    boot();
    fill_clipboard("");
    command(IDM_CLIPPRINT);
    expect_message("Unrecognizable Clipboard Format", "Kestra", MB_OK);
    EXPECT_TRUE(jobs().empty());
    EXPECT_EQ(user.cursor_name(), "arrow");
}

TEST_F(ClipboardPrintTest, WithoutADefaultPrinterOnlyTheGateSpeaks) {
    ASSERT_TRUE(automation->write_profile_string("WIN.INI", "windows", "device", "").ok());
    boot();
    fill_clipboard("t");
    command(IDM_CLIPPRINT);
    expect_message("This option requires a default printer.");
    EXPECT_FALSE(dialog());
    EXPECT_TRUE(jobs().empty());
}

TEST_F(ClipboardPrintTest, AFaxCommandWithoutAFaxDriverChangesNothing) {
    boot();
    for (WORD id : {WORD(IDM_CLIPFAX), WORD(IDM_SCREENFAX)}) {
        command(id);
        expect_message("You must identify the fax driver first (on control menu).", "Kestra",
                       MB_ICONINFORMATION);
    }
    EXPECT_TRUE(jobs().empty());
    EXPECT_EQ(device(), "Office Laser,OFFLASER,LPT1:");
}

// A recorded fax printer that is no longer installed is no fax driver: the default printer, the
// caption and the profile stay as they were, however often it is tried.
TEST_F(ClipboardPrintTest, AFaxPrinterThatWasRemovedChangesNothing) {
    ASSERT_TRUE(automation
                    ->write_profile_string("C:\\WINDOWS\\KESTRA\\QUILLMAR.INI", "Kestra", "fax",
                                           "Old Fax on COM3:")
                    .ok());
    boot();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        command(IDM_SCREENFAX);
        expect_message("You must identify the fax driver first (on control menu).", "Kestra",
                       MB_ICONINFORMATION);
        EXPECT_FALSE(dialog());
        // Past the two seconds of a restore, so a late change of the default printer would show as
        // well.
        advance(2100);
        EXPECT_EQ(device(), "Office Laser,OFFLASER,LPT1:");
        EXPECT_TRUE(window(kKestraTitle));
    }
    EXPECT_TRUE(jobs().empty());
}

// A second fax command before the first's restore keeps the user's own printer to go back to.
TEST_F(ClipboardPrintTest, TwoFaxCommandsWithinTwoSecondsRestoreTheUsersPrinter) {
    ASSERT_TRUE(automation
                    ->write_profile_string("C:\\WINDOWS\\KESTRA\\QUILLMAR.INI", "Kestra", "fax",
                                           "Office Laser on LPT2:")
                    .ok());
    boot();
    command(IDM_SCREENFAX);
    // Still within the two seconds, so the fax driver is the default when the second command
    // starts. Were that taken as the printer to go back to, LPT2: would stay in WIN.INI.
    advance(500);
    command(IDM_SCREENFAX);
    ASSERT_EQ(jobs().size(), 2u);
    EXPECT_EQ(jobs()[1]->port, "LPT2:");
    // This is 2100 after the second command and 2600 after the first, so a restore counted from
    // either is due.
    advance(2100);
    EXPECT_EQ(device(), "Office Laser,OFFLASER,LPT1:");
    EXPECT_TRUE(window(kKestraTitle));
}

// The fax driver is the default for one job; two seconds later the old default is back.
TEST_F(ClipboardPrintTest, FaxCommandsPrintOnTheFaxDriverAndThenRestoreTheDefault) {
    ASSERT_TRUE(automation
                    ->write_profile_string("C:\\WINDOWS\\KESTRA\\QUILLMAR.INI", "Kestra", "fax",
                                           "Office Laser on LPT2:")
                    .ok());
    boot();
    struct Case {
        WORD command;
        const char* document;
    } cases[] = {{IDM_CLIPFAX, "Kestra Clipboard Bitmap"},
                 {IDM_SCREENFAX, "Kestra Screen"},
                 {IDM_WINDOWFAX, "Kestra Window"},
                 {IDM_CLIENTFAX, "Kestra Client"}};
    for (const Case& c : cases) {
        fill_clipboard("b");
        size_t before = jobs().size();
        command(c.command);
        ASSERT_EQ(jobs().size(), before + 1) << c.command;
        EXPECT_EQ(jobs().back()->document, c.document);
        // The fax driver and the default printer are both Office Laser, so the port alone tells
        // them apart.
        EXPECT_EQ(jobs().back()->port, "LPT2:");
        EXPECT_EQ(device(), "Office Laser,OFFLASER,LPT2:") << c.command;
        if (c.command == IDM_CLIPFAX) {
            EXPECT_TRUE(window("Office Laser LPT2:")); // the icon stays, naming the fax driver
        }
        // Lets the restore happen before the next case, which must start from LPT1: again.
        advance(2100);
        EXPECT_EQ(device(), "Office Laser,OFFLASER,LPT1:") << c.command;
        auto icon = window(kKestraTitle);
        EXPECT_TRUE(icon) << c.command;
    }
}

} // namespace
} // namespace w16::testing
