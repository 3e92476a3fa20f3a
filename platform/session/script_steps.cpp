/*
 * Carries out the steps of a parsed script on one session and holds the table of the steps there
 * are. A row of kVerbs ties a step's words and the form of its arguments to an action; lines are
 * checked against the form as they are parsed, so the actions convert and dereference arguments on
 * the strength of it. StepContext::run calls the action, and the actions reach the session through
 * the context, which opens it at first use and boots it once. Steps that give the running session
 * work let it run until idle, while expectations compare what they find with the script's words
 * and answer a mismatch as a message.
 */
#include "session/script_steps.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "gdi/dib_format.h"
#include "gdi/display.h"
#include "gdi/icon.h"
#include "gdi/png_image.h"
#include "kernel/host_file.h"
#include "kernel/program_start.h"
#include "kernel/resource.h"
#include "session/automation.h"
#include "session/default_session.h"
#include "session/script_verbs.h"
#include "spooler/spooler.h"
#include "user/controls/listbox.h"
#include "user/session_user.h"
#include "user/input_queue.h"
#include "user/screen_check.h"
#include "user/ui_automation.h"

namespace w16::session {

namespace fs = std::filesystem;

namespace {

// The virtual-key code of Shift, which type_step holds down around a shifted character.
constexpr uint8_t kShift = 0x10;
// How far the virtual clock moves after each input event. A `click` is a move, a press and a
// release, so it takes 30 ms on top of the double-click time it waits first.
constexpr uint32_t kInputEventMs = 10;
// A drag is sent as this many moves between press and release, so a program that tracks the mouse
// sees positions on the way and not a single jump.
constexpr int kDragSteps = 8;

// The third field, stopped, keeps its default here: an ordinary failure ends the run but still
// lets the session be taken down normally. Only outcome_of reports a stopped task.
StepOutcome fail(std::string message) {
    return {false, std::move(message)};
}

std::string in_quotes(const std::string& text) {
    return "\"" + text + "\"";
}

// Puts one blank between the words. An empty list reads "(none)", so that a message such as "the
// clipboard holds (none)" stays a sentence.
std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words)
        out += (out.empty() ? "" : " ") + word;
    return out.empty() ? "(none)" : out;
}

// Gives nothing when the file cannot be opened. An empty file gives an empty string, which callers
// have to tell apart from nothing.
std::optional<std::string> read_host_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Narrows without a check: each argument read through here is declared with position(), whose
// range is -32768 to 32767, so no value is changed by the cast.
short coordinate(const ScriptStep& step, size_t i) {
    return static_cast<short>(step.number(i));
}

} // namespace

StepContext::StepContext(const ScriptRunOptions& options) : m_options(options) {}

// Defined here, where Automation is a complete type, because the unique_ptr that holds it needs
// that to delete it.
StepContext::~StepContext() = default;

// Opens the session at first use and sets the watchdog limit before the boot; later calls return
// at once. settle, advance and the input methods use m_automation without a check, so run or
// ensure_booted has to come before them.
void StepContext::ensure_open() {
    if (m_automation)
        return;
    if (m_options.session_dir)
        m_automation = std::make_unique<Automation>(*m_options.session_dir);
    else
        m_automation = open_default_session();
    if (m_options.watchdog)
        m_automation->scheduler().set_watchdog_limit(*m_options.watchdog);
}

Automation& StepContext::automation() {
    ensure_open();
    return *m_automation;
}

Session& StepContext::session() {
    return automation().session();
}

std::string StepContext::ensure_booted() {
    ensure_open();
    if (m_booted)
        return "";
    // Marked before the attempt, so the boot is tried once only. A further call would answer ""
    // even after a failed boot; run_steps therefore has to end the run at the first failure, as it
    // does.
    m_booted = true;
    std::string failure = boot_session(*m_automation);
    if (!failure.empty())
        return failure;
    // Whatever the boot set going runs until idle before the first step looks at the session. Only
    // the message is returned from here, so the caller asks stopped() whether a task was cut off.
    StepOutcome settled = settle();
    return settled.ok ? "" : settled.message;
}

// A preparation step may be the first to need the session, so it is opened here but not booted;
// run_steps decides when to boot.
StepOutcome StepContext::run(const ScriptStep& step) {
    ensure_open();
    return step.verb->action(*this, step);
}

// Gives up the session without destroying it, for a run that the watchdog stopped. Only the folder
// of a temporary session is removed, and a failure to remove it is ignored; a folder named in the
// options stays. Afterwards m_automation is empty, so the destructor has nothing to take down.
void StepContext::abandon() {
    if (!m_automation)
        return;
    if (!m_options.session_dir) {
        std::error_code error;
        fs::remove_all(m_automation->directory(), error);
    }
    // A task still runs on the session's memory: it must outlive this object.
    (void)m_automation.release();
}

// After every step that gives the session something to do, it runs until idle; a task that never
// waits stops the script with its name.
StepOutcome StepContext::settle() {
    return outcome_of(m_automation->run_until_idle());
}

// Every outcome that is not idle counts as a task that ran on. m_stopped is kept besides the
// returned flag because ensure_booted passes on just the message, and the runner still has to
// learn that the session must be abandoned.
StepOutcome StepContext::outcome_of(const RunOutcome& outcome) {
    if (outcome.idle)
        return {};
    m_stopped = true;
    return {false,
            "the task " + outcome.hung_task +
                " ran too long without waiting (the watchdog "
                "stopped it)",
            true};
}

StepOutcome StepContext::advance(uint64_t ms) {
    // The sum is taken in 64 bits, so it cannot wrap before it is compared: at 4294967290 ms a
    // step of 10 gives 4294967300, above the limit of 4294967295, and is refused. Once the test
    // has passed, ms fits the 32 bits it is cast to.
    if (m_automation->now() + ms > std::numeric_limits<uint32_t>::max())
        return fail("the clock would pass its end, 49 days after boot");
    return outcome_of(m_automation->advance(static_cast<uint32_t>(ms)));
}

// One input event goes into the system queue and the clock moves on by 10 ms, the session
// running until idle at every due time on the way.
StepOutcome StepContext::input(const std::function<void(user::InputQueue&)>& event) {
    event(user::InputQueue::of(m_automation->session()));
    return advance(kInputEventMs);
}

