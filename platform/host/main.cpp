// The w16 command: makes sessions, runs scripts on them headless, and opens their desktop.
//
//   w16 setup DIR
//   w16 run [--session DIR] [--out DIR] SCRIPT
//   w16 desktop [DIR]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "host/desktop.h"
#include "session/default_session.h"
#include "session/script_runner.h"

namespace fs = std::filesystem;

namespace {

int usage() {
    std::cerr << "usage: w16 setup DIR\n"
                 "       w16 run [--session DIR] [--out DIR] SCRIPT\n"
                 "       w16 desktop [DIR]\n";
    return 2;
}

int setup(int argc, char** argv) {
    if (argc != 3)
        return usage();
    fs::path dir = argv[2];
    w16::Result<void> made = w16::session::setup_default_session(dir);
    if (!made) {
        std::cerr << "w16: the session " << dir << " could not be made: " << made.error().message
                  << "\n";
        return 1;
    }
    std::cout << "made the default session in " << fs::absolute(dir).string() << "\n";
    return 0;
}

int run(int argc, char** argv) {
    w16::session::ScriptRunOptions options;
    const char* script = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--session") && i + 1 < argc)
            options.session_dir = argv[++i];
        else if (!std::strcmp(argv[i], "--out") && i + 1 < argc)
            options.out_dir = argv[++i];
        else if (argv[i][0] != '-' && !script)
            script = argv[i];
        else
            return usage();
    }
    if (!script)
        return usage();
    std::error_code error;
    fs::create_directories(options.out_dir, error);
    w16::session::ScriptRunResult result = w16::session::run_script_file(script, options);
    std::cout.flush();
    // A task that never waited cannot be unwound; leave without waiting for it.
    if (result.exit_code == 1 && result.message.find("without waiting") != std::string::npos)
        std::_Exit(1);
    return result.exit_code;
}

int desktop(int argc, char** argv) {
    if (argc > 3)
        return usage();
    fs::path dir = argc == 3 ? fs::path(argv[2]) : fs::path(".");
    return w16::host::run_desktop(dir);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    std::string command = argv[1];
    if (command == "setup")
        return setup(argc, argv);
    if (command == "run")
        return run(argc, argv);
    if (command == "desktop")
        return desktop(argc, argv);
    return usage();
}
