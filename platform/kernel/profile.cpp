/*
 * Keeps a profile as a list of classified lines. The text of a line is what serialize writes back,
 * while its kind, name and value serve the lookups. Parsing and every change build their lines
 * through classify, so the fields agree with the text. Lookups find a header first and then search
 * from there to the next header, taking the first match. Changes work on the list in memory;
 * reading and writing the file is left to the caller.
 */
#include "kernel/profile.h"

#include "kernel/ansi_text.h"
#include "kernel/dos_path.h"

namespace w16 {

namespace {

constexpr size_t npos = std::string::npos;

// A line feed is not listed because parse has already split the bytes there.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The length test keeps a lone quote from being taken for both ends of a pair. Only the outer pair
// goes: a value of '"a"' in single quotes gives "a" with its double quotes.
std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

bool has_line_break(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

// An entry needs a section above it: "key=value" before the first header stays an Other line,
// which is written back but not found. Inside a section "  Key = a=b " gives the name "Key" and
// the value "a=b", since the first equals sign splits the line.
ProfileFile::Line ProfileFile::classify(std::string text, bool in_section) {
    Line line;
    std::string_view body = trim(text);
    if (!body.empty() && body.front() == '[') {
        body.remove_prefix(1);
        size_t close = body.find(']');
        line.kind = LineKind::Section;
        // Without a closing bracket the whole rest of the line is the name, and text after a
        // bracket is ignored.
        line.name = std::string(trim(body.substr(0, close)));
    } else if (in_section && !body.empty() && body.front() != ';') {
        size_t equals = body.find('=');
        std::string_view key = equals == npos ? std::string_view{} : trim(body.substr(0, equals));
        // A line such as "=5" has no key to find it by, so it stays an Other line.
        if (!key.empty()) {
            line.kind = LineKind::Entry;
            line.name = std::string(key);
            line.value = std::string(trim(body.substr(equals + 1)));
        }
    }
    // The body is a view into this text, so the move has to come after the name and value have
    // been copied out.
    line.text = std::move(text);
    return line;
}

ProfileFile ProfileFile::parse(std::string_view bytes) {
    ProfileFile file;
    size_t first_lf = bytes.find('\n');
    // The first line feed decides for the whole file: if a carriage return stands before it,
    // serialize ends every line with CR LF, even those that had a bare LF. A file with no line
    // feed keeps the default.
    if (first_lf != npos)
        file.m_newline = first_lf > 0 && bytes[first_lf - 1] == '\r' ? "\r\n" : "\n";
    bool in_section = false;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        size_t stop = end == npos ? bytes.size() : end;
        std::string_view text = bytes.substr(start, stop - start);
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        Line line = classify(std::string(text), in_section);
        if (line.kind == LineKind::Section)
            in_section = true;
        file.m_lines.push_back(std::move(line));
        // A line feed at the very end starts no further line: "A" and "A" with a line feed both
        // give one line, and serialize ends it in either case.
        if (end == npos)
            break;
        start = end + 1;
    }
    return file;
}

std::string ProfileFile::serialize() const {
    std::string out;
    for (const Line& line : m_lines) {
        out += line.text;
        out += m_newline;
    }
    return out;
}

size_t ProfileFile::find_section(std::string_view section) const {
    std::string_view wanted = trim(section);
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == LineKind::Section &&
            ansi::equal_ignoring_case(m_lines[i].name, wanted))
            return i;
    return npos;
}

size_t ProfileFile::section_end(size_t header) const {
    size_t i = header + 1;
    while (i < m_lines.size() && m_lines[i].kind != LineKind::Section)
        ++i;
    return i;
}

size_t ProfileFile::find_key(size_t header, std::string_view key) const {
    std::string_view wanted = trim(key);
    size_t end = section_end(header);
    for (size_t i = header + 1; i < end; ++i)
        if (m_lines[i].kind == LineKind::Entry &&
            ansi::equal_ignoring_case(m_lines[i].name, wanted))
            return i;
    return npos;
}

// The quotes are removed here and not in the stored line, so they survive in the file. A key with
// nothing after its equals sign gives an empty string, which differs from the nothing of a missing
// key.
std::optional<std::string> ProfileFile::value(std::string_view section,
                                              std::string_view key) const {
    size_t header = find_section(section);
    if (header == npos)
        return std::nullopt;
    size_t at = find_key(header, key);
    if (at == npos)
        return std::nullopt;
    return std::string(unquote(m_lines[at].value));
}

// A key that stands twice in the section is listed twice, though value reads the first.
std::optional<std::vector<std::string>> ProfileFile::keys(std::string_view section) const {
    size_t header = find_section(section);
    if (header == npos)
        return std::nullopt;
    std::vector<std::string> out;
    size_t end = section_end(header);
    for (size_t i = header + 1; i < end; ++i)
        if (m_lines[i].kind == LineKind::Entry)
            out.push_back(m_lines[i].name);
    return out;
}

std::vector<std::string> ProfileFile::sections() const {
    std::vector<std::string> out;
    for (const Line& line : m_lines) {
        if (line.kind != LineKind::Section)
            continue;
        // Of names that differ in case alone, the first spelling is kept.
        bool seen = false;
        for (const std::string& name : out)
            seen = seen || ansi::equal_ignoring_case(name, line.name);
        if (!seen)
            out.push_back(line.name);
    }
    return out;
}

// What is refused would read back as something else: a bracket in the section name would end it
// early, an equals sign in the key would move the split, a leading "[" or ";" would make a header
// or a comment, and a line break would make two lines.
bool ProfileFile::set_value(std::string_view section, std::string_view key,
                            std::string_view value) {
    std::string_view name = trim(section);
    std::string_view entry_key = trim(key);
    if (name.empty() || name.find(']') != npos || has_line_break(section) || entry_key.empty() ||
        entry_key.find('=') != npos || entry_key.front() == '[' || entry_key.front() == ';' ||
        has_line_break(key) || has_line_break(value))
        return false;

    size_t header = find_section(name);
    if (header == npos) {
        // A blank line sets the new section off from what stands above it, unless the file is
        // empty or already ends with a blank line.
        if (!m_lines.empty() && !trim(m_lines.back().text).empty())
            m_lines.push_back(classify("", true));
        std::string header_line(1, '[');
        header_line.append(name).append(1, ']');
        m_lines.push_back(classify(header_line, false));
        std::string entry_line(entry_key);
        entry_line.append(1, '=').append(value);
        m_lines.push_back(classify(entry_line, true));
        return true;
    }
    size_t at = find_key(header, entry_key);
    // The whole line is built anew, so blanks around the equals sign go: "Key = 1" set to 2
    // becomes "Key=2".
    if (at != npos) {
        // The key keeps the spelling it had in the file.
        m_lines[at] = classify(m_lines[at].name + "=" + std::string(value), true);
        return true;
    }
    // Starting just below the header serves a section without entries. With the header at 4,
    // entries at 5 and 7 and a blank line at 8, the new entry goes in at 8, and the blank line
    // still separates the sections.
    size_t insert = header + 1;
    size_t end = section_end(header);
    for (size_t i = header + 1; i < end; ++i)
        if (m_lines[i].kind == LineKind::Entry)
            insert = i + 1;
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insert),
                   classify(std::string(entry_key) + "=" + std::string(value), true));
    return true;
}

// Only the first match goes. If the key stands a second time in the section, that later line is
// the one read from now on.
bool ProfileFile::remove_key(std::string_view section, std::string_view key) {
    size_t header = find_section(section);
    if (header == npos)
        return false;
    size_t at = find_key(header, key);
    if (at == npos)
        return false;
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

// A later section of the same name is left in place and becomes the one that lookups find.
bool ProfileFile::remove_section(std::string_view section) {
    size_t header = find_section(section);
    if (header == npos)
        return false;
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(header),
                  m_lines.begin() + static_cast<std::ptrdiff_t>(section_end(header)));
    return true;
}

} // namespace w16
