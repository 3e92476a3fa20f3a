// The CUPS port of the spooler against the test's own scheduler: connections kept in the
// session's settings, a job's PDF sent with the job's settings as attributes, every refusal told
// to the user with the PDF kept, and a wait for the server that never holds the session.
#include <gtest/gtest.h>

#include <windows.h>

#include "kernel/program_start.h"
#include "kernel/session_settings.h"
#include "kernel/system_message.h"
#include "platform/spooler/cups_test_service.h"
#include "spooler/cups_port.h"
#include "spooler/outside_call.h"
#include "spooler/print_job.h"
#include "spooler/spooler.h"
#include "w16/api_hostprint.h"
#include "w16/api_spooler.h"

namespace w16::testing {
namespace {

namespace fs = std::filesystem;
using spooler::CupsPort;
using spooler::JobState;
using spooler::PrintJob;

// Runs a scheduler and an automated session together, with the session pointed at that scheduler.
// Tests call the port directly with a job and a PDF made here, or go through the drawing and
// spooler functions as a program would.
class CupsPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_service.ok()) << m_service.failure();
        ASSERT_TRUE(settings().set("cups", "Server", m_service.server()).ok());
        // Each port stands for one outcome: a queue that takes jobs, one that refuses them, one
        // that is stopped and one the server does not have. Connecting to Nobody succeeds, so a
        // missing queue shows up when a job is sent. LPT1: is left unconnected for the tests that
        // need such a port.
        for (auto [port, connection] : {std::pair{"LPT2:", "cups:Office"},
                                        {"LPT3:", "cups:Refuser"},
                                        {"COM3:", "cups:Halted"},
                                        {"COM4:", "cups:Nobody"}})
            ASSERT_TRUE(cups().connect(port, connection).ok());
        // submit is called without the spooler having written any pages, so the PDF is put in the
        // spool folder by hand. The messages to the user quote this file name.
        m_pdf = m_automation.directory() / "spool" / "0001-LPT2.pdf";
        fs::create_directories(m_pdf.parent_path());
        std::ofstream(m_pdf, std::ios::binary) << small_pdf(2);
    }

    SessionSettings& settings() { return m_automation.session().component<SessionSettings>(); }
    CupsPort& cups() { return m_automation.session().component<CupsPort>(); }

    // A plain one-copy A4 portrait job; tests change the fields they are about.
    PrintJob job(const char* port) {
        PrintJob job;
        job.number = 1;
        job.document = "Kestra Screen";
        job.printer = "Office";
        job.port = port;
        job.settings.dmSize = sizeof(DEVMODE);
        job.settings.dmCopies = 1;
        job.settings.dmOrientation = DMORIENT_PORTRAIT;
        job.settings.dmPaperSize = DMPAPER_A4;
        // DEVMODE gives paper in tenths of a millimetre, so 2100 by 2970 is A4's 210 by 297 mm.
        job.settings.dmPaperWidth = 2100;
        job.settings.dmPaperLength = 2970;
        job.settings.dmDuplex = DMDUP_SIMPLEX;
        job.settings.dmColor = DMCOLOR_MONOCHROME;
        job.settings.dmPrintQuality = DMRES_HIGH;
        return job;
    }

    CupsTestService m_service{{{"Office"}, {"Refuser", false, false}, {"Halted", true, true}}};
    Automation m_automation;
    // Keeps the session current for the whole test, which the API calls in the test bodies need.
    // It is declared after m_automation so that it ends before the session does.
    SessionScope m_scope{m_automation.session()};
    fs::path m_pdf;
};

