// Golden screens where the picture is the point: the abort dialogs while a job prints, Printer
// Setup closed and with a list dropped, the icon menu with a pop-up open beside it, Program
// Manager, the desktop as it boots. A golden keeps what the picture means rather
// than its pixels, so a font drawn a little differently does not break it: the windows and
// controls that show (class, ID, text, place within a few pixels) and a map of where the text
// colour lies, in cells of 8x8 pixels, matched with a cell's slack each way. A blank dialog, a
// control covered or moved, a text drawn where none should be all change the meaning.
// W16_UPDATE_GOLDENS=1 rewrites the files from what the screen shows, on purpose only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gdi/color.h"
#include "gdi/display.h"
#include "session/automation.h"
#include "session/default_session.h"
#include "spooler/spooler.h"
#include "user/session_user.h"
#include "user/ui_automation.h"
#include "windows.h"

namespace w16::user::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kCell = 8;
constexpr int kPlaceSlack = 4; // pixels a window or control may stand off its golden place

struct Shown {
    std::string what; // "window TITLE CLASS" or "control ID CLASS TEXT", quoted where free text
    Rect rect;        // relative to the scene's area
};

struct Meaning {
    std::vector<Shown> shown;
    std::vector<std::string> ink; // rows of cells: '#' holds the text colour, '.' does not
};

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// What `area` of the screen shows: the windows inside it (every window when `root` is 0, else
// `root` and its descendants), topmost first and depth first, and where the text colour is.
Meaning meaning_of(Session& session, HWND root, const Rect& area) {
    Meaning out;
    SessionScope scope(session);
    for (const WindowInfo& info : SessionUser(session).windows(true)) {
        if (info.state == WindowState::Hidden || !IsWindowVisible(info.hwnd))
            continue;
        if (root && info.hwnd != root && !IsChild(root, info.hwnd))
            continue;
        if (!info.rect.intersects(area))
            continue;
        std::string what = info.parent == 0 ? "window " + quoted(info.title) + " " + info.class_name
                                            : "control " + std::to_string(GetDlgCtrlID(info.hwnd)) +
                                                  " " + info.class_name + " " + quoted(info.title);
        out.shown.push_back({what, info.rect.translated(-area.left, -area.top)});
    }
    auto& display = session.component<gdi::Display>();
    auto rgb = [&](int x, int y) {
        return gdi::pixel_to_rgb(display.format(), display.colors(), display.surface().get(x, y));
    };
    auto shown_for = [&](COLORREF color) {
        return gdi::pixel_to_rgb(
            display.format(), display.colors(),
            gdi::rgb_to_pixel(display.format(), display.colors(), gdi::colorref_rgb(color)));
    };
    gdi::Rgb text = shown_for(GetSysColor(COLOR_WINDOWTEXT));
    gdi::Rgb button_text = shown_for(GetSysColor(COLOR_BTNTEXT));
    for (int top = area.top; top < area.bottom; top += kCell) {
        std::string row;
        for (int left = area.left; left < area.right; left += kCell) {
            bool ink = false;
            for (int y = top; y < std::min(top + kCell, area.bottom) && !ink; ++y)
                for (int x = left; x < std::min(left + kCell, area.right) && !ink; ++x)
                    ink = rgb(x, y) == text || rgb(x, y) == button_text;
            row += ink ? '#' : '.';
        }
        out.ink.push_back(row);
    }
    return out;
}

std::string to_text(const Meaning& meaning) {
    std::ostringstream out;
    for (const Shown& s : meaning.shown)
        out << s.what << " @ " << s.rect.left << " " << s.rect.top << " " << s.rect.width() << " "
            << s.rect.height() << "\n";
    out << "ink\n";
    for (const std::string& row : meaning.ink)
        out << row << "\n";
    return out.str();
}

Meaning from_text(const std::string& text) {
    Meaning out;
    std::istringstream in(text);
    std::string line;
    bool ink = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ';')
            continue;
        if (line == "ink") {
            ink = true;
        } else if (ink) {
            out.ink.push_back(line);
        } else {
            size_t at = line.rfind(" @ ");
            std::istringstream numbers(line.substr(at + 3));
            int left = 0, top = 0, width = 0, height = 0;
            numbers >> left >> top >> width >> height;
            out.shown.push_back({line.substr(0, at), {left, top, left + width, top + height}});
        }
    }
    return out;
}

