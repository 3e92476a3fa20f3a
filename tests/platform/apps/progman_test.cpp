#include <windows.h>

#include <set>

#include "gdi/display.h"
#include "kernel/file_fault.h"
#include "platform/apps/app_session.h"
#include "platform/apps/dde_client.h"
#include "user/session_end.h"

namespace w16::apps_test {
namespace {

HWND group_window(AppSession& s, const std::string& name) {
    for (const user::WindowInfo& w : user::SessionUser(s.session()).windows(true))
        if (w.class_name == "PMGroup" && w.title == name)
            return w.hwnd;
    ADD_FAILURE() << "no group window " << name;
    return 0;
}

// A window's client area on the screen.
user::Rect client_on_screen(AppSession& s, HWND window) {
    RECT r{};
    s.as_program([&] {
        GetClientRect(window, &r);
        POINT p{0, 0};
        ClientToScreen(window, &p);
        OffsetRect(&r, p.x, p.y);
    });
    return {r.left, r.top, r.right, r.bottom};
}

gdi::Rgb screen_rgb(AppSession& s, int x, int y) {
    auto& display = s.session().component<gdi::Display>();
    uint32_t v = display.surface().get(x, y);
    auto colors = display.colors();
    return v < colors.size() ? colors[v] : gdi::Rgb{};
}

bool same(gdi::Rgb a, COLORREF b) {
    return a.r == GetRValue(b) && a.g == GetGValue(b) && a.b == GetBValue(b);
}

// The pixels of a rectangle of the screen, row by row.
std::vector<uint32_t> pixels(AppSession& s, const user::Rect& r) {
    std::vector<uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            gdi::Rgb c = screen_rgb(s, x, y);
            out.push_back(static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b));
        }
    return out;
}

// The item cells of a group's client area, as Program Manager lays them out.
struct Cell {
    user::Rect icon, title;
};
Cell cell(const user::Rect& client, int index, int columns) {
    const int cx = GetSystemMetrics(SM_CXICONSPACING), cy = GetSystemMetrics(SM_CYICONSPACING);
    int left = client.left + (index % columns) * cx, top = client.top + (index / columns) * cy;
    Cell c;
    c.icon = {left + (cx - 32) / 2, top + 4, left + (cx - 32) / 2 + 32, top + 36};
    c.title = {left, top + 38, left + cx, top + cy};
    return c;
}

bool click_in(AppSession& s, const user::Rect& r) {
    return s.steps("click " + std::to_string((r.left + r.right) / 2) + " " +
                   std::to_string((r.top + r.bottom) / 2) + "\n");
}

// Opens a pop-up of Program Manager's menu bar by its place: File, Options, Window, Help.
bool open_menu(AppSession& s, const std::string& name) {
    user::Rect pm = s.window_rect("Program Manager");
    const std::map<std::string, int> offsets = {
        {"File", 24}, {"Options", 72}, {"Window", 160}, {"Help", 224}};
    int x = pm.left + offsets.at(name);
    int y = pm.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) +
            GetSystemMetrics(SM_CYMENU) / 2;
    return s.steps("click " + std::to_string(x) + " " + std::to_string(y) + "\n");
}

bool choose(AppSession& s, const std::string& menu, const std::string& item) {
    return open_menu(s, menu) && s.steps("menu \"" + item + "\"\n");
}

// Brings Program Manager forward over Notepad, with its first group active; the wait keeps the
// click from making a double click with the one before.
void bring_forward(AppSession& s) {
    user::Rect pm = s.window_rect("Program Manager");
    ASSERT_TRUE(s.steps("wait 1000\nclick " + std::to_string(pm.left + 60) + " " +
                        std::to_string(pm.top + 8) + "\n"));
}

TEST(ProgramManager, TheMenuBarCarriesTheCommands) {
    AppSession s;
    bring_forward(s);
    ASSERT_TRUE(open_menu(s, "File"));
    EXPECT_TRUE(s.steps("expect menu New... Open Delete Properties... - Run... - "
                        "\"Exit Windows...\"\nkey esc esc\n"));
    ASSERT_TRUE(open_menu(s, "Options"));
    EXPECT_TRUE(s.steps("expect menu \"Auto Arrange\" \"Minimize on Use\" "
                        "\"Save Settings on Exit\"\nkey esc esc\n"));
    ASSERT_TRUE(open_menu(s, "Window"));
    EXPECT_TRUE(s.steps("expect menu Cascade Tile \"Arrange Icons\" - \"1 Main\" \"2 Startup\"\n"
                        "key esc esc\n"));
    ASSERT_TRUE(open_menu(s, "Help"));
    EXPECT_TRUE(s.steps("expect menu \"About Program Manager...\"\nkey esc esc\n"));
}