TEST_F(CupsPortTest, ConnectionsAreTheSessionsSettings) {
    // Port names are matched without regard to case or to a missing colon.
    EXPECT_EQ(cups().connection("lpt2"), "cups:Office");
    EXPECT_EQ(cups().destination("LPT2:")->name, "Office");
    EXPECT_FALSE(cups().destination("LPT1:"));
    // The order counts: LPT1: is connected, then disconnected, and the refused connections after
    // that must leave it so, which the check after the loop confirms.
    struct Case {
        const char* port;
        const char* connection;
        bool ok;
    } cases[] = {
        {"COM1:", "cups:ipp://127.0.0.1:631/ipp/print", true},
        {"LPT1", "cups:Office", true},
        {"LPT1:", "", true}, // disconnects
        {"FILE:", "cups:Office", false},
        {"C:\\OUT.PDF", "cups:Office", false},
        {"LPT1:", "Office", false},
        {"LPT1:", "cups:", false},
        {"LPT1:", "cups:../admin", false},
        {"LPT1:", "cups:Office Laser", false},
        {"LPT1:", "cups:ipp://host/a#b", false},
    };
    // The refused ones are a port that is not a device, a file's path, a connection without its
    // prefix, one without a name, a name that leaves the path, a name with a space and an address
    // with a fragment.
    for (const Case& c : cases)
        EXPECT_EQ(cups().connect(c.port, c.connection).ok(), c.ok) << c.port << " " << c.connection;
    EXPECT_EQ(cups().connection("COM1:"), "cups:ipp://127.0.0.1:631/ipp/print");
    EXPECT_EQ(cups().connection("LPT1:"), "");
    // Port names are written in lower case, and a disconnected port has its line removed, not left
    // with nothing after the equals sign.
    std::string ini = read_host_file(m_automation.directory() / "session.ini");
    EXPECT_NE(ini.find("lpt2:=cups:Office"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("lpt1:="), std::string::npos) << ini;

    char text[64];
    // The count leaves out the ending null: cups: is 5 characters and Refuser 7, which makes 12.
    EXPECT_EQ(GetPortConnection("LPT3:", text, sizeof text), 12);
    EXPECT_STREQ(text, "cups:Refuser");
    // A null connection disconnects the port, so the next call finds nothing to copy and returns
    // 0.
    EXPECT_TRUE(SetPortConnection("LPT3:", nullptr));
    EXPECT_EQ(GetPortConnection("LPT3:", text, sizeof text), 0);
    EXPECT_FALSE(SetPortConnection("FILE:", "cups:Office"));
    char names[256];
    // Returns how many names were copied, not how many bytes. The 36 bytes compared are two names
    // of 11 characters with their nulls, then the 12 characters of cups:Refuser.
    EXPECT_EQ(GetHostPrinters(names, sizeof names), 3);
    EXPECT_EQ(std::string(names, 36), std::string("cups:Halted\0cups:Office\0cups:Refuser\0", 36));
    // The first name takes 12 of the 20 bytes with its null; the second would need 12 more, so it
    // is left out whole. The 13th byte is the null that ends the list.
    EXPECT_EQ(GetHostPrinters(names, 20), 1); // only what fits, still ended twice
    EXPECT_EQ(std::string(names, 13), std::string("cups:Halted\0\0", 13));
}

TEST_F(CupsPortTest, AJobGoesWithItsSettingsAsAttributes) {
    PrintJob sent = job("LPT2:");
    // The name is in the Windows character set, where e9 is one accented letter. The server must
    // get it as the two UTF-8 bytes c3 a9.
    sent.document = "Caf\xe9 menu";
    sent.settings.dmCopies = 3;
    sent.settings.dmOrientation = DMORIENT_LANDSCAPE;
    sent.settings.dmPaperSize = DMPAPER_LETTER;
    // 215.9 by 279.4 mm is 8.5 by 11 inches, the size in the media keyword expected below.
    sent.settings.dmPaperWidth = 2159;
    sent.settings.dmPaperLength = 2794;
    // Horizontal duplex turns the sheet on its short edge, and vertical would be the long one.
    sent.settings.dmDuplex = DMDUP_HORIZONTAL;
    sent.settings.dmColor = DMCOLOR_COLOR;
    sent.settings.dmPrintQuality = DMRES_MEDIUM;
    // The resolution is an argument of its own and is sent besides the quality, which comes from
    // dmPrintQuality. submit returns 1 when the server has taken the job, and writes the server's
    // job id and state into the job it was given. The empty last argument means no abort
    // procedure.
    ASSERT_EQ(cups().submit(sent, m_pdf, spooler::CupsResolution{300, 300}, {}), 1);
    EXPECT_EQ(sent.host.connection, "cups:Office");
    ASSERT_GT(sent.host.id, 0);
    EXPECT_NE(sent.host.state_text, "");
    ASSERT_TRUE(m_service.wait_for_documents(1));
    EXPECT_EQ(read_host_file(m_service.documents()[0]), small_pdf(2));
    auto attributes = m_service.job_attributes(sent.host.id);
    EXPECT_EQ(attributes["job-name"], "Caf\xc3\xa9 menu");
    EXPECT_EQ(attributes["copies"], "3");
    EXPECT_EQ(attributes["orientation-requested"], "landscape");
    EXPECT_EQ(attributes["media"], "na_letter_8.5x11in");
    EXPECT_EQ(attributes["sides"], "two-sided-short-edge");
    EXPECT_EQ(attributes["print-color-mode"], "color");
    EXPECT_EQ(attributes["print-quality"], "normal");
    EXPECT_EQ(attributes["printer-resolution"], "300dpi");
    EXPECT_TRUE(fs::exists(m_pdf));

    // The job's state follows the server's, asked in the background.
    ASSERT_TRUE(run_until(m_automation, [&] {
        // Asked again on every turn, because an answer fetched in the background may be seen only
        // by a later call.
        cups().refresh(sent);
        return sent.host.state_text == "completed";
    })) << sent.host.state_text;
}

TEST_F(CupsPortTest, WhatTheServerCannotTakeIsToldAndThePdfKept) {
    BrokenPrintServer hangs_up(200);
    // The first three cases reach the working scheduler and fail on the queue; the other three use
    // the port of the good queue and fail on the server itself.
    struct Case {
        const char* port;
        std::string server;
        const char* reason;
    } cases[] = {
        {"LPT3:", m_service.server(), "Refuser refused it (it is not accepting jobs)"},
        {"COM3:", m_service.server(), "Halted is stopped (Paused by the test)"},
        {"COM4:", m_service.server(), "the print server has no printer named Nobody"},
        {"LPT2:", "127.0.0.1:" + std::to_string(free_loopback_port()),
         "the print server 127.0.0.1:"},
        {"LPT2:", hangs_up.server(), "the connection to the print server was lost"},
        {"LPT2:", "no server;", "the print server set for the session is no server's name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // The server is set for each case, as the one before may have left an address that does
        // not work. The change counts from the next submit, without connecting the port again.
        ASSERT_TRUE(settings().set("cups", "Server", c.server).ok());
        // Messages add up over the cases, so each case compares with the count just before it and
        // expects exactly one more.
        size_t before = system_messages(m_automation.session()).size();
        PrintJob failed = job(c.port);
        failed.state = JobState::Running;
        short code = cups().submit(failed, m_pdf, std::nullopt, {});
        // SP_ERROR is -1, so clearing bit 0x4000 gives 0xBFFF, or -16385 as a short. Windows sets
        // that bit when the error has not been reported; here it is clear because the spooler's
        // message has already told the user.
        EXPECT_EQ(code, static_cast<short>(SP_ERROR & ~0x4000));
        EXPECT_EQ(failed.state, JobState::Failed);
        EXPECT_EQ(failed.status, code);
        // An id of 0 marks a job that the server never numbered.
        EXPECT_EQ(failed.host.id, 0);
        EXPECT_NE(failed.host.message.find(c.reason), std::string::npos) << failed.host.message;
        const auto& messages = system_messages(m_automation.session());
        ASSERT_EQ(messages.size(), before + 1);
        const SystemMessage& shown = messages.back();
        EXPECT_EQ(shown.caption, "Spooler");
        EXPECT_NE(shown.text.find("The document \"Kestra Screen\" could not be sent from " +
                                  std::string(c.port)),
                  std::string::npos)
            << shown.text;
        EXPECT_NE(shown.text.find(c.reason), std::string::npos) << shown.text;
        EXPECT_NE(shown.text.find("kept in the spool folder as 0001-LPT2.pdf"), std::string::npos);
        EXPECT_TRUE(fs::exists(m_pdf));
    }
    EXPECT_TRUE(m_service.documents().empty());
}

// A task waiting for a server that never answers gives way to the others, and its abort
// procedure, called every 100 ms of the clock, cancels the job.
TEST_F(CupsPortTest, AWaitingTaskGivesWayAndItsAbortProcedureCancels) {
    BrokenPrintServer silent(0);
    ASSERT_TRUE(settings().set("cups", "Server", silent.server()).ok());
    PrintJob waiting = job("LPT2:");
    short code = 0;
    int calls = 0;
    bool done = false, other_ran = false;
    start_inline_task(m_automation.session(), "PRINTER", [&](uint16_t) {
        // The abort procedure says go on twice and stop on its third call, which ends the wait
        // inside submit.
        code = cups().submit(waiting, m_pdf, std::nullopt, [&] { return ++calls < 3; });
        done = true;
        return 0;
    });
    start_inline_task(m_automation.session(), "OTHER", [&](uint16_t) {
        other_ran = true;
        return 0;
    });
    // The scheduler's idle: every task waits, one of them for the silent server.
    ASSERT_TRUE(m_automation.scheduler().run_until_idle().idle);
    // The first task is still inside submit while the second has finished, so the wait did not
    // hold up the scheduler.
    EXPECT_FALSE(done);
    EXPECT_TRUE(other_ran);
    // At one call every 100 ms the third comes after about 300 ms; ten steps are a ceiling that
    // keeps a failure from looping on.
    for (int i = 0; i < 10 && !done; ++i)
        ASSERT_TRUE(m_automation.advance(100).idle);
    EXPECT_TRUE(done);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(code, SP_APPABORT);
    EXPECT_EQ(waiting.state, JobState::Cancelled);
    // A cancel that the program itself asked for is no error, so the user is shown nothing.
    EXPECT_TRUE(system_messages(m_automation.session()).empty());
}

// Print Manager's Delete ends a job that waits for a server that never answers at once, with
// the code of a job the user deleted, as on a slow port.
TEST_F(CupsPortTest, DeletingAJobThatWaitsForTheServerCancelsIt) {
    BrokenPrintServer silent(0);
    ASSERT_TRUE(settings().set("cups", "Server", silent.server()).ok());
    short ended = 0;
    bool done = false;
    // This job goes the way a program's would, from CreateDC to EndDoc, so the spooler makes the
    // PDF and numbers the job.
    start_inline_task(m_automation.session(), "PRINTER", [&](uint16_t) {
        HDC dc = CreateDC("OFFLASER", "Office Laser", "LPT2:", nullptr);
        DOCINFO info{sizeof(DOCINFO), "Waiting", nullptr};
        if (StartDoc(dc, &info) > 0) {
            PatBlt(dc, 0, 0, 300, 300, BLACKNESS);
            EndPage(dc);
            // EndDoc's result is where the program learns how the job ended, so the code of the
            // deletion is looked for here.
            ended = static_cast<short>(EndDoc(dc));
        }
        DeleteDC(dc);
        done = true;
        return 0;
    });
    // The pages go through the port, then the task waits for the silent server.
    for (int i = 0; i < 100 && !done && spooler::outside_waits(m_automation.session()) == 0; ++i)
        ASSERT_TRUE(m_automation.advance(100).idle);
    ASSERT_FALSE(done);
    // One outside wait shows that the task has reached the server, so the deletion meets it there
    // and not while pages are still being written.
    ASSERT_EQ(spooler::outside_waits(m_automation.session()), 1);
    // The reference is read again after the deletion, so the job object has to outlive its own
    // cancelling.
    const PrintJob& printing = *m_automation.session().component<spooler::Spooler>().jobs().back();
    ASSERT_TRUE(DeleteSpoolJob(static_cast<WORD>(printing.number)));
    ASSERT_TRUE(m_automation.advance(200).idle);
    EXPECT_TRUE(done);
    // Differs from the SP_APPABORT of an abort procedure: here the user ended the job, not the
    // program.
    EXPECT_EQ(ended, SP_USERABORT);
    EXPECT_EQ(printing.state, JobState::Cancelled);
    EXPECT_EQ(printing.host.state_text, "cancelled");
    EXPECT_TRUE(system_messages(m_automation.session()).empty());
}

} // namespace
} // namespace w16::testing
