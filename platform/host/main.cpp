// The w16 command: makes sessions, runs scripts on them headless, and opens their desktop. Its
// usage and help go to standard output, every error to standard error. Exit statuses: 0 done,
// 1 a step or the session failed, 2 the command line, the script or a folder was refused, 3 no
// display for the desktop.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host/desktop.h"
#include "kernel/global_heap.h"
#include "session/default_session.h"
#include "session/script_runner.h"
#include "session/session_folder.h"

namespace fs = std::filesystem;

namespace {

// Shared by a wrong command line, a refused folder, script or output place, and a bad
// W16_WATCHDOG_MS; it is kept apart from 1, so a caller can tell a run that was never started from
// one that failed.
constexpr int kRefused = 2;

const char* const kUsage =
    "usage: w16 COMMAND [ARGUMENTS]\n"
    "\n"
    "  w16 setup [--reset] DIR\n"
    "      Makes the default session in DIR, a new or empty folder. --reset makes an existing\n"
    "      session anew: its drive C: and session.ini are replaced, its printed jobs stay.\n"
    "  w16 run [--session DIR] [--out DIR] SCRIPT\n"
    "      Runs a script headless, on a fresh default session in a temporary folder unless\n"
    "      --session names one. Screenshots, pages, kept files and the printed jobs' PDF files\n"
    "      go to --out (the current folder when not given). Exits 0 when every step held, 1 at\n"
    "      the first step that failed, 2 when the script cannot be read or does not parse.\n"
    "  w16 desktop [DIR]\n"
    "      Opens the session in DIR in a window (the default session is made in a new or empty\n"
    "      folder); without DIR, $W16_SESSION or ~/.w16/session. Exits 3 without a display.\n"
    "  w16 help\n"
    "      Prints this text.\n"
    "\n"
    "The script language is described in docs/scripting.md.\n";

// Answers the status as well as printing, so a command can write `return refuse(...)` and be done.
// The usage is left out, since the command line itself was well formed.
int refuse(const std::string& message) {
    std::cerr << "w16: " << message << "\n";
    return kRefused;
}

// For a command line that cannot be understood: the usage follows the message, on standard error,
// so standard output stays empty for a caller that reads it.
int usage_error(const std::string& message) {
    std::cerr << "w16: " << message << "\n" << kUsage;
    return kRefused;
}

// The path as messages name it: absolute, with "." and ".." folded by text alone, so the folder
// need not exist. In /home/u, "a/../s" is shown as /home/u/s. When no absolute path can be had,
// the path is shown as it was given.
std::string shown(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    return (error ? path : absolute.lexically_normal()).string();
}

// The whole command line is read before the folder is looked at, so a mistake in a later argument
// leaves the disk untouched. --reset may stand before or after the folder.
int setup(const std::vector<std::string>& args) {
    bool reset = false;
    std::optional<fs::path> dir;
    for (const std::string& arg : args) {
        if (arg == "--reset")
            reset = true;
        else if (arg.starts_with("-"))
            return usage_error("setup: unknown option " + arg);
        else if (!dir)
            dir = arg;
        else
            return usage_error("setup takes one folder");
    }
    if (!dir)
        return usage_error("setup needs the folder of the session");
    // Only a folder that already holds a session needs --reset; on a missing or empty one the
    // option changes nothing. A folder with other things in it is refused even with --reset, so
    // the removal below is reached for sessions alone.
    switch (w16::classify_folder(*dir)) {
    case w16::FolderKind::Missing:
    case w16::FolderKind::Empty:
        break;
    case w16::FolderKind::Other:
        return refuse(shown(*dir) +
                      " holds no session and is not empty: name a new or empty folder");
    case w16::FolderKind::Session:
        if (!reset)
            return refuse(shown(*dir) +
                          " already holds a session; nothing was changed. To start again, run\n"
                          "  w16 setup --reset " +
                          dir->string() +
                          "\nwhich replaces its drive C: (WIN.INI, PROGMAN.INI, README.TXT and "
                          "every file saved there) and session.ini, and keeps its printed jobs.");
        std::cout << "resetting " << shown(*dir) << ": drive C: (" << shown(*dir / "C")
                  << ") and session.ini are made anew, the printed jobs in "
                  << shown(*dir / "spool") << " stay\n";
        // The old drives must go before the default session is made in their place. If they cannot
        // be removed the command ends with 1 here, before anything new is written.
        if (w16::Result<void> cleared = w16::remove_session_drives(*dir); !cleared) {
            std::cerr << "w16: the session " << shown(*dir)
                      << " could not be reset: " << cleared.error().message << "\n";
            return 1;
        }
        break;
    }
    w16::Result<void> made = w16::session::setup_default_session(*dir);
    if (!made) {
        std::cerr << "w16: the session " << shown(*dir)
                  << " could not be made: " << made.error().message << "\n";
        return 1;
    }
    std::cout << "made the default session in " << shown(*dir) << "\n"
              << "  drive C: is " << shown(*dir / "C") << "\n"
              << "  printed jobs go to " << shown(*dir / "spool") << "\n";
    return 0;
}

// Everything that can be refused (options, session folder, script, output folder, watchdog) is
// checked before run_script_file starts, so those refusals come before any step has run.
int run(const std::vector<std::string>& args) {
    w16::session::ScriptRunOptions options;
    std::optional<fs::path> script;
    // Counted by index because --session and --out also take the argument after them: in "--out
    // shots a.txt" the round for i = 0 moves i to 1 for "shots", and the next round finds a.txt as
    // the script.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--session" || arg == "--out") {
            // Checked before `++i` below, which would otherwise read past the end when the option
            // is the last argument.
            if (i + 1 == args.size())
                return usage_error("run: " + arg + " needs a folder");
            fs::path folder = args[++i];
            if (arg == "--session")
                options.session_dir = folder;
            else
                options.out_dir = folder;
        } else if (arg.starts_with("-")) {
            return usage_error("run: unknown option " + arg);
        } else if (!script) {
            script = arg;
        } else {
            return usage_error("run takes one script");
        }
    }
    if (!script)
        return usage_error("run needs a script");
    // A named session must exist already: unlike `w16 desktop`, a run does not make one in a
    // missing or empty folder.
    if (options.session_dir) {
        switch (w16::classify_folder(*options.session_dir)) {
        case w16::FolderKind::Missing:
            return refuse("the session folder " + shown(*options.session_dir) +
                          " does not exist; make it with: w16 setup " +
                          options.session_dir->string());
        case w16::FolderKind::Empty:
        case w16::FolderKind::Other:
            return refuse(shown(*options.session_dir) +
                          " holds no session; make one with: w16 setup DIR");
        case w16::FolderKind::Session:
            break;
        }
    }
    std::error_code error;
    // A script that does not exist is no folder either, so it passes here and is left to
    // run_script_file. The error code keeps the test from throwing.
    if (fs::is_directory(*script, error))
        return refuse("the script " + script->string() + " is a folder, not a script");
    // The error of the creation is not read: the test after it decides, which accepts a folder
    // that was there before and refuses a file standing in its place.
    fs::create_directories(options.out_dir, error);
    if (!fs::is_directory(options.out_dir, error))
        return refuse("the output folder " + shown(options.out_dir) + " cannot be made");

    options.errors = &std::cerr;
    // A variable set to nothing counts as not set. The number must fill the whole text, so "500ms"
    // is refused, and one too large for a long comes back from strtol as the largest long, which
    // the upper bound refuses.
    if (const char* limit = std::getenv("W16_WATCHDOG_MS"); limit && *limit) {
        char* end = nullptr;
        long ms = std::strtol(limit, &end, 10);
        if (*end != '\0' || ms < 1 || ms > 3600000)
            return refuse("W16_WATCHDOG_MS must be a number of milliseconds from 1 to 3600000");
        options.watchdog = std::chrono::milliseconds(ms);
    }
    w16::session::ScriptRunResult result = w16::session::run_script_file(*script, options);
    // std::_Exit below need not write out buffered streams, so the output of the run must be
    // flushed before it.
    std::cout.flush();
    if (result.exit_code == 1)
        std::cerr << "w16: " << script->string() << ": line " << result.line
                  << " failed: " << result.message << "\n";
    // A task that never waited still runs on the session: leave without unwinding it.
    if (result.stopped)
        std::_Exit(1);
    return result.exit_code;
}

