#include "session/script_steps.h"

#include <fstream>
#include <sstream>

#include "gdi/display.h"
#include "gdi/png_image.h"
#include "session/automation.h"
#include "session/default_session.h"
#include "spooler/spooler.h"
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

StepOutcome StepContext::run_expectation(const ScriptStep& step) {
    std::vector<const ScriptArg*> a = step.positional();
    const std::string& what = a[0]->text;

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
        if (auto port = step.option("port");
            port && spooler::Spooler::port_name(*port) != job.port)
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
