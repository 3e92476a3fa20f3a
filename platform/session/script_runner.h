// Runs a script (see script.h) on a session: headless, on the virtual clock, printing each step
// and its result. It stops at the first step that fails or cannot be carried out, naming the
// line, what it expected and what it saw.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace w16::session {

struct ScriptRunOptions {
    // The session folder to use; a fresh default session in a temporary folder when not given.
    std::optional<std::filesystem::path> session_dir;
    // Where screenshots and printed pages go (names only, never paths).
    std::filesystem::path out_dir = ".";
    // The folder of the script: `put` takes its host files from there and nowhere else.
    std::filesystem::path script_dir = ".";
    std::ostream* log = nullptr;
};

struct ScriptRunResult {
    int exit_code = 0; // 0 every step held, 1 a step failed or could not be done, 2 no parse
    int line = 0;      // the failing line
    std::string message;
};

ScriptRunResult run_script(std::string_view utf8, const ScriptRunOptions& options);
ScriptRunResult run_script_file(const std::filesystem::path& script, ScriptRunOptions options);

} // namespace w16::session
