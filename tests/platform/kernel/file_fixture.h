// A session on a fresh session folder, current on the test's thread, for the tests of files,
// DOS calls and profiles.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kernel/session.h"
#include "session/session_folder.h"

namespace w16 {

class FileSessionTest : public ::testing::Test {
protected:
    std::filesystem::path host(const std::string& relative_to_c) const {
        return folder.drive_c() / relative_to_c;
    }
    void put(const std::string& relative_to_c, const std::string& bytes) const {
        std::filesystem::create_directories(host(relative_to_c).parent_path());
        std::ofstream out(host(relative_to_c), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string contents(const std::string& relative_to_c) const {
        std::ifstream in(host(relative_to_c), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempSessionFolder folder = make_temp_session_folder();
    Session session{folder.path()};
    SessionScope scope{session};
};

} // namespace w16
