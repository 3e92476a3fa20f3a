/*
 * Checks how Kestra's print jobs begin and end: the single empty page of Eject Page, its refusal
 * without a printer, its behaviour when a document call fails, and two print commands that
 * overlap. The tests send or post a menu command, let the session run until it settles, and read
 * the spooler's job list, then compare counts of handles and blocks with those taken before. The
 * last test opens the abort dialog's template directly and reads its texts without printing.
 */
#include "../kestra_fixture.h"

namespace w16::testing {
namespace {

class JobFrameTest : public KestraTest {
protected:
    static bool page_is_blank(const spooler::PrintedPage& page) {
        const gdi::Surface surface = page.surface();
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                if (surface.get(x, y) == 0)
                    return false;
        // A surface without pixels passes the loops untouched, so it is refused here; otherwise a
        // page that was never drawn up would count as blank.
        return !surface.empty();
    }
};

// Eject Page is one document of one empty page on the default printer, without a dialog, and
// leaves no device context or memory block behind.
TEST_F(JobFrameTest, EjectPageSendsOneEmptyPageToTheDefaultPrinter) {
    boot();
    // Both counts are taken after boot, so what Kestra holds while idle is included and only the
    // command's leftovers can change them.
    size_t objects = gdi_objects();
    size_t blocks = session().component<GlobalHeap>().live_count();
    command(IDM_EJECTPAGE);
    EXPECT_FALSE(dialog());
    // An assertion, because the reference taken next needs the job to exist.
    ASSERT_EQ(jobs().size(), 1u);
    const spooler::PrintJob& job = *jobs()[0];
    EXPECT_EQ(job.document, "Kestra Print");
    EXPECT_EQ(job.printer, "Office Laser");
    EXPECT_EQ(job.port, "LPT1:");
    EXPECT_EQ(spooler::to_string(job.state), std::string("printed"));
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_TRUE(page_is_blank(job.pages[0]));
    EXPECT_EQ(gdi_objects(), objects);
    EXPECT_EQ(session().component<GlobalHeap>().live_count(), blocks);
}

TEST_F(JobFrameTest, EjectPageWithoutADefaultPrinterShowsTheGateAndSendsNothing) {
    ASSERT_TRUE(automation->write_profile_string("WIN.INI", "windows", "device", "").ok());
    boot();
    command(IDM_EJECTPAGE);
    auto shown = dialog();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->caption, "Kestra");
    EXPECT_EQ(shown->static_texts,
              std::vector<std::string>{"This option requires a default printer."});
    // The mask keeps the icon part of the message box style, so the buttons and other flags do not
    // affect the comparison.
    EXPECT_EQ(shown->message_box_style & 0xF0, static_cast<UINT>(MB_ICONSTOP));
    EXPECT_TRUE(jobs().empty());
}

// A failing document call ends the job without a message of Kestra's own, and nothing is left
// open.
TEST_F(JobFrameTest, AFailingEjectReportsNothingAndLeavesNothingOpen) {
    for (spooler::PrintFault fault : {spooler::PrintFault::StartDoc, spooler::PrintFault::EndPage,
                                      spooler::PrintFault::EndDoc}) {
        // Each fault gets a session of its own, so the job list starts empty and no earlier
        // failure is counted. The fixture's helpers look at the fixture's session, which is why
        // this loop queries s directly.
        std::unique_ptr<Automation> own = session::open_default_session();
        ASSERT_EQ(session::boot_session(*own), "");
        ASSERT_TRUE(own->run_until_idle().idle);
        Session& s = own->session();
        size_t dcs = s.handles().count(HandleKind::DeviceContext);
        // The fault is armed before the command is posted, and after boot, so the eject is what
        // meets it.
        s.component<spooler::Spooler>().fail_next(fault, SP_ERROR | SP_NOTREPORTED);
        HWND kestra = 0;
        // The window is found by its class name; if none matches, kestra stays 0 and the assertion
        // below stops the test before anything is posted to it.
        for (const user::WindowInfo& w : user::SessionUser(s).windows())
            if (w.class_name == "Kestra")
                kestra = w.hwnd;
        ASSERT_NE(kestra, 0);
        PostMessage(kestra, WM_COMMAND, IDM_EJECTPAGE, 0);
        ASSERT_TRUE(own->run_until_idle().idle);
        EXPECT_FALSE(user::automation::topmost_dialog(s)) << static_cast<int>(fault);
        EXPECT_EQ(s.handles().count(HandleKind::DeviceContext), dcs) << static_cast<int>(fault);
        // The fault was met: the one job failed, or never started.
        const auto& jobs = s.component<spooler::Spooler>().jobs();
        ASSERT_LE(jobs.size(), 1u);
        // A failed StartDoc may leave no job at all, but EndPage and EndDoc come after a started
        // document, so there a missing job would mean the fault was never reached.
        if (fault != spooler::PrintFault::StartDoc) {
            ASSERT_EQ(jobs.size(), 1u);
        }
        if (!jobs.empty()) {
            EXPECT_EQ(spooler::to_string(jobs[0]->state), std::string("failed"));
        }
    }
}

// A command that arrives while a job prints, delivered by the abort procedure's message loop, runs
// after the job has ended rather than inside it: both jobs print whole, one after the other, and
// neither abort dialog stays behind.
TEST_F(JobFrameTest, ACommandArrivingDuringAJobRunsWhenTheJobHasEnded) {
    boot();
    struct Case {
        const char* what;
        UINT format;
        const char* document;
    } cases[] = {
        {"a picture, printed by the library", CF_BITMAP, "Kestra Clipboard Bitmap"},
        {"a text, printed by the program", CF_TEXT, "Kestra Print"},
    };
    // The two cases take different routes, through the library and through the program's own
    // printing, and each must hold back the second command by itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(OpenClipboard(0));
        EmptyClipboard();
        if (c.format == CF_TEXT) {
            // The text takes 5 bytes with its terminating zero, within the 8 allocated.
            HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 8);
            lstrcpy(static_cast<char*>(GlobalLock(text)), "a\r\nb");
            GlobalUnlock(text);
            SetClipboardData(CF_TEXT, text);
        } else {
            HDC screen = GetDC(0);
            // The bitmap passes to the clipboard and is not deleted here. Its pixels are never
            // set, since the test looks at how the jobs run and not at what they show.
            SetClipboardData(CF_BITMAP, CreateCompatibleBitmap(screen, 40, 20));
            ReleaseDC(0, screen);
        }
        CloseClipboard();
        size_t before = jobs().size();
        // Taken once the clipboard is filled, so the block or bitmap it owns is not mistaken for
        // something the jobs left.
        Leftovers left = leftovers();
        PostMessage(kestra_window(), WM_COMMAND, IDM_CLIPPRINT, 0);
        // Both commands are queued before settle() lets Kestra run, so the second is already
        // waiting when the first job's message loop starts to fetch messages.
        PostMessage(kestra_window(), WM_COMMAND, IDM_CLIPPRINT, 0);
        settle();
        ASSERT_EQ(jobs().size(), before + 2);
        for (size_t i = before; i < before + 2; ++i) {
            EXPECT_EQ(jobs()[i]->document, c.document);
            EXPECT_EQ(spooler::to_string(jobs()[i]->state), std::string("printed"));
            ASSERT_FALSE(jobs()[i]->calls.empty());
            // The end call must be the last one recorded, which rules out a job cut short or mixed
            // with the other. Its spelling also tells the routes apart: EndDoc for the program's
            // text job, ENDDOC for the library's picture.
            EXPECT_EQ(jobs()[i]->calls.back().name, c.format == CF_TEXT ? "EndDoc" : "ENDDOC");
        }
        EXPECT_FALSE(dialog());
        // A window left disabled would take no more mouse or keyboard input, even though both jobs
        // had printed.
        EXPECT_TRUE(IsWindowEnabled(kestra_window()));
        EXPECT_EQ(leftovers(), left);
    }
}

