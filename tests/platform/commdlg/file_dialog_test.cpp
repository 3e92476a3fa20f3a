/*
 * Tests the Open and Save As common dialogs by playing both the program and its user inside one
 * automated session. A test starts a small program task with call(), which fills an OPENFILENAME
 * and blocks in the dialog function while the test goes on. The test then reads the dialog's
 * controls, types, presses buttons and answers message boxes, letting the session run until idle
 * after a press so that its effect can be read. What the program saw lands in the shared members
 * m_call, ofn, file and title, which hold a result once m_call.done is true. A dialog has to be
 * ended before its test returns, because the fixture finally compares live handles and open
 * dialogs with the state it started from.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <commdlg.h>
#include <direct.h>
#include <dos.h>
#include <windows.h>

#include "commdlg/file_dialog_state.h"
#include "commdlg/file_dialog_template.h"
#include "gdi/gdi_object.h"
#include "kernel/drive_map.h"
#include "kernel/file_system.h"
#include "kernel/program_start.h"
#include "session/automation.h"
#include "user/input_queue.h"
#include "user/ui_automation.h"

namespace w16::testing {
namespace {

namespace ui = user::automation;

// Pairs of description and pattern, each ended by a zero. The literal's own terminator adds the
// empty string that ends the list. Filter indexes count from 1, so 1 is *.BMP, 2 is *.TXT and 3 is
// *.*.
constexpr char kFilters[] = "Bitmap File (*.BMP)\0*.BMP\0"
                            "Text File (*.TXT)\0*.TXT\0"
                            "All Files (*.*)\0*.*\0";

enum class Kind { Open, Save };

// What the program's call saw once the dialog ended.
struct Call {
    bool done = false;
    // Neither TRUE nor FALSE, so a call that has not returned cannot pass for one that did.
    BOOL answer = -1;
    DWORD error = 0;
    std::string cwd;
};

class FileDialogTest : public ::testing::Test {
protected:
    // The files come first and the handle counts last, so TearDown compares with a session that is
    // already set up and has shown no dialog.
    FileDialogTest() : m_automation(description()) {
        // Made directly in the host folder behind drive C; one nested path creates both of its
        // levels.
        for (const char* dir : {"WINDOWS/SYSTEM", "DATA/OLD"})
            std::filesystem::create_directories(m_automation.directory() / "C" / dir);
        for (const char* name :
             {"C:\\WINDOWS\\SHOT.BMP", "C:\\WINDOWS\\B.BMP", "C:\\WINDOWS\\A.TXT",
              "C:\\WINDOWS\\README.TXT", "C:\\WINDOWS\\SYSTEM\\S.TXT", "C:\\DATA\\NOTE.TXT",
              "C:\\DATA\\OLD\\X.TXT"})
            EXPECT_TRUE(m_automation.write_file(name, "old").ok()) << name;
        m_windows = m_automation.live_handles(HandleKind::Window);
        m_blocks = m_automation.live_handles(HandleKind::GlobalMemory);
    }

    // Static because it runs in the constructor's initializer list, before m_automation exists.
    static SessionDescription description() {
        SessionDescription d;
        d.install = false;
        return d;
    }

    // Once the test's calls are over, nothing of the dialogs is left: no window, block, lock,
    // context or GDI object, and no dialog the session still counts as open.
    void TearDown() override {
        // Lets a task that is still finishing release what it holds before anything is counted.
        m_automation.run_until_idle();
        EXPECT_FALSE(ui::topmost_dialog(session()));
        EXPECT_TRUE(m_automation.task_names().empty());
        // Windows and global blocks are compared with the counts from the constructor, as the
        // session may own some itself; the checks for contexts, locks and GDI objects expect zero.
        EXPECT_EQ(m_automation.live_handles(HandleKind::Window), m_windows);
        EXPECT_EQ(m_automation.live_handles(HandleKind::GlobalMemory), m_blocks);
        EXPECT_EQ(m_automation.live_handles(HandleKind::DeviceContext), 0u);
        EXPECT_EQ(m_automation.locked_global_blocks(), 0u);
        for (HandleKind kind : {HandleKind::Pen, HandleKind::Brush, HandleKind::Font,
                                HandleKind::Bitmap, HandleKind::Region})
            EXPECT_EQ(gdi::count_live_objects(session(), kind), 0u) << to_string(kind);
        EXPECT_EQ(session().component<commdlg::FileDialogState>().open_count(), 0u);
    }

    Session& session() { return m_automation.session(); }

    // A program that fills the record and calls the dialog; `before` runs first in its task.
    void call(Kind kind, DWORD flags, DWORD filter, const char* extension,
              std::function<void()> before = {}) {
        // Fresh results allow several calls in one test. The file and title buffers and m_after
        // are not reset: a name already in file is what the next dialog is given to start from.
        m_call = Call{};
        ofn = OPENFILENAME{};
        ofn.lStructSize = sizeof ofn;
        ofn.lpstrFilter = kFilters;
        ofn.nFilterIndex = filter;
        ofn.lpstrFile = file;
        // One less than the size of file, so the array's last byte lies outside the room the
        // dialog is told it has.
        ofn.nMaxFile = 127;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        ofn.lpstrDefExt = extension;
        ofn.Flags = flags;
        // The task outlives this function while the dialog is open, so kind and before are
        // captured by value and the record and its buffers are members.
        start_inline_task(session(), "APP", [this, kind, before](uint16_t) {
            // Runs after the record is filled, so a test can override or spoil single fields here,
            // from inside the program's own task.
            if (before)
                before();
            // Blocks this task until the dialog ends; the lines below therefore see the state
            // right after its return.
            m_call.answer = kind == Kind::Open ? GetOpenFileName(&ofn) : GetSaveFileName(&ofn);
            m_call.error = CommDlgExtendedError();
            char cwd[128] = {};
            _getcwd(cwd, sizeof cwd);
            m_call.cwd = cwd;
            // Looked up when the dialog has returned, so a test may still set m_after while the
            // dialog is open.
            if (m_after)
                m_after();
            // Set last, so a true value means that the answer, error, directory and m_after are
            // all finished.
            m_call.done = true;
            return 0;
        });
        // Comes back either with the dialog open and waiting, or with done already set when the
        // record was refused.
        m_automation.run_until_idle();
    }

    // Asked anew on each use, since a message box may have come up meanwhile. While one is on top,
    // control(), text() and items() look at the box and not at the file dialog.
    std::optional<ui::DialogView> dialog() { return ui::topmost_dialog(session()); }

    // Gives 0 both without a dialog and when the dialog has no control with this id.
    HWND control(uint16_t id) {
        auto view = dialog();
        if (!view)
            return 0;
        for (const ui::ControlView& c : view->controls)
            if (c.id == id)
                return c.window;
        return 0;
    }
    std::string text(uint16_t id) {
        char buffer[256] = {};
        GetWindowText(control(id), buffer, sizeof buffer);
        return buffer;
    }
    std::vector<std::string> items(uint16_t id) {
        HWND list = control(id);
        // Combo boxes and list boxes use different message numbers for the same question, so the
        // two combo ids are told apart here; any other id is taken for a list box.
        bool combo = id == cmb1 || id == cmb2;
        std::vector<std::string> out;
        LRESULT count = SendMessage(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
        // An error count is negative, so the loop does not run and the result is empty.
        for (int i = 0; i < count; ++i) {
            char buffer[256] = {};
            SendMessage(list, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i),
                        reinterpret_cast<LPARAM>(buffer));
            out.push_back(buffer);
        }
        return out;
    }

    // The tests type over earlier text without clearing it, so they count on the field's content
    // being replaced. In this helper and the next two, a failed ASSERT leaves the helper but not
    // the test that called it.
    void type(const std::string& text) {
        ASSERT_TRUE(ui::type_into_field(session(), edt1, text).ok());
    }
    void press(const std::string& button) {
        ASSERT_TRUE(ui::press_button(session(), button).ok()) << button;
        // Lets the session handle the press, so a message box, a new listing or the program's
        // result is there when this returns.
        m_automation.run_until_idle();
    }
    // Selecting the same item twice, with no run of the session in between, makes the double
    // click.
    void double_click(uint16_t id, const std::string& item) {
        ASSERT_TRUE(ui::select_list_item(session(), id, item).ok()) << item;
        ASSERT_TRUE(ui::select_list_item(session(), id, item).ok()) << item;
        m_automation.run_until_idle();
    }
    // The message box now on top: its text, after which `answer` is pressed.
    std::string answer_box(const std::string& answer) {
        auto box = dialog();
        EXPECT_TRUE(box && box->message_box);
        // EXPECT_TRUE records a failure and goes on, so this check keeps an empty view from being
        // read. An ASSERT cannot be used in a function that returns a value.
        if (!box || !box->message_box)
            return {};
        std::string all;
        // The separator keeps a searched phrase from matching across two separate texts of the
        // box.
        for (const std::string& line : box->static_texts)
            all += line + "|";
        press(answer);
        return all;
    }

    Automation m_automation;
    size_t m_windows = 0;
    size_t m_blocks = 0;
    Call m_call;
    std::function<void()> m_after; // runs in the program's task once the dialog returned
    OPENFILENAME ofn{};
    char file[128] = {};
    char title[16] = {};
};

TEST_F(FileDialogTest, OpensInTheCurrentDirectoryAndListsTheChosenFilter) {
    // Tests that set no directory expect C:\WINDOWS, so the program starts there. Going to DATA
    // first makes the second step a real change of directory.
    call(Kind::Open, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, 2, "TXT", [] {
        _chdir("C:\\DATA");
        _chdir("C:\\WINDOWS");
    });
    auto view = dialog();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->caption, "Open");
    // The dialog shows paths and names in lower case, while the path returned in file is in upper
    // case.
    EXPECT_EQ(text(stc1), "c:\\windows");
    EXPECT_EQ(text(edt1), "*.txt") << "the field starts from the chosen filter";
    EXPECT_EQ(items(lst1), (std::vector<std::string>{"a.txt", "readme.txt"}));
    // The root, then the path down to the current directory, then its subdirectories. DATA, a
    // sibling of WINDOWS, is not listed.
    EXPECT_EQ(items(lst2), (std::vector<std::string>{"c:\\", "windows", "system"}));
    EXPECT_EQ(items(cmb1), (std::vector<std::string>{"Bitmap File (*.BMP)", "Text File (*.TXT)",
                                                     "All Files (*.*)"}));
    EXPECT_EQ(text(cmb1), "Text File (*.TXT)");
    EXPECT_EQ(text(cmb2), "c:");

    ASSERT_TRUE(ui::select_list_item(session(), cmb1, "Bitmap File (*.BMP)").ok());
    m_automation.run_until_idle();
    EXPECT_EQ(items(lst1), (std::vector<std::string>{"b.bmp", "shot.bmp"}));

    // A pattern typed in the field lists it, several at once with semicolons.
    type("*.TXT;s*.*");
    press("OK");
    // One sorted list for both patterns: *.TXT gives a.txt and readme.txt, s*.* adds shot.bmp. The
    // SYSTEM directory also fits s*.* but belongs in the directories list.
    EXPECT_EQ(items(lst1), (std::vector<std::string>{"a.txt", "readme.txt", "shot.bmp"}));
    EXPECT_EQ(text(edt1), "*.txt;s*.*");
    // A path ending in a pattern moves to that directory and lists it there, without ending the
    // dialog.
    type("system\\*.txt");
    press("OK");
    EXPECT_EQ(text(stc1), "c:\\windows\\system");
    EXPECT_EQ(items(lst1), (std::vector<std::string>{"s.txt"}));

    // Choosing a file puts its name in the field; OK returns it with the filter last chosen.
    ASSERT_TRUE(ui::select_list_item(session(), lst1, "s.txt").ok());
    EXPECT_EQ(text(edt1), "s.txt");
    press("OK");
    ASSERT_TRUE(m_call.done);
    EXPECT_EQ(m_call.answer, TRUE);
    EXPECT_STREQ(file, "C:\\WINDOWS\\SYSTEM\\S.TXT");
    // The call began with 2 and the combo box was set to the first filter; the patterns typed
    // later do not alter the index.
    EXPECT_EQ(ofn.nFilterIndex, 1u);
    EXPECT_EQ(m_call.cwd, "C:\\WINDOWS\\SYSTEM") << "the user moved to another directory";
}

TEST_F(FileDialogTest, AFilterIndexOutOfRangeListsTheFirstFilter) {
    call(Kind::Open, 0, 9, nullptr);
    EXPECT_EQ(text(cmb1), "Bitmap File (*.BMP)");
    EXPECT_EQ(items(lst1), (std::vector<std::string>{"b.bmp", "shot.bmp"}));
    press("Cancel");
}

TEST_F(FileDialogTest, ANameWithoutExtensionTakesTheDefaultOneAndReplacesWithoutAsking) {
    call(Kind::Save, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOTESTFILECREATE, 1, "BMP");
    auto view = dialog();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->caption, "Save As");
    for (const ui::ControlView& c : view->controls)
        EXPECT_NE(c.id, chx1) << "no Read Only box with OFN_HIDEREADONLY";
    type("shot");
    press("OK");
    ASSERT_TRUE(m_call.done) << "an existing file is replaced without a question";
    EXPECT_EQ(m_call.answer, TRUE);
    EXPECT_STREQ(file, "C:\\WINDOWS\\SHOT.BMP");
    // Offsets count from zero: "C:\WINDOWS\" takes 11 characters, so the name starts at 11, and
    // "SHOT." takes 5 more, so the extension starts at 16.
    EXPECT_EQ(ofn.nFileOffset, 11u);
    EXPECT_EQ(ofn.nFileExtension, 16u);
    EXPECT_STREQ(title, "SHOT.BMP");
    EXPECT_EQ(ofn.Flags & OFN_EXTENSIONDIFFERENT, 0u);
    EXPECT_EQ(m_call.cwd, "C:\\WINDOWS");
    EXPECT_EQ(m_automation.read_file("C:\\WINDOWS\\SHOT.BMP"), "old")
        << "the dialog writes nothing";
}

TEST_F(FileDialogTest, OffsetsAndExtensionFlagFollowTheNameTyped) {
    struct Case {
        const char* typed;
        const char* path;
        UINT offset;
        UINT extension;
        bool different;
    };
    // The names are cut to eight and three characters: "Note.Text" becomes NOTE.TEX and
    // "longfilename.b" becomes LONGFILE.B. In the last case "C:\DATA\OLD\" is 12 long and
    // "LONGFILE." 9, which gives 12 and 21. The flag is expected when the extension differs from
    // the default BMP.
    for (const Case& c :
         {Case{"new", "C:\\WINDOWS\\NEW.BMP", 11, 15, false},
          Case{"Note.Text", "C:\\WINDOWS\\NOTE.TEX", 11, 16, true},
          Case{"c:\\data\\old\\longfilename.b", "C:\\DATA\\OLD\\LONGFILE.B", 12, 21, true}}) {
        // Without OFN_NOTESTFILECREATE the dialog tries out the name on the disk, which is why the
        // loop ends by checking that no file is left.
        call(Kind::Save, OFN_HIDEREADONLY, 1, "BMP");
        type(c.typed);
        press("OK");
        ASSERT_TRUE(m_call.done) << c.typed;
        EXPECT_STREQ(file, c.path);
        EXPECT_EQ(ofn.nFileOffset, c.offset) << c.typed;
        EXPECT_EQ(ofn.nFileExtension, c.extension) << c.typed;
        EXPECT_EQ((ofn.Flags & OFN_EXTENSIONDIFFERENT) != 0, c.different) << c.typed;
        EXPECT_FALSE(m_automation.file_exists(c.path)) << "the test file is removed again";
    }
}

TEST_F(FileDialogTest, OverwritePromptAsksBeforeReplacing) {
    call(Kind::Save, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, 1, "BMP");
    type("shot");
    press("OK");
    EXPECT_NE(answer_box("No").find("c:\\windows\\shot.bmp already exists."), std::string::npos);
    EXPECT_FALSE(m_call.done);
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->caption, "Save As");
    // Answering No kept the typed name in the field, so pressing OK again brings the same
    // question.
    press("OK");
    answer_box("Yes");
    ASSERT_TRUE(m_call.done);
    EXPECT_EQ(m_call.answer, TRUE);
    EXPECT_STREQ(file, "C:\\WINDOWS\\SHOT.BMP");
}

TEST_F(FileDialogTest, FileMustExistRefusesAMissingFileAndStaysOpen) {
    call(Kind::Open, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST, 2, "TXT");
    type("missing");
    press("OK");
    std::string message = answer_box("OK");
    // The message names the full path with the default extension already added to "missing".
    EXPECT_NE(message.find("c:\\windows\\missing.txt"), std::string::npos) << message;
    EXPECT_NE(message.find("File not found."), std::string::npos) << message;
    EXPECT_FALSE(m_call.done);
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->caption, "Open");

    // A missing directory gets its own message, different from that for a missing file.
    type("nodir\\a.txt");
    press("OK");
    message = answer_box("OK");
    EXPECT_NE(message.find("Path not found."), std::string::npos) << message;

    type("q:a.txt");
    press("OK");
    message = answer_box("OK");
    EXPECT_NE(message.find("drive is not valid"), std::string::npos) << message;

    // The three refusals left the dialog in c:\windows with its listing, so the file can still be
    // picked there.
    double_click(lst1, "a.txt");
    ASSERT_TRUE(m_call.done) << "a double click chooses the file";
    EXPECT_STREQ(file, "C:\\WINDOWS\\A.TXT");
    EXPECT_EQ(ofn.nFileOffset, 11u);
    EXPECT_EQ(ofn.nFileExtension, 13u);
}

TEST_F(FileDialogTest, CancelReturnsFalseAndChangesNothing) {
    // call() leaves file alone, so this name reaches the dialog and fills the field in place of
    // the filter's pattern.
    std::strcpy(file, "keep.txt");
    call(Kind::Open, 0, 2, "TXT");
    EXPECT_EQ(text(edt1), "keep.txt");
    double_click(lst2, "c:\\");
    EXPECT_EQ(text(stc1), "c:\\");
    press("Cancel");
    ASSERT_TRUE(m_call.done);
    EXPECT_EQ(m_call.answer, FALSE);
    // A zero error is how a program tells Cancel from a failure, since both return FALSE.
    EXPECT_EQ(m_call.error, 0u);
    EXPECT_STREQ(file, "keep.txt");
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    EXPECT_EQ(ofn.nFileOffset, 0u);
    // The move to the root inside the dialog is undone by Cancel.
    EXPECT_EQ(m_call.cwd, "C:\\WINDOWS");
}

TEST_F(FileDialogTest, DirectoriesAreEnteredByNameAndByDoubleClick) {
    // Both passes take the same walk and differ in the directory the program is left in. The
    // second expects C:\WINDOWS, so its task must start there although the first ended in C:\DATA.
    for (DWORD flags : {DWORD{0}, DWORD{OFN_NOCHANGEDIR}}) {
        call(Kind::Open, OFN_FILEMUSTEXIST | flags, 2, "TXT",
             [this] { ofn.lpstrTitle = "Pick a Text"; });
        ASSERT_TRUE(dialog());
        EXPECT_EQ(dialog()->caption, "Pick a Text");
        // The text names a directory, so OK enters it and the dialog stays open.
        type("..\\data");
        press("OK");
        EXPECT_EQ(text(stc1), "c:\\data");
        EXPECT_EQ(items(lst2), (std::vector<std::string>{"c:\\", "data", "old"}));
        EXPECT_EQ(items(lst1), (std::vector<std::string>{"note.txt"}));
        double_click(lst2, "old");
        EXPECT_EQ(text(stc1), "c:\\data\\old");
        // The list also holds the parents of the current directory, so a double click can lead
        // back up.
        double_click(lst2, "data");
        EXPECT_EQ(text(stc1), "c:\\data");
        // Enter in the field is OK.
        type("note");
        // Press and release are only queued here; they take effect when the session runs below.
        user::InputQueue::of(session()).push_key(VK_RETURN, true);
        user::InputQueue::of(session()).push_key(VK_RETURN, false);
        m_automation.run_until_idle();
        ASSERT_TRUE(m_call.done);
        EXPECT_STREQ(file, "C:\\DATA\\NOTE.TXT");
        EXPECT_EQ(m_call.cwd, flags ? "C:\\WINDOWS" : "C:\\DATA");
    }
}

TEST_F(FileDialogTest, TheReturnedPathNeverLeavesTheDrive) {
    call(Kind::Save, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, 1, "TXT");
    // C:\WINDOWS has one level to climb; the steps beyond the root are dropped.
    type("..\\..\\..\\..");
    press("OK");
    EXPECT_EQ(text(stc1), "c:\\");
    EXPECT_EQ(items(lst2).front(), "c:\\");
    // Already at the root, so both steps up have no effect and "up" becomes C:\UP.TXT, whose name
    // starts at offset 3.
    type("..\\..\\up");
    press("OK");
    ASSERT_TRUE(m_call.done);
    EXPECT_STREQ(file, "C:\\UP.TXT");
    EXPECT_EQ(ofn.nFileOffset, 3u);
    EXPECT_EQ(m_call.cwd, "C:\\");
}

TEST_F(FileDialogTest, AnotherDriveIsChosenFromTheDrivesList) {
    std::filesystem::path folder = m_automation.directory() / "D";
    std::filesystem::create_directories(folder / "WORK");
    // Has to come before the call, so that the drive is there when the dialog fills its drives
    // list.
    ASSERT_TRUE(session().component<FileSystem>().drives().map_drive('D', folder).ok());
    ASSERT_TRUE(m_automation.write_file("D:\\WORK\\D.TXT", "d").ok());
    call(Kind::Open, OFN_FILEMUSTEXIST, 3, nullptr);
    EXPECT_EQ(items(cmb2), (std::vector<std::string>{"c:", "d:"}));
    ASSERT_TRUE(ui::select_list_item(session(), cmb2, "d:").ok());
    m_automation.run_until_idle();
    EXPECT_EQ(text(stc1), "d:\\");
    double_click(lst2, "work");
    double_click(lst1, "d.txt");
    ASSERT_TRUE(m_call.done);
    EXPECT_STREQ(file, "D:\\WORK\\D.TXT");
    EXPECT_EQ(m_call.cwd, "D:\\WORK");
}

TEST_F(FileDialogTest, APathLongerThanTheBufferIsRefusedWithItsSize) {
    // Too small for C:\WINDOWS\SHOT.BMP, which has 19 characters and needs 20 bytes with its
    // terminator.
    call(Kind::Save, OFN_HIDEREADONLY, 1, "BMP", [this] { ofn.nMaxFile = 12; });
    type("shot");
    press("OK");
    ASSERT_TRUE(m_call.done);
    EXPECT_EQ(m_call.answer, FALSE);
    EXPECT_EQ(m_call.error, static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    WORD needed = 0;
    // On this error the first two bytes of the buffer hold the needed size instead of a path, here
    // 20. Copying them avoids reading a char array through a WORD pointer.
    std::memcpy(&needed, file, sizeof needed);
    EXPECT_EQ(needed, 20u);
}

TEST_F(FileDialogTest, ABadRecordIsRefusedWithoutADialog) {
    struct Case {
        const char* what;
        std::function<void(OPENFILENAME&)> spoil;
        DWORD error;
    };
    // Each entry spoils an otherwise usable record. call() has zeroed the fields that go with the
    // hook and template flags, so setting a flag alone makes its field the missing one.
    const Case cases[] = {
        {"size", [](OPENFILENAME& o) { o.lStructSize = 10; }, CDERR_STRUCTSIZE},
        {"no buffer", [](OPENFILENAME& o) { o.lpstrFile = nullptr; }, CDERR_INITIALIZATION},
        {"no hook", [](OPENFILENAME& o) { o.Flags |= OFN_ENABLEHOOK; }, CDERR_NOHOOK},
        {"no instance", [](OPENFILENAME& o) { o.Flags |= OFN_ENABLETEMPLATE; }, CDERR_NOHINSTANCE},
        {"no template", [](OPENFILENAME& o) { o.Flags |= OFN_ENABLETEMPLATEHANDLE; },
         CDERR_NOTEMPLATE},
        {"a program template that is not there",
         [](OPENFILENAME& o) {
             // A valid instance is given so that the search for the template is what fails, unlike
             // in the "no instance" case.
             o.Flags |= OFN_ENABLETEMPLATE;
             o.hInstance = static_cast<HINSTANCE>(current_instance());
             o.lpTemplateName = "NOSUCH";
         },
         CDERR_FINDRESFAILURE},
        {"an owner that is no window", [](OPENFILENAME& o) { o.hwndOwner = 0x7777; },
         CDERR_DIALOGFAILURE},
    };
    for (const Case& c : cases) {
        // Capturing the case by reference relies on the task ending within call(), which the check
        // for done confirms.
        call(Kind::Open, 0, 1, nullptr, [this, &c] { c.spoil(ofn); });
        ASSERT_TRUE(m_call.done) << c.what;
        EXPECT_EQ(m_call.answer, FALSE) << c.what;
        EXPECT_EQ(m_call.error, c.error) << c.what;
    }
}

TEST_F(FileDialogTest, TheFlagsThatAskOrRefuseBeforeTheNameIsTaken) {
    // Read Only: the box shows the flag and gives it back as the user left it.
    call(Kind::Open, OFN_READONLY | OFN_NOREADONLYRETURN, 2, "TXT",
         [] { _dos_setfileattr("C:\\WINDOWS\\README.TXT", _A_RDONLY); });
    auto view = dialog();
    ASSERT_TRUE(view);
    bool checked = false;
    for (const ui::ControlView& c : view->controls)
        checked |= c.id == chx1 && c.checked;
    EXPECT_TRUE(checked);
    // The program marked README.TXT as read-only before the dialog opened, so OFN_NOREADONLYRETURN
    // refuses it.
    type("readme");
    press("OK");
    EXPECT_NE(answer_box("OK").find("read-only"), std::string::npos);
    // The box started checked, so this press clears it and the flag is expected to be gone from
    // the record.
    press("Read Only");
    type("a");
    press("OK");
    ASSERT_TRUE(m_call.done);
    EXPECT_STREQ(file, "C:\\WINDOWS\\A.TXT");
    EXPECT_EQ(ofn.Flags & OFN_READONLY, 0u);

    // A name that does not exist is asked about with OFN_CREATEPROMPT.
    call(Kind::Open, OFN_HIDEREADONLY | OFN_CREATEPROMPT, 2, "TXT");
    type("fresh");
    press("OK");
    EXPECT_NE(answer_box("No").find("Do you want to create it?"), std::string::npos);
    EXPECT_FALSE(m_call.done);
    press("OK");
    answer_box("Yes");
    ASSERT_TRUE(m_call.done);
    EXPECT_STREQ(file, "C:\\WINDOWS\\FRESH.TXT");
    // Yes only lets the name through; creating the file is left to the program.
    EXPECT_FALSE(m_automation.file_exists("C:\\WINDOWS\\FRESH.TXT"));

    // Save As tries the new name unless OFN_NOTESTFILECREATE; a name that cannot be created
    // keeps the dialog open.
    call(Kind::Save, OFN_HIDEREADONLY, 2, "TXT");
    type("report");
    // Set once the dialog is open and the name typed, so the failure hits the dialog's try of the
    // file. It covers one operation, so the second OK succeeds.
    m_automation.fail_file_operations(1, DosError::WriteFault);
    press("OK");
    EXPECT_NE(answer_box("OK").find("cannot be created"), std::string::npos);
    EXPECT_FALSE(m_call.done);
    press("OK");
    ASSERT_TRUE(m_call.done);
    EXPECT_STREQ(file, "C:\\WINDOWS\\REPORT.TXT");
    EXPECT_FALSE(m_automation.file_exists("C:\\WINDOWS\\REPORT.TXT"));
}

TEST_F(FileDialogTest, SeveralNamesComeBackAfterTheirDirectory) {
    call(Kind::Open, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, 2, "TXT", [] { _chdir("\\DATA"); });
    type("note.txt old.txt");
    press("OK");
    // One missing name refuses the whole selection, although note.txt exists.
    EXPECT_NE(answer_box("OK").find("c:\\data\\old.txt"), std::string::npos);
    // With several names, a path in front of one of them is refused; the directory has to be
    // changed in the dialog first.
    type("..\\windows\\a.txt readme.txt");
    press("OK");
    EXPECT_NE(answer_box("OK").find("not valid"), std::string::npos);
    double_click(lst2, "c:\\");
    double_click(lst2, "windows");
    type("a.txt  readme.txt");
    press("OK");
    ASSERT_TRUE(m_call.done);
    // Directory and names are separated by single spaces, even though two were typed. "C:\WINDOWS"
    // takes 10 characters and the space one, so the first name starts at 11 and its extension at
    // 13.
    EXPECT_STREQ(file, "C:\\WINDOWS A.TXT README.TXT");
    EXPECT_EQ(ofn.nFileOffset, 11u);
    EXPECT_EQ(ofn.nFileExtension, 13u);
}

TEST_F(FileDialogTest, NoValidateTakesANameDosWouldRefuseInTheDirectoryShown) {
    call(Kind::Save, OFN_HIDEREADONLY | OFN_NOVALIDATE | OFN_NOTESTFILECREATE, 2, nullptr);
    // DOS does not allow a plus sign in a name, but the check is off. The steps up are still
    // resolved and stop at the root.
    type("..\\..\\a+b.txt");
    press("OK");
    ASSERT_TRUE(m_call.done);
    EXPECT_EQ(m_call.answer, TRUE);
    EXPECT_STREQ(file, "C:\\A+B.TXT");
    EXPECT_EQ(ofn.nFileOffset, 3u);
}

// A hook that sees the record first, and keeps the first OK from the dialog.
struct HookLog {
    LPARAM init = 0;
    int oks = 0;
};
// A hook is a plain function without a context argument, so its log has to be global; the test
// clears it before use.
HookLog g_hook;
// A nonzero return marks the message as handled and keeps it from the dialog's own procedure, so
// the first OK is lost and the second goes through.
UINT hook(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG)
        g_hook.init = lParam;
    if (message == WM_COMMAND && wParam == IDOK)
        return ++g_hook.oks == 1 ? TRUE : FALSE;
    return FALSE;
}

TEST_F(FileDialogTest, AHookAndAProgramsTemplateShapeTheDialog) {
    g_hook = {};
    std::vector<uint8_t> bytes =
        commdlg::file_dialog_template(commdlg::FileDialogKind::Open, OFN_HIDEREADONLY, "Pick");
    call(Kind::Open, OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE, 2, "TXT", [this, &bytes] {
        ofn.lpfnHook = hook;
        // With OFN_ENABLETEMPLATEHANDLE this field carries a global memory handle of a template,
        // not a program instance.
        ofn.hInstance = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(ofn.hInstance), bytes.data(), bytes.size());
        // TearDown accepts no locked block, so the lock lasts only for the copy.
        GlobalUnlock(ofn.hInstance);
    });
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->caption, "Pick");
    // The hook gets the address of the program's own record, not of a copy.
    EXPECT_EQ(g_hook.init, reinterpret_cast<LPARAM>(&ofn));
    type("a");
    press("OK");
    EXPECT_FALSE(m_call.done) << "the hook kept the first OK";
    press("OK");
    ASSERT_TRUE(m_call.done);
    EXPECT_STREQ(file, "C:\\WINDOWS\\A.TXT");
    // The program owns the template block and frees it after the dialog; otherwise TearDown's
    // count of global blocks would be off.
    GlobalFree(ofn.hInstance);
}

TEST_F(FileDialogTest, NoMemoryForTheDialogIsReportedAndShowsNothing) {
    // Set inside the task just before the dialog call, so starting the task does not use up the
    // failure.
    call(Kind::Open, 0, 1, nullptr, [this] { m_automation.fail_nth_allocation(1); });
    ASSERT_TRUE(m_call.done);
    EXPECT_EQ(m_call.answer, FALSE);
    EXPECT_EQ(m_call.error, static_cast<DWORD>(CDERR_MEMALLOCFAILURE));
}

// The owner of a dialog with OFN_SHOWHELP: counts the help messages it is sent.
int g_help_messages = 0;
// The help message has a number registered at run time under a shared string, so it is compared
// here and could not be a case label.
LRESULT owner_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == RegisterWindowMessage(HELPMSGSTRING))
        ++g_help_messages;
    return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(FileDialogTest, TheOwnerWaitsDisabledAndHearsHelp) {
    g_help_messages = 0;
    HWND owner = 0;
    call(Kind::Open, OFN_SHOWHELP | OFN_HIDEREADONLY, 2, "TXT", [this, &owner] {
        WNDCLASS wc{};
        wc.lpfnWndProc = owner_proc;
        wc.hInstance = static_cast<HINSTANCE>(current_instance());
        wc.lpszClassName = "Owner";
        RegisterClass(&wc);
        owner = CreateWindow("Owner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, 0,
                             0, wc.hInstance, nullptr);
        // The window is created in the program's task and put in the record just before the dialog
        // call reads it.
        ofn.hwndOwner = owner;
    });
    ASSERT_TRUE(dialog());
    EXPECT_FALSE(IsWindowEnabled(owner));
    press("Help");
    EXPECT_EQ(g_help_messages, 1);
    bool enabled_after = false;
    // The state is read inside the task right after the dialog returns. The test destroys no
    // window itself, and TearDown expects the owner to be gone with its task, so later would be
    // too late.
    m_after = [&] { enabled_after = IsWindowEnabled(owner) != 0; };
    press("Cancel");
    ASSERT_TRUE(m_call.done);
    EXPECT_TRUE(enabled_after);
}

TEST_F(FileDialogTest, TheDirectoriesListDrawsAFolderIndentedByDepth) {
    call(Kind::Open, 0, 2, "TXT");
    HWND list = control(lst2);
    ASSERT_TRUE(list);
    HDC dc = GetDC(list);
    // A point inside the body of a folder drawn for `index` at the indentation of `level`.
    auto folder_at = [&](int index, int level) {
        RECT r{};
        SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        // Each level indents by 8 pixels: level 0 samples 6 pixels from the item's left edge,
        // level 2 samples 22.
        int x = r.left + 2 + level * 8 + 4;
        // Centres a picture 11 pixels high in the item and goes 7 rows down. In an item 16 high
        // that is 2 + 7 = 9 below its top.
        int y = r.top + (r.bottom - r.top - 11) / 2 + 7;
        return GetPixel(dc, static_cast<short>(x), static_cast<short>(y)) == RGB(255, 255, 0);
    };
    EXPECT_TRUE(folder_at(0, 0)) << "c:\\";
    EXPECT_TRUE(folder_at(1, 1)) << "windows";
    EXPECT_TRUE(folder_at(2, 2)) << "system";
    // The same rows sampled one level too far left must miss the folder, which shows that the
    // indentation really grows with depth.
    EXPECT_FALSE(folder_at(1, 0));
    EXPECT_FALSE(folder_at(2, 1));
    // TearDown expects no device context to be left.
    ReleaseDC(list, dc);
    press("Cancel");
}

TEST_F(FileDialogTest, AnInitialDirectoryAndACustomFilterAreWhereTheDialogStarts) {
    // One description and pattern pair; the unused rest of the array is zero and ends the list.
    static char custom[32] = "Mine\0*.TXT\0";
    // Index 0 selects the custom filter instead of an entry of kFilters. The initial directory has
    // no drive letter and is taken on the current drive.
    call(Kind::Open, OFN_FILEMUSTEXIST, 0, "TXT", [this] {
        ofn.lpstrInitialDir = "\\DATA";
        ofn.lpstrCustomFilter = custom;
        ofn.nMaxCustFilter = sizeof custom;
    });
    EXPECT_EQ(text(stc1), "c:\\data");
    EXPECT_EQ(items(lst1), (std::vector<std::string>{"note.txt"}));
    type("note");
    press("OK");
    ASSERT_TRUE(m_call.done);
    EXPECT_STREQ(file, "C:\\DATA\\NOTE.TXT");
    EXPECT_EQ(ofn.nFilterIndex, 0u);
    // The initial directory alone does not count as a move, so the program's directory stays even
    // though the file came from C:\DATA.
    EXPECT_EQ(m_call.cwd, "C:\\WINDOWS") << "the user did not move";
}

} // namespace
} // namespace w16::testing
