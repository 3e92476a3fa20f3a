// The IPP conversations with a CUPS scheduler that the test starts itself: what it lists, what
// its printers say they can do, the documents it receives with their attributes, and every way
// a conversation can fail, each ending within its limits.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/spooler/cups_test_service.h"
#include "spooler/cups_client.h"

namespace w16::testing {
namespace {

using spooler::CupsClient;
using spooler::CupsDestination;
using spooler::CupsFailure;
using spooler::CupsLimits;
using spooler::CupsPrintRequest;
using spooler::CupsServer;

// Gives each test a scheduler of its own with three queues: Office takes jobs, Refuser does not
// accept them, and Halted accepts them but is stopped. A fatal failure in SetUp keeps the test
// body from running, so the tests can rely on a working server and a written document.
class CupsClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_service.ok()) << m_service.failure();
        // The process id in the name keeps test programs running side by side from sharing the
        // document.
        m_document = std::filesystem::temp_directory_path() /
                     ("w16-cups-doc-" + std::to_string(getpid()) + ".pdf");
        std::ofstream(m_document, std::ios::binary) << small_pdf(2);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp, when there may be no document. Taking an error
        // code keeps the removal from throwing then.
        std::error_code error;
        std::filesystem::remove(m_document, error);
    }

    // Builds a new client for each call, so no test depends on what an earlier conversation left
    // in one. The parsed server is used unchecked, which needs the service to be running.
    CupsClient client(CupsLimits limits = {}) const {
        return CupsClient(*CupsServer::parse(m_service.server()), limits);
    }
    CupsPrintRequest request() const {
        CupsPrintRequest r;
        r.document = m_document;
        // The last two bytes are one accented letter in UTF-8, which must reach the server
        // unchanged.
        r.job_name = "Kestra Screen \xc3\xa9";
        return r;
    }

    CupsTestService m_service{{{"Office"}, {"Refuser", false, false}, {"Halted", true, true}}};
    std::filesystem::path m_document;
};

TEST_F(CupsClientTest, ListsTheQueuesWithTheirStates) {
    auto queues = client().queues();
    ASSERT_TRUE(queues) << queues.error().detail;
    ASSERT_EQ(queues->size(), 3u);
    // The list comes back sorted by name, not in the order the fixture names the queues, so the
    // indexes below follow the alphabet.
    EXPECT_EQ((*queues)[0].name, "Halted");
    // IPP's printer-state value for a stopped printer.
    EXPECT_EQ((*queues)[0].state, 5);
    EXPECT_EQ((*queues)[1].name, "Office");
    EXPECT_EQ((*queues)[1].info, "Office test printer");
    EXPECT_TRUE((*queues)[1].accepting);
    EXPECT_EQ((*queues)[2].name, "Refuser");
    EXPECT_FALSE((*queues)[2].accepting);
}

TEST_F(CupsClientTest, ReadsWhatAPrinterCanDo) {
    auto caps = client().capabilities({"Office"});
    ASSERT_TRUE(caps) << caps.error().detail;
    ASSERT_EQ(caps->media.size(), 3u);
    EXPECT_EQ(caps->media[0].keyword, "iso_a4_210x297mm");
    // Sizes are in hundredths of a millimetre: 210 mm is 21000 and 297 mm is 29700.
    EXPECT_EQ(caps->media[0].width, 21000);
    EXPECT_EQ(caps->media[0].length, 29700);
    // 18 and 36 points of margin on A4, as the PPD's imageable area gives them.
    EXPECT_EQ(caps->media[0].left, 635);
    // A point is 1/72 inch, so 36 points are 12.7 mm, or 1270, and the 18 points on the left are
    // 6.35 mm, or 635.
    EXPECT_EQ(caps->media[0].bottom, 1270);
    EXPECT_EQ(caps->media[1].keyword, "na_letter_8.5x11in");
    EXPECT_EQ(caps->media[2].keyword, "na_index-4x6_4x6in");
    EXPECT_EQ(caps->media[2].left, 0);
    EXPECT_EQ(caps->media_default, "iso_a4_210x297mm");
    EXPECT_EQ(caps->resolutions, (std::vector<spooler::CupsResolution>{{300, 300}, {150, 150}}));
    EXPECT_EQ(caps->resolution_default, (spooler::CupsResolution{300, 300}));
    EXPECT_EQ(caps->sides, (std::vector<std::string>{"one-sided", "two-sided-long-edge",
                                                     "two-sided-short-edge"}));
    EXPECT_TRUE(caps->color);
    EXPECT_EQ(caps->color_mode_default, "color");
    EXPECT_GT(caps->copies_max, 99);
    EXPECT_EQ(caps->make_and_model, "W16 Test Printer");
    // No value means the printer can take a job; a value holds the failure that says why it
    // cannot.
    EXPECT_FALSE(spooler::cups_ready(*caps));
}

