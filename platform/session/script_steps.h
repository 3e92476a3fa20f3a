// What the script runner keeps while it runs a script: the session (opened at the first step,
// booted at the first step that is not a preparation), the folders for `put` and the outputs,
// and the means the steps of the verbs table (script_verbs.h) act through.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/script.h"
#include "session/script_runner.h"

namespace w16 {
class Automation;
class Session;
struct RunOutcome;
} // namespace w16

namespace w16::user {
class InputQueue;
struct WindowInfo;
} // namespace w16::user

namespace w16::session {

struct StepOutcome {
    bool ok = true;
    std::string message; // what was seen, for a failure; a short note otherwise
    // A task ran on without waiting and the watchdog stopped the run: the session cannot go on,
    // and nothing may touch what that task still uses.
    bool stopped = false;
};

class StepContext {
public:
    explicit StepContext(const ScriptRunOptions& options);
    ~StepContext();
    StepContext(const StepContext&) = delete;
    StepContext& operator=(const StepContext&) = delete;

    bool booted() const { return m_booted; }
    // Whether the watchdog stopped a task that ran on without waiting.
    bool stopped() const { return m_stopped; }
    // Opens and boots the session if that has not happened; a failure's text, or empty.
    std::string ensure_booted();
    StepOutcome run(const ScriptStep& step);

    Automation& automation();
    Session& session();
    const ScriptRunOptions& options() const { return m_options; }

    // Copies every job this run printed to a spool file into the outputs, never over a file
    // already there; the copies' paths.
    std::vector<std::filesystem::path> copy_spooled_jobs();
    // The run stopped on the watchdog: the session's folder goes if it was a temporary one, and
    // the session itself is left as it is, since a task still runs on it.
    void abandon();

    // What the steps act through.
    StepOutcome settle();
    // Moves the virtual clock on, running until idle at every due time; refused when the clock
    // would pass its end.
    StepOutcome advance(uint64_t ms);
    StepOutcome key_event(uint8_t vk, bool down);
    StepOutcome mouse_move(short x, short y);
    StepOutcome mouse_button(int button, bool down, short x, short y);
    // A click first waits out the double-click time, so that two click steps never merge.
    StepOutcome click(int button, short x, short y, int count);
    std::optional<user::WindowInfo> minimized_window(const std::string& title);
    // A file that the script names beside itself, resolved inside the script's folder.
    std::optional<std::filesystem::path> host_file(const std::string& name) const;

private:
    void ensure_open();
    StepOutcome outcome_of(const RunOutcome& outcome);
    StepOutcome input(const std::function<void(user::InputQueue&)>& event);

    ScriptRunOptions m_options;
    std::unique_ptr<Automation> m_automation;
    bool m_booted = false;
    bool m_stopped = false;
};

} // namespace w16::session
