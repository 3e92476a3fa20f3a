/*
 * Holds the settings as a map of sections, each a map of keys; the constructor fills it once from
 * the file, and every lookup is answered from memory. Names are lowered on the way in and again on
 * each lookup, so both sides must use the same lowering. A change goes into the map first, then
 * the whole map is written out.
 */
#include "kernel/session_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

#include "kernel/ansi_text.h"
#include "kernel/host_file.h"
#include "kernel/session.h"

namespace w16 {

namespace fs = std::filesystem;

namespace {

// The result is a view into the caller's text. The casts matter because isspace is undefined for
// negative char values; the carriage return of a CRLF line goes here too.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

} // namespace

SessionSettings::SessionSettings(Session& session) : m_path(session.directory() / "session.ini") {
    std::ifstream in(m_path, std::ios::binary);
    if (!in)
        return;
    std::stringstream text;
    text << in.rdbuf();
    m_values = parse(text.str());
}

std::map<std::string, std::map<std::string, std::string>>
SessionSettings::parse(std::string_view text) {
    std::map<std::string, std::map<std::string, std::string>> values;
    std::string section;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line = trim(
            text.substr(start, end == std::string_view::npos ? text.size() - start : end - start));
        // Moves on before any of the skips below, so a skipped line cannot stall the loop.
        start = end == std::string_view::npos ? text.size() : end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            section = ansi::lower(trim(
                line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1)));
            continue;
        }
        // The first equals sign splits the line: "LPT1:=500" gives key "lpt1:" and value "500".
        // Later ones stay in the value, and a repeated key keeps its last value.
        size_t eq = line.find('=');
        if (eq == std::string_view::npos || section.empty())
            continue;
        values[section][ansi::lower(trim(line.substr(0, eq)))] =
            std::string(trim(line.substr(eq + 1)));
    }
    return values;
}

std::optional<std::string> SessionSettings::get(std::string_view section,
                                                std::string_view key) const {
    auto s = m_values.find(ansi::lower(section));
    if (s == m_values.end())
        return std::nullopt;
    auto k = s->second.find(ansi::lower(key));
    if (k == s->second.end())
        return std::nullopt;
    return k->second;
}

std::optional<int> SessionSettings::get_int(std::string_view section, std::string_view key) const {
    std::optional<std::string> text = get(section, key);
    if (!text)
        return std::nullopt;
    int value = 0;
    // The whole text must be a number that fits an int: "640" gives 640, "640px" or an empty value
    // gives nothing.
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return value;
}

Result<void> SessionSettings::set(std::string_view section, std::string_view key,
                                  std::optional<std::string> value) {
    if (value)
        m_values[ansi::lower(section)][ansi::lower(key)] = *value;
    else if (auto s = m_values.find(ansi::lower(section)); s != m_values.end())
        s->second.erase(ansi::lower(key));
    return save();
}

// Rebuilds the file from the map, so sections and keys come out sorted and comment lines are not
// carried over.
Result<void> SessionSettings::save() const {
    std::string text;
    for (const auto& [section, keys] : m_values) {
        text += "[" + section + "]\r\n";
        for (const auto& [key, value] : keys)
            text += key + "=" + value + "\r\n";
    }
    if (host_file::replace(m_path, text) != 0)
        return Error{ErrorCode::IoError, "the session settings could not be written"};
    return {};
}

} // namespace w16
