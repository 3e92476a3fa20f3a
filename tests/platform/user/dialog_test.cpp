/*
 * Opens dialogs built from templates in memory and checks their focus, commands, default button,
 * navigation and number conversion. Most tests start a program body as a task, which runs until it
 * waits in a modal or message loop; the test then pushes keys or sends messages and looks at the
 * windows and the recorded results. The dialog procedures capture nothing, so those that record
 * reach the test's results through static pointers, which must be set before the dialog opens. A
 * test that starts a task must also bring it to an end, by closing the dialog or posting WM_QUIT,
 * because the session's destructor expects no task, menu, device context or GDI object to be left.
 */
#include <gtest/gtest.h>

#include <map>

#include "control_test_session.h"
#include "user/dialog.h"
#include "user/dialog_template.h"

namespace w16::user::testing {
namespace {

// Adds WS_CHILD and WS_VISIBLE to every control, so callers pass only the styles that matter to
// their test. Position and size are in dialog units, not pixels.
DialogItemTemplate item(const char* cls, uint16_t id, const char* text, DWORD style, int16_t x,
                        int16_t y, int16_t cx, int16_t cy) {
    DialogItemTemplate out;
    out.class_name = cls;
    out.id = id;
    out.text.text = text;
    out.style = WS_CHILD | WS_VISIBLE | style;
    out.x = x;
    out.y = y;
    out.cx = cx;
    out.cy = cy;
    return out;
}

// The uninstall program's directory dialog: a field without ES_AUTOHSCROLL, OK and Cancel.
DialogTemplate directory_dialog(DWORD ok_style = BS_DEFPUSHBUTTON) {
    // Passing BS_PUSHBUTTON as the style of OK gives a dialog without any default button.
    DialogTemplate d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    d.x = 51;
    d.y = 32;
    d.cx = 213;
    d.cy = 79;
    d.caption = "Kestra Uninstall";
    d.point_size = 10;
    d.face = "System";
    // The order here is the tab order. The label has no WS_TABSTOP, so the field is the first
    // stop, and the label's mnemonic leads to the field because the field comes right after it.
    d.items = {
        item("STATIC", 0xFFFF, "&Path:", SS_LEFT | WS_GROUP, 4, 39, 30, 10),
        item("EDIT", 101, "c:\\windows\\kestra", WS_BORDER | WS_TABSTOP, 42, 39, 130, 12),
        item("BUTTON", IDOK, "OK", WS_TABSTOP | ok_style, 136, 58, 28, 14),
        item("BUTTON", IDCANCEL, "Cancel", WS_TABSTOP, 172, 58, 30, 14),
    };
    return d;
}

// What a dialog run leaves for the test to check. The start values are the opposite of what is
// expected, so a step that never ran shows up; a result of -100 means that run_modal_dialog has
// not returned.
struct Outcome {
    std::vector<WORD> commands;
    short result = -100;
    bool owner_enabled_inside = true;
    bool owner_enabled_after = false;
};

// Must point to a live Outcome before a dialog with recording_proc opens, since WM_INITDIALOG
// already writes through it.
Outcome* s_outcome = nullptr;

// Records the commands of OK, Cancel and button 7, and ends the dialog in two different ways:
// Cancel through EndDialog with result 0, button 7 by destroying the window directly. OK closes
// nothing, so a test can press Enter and go on with the same dialog. The owner's state is sampled
// in WM_INITDIALOG, by which time it must already be disabled. Returning TRUE there leaves the
// choice of the first focus to the dialog manager.
BOOL recording_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_INITDIALOG) {
        s_outcome->owner_enabled_inside = IsWindowEnabled(GetWindow(dialog, GW_OWNER)) != 0;
        return TRUE;
    }
    if (message == WM_COMMAND && (wparam == IDOK || wparam == IDCANCEL || wparam == 7)) {
        s_outcome->commands.push_back(wparam);
        if (wparam == IDCANCEL)
            EndDialog(dialog, 0);
        else if (wparam == 7)
            DestroyWindow(dialog);
        return TRUE;
    }
    return FALSE;
}

// Runs one modal dialog over a logging owner window. A test must close its dialog before it
// returns: TearDown clears the pointer that recording_proc uses, and only afterwards does the
// session's destructor run the scheduler again.
class DirectoryDialog : public ::testing::Test {
protected:
    void SetUp() override { s_outcome = &outcome; }
    void TearDown() override { s_outcome = nullptr; }

