/*
 * Checks Kestra as a running program: what it needs to start, its menus, the gate before printer
 * commands, its caption, its broadcasts and the library functions it binds. Apart from the ordinal
 * test, which only maps the program file, the tests boot a session, act through commands, menus or
 * another task, and read back windows, dialogs, jobs or WIN.INI. Files that the start looks for
 * must be changed before boot(). listener_procedure() reports through two globals that its test
 * resets itself.
 */
#include "../kestra_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <set>

#include "kernel/module_image.h"

namespace w16::testing {
namespace {

namespace fs = std::filesystem;

TEST_F(KestraTest, ASecondStartOpensNothing) {
    boot();
    ASSERT_NE(kestra_window(), 0);
    start_kestra();
    int kestras = 0;
    // kestra_window() gives a single handle, so a second window would show only in a count by
    // class.
    for (const user::WindowInfo& w : user.windows())
        kestras += w.class_name == "Kestra";
    EXPECT_EQ(kestras, 1);
    EXPECT_FALSE(dialog());
}

// The configuration file is tested first: with both files missing, and the library still found
// in the System directory, only the first message shows.
TEST_F(KestraTest, WithBothFilesMissingOnlyTheConfigurationFileIsReported) {
    fs::path kestra_dir = drive_c() / "WINDOWS" / "KESTRA";
    // The program binds the library when it is loaded, so a copy must stay where the loader finds
    // it, or the program's own check would never run. The copy has to come before the removal of
    // its source.
    fs::copy_file(kestra_dir / "QUILLMAR.DLL", drive_c() / "WINDOWS" / "SYSTEM" / "QUILLMAR.DLL");
    fs::remove(kestra_dir / "QUILLMAR.DLL");
    fs::remove(kestra_dir / "QUILLMAR.INI");
    boot();
    auto shown = dialog();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->caption, "Kestra");
    EXPECT_NE(std::find(shown->static_texts.begin(), shown->static_texts.end(),
                        "Quillmar.ini not found with Kestra.exe"),
              shown->static_texts.end());
    ASSERT_TRUE(user::automation::press_button(session(), "OK").ok());
    settle();
    EXPECT_FALSE(dialog());
    EXPECT_EQ(kestra_window(), 0);
}

// The copy in the System directory satisfies the loader, and QUILLMAR.INI stays in place so the
// test for it passes. What remains is the program's own look into its directory, which must still
// refuse.
TEST_F(KestraTest, TheLibraryMustLieBesideTheProgram) {
    fs::path kestra_dir = drive_c() / "WINDOWS" / "KESTRA";
    fs::copy_file(kestra_dir / "QUILLMAR.DLL", drive_c() / "WINDOWS" / "SYSTEM" / "QUILLMAR.DLL");
    fs::remove(kestra_dir / "QUILLMAR.DLL");
    boot();
    auto shown = dialog();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->caption, "Kestra");
    EXPECT_NE(std::find(shown->static_texts.begin(), shown->static_texts.end(),
                        "Quillmar.dll not found with Kestra.exe"),
              shown->static_texts.end());
}

TEST_F(KestraTest, ThePrinterPopUpsListEveryPrinterAndPortWithTheirIdentifiers) {
    boot();
    open_kestra_menu();
    choose("Printer Control Stuff");
    // The pointer may rest on the last item, which opens the printers at once.
    if (innermost_menu().empty() || innermost_menu()[0].text != "Office Laser on LPT1:")
        choose("Change Default Printer...");
    auto items = innermost_menu();
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0].text, "Office Laser on LPT1:");
    EXPECT_EQ(items[0].id, 1120);
    EXPECT_TRUE(items[0].grayed);
    EXPECT_EQ(items[1].text, "Office Laser on LPT2:");
    EXPECT_EQ(items[1].id, 1121);
    EXPECT_FALSE(items[1].grayed);
    EXPECT_EQ(items[2].text, "Fax Modem on COM2:");
    EXPECT_EQ(items[2].id, 1122);
    EXPECT_FALSE(items[2].grayed);

    // One Escape closes just the innermost pop-up and leaves Printer Control Stuff open for the
    // next choice.
    user.key_press(VK_ESCAPE);
    settle();
    choose("Identify Fax Driver...");
    auto faxes = innermost_menu();
    ASSERT_GE(faxes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(faxes[i].text, items[i].text);
        // Same order, other range: Fax Modem on COM2: is 1122 in the first list and 1172 here, so
        // the identifier alone tells which list was used. The default printer is not grayed in
        // this one.
        EXPECT_EQ(faxes[i].id, 1170 + i);
        EXPECT_FALSE(faxes[i].grayed);
    }
}

