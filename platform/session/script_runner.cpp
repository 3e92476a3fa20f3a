#include "session/script_runner.h"

#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

#include "gdi/display.h"
#include "session/automation.h"
#include "session/script.h"
#include "session/script_steps.h"

namespace w16::session {

namespace fs = std::filesystem;

namespace {

// Steps that prepare the session may come before boot; every other step boots it first.
bool is_before_boot_step(const std::string& verb) {
    return verb == "display" || verb == "profile" || verb == "put" || verb == "delete" ||
           verb == "port";
}

std::string describe(const ScriptStep& step) {
    return "line " + std::to_string(step.line) + ": " + step.source;
}

} // namespace

ScriptRunResult run_script(std::string_view utf8, const ScriptRunOptions& options) {
    std::ostream& log = options.log ? *options.log : std::cout;
    ParsedScript parsed = parse_script(utf8);
    if (parsed.error) {
        log << "line " << parsed.error->line << ": " << parsed.error->message << "\n";
        return {2, parsed.error->line, parsed.error->message};
    }

    StepContext context(options);
    for (const ScriptStep& step : parsed.steps) {
        if (!is_before_boot_step(step.verb) || context.booted()) {
            if (std::string failure = context.ensure_booted(); !failure.empty()) {
                log << describe(step) << "\n  failed: " << failure << "\n";
                return {1, step.line, failure};
            }
        }
        StepOutcome outcome = context.run(step);
        if (!outcome.ok) {
            log << describe(step) << "\n  failed: " << outcome.message << "\n";
            return {1, step.line, outcome.message};
        }
        log << describe(step) << (outcome.message.empty() ? "" : "  (" + outcome.message + ")")
            << "\n";
    }
    log << "every step held\n";
    return {};
}

ScriptRunResult run_script_file(const fs::path& script, ScriptRunOptions options) {
    std::ifstream in(script, std::ios::binary);
    if (!in) {
        std::string message = "the script " + script.string() + " cannot be read";
        if (options.log)
            *options.log << message << "\n";
        else
            std::cout << message << "\n";
        return {2, 0, message};
    }
    std::stringstream text;
    text << in.rdbuf();
    options.script_dir = script.has_parent_path() ? script.parent_path() : fs::path(".");
    return run_script(text.str(), options);
}

} // namespace w16::session