    // Returns as soon as the modal loop waits for input, with the dialog on the screen. The lines
    // after run_modal_dialog run later, when a key from the test closes the dialog, so result and
    // owner_enabled_after are valid only from then on. The template is captured by value because
    // the task's body outlives this call.
    void open(DialogTemplate dialog) {
        ui.start([this, dialog] {
            owner = make_logging_window();
            DialogCreate args;
            args.instance = kInstance;
            args.owner = owner;
            args.procedure = recording_proc;
            outcome.result = run_modal_dialog(dialog, args);
            outcome.owner_enabled_after = IsWindowEnabled(owner) != 0;
            DestroyWindow(owner);
        });
    }

    UiSession ui;
    Outcome outcome;
    HWND owner = 0;
};

TEST_F(DirectoryDialog, EnterGivesTheDefaultButtonAndEscapeGivesCancel) {
    open(directory_dialog());
    auto view = automation::topmost_dialog(ui.session());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->caption, "Kestra Uninstall");
    EXPECT_FALSE(outcome.owner_enabled_inside);
    // The first tab stop, the field, has the focus, its text selected.
    EXPECT_EQ(GetFocus(), GetDlgItem(view->window, 101));
    // The procedure records IDOK without closing, so the same dialog is still there to take
    // Escape.
    ui.key(VK_RETURN);
    EXPECT_EQ(outcome.commands, (std::vector<WORD>{IDOK}));
    ui.key(VK_ESCAPE);
    EXPECT_EQ(outcome.commands, (std::vector<WORD>{IDOK, IDCANCEL}));
    EXPECT_EQ(outcome.result, 0);
    EXPECT_TRUE(outcome.owner_enabled_after);
    EXPECT_FALSE(automation::topmost_dialog(ui.session()));
}

TEST_F(DirectoryDialog, APushButtonWithTheFocusWearsTheDefaultFrame) {
    open(directory_dialog());
    auto view = automation::topmost_dialog(ui.session());
    ASSERT_TRUE(view);
    // The heavy frame is a second dark line just inside the outer one.
    auto heavy = [&](WORD id) {
        // Samples the pixel one to the right of the left edge, at half height, where only a heavy
        // frame has the window frame colour. GetWindowRect gives screen coordinates, so the pixel
        // is read through the screen's DC, which must be released because the session counts the
        // DCs left at its end.
        RECT r{};
        GetWindowRect(GetDlgItem(view->window, static_cast<short>(id)), &r);
        HDC screen = GetDC(0);
        COLORREF inner = GetPixel(screen, static_cast<short>(r.left + 1),
                                  static_cast<short>((r.top + r.bottom) / 2));
        ReleaseDC(0, screen);
        return inner == GetSysColor(COLOR_WINDOWFRAME);
    };
    // The focus is in the field, which is no push button, so the frame stays with the template's
    // default, OK.
    EXPECT_TRUE(heavy(IDOK));
    EXPECT_FALSE(heavy(IDCANCEL));
    ui.key(VK_TAB); // OK
    ui.key(VK_TAB); // Cancel
    EXPECT_EQ(GetFocus(), GetDlgItem(view->window, IDCANCEL));
    EXPECT_FALSE(heavy(IDOK));
    EXPECT_TRUE(heavy(IDCANCEL));
    ui.chord(VK_SHIFT, VK_TAB);
    ui.chord(VK_SHIFT, VK_TAB); // back to the field
    EXPECT_TRUE(heavy(IDOK));
    EXPECT_FALSE(heavy(IDCANCEL));
    ui.key(VK_ESCAPE);
}

TEST_F(DirectoryDialog, EnterWithoutADefaultButtonGivesOk) {
    // Button 7 is appended last, so it follows Cancel in the tab order and three tabs from the
    // field reach it.
    DialogTemplate d = directory_dialog(BS_PUSHBUTTON);
    d.items.push_back(item("BUTTON", 7, "&Quit", WS_TABSTOP, 100, 58, 30, 14));
    open(d);
    ui.key(VK_RETURN);
    EXPECT_EQ(outcome.commands, (std::vector<WORD>{IDOK}));
    // With the focus on a push button, Enter gives that button.
    ui.key(VK_TAB); // OK
    ui.key(VK_TAB); // Cancel
    ui.key(VK_TAB); // Quit
    auto view = automation::topmost_dialog(ui.session());
    ASSERT_TRUE(view);
    EXPECT_EQ(GetFocus(), GetDlgItem(view->window, 7));
    // Quit destroys the dialog without EndDialog: the modal loop ends all the same.
    ui.key(VK_RETURN);
    EXPECT_EQ(outcome.commands, (std::vector<WORD>{IDOK, 7}));
    // Any value other than the start value shows that run_modal_dialog returned; which value it
    // gives after a plain DestroyWindow is left open.
    EXPECT_NE(outcome.result, -100);
    EXPECT_TRUE(outcome.owner_enabled_after);
}