// Cells of `a` with the text colour that `b` has nowhere within one cell.
std::vector<std::string> ink_missing(const Meaning& a, const Meaning& b, const char* where) {
    std::vector<std::string> out;
    auto inked = [&](int row, int col) {
        return row >= 0 && row < static_cast<int>(b.ink.size()) && col >= 0 &&
               col < static_cast<int>(b.ink[row].size()) && b.ink[row][col] == '#';
    };
    for (int row = 0; row < static_cast<int>(a.ink.size()); ++row)
        for (int col = 0; col < static_cast<int>(a.ink[row].size()); ++col) {
            if (a.ink[row][col] != '#')
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = inked(row + dy, col + dx);
            if (!near)
                out.push_back("text colour " + std::string(where) + " at (" +
                              std::to_string(col * kCell) + ", " + std::to_string(row * kCell) +
                              ")");
        }
    return out;
}

// What differs in meaning between the golden and the screen, one line each.
std::vector<std::string> differences(const Meaning& golden, const Meaning& seen) {
    std::vector<std::string> out;
    size_t n = std::max(golden.shown.size(), seen.shown.size());
    for (size_t i = 0; i < n; ++i) {
        if (i >= seen.shown.size()) {
            out.push_back("missing: " + golden.shown[i].what);
            continue;
        }
        if (i >= golden.shown.size()) {
            out.push_back("not in the golden: " + seen.shown[i].what);
            continue;
        }
        const Shown& g = golden.shown[i];
        const Shown& s = seen.shown[i];
        if (g.what != s.what) {
            out.push_back("golden " + g.what + ", screen " + s.what);
            continue;
        }
        auto off = [](int a, int b) { return std::abs(a - b) > kPlaceSlack; };
        if (off(g.rect.left, s.rect.left) || off(g.rect.top, s.rect.top) ||
            off(g.rect.right, s.rect.right) || off(g.rect.bottom, s.rect.bottom))
            out.push_back(s.what + " stands at " + std::to_string(s.rect.left) + "," +
                          std::to_string(s.rect.top) + " " + std::to_string(s.rect.width()) + "x" +
                          std::to_string(s.rect.height()) + ", golden " +
                          std::to_string(g.rect.left) + "," + std::to_string(g.rect.top) + " " +
                          std::to_string(g.rect.width()) + "x" + std::to_string(g.rect.height()));
    }
    if (golden.ink.size() != seen.ink.size() ||
        (!golden.ink.empty() && golden.ink[0].size() != seen.ink[0].size())) {
        out.push_back("the picture's size differs from the golden's");
        return out;
    }
    for (const std::string& line : ink_missing(golden, seen, "missing"))
        out.push_back(line);
    for (const std::string& line : ink_missing(seen, golden, "where the golden has none"))
        out.push_back(line);
    return out;
}

