/*
 * Turns path text into a drive letter and a list of upper-case 8.3 parts, and matches names
 * against patterns. Resolving starts from the root or the drive's current directory, then applies
 * the components in turn, normalizing each name; the disk is not consulted. An empty part list is
 * the root. Matching compares fixed 11-column forms, eight for the base and three for the
 * extension.
 */
#include "kernel/dos_path.h"
#include "kernel/ansi_text.h"

#include <cstring>

namespace w16 {

namespace {

bool is_valid_name_char(unsigned char c) {
    // This test must come first, because strchr would also find the zero that ends its string.
    if (c < 0x21 || c == 0x7F)
        return false;
    return std::strchr("\"*+,/:;<=>?[\\]|.", c) == nullptr;
}

// The 11 characters of a name or pattern as a directory entry lays them out.
std::array<char, 11> entry_form(std::string_view text, bool pattern) {
    std::array<char, 11> out;
    out.fill(' ');
    // Splitting these two at their first dot would lose it.
    if (text == "." || text == "..") {
        for (size_t i = 0; i < text.size(); ++i)
            out[i] = '.';
        return out;
    }
    size_t dot = text.find('.');
    std::string_view base = text.substr(0, dot);
    std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    auto fill = [&](std::string_view half, size_t offset, size_t width) {
        for (size_t i = 0; i < width && i < half.size(); ++i) {
            // A star turns the rest of its half into question marks and ends it, so A*B.TXT
            // matches like A*.TXT.
            if (pattern && half[i] == '*') {
                for (size_t j = i; j < width; ++j)
                    out[offset + j] = '?';
                return;
            }
            out[offset + i] = half[i];
        }
    };
    fill(base, 0, 8);
    fill(ext, 8, 3);
    return out;
}

} // namespace

std::string DosPath::text() const {
    std::string out;
    out += drive;
    out += ":\\";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += '\\';
        out += parts[i];
    }
    return out;
}

const std::string& DosPath::name() const {
    static const std::string s_empty;
    return parts.empty() ? s_empty : parts.back();
}

DosPath DosPath::parent() const {
    DosPath out = *this;
    // The root is its own parent.
    if (!out.parts.empty())
        out.parts.pop_back();
    return out;
}

DosPath DosPath::child(std::string name) const {
    DosPath out = *this;
    out.parts.push_back(std::move(name));
    return out;
}

DosPath CurrentDirectories::directory_of(char drive_letter) const {
    DosPath out;
    out.drive = drive_letter;
    // A letter below A wraps to a huge index, so one comparison covers both ends; a drive outside
    // the table gets its root.
    size_t index = static_cast<size_t>(drive_letter - 'A');
    if (index < directories.size())
        out.parts = directories[index];
    return out;
}

void CurrentDirectories::set(const DosPath& directory) {
    size_t index = static_cast<size_t>(directory.drive - 'A');
    VERIFY(index < directories.size());
    directories[index] = directory.parts;
}

DosResult<std::string> normalize_dos_name(std::string_view name, NameKind kind) {
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext =
        dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
    // `ext` starts after the first dot, so a dot inside it is a second one. A lone trailing dot is
    // accepted and dropped.
    if (base.empty() || ext.find('.') != std::string_view::npos)
        return DosError::FileNotFound;
    auto check = [&](std::string_view half) {
        for (char c : half) {
            bool wildcard = kind == NameKind::Pattern && (c == '*' || c == '?');
            if (!wildcard && !is_valid_name_char(static_cast<unsigned char>(c)))
                return false;
        }
        return true;
    };
    if (!check(base) || !check(ext))
        return DosError::FileNotFound;
    // The halves were checked at full length before this cut: longfilename.html becomes
    // LONGFILE.HTM, but a bad character anywhere refuses the name.
    std::string out = ansi::upper(base.substr(0, 8));
    if (!ext.empty()) {
        out += '.';
        out += ansi::upper(ext.substr(0, 3));
    }
    return out;
}

// True only if normalizing changes nothing: README.TXT passes, readme.txt does not.
bool is_stored_dos_name(std::string_view name) {
    auto normal = normalize_dos_name(name);
    return normal && *normal == name;
}

DosResult<DosPath> resolve_dos_path(std::string_view text, const CurrentDirectories& current,
                                    NameKind last) {
    if (text.empty())
        return DosError::FileNotFound;
    DosPath out;
    out.drive = current.drive;
    if (text.size() >= 2 && text[1] == ':') {
        char letter = ansi::upper(text[0]);
        if (letter < 'A' || letter > 'Z')
            return DosError::InvalidDrive;
        out.drive = letter;
        text.remove_prefix(2);
    }
    if (!text.empty() && (text[0] == '\\' || text[0] == '/')) {
        text.remove_prefix(1);
    } else {
        // With D: at \DATA, D:X.TXT resolves to D:\DATA\X.TXT even while another drive is current.
        out.parts = current.directory_of(out.drive).parts;
    }

    std::vector<std::string_view> names;
    size_t start = 0;
    // The extra pass at the end of the text closes the last name. Doubled and trailing separators
    // add no part.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\\' || text[i] == '/') {
            if (i > start)
                names.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    for (size_t i = 0; i < names.size(); ++i) {
        bool is_last = i + 1 == names.size();
        std::string_view name = names[i];
        if (name == ".")
            continue;
        if (name == "..") {
            // At the root, ".." is ignored.
            if (!out.parts.empty())
                out.parts.pop_back();
            continue;
        }
        // Only the last component may hold wildcards; a bad name before it means a missing path
        // rather than a missing file.
        auto normal = normalize_dos_name(name, is_last ? last : NameKind::Plain);
        if (!normal)
            return is_last ? DosError::FileNotFound : DosError::PathNotFound;
        out.parts.push_back(std::move(*normal));
    }
    // Measured on the finished absolute path, so long text that ".." shortens can still pass.
    if (out.text().size() > kMaxDosPath)
        return DosError::PathNotFound;
    return out;
}

// A question mark also matches a blank column, so A?.TXT matches A.TXT and *.* matches README.
bool dos_name_matches(std::string_view pattern, std::string_view name) {
    std::array<char, 11> p = entry_form(pattern, true);
    std::array<char, 11> n = entry_form(name, false);
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i] != '?' && ansi::upper(p[i]) != ansi::upper(n[i]))
            return false;
    return true;
}

} // namespace w16