TEST_F(DirectoryDialog, MnemonicsAndTabWalkTheControls) {
    DialogTemplate d = directory_dialog();
    d.items.push_back(item("BUTTON", 7, "&Quit", WS_TABSTOP, 100, 58, 30, 14));
    open(d);
    auto view = automation::topmost_dialog(ui.session());
    ASSERT_TRUE(view);
    HWND field = GetDlgItem(view->window, 101);
    // Going back from the first tab stop wraps round to the last one, the appended button.
    ui.chord(VK_SHIFT, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(view->window, 7));
    // Alt+P is the label's mnemonic: the focus goes to the field after it.
    ui.chord(VK_MENU, 'P');
    EXPECT_EQ(GetFocus(), field);
    // For a button the mnemonic does more than move the focus: it clicks, so command 7 is recorded
    // and the procedure destroys the dialog, which also ends the task.
    ui.chord(VK_MENU, 'Q');
    EXPECT_EQ(outcome.commands, (std::vector<WORD>{7}));
}

TEST_F(DirectoryDialog, AFieldWithoutAutoScrollTakesOnlyWhatItsWidthShows) {
    open(directory_dialog());
    // One repeated letter makes any prefix of the typed text comparable with what the field kept,
    // and 200 of them are far more than 130 dialog units can show.
    std::string long_path(200, 'w');
    ASSERT_TRUE(automation::type_into_field(ui.session(), 101, long_path).ok());
    auto view = automation::topmost_dialog(ui.session());
    ASSERT_TRUE(view);
    char text[256];
    GetDlgItemText(view->window, 101, text, sizeof text);
    size_t kept = std::strlen(text);
    EXPECT_GT(kept, 5u);
    EXPECT_LT(kept, long_path.size());
    // What it kept fits its width; one more character would not.
    HWND field = GetDlgItem(view->window, 101);
    RECT format{};
    SendMessage(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    HDC dc = GetDC(field);
    // A DC fresh from GetDC has the system font selected, so the field's own font must be selected
    // before the extents mean anything for the field.
    SelectObject(dc, static_cast<HGDIOBJ>(SendMessage(field, WM_GETFONT, 0, 0)));
    EXPECT_LE(LOWORD(GetTextExtent(dc, text, static_cast<short>(kept))),
              format.right - format.left);
    // Measured on the typed string, because the field's copy ends after the kept characters. If 20
    // were kept, 20 must fit the formatting rectangle and 21 must not.
    EXPECT_GT(LOWORD(GetTextExtent(dc, long_path.c_str(), static_cast<short>(kept + 1))),
              format.right - format.left);
    ReleaseDC(field, dc);
    // The second typing replaces the first text: the field must read exactly the new path, with
    // none of the old letters left.
    ASSERT_TRUE(automation::type_into_field(ui.session(), 101, "c:\\kestra").ok());
    GetDlgItemText(view->window, 101, text, sizeof text);
    EXPECT_STREQ(text, "c:\\kestra");
    ui.key(VK_ESCAPE);
}

TEST(ModelessDialog, IsShownAtOnceAndIsDialogMessageCancelsOnEnterAndEscape) {
    UiSession ui;
    std::vector<WORD> commands;
    // A static local can be used in the dialog procedure below without a capture, which a lambda
    // must not have if it is to serve as a plain function pointer.
    static std::vector<WORD>* s_commands = nullptr;
    s_commands = &commands;
    DialogTemplate d;
    // The library's abort dialog, in its own font: the font goes with the dialog.
    d.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    d.point_size = 8;
    d.face = "Helv";
    d.x = 115;
    d.y = 63;
    d.cx = 210;
    d.cy = 80;
    d.caption = "Quillmar";
    d.items = {item("BUTTON", IDCANCEL, "Cancel", WS_TABSTOP | BS_DEFPUSHBUTTON, 85, 60, 40, 14),
               item("STATIC", 401, "Printing", SS_CENTER | WS_GROUP, 41, 14, 157, 8)};
    HWND dialog = 0;
    ui.start([&] {
        dialog = create_dialog(d, {kInstance,
                                   0,
                                   [](HWND, UINT message, WPARAM wparam, LPARAM) -> BOOL {
                                       if (message == WM_COMMAND)
                                           s_commands->push_back(wparam);
                                       return message == WM_COMMAND;
                                   },
                                   0,
                                   false,
                                   {}});
        MSG msg;
        // IsWindow is tested first, so that once the dialog is destroyed the loop ends instead of
        // waiting in GetMessage for a message that may never come. No WM_QUIT is needed.
        while (IsWindow(dialog) && GetMessage(&msg, 0, 0, 0)) {
            // A message that IsDialogMessage has handled must not be translated or dispatched a
            // second time.
            if (!IsDialogMessage(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            // The procedure only records, so the loop closes the dialog itself after the second
            // command: Enter brings the first, Escape the second.
            if (commands.size() == 2)
                DestroyWindow(dialog);
        }
    });
    ASSERT_TRUE(IsWindowVisible(dialog));
    auto view = automation::topmost_dialog(ui.session());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->static_texts, (std::vector<std::string>{"Printing"}));
    // Both keys give IDCANCEL, but by different ways: Enter presses the default button, which here
    // is Cancel, while Escape stands for IDCANCEL by itself.
    ui.key(VK_RETURN);
    ui.key(VK_ESCAPE);
    EXPECT_EQ(commands, (std::vector<WORD>{IDCANCEL, IDCANCEL}));
    EXPECT_FALSE(IsWindow(dialog));
}

TEST(DialogUnits, BaseUnitsComeFromTheFont) {
    UiSession ui;
    TEXTMETRIC tm{};
    // A new screen DC has the system font selected, so its metrics are those the base units are
    // expected to come from.
    HDC dc = GetDC(0);
    GetTextMetrics(dc, &tm);
    ReleaseDC(0, dc);
    DWORD units = GetDialogBaseUnits();
    EXPECT_EQ(HIWORD(units), tm.tmHeight);
    EXPECT_GT(LOWORD(units), 0);
    // Without a dialog, MapDialogRect uses the system font's units: 4 across and 8 down make
    // one base unit each.
    RECT r{4, 8, 8, 16};
    // Horizontal values are multiplied by the base width and divided by 4, vertical ones by the
    // base height and divided by 8. With units of 8 by 16, the rectangle 4, 8, 8, 16 would become
    // 8, 16, 16, 32.
    MapDialogRect(0, &r);
    EXPECT_EQ(r.left, static_cast<short>(LOWORD(units)));
    EXPECT_EQ(r.top, static_cast<short>(HIWORD(units)));
    EXPECT_EQ(r.right, static_cast<short>(2 * LOWORD(units)));
    EXPECT_EQ(r.bottom, static_cast<short>(2 * HIWORD(units)));
}

TEST(DialogItems, NumbersTextsAndRadioButtonsThroughTheirIds) {
    UiSession ui;
    DialogTemplate d;
    d.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;
    d.cx = 100;
    d.cy = 60;
    // ES_AUTOHSCROLL keeps the field's width from limiting its text. WS_GROUP on button 21 starts
    // the radio group that 22 and 23 belong to.
    d.items = {item("EDIT", 10, "", WS_BORDER | ES_AUTOHSCROLL, 2, 2, 90, 12),
               item("BUTTON", 21, "A", BS_RADIOBUTTON | WS_GROUP, 2, 20, 30, 10),
               item("BUTTON", 22, "B", BS_RADIOBUTTON, 2, 30, 30, 10),
               item("BUTTON", 23, "C", BS_RADIOBUTTON, 2, 40, 30, 10)};
    HWND dialog = 0;
    ui.start([&] {
        // The dialog has no procedure of its own, so everything checked below is done by the
        // system's default handling.
        dialog = create_dialog(d, {kInstance, 0, nullptr, 0, false, {}});
        run_message_loop();
    });
    ASSERT_TRUE(IsWindow(dialog));
    struct Case {
        const char* text;
        BOOL is_signed;
        BOOL translated;
        UINT value;
    };
    // The values sit at the edges of 16 bits: 65535 is the largest unsigned number and 65536 is
    // refused; signed, 32768 is one too many while -32768 is allowed and comes back as 0x8000. A
    // signed -12 comes back as 65536 - 12 = 0xFFF4. Trailing letters, an empty text, or a minus
    // sign in an unsigned read give 0 and FALSE.
    const Case cases[] = {
        {"42", FALSE, TRUE, 42},   {"  7 ", TRUE, TRUE, 7},        {"-12", TRUE, TRUE, 0xFFF4},
        {"-12", FALSE, FALSE, 0},  {"65535", FALSE, TRUE, 65535},  {"65536", FALSE, FALSE, 0},
        {"32768", TRUE, FALSE, 0}, {"-32768", TRUE, TRUE, 0x8000}, {"12a", FALSE, FALSE, 0},
        {"", FALSE, FALSE, 0},
    };
    for (const Case& c : cases) {
        SetDlgItemText(dialog, 10, c.text);
        // 2 is neither TRUE nor FALSE, so the check fails if GetDlgItemInt leaves the flag
        // unwritten.
        BOOL translated = 2;
        UINT value = GetDlgItemInt(dialog, 10, &translated, c.is_signed);
        EXPECT_EQ(translated, c.translated) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    SetDlgItemInt(dialog, 10, static_cast<UINT>(-5), TRUE);
    char text[16];
    GetDlgItemText(dialog, 10, text, sizeof text);
    EXPECT_STREQ(text, "-5");
    SetDlgItemInt(dialog, 10, 65000, FALSE);
    GetDlgItemText(dialog, 10, text, sizeof text);
    EXPECT_STREQ(text, "65000");
    // A buffer too small gets the start of the text, terminated.
    EXPECT_EQ(GetDlgItemText(dialog, 10, text, 3), 2);
    EXPECT_STREQ(text, "65");

    CheckRadioButton(dialog, 21, 23, 22);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 21), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 22), 1u);
    // CheckDlgButton sets one button and leaves its neighbours alone, so 23 is now checked beside
    // 22. CheckRadioButton then has to clear the rest of the range, not just one earlier choice.
    CheckDlgButton(dialog, 23, 1);
    CheckRadioButton(dialog, 21, 23, 21);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 21), 1u);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 23), 0u);
    EXPECT_EQ(GetDlgItem(dialog, 99), 0);
    EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dialog, 22)), 22);
    // Ends run_message_loop in the task, which gets to run when the session's destructor lets the
    // scheduler go on.
    PostMessage(dialog, WM_QUIT, 0, 0);
}

