/*
 * Parses a script, carries out its steps in order on one StepContext and turns the end of the run
 * into an exit code. The file entry point reads the whole script, sets the folder that host files
 * come from and hands the text to the in-memory one. A script that does not parse is reported
 * before a context exists, so no session is opened for it. After the steps the context is either
 * abandoned, when the watchdog stopped a task, or asked to copy its spooled jobs.
 */
#include "session/script_runner.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "session/script.h"
#include "session/script_steps.h"
#include "session/script_verbs.h"

namespace w16::session {

namespace fs = std::filesystem;

namespace {

std::string describe(const ScriptStep& step) {
    return "line " + std::to_string(step.line) + ": " + step.source;
}

ScriptRunResult run_steps(const ParsedScript& parsed, StepContext& context, std::ostream& log) {
    for (const ScriptStep& step : parsed.steps) {
        StepOutcome outcome;
        // A preparation step before the boot skips this and runs on an unbooted session. After it,
        // ensure_booted returns at once.
        if (step.verb->phase == StepPhase::Session || context.booted()) {
            if (std::string failure = context.ensure_booted(); !failure.empty())
                outcome = {false, failure, context.stopped()};
        }
        if (outcome.ok)
            outcome = context.run(step);
        if (!outcome.ok) {
            log << describe(step) << "\n  failed: " << outcome.message << "\n";
            return {1, step.line, outcome.message, outcome.stopped};
        }
        log << describe(step) << (outcome.message.empty() ? "" : "  (" + outcome.message + ")")
            << "\n";
    }
    return {};
}

} // namespace

ScriptRunResult run_script(std::string_view utf8, const ScriptRunOptions& options) {
    std::ostream& log = options.log ? *options.log : std::cout;
    ParsedScript parsed = parse_script(utf8);
    if (parsed.error) {
        (options.errors ? *options.errors : log)
            << "line " << parsed.error->line << ": " << parsed.error->message << "\n";
        return {2, parsed.error->line, parsed.error->message};
    }
    StepContext context(options);
    ScriptRunResult result = run_steps(parsed, context, log);
    if (result.stopped) {
        // The task that ran on still uses the session: nothing of it is touched, its temporary
        // folder aside.
        context.abandon();
        return result;
    }
    for (const fs::path& copy : context.copy_spooled_jobs())
        log << "spooled job kept as " << copy.string() << "\n";
    if (result.exit_code == 0)
        log << "every step held\n";
    return result;
}

ScriptRunResult run_script_file(const fs::path& script, ScriptRunOptions options) {
    std::ostream& log = options.errors ? *options.errors : options.log ? *options.log : std::cout;
    std::error_code error;
    // On some systems a folder opens as a stream and fails only when read, so it is told apart
    // first.
    if (fs::is_directory(script, error)) {
        std::string message = "the script " + script.string() + " is a folder";
        log << message << "\n";
        return {2, 0, message};
    }
    std::ifstream in(script, std::ios::binary);
    std::stringstream text;
    if (in)
        text << in.rdbuf();
    // An empty script passes: inserting an empty buffer sets the fail bit of `text`, not of `in`.
    if (!in || in.bad()) {
        std::string message = "the script " + script.string() + " cannot be read";
        log << message << "\n";
        return {2, 0, message};
    }
    // A bare file name has no parent path, and its folder is then the current one.
    options.script_dir = script.has_parent_path() ? script.parent_path() : fs::path(".");
    return run_script(text.str(), options);
}

} // namespace w16::session
