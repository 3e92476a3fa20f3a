/*
 * Drives the printing dialogs from outside. A helper starts a task that stops inside a driver or
 * StartDoc call while its dialog is up; the test runs the session until idle, finds the topmost
 * dialog, presses its buttons and runs the session again so the task can finish. Results come back
 * through locals the task captures by reference, so they count only after that last run. The tests
 * then check what outlives the dialog: WIN.INI, job states and files.
 */
#include "kernel/program_start.h"
#include "print_fixture.h"
#include "user/ui_automation.h"

namespace w16::testing {
namespace {

namespace ui = user::automation;
using spooler::JobState;

// Runs the driver's setup dialog in a task and answers it as a person would.
short run_setup(Automation& automation, const char* choice, const char* button) {
    // Stays 0 until the driver returns, so a non-zero value in the failure message below means the
    // driver answered without showing a dialog.
    short answer = 0;
    start_inline_task(automation.session(), "SETUP", [&](uint16_t) {
        HINSTANCE driver = LoadLibrary("C:\\WINDOWS\\SYSTEM\\OFFLASER.DRV");
        auto mode = reinterpret_cast<LPFNDEVMODE>(GetProcAddress(driver, "ExtDeviceMode"));
        DEVMODE dm;
        char device[] = "Office Laser", port[] = "LPT1:";
        // DM_UPDATE without DM_COPY sends the result to the profile, not to dm. The null profile
        // name means WIN.INI, and the null input mode makes the driver start from its current
        // settings.
        answer = mode(0, driver, &dm, device, port, nullptr, nullptr, DM_PROMPT | DM_UPDATE);
        FreeLibrary(driver);
        return 0;
    });
    automation.run_until_idle();
    std::optional<ui::DialogView> dialog = ui::topmost_dialog(automation.session());
    EXPECT_TRUE(dialog) << "the driver answered " << answer;
    // EXPECT_TRUE does not leave the function, so the empty optional is caught here. -99 equals
    // neither IDOK nor IDCANCEL, and the caller's comparison fails too.
    if (!dialog)
        return -99;
    EXPECT_EQ(dialog->caption, "Office Laser on LPT1:");
    EXPECT_TRUE(ui::press_button(automation.session(), choice).ok());
    // The choice is handled in a turn of its own, before the button that closes the dialog.
    automation.run_until_idle();
    EXPECT_TRUE(ui::press_button(automation.session(), button).ok());
    automation.run_until_idle();
    EXPECT_FALSE(ui::topmost_dialog(automation.session()));
    return answer;
}

TEST_F(PrintTest, TheSetupDialogKeepsAChoiceOnOkOnly) {
    EXPECT_EQ(run_setup(automation(), "Landscape", "OK"), IDOK);
    // 2 is DMORIENT_LANDSCAPE.
    EXPECT_EQ(automation().profile_string("WIN.INI", "Office Laser,LPT1:", "Orientation"), "2");
    // The second run picks the other orientation, so a Cancel that saved would turn the 2 into a
    // 1.
    EXPECT_EQ(run_setup(automation(), "Portrait", "Cancel"), IDCANCEL);
    EXPECT_EQ(automation().profile_string("WIN.INI", "Office Laser,LPT1:", "Orientation"), "2");
    HDC dc = laser();
    // A new DC takes up the saved orientation: the upright page is 2400 by 3150 dots, so the
    // landscape one is 3150 wide.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 3150);
    DeleteDC(dc);
}

// The setup dialog is modal to the window the caller names: that window is disabled while the
// dialog is up, owns it, and is enabled again when it closes.
TEST_F(PrintTest, TheSetupDialogIsModalToTheCallersWindow) {
    HWND owner = 0;
    short answer = 0;
    // Starts FALSE, so only the task's own check after the dialog can make it true.
    BOOL enabled_after = FALSE;
    start_inline_task(automation().session(), "SETUP", [&](uint16_t instance) {
        owner = CreateWindow("STATIC", "Owner", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, 0, 0,
                             instance, nullptr);
        HINSTANCE driver = LoadLibrary("C:\\WINDOWS\\SYSTEM\\OFFLASER.DRV");
        auto mode = reinterpret_cast<LPFNDEVMODE>(GetProcAddress(driver, "ExtDeviceMode"));
        DEVMODE dm;
        char device[] = "Office Laser", port[] = "LPT1:";
        // DM_COPY in place of DM_UPDATE: the result goes to dm and WIN.INI is not asked to change.
        answer = mode(owner, driver, &dm, device, port, nullptr, nullptr, DM_PROMPT | DM_COPY);
        FreeLibrary(driver);
        // Asked in the task right after the driver returns, because the next step destroys the
        // window.
        enabled_after = IsWindowEnabled(owner);
        DestroyWindow(owner);
        return 0;
    });
    automation().run_until_idle();
    ASSERT_NE(owner, 0);
    std::optional<ui::DialogView> dialog = ui::topmost_dialog(automation().session());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(GetWindow(dialog->window, GW_OWNER), owner);
    EXPECT_FALSE(IsWindowEnabled(owner));
    EXPECT_TRUE(ui::press_button(automation().session(), "OK").ok());
    automation().run_until_idle();
    EXPECT_EQ(answer, IDOK);
    EXPECT_TRUE(enabled_after);
    EXPECT_FALSE(ui::topmost_dialog(automation().session()));
}

// A job printed to FILE: asks for the file in the Print To File dialog.
short print_to_file(Automation& automation, const char* file, const char* button) {
    short started = 0;
    start_inline_task(automation.session(), "PRINTER", [&](uint16_t) {
        HDC dc = CreateDC("OFFLASER", "Office Laser", "FILE:", nullptr);
        DOCINFO info{10, "Filed", nullptr};
        started = StartDoc(dc, &info);
        // After Cancel, StartDoc answers a negative code: nothing is drawn or ended, but the DC is
        // still deleted.
        if (started > 0) {
            PatBlt(dc, 0, 0, 300, 300, BLACKNESS);
            EndPage(dc);
            EndDoc(dc);
        }
        DeleteDC(dc);
        return 0;
    });
    automation.run_until_idle();
    std::optional<ui::DialogView> dialog = ui::topmost_dialog(automation.session());
    EXPECT_TRUE(dialog);
    if (!dialog)
        return -99;
    EXPECT_EQ(dialog->caption, "Print To File");
    if (file) {
        EXPECT_TRUE(ui::type_into_field(automation.session(), 100, file).ok());
    }
    automation.run_until_idle();
    EXPECT_TRUE(ui::press_button(automation.session(), button).ok());
    automation.run_until_idle();
    return started;
}

TEST_F(PrintTest, AFileJobWritesWhereTheDialogSaysAndACancelPrintsNothing) {
    EXPECT_GT(print_to_file(automation(), "C:\\OUT.PRN", "OK"), 0);
    EXPECT_EQ(job(1).state, JobState::Printed);
    EXPECT_EQ(job(1).port, "FILE:");
    std::optional<std::string> bytes = automation().read_file("C:\\OUT.PRN");
    ASSERT_TRUE(bytes);
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(bytes->rfind("%PDF-1.4", 0), 0u);

    EXPECT_EQ(print_to_file(automation(), "C:\\NOT.PRN", "Cancel"), SP_USERABORT);
    // The cancelled dialog still used up job number 2; the job stays in the list as failed.
    EXPECT_EQ(job(2).state, JobState::Failed);
    EXPECT_FALSE(automation().file_exists("C:\\NOT.PRN"));
    EXPECT_TRUE(std::filesystem::is_empty(automation().directory() / "spool"));

    // A file in a directory that is not there fails the job, says so, and leaves nothing
    // anywhere.
    EXPECT_GT(print_to_file(automation(), "C:\\NODIR\\OUT.PRN", "OK"), 0);
    // StartDoc accepted the name, so the bad folder shows up as a message box and not in the
    // return value.
    std::optional<ui::DialogView> said = ui::topmost_dialog(automation().session());
    ASSERT_TRUE(said && said->message_box);
    EXPECT_EQ(said->caption, "Spooler");
    ASSERT_EQ(said->static_texts.size(), 1u);
    EXPECT_EQ(said->static_texts[0],
              "The print job cannot be written to C:\\NODIR\\OUT.PRN: the "
              "drive or folder does not exist. Check the name and print again.");
    // The box must be gone before the next print_to_file, which takes the topmost dialog for its
    // own.
    EXPECT_TRUE(ui::press_button(automation().session(), "OK").ok());
    automation().run_until_idle();
    EXPECT_EQ(job(3).state, JobState::Failed);
    EXPECT_FALSE(automation().file_exists("C:\\NODIR\\OUT.PRN"));
    EXPECT_TRUE(std::filesystem::is_empty(automation().directory() / "spool"));
    // A name that climbs above the root stays on its drive.
    EXPECT_GT(print_to_file(automation(), "C:\\..\\..\\UP.PRN", "OK"), 0);
    EXPECT_EQ(job(4).state, JobState::Printed);
    // Both parent steps are dropped at the root, which leaves C:\UP.PRN. The two checks after this
    // look at the host's folders, where a path joined without that rule could land.
    EXPECT_TRUE(automation().file_exists("C:\\UP.PRN"));
    EXPECT_FALSE(std::filesystem::exists(automation().directory().parent_path() / "UP.PRN"));
    EXPECT_FALSE(std::filesystem::exists(automation().directory() / "UP.PRN"));
}

} // namespace
} // namespace w16::testing
