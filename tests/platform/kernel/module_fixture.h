// A session folder with drive C: laid out as the loader tests need it (C:\WINDOWS,
// C:\WINDOWS\SYSTEM), and the built fixture modules copied in under their DOS names.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "kernel/module_paths.h"

namespace w16::testing {

inline std::filesystem::path built_module(const std::string& dos_name) {
    return built_module_folder() / dos_name;
}

class SessionFolder {
public:
    // `tag` tells apart two folders of one test.
    explicit SessionFolder(const std::string& tag = "") {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = std::filesystem::temp_directory_path() /
                 ("w16-kload-" + std::string(test->test_suite_name()) + "-" + test->name() + "-" +
                  std::to_string(::getpid()) + tag);
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "C" / "WINDOWS" / "SYSTEM");
    }
    ~SessionFolder() { std::filesystem::remove_all(m_root); }

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path drive() const { return m_root / "C"; }

    // Copies a built module to the DOS folder `dos_folder` ("WINDOWS\\SYSTEM") of drive C:.
    std::filesystem::path install(const std::string& dos_name, const std::string& dos_folder) {
        std::filesystem::path folder = drive();
        std::string part;
        for (char c : dos_folder + "\\") {
            if (c == '\\') {
                if (!part.empty())
                    folder /= part;
                part.clear();
            } else {
                part.push_back(c);
            }
        }
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(built_module(dos_name), folder / dos_name,
                                   std::filesystem::copy_options::overwrite_existing);
        return folder / dos_name;
    }

    // Module copies the loader still holds.
    size_t mapped_copies() const {
        std::filesystem::path copies = m_root / ".modules";
        if (!std::filesystem::exists(copies))
            return 0;
        size_t count = 0;
        for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(copies))
            ++count;
        return count;
    }

private:
    std::filesystem::path m_root;
};

} // namespace w16::testing
