/*
 * Drives the Control Panel's Printers dialog through script steps and checks what it leaves
 * behind: the entries in WIN.INI, the messages it shows and the title of the printer's icon
 * window. A test starts from a fresh session, whose installed printers are Office Laser, the
 * default, Fax Modem and Dot Matrix. Steps within a script build on one another, since the dialog
 * stays open with its fields as they were, and the first failing step ends the script.
 */
#include "platform/apps/app_session.h"

namespace w16::apps_test {
namespace {

// Kestra is the icon titled after the default printer; the Control Panel's broadcasts make it
// follow every change.
TEST(ControlPanel, SetsTheDefaultPrinterAndKestraFollows) {
    AppSession s;
    // The profile is checked first and the icon's title last, so a failure tells whether the
    // setting was not stored or merely not noticed by the other program.
    ASSERT_TRUE(s.steps("start \"control printers\"\n"
                        "expect dialog \"Printers\" \"Office Laser on LPT1:\"\n"
                        "select 101 \"Fax Modem on COM2:\"\n"
                        "button \"Set As Default Printer\"\n"
                        "expect profile WIN.INI windows device \"Fax Modem,FAXMODEM,COM2:\"\n"
                        "expect dialog \"Printers\" \"Fax Modem on COM2:\"\n"
                        "expect window \"Fax Modem COM2:\" minimized\n"
                        "button Close\n"
                        "expect no-dialog\n"));
}

TEST(ControlPanel, ConnectsAPrinterToAnotherPort) {
    AppSession s;
    // The port typed in small letters is stored in capitals. The new port goes in front and the
    // old one stays behind it, in both sections, and the default device changes as well because
    // this printer is the default. The refused LPT9: must leave the Dot Matrix entry untouched.
    ASSERT_TRUE(s.steps("start \"CONTROL.EXE PRINTERS\"\n"
                        "select 101 \"Office Laser on LPT1:\"\n"
                        "field 104 \"lpt2:\"\n"
                        "button \"Connect\"\n"
                        "expect profile WIN.INI devices \"Office Laser\" \"OFFLASER,LPT2:,LPT1:\"\n"
                        "expect profile WIN.INI PrinterPorts \"Office Laser\" "
                        "\"OFFLASER,LPT2:,15,45,LPT1:,15,45\"\n"
                        "expect profile WIN.INI windows device \"Office Laser,OFFLASER,LPT2:\"\n"
                        "expect window \"Office Laser LPT2:\" minimized\n"
                        "select 101 \"Dot Matrix on LPT3:\"\n"
                        "field 104 \"LPT9:\"\n"
                        "button \"Connect\"\n"
                        "expect dialog \"Printers\" \"LPT9: is not a port of this computer.\"\n"
                        "button OK\n"
                        "expect profile WIN.INI devices \"Dot Matrix\" \"DOTMATRX,LPT3:\"\n"));
}

TEST(ControlPanel, AddsAndRemovesPrinters) {
    AppSession s;
    // The second Add reuses the name still standing in the field, which makes it a duplicate. For
    // Plotter, name and driver are typed anew but the port stays LPT2:, so the driver is the only
    // thing wrong. Fax Modem becomes the default at the end because it precedes the newly added
    // Color Jet in the list.
    ASSERT_TRUE(
        s.steps("start \"control printers\"\n"
                "field 106 \"Color Jet\"\n"
                "field 107 \"colorjet\"\n"
                "field 104 \"LPT2:\"\n"
                "button \"Add\"\n"
                "expect profile WIN.INI devices \"Color Jet\" \"COLORJET,LPT2:\"\n"
                "expect profile WIN.INI PrinterPorts \"Color Jet\" \"COLORJET,LPT2:,15,45\"\n"
                "select 101 \"Color Jet on LPT2:\"\n"
                // The same name twice, and a driver that is not installed, are refused.
                "button \"Add\"\n"
                "expect dialog \"Printers\" \"A printer named Color Jet is installed "
                "already.\"\n"
                "button OK\n"
                "field 106 \"Plotter\"\n"
                "field 107 \"PLOTTER\"\n"
                "button \"Add\"\n"
                "expect dialog \"Printers\" \"The printer driver PLOTTER is not "
                "installed.\"\n"
                "button OK\n"
                "expect profile WIN.INI devices \"Plotter\" \"\"\n"
                // Removing the default printer makes the first one left the default.
                "select 101 \"Office Laser on LPT1:\"\n"
                "button \"Remove\"\n"
                "expect profile WIN.INI devices \"Office Laser\" \"\"\n"
                "expect profile WIN.INI PrinterPorts \"Office Laser\" \"\"\n"
                "expect profile WIN.INI windows device \"Fax Modem,FAXMODEM,COM2:\"\n"
                "expect window \"Fax Modem COM2:\" minimized\n"));
}

TEST(ControlPanel, RemovingEveryPrinterLeavesNoDefault) {
    AppSession s;
    // The default goes first, so it has to pass on to another printer until none remains. The last
    // Remove is pressed with nothing to select and must ask for a choice.
    ASSERT_TRUE(s.steps("start \"control printers\"\n"
                        "select 101 \"Office Laser on LPT1:\"\nbutton \"Remove\"\n"
                        "select 101 \"Fax Modem on COM2:\"\nbutton \"Remove\"\n"
                        "select 101 \"Dot Matrix on LPT3:\"\nbutton \"Remove\"\n"
                        "expect profile WIN.INI windows device \"\"\n"
                        "expect dialog \"Printers\" \"(none)\"\n"
                        "button \"Remove\"\n"
                        "expect dialog \"Printers\" \"Choose a printer in the list first.\"\n"
                        "button OK\n"));
}

TEST(ControlPanel, WindowOpensThePrintersDialogFromItsMenu) {
    AppSession s;
    // Here the dialog belongs to the Control Panel window. The second menu command only reaches
    // that window if it is active again, so the Exit step also tests that closing the dialog
    // returned the activation.
    ASSERT_TRUE(s.steps("start \"CONTROL.EXE\"\n"
                        "expect window \"Control Panel\" normal\n"
                        "key alt\n"
                        "menu \"Settings > Printers...\"\n"
                        "expect dialog \"Printers\" \"Office Laser on LPT1:\"\n"
                        "button Close\n"
                        // The dialog gives the activation back to its owner as it ends.
                        "key alt\n"
                        "menu \"Settings > Exit\"\n"
                        "expect no-window \"Control Panel\"\n"));
}

} // namespace
} // namespace w16::apps_test
