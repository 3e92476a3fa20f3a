// What the session's tests share: a scratch folder of their own, and a file's bytes.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace w16::session_test {

// A fresh folder under the host's temporary folder, removed with the object.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& kind = "scratch") {
        static int s_count = 0;
        m_path = std::filesystem::temp_directory_path() /
                 ("w16-" + kind + "-" + std::to_string(getpid()) + "-" + std::to_string(++s_count));
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The file's bytes; empty when it cannot be read.
inline std::string file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace w16::session_test
