// Runs a script (see script.h) on a session: headless, on the virtual clock, printing each step
// and its result. It stops at the first step that fails or cannot be carried out, naming the
// line, what it expected and what it saw. Whatever the end, the jobs the run printed to spool
// files are copied into the outputs, so a temporary session takes nothing of its work with it.
#pragma once

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace w16::session {

struct ScriptRunOptions {
    // The session folder to use; a fresh default session in a temporary folder when not given.
    std::optional<std::filesystem::path> session_dir;
    // Where screenshots, printed pages, kept files and, for a temporary session, copies of the
    // spooled jobs go.
    std::filesystem::path out_dir = ".";
    // The folder of the script: `put` and `clip bmp` take their host files from there and
    // nowhere else.
    std::filesystem::path script_dir = ".";
    // The step log; standard output when not given.
    std::ostream* log = nullptr;
    // How long a task may compute without waiting before the run stops; the scheduler's own
    // limit when not given.
    std::optional<std::chrono::milliseconds> watchdog;
    // Where a script that cannot be read or does not parse is reported; the log when not given.
    std::ostream* errors = nullptr;
};

struct ScriptRunResult {
    int exit_code = 0; // 0 every step held, 1 a step failed or could not be done, 2 no parse
    int line = 0;      // the failing line
    std::string message;
    // The watchdog stopped a task that ran on without waiting: the session was left running
    // (its temporary folder is gone), and the process should end without unwinding it.
    bool stopped = false;
};

ScriptRunResult run_script(std::string_view utf8, const ScriptRunOptions& options);
ScriptRunResult run_script_file(const std::filesystem::path& script, ScriptRunOptions options);

} // namespace w16::session