// The owner hears WM_ENTERIDLE while a modal dialog or a menu waits for input, with the kind of
// loop and the window that waits; a dialog with DS_NOIDLEMSG keeps quiet.
TEST(ModalIdle, TheOwnerHearsEnterIdleFromDialogsAndMenus) {
    // One round without the style and one with DS_NOIDLEMSG, each in a session of its own.
    for (DWORD quiet : {0ul, static_cast<unsigned long>(DS_NOIDLEMSG)}) {
        UiSession ui;
        MessageLog log;
        current_log() = &log;
        std::vector<std::string> idles;
        HWND owner = 0;
        ui.start([&] {
            owner = make_logging_window();
            log.on_message = [&](HWND, UINT message, WPARAM wparam, LPARAM lparam) {
                if (message != WM_ENTERIDLE)
                    return;
                // The lParam of WM_ENTERIDLE is the window that waits. Its class name tells the
                // two apart: #32770 is the system's dialog class and #32768 its menu class.
                char name[16] = "";
                GetClassName(static_cast<HWND>(lparam), name, sizeof name);
                std::string entry =
                    (wparam == MSGF_DIALOGBOX ? "dialog " : "menu ") + std::string(name);
                // How often the owner is told depends on how often the loop runs out of messages,
                // so repeats in a row count as one entry.
                if (idles.empty() || idles.back() != entry)
                    idles.push_back(entry);
            };
            DialogTemplate d = directory_dialog();
            d.style |= quiet;
            DialogCreate args;
            args.instance = kInstance;
            args.owner = owner;
            args.procedure = [](HWND dialog, UINT message, WPARAM wparam, LPARAM) -> BOOL {
                if (message == WM_COMMAND && wparam == IDCANCEL)
                    EndDialog(dialog, 0);
                return message == WM_COMMAND;
            };
            // Blocks until the first Escape ends the dialog; only then is the menu made, and
            // TrackPopupMenu blocks in turn until the second Escape.
            run_modal_dialog(d, args);
            HMENU menu = CreatePopupMenu();
            AppendMenu(menu, MF_STRING, 1, "Item");
            TrackPopupMenu(menu, 0, 10, 10, 0, owner, nullptr);
            // The session's destructor counts the menus still alive, and TrackPopupMenu does not
            // destroy the one it shows.
            DestroyMenu(menu);
            DestroyWindow(owner);
        });
        ui.key(VK_ESCAPE); // the dialog
        ui.key(VK_ESCAPE); // the menu
        // DS_NOIDLEMSG belongs to the dialog, so it silences that loop alone; the menu's entry is
        // expected in both rounds.
        if (quiet)
            EXPECT_EQ(idles, (std::vector<std::string>{"menu #32768"}));
        else
            EXPECT_EQ(idles, (std::vector<std::string>{"dialog #32770", "menu #32768"}));
        // The log is a local of this round, so the static pointer must be cleared before it goes
        // out of scope.
        current_log() = nullptr;
    }
}