TEST_F(CupsClientTest, ADocumentArrivesWithItsAttributes) {
    CupsPrintRequest r = request();
    r.copies = 2;
    r.sides = "two-sided-long-edge";
    // IPP's number for landscape, which the scheduler reports by name below.
    r.orientation = 4;
    r.media = "na_letter_8.5x11in";
    r.color_mode = "monochrome";
    auto job = client().print({"Office"}, r);
    ASSERT_TRUE(job) << job.error().detail;
    EXPECT_GT(job->id, 0);
    // The document is looked for on the scheduler's side, so the test waits for it to arrive there
    // before reading it.
    ASSERT_TRUE(m_service.wait_for_documents(1));
    EXPECT_EQ(read_host_file(m_service.documents()[0]), small_pdf(2));
    auto attributes = m_service.job_attributes(job->id);
    EXPECT_EQ(attributes["job-name"], "Kestra Screen \xc3\xa9");
    EXPECT_EQ(attributes["copies"], "2");
    EXPECT_EQ(attributes["sides"], "two-sided-long-edge");
    EXPECT_EQ(attributes["orientation-requested"], "landscape");
    EXPECT_EQ(attributes["media"], "na_letter_8.5x11in");
    EXPECT_EQ(attributes["print-color-mode"], "monochrome");
    EXPECT_EQ(attributes["document-format-supplied"], "application/pdf");

    auto state = client().job({"Office"}, job->id);
    ASSERT_TRUE(state) << state.error().detail;
    EXPECT_EQ(state->id, job->id);
    // The job may have moved on by now, so any state the client can name will do.
    EXPECT_NE(state->state_text, "unknown");
}

TEST_F(CupsClientTest, RefusingAndStoppedQueuesAreToldApart) {
    auto refuser = client().capabilities({"Refuser"});
    ASSERT_TRUE(refuser);
    // The check is done on capabilities already read, before any document is sent. An ASSERT comes
    // first because the next line reads the failure it returns.
    ASSERT_TRUE(spooler::cups_ready(*refuser));
    EXPECT_EQ(spooler::cups_ready(*refuser)->kind, CupsFailure::Refused);
    // Sent anyway, the scheduler itself refuses it.
    auto refused = client().print({"Refuser"}, request());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, CupsFailure::Refused);
    EXPECT_NE(refused.error().detail.find("not accepting"), std::string::npos)
        << refused.error().detail;

    auto halted = client().capabilities({"Halted"});
    ASSERT_TRUE(halted);
    ASSERT_TRUE(spooler::cups_ready(*halted));
    EXPECT_EQ(spooler::cups_ready(*halted)->kind, CupsFailure::Stopped);
    EXPECT_EQ(spooler::cups_ready(*halted)->detail, "Paused by the test");
    EXPECT_TRUE(m_service.documents().empty());
}

TEST_F(CupsClientTest, ConversationsThatCannotSucceed) {
    // One server drops the connection and the other keeps it open without a reply. Both must end
    // as Lost, while a port with no listener gives Unreachable because no connection was ever
    // made.
    BrokenPrintServer hangs_up(300);
    BrokenPrintServer silent(0);
    int closed_port = free_loopback_port();
    // Short limits, so that the silent server fails well inside the five seconds allowed for each
    // case.
    CupsLimits quick{2000, 500};
    struct Case {
        const char* what;
        std::string server;
        std::string destination;
        CupsFailure kind;
    } cases[] = {
        {"nothing listens", "127.0.0.1:" + std::to_string(closed_port), "Office",
         CupsFailure::Unreachable},
        {"no such queue", m_service.server(), "Nobody", CupsFailure::NotFound},
        {"a name that leaves the path", m_service.server(), "../admin", CupsFailure::BadName},
        {"hangs up mid-request", hangs_up.server(), "Office", CupsFailure::Lost},
        {"never answers", silent.server(), "Office", CupsFailure::Lost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CupsClient broken(*CupsServer::parse(c.server), quick);
        auto start = std::chrono::steady_clock::now();
        auto job = broken.print({c.destination}, request());
        ASSERT_FALSE(job);
        EXPECT_EQ(job.error().kind, c.kind) << job.error().detail;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    // Shows that the client did reach this server, so its Lost came from a connection that broke.
    EXPECT_GE(hangs_up.connections(), 1u);
    EXPECT_TRUE(m_service.documents().empty());
}

TEST_F(CupsClientTest, ACancelEndsAWaitAtOnce) {
    BrokenPrintServer silent(0);
    std::atomic<int> cancel{0};
    // The second limit lies far beyond the three seconds allowed below, so running out of time
    // cannot pass for a cancel. The client is given the flag's address, so the flag is declared
    // first and outlives it.
    CupsClient waiting(*CupsServer::parse(silent.server()), {2000, 60000}, &cancel);
    std::thread canceller([&] {
        // The pause lets the request reach its wait, so the cancel has to interrupt it there.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = 1;
    });
    auto start = std::chrono::steady_clock::now();
    auto job = waiting.print({"Office"}, request());
    // Joined before the assertions, since a failed ASSERT returns from the test and destroying a
    // thread not yet joined would end the whole program.
    canceller.join();
    ASSERT_FALSE(job);
    EXPECT_EQ(job.error().kind, CupsFailure::Cancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(CupsServerText, NamesAServerOrNothing) {
    EXPECT_EQ(CupsServer::parse("127.0.0.1:6310")->port, 6310);
    EXPECT_EQ(CupsServer::parse("printhost")->host, "printhost");
    // Text that begins with a slash is a socket's path and is kept whole as the host.
    EXPECT_EQ(CupsServer::parse("/run/cups/cups.sock")->host, "/run/cups/cups.sock");
    EXPECT_TRUE(CupsServer::parse("")->host.empty());
    // In turn: no digits after the colon, a port above 65535, a letter in the port, no host before
    // the port, a space, and a semicolon.
    for (const char* bad : {"host:", "host:99999", "host:12a", ":631", "host name", "a;b:631"})
        EXPECT_FALSE(CupsServer::parse(bad)) << bad;
}

} // namespace
} // namespace w16::testing