// Compares `area` of the screen (one window's rectangle when `root` is given) with the golden
// NAME.txt, or rewrites the golden when asked to.
void expect_golden(Session& session, const std::string& name, HWND root, const Rect& area) {
    Meaning seen = meaning_of(session, root, area);
    fs::path file = fs::path(W16_SOURCE_DIR) / "tests/platform/user/goldens" / (name + ".txt");
    if (const char* update = std::getenv("W16_UPDATE_GOLDENS"); update && *update == '1') {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << to_text(seen);
        return;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file << " is missing: W16_UPDATE_GOLDENS=1 writes it";
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> found = differences(from_text(text.str()), seen);
    for (size_t i = 0; i < found.size() && i < 12; ++i)
        ADD_FAILURE() << name << ": " << found[i];
    if (!found.empty())
        ADD_FAILURE() << name << " as the screen shows it (W16_UPDATE_GOLDENS=1 writes it, "
                      << "when the change is meant):\n"
                      << to_text(seen);
}

HWND window_titled(Session& session, const std::string& title) {
    std::optional<WindowInfo> info = SessionUser(session).find_window(title);
    return info ? info->hwnd : 0;
}

Rect window_rect(Session& session, HWND window) {
    for (const WindowInfo& info : SessionUser(session).windows())
        if (info.hwnd == window)
            return info.rect;
    return {};
}

class GoldenScreen : public ::testing::Test {
protected:
    void SetUp() override {
        m_automation = session::open_default_session();
        ASSERT_EQ(session::boot_session(*m_automation), "");
        m_automation->run_until_idle();
    }
    Session& session() { return m_automation->session(); }

    // Opens the Kestra icon's menu and chooses `item` in it.
    void kestra_command(const std::string& item) {
        std::optional<WindowInfo> icon = SessionUser(session()).find_window("Office Laser LPT1:");
        ASSERT_TRUE(icon);
        SessionUser(session()).click(
            {(icon->rect.left + icon->rect.right) / 2, (icon->rect.top + icon->rect.bottom) / 2});
        ASSERT_TRUE(automation::choose_menu_item(session(), item).ok()) << item;
        m_automation->run_until_idle();
    }

    // The topmost dialog, compared whole with its golden.
    void expect_dialog_golden(const std::string& name) {
        std::optional<automation::DialogView> dialog = automation::topmost_dialog(session());
        ASSERT_TRUE(dialog) << name;
        expect_golden(session(), name, dialog->window, window_rect(session(), dialog->window));
    }

    std::unique_ptr<Automation> m_automation;
};

TEST_F(GoldenScreen, TheDesktopAsItBoots) {
    expect_golden(session(), "desktop_boot", 0, {0, 0, 640, 480});
}

TEST_F(GoldenScreen, ProgramManager) {
    HWND manager = window_titled(session(), "Program Manager");
    ASSERT_NE(manager, 0);
    Rect r = window_rect(session(), manager);
    SessionUser(session()).click({(r.left + r.right) / 2, r.top + 8});
    m_automation->run_until_idle();
    expect_golden(session(), "program_manager", manager, window_rect(session(), manager));
}

TEST_F(GoldenScreen, PrinterSetup) {
    kestra_command("Printer Control Stuff > Printer Setup ...");
    expect_dialog_golden("printer_setup");
}

// A closed combo box shows no scroll bar of its list; the list, dropped, shows its own beside
// its items, within the list.
TEST_F(GoldenScreen, PrinterSetupWithItsPaperSizesDropped) {
    kestra_command("Printer Control Stuff > Printer Setup ...");
    std::optional<automation::DialogView> dialog = automation::topmost_dialog(session());
    ASSERT_TRUE(dialog);
    HWND combo = GetDlgItem(dialog->window, 103);
    RECT r{};
    GetWindowRect(combo, &r);
    SessionUser(session()).click({r.right - 8, (r.top + r.bottom) / 2});
    ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    RECT dropped{};
    SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    Rect box = window_rect(session(), dialog->window);
    Rect area{std::min<int>(box.left, dropped.left), std::min<int>(box.top, dropped.top),
              std::max<int>(box.right, dropped.right), std::max<int>(box.bottom, dropped.bottom)};
    expect_golden(session(), "printer_setup_paper_sizes", 0, area);
}

// A cascading pop-up of the icon's menu opens beside its parent, which shows whole with its
// item highlighted.
TEST_F(GoldenScreen, TheIconMenuWithItsPrinterPopupOpen) {
    std::optional<WindowInfo> icon = SessionUser(session()).find_window("Office Laser LPT1:");
    ASSERT_TRUE(icon);
    SessionUser(session()).click(
        {(icon->rect.left + icon->rect.right) / 2, (icon->rect.top + icon->rect.bottom) / 2});
    std::vector<automation::MenuView> menus = automation::open_menus(session());
    ASSERT_EQ(menus.size(), 1u);
    for (const automation::MenuItemView& item : menus[0].items)
        if (item.text == "Printer Control Stuff")
            SessionUser(session()).mouse_move(
                {(item.rect.left + item.rect.right) / 2, (item.rect.top + item.rect.bottom) / 2});
    ASSERT_EQ(automation::open_menus(session()).size(), 2u);
    expect_golden(session(), "icon_menu_cascade", 0, {0, 0, 640, 480});
}

// While a job goes to a slow port, each abort dialog shows what prints, on which printer and
// how far it is.
TEST_F(GoldenScreen, TheAbortDialogsWhileAJobPrints) {
    ASSERT_TRUE(session().component<spooler::Spooler>().set_port_time("LPT1:", 3000).ok());
    kestra_command("Screen area -> Printer");
    m_automation->advance(1500);
    expect_dialog_golden("library_abort_dialog");
    m_automation->advance(6000);
    ASSERT_FALSE(automation::topmost_dialog(session()));

    ASSERT_TRUE(
        m_automation
            ->write_file("C:\\THREE.TXT", "The first line\r\nThe second line\r\nThe third line")
            .ok());
    kestra_command("?File -> Printer > Text File -> Printer");
    ASSERT_TRUE(automation::type_into_field(session(), 1152, "C:\\THREE.TXT").ok());
    ASSERT_TRUE(automation::press_button(session(), "OK").ok());
    m_automation->advance(1500);
    expect_dialog_golden("kestra_abort_dialog");
    m_automation->advance(6000);
}

} // namespace
} // namespace w16::user::testing