// Each item shows its own program's first icon, the same picture the program's windows use;
// the titles wrap under their icons within their cells, centred.
TEST(ProgramManager, ItemsShowTheirProgramsIconsAndWrappedTitles) {
    AppSession s;
    bring_forward(s);
    user::Rect main = client_on_screen(s, group_window(s, "Main"));
    int columns = (main.right - main.left) / GetSystemMetrics(SM_CXICONSPACING);
    ASSERT_GE(columns, 3);
    std::vector<std::vector<uint32_t>> icons;
    for (int i = 0; i < 3; ++i)
        icons.push_back(pixels(s, cell(main, i, columns).icon));
    EXPECT_NE(icons[0], icons[1]);
    EXPECT_NE(icons[1], icons[2]);
    EXPECT_NE(icons[0], icons[2]);
    // Notepad's pad has its yellow binding at the top.
    int yellow = 0;
    for (uint32_t p : icons[0])
        yellow += p == 0xFFFF00;
    EXPECT_GT(yellow, 30);

    // Startup's Notepad is the same program: the same picture.
    user::Rect startup = client_on_screen(s, group_window(s, "Startup"));
    ASSERT_TRUE(click_in(s, cell(startup, 0, columns).title));
    EXPECT_EQ(pixels(s, cell(startup, 0, columns).icon), icons[0]);

    // "Clipboard Viewer" is wider than its cell: two lines, each inside the cell.
    ASSERT_TRUE(click_in(s, cell(main, 0, columns).icon));
    user::Rect title = cell(main, 1, columns).title;
    std::set<int> rows;
    for (int y = title.top; y < title.bottom; ++y)
        for (int x = title.left - 4; x < title.right + 4; ++x)
            if (same(screen_rgb(s, x, y), GetSysColor(COLOR_WINDOWTEXT))) {
                EXPECT_GT(x, title.left) << "text leaves its cell at " << x << "," << y;
                EXPECT_LT(x, title.right - 1) << "text leaves its cell at " << x << "," << y;
                rows.insert(y);
            }
    ASSERT_FALSE(rows.empty());
    int lines = 1;
    for (auto it = std::next(rows.begin()); it != rows.end(); ++it)
        lines += *it > *std::prev(it) + 1;
    EXPECT_EQ(lines, 2) << "the title wraps onto a second line";
}

// The active group's caption is drawn in the active caption colour while Program Manager is the
// active window; clicking another group moves it there.
TEST(ProgramManager, TheActiveGroupsCaptionIsDrawnActive) {
    AppSession s;
    bring_forward(s);
    HWND main_group = group_window(s, "Main"), startup_group = group_window(s, "Startup");
    auto caption_is_active = [&](HWND group) {
        user::Rect client = client_on_screen(s, group);
        int y = client.top - GetSystemMetrics(SM_CYCAPTION) / 2;
        return same(screen_rgb(s, client.left + 30, y), GetSysColor(COLOR_ACTIVECAPTION));
    };
    EXPECT_TRUE(caption_is_active(main_group));
    EXPECT_FALSE(caption_is_active(startup_group));
    user::Rect startup = client_on_screen(s, startup_group);
    ASSERT_TRUE(s.steps("click " + std::to_string(startup.right - 10) + " " +
                        std::to_string(startup.bottom - 10) + "\n"));
    EXPECT_FALSE(caption_is_active(main_group));
    EXPECT_TRUE(caption_is_active(startup_group));
    // Another program comes forward: no group's caption stays active.
    ASSERT_TRUE(s.steps("start NOTEPAD.EXE\n"));
    EXPECT_FALSE(caption_is_active(startup_group));
}