StepOutcome StepContext::key_event(uint8_t vk, bool down) {
    return input([&](user::InputQueue& queue) { queue.push_key(vk, down); });
}

StepOutcome StepContext::mouse_move(short x, short y) {
    return input([&](user::InputQueue& queue) { queue.push_mouse_move({x, y}); });
}

StepOutcome StepContext::mouse_button(int button, bool down, short x, short y) {
    // Only 2 means the right button; any other number is the left one.
    user::MouseButton which = button == 2 ? user::MouseButton::Right : user::MouseButton::Left;
    return input([&](user::InputQueue& queue) { queue.push_mouse_button(which, down, {x, y}); });
}

// Waits out the double-click time first, so that the press cannot pair with that of an earlier
// step: two `click` lines on one spot stay two single clicks. Inside the loop a press and its
// release take 10 ms each, so with a count of 2 the second press follows 20 ms after the first and
// pairs with it whenever the double-click time is longer than that.
StepOutcome StepContext::click(int button, short x, short y, int count) {
    StepOutcome outcome =
        advance(user::InputQueue::of(m_automation->session()).double_click_time());
    if (outcome.ok)
        outcome = mouse_move(x, y);
    for (int i = 0; outcome.ok && i < count; ++i) {
        outcome = mouse_button(button, true, x, y);
        if (outcome.ok)
            outcome = mouse_button(button, false, x, y);
    }
    return outcome;
}

// Gives the first match in the order the windows are listed. A window with the same title that is
// not minimized is passed over, so it does not hide a minimized one behind it.
std::optional<user::WindowInfo> StepContext::minimized_window(const std::string& title) {
    for (const user::WindowInfo& window : user::SessionUser(m_automation->session()).windows())
        if (window.title == title && window.state == user::WindowState::Minimized)
            return window;
    return std::nullopt;
}

std::optional<fs::path> StepContext::host_file(const std::string& name) const {
    // The parser refused absolute paths and "..": a link beside the script that leads out of
    // its folder is refused here.
    std::error_code error;
    fs::path folder = fs::weakly_canonical(fs::absolute(m_options.script_dir), error);
    // weakly_canonical accepts a path whose last parts do not exist, so a missing file gets
    // through here and is reported as unreadable by read_beside_script.
    fs::path file = fs::weakly_canonical(fs::absolute(m_options.script_dir / name), error);
    if (error)
        return std::nullopt;
    // The paths are compared part by part, not letter by letter. With the folder /work/in, the
    // file /work/inner/a.bmp differs at its second part and is refused, though its text begins
    // with the folder's. The file is inside only when every part of the folder was matched.
    auto [end, _] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    if (end != folder.end())
        return std::nullopt;
    return file;
}

// Returns the copies that were made, for the log. It has to run while the session is still open,
// since both the job list and the spool folder come from its spooler.
std::vector<fs::path> StepContext::copy_spooled_jobs() {
    std::vector<fs::path> copies;
    // A session of the user's own keeps its spooled jobs in its spool folder; only a temporary
    // one, which goes when the run ends, hands them to the outputs.
    if (!m_automation || m_options.session_dir)
        return copies;
    auto& spooler = m_automation->session().component<spooler::Spooler>();
    fs::path spool = spooler.spool_directory();
    for (const auto& job : spooler.jobs()) {
        fs::path file = job->output_file;
        std::error_code error;
        // A job that was not printed to its end, or whose output went anywhere but directly into
        // the spool folder, is left alone.
        if (job->state != spooler::JobState::Printed || file.parent_path() != spool ||
            !fs::is_regular_file(file, error))
            continue;
        // A temporary session numbers its jobs from 1 every run: a copy of an earlier run keeps
        // its name, and this one takes the next free one.
        fs::path target = m_options.out_dir / file.filename();
        // When JOB1.PRN is already in the outputs, the names tried are JOB1-2.PRN, JOB1-3.PRN and
        // so on until one is free.
        for (int n = 2; fs::exists(target, error); ++n)
            target = m_options.out_dir /
                     (file.stem().string() + "-" + std::to_string(n) + file.extension().string());
        // A copy that fails is left out of the list and the loop goes on, so one bad file does not
        // cost the other jobs their copies.
        if (fs::copy_file(file, target, fs::copy_options::none, error))
            copies.push_back(target);
    }
    return copies;
}

