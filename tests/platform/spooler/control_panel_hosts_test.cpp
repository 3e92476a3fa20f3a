// The Control Panel's Printers dialog and the host's printers, against the test's own CUPS
// scheduler: it lists the server's queues, says where the port in its Port field prints, and
// connects that port to a queue or to none, in the session's settings.
#include <gtest/gtest.h>

#include <windows.h>

#include "kernel/session_settings.h"
#include "platform/apps/app_session.h"
#include "platform/spooler/cups_test_service.h"
#include "user/ui_automation.h"

namespace w16::testing {
namespace {

namespace ui = user::automation;

// The items of a list of the topmost dialog, as the user sees them.
std::vector<std::string> list_items(Session& session, int id) {
    std::vector<std::string> items;
    auto dialog = ui::topmost_dialog(session);
    if (!dialog)
        return items;
    SessionScope scope(session);
    HWND list = GetDlgItem(dialog->window, id);
    for (LRESULT i = 0, n = SendMessage(list, LB_GETCOUNT, 0, 0); i < n; ++i) {
        char text[128] = {};
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

TEST(ControlPanelHostPrinters, ListsTheQueuesAndConnectsAPortToOne) {
    CupsTestService service{{{"Office"}, {"Studio"}}};
    ASSERT_TRUE(service.ok()) << service.failure();
    apps_test::AppSession s;
    SessionSettings& settings = s.session().component<SessionSettings>();
    ASSERT_TRUE(settings.set("cups", "Server", service.server()).ok());
    ASSERT_TRUE(settings.set("connections", "LPT1:", "cups:Office").ok());

    // Choosing a printer puts its port in the Port field, and the line under the host printers
    // says where that port prints, with its queue chosen in the list.
    ASSERT_TRUE(s.steps("start \"control printers\"\n"
                        "expect dialog \"Printers\" \"&Host Printers:\"\n"
                        "select 101 \"Office Laser on LPT1:\"\n"
                        "expect dialog \"Printers\" \"LPT1: prints to the host printer Office.\"\n"
                        "select 101 \"Dot Matrix on LPT3:\"\n"
                        "expect dialog \"Printers\" \"LPT3: prints to no host printer.\"\n"));
    EXPECT_EQ(list_items(s.session(), 111), (std::vector<std::string>{"Office", "Studio"}));

    ASSERT_TRUE(
        s.steps("select 111 \"Studio\"\n"
                "button \"Connect Port\"\n"
                "expect dialog \"Printers\" \"LPT3: prints to the host printer Studio.\"\n"));
    EXPECT_EQ(settings.get("connections", "LPT3:").value_or(""), "cups:Studio");
    EXPECT_EQ(settings.get("connections", "LPT1:").value_or(""), "cups:Office");

    // A port that is not a device port cannot print to a host printer, and a port is
    // connected to a host printer only once one is chosen.
    ASSERT_TRUE(s.steps("field 104 \"FILE:\"\n"
                        "select 111 \"Office\"\n"
                        "button \"Connect Port\"\n"
                        "expect dialog \"Printers\" \"FILE: cannot print to a host printer: only "
                        "LPT and COM ports can.\"\n"
                        "button OK\n"
                        "field 104 \"com1:\"\n"
                        "expect dialog \"Printers\" \"COM1: prints to no host printer.\"\n"));
    EXPECT_FALSE(settings.get("connections", "FILE:"));

    // Disconnecting leaves the port printing where it always did.
    ASSERT_TRUE(s.steps("field 104 \"lpt3:\"\n"
                        "expect dialog \"Printers\" \"LPT3: prints to the host printer Studio.\"\n"
                        "button \"Disconnect\"\n"
                        "expect dialog \"Printers\" \"LPT3: prints to no host printer.\"\n"
                        "button Close\n"
                        "expect no-dialog\n"));
    EXPECT_FALSE(settings.get("connections", "LPT3:"));
}

TEST(ControlPanelHostPrinters, AServerThatCannotBeReachedListsNone) {
    apps_test::AppSession s;
    SessionSettings& settings = s.session().component<SessionSettings>();
    // A port nothing listens on: the scheduler the test started and stopped again.
    int port = 0;
    {
        CupsTestService service{{{"Office"}}};
        ASSERT_TRUE(service.ok()) << service.failure();
        port = service.port();
    }
    ASSERT_TRUE(settings.set("cups", "Server", "127.0.0.1:" + std::to_string(port)).ok());
    ASSERT_TRUE(s.steps("start \"control printers\"\n"
                        "expect dialog \"Printers\" \"&Host Printers: none can be reached\"\n"
                        "select 101 \"Fax Modem on COM2:\"\n"
                        "button \"Connect Port\"\n"
                        "expect dialog \"Printers\" \"Choose a host printer in the list first.\"\n"
                        "button OK\n"
                        "expect dialog \"Printers\" \"COM2: prints to no host printer.\"\n"));
    EXPECT_TRUE(list_items(s.session(), 111).empty());
    EXPECT_FALSE(settings.get("connections", "COM2:"));
}

} // namespace
} // namespace w16::testing