// Looks for the exact text on every open level, not just the innermost, because the pointer may
// have opened a further pop-up beyond the one that holds the item. With no menu open the answer is
// false.
bool any_open_item(Session& session, const std::string& text) {
    for (const auto& menu : user::automation::open_menus(session))
        for (const auto& item : menu.items)
            if (item.text == text)
                return true;
    return false;
}

TEST_F(KestraTest, TheRerouteItemOffersFileOrTheConfiguredPort) {
    boot();
    open_kestra_menu();
    choose("Printer Control Stuff");
    EXPECT_TRUE(any_open_item(session(), "Reroute Printer Output to FILE:"));
    // One Escape per level: the system menu, Printer Control Stuff and the printer list that the
    // pointer may have opened. The item is then read from a newly opened menu.
    for (int i = 0; i < 3; ++i)
        user.key_press(VK_ESCAPE);
    settle();
    ASSERT_TRUE(user::automation::open_menus(session()).empty());

    // While the default printer prints to FILE:, the item offers its configured port back.
    ASSERT_TRUE(
        automation
            ->write_profile_string("WIN.INI", "windows", "device", "Office Laser,OFFLASER,FILE:")
            .ok());
    // Kestra is not restarted, so the item has to follow the profile as it is now, not as it was
    // at start.
    open_kestra_menu();
    choose("Printer Control Stuff");
    EXPECT_TRUE(any_open_item(session(), "Reroute Printer Output to LPT1:"));
}

// Every printer command passes the gate first: without a default printer its message, a stop
// icon and the caption "Kestra", and nothing else.
TEST_F(KestraTest, PrinterCommandsWithoutADefaultPrinterShowTheGatesMessage) {
    ASSERT_TRUE(automation->write_profile_string("WIN.INI", "windows", "device", "").ok());
    boot();
    for (WORD id : {IDM_ADJSCREEN, IDM_CLIENTPRINT, IDM_RECTPRINT, IDM_SCREENPRINT, IDM_WINDOWPRINT,
                    IDM_PRINTERSETUP, IDM_ADJRECTPRINT}) {
        command(id);
        auto shown = dialog();
        ASSERT_TRUE(shown) << id;
        EXPECT_EQ(shown->caption, "Kestra");
        EXPECT_TRUE(shown->message_box);
        // 0xF0 covers the icon bits of a message box style; the button bits below them stay out of
        // the comparison.
        EXPECT_EQ(shown->message_box_style & 0xF0, static_cast<UINT>(MB_ICONSTOP));
        EXPECT_NE(std::find(shown->static_texts.begin(), shown->static_texts.end(),
                            "This option requires a default printer."),
                  shown->static_texts.end());
        EXPECT_EQ(user.cursor_name(), "arrow");
        ASSERT_TRUE(user::automation::press_button(session(), "OK").ok());
        settle();
        EXPECT_EQ(window("No Printer")->state, user::WindowState::Minimized);
    }
    EXPECT_TRUE(jobs().empty());
}

TEST_F(KestraTest, UnassignedCommandsDoNothing) {
    boot();
    size_t windows_before = user.windows().size();
    command(IDM_ABOUT + 1); // the gap between About and Adjust Clipboard -> Printer
    command(IDM_LASTCOMMAND + 1);
    EXPECT_FALSE(dialog());
    EXPECT_EQ(user.windows().size(), windows_before);
    EXPECT_TRUE(jobs().empty());
}

