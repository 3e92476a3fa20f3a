// A default session driven by script steps one at a time, for the tests of the platform's
// programs: each step runs as `w16 run` would run it, and the test reads the session between
// steps (the screen, the clipboard, the files).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/program_start.h"
#include "session/automation.h"
#include "session/script.h"
#include "session/script_steps.h"
#include "user/session_user.h"

namespace w16::apps_test {

class AppSession {
public:
    AppSession() : m_context(session::ScriptRunOptions{}) {
        EXPECT_EQ(m_context.ensure_booted(), "");
    }

    // Runs script lines; the first that fails is reported with what it saw.
    bool steps(const std::string& lines) {
        session::ParsedScript parsed = session::parse_script(lines);
        if (parsed.error) {
            ADD_FAILURE() << "line " << parsed.error->line << ": " << parsed.error->message;
            return false;
        }
        for (const session::ScriptStep& step : parsed.steps) {
            session::StepOutcome outcome = m_context.run(step);
            if (!outcome.ok) {
                ADD_FAILURE() << step.source << "\n  failed: " << outcome.message;
                return false;
            }
        }
        return true;
    }

    // The message a step fails with, or empty when it held.
    std::string failure(const std::string& line) {
        session::ParsedScript parsed = session::parse_script(line + "\n");
        EXPECT_FALSE(parsed.error);
        session::StepOutcome outcome = m_context.run(parsed.steps.at(0));
        return outcome.ok ? "" : outcome.message;
    }

    Automation& automation() { return m_context.automation(); }
    Session& session() { return automation().session(); }

    user::Rect window_rect(const std::string& title) {
        auto window = user::SessionUser(session()).find_window(title);
        EXPECT_TRUE(window) << title;
        return window ? window->rect : user::Rect{};
    }

    // Runs `body` as a task of the session (as another program would) and settles.
    void as_program(const std::function<void()>& body) {
        start_inline_task(session(), "TESTPROG", [&](uint16_t) {
            body();
            return 0;
        });
        automation().run_until_idle();
    }

private:
    session::StepContext m_context;
};

} // namespace w16::apps_test
