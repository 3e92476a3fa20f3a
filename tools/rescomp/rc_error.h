// A refusal of the resource compiler: the file and line at fault and what is wrong there.
#pragma once

#include <stdexcept>
#include <string>

namespace rescomp {

class RcError : public std::runtime_error {
public:
    RcError(std::string file, int line, const std::string& message)
        : std::runtime_error(message), m_file(std::move(file)), m_line(line) {}

    const std::string& file() const { return m_file; }
    int line() const { return m_line; }
    // "file:line: message", as compilers report.
    std::string describe() const { return m_file + ":" + std::to_string(m_line) + ": " + what(); }

private:
    std::string m_file;
    int m_line;
};

} // namespace rescomp