// The program's abort dialog, as the text and metafile jobs open it by the name "Printing".
TEST_F(JobFrameTest, TheAbortDialogResourceHoldsTheJobsTexts) {
    boot();
    struct Control {
        short id;
        std::string class_name;
        std::string text;
    };
    // The task fills these locals by reference, so they must outlive it; they are read only after
    // settle() has let it run.
    std::vector<Control> controls;
    std::string caption;
    LONG style = 0;
    start_inline_task(session(), "PEEK", [&](uint16_t) {
        HINSTANCE kestra = GetModuleHandle("KESTRA");
        // The procedure handles nothing and returns FALSE, so the controls keep the texts that the
        // resource gives them.
        HWND dlg = CreateDialog(kestra, "Printing", 0,
                                [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; });
        if (!dlg)
            return 0;
        char text[128];
        GetWindowText(dlg, text, sizeof text);
        caption = text;
        style = GetWindowLong(dlg, GWL_STYLE);
        // The order fixes the indexes used below: controls[0] is item 2 and controls[5] is item
        // 123.
        for (short id : {2, 401, 402, 403, 113, 123}) {
            HWND item = GetDlgItem(dlg, id);
            char cls[32] = {};
            text[0] = '\0';
            if (item) {
                GetClassName(item, cls, sizeof cls);
                GetWindowText(item, text, sizeof text);
            }
            // The marker separates an item that does not exist from one whose text is empty. Item
            // 123 must exist and be empty, while for item 113 existing is enough.
            controls.push_back({id, cls, item ? text : "<missing>"});
        }
        DestroyWindow(dlg);
        return 0;
    });
    settle();
    EXPECT_EQ(caption, "Quillmar");
    // Mask and expected value are the same, so each of these bits must be set while further style
    // bits are allowed. The cast avoids comparing a negative LONG, since the top bit is among
    // them.
    EXPECT_EQ(static_cast<DWORD>(style) & 0x90C800C0u, 0x90C800C0u);
    // If the dialog could not be created the task returned early and the list is empty; stopping
    // here keeps the indexing below within bounds.
    ASSERT_EQ(controls.size(), 6u);
    EXPECT_EQ(controls[0].text, "Cancel");
    EXPECT_EQ(controls[1].text, "Printing");
    EXPECT_EQ(controls[2].text, "on Printer");
    EXPECT_EQ(controls[3].text, "Spooling...");
    EXPECT_NE(controls[4].text, "<missing>");
    EXPECT_EQ(controls[5].text, "");
}

} // namespace
} // namespace w16::testing