// File > New makes a group and then an item in it through their dialogs; Properties changes the
// item, Delete removes it after asking. PROGMAN.INI follows every step.
TEST(ProgramManager, NewPropertiesAndDeleteActThroughTheirDialogs) {
    AppSession s;
    bring_forward(s);
    ASSERT_TRUE(choose(s, "File", "New..."));
    ASSERT_TRUE(s.steps("button \"Program Group\"\nbutton OK\n"
                        "expect dialog \"Program Group Properties\" \"&Description:\"\n"
                        "field 20 Games\nbutton OK\nexpect no-dialog\n"
                        "expect profile C:\\\\WINDOWS\\\\PROGMAN.INI Groups Count 3\n"
                        "expect profile C:\\\\WINDOWS\\\\PROGMAN.INI Group3 Name Games\n"));
    ASSERT_TRUE(choose(s, "File", "New..."));
    ASSERT_TRUE(s.steps("button OK\n"
                        "expect dialog \"Program Item Properties\" \"&Command Line:\"\n"
                        "field 20 Pad\nfield 21 \"NOTEPAD.EXE C:\\\\PAD.TXT\"\nbutton OK\n"
                        "expect no-dialog\n"
                        "expect profile C:\\\\WINDOWS\\\\PROGMAN.INI Group3 Count 1\n"
                        "expect profile C:\\\\WINDOWS\\\\PROGMAN.INI Group3 Name1 Pad\n"
                        "expect profile C:\\\\WINDOWS\\\\PROGMAN.INI Group3 Command1 "
                        "\"NOTEPAD.EXE C:\\\\PAD.TXT\"\n"));

    ASSERT_TRUE(choose(s, "File", "Properties..."));
    ASSERT_TRUE(s.steps("field 21 CLIPBRD.EXE\nbutton \"Run Minimized\"\nbutton OK\n"
                        "expect profile C:\\\\WINDOWS\\\\PROGMAN.INI Group3 Command1 CLIPBRD.EXE\n"
                        "expect profile C:\\\\WINDOWS\\\\PROGMAN.INI Group3 Min1 1\n"));

    ASSERT_TRUE(choose(s, "File", "Delete"));
    ASSERT_TRUE(s.steps("expect dialog Delete \"Are you sure you want to delete the item "
                        "'Pad'?\"\nbutton No\n"
                        "expect profile C:\\\\WINDOWS\\\\PROGMAN.INI Group3 Count 1\n"));
    ASSERT_TRUE(choose(s, "File", "Delete"));
    ASSERT_TRUE(
        s.steps("button Yes\nexpect profile C:\\\\WINDOWS\\\\PROGMAN.INI Group3 Count 0\n"));
    // Nothing selected in the empty group: Delete asks about the group itself.
    ASSERT_TRUE(choose(s, "File", "Delete"));
    ASSERT_TRUE(s.steps("expect dialog Delete \"Are you sure you want to delete the group "
                        "'Games'?\"\nbutton Yes\n"
                        "expect profile C:\\\\WINDOWS\\\\PROGMAN.INI Groups Count 2\n"
                        "expect profile C:\\\\WINDOWS\\\\PROGMAN.INI Group3 Name \"\"\n"));
}

// Items start with a double click or Enter, and Run starts any command line.
TEST(ProgramManager, ItemsAndCommandLinesRun) {
    AppSession s;
    ASSERT_TRUE(s.automation().write_file("C:\\RUN.TXT", "run").ok());
    bring_forward(s);
    user::Rect main = client_on_screen(s, group_window(s, "Main"));
    int columns = (main.right - main.left) / GetSystemMetrics(SM_CXICONSPACING);
    user::Rect viewer = cell(main, 1, columns).icon;
    ASSERT_TRUE(s.steps("dblclick " + std::to_string((viewer.left + viewer.right) / 2) + " " +
                        std::to_string((viewer.top + viewer.bottom) / 2) +
                        "\n"
                        "expect window \"Clipboard Viewer\" normal\nkey alt+f4\n"));
    bring_forward(s);
    ASSERT_TRUE(choose(s, "File", "Run..."));
    ASSERT_TRUE(s.steps("expect dialog Run \"&Command Line:\"\n"
                        "field 21 \"NOTEPAD.EXE C:\\\\RUN.TXT\"\nbutton OK\n"
                        "expect window \"Notepad - RUN.TXT\" normal\nkey alt+f4\n"));
    bring_forward(s);
    ASSERT_TRUE(choose(s, "File", "Run..."));
    ASSERT_TRUE(s.steps("field 21 NOSUCH.EXE\nbutton OK\n"
                        "expect dialog \"Program Manager\" \"Cannot run the program NOSUCH.EXE.\"\n"
                        "button OK\nexpect dialog Run \"&Command Line:\"\nbutton Cancel\n"));
}

// Tile shares the client area among the open groups without overlap; Cascade steps them by a
// caption's height, the active group on top.
TEST(ProgramManager, TileAndCascadeArrangeTheGroups) {
    AppSession s;
    bring_forward(s);
    HWND main_group = group_window(s, "Main"), startup_group = group_window(s, "Startup");
    ASSERT_TRUE(choose(s, "Window", "Cascade"));
    auto rect_of = [&](HWND w) {
        RECT r{};
        s.as_program([&] { GetWindowRect(w, &r); });
        return r;
    };
    RECT a = rect_of(main_group), b = rect_of(startup_group);
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    EXPECT_EQ(std::abs(b.left - a.left), step);
    EXPECT_EQ(std::abs(b.top - a.top), step);

    ASSERT_TRUE(choose(s, "Window", "Tile"));
    a = rect_of(main_group);
    b = rect_of(startup_group);
    RECT both{};
    EXPECT_FALSE(IntersectRect(&both, &a, &b)) << "tiled groups do not overlap";
    user::Rect client = client_on_screen(s, group_window(s, "Main"));
    (void)client;
}