// The caption follows a change of the default printer that another program broadcasts.
TEST_F(KestraTest, TheCaptionFollowsTheDefaultPrinter) {
    boot();
    // The caption is made of the entry's name and port. An empty entry, or one without a driver,
    // counts as no printer. A blank after the last comma is kept, so "Office Laser, OFFLASER,
    // LPT1:" shows two blanks before LPT1:, and the " on " inside "Copy on Demand" does not split
    // the name.
    struct Case {
        const char* device;
        const char* caption;
    } cases[] = {
        {"Fax Modem,FAXMODEM,COM2:", "Fax Modem COM2:"},
        {"", "No Printer"},
        {"Office Laser,,LPT1:", "No Printer"},
        {"Office Laser, OFFLASER, LPT1:", "Office Laser  LPT1:"},
        {"Copy on Demand,CPY,LPT1:", "Copy on Demand LPT1:"},
        {"Office Laser,OFFLASER,LPT1:", "Office Laser LPT1:"},
    };
    for (const Case& c : cases) {
        // The task captures c by reference, so it must be done within this round, which settle()
        // sees to.
        start_inline_task(session(), "OTHER", [&](uint16_t) {
            // Written before the message is posted, so Kestra finds the new entry when the message
            // arrives.
            WriteProfileString("windows", "device", c.device);
            PostMessage(HWND_BROADCAST, WM_WININICHANGE, 0, (LPARAM) "windows");
            return 0;
        });
        settle();
        HWND kestra = kestra_window();
        ASSERT_NE(kestra, 0);
        char title[128] = {};
        GetWindowText(kestra, title, sizeof title);
        EXPECT_STREQ(title, c.caption) << c.device;
    }
}

int s_profile_broadcasts = 0;
std::vector<std::string> s_broadcast_names; // "DEVMODE name" or "WININI name", as they came

LRESULT CALLBACK listener_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DEVMODECHANGE || message == WM_WININICHANGE) {
        ++s_profile_broadcasts;
        s_broadcast_names.push_back(
            std::string(message == WM_DEVMODECHANGE ? "DEVMODE " : "WININI ") +
            (lparam ? reinterpret_cast<const char*>(lparam) : "<none>"));
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

TEST_F(KestraTest, LandscapeOnALandscapePrinterStillRewritesAndBroadcasts) {
    boot();
    command(IDM_LANDSCAPE);
    EXPECT_EQ(automation->profile_string("WIN.INI", "Office Laser,LPT1:", "Orientation"), "2");
    // Another program listens for the printer broadcasts.
    s_profile_broadcasts = 0;
    // Started after the first landscape command, so only the broadcasts of the second are counted.
    start_inline_task(session(), "LISTENER", [&](uint16_t instance) {
        WNDCLASS wc{};
        wc.lpfnWndProc = listener_procedure;
        wc.hInstance = instance;
        wc.lpszClassName = "Listener";
        RegisterClass(&wc);
        // Broadcasts go to top-level windows, hidden ones too, so this one has no parent and need
        // not be shown.
        CreateWindow("Listener", "Listener", WS_OVERLAPPED, 0, 0, 50, 50, 0, 0, instance, nullptr);
        run_message_loop();
        return 0;
    });
    settle();
    s_broadcast_names.clear();
    command(IDM_LANDSCAPE);
    EXPECT_EQ(automation->profile_string("WIN.INI", "Office Laser,LPT1:", "Orientation"), "2");
    EXPECT_EQ(s_profile_broadcasts, 2);
    EXPECT_EQ(s_broadcast_names,
              (std::vector<std::string>{"DEVMODE Office Laser", "WININI Office Laser"}));

    // A new default printer, as a fax command makes it and its restore undoes it, is told by
    // the printer's name and the profile's section.
    ASSERT_TRUE(automation
                    ->write_profile_string("C:\\WINDOWS\\KESTRA\\QUILLMAR.INI", "Kestra", "fax",
                                           "Office Laser on LPT2:")
                    .ok());
    s_broadcast_names.clear();
    command(IDM_SCREENFAX);
    // Runs past the restore, so two pairs of messages are expected: one when the fax driver
    // becomes the default, one when the old printer returns. They look alike because the two
    // differ only in their port.
    advance(2100);
    EXPECT_EQ(s_broadcast_names,
              (std::vector<std::string>{"DEVMODE Office Laser", "WININI windows",
                                        "DEVMODE Office Laser", "WININI windows"}));
}

// The program binds the library's functions by ordinal when it is loaded: these eighteen.
TEST_F(KestraTest, TheProgramBindsItsEighteenLibraryOrdinals) {
    const char* folder = std::getenv("W16_MODULE_DIR");
    ASSERT_NE(folder, nullptr);
    auto image = ModuleImage::map(session(), std::filesystem::path(folder) / "KESTRA.EXE");
    ASSERT_TRUE(image.ok());
    // A set ignores repeats and order. The comparison below is exact, so an added binding fails
    // just as a lost one does.
    std::set<int> ordinals;
    const W16ModuleDefinition& definition = image.value()->definition();
    for (const W16Import* import = definition.imports_begin; import != definition.imports_end;
         ++import)
        if (std::string(import->module) == "QUILLMAR")
            ordinals.insert(import->ordinal);
    EXPECT_EQ(ordinals,
              (std::set<int>{2, 3, 5, 6, 7, 8, 10, 12, 15, 17, 18, 20, 23, 24, 25, 26, 29, 30}));
}

// The menu's items as "text id", pop-ups with their items in brackets, separators as "-".
std::string menu_tree(HMENU menu) {
    std::string out;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        char text[128] = {};
        // Read by position, because pop-ups and separators have no identifier of their own to find
        // them by.
        GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        UINT id = GetMenuItemID(menu, i);
        HMENU popup = GetSubMenu(menu, i);
        if (i)
            out += "; ";
        // Tested before the identifier is used, as GetMenuItemID() gives no usable one for a
        // pop-up. A pop-up without items comes out as "[]".
        if (popup)
            out += std::string(text) + " [" + menu_tree(popup) + "]";
        else if (!text[0] && id == 0)
            out += "-";
        else
            out += std::string(text) + " " + std::to_string(id);
    }
    return out;
}

