// Kestra printing on a port connected to a queue of the test's own CUPS scheduler: the job
// arrives there as one document with its pages on the sheet it was set up for, copies and two
// sides as attributes, and the PDF stays in the spool folder; a queue that refuses the job, a
// server that cannot be reached or goes away in the middle, end the job with the platform's
// message and keep every page.
#include <cstdio>
#include <fstream>

#include "kernel/session_settings.h"
#include "kernel/system_message.h"
#include "kestra/kestra_fixture.h"
#include "platform/spooler/cups_test_service.h"

namespace w16::testing {
namespace {

namespace fs = std::filesystem;
namespace ui = user::automation;
using spooler::JobState;

std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// A field of pdfinfo's report for a file, without the blanks that align it.
std::string pdf_field(const fs::path& pdf, const std::string& name) {
    std::string report = run("pdfinfo '" + pdf.string() + "' 2>&1");
    size_t at = report.find(name + ":");
    if (at == std::string::npos)
        return "";
    size_t start = report.find_first_not_of(' ', at + name.size() + 1);
    return report.substr(start, report.find('\n', start) - start);
}

class CupsPrintTest : public KestraTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_service.ok()) << m_service.failure();
        ASSERT_TRUE(settings().set("cups", "Server", m_service.server()).ok());
        ASSERT_TRUE(settings().set("cups", "Timeout", "2").ok());
        ASSERT_TRUE(settings().set("connections", "LPT1:", "cups:Office").ok());
        // Office Laser: Letter, landscape, two copies on both sides of the sheet.
        for (auto [key, value] :
             {std::pair{"Orientation", "2"}, {"PaperSize", "1"}, {"Copies", "2"}, {"Duplex", "2"}})
            ASSERT_TRUE(
                automation->write_profile_string("WIN.INI", "Office Laser,LPT1:", key, value).ok());
        std::string text;
        for (int i = 1; i <= 120; ++i)
            text += "Line " + std::to_string(i) + "\r\n";
        std::ofstream(drive_c() / "WINDOWS" / "LONG.TXT", std::ios::binary) << text;
        boot();
    }
    SessionSettings& settings() { return session().component<SessionSettings>(); }

    // Text File -> Printer with LONG.TXT, run until the job has ended (or a message is up).
    const spooler::PrintJob& print_text() {
        command(IDM_TEXTFILEPRINT);
        open_in_dialog("Kestra - Text File->Printer", "LONG.TXT");
        EXPECT_TRUE(run_until(*automation, [&] {
            return !jobs().empty() && (jobs().back()->state != JobState::Running ||
                                       (dialog() && dialog()->caption == "Spooler"));
        }));
        return *jobs().back();
    }

    CupsTestService m_service{{{"Office"}, {"Refuser", false, false}}};
};

TEST_F(CupsPrintTest, AKestraJobArrivesAsOneDocumentWithItsSettings) {
    const spooler::PrintJob& job = print_text();
    ASSERT_EQ(job.state, JobState::Printed) << job.host.message;
    EXPECT_EQ(job.host.connection, "cups:Office");
    ASSERT_GT(job.host.id, 0);
    ASSERT_GE(job.pages.size(), 2u);

    ASSERT_TRUE(m_service.wait_for_documents(1));
    ASSERT_EQ(m_service.documents().size(), 1u);
    fs::path arrived = m_service.documents()[0];
    // Each page once (the printer makes the copies), on the landscape Letter sheet.
    EXPECT_EQ(pdf_field(arrived, "Pages"), std::to_string(job.pages.size()));
    EXPECT_EQ(pdf_field(arrived, "Page size").substr(0, 16), "792 x 612 pts (l");
    EXPECT_EQ(pdf_field(arrived, "Page rot"), "0");
    EXPECT_EQ(pdf_field(arrived, "Title"), "Kestra Print");
    auto attributes = m_service.job_attributes(job.host.id);
    EXPECT_EQ(attributes["job-name"], "Kestra Print");
    EXPECT_EQ(attributes["copies"], "2");
    EXPECT_EQ(attributes["sides"], "two-sided-long-edge");
    EXPECT_EQ(attributes["orientation-requested"], "landscape");
    EXPECT_EQ(attributes["media"], "na_letter_8.5x11in");
    EXPECT_EQ(attributes["print-color-mode"], "monochrome");

    // The spool folder keeps the PDF that was sent.
    EXPECT_EQ(read_host_file(job.output_file), read_host_file(arrived));
    EXPECT_FALSE(dialog());
    EXPECT_TRUE(system_messages(session()).empty());
}

TEST_F(CupsPrintTest, RefusedUnreachableAndLostJobsAreToldAndKeepTheirPdf) {
    // The scheduler answers what the printer can do, then goes away in the middle of the PDF.
    CuttingProxy goes_away(m_service.port(), 4000);
    struct Case {
        const char* what;
        std::string server;
        const char* connection;
        const char* reason;
    } cases[] = {
        {"refused", m_service.server(), "cups:Refuser", "Refuser refused it"},
        {"unreachable", "127.0.0.1:" + std::to_string(free_loopback_port()), "cups:Office",
         "cannot be reached"},
        {"gone in the middle", goes_away.server(), "cups:Office", "was lost"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(settings().set("cups", "Server", c.server).ok());
        ASSERT_TRUE(settings().set("connections", "LPT1:", c.connection).ok());
        const spooler::PrintJob& job = print_text();
        auto message = dialog();
        ASSERT_TRUE(message);
        EXPECT_EQ(message->caption, "Spooler");
        ASSERT_EQ(message->static_texts.size(), 1u);
        EXPECT_NE(message->static_texts[0].find(c.reason), std::string::npos)
            << message->static_texts[0];
        EXPECT_NE(message->static_texts[0].find(fs::path(job.output_file).filename().string()),
                  std::string::npos);
        ASSERT_TRUE(ui::press_button(session(), "OK").ok());
        ASSERT_TRUE(run_until(*automation, [&] { return job.state != JobState::Running; }));
        EXPECT_EQ(job.state, JobState::Failed);
        // Told once: Kestra's own report stays silent for a code the platform has shown.
        settle();
        EXPECT_FALSE(dialog());
        // Every page is in the PDF kept in the spool folder.
        ASSERT_TRUE(fs::exists(job.output_file));
        EXPECT_EQ(pdf_field(job.output_file, "Pages"), std::to_string(job.pages.size()));
        EXPECT_TRUE(IsWindowEnabled(kestra_window()));
    }
    EXPECT_EQ(goes_away.passed(), 4000u);
    EXPECT_TRUE(m_service.documents().empty());
}

} // namespace
} // namespace w16::testing
