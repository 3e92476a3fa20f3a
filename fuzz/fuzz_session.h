// The session a fuzz target of the library or the program reads its inputs in: a fresh folder
// with an empty drive C, made once for the whole run.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kernel/global_heap.h"
#include "kernel/session.h"
#include "kernel/verify.h"

namespace w16::fuzz {

struct FuzzSession {
    // `name` names the folder under /tmp, so that a run's files can be told apart.
    explicit FuzzSession(const std::string& name)
        : folder(make_folder(name)), session(folder), scope(session) {
        // Freed blocks are not kept back to be looked at: the sanitizers watch every byte, and a
        // heap that grows from input to input would make every run a leak check.
        session.component<GlobalHeap>().set_strict_mode(StrictMode::Off);
    }

    static std::filesystem::path make_folder(const std::string& name) {
        std::string pattern = "/tmp/" + name + "-XXXXXX";
        VERIFY(mkdtemp(pattern.data()) != nullptr);
        std::filesystem::create_directories(std::filesystem::path(pattern) / "C");
        return pattern;
    }

    std::filesystem::path folder;
    Session session;
    SessionScope scope;
};

} // namespace w16::fuzz