// The command menu in the system menu, every item, identifier and pop-up in its place.
TEST_F(KestraTest, TheCommandMenuHoldsEveryCommandInItsPlace) {
    boot();
    // FALSE returns the menu as it stands; TRUE would reset it to the default one and drop the
    // program's commands.
    HMENU system = GetSystemMenu(kestra_window(), FALSE);
    ASSERT_NE(system, 0);
    std::string tree = menu_tree(system);
    // The state before any pop-up has been opened: the reroute item still reads xxxx: and both
    // printer lists are empty. The tests above see them with a port and printers once opened.
    const std::string commands =
        "-; "
        "? -> File\tCtrl-shift-F [Clipboard -> File 1050; Client -> File 1051; Screen -> File "
        "1054; Window -> File 1053; Rectangle -> File 1052]; "
        "? -> Clipboard\tCtrl-shift-K [?File -> Clipboard [Bitmap File -> Clipboard 1061; "
        "Metafile -> Clipboard 1062; Text File -> Clipboard 1060]; Window -> Clipboard\tAlt-Prtsc "
        "1046; Client -> Clipboard 1047; Rectangle -> Clipboard 1048; Screen -> "
        "Clipboard\tPrtsc 1049]; "
        "? -> Fax\tCtrl-shift-X [Clipboard -> Fax 1055; Client -> Fax 1056; Screen -> Fax 1059; "
        "Window -> Fax 1058; Rectangle -> Fax 1057]; "
        "?File -> Printer [Bitmap File -> Printer 1065; Adjust Bitmap File -> Printer 1064; "
        "Metafile -> Printer 1063; Text File -> Printer 1066]; "
        "-; "
        "Clipboard -> Printer\tCtrl-shift-B 1026; Adjust Clipboard -> Printer 1044; "
        "Client area -> Printer\tCtrl-shift-C 1027; Screen area -> Printer\tCtrl-shift-S 1036; "
        "Adjust Screen -> Printer\tCtrl-shift-A 1025; Rectangle -> Printer\tCtrl-shift-R 1035; "
        "Adjust Rectangle -> Printer 1045; Window -> Printer\tCtrl-shift-W 1038; "
        "-; "
        "Help ...\tCtrl-shift-F1 1040; Hotkeys ...\tCtrl-shift-H 1030; About ... 1042; "
        "-; -; "
        "Printer Control Stuff [Clear Clipboard 1067; View Clipboard\tCtrl-shift-V 1037; -; "
        "Eject Page 1028; Printer Setup ... 1041; Printer Information ... 1068; "
        "Identify Fax Driver... []; Control Panel - Printers... 1070; -; "
        "Portrait Orientation\tCtrl-shift-P 1034; Landscape Orientation\tCtrl-shift-L 1033; -; "
        "-; Reroute Printer Output to xxxx: 1069; -; Change Default Printer... []]";
    // Guards the unsigned subtraction below, which would wrap around for a shorter tree. Only the
    // tail is compared, so the items in front, such as Restore, do not matter.
    ASSERT_GE(tree.size(), commands.size());
    EXPECT_EQ(tree.substr(tree.size() - commands.size()), commands) << tree;
}

} // namespace
} // namespace w16::testing