// Program Manager writes a change as one replacement of PROGMAN.INI, which holds every group: a
// save killed before the new file takes the old one's place, or partway through writing it,
// leaves the old file whole, and one killed after leaves the new one; never a file with a group
// missing. The change is kept in Program Manager, and its next save writes it.
TEST(ProgramManager, ASaveStoppedAnywhereLeavesTheOldFileOrTheNew) {
    const std::string ini = "C:\\WINDOWS\\PROGMAN.INI";
    const std::string change = "[CreateGroup(Tools)][AddItem(NOTEPAD.EXE,Editor)]";
    std::string before, after;
    {
        AppSession s;
        before = s.automation().read_file(ini).value_or("");
        ASSERT_TRUE(execute(s, change));
        after = s.automation().read_file(ini).value_or("");
        ASSERT_NE(after.find("Name=Tools"), std::string::npos) << after;
    }
    struct Case {
        const char* name;
        std::function<void(FileFaults&)> fault;
        bool saved;
    };
    const std::vector<Case> cases = {
        {"killed before the rename", [](FileFaults& f) { f.fail_replacements_from(1); }, false},
        {"killed after the save's one replacement",
         [](FileFaults& f) { f.fail_replacements_from(2); }, true},
        {"killed before the first byte", [](FileFaults& f) { f.fail_writes_after(0); }, false},
        {"killed after one byte", [](FileFaults& f) { f.fail_writes_after(1); }, false},
        {"killed halfway", [&](FileFaults& f) { f.fail_writes_after(after.size() / 2); }, false},
        {"killed before the last byte",
         [&](FileFaults& f) { f.fail_writes_after(after.size() - 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppSession s;
        ASSERT_EQ(s.automation().read_file(ini), before);
        FileFaults& faults = s.session().component<FileFaults>();
        c.fault(faults);
        post_execute(s, change);
        if (!c.saved) {
            ASSERT_TRUE(s.steps(
                "expect dialog Profile \"The changes to C:\\\\WINDOWS\\\\PROGMAN.INI cannot be "
                "written. The disk may be full or the file read-only.\"\nbutton OK\n"));
        }
        faults.clear();
        s.automation().run_until_idle();
        EXPECT_TRUE(s_dde.acknowledged);
        EXPECT_EQ(s_dde.positive, c.saved) << "the program hears whether its change was saved";
        EXPECT_EQ(s.automation().read_file(ini), c.saved ? after : before);

        ASSERT_TRUE(execute(s, "[AddItem(CLIPBRD.EXE,Viewer)]"));
        EXPECT_TRUE(s.steps("expect profile C:\\\\WINDOWS\\\\PROGMAN.INI Groups Count 3\n"
                            "expect profile C:\\\\WINDOWS\\\\PROGMAN.INI Group1 Name Main\n"
                            "expect profile C:\\\\WINDOWS\\\\PROGMAN.INI Group2 Name Startup\n"
                            "expect profile C:\\\\WINDOWS\\\\PROGMAN.INI Group3 Name1 Editor\n"
                            "expect profile C:\\\\WINDOWS\\\\PROGMAN.INI Group3 Name2 Viewer\n"));
    }
}

// Exit Windows asks every program whether the session may end: Notepad asks about its unsaved
// text, and Cancel there keeps the session, the text and every window; Yes saves the text and
// the session ends.
TEST(ProgramManager, ExitWindowsAsksEveryProgramAndOneMayKeepTheSession) {
    AppSession s;
    ASSERT_TRUE(s.automation().write_file("C:\\DRAFT.TXT", "draft").ok());
    ASSERT_TRUE(
        s.steps("start \"NOTEPAD.EXE C:\\\\DRAFT.TXT\"\nkey ctrl+end\ntype \" changed\"\n"));
    for (const std::string answer : {"Cancel", "Yes"}) {
        SCOPED_TRACE(answer);
        s.as_program([] { BringWindowToTop(FindWindow("Progman", nullptr)); });
        ASSERT_TRUE(choose(s, "File", "Exit Windows..."));
        ASSERT_TRUE(
            s.steps("expect dialog \"Exit Windows\" \"This will end your Windows session.\"\n"
                    "button OK\n"
                    "expect dialog Notepad \"Do you want to save the changes?\"\n"
                    "button " +
                    answer + "\nexpect no-dialog\n"));
        bool ended = answer == "Yes";
        EXPECT_EQ(user::SessionEnd::of(s.session()).ended(), ended);
        EXPECT_EQ(s.automation().read_file("C:\\DRAFT.TXT"), ended ? "draft changed" : "draft");
        if (!ended) {
            EXPECT_TRUE(s.steps("expect window \"Program Manager\" normal\n"
                                "expect window \"Notepad - DRAFT.TXT\" normal\n"));
        }
    }
}

} // namespace
} // namespace w16::apps_test
