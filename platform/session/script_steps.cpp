#include "session/script_steps.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include <fstream>
#include <sstream>

#include "gdi/display.h"
#include "gdi/png_image.h"
#include "session/automation.h"
#include "session/default_session.h"
#include "gdi/icon.h"
#include "kernel/program_start.h"
#include "kernel/resource.h"
#include "spooler/spooler.h"
#include "user/automation.h"
#include "user/ui_automation.h"
#include "user/input_queue.h"

namespace w16::session {

namespace fs = std::filesystem;

namespace {

StepOutcome fail(std::string message) {
    return {false, std::move(message)};
}

constexpr uint8_t kShift = 0x10;
constexpr uint32_t kInputEventMs = 10;
constexpr int kDragSteps = 8;

// The key that types a character on a US keyboard, and whether Shift is held for it; nothing for
// a character no key types.
std::optional<std::pair<uint8_t, bool>> key_of_char(unsigned char c) {
    if (c >= 'a' && c <= 'z')
        return std::pair<uint8_t, bool>{static_cast<uint8_t>(c - 'a' + 'A'), false};
    if (c >= 'A' && c <= 'Z')
        return std::pair<uint8_t, bool>{c, true};
    if (c >= '0' && c <= '9')
        return std::pair<uint8_t, bool>{c, false};
    static const struct {
        char c;
        uint8_t vk;
        bool shift;
    } kKeys[] = {
        {' ', 0x20, false}, {'\n', 0x0D, false}, {'\t', 0x09, false}, {')', '0', true},
        {'!', '1', true},   {'@', '2', true},    {'#', '3', true},    {'$', '4', true},
        {'%', '5', true},   {'^', '6', true},    {'&', '7', true},    {'*', '8', true},
        {'(', '9', true},   {'-', 0xBD, false},  {'_', 0xBD, true},   {'=', 0xBB, false},
        {'+', 0xBB, true},  {'[', 0xDB, false},  {'{', 0xDB, true},   {']', 0xDD, false},
        {'}', 0xDD, true},  {'\\', 0xDC, false}, {'|', 0xDC, true},   {';', 0xBA, false},
        {':', 0xBA, true},  {'\'', 0xDE, false}, {'"', 0xDE, true},   {',', 0xBC, false},
        {'<', 0xBC, true},  {'.', 0xBE, false},  {'>', 0xBE, true},   {'/', 0xBF, false},
        {'?', 0xBF, true},  {'`', 0xC0, false},  {'~', 0xC0, true},
    };
    for (const auto& key : kKeys)
        if (static_cast<unsigned char>(key.c) == c)
            return std::pair<uint8_t, bool>{key.vk, key.shift};
    return std::nullopt;
}

std::string in_quotes(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace

StepContext::StepContext(const ScriptRunOptions& options) : m_options(options) {}

StepContext::~StepContext() = default;

void StepContext::ensure_open() {
    if (m_automation)
        return;
    if (m_options.session_dir)
        m_automation = std::make_unique<Automation>(*m_options.session_dir);
    else
        m_automation = open_default_session();
}

Automation& StepContext::automation() {
    ensure_open();
    return *m_automation;
}

std::string StepContext::ensure_booted() {
    ensure_open();
    if (m_booted)
        return "";
    m_booted = true;
    std::string failure = boot_session(*m_automation);
    if (!failure.empty())
        return failure;
    StepOutcome settled = settle();
    return settled.ok ? "" : settled.message;
}

// After every step that gives the session something to do, it runs until idle; a task that never
// waits stops the script with its name.
StepOutcome StepContext::settle() {
    RunOutcome outcome = m_automation->run_until_idle();
    if (!outcome.idle)
        return fail("the task " + outcome.hung_task + " ran for 10 seconds without waiting");
    return {};
}

// One input event goes into the system queue and the clock moves on by 10 ms, the session
// running until idle at every due time on the way.
StepOutcome StepContext::input(const std::function<void(user::InputQueue&)>& event) {
    event(user::InputQueue::of(m_automation->session()));
    RunOutcome outcome = m_automation->advance(kInputEventMs);
    if (!outcome.idle)
        return fail("the task " + outcome.hung_task + " ran for 10 seconds without waiting");
    return {};
}

StepOutcome StepContext::key_event(uint8_t vk, bool down) {
    return input([&](user::InputQueue& queue) { queue.push_key(vk, down); });
}

StepOutcome StepContext::mouse_move(short x, short y) {
    return input([&](user::InputQueue& queue) { queue.push_mouse_move({x, y}); });
}

StepOutcome StepContext::mouse_button(int button, bool down, short x, short y) {
    user::MouseButton which = button == 2 ? user::MouseButton::Right : user::MouseButton::Left;
    return input([&](user::InputQueue& queue) { queue.push_mouse_button(which, down, {x, y}); });
}

// A click first waits out the double-click time, so that two click steps never merge.
StepOutcome StepContext::click(int button, short x, short y, int count) {
    UINT wait = user::InputQueue::of(m_automation->session()).double_click_time();
    RunOutcome waited = m_automation->advance(wait);
    if (!waited.idle)
        return fail("the task " + waited.hung_task + " ran for 10 seconds without waiting");
    StepOutcome outcome = mouse_move(x, y);
    for (int i = 0; outcome.ok && i < count; ++i) {
        outcome = mouse_button(button, true, x, y);
        if (outcome.ok)
            outcome = mouse_button(button, false, x, y);
    }
    return outcome;
}

StepOutcome StepContext::run_input(const ScriptStep& step) {
    const std::string& verb = step.verb;
    std::vector<const ScriptArg*> a = step.positional();
    auto number = [&](size_t i) { return static_cast<short>(std::stoi(a[i]->text)); };

    if (verb == "key") {
        for (const ScriptArg* chord : a) {
            std::vector<uint8_t> keys = *parse_chord(chord->text);
            for (uint8_t vk : keys)
                if (StepOutcome o = key_event(vk, true); !o.ok)
                    return o;
            for (auto vk = keys.rbegin(); vk != keys.rend(); ++vk)
                if (StepOutcome o = key_event(*vk, false); !o.ok)
                    return o;
        }
        return {};
    }
    if (verb == "type") {
        for (unsigned char c : a[0]->text) {
            auto key = key_of_char(c);
            if (!key)
                return fail("no key of the keyboard types the character 0x" +
                            std::to_string(static_cast<int>(c)));
            StepOutcome o;
            if (key->second)
                o = key_event(kShift, true);
            if (o.ok)
                o = key_event(key->first, true);
            if (o.ok)
                o = key_event(key->first, false);
            if (o.ok && key->second)
                o = key_event(kShift, false);
            if (!o.ok)
                return o;
        }
        return {};
    }
    if (verb == "move")
        return mouse_move(number(0), number(1));
    if (verb == "click")
        return click(1, number(0), number(1), 1);
    if (verb == "rclick")
        return click(2, number(0), number(1), 1);
    if (verb == "dblclick")
        return click(1, number(0), number(1), 2);
    if (verb == "down" || verb == "up") {
        int button = a[0]->text == "right" ? 2 : 1;
        StepOutcome o = mouse_move(number(1), number(2));
        return o.ok ? mouse_button(button, verb == "down", number(1), number(2)) : o;
    }
    if (verb == "drag") {
        int button = a.size() == 5 && a[4]->text == "right" ? 2 : 1;
        short x1 = number(0), y1 = number(1), x2 = number(2), y2 = number(3);
        StepOutcome o = mouse_move(x1, y1);
        if (o.ok)
            o = mouse_button(button, true, x1, y1);
        for (int i = 1; o.ok && i <= kDragSteps; ++i)
            o = mouse_move(static_cast<short>(x1 + (x2 - x1) * i / kDragSteps),
                           static_cast<short>(y1 + (y2 - y1) * i / kDragSteps));
        return o.ok ? mouse_button(button, false, x2, y2) : o;
    }
    return fail("the step " + verb + " cannot be carried out by this runner");
}

StepOutcome StepContext::run(const ScriptStep& step) {
    const std::string& verb = step.verb;
    std::vector<const ScriptArg*> a = step.positional();

    if (verb == "display") {
        auto kind = gdi::display_kind_from_name(a[0]->text);
        int width = 640, height = 480;
        if (a.size() == 2) {
            size_t x = a[1]->text.find('x');
            width = std::stoi(a[1]->text.substr(0, x));
            height = std::stoi(a[1]->text.substr(x + 1));
        }
        if (m_booted)
            return fail("the display is chosen before the session boots");
        ensure_open();
        Result<void> configured =
            m_automation->session().component<gdi::Display>().configure(*kind, width, height);
        if (!configured)
            return fail(configured.error().message);
        return {};
    }
    if (verb == "profile") {
        ensure_open();
        std::optional<std::string> value;
        if (!a[3]->text.empty())
            value = a[3]->text;
        if (!m_automation->write_profile_string(a[0]->text, a[1]->text, a[2]->text, value))
            return fail("the profile " + a[0]->text + " could not be written");
        return {};
    }
    if (verb == "put") {
        ensure_open();
        fs::path host = m_options.script_dir / a[0]->text;
        std::ifstream in(host, std::ios::binary);
        if (!in)
            return fail("the file " + host.string() + " cannot be read");
        std::stringstream bytes;
        bytes << in.rdbuf();
        if (!m_automation->write_file(a[1]->text, bytes.str()))
            return fail(a[1]->text + " could not be written");
        return {};
    }
    if (verb == "delete") {
        ensure_open();
        if (!m_automation->delete_file(a[0]->text))
            return fail(a[0]->text + " could not be deleted");
        return {};
    }
    if (verb == "port") {
        ensure_open();
        auto& spooler = m_automation->session().component<spooler::Spooler>();
        if (!spooler.set_port_time(a[0]->text, static_cast<uint32_t>(std::stoi(a[1]->text))))
            return fail("the port time could not be kept");
        return {};
    }
    if (verb == "page") {
        auto& spooler = m_automation->session().component<spooler::Spooler>();
        size_t number = static_cast<size_t>(std::stoi(a[0]->text));
        size_t page = static_cast<size_t>(std::stoi(a[1]->text));
        if (number < 1 || number > spooler.jobs().size())
            return fail("there is no job " + a[0]->text + " (" +
                        std::to_string(spooler.jobs().size()) + " jobs)");
        const spooler::PrintJob& job = *spooler.jobs()[number - 1];
        if (page < 1 || page > job.pages.size())
            return fail("job " + a[0]->text + " has no page " + a[1]->text + " (" +
                        std::to_string(job.pages.size()) + " pages)");
        fs::path file = m_options.out_dir / a[2]->text;
        if (!spooler.save_page_png(job, page - 1, file))
            return fail("the page could not be written");
        return {true, file.string()};
    }
    if (verb == "icon") {
        std::optional<user::WindowInfo> icon = minimized_window(a[0]->text);
        if (!icon)
            return fail("no minimized window is titled " + in_quotes(a[0]->text));
        short x = static_cast<short>((icon->rect.left + icon->rect.right) / 2);
        short y = static_cast<short>((icon->rect.top + icon->rect.bottom) / 2);
        return click(1, x, y, a[1]->text == "dblclick" ? 2 : 1);
    }
    if (verb == "menu") {
        Result<void> chosen =
            user::automation::choose_menu_item(m_automation->session(), a[0]->text);
        if (!chosen) {
            std::string seen = chosen.error().message;
            std::vector<user::automation::MenuView> menus =
                user::automation::open_menus(m_automation->session());
            if (!menus.empty()) {
                seen += "; the menu reads";
                for (const auto& item : menus.front().items)
                    seen += " " + in_quotes(item.separator ? "-"
                                            : item.grayed  ? "~" + item.text
                                                           : item.text);
            }
            return fail(seen);
        }
        return settle();
    }
    if (verb == "button") {
        Result<void> pressed = user::automation::press_button(m_automation->session(), a[0]->text);
        if (!pressed)
            return fail(pressed.error().message);
        return settle();
    }
    if (verb == "field" || verb == "select") {
        auto id = static_cast<uint16_t>(std::stoi(a[0]->text));
        Result<void> done =
            verb == "field"
                ? user::automation::type_into_field(m_automation->session(), id, a[1]->text)
                : user::automation::select_list_item(m_automation->session(), id, a[1]->text);
        if (!done)
            return fail(done.error().message);
        return settle();
    }
    if (verb == "clip")
        return run_clipboard(step);
    if (verb == "boot")
        return {};
    if (verb == "idle")
        return settle();
    if (verb == "wait") {
        RunOutcome outcome = m_automation->advance(static_cast<uint32_t>(std::stoi(a[0]->text)));
        if (!outcome.idle)
            return fail("the task " + outcome.hung_task + " ran for 10 seconds without waiting");
        return {};
    }
    if (verb == "start") {
        uint16_t result = m_automation->start(a[0]->text);
        if (result <= 31)
            return fail("WinExec answered " + std::to_string(result));
        return settle();
    }
    if (verb == "screenshot") {
        auto& display = m_automation->session().component<gdi::Display>();
        fs::path file = m_options.out_dir / a[0]->text;
        Result<void> written = gdi::write_png(display.surface(), display.colors(), file);
        if (!written)
            return fail("the screenshot could not be written: " +
                        std::string(written.error().message));
        return {true, file.string()};
    }
    if (verb == "expect")
        return run_expectation(step);
    if (verb == "key" || verb == "type" || verb == "move" || verb == "click" || verb == "rclick" ||
        verb == "dblclick" || verb == "down" || verb == "up" || verb == "drag")
        return run_input(step);
    return fail("the step " + verb + " cannot be carried out by this runner");
}

std::optional<user::WindowInfo> StepContext::minimized_window(const std::string& title) {
    for (const user::WindowInfo& window : user::UserAutomation(m_automation->session()).windows())
        if (window.title == title && window.state == user::WindowState::Minimized)
            return window;
    return std::nullopt;
}

// The clipboard as another program would fill it: a task opens it, empties it and hands over the
// data.
StepOutcome StepContext::run_clipboard(const ScriptStep& step) {
    std::vector<const ScriptArg*> a = step.positional();
    const std::string& what = a[0]->text;
    std::string bytes;
    if (what == "text") {
        bytes = a[1]->text;
        bytes.push_back('\0');
    } else if (what == "bmp") {
        fs::path host = m_options.script_dir / a[1]->text;
        std::ifstream in(host, std::ios::binary);
        if (!in)
            return fail("the file " + host.string() + " cannot be read");
        std::stringstream file;
        file << in.rdbuf();
        bytes = file.str();
        if (bytes.size() < 14 + 12 || bytes[0] != 'B' || bytes[1] != 'M')
            return fail(host.string() + " is not a BMP file");
        bytes.erase(0, 14); // the clipboard holds the packed DIB, without the file header
    }
    bool opened = false;
    start_inline_task(m_automation->session(), "CLIPSTEP", [&](uint16_t) {
        if (!OpenClipboard(0))
            return 1;
        opened = true;
        EmptyClipboard();
        if (!bytes.empty()) {
            HGLOBAL block =
                GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(bytes.size()));
            if (block) {
                memcpy(GlobalLock(block), bytes.data(), bytes.size());
                GlobalUnlock(block);
                SetClipboardData(what == "text" ? CF_TEXT : CF_DIB, block);
            }
        }
        CloseClipboard();
        return 0;
    });
    StepOutcome settled = settle();
    if (!settled.ok)
        return settled;
    if (!opened)
        return fail("the clipboard is open in another window");
    return {};
}

namespace {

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
        return nullptr;
    }
}

std::string join(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words)
        out += (out.empty() ? "" : " ") + word;
    return out.empty() ? "(none)" : out;
}