namespace {

StepOutcome display_step(StepContext& c, const ScriptStep& s) {
    // Any session step, even a bare `boot`, closes the time for this one, so `display` has to
    // stand above them in a script.
    if (c.booted())
        return fail("the display is chosen before the session boots");
    int width = 640, height = 480;
    if (s.args.size() == 2) {
        // The size arrives as one number, width in the upper 32 bits and height in the lower:
        // 800x600 is 800 << 32 | 600. Without the argument 640x480 stands.
        width = static_cast<int>(s.number(1) >> 32);
        height = static_cast<int>(s.number(1) & 0xFFFFFFFF);
    }
    // The kind is dereferenced unchecked because the form admits only the words of its choice. A
    // word added to that choice in kVerbs must also be known to display_kind_from_name.
    Result<void> configured = c.session().component<gdi::Display>().configure(
        *gdi::display_kind_from_name(s.text(0)), width, height);
    return configured ? StepOutcome{} : fail(configured.error().message);
}

StepOutcome profile_step(StepContext& c, const ScriptStep& s) {
    std::optional<std::string> value;
    // An empty VALUE is passed on as no value at all, not as an empty string.
    if (!s.text(3).empty())
        value = s.text(3);
    if (!c.automation().write_profile_string(s.text(0), s.text(1), s.text(2), value))
        return fail("the profile " + s.text(0) + " could not be written");
    return {};
}

// A file of the script's folder, read whole: the failure when the name leads out of that folder
// or the file cannot be read.
StepOutcome read_beside_script(StepContext& c, const std::string& name, std::string& bytes) {
    std::optional<fs::path> host = c.host_file(name);
    if (!host)
        return fail(name + " leads out of the script's folder");
    std::optional<std::string> read = read_host_file(*host);
    if (!read)
        return fail("the file " + host->string() + " cannot be read");
    bytes = std::move(*read);
    return {};
}

StepOutcome put_step(StepContext& c, const ScriptStep& s) {
    std::string bytes;
    if (StepOutcome read = read_beside_script(c, s.text(0), bytes); !read.ok)
        return read;
    if (!c.automation().write_file(s.text(1), bytes))
        return fail(s.text(1) + " could not be written");
    return {};
}

StepOutcome delete_step(StepContext& c, const ScriptStep& s) {
    if (!c.automation().delete_file(s.text(0)))
        return fail(s.text(0) + " could not be deleted");
    return {};
}

StepOutcome port_step(StepContext& c, const ScriptStep& s) {
    auto& spooler = c.session().component<spooler::Spooler>();
    // The form allows 0 to 600000 ms, so the cast to 32 bits changes nothing.
    if (!spooler.set_port_time(s.text(0), static_cast<uint32_t>(s.number(1))))
        return fail("the port time could not be kept");
    return {};
}

// The file keeps its DOS name in the outputs: C:\WINDOWS\SHOT.BMP becomes SHOT.BMP there.
StepOutcome keep_step(StepContext& c, const ScriptStep& s) {
    std::optional<std::string> bytes = c.automation().read_file(s.text(0));
    if (!bytes)
        return fail(s.text(0) + " does not exist");
    // The colon is among the separators for names like C:SHOT.BMP, which have no backslash. With
    // no separator at all find_last_of gives npos, npos + 1 wraps to 0 and the whole name is kept.
    std::string name = s.text(0).substr(s.text(0).find_last_of("\\/:") + 1);
    // A path that ends in a separator leaves nothing to name the copy by, and "." or ".." would
    // mean a folder of the host.
    if (name.empty() || name == "." || name == "..")
        return fail(s.text(0) + " names no file");
    fs::path target = c.options().out_dir / name;
    if (host_file::replace(target, *bytes) != 0)
        return fail(target.string() + " could not be written");
    // The message of a step that held is not an error: run_steps prints it in brackets after the
    // line, here to show where the file went.
    return {true, target.string()};
}

StepOutcome start_step(StepContext& c, const ScriptStep& s) {
    uint16_t result = c.automation().start(s.text(0));
    // WinExec answers a value above 31 when the program was started; 31 and below are error codes.
    if (result <= 31)
        return fail("WinExec answered " + std::to_string(result));
    return c.settle();
}

// Presses the keys of a chord in the order written and releases them in reverse: ctrl+shift+s goes
// down as ctrl, shift, s and up as s, shift, ctrl, six events or 60 ms. Several chords on a line
// are played one after the other. A failure in between returns with keys still down, which no
// later step meets because the run ends there.
StepOutcome key_step(StepContext& c, const ScriptStep& s) {
    for (const ScriptArg& chord : s.args) {
        // parse_chord is dereferenced unchecked: the form marks these arguments as chords, so a
        // key name it does not know has already failed as a parse error.
        std::vector<uint8_t> keys = *parse_chord(chord.text);
        for (uint8_t vk : keys)
            if (StepOutcome o = c.key_event(vk, true); !o.ok)
                return o;
        for (auto vk = keys.rbegin(); vk != keys.rend(); ++vk)
            if (StepOutcome o = c.key_event(*vk, false); !o.ok)
                return o;
    }
    return {};
}

StepOutcome type_step(StepContext& c, const ScriptStep& s) {
    for (char ch : s.text(0)) {
        // The text is in code page 1252 by now, so one char is one character and gets one key.
        std::optional<std::pair<uint8_t, bool>> key = user::SessionUser::key_for(ch);
        if (!key)
            return fail("no key of the keyboard types the character 0x" +
                        std::to_string(static_cast<unsigned char>(ch)));
        auto [vk, shift] = *key;
        StepOutcome o;
        // Shift goes down and up again around each shifted character and is not held across a run
        // of them, so a shifted character costs four events, 40 ms, and a plain one two.
        if (shift)
            o = c.key_event(kShift, true);
        if (o.ok)
            o = c.key_event(vk, true);
        if (o.ok)
            o = c.key_event(vk, false);
        if (o.ok && shift)
            o = c.key_event(kShift, false);
        if (!o.ok)
            return o;
    }
    return {};
}

// The button and the number of clicks are template arguments so that each combination is a plain
// action for the table: click is <1, 1>, dblclick <1, 2> and rclick <2, 1>.
template <int Button, int Count> StepOutcome click_step(StepContext& c, const ScriptStep& s) {
    return c.click(Button, coordinate(s, 0), coordinate(s, 1), Count);
}

// Serves both `down` and `up`. The mouse is moved to the place first, so the program under it sees
// the pointer arrive before the button changes; if that move fails, the button is left as it was.
StepOutcome button_press(StepContext& c, const ScriptStep& s, bool down) {
    int button = s.text(0) == "right" ? 2 : 1;
    StepOutcome o = c.mouse_move(coordinate(s, 1), coordinate(s, 2));
    return o.ok ? c.mouse_button(button, down, coordinate(s, 1), coordinate(s, 2)) : o;
}

StepOutcome drag_step(StepContext& c, const ScriptStep& s) {
    // The button is an optional fifth argument, so the count is tested before text(4), which would
    // throw when it is absent. Left is the default.
    int button = s.args.size() == 5 && s.text(4) == "right" ? 2 : 1;
    short x1 = coordinate(s, 0), y1 = coordinate(s, 1);
    short x2 = coordinate(s, 2), y2 = coordinate(s, 3);
    StepOutcome o = c.mouse_move(x1, y1);
    if (o.ok)
        o = c.mouse_button(button, true, x1, y1);
    // Multiplying before dividing keeps rounding errors from adding up and makes the last move
    // land exactly on the target. From 10 to 30 the first move goes to 10 + 20 * 1 / 8 = 12, the
    // fourth to 20 and the eighth to 30. The product is an int, and even the widest span, 65535 *
    // 8, fits it.
    for (int i = 1; o.ok && i <= kDragSteps; ++i)
        o = c.mouse_move(static_cast<short>(x1 + (x2 - x1) * i / kDragSteps),
                         static_cast<short>(y1 + (y2 - y1) * i / kDragSteps));
    return o.ok ? c.mouse_button(button, false, x2, y2) : o;
}

StepOutcome icon_step(StepContext& c, const ScriptStep& s) {
    std::optional<user::WindowInfo> icon = c.minimized_window(s.text(0));
    if (!icon)
        return fail("no minimized window is titled " + in_quotes(s.text(0)));
    // Aims at the middle of the icon's rectangle: edges at 100 and 136 give 118.
    short x = static_cast<short>((icon->rect.left + icon->rect.right) / 2);
    short y = static_cast<short>((icon->rect.top + icon->rect.bottom) / 2);
    return c.click(1, x, y, s.text(1) == "dblclick" ? 2 : 1);
}

// A menu item as the expectations write it: "-" a separator, "~TEXT" a grayed item.
std::string item_word(const user::automation::MenuItemView& item) {
    if (item.separator)
        return "-";
    return (item.grayed ? "~" : "") + item.text;
}

// Each item is put in quotes so that items with blanks in them stay apart in a message.
std::string menu_words(const user::automation::MenuView& menu) {
    std::vector<std::string> quoted;
    for (const auto& item : menu.items)
        quoted.push_back(in_quotes(item_word(item)));
    return join(quoted);
}

StepOutcome menu_step(StepContext& c, const ScriptStep& s) {
    Result<void> chosen = user::automation::choose_menu_item(c.session(), s.text(0));
    if (!chosen) {
        std::string seen = chosen.error().message;
        // The items that could have been chosen are added to the error. The first open menu is the
        // one shown, the same that `expect menu` and `expect hint` read; with no menu open the
        // error stands alone.
        std::vector<user::automation::MenuView> menus = user::automation::open_menus(c.session());
        if (!menus.empty())
            seen += "; the menu reads " + menu_words(menus.front());
        return fail(seen);
    }
    return c.settle();
}

StepOutcome button_step(StepContext& c, const ScriptStep& s) {
    Result<void> pressed = user::automation::press_button(c.session(), s.text(0));
    return pressed ? c.settle() : fail(pressed.error().message);
}

StepOutcome field_step(StepContext& c, const ScriptStep& s) {
    // Control IDs are declared as 0 to 65535 in the table, so the cast to 16 bits is exact here
    // and in select_step.
    Result<void> typed = user::automation::type_into_field(
        c.session(), static_cast<uint16_t>(s.number(0)), s.text(1));
    return typed ? c.settle() : fail(typed.error().message);
}

StepOutcome select_step(StepContext& c, const ScriptStep& s) {
    Result<void> chosen = user::automation::select_list_item(
        c.session(), static_cast<uint16_t>(s.number(0)), s.text(1));
    return chosen ? c.settle() : fail(chosen.error().message);
}

// The clipboard as another program would fill it: a task opens it, empties it and hands over
// the data (none for `clip clear`).
StepOutcome put_on_clipboard(StepContext& c, UINT format, const std::string& bytes) {
    // Tells a clipboard that another window holds from one that was filled: when OpenClipboard
    // fails, the task ends with this still false. It is read after settle, once the task has had
    // its turn.
    bool opened = false;
    start_inline_task(c.session(), "CLIPSTEP", [&](uint16_t) {
        if (!OpenClipboard(0))
            return 1;
        opened = true;
        EmptyClipboard();
        // With no bytes the clipboard just stays emptied, which is all that `clip clear` needs;
        // the format is not used then.
        if (!bytes.empty()) {
            // Clipboard data has to be in a moveable block, and a shared one, because it outlives
            // the task that allocates it.
            HGLOBAL block =
                GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(bytes.size()));
            if (block) {
                memcpy(GlobalLock(block), bytes.data(), bytes.size());
                // The block must be unlocked before it is handed over. From SetClipboardData on it
                // belongs to the clipboard, so this task does not free it.
                GlobalUnlock(block);
                SetClipboardData(format, block);
            }
        }
        CloseClipboard();
        return 0;
    });
    StepOutcome settled = c.settle();
    if (!settled.ok)
        return settled;
    return opened ? StepOutcome{} : fail("the clipboard is open in another window");
}

