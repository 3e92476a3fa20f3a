// X_Kestra in the default session: the session boots (Program Manager with its Startup group,
// Notepad, Kestra's icon), the uninstaller is started as a person would start it, and the tests
// read back the dialogs, Program Manager's groups and the files of drive C:.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kernel/global_heap.h"
#include "session/default_session.h"
#include "user/session_user.h"
#include "user/ui_automation.h"

namespace w16::testing {

inline constexpr const char* kCaption = "Kestra Uninstall";
inline constexpr const char* kInstallDir = "C:\\WINDOWS\\KESTRA";
inline constexpr const char* kUninstaller = "C:\\WINDOWS\\KESTRA\\X_KESTRA.EXE";
inline constexpr const char* kCopiedUninstaller = "C:\\WINDOWS\\X_KESTRA.EXE";
inline constexpr const char* kProgmanIni = "C:\\WINDOWS\\PROGMAN.INI";

class UninstallTest : public ::testing::Test {
public:
    UninstallTest() : automation(session::open_default_session()), user(automation->session()) {}

    Session& session() { return automation->session(); }
    std::filesystem::path host_path(const std::string& dos_path) const {
        std::string relative = dos_path.substr(3);
        for (char& c : relative)
            if (c == '\\')
                c = '/';
        return automation->directory() / "C" / relative;
    }

    void boot() {
        ASSERT_EQ(session::boot_session(*automation), "");
        settle();
    }
    void settle() { ASSERT_TRUE(automation->run_until_idle().idle); }

    void start(const std::string& command_line = kUninstaller) {
        ASSERT_GT(automation->start(command_line), 31);
        settle();
    }
    // The uninstaller copied out of the installation, so that the installation can be made to
    // hold exactly what a test wants.
    void copy_uninstaller_out() {
        auto program = automation->read_file(kUninstaller);
        ASSERT_TRUE(program);
        ASSERT_TRUE(automation->write_file(kCopiedUninstaller, *program).ok());
    }

    std::optional<user::automation::DialogView> dialog() {
        return user::automation::topmost_dialog(session());
    }
    void press(const std::string& button) {
        ASSERT_TRUE(user::automation::press_button(session(), button).ok()) << button;
        settle();
    }
    void type_path(const std::string& text) {
        ASSERT_TRUE(user::automation::type_into_field(session(), 101, text).ok());
        settle();
    }
    std::string path_field() {
        auto d = dialog();
        if (!d)
            return "<no dialog>";
        for (const auto& control : d->controls)
            if (control.id == 101)
                return control.text;
        return "<no field>";
    }

    // What shows once a message box is closed: nothing, or another copy's dialog.
    enum class Left { Nothing, Dialog };

    // The one message box that shows, as the program shows all of them, then its OK pressed.
    void expect_message_and_close(const std::string& text, Left left = Left::Nothing) {
        auto box = dialog();
        ASSERT_TRUE(box);
        ASSERT_TRUE(box->message_box);
        EXPECT_EQ(box->caption, kCaption);
        ASSERT_EQ(box->static_texts.size(), 1u);
        EXPECT_EQ(box->static_texts.front(), text);
        EXPECT_EQ(box->message_box_style, static_cast<UINT>(MB_OK)); // no icon, one button
        press("OK");
        auto after = dialog();
        EXPECT_EQ(after.has_value(), left == Left::Dialog);
        if (after) {
            EXPECT_FALSE(after->message_box);
        }
    }

    bool uninstaller_running() {
        for (const std::string& name : automation->task_names())
            if (name == "X_KESTRA")
                return true;
        return false;
    }

    // The names of the Startup group's items, as Program Manager keeps them.
    std::vector<std::string> startup_items() {
        std::vector<std::string> out;
        std::string count_text = "0";
        count_text += automation->profile_string(kProgmanIni, "Group2", "Count");
        int count = std::stoi(count_text);
        for (int i = 1; i <= count; ++i)
            out.push_back(
                automation->profile_string(kProgmanIni, "Group2", "Name" + std::to_string(i)));
        return out;
    }

    // The command blocks handed to Program Manager outlive the program that made them.
    size_t shared_blocks() {
        size_t count = 0;
        for (const GlobalBlockInfo& block : session().component<GlobalHeap>().blocks())
            if (block.attributes & GMEM_DDESHARE)
                ++count;
        return count;
    }

    std::unique_ptr<Automation> automation;
    user::SessionUser user;
};

} // namespace w16::testing