// A menu item as the expectations write it: "-" a separator, "~TEXT" a grayed item.
std::string item_word(const user::automation::MenuItemView& item) {
    if (item.separator)
        return "-";
    return (item.grayed ? "~" : "") + item.text;
}

} // namespace

StepOutcome StepContext::run_expectation(const ScriptStep& step) {
    std::vector<const ScriptArg*> a = step.positional();
    const std::string& what = a[0]->text;
    Session& session = m_automation->session();

    if (what == "window" || what == "no-window") {
        std::vector<user::WindowInfo> windows = user::UserAutomation(session).windows();
        std::vector<std::string> states;
        for (const user::WindowInfo& window : windows) {
            if (window.title != a[1]->text)
                continue;
            const char* state = window.state == user::WindowState::Hidden      ? "hidden"
                                : window.state == user::WindowState::Minimized ? "minimized"
                                                                               : "normal";
            if (what == "no-window")
                return fail("a window is titled " + in_quotes(a[1]->text) + " (" + state + ")");
            if (a.size() < 3 || a[2]->text == state)
                return {};
            states.push_back(state);
        }
        if (what == "no-window")
            return {};
        if (!states.empty())
            return fail("the window " + in_quotes(a[1]->text) + " is " + join(states));
        std::vector<std::string> titles;
        for (const user::WindowInfo& window : windows)
            titles.push_back(in_quotes(window.title));
        return fail("no window is titled " + in_quotes(a[1]->text) + "; the windows are " +
                    join(titles));
    }
    if (what == "icon") {
        std::optional<user::WindowInfo> icon = minimized_window(a[1]->text);
        if (!icon)
            return fail("no minimized window is titled " + in_quotes(a[1]->text));
        std::vector<uint32_t> painted = user::UserAutomation(session).icon_pixels(icon->hwnd);
        std::string module = a[2]->text.substr(0, a[2]->text.find('.'));
        HMODULE handle = GetModuleHandle(module.c_str());
        std::optional<std::span<const uint8_t>> bytes =
            handle ? find_resource(session, handle, MAKEINTRESOURCE(3), a[3]->text.c_str())
                   : std::nullopt;
        if (!bytes)
            return fail("the module " + a[2]->text + " has no icon " + a[3]->text);
        Result<gdi::IconImage> image =
            gdi::IconImage::from_resource(*bytes, gdi::IconImage::Layout::Icon);
        if (!image || painted.size() != 32 * 32 || image->width() != 32 || image->height() != 32)
            return fail("the icon cannot be compared");
        int differing = 0, opaque = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (!image->mask_at(x, y)) {
                    ++opaque;
                    differing += painted[static_cast<size_t>(y * 32 + x)] != image->colour_at(x, y);
                }
        if (opaque == 0 || differing > 0)
            return fail(std::to_string(differing) + " of the icon's " + std::to_string(opaque) +
                        " drawn pixels differ from " + a[2]->text + " " + a[3]->text);
        return {};
    }
    if (what == "dialog" || what == "no-dialog") {
        std::optional<user::automation::DialogView> dialog =
            user::automation::topmost_dialog(session);
        if (what == "no-dialog")
            return dialog ? fail("the dialog " + in_quotes(dialog->caption) + " is open")
                          : StepOutcome{};
        if (!dialog)
            return fail("no dialog is open");
        if (a[1]->text != "*" && dialog->caption != a[1]->text)
            return fail("the dialog's caption is " + in_quotes(dialog->caption));
        for (const std::string& text : dialog->static_texts)
            if (text == a[2]->text)
                return {};
        std::vector<std::string> texts;
        for (const std::string& text : dialog->static_texts)
            texts.push_back(in_quotes(text));
        return fail("no text of the dialog is " + in_quotes(a[2]->text) + "; its texts are " +
                    join(texts));
    }
    if (what == "menu" || what == "hint") {
        std::vector<user::automation::MenuView> menus = user::automation::open_menus(session);
        if (menus.empty())
            return fail("no menu is open");
        const auto& items = menus.front().items;
        if (what == "hint") {
            for (const auto& item : items)
                if (!item.separator && item.text == a[1]->text)
                    return item.hint == a[2]->text ? StepOutcome{}
                                                   : fail("the hint is " + in_quotes(item.hint));
            return fail("the menu has no item " + in_quotes(a[1]->text));
        }
        std::vector<std::string> seen, expected;
        for (const auto& item : items)
            seen.push_back(item_word(item));
        for (size_t i = 1; i < a.size(); ++i)
            expected.push_back(a[i]->text);
        if (seen != expected) {
            std::vector<std::string> quoted;
            for (const std::string& word : seen)
                quoted.push_back(in_quotes(word));
            return fail("the menu reads " + join(quoted));
        }
        return {};
    }
    if (what == "clipboard") {
        std::vector<std::string> seen, expected;
        for (UINT format : user::UserAutomation(session).clipboard_formats())
            if (const char* name = format_name(format))
                seen.push_back(name);
        for (size_t i = 1; i < a.size(); ++i)
            expected.push_back(a[i]->text);
        std::sort(seen.begin(), seen.end());
        std::sort(expected.begin(), expected.end());
        if (seen != expected)
            return fail("the clipboard holds " + join(seen));
        return {};
    }
    if (what == "cursor") {
        std::string cursor = user::UserAutomation(session).cursor_name();
        if (cursor != a[1]->text)
            return fail("the cursor is " + (cursor.empty() ? std::string("hidden") : cursor));
        return {};
    }

    if (what == "profile") {
        std::string seen = m_automation->profile_string(a[1]->text, a[2]->text, a[3]->text);
        if (seen != a[4]->text)
            return fail("expected " + in_quotes(a[4]->text) + ", saw " + in_quotes(seen));
        return {};
    }
    if (what == "file") {
        std::optional<std::string> contents = m_automation->read_file(a[1]->text);
        if (!contents)
            return fail(a[1]->text + " does not exist");
        if (auto size = step.option("size"); size && std::to_string(contents->size()) != *size)
            return fail("expected size " + *size + ", saw " + std::to_string(contents->size()));
        return {};
    }
    if (what == "jobs") {
        size_t count = m_automation->session().component<spooler::Spooler>().jobs().size();
        if (std::to_string(count) != a[1]->text)
            return fail("expected " + a[1]->text + " jobs, saw " + std::to_string(count));
        return {};
    }
    if (what == "job") {
        const auto& jobs = m_automation->session().component<spooler::Spooler>().jobs();
        size_t number = static_cast<size_t>(std::stoi(a[1]->text));
        if (number < 1 || number > jobs.size())
            return fail("there is no job " + a[1]->text + " (" + std::to_string(jobs.size()) +
                        " jobs)");
        const spooler::PrintJob& job = *jobs[number - 1];
        auto mismatch = [&](const char* what, const std::string& expected,
                            const std::string& seen) {
            return fail(std::string("expected ") + what + " " + in_quotes(expected) + ", saw " +
                        in_quotes(seen));
        };
        if (job.document != a[2]->text)
            return mismatch("the document", a[2]->text, job.document);
        if (auto printer = step.option("printer"); printer && *printer != job.printer)
            return mismatch("the printer", *printer, job.printer);
        if (auto port = step.option("port"); port && spooler::Spooler::port_name(*port) != job.port)
            return mismatch("the port", *port, job.port);
        if (auto pages = step.option("pages"); pages && *pages != std::to_string(job.pages.size()))
            return mismatch("pages", *pages, std::to_string(job.pages.size()));
        if (auto state = step.option("state"); state && *state != spooler::to_string(job.state))
            return mismatch("the state", *state, spooler::to_string(job.state));
        return {};
    }
    if (what == "no-file") {
        if (m_automation->file_exists(a[1]->text))
            return fail(a[1]->text + " exists");
        return {};
    }
    return fail("the expectation " + what + " cannot be checked by this runner");
}

} // namespace w16::session