// The folder comes from the argument, else W16_SESSION, else .w16/session under HOME; an empty
// variable is passed over like a missing one. The folder is not examined here, because run_desktop
// makes or refuses it itself.
int desktop(const std::vector<std::string>& args) {
    if (args.size() > 1)
        return usage_error("desktop takes at most one folder");
    if (!args.empty() && args[0].starts_with("-"))
        return usage_error("desktop: unknown option " + args[0]);
    fs::path dir;
    if (!args.empty())
        dir = args[0];
    else if (const char* named = std::getenv("W16_SESSION"); named && *named)
        dir = named;
    else if (const char* home = std::getenv("HOME"); home && *home)
        dir = fs::path(home) / ".w16" / "session";
    else
        return usage_error("desktop needs the folder of the session (HOME is not set)");
    return w16::host::run_desktop(dir);
}

} // namespace

int main(int argc, char** argv) {
    // A user's runs do not pay for the heap's poisoning and quarantine, which are there to catch
    // programs' faults in tests; W16_STRICT_HEAP=1 keeps them on.
    const char* strict = std::getenv("W16_STRICT_HEAP");
    // Set before any command is chosen, so that it holds for whichever session the command makes.
    // Only the exact value "1" turns strict mode on.
    w16::GlobalHeap::set_default_strict_mode(
        strict && std::strcmp(strict, "1") == 0 ? w16::StrictMode::On : w16::StrictMode::Off);
    // What follows the command's name: "w16 run a.txt" has argc 3 and gives just a.txt. The min
    // keeps the range empty, not reversed, when argc is 0 or 1.
    std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
    std::string command = argc >= 2 ? argv[1] : "";
    // Help that was asked for is a success on standard output; a missing or unknown command prints
    // the same text on standard error and answers 2.
    if (command == "help" || command == "--help" || command == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "setup")
        return setup(args);
    if (command == "run")
        return run(args);
    if (command == "desktop")
        return desktop(args);
    if (command.empty())
        return usage_error("no command given");
    return usage_error("unknown command: " + command);
}
