#include "../kestra_fixture.h"

#include "../../../quillmar/quillmar.h"
#include "user/procedure_tokens.h"

namespace w16::testing {
namespace {

class HotkeyTest : public KestraTest {};

int s_commands_received = 0;
WORD s_last_command = 0;

LRESULT CALLBACK rival_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_KEYDOWN && wparam >= 1000) {
        ++s_commands_received;
        s_last_command = wparam;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

// Another program that registers Ctrl+Shift+H with the library before Kestra starts keeps it.
TEST_F(HotkeyTest, AKeyRegisteredFirstByAnotherProgramStaysItsOwn) {
    without_kestra_at_boot();
    boot();
    s_commands_received = 0;
    start_inline_task(session(), "RIVAL", [&](uint16_t instance) {
        HINSTANCE library = LoadLibrary("C:\\WINDOWS\\KESTRA\\QUILLMAR.DLL");
        if (library <= 31)
            return 1;
        auto create = reinterpret_cast<HWND (*)(WORD, WORD, HWND, WORD)>(
            GetProcAddress(library, MAKEINTRESOURCE(30)));
        WNDCLASS wc{};
        wc.lpfnWndProc = rival_procedure;
        wc.hInstance = instance;
        wc.lpszClassName = "Rival";
        RegisterClass(&wc);
        HWND window =
            CreateWindow("Rival", "Rival", WS_OVERLAPPED, 0, 0, 50, 50, 0, 0, instance, nullptr);
        EXPECT_EQ(create('H', 3, window, 1234), window);
        run_message_loop();
        FreeLibrary(library);
        return 0;
    });
    settle();
    start_kestra();
    ASSERT_NE(kestra_window(), 0);
    user.chord({VK_CONTROL, VK_SHIFT, 'H'});
    settle();
    EXPECT_EQ(s_commands_received, 1);
    EXPECT_EQ(s_last_command, 1234);
    EXPECT_FALSE(dialog());
}

// Ctrl+Shift+I opens the whole command menu at the screen's top left while Notepad has the focus.
TEST_F(HotkeyTest, CtrlShiftIOpensTheWholeMenuAtTheTopLeft) {
    boot();
    auto notepad = window("Notepad - README.TXT");
    ASSERT_TRUE(notepad);
    user.chord({VK_CONTROL, VK_SHIFT, 'I'});
    settle();
    auto menus = user::automation::open_menus(session());
    ASSERT_FALSE(menus.empty());
    EXPECT_EQ(menus.front().items.front().text, "Restore");
    EXPECT_NEAR(menus.front().items.front().rect.left, 10, 4);
    EXPECT_NEAR(menus.front().items.front().rect.top, 10, 4);
    EXPECT_EQ(session().component<user::InputQueue>().cursor_pos().x, 10);
    EXPECT_EQ(session().component<user::InputQueue>().cursor_pos().y, 10);
    // Choosing "Window -> Printer" there runs that command.
    choose("Window -> Printer");
    advance(100);
    ASSERT_EQ(jobs().size(), 1u);
    EXPECT_EQ(jobs()[0]->document, "Kestra Window");
}

// After Kestra ends none of its keys is taken from the program that has the focus any more.
TEST_F(HotkeyTest, AfterKestraClosesItsKeysAreNoLongerSwallowed) {
    boot();
    HWND kestra = kestra_window();
    ASSERT_NE(kestra, 0);
    PostMessage(kestra, WM_SYSCOMMAND, SC_CLOSE, 0);
    settle();
    ASSERT_EQ(kestra_window(), 0);
    size_t windows = user.windows().size();
    user.chord({VK_CONTROL, VK_SHIFT, 'H'});
    user.chord({VK_CONTROL, VK_SHIFT, 'S'});
    settle();
    EXPECT_FALSE(dialog());
    EXPECT_TRUE(jobs().empty());
    EXPECT_EQ(user.windows().size(), windows);
}

// Close in the system menu ends the program, and what it made goes with it.
TEST_F(HotkeyTest, CloseEndsTheProgramAndLeavesNothingBehind) {
    without_kestra_at_boot();
    boot();
    size_t objects = gdi_objects();
    size_t blocks = session().component<GlobalHeap>().live_count();
    size_t menus = session().handles().count(HandleKind::Menu);
    start_kestra();
    std::vector<std::string> running = automation->task_names();
    ASSERT_NE(std::find(running.begin(), running.end(), "KESTRA"), running.end());
    open_kestra_menu();
    choose("Close");
    ASSERT_EQ(kestra_window(), 0);
    std::vector<std::string> tasks = automation->task_names();
    EXPECT_EQ(std::find(tasks.begin(), tasks.end(), "KESTRA"), tasks.end());
    EXPECT_EQ(gdi_objects(), objects);
    EXPECT_EQ(session().component<GlobalHeap>().live_count(), blocks);
    EXPECT_EQ(session().handles().count(HandleKind::Menu), menus);
    EXPECT_EQ(session().component<GlobalHeap>().locked_count(), 0u);
}

// What Notepad's edit control receives, counted by a window procedure put in front of its own.
WNDPROCPTR s_edit_procedure = nullptr;
int s_s_downs = 0;
int s_s_ups = 0;
int s_chars = 0;

LRESULT CALLBACK counting_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_KEYDOWN && wparam == 'S')
        ++s_s_downs;
    if (message == WM_KEYUP && wparam == 'S')
        ++s_s_ups;
    if (message == WM_CHAR)
        ++s_chars;
    return CallWindowProc(s_edit_procedure, hwnd, message, wparam, lparam);
}

TEST_F(HotkeyTest, NotepadNeverSeesTheHotkeysKeyDownButGetsItsKeyUp) {
    boot();
    HWND focus = GetFocus();
    ASSERT_NE(focus, 0);
    char class_name[32] = {};
    GetClassName(focus, class_name, sizeof class_name);
    ASSERT_EQ(lstrcmpi(class_name, "Edit"), 0);
    // The window's procedure field holds a token, as a program's subclassing would pass it on.
    LONG original = GetWindowLong(focus, GWL_WNDPROC);
    s_edit_procedure = reinterpret_cast<WNDPROCPTR>(static_cast<uintptr_t>(original));
    SetWindowLong(focus, GWL_WNDPROC,
                  static_cast<LONG>(
                      user::ProcedureTokens::token(reinterpret_cast<void*>(counting_procedure))));
    s_s_downs = s_s_ups = s_chars = 0;
    user.chord({VK_CONTROL, VK_SHIFT, 'S'});
    settle();
    EXPECT_EQ(jobs().size(), 1u);
    EXPECT_EQ(s_s_downs, 0);
    EXPECT_EQ(s_s_ups, 1);
    EXPECT_EQ(s_chars, 0);
    SetWindowLong(focus, GWL_WNDPROC, original);
}

} // namespace
} // namespace w16::testing
