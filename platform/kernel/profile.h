// One profile file (WIN.INI, a program's own .INI) as lines: section headers "[name]", entries
// "key=value", and every other line (comments, blank lines, text without "=") kept as it stands.
// Sections and keys match without regard to case; the first section of a name and the first key
// of a name in it are the ones that count. A value is read trimmed of blanks, with one pair of
// quotes around it removed. Writing changes only the lines it must, so the order, the comments
// and the other lines stay as they were.
//
// Any bytes parse: lines end at LF (a CR before it is dropped), the last line may have no end,
// and lines may be of any length.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace w16 {

class ProfileFile {
public:
    static ProfileFile parse(std::string_view bytes);
    // The file's bytes: every line ended as the file's first line was (CR LF for a new file).
    std::string serialize() const;

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // The keys of the section's entries in file order, or nothing when there is no such section.
    std::optional<std::vector<std::string>> keys(std::string_view section) const;
    // The names of every section, each once, in file order.
    std::vector<std::string> sections() const;

    // Sets a key's value: the entry's line is rewritten in place, or a new entry is added after
    // the section's last entry, or a new section is added at the end. Refuses (false) a section,
    // key or value that cannot be written as one line of its kind.
    bool set_value(std::string_view section, std::string_view key, std::string_view value);
    // Removes a key's line; false when there was none.
    bool remove_key(std::string_view section, std::string_view key);
    // Removes the section's header and every line up to the next section; false when absent.
    bool remove_section(std::string_view section);

    bool operator==(const ProfileFile&) const = default;

private:
    enum class LineKind { Other, Section, Entry };
    struct Line {
        std::string text;
        LineKind kind = LineKind::Other;
        std::string name;  // the section's name or the entry's key, trimmed
        std::string value; // an entry's value, trimmed
        bool operator==(const Line&) const = default;
    };
    static Line classify(std::string text, bool in_section);
    // The index of the first header of `section`, or npos.
    size_t find_section(std::string_view section) const;
    // One past the last line of the section starting at `header`.
    size_t section_end(size_t header) const;
    size_t find_key(size_t header, std::string_view key) const;

    std::vector<Line> m_lines;
    std::string m_newline = "\r\n";
};

} // namespace w16