// Tab and group navigation over a window that is neither a template dialog nor shown yet: its
// children in the order they were made, found by their own WS_VISIBLE and WS_DISABLED styles.
TEST(DialogNavigation, TabAndGroupOrderFollowTheOrderTheControlsWereMade) {
    UiSession ui;
    struct Control {
        const char* name;
        const char* cls;
        DWORD style;
    };
    // WS_GROUP splits the controls into three groups: A and B, C to F, G to I. The tab stops that
    // can be reached are B, C, G and I, since H lacks WS_VISIBLE. E is disabled and must be passed
    // over within its group.
    const Control made[] = {
        {"A", "STATIC", WS_GROUP | WS_VISIBLE},
        {"B", "EDIT", WS_TABSTOP | WS_VISIBLE},
        {"C", "BUTTON", BS_RADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE},
        {"D", "BUTTON", BS_RADIOBUTTON | WS_VISIBLE},
        {"E", "BUTTON", BS_RADIOBUTTON | WS_VISIBLE | WS_DISABLED},
        {"F", "BUTTON", BS_RADIOBUTTON | WS_VISIBLE},
        {"G", "BUTTON", WS_GROUP | WS_TABSTOP | WS_VISIBLE},
        {"H", "BUTTON", WS_TABSTOP},
        {"I", "BUTTON", WS_TABSTOP | WS_VISIBLE},
    };
    std::map<std::string, HWND> by_name;
    // The null handle gets the name "-", so a search that finds nothing shows up as a readable
    // mismatch.
    std::map<HWND, std::string> name_of{{0, "-"}};
    HWND parent = 0;
    ui.start([&] {
        parent =
            CreateWindow("STATIC", "Hidden", WS_POPUP, 0, 0, 300, 200, 0, 0, kInstance, nullptr);
        short y = 0;
        for (const Control& c : made) {
            HWND w = CreateWindow(c.cls, c.name, WS_CHILD | c.style, 0, y, 50, 10, parent, 0,
                                  kInstance, nullptr);
            by_name[c.name] = w;
            name_of[w] = c.name;
            y = static_cast<short>(y + 12);
        }
        run_message_loop();
        DestroyWindow(parent);
    });
    ASSERT_FALSE(IsWindowVisible(parent));
    struct Case {
        bool group;
        const char* from;
        BOOL previous;
        const char* expected;
    };
    const Case cases[] = {
        {false, "B", FALSE, "C"}, {false, "C", FALSE, "G"}, {false, "G", FALSE, "I"},
        {false, "I", FALSE, "B"}, {false, "B", TRUE, "I"},  {false, "C", TRUE, "B"},
        {false, "-", FALSE, "B"}, {false, "-", TRUE, "I"},  {true, "C", FALSE, "D"},
        {true, "D", FALSE, "F"},  {true, "F", FALSE, "C"},  {true, "C", TRUE, "F"},
        {true, "F", TRUE, "D"},   {true, "G", FALSE, "I"},  {true, "I", FALSE, "G"},
        {true, "I", TRUE, "G"},   {true, "B", FALSE, "A"},  {true, "A", TRUE, "B"},
    };
    for (const Case& c : cases) {
        // A null start means no current control: forward then gives the first tab stop, B, and
        // backward the last, I.
        HWND from = c.from[0] == '-' ? 0 : by_name[c.from];
        HWND got = c.group ? GetNextDlgGroupItem(parent, from, c.previous)
                           : GetNextDlgTabItem(parent, from, c.previous);
        EXPECT_EQ(name_of[got], c.expected)
            << (c.group ? "group" : "tab") << " from " << c.from << (c.previous ? " back" : "");
    }
    PostMessage(parent, WM_QUIT, 0, 0);
}

