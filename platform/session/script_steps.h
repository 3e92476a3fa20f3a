// What the script runner keeps while it runs a script: the session (opened at the first step,
// booted at the first step that is not a preparation), the folders for `put` and the outputs,
// and one handler per step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "session/script.h"
#include "session/script_runner.h"

namespace w16 {
class Automation;
}

namespace w16::user {
class InputQueue;
struct WindowInfo;
} // namespace w16::user

namespace w16::session {

struct StepOutcome {
    bool ok = true;
    std::string message; // what was seen, for a failure; a short note otherwise
};

class StepContext {
public:
    explicit StepContext(const ScriptRunOptions& options);
    ~StepContext();

    bool booted() const { return m_booted; }
    // Opens and boots the session if that has not happened; a failure's text, or empty.
    std::string ensure_booted();
    StepOutcome run(const ScriptStep& step);

    Automation& automation();

private:
    void ensure_open();
    StepOutcome run_expectation(const ScriptStep& step);
    StepOutcome run_input(const ScriptStep& step);
    StepOutcome run_clipboard(const ScriptStep& step);
    std::optional<user::WindowInfo> minimized_window(const std::string& title);
    StepOutcome settle();
    StepOutcome input(const std::function<void(user::InputQueue&)>& event);
    StepOutcome key_event(uint8_t vk, bool down);
    StepOutcome mouse_move(short x, short y);
    StepOutcome mouse_button(int button, bool down, short x, short y);
    StepOutcome click(int button, short x, short y, int count);

    ScriptRunOptions m_options;
    std::unique_ptr<Automation> m_automation;
    bool m_booted = false;
};

} // namespace w16::session