// The caller makes sure that four bytes are there from `at` on. Each goes through unsigned char
// first, since a plain char of 0x80 or more could be negative and would then fill the upper bits
// with ones. The bytes 36 04 00 00 in hex give 0x436, which is 1078.
uint32_t little_endian(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

// The packed DIB of a BMP file: its header and colour table, then the pixels from where the
// file header says they begin, which need not be right after the table.
std::optional<std::string> packed_dib_of(const std::string& file) {
    constexpr size_t kFileHeader = 14;
    // The four bytes beyond the file header hold the size of the bitmap header, which is read
    // next.
    if (file.size() < kFileHeader + 4 || file[0] != 'B' || file[1] != 'M')
        return std::nullopt;
    uint32_t header = little_endian(file, kFileHeader);
    // A bitmap header is either the old one of 12 bytes or one of 40 bytes and more.
    // DibFormat::parse is given a pointer but no length, so the file is checked here to hold at
    // least the 12 or 40 bytes of that header.
    if ((header != 12 && header < 40) || file.size() < kFileHeader + (header == 12 ? 12 : 40))
        return std::nullopt;
    Result<gdi::DibFormat> format =
        gdi::DibFormat::parse(file.data() + kFileHeader, gdi::DibUsage::RgbColors);
    if (!format)
        return std::nullopt;
    // Added in 64 bits, so that a huge header size in the file cannot wrap round to a small one.
    // For a header of 40 bytes and a table of 256 colours of 4 bytes this is 14 + 40 + 1024 =
    // 1078.
    uint64_t table_end = kFileHeader + uint64_t{header} + format->table_bytes();
    uint64_t pixels = little_endian(file, 10);
    // An offset of zero is read as pixels that follow the table directly.
    if (pixels == 0)
        pixels = table_end;
    // The order matters: sizes are unsigned, so file.size() - pixels may be worked out only after
    // pixels is known not to lie beyond the end. Pixels that would begin inside the header or the
    // table are refused as well.
    if (pixels < table_end || table_end > file.size() || pixels > file.size() ||
        file.size() - pixels < format->image_bytes())
        return std::nullopt;
    // A packed DIB has no room for a gap. With the table ending at 1078 and the pixels at 1100,
    // the 22 bytes between are dropped. Bytes after the image are carried along.
    return file.substr(kFileHeader, static_cast<size_t>(table_end - kFileHeader)) +
           file.substr(static_cast<size_t>(pixels));
}

StepOutcome clip_bmp_step(StepContext& c, const ScriptStep& s) {
    std::string file;
    if (StepOutcome read = read_beside_script(c, s.text(0), file); !read.ok)
        return read;
    std::optional<std::string> dib = packed_dib_of(file);
    if (!dib)
        return fail(s.text(0) + " is not a BMP file whose pixels its header describes");
    return put_on_clipboard(c, CF_DIB, *dib);
}

StepOutcome clip_text_step(StepContext& c, const ScriptStep& s) {
    std::string text = s.text(0);
    // CF_TEXT data ends with a null byte, so it is made part of the block. It also keeps `clip
    // text ""` apart from `clip clear`, since put_on_clipboard takes no bytes to mean no data.
    text.push_back('\0');
    return put_on_clipboard(c, CF_TEXT, text);
}

StepOutcome screenshot_step(StepContext& c, const ScriptStep& s) {
    auto& display = c.session().component<gdi::Display>();
    fs::path file = c.options().out_dir / s.text(0);
    Result<void> written = gdi::write_png(display.surface(), display.colors(), file);
    if (!written)
        return fail("the screenshot could not be written: " + std::string(written.error().message));
    return {true, file.string()};
}

// A job by its number from 1, or the failure that names how many there are.
std::pair<const spooler::PrintJob*, StepOutcome> find_job(StepContext& c, const ScriptStep& s,
                                                          size_t arg) {
    const auto& jobs = c.session().component<spooler::Spooler>().jobs();
    auto number = static_cast<size_t>(s.number(arg));
    // The forms start job numbers at 1, so number - 1 below cannot wrap. The upper end depends on
    // the session and can be checked only now.
    if (number > jobs.size())
        return {nullptr, fail("there is no job " + s.text(arg) + " (" +
                              std::to_string(jobs.size()) + " jobs)")};
    return {jobs[number - 1].get(), {}};
}

StepOutcome page_step(StepContext& c, const ScriptStep& s) {
    // The job is null exactly when `missing` holds the failure, so the pointer alone decides.
    auto [job, missing] = find_job(c, s, 0);
    if (!job)
        return missing;
    auto page = static_cast<size_t>(s.number(1));
    if (page > job->pages.size())
        return fail("job " + s.text(0) + " has no page " + s.text(1) + " (" +
                    std::to_string(job->pages.size()) + " pages)");
    fs::path file = c.options().out_dir / s.text(2);
    // Pages count from 1 in the script and from 0 in the spooler; the form's lower limit of 1
    // keeps the subtraction in range.
    if (!c.session().component<spooler::Spooler>().save_page_png(*job, page - 1, file))
        return fail("the page could not be written");
    return {true, file.string()};
}

const char* state_word(user::WindowState state) {
    switch (state) {
    case user::WindowState::Hidden:
        return "hidden";
    case user::WindowState::Minimized:
        return "minimized";
    // Every other state reads as "normal", so these three words match the choice that `expect
    // window` offers in the table.
    default:
        return "normal";
    }
}

// Several windows may bear one title, and a single one in the wanted state is enough; with no
// state given any match will do. The states of the matches that did not fit are gathered, so that
// the failure can tell a window in the wrong state from a missing one. Only in the latter case are
// all titles listed.
StepOutcome expect_window(StepContext& c, const ScriptStep& s) {
    std::vector<user::WindowInfo> windows = user::SessionUser(c.session()).windows();
    std::vector<std::string> states;
    for (const user::WindowInfo& window : windows) {
        if (window.title != s.text(0))
            continue;
        if (s.args.size() < 2 || s.text(1) == state_word(window.state))
            return {};
        states.push_back(state_word(window.state));
    }
    if (!states.empty())
        return fail("the window " + in_quotes(s.text(0)) + " is " + join(states));
    std::vector<std::string> titles;
    for (const user::WindowInfo& window : windows)
        titles.push_back(in_quotes(window.title));
    return fail("no window is titled " + in_quotes(s.text(0)) + "; the windows are " +
                join(titles));
}

// The state does not matter: a hidden or minimized window with the title fails the step too, and
// the message says which it is.
StepOutcome expect_no_window(StepContext& c, const ScriptStep& s) {
    for (const user::WindowInfo& window : user::SessionUser(c.session()).windows())
        if (window.title == s.text(0))
            return fail("a window is titled " + in_quotes(s.text(0)) + " (" +
                        state_word(window.state) + ")");
    return {};
}

// Checks that a minimized window shows a certain icon, by comparing the pixels painted for it with
// the image in the module's resources.
StepOutcome expect_icon(StepContext& c, const ScriptStep& s) {
    std::optional<user::WindowInfo> icon = c.minimized_window(s.text(0));
    if (!icon)
        return fail("no minimized window is titled " + in_quotes(s.text(0)));
    std::vector<uint32_t> painted = user::SessionUser(c.session()).icon_pixels(icon->hwnd);
    // The module is looked up without its extension: NOTEPAD.EXE becomes NOTEPAD. With no dot find
    // gives npos and the name is taken whole.
    std::string module = s.text(1).substr(0, s.text(1).find('.'));
    HMODULE handle = GetModuleHandle(module.c_str());
    // Resource type 3 is RT_ICON, a single image, so NAME picks one image and not a group of them.
    // A module that is not loaded is answered like one that lacks the icon.
    std::optional<std::span<const uint8_t>> bytes =
        handle ? find_resource(c.session(), handle, MAKEINTRESOURCE(3), s.text(2).c_str())
               : std::nullopt;
    if (!bytes)
        return fail("the module " + s.text(1) + " has no icon " + s.text(2));
    Result<gdi::IconImage> image =
        gdi::IconImage::from_resource(*bytes, gdi::IconImage::Layout::Icon);
    // The loop below works on 32 by 32 pixels only, so both sides are checked first. The painted
    // ones lie row after row: x 5, y 2 is element 2 * 32 + 5 = 69.
    if (!image || painted.size() != 32 * 32 || image->width() != 32 || image->height() != 32)
        return fail("the icon cannot be compared");
    // Where the mask is set the background shows through and the icon has no say in the colour, so
    // only the pixels with a clear mask are counted and compared.
    int differing = 0, opaque = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (!image->mask_at(x, y)) {
                ++opaque;
                differing += painted[static_cast<size_t>(y * 32 + x)] != image->colour_at(x, y);
            }
    // An icon without a single drawn pixel would match any picture, so that is a failure as well.
    if (opaque == 0 || differing > 0)
        return fail(std::to_string(differing) + " of the icon's " + std::to_string(opaque) +
                    " drawn pixels differ from " + s.text(1) + " " + s.text(2));
    return {};
}

// Looks at the topmost dialog only. A caption of "*" accepts any; otherwise it has to be equal.
// One static text equal to TEXT is enough, and those passed on the way are kept for the message.
StepOutcome expect_dialog(StepContext& c, const ScriptStep& s) {
    std::optional<user::automation::DialogView> dialog =
        user::automation::topmost_dialog(c.session());
    if (!dialog)
        return fail("no dialog is open");
    if (s.text(0) != "*" && dialog->caption != s.text(0))
        return fail("the dialog's caption is " + in_quotes(dialog->caption));
    std::vector<std::string> texts;
    for (const std::string& text : dialog->static_texts) {
        if (text == s.text(1))
            return {};
        texts.push_back(in_quotes(text));
    }
    return fail("no text of the dialog is " + in_quotes(s.text(1)) + "; its texts are " +
                join(texts));
}

StepOutcome expect_no_dialog(StepContext& c, const ScriptStep&) {
    std::optional<user::automation::DialogView> dialog =
        user::automation::topmost_dialog(c.session());
    return dialog ? fail("the dialog " + in_quotes(dialog->caption) + " is open") : StepOutcome{};
}

// The whole menu has to match, item by item and in order, written as item_word writes it: a
// separator is expected as "-" and a grayed Paste as "~Paste". One item too many or too few fails
// the step.
StepOutcome expect_menu(StepContext& c, const ScriptStep& s) {
    std::vector<user::automation::MenuView> menus = user::automation::open_menus(c.session());
    if (menus.empty())
        return fail("no menu is open");
    std::vector<std::string> seen, expected;
    for (const auto& item : menus.front().items)
        seen.push_back(item_word(item));
    for (const ScriptArg& arg : s.args)
        expected.push_back(arg.text);
    return seen == expected ? StepOutcome{} : fail("the menu reads " + menu_words(menus.front()));
}

// The lines of list box ID of the top-level window TITLE, in order (Print Manager's queue).
StepOutcome expect_list(StepContext& c, const ScriptStep& s) {
    std::optional<user::WindowInfo> window = user::SessionUser(c.session()).find_window(s.text(0));
    if (!window)
        return fail("no window is titled " + in_quotes(s.text(0)));
    SessionScope scope(c.session());
    // The form allows IDs up to 65535 and the cast makes the upper half negative, 65535 becoming
    // -1; the 16 bits of the ID stay the same.
    HWND control = GetDlgItem(window->hwnd, static_cast<short>(s.number(1)));
    const user::ListBox* list = control ? user::find_listbox(control) : nullptr;
    if (!list)
        return fail("the window has no list " + s.text(1));
    std::vector<std::string> seen, expected;
    // An item for which item_text gives nothing adds no line to what was seen.
    for (int i = 0; i < list->count(); ++i)
        if (const std::string* line = list->item_text(i))
            seen.push_back(*line);
    // Arguments 0 and 1 are the title and the ID; the expected lines begin at 2.
    for (size_t i = 2; i < s.args.size(); ++i)
        expected.push_back(s.text(i));
    if (seen == expected)
        return {};
    std::vector<std::string> quoted;
    for (const std::string& line : seen)
        quoted.push_back(in_quotes(line));
    return fail("the list reads " + join(quoted));
}

// The item is found by its bare text, without the "~" that `expect menu` wants for a grayed one.
// The first item with that text decides.
StepOutcome expect_hint(StepContext& c, const ScriptStep& s) {
    std::vector<user::automation::MenuView> menus = user::automation::open_menus(c.session());
    if (menus.empty())
        return fail("no menu is open");
    for (const auto& item : menus.front().items)
        if (!item.separator && item.text == s.text(0))
            return item.hint == s.text(1) ? StepOutcome{}
                                          : fail("the hint is " + in_quotes(item.hint));
    return fail("the menu has no item " + in_quotes(s.text(0)));
}

const char* format_name(UINT format) {
    switch (format) {
    case CF_TEXT:
        return "CF_TEXT";
    case CF_BITMAP:
        return "CF_BITMAP";
    case CF_METAFILEPICT:
        return "CF_METAFILEPICT";
    case CF_DIB:
        return "CF_DIB";
    case CF_PALETTE:
        return "CF_PALETTE";
    default:
        // expect_clipboard leaves a format without a name out of the comparison, so one a program
        // adds for itself does not fail a step. The names above are those the table admits for
        // that step, and the two lists have to be kept alike.
        return nullptr;
    }
}

StepOutcome expect_clipboard(StepContext& c, const ScriptStep& s) {
    std::vector<std::string> seen, expected;
    for (UINT format : user::SessionUser(c.session()).clipboard_formats())
        if (const char* name = format_name(format))
            seen.push_back(name);
    for (const ScriptArg& arg : s.args)
        expected.push_back(arg.text);
    // Both lists are sorted because the order of the formats is no part of the expectation. With
    // no arguments the clipboard must hold none of the formats that have a name here.
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    return seen == expected ? StepOutcome{} : fail("the clipboard holds " + join(seen));
}

StepOutcome expect_cursor(StepContext& c, const ScriptStep& s) {
    std::string cursor = user::SessionUser(c.session()).cursor_name();
    if (cursor == s.text(0))
        return {};
    // A hidden cursor has an empty name. The word "hidden" appears in this message only and is not
    // what the comparison above goes by.
    return fail("the cursor is " + (cursor.empty() ? std::string("hidden") : cursor));
}

StepOutcome expect_drawn(StepContext& c, const ScriptStep& s) {
    // The helper answers with what is wrong, so an empty string means that the expectation held;
    // expect_caret works the same way.
    std::string missed =
        user::automation::dialog_control_drawn(c.session(), static_cast<uint16_t>(s.number(0)));
    return missed.empty() ? StepOutcome{} : fail(missed);
}

StepOutcome expect_caret(StepContext& c, const ScriptStep&) {
    std::string missed = user::automation::caret_at_focus(c.session());
    return missed.empty() ? StepOutcome{} : fail(missed);
}

StepOutcome expect_profile(StepContext& c, const ScriptStep& s) {
    std::string seen = c.automation().profile_string(s.text(0), s.text(1), s.text(2));
    if (seen != s.text(3))
        return fail("expected " + in_quotes(s.text(3)) + ", saw " + in_quotes(seen));
    return {};
}

StepOutcome expect_file(StepContext& c, const ScriptStep& s) {
    std::optional<std::string> contents = c.automation().read_file(s.text(0));
    if (!contents)
        return fail(s.text(0) + " does not exist");
    const ScriptArg* size = s.option_arg("size");
    // The size is checked only when the option is given. Both sides are compared as signed 64-bit
    // numbers, which hold the form's upper limit of 4294967295.
    if (size && static_cast<int64_t>(contents->size()) != size->number)
        return fail("expected size " + size->text + ", saw " + std::to_string(contents->size()));
    return {};
}

StepOutcome expect_no_file(StepContext& c, const ScriptStep& s) {
    return c.automation().file_exists(s.text(0)) ? fail(s.text(0) + " exists") : StepOutcome{};
}

StepOutcome expect_jobs(StepContext& c, const ScriptStep& s) {
    size_t count = c.session().component<spooler::Spooler>().jobs().size();
    if (static_cast<int64_t>(count) != s.number(0))
        return fail("expected " + s.text(0) + " jobs, saw " + std::to_string(count));
    return {};
}

// Checks the document first and then whichever options the line gives, in a fixed order. The first
// mismatch is the one reported, and an option left out is not looked at.
StepOutcome expect_job(StepContext& c, const ScriptStep& s) {
    auto [job, missing] = find_job(c, s, 0);
    if (!job)
        return missing;
    auto mismatch = [&](const char* what, const std::string& expected, const std::string& seen) {
        return fail(std::string("expected ") + what + " " + in_quotes(expected) + ", saw " +
                    in_quotes(seen));
    };
    if (job->document != s.text(1))
        return mismatch("the document", s.text(1), job->document);
    if (auto printer = s.option("printer"); printer && *printer != job->printer)
        return mismatch("the printer", *printer, job->printer);
    // The port as written is put through port_name, so that it is compared in the form the spooler
    // keeps; the message shows it as the script has it.
    if (auto port = s.option("port"); port && spooler::Spooler::port_name(*port) != job->port)
        return mismatch("the port", *port, job->port);
    if (auto pages = s.option("pages"); pages && *pages != std::to_string(job->pages.size()))
        return mismatch("pages", *pages, std::to_string(job->pages.size()));
    // The words offered for `state` in the table have to be the ones that to_string gives, or the
    // option could never match.
    if (auto state = s.option("state"); state && *state != spooler::to_string(job->state))
        return mismatch("the state", *state, spooler::to_string(job->state));
    return {};
}

// The ranges the numbers of a script may take: coordinates of the screen, 16-bit control IDs,
// and times that keep the 32-bit virtual clock inside its range.
constexpr int64_t kMaxWaitMs = 24LL * 60 * 60 * 1000;
// Ten minutes, 600000 ms, well inside the 32 bits port_step casts to.
constexpr int64_t kMaxPortMs = 10LL * 60 * 1000;
// A common upper limit for job numbers, page numbers and counts. Whether such a job or page exists
// is left to the steps.
constexpr int64_t kMaxCount = 1000000;

// This and the helpers after it build the parameters of the table, setting only the fields that
// matter and leaving the others at their defaults.
StepParam text(std::string_view name) {
    return {.name = name};
}
StepParam number(std::string_view name, int64_t low, int64_t high) {
    return {.name = name, .kind = ParamKind::Number, .low = low, .high = high};
}
// The range of a signed 16-bit number. coordinate() relies on it when it narrows, so the two go
// together.
StepParam position(std::string_view name) {
    return number(name, -32768, 32767);
}
// Only the name is set, so it is the name that spells out the words allowed. `expect clipboard`
// has a separate name and puts its words into `choices`.
StepParam choice(std::string_view name) {
    return {.name = name, .kind = ParamKind::Choice};
}
// Takes the parameter by value and returns the changed copy, so that these helpers nest, as in
// optional(repeated(...)).
StepParam optional(StepParam param) {
    param.optional = true;
    return param;
}
StepParam repeated(StepParam param) {
    param.repeated = true;
    return param;
}
StepParam option(std::string_view key, StepParam value) {
    value.key = key;
    return value;
}
StepParam out_name(std::string_view name, std::string_view extension) {
    return {.name = name, .kind = ParamKind::OutName, .extension = extension};
}
StepParam host_file() {
    return {.name = "HOSTFILE", .kind = ParamKind::HostFile};
}

constexpr StepPhase kPreparation = StepPhase::Preparation;
constexpr StepPhase kSession = StepPhase::Session;

// Each row gives a step's words, its arguments in order, its options, its phase and its action.
// The actions read arguments by index, so a change to a row's form needs the matching change in
// its action, and a wider range may break a cast there. A Preparation row can run before the boot,
// while a Session row brings it about. The step names of two words are written with one blank,
// which is_step_family looks for.
const std::vector<StepVerb> kVerbs = {
    {"display",
     {choice("vga|svga|hicolor"),
      optional({.name = "WxH", .kind = ParamKind::Size, .low = 1, .high = 4096})},
     {},
     kPreparation,
     display_step},
    {"profile",
     {text("DOSFILE"), text("SECTION"), text("KEY"), text("\"VALUE\"")},
     {},
     kPreparation,
     profile_step},
    {"put", {host_file(), text("DOSPATH")}, {}, kPreparation, put_step},
    {"delete", {text("DOSPATH")}, {}, kPreparation, delete_step},
    {"port", {text("PORT"), number("MS", 0, kMaxPortMs)}, {}, kPreparation, port_step},
    {"keep", {text("DOSPATH")}, {}, kPreparation, keep_step},
    {"boot", {}, {}, kSession, [](StepContext&, const ScriptStep&) { return StepOutcome{}; }},
    {"start", {text("\"COMMAND LINE\"")}, {}, kSession, start_step},
    {"key", {repeated({.name = "CHORD", .kind = ParamKind::Chord})}, {}, kSession, key_step},
    {"type", {text("\"TEXT\"")}, {}, kSession, type_step},
    {"move",
     {position("X"), position("Y")},
     {},
     kSession,
     [](StepContext& c, const ScriptStep& s) {
         return c.mouse_move(coordinate(s, 0), coordinate(s, 1));
     }},
    {"click", {position("X"), position("Y")}, {}, kSession, click_step<1, 1>},
    {"dblclick", {position("X"), position("Y")}, {}, kSession, click_step<1, 2>},
    {"rclick", {position("X"), position("Y")}, {}, kSession, click_step<2, 1>},
    {"drag",
     {position("X1"), position("Y1"), position("X2"), position("Y2"),
      optional(choice("left|right"))},
     {},
     kSession,
     drag_step},
    {"down",
     {choice("left|right"), position("X"), position("Y")},
     {},
     kSession,
     [](StepContext& c, const ScriptStep& s) { return button_press(c, s, true); }},
    {"up",
     {choice("left|right"), position("X"), position("Y")},
     {},
     kSession,
     [](StepContext& c, const ScriptStep& s) { return button_press(c, s, false); }},
    {"icon", {text("\"TITLE\""), choice("click|dblclick")}, {}, kSession, icon_step},
    {"menu", {text("\"ITEM\"")}, {}, kSession, menu_step},
    {"button", {text("\"TEXT\"")}, {}, kSession, button_step},
    {"field", {number("ID", 0, 65535), text("\"TEXT\"")}, {}, kSession, field_step},
    {"select", {number("ID", 0, 65535), text("\"ITEM\"")}, {}, kSession, select_step},
    {"clip text", {text("\"TEXT\"")}, {}, kSession, clip_text_step},
    {"clip bmp", {host_file()}, {}, kSession, clip_bmp_step},
    {"clip clear",
     {},
     {},
     kSession,
     [](StepContext& c, const ScriptStep&) { return put_on_clipboard(c, CF_TEXT, ""); }},
    {"wait",
     {number("MS", 0, kMaxWaitMs)},
     {},
     kSession,
     [](StepContext& c, const ScriptStep& s) {
         // The form allows 0 to 86400000 ms, so the number is not negative and the cast is exact.
         // advance still refuses a wait that would take the clock past its end.
         return c.advance(static_cast<uint64_t>(s.number(0)));
     }},
    {"idle", {}, {}, kSession, [](StepContext& c, const ScriptStep&) { return c.settle(); }},
    {"screenshot", {out_name("FILE.png", ".png")}, {}, kSession, screenshot_step},
    {"page",
     {number("JOB", 1, kMaxCount), number("PAGE", 1, kMaxCount), out_name("FILE.png", ".png")},
     {},
     kSession,
     page_step},
    {"expect window",
     {text("\"TITLE\""), optional(choice("minimized|hidden|normal"))},
     {},
     kSession,
     expect_window},
    {"expect no-window", {text("\"TITLE\"")}, {}, kSession, expect_no_window},
    {"expect icon", {text("\"TITLE\""), text("MODULE"), text("NAME")}, {}, kSession, expect_icon},
    {"expect dialog", {text("\"CAPTION\""), text("\"TEXT\"")}, {}, kSession, expect_dialog},
    {"expect no-dialog", {}, {}, kSession, expect_no_dialog},
    {"expect menu", {repeated(text("\"ITEM\""))}, {}, kSession, expect_menu},
    {"expect hint", {text("\"ITEM\""), text("\"HINT\"")}, {}, kSession, expect_hint},
    {"expect list",
     {text("\"TITLE\""), number("ID", 0, 65535), repeated(text("\"LINE\""))},
     {},
     kSession,
     expect_list},
    {"expect jobs", {number("N", 0, kMaxCount)}, {}, kSession, expect_jobs},
    {"expect job",
     {number("N", 1, kMaxCount), text("\"DOCUMENT\"")},
     {option("printer", text("\"NAME\"")), option("port", text("PORT")),
      option("pages", number("N", 0, kMaxCount)),
      option("state", choice("printed|cancelled|failed|running"))},
     kSession,
     expect_job},
    {"expect clipboard",
     {optional(repeated({.name = "FORMAT",
                         .kind = ParamKind::Choice,
                         .choices = "CF_TEXT|CF_BITMAP|CF_METAFILEPICT|CF_DIB|CF_PALETTE"}))},
     {},
     kSession,
     expect_clipboard},
    {"expect profile",
     {text("DOSFILE"), text("SECTION"), text("KEY"), text("\"VALUE\"")},
     {},
     kSession,
     expect_profile},
    {"expect file",
     {text("DOSPATH")},
     {option("size", number("N", 0, 0xFFFFFFFFLL))},
     kSession,
     expect_file},
    {"expect no-file", {text("DOSPATH")}, {}, kSession, expect_no_file},
    {"expect cursor", {text("NAME")}, {}, kSession, expect_cursor},
    {"expect drawn", {number("ID", 0, 65535)}, {}, kSession, expect_drawn},
    {"expect caret", {}, {}, kSession, expect_caret},
};

} // namespace

// kVerbs is filled during static initialization, so the table must not be asked for by the
// initializer of a global in another source file.
const std::vector<StepVerb>& step_verbs() {
    return kVerbs;
}

// The pointer leads into kVerbs, which is const and lasts until the program ends, so a ScriptStep
// can keep it. The name has to match in full, both words of "clip bmp" included.
const StepVerb* find_step_verb(std::string_view name) {
    for (const StepVerb& verb : kVerbs)
        if (verb.name == name)
            return &verb;
    return nullptr;
}

// Tells whether a word opens a two-word step. "clip" does, because "clip bmp" has a blank right
// after it; "click" does not, since no row goes on after it, nor does "exp", which is followed by
// a letter. The size is tested first so that the index stays inside the name.
bool is_step_family(std::string_view word) {
    for (const StepVerb& verb : kVerbs)
        if (verb.name.size() > word.size() && verb.name.starts_with(word) &&
            verb.name[word.size()] == ' ')
            return true;
    return false;
}

} // namespace w16::session