// Records clicks only: an edit field's notifications also arrive as WM_COMMAND, but with another
// code in the high word of lParam. It never closes the dialog, and it records nothing while no
// Outcome is set.
BOOL command_recorder(HWND, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND && HIWORD(lparam) == BN_CLICKED && s_outcome)
        s_outcome->commands.push_back(wparam);
    return message == WM_COMMAND;
}

// The default push button: DM_SETDEFID names it, even inside a nested window; DM_GETDEFID gives it
// back; Enter gives its command; the heavy frame follows the focus among push buttons and comes
// back to the default when the focus leaves them.
TEST(DialogNavigation, TheDefaultButtonFollowsSetDefIdAndTheFocus) {
    UiSession ui;
    Outcome outcome;
    s_outcome = &outcome;
    HWND dialog = 0, nested = 0;
    ui.start([&] {
        DialogTemplate d = directory_dialog();
        // The shared template lacks WS_VISIBLE, and a modeless dialog is shown at creation only if
        // its template has that style.
        d.style |= WS_VISIBLE;
        dialog = create_dialog(d, {kInstance, 0, command_recorder, 0, false, {}});
        // The button with id 42 is a child of this static, not of the dialog. GetDlgItem looks at
        // direct children alone, so DM_SETDEFID has to search deeper to find it.
        HWND holder = CreateWindow("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 60, 30, dialog, 0,
                                   kInstance, nullptr);
        nested = CreateWindow("BUTTON", "Nested", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 50,
                              14, holder, static_cast<HMENU>(42), kInstance, nullptr);
        MSG msg;
        while (GetMessage(&msg, 0, 0, 0))
            if (!IsDialogMessage(dialog, &msg))
                DispatchMessage(&msg);
        DestroyWindow(dialog);
    });
    // The low four bits of a button's style hold its type, so a move of the default frame can be
    // read from the style without looking at pixels.
    auto kind = [](HWND button) { return GetWindowLong(button, GWL_STYLE) & 0x0F; };
    HWND ok = GetDlgItem(dialog, IDOK), cancel = GetDlgItem(dialog, IDCANCEL);
    HWND field = GetDlgItem(dialog, 101);
    EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));

    // With TRUE in lParam, wParam is the handle of the control to focus; with FALSE, wParam gives
    // the direction, and a nonzero value means the previous tab stop.
    SendMessage(dialog, WM_NEXTDLGCTL, cancel, TRUE);
    EXPECT_EQ(GetFocus(), cancel);
    EXPECT_EQ(kind(cancel), BS_DEFPUSHBUTTON);
    EXPECT_EQ(kind(ok), BS_PUSHBUTTON);
    SendMessage(dialog, WM_NEXTDLGCTL, field, TRUE);
    EXPECT_EQ(kind(cancel), BS_PUSHBUTTON);
    EXPECT_EQ(kind(ok), BS_DEFPUSHBUTTON) << "the frame comes back to the default button";
    SendMessage(dialog, WM_NEXTDLGCTL, 1, FALSE); // backwards from the field: Cancel
    EXPECT_EQ(GetFocus(), cancel);
    EXPECT_EQ(kind(cancel), BS_DEFPUSHBUTTON);
    // The focus must leave Cancel before the Enter below, because a focused push button would take
    // the key in place of the default button.
    SendMessage(dialog, WM_NEXTDLGCTL, field, TRUE);

    EXPECT_EQ(SendMessage(dialog, DM_SETDEFID, 42, 0), TRUE);
    EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(42, DC_HASDEFID));
    // Naming a new default moves the button type at once, with no change of focus: 42 takes it and
    // OK gives it up.
    EXPECT_EQ(kind(nested), BS_DEFPUSHBUTTON);
    EXPECT_EQ(kind(ok), BS_PUSHBUTTON);
    ui.key(VK_RETURN);
    EXPECT_EQ(outcome.commands, (std::vector<WORD>{42}));
    // Cleared before the task goes on, so commands that arrive while the dialog is torn down are
    // no longer recorded.
    s_outcome = nullptr;
    PostMessage(dialog, WM_QUIT, 0, 0);
    ui.idle();
}

} // namespace
} // namespace w16::user::testing
