// DOS paths as the system's programs write them: "C:\WINDOWS\KESTRA\KESTRA.EXE", names relative
// to a drive's current directory, "." and "..", forward slashes as well as backslashes. Every
// name is stored in its 8.3 form in upper case: a name of more than 8 characters, or an extension
// of more than 3, is cut as DOS cut it, and names are matched without regard to case. ".." stops
// at the root, so a resolved path never leaves its drive.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/dos_error.h"

namespace w16 {

// The longest full path a caller's 128-byte buffer (OFSTRUCT's szPathName) can hold.
inline constexpr size_t kMaxDosPath = 127;

// An absolute, normalised DOS path: a drive letter and the names from the root down.
struct DosPath {
    char drive = 'C';
    std::vector<std::string> parts;

    bool is_root() const { return parts.empty(); }
    // "C:\" for a root, "C:\WINDOWS\WIN.INI" otherwise.
    std::string text() const;
    // The last name, empty for a root.
    const std::string& name() const;
    DosPath parent() const;
    DosPath child(std::string name) const;
    bool operator==(const DosPath&) const = default;
};

// A caller's current drive and the current directory of each drive.
struct CurrentDirectories {
    char drive = 'C';
    std::array<std::vector<std::string>, 26> directories;

    DosPath directory_of(char drive_letter) const;
    void set(const DosPath& directory);
};

// Whether the last name of a path may hold the wildcards * and ?.
enum class NameKind { Plain, Pattern };

// One name in its stored form (upper case, cut to 8.3), or FileNotFound for a name DOS refuses
// (empty, bad characters, more than one dot, a dot first).
DosResult<std::string> normalize_dos_name(std::string_view name, NameKind kind = NameKind::Plain);

// Whether a host directory entry's name is one that DOS can see: exactly its stored form.
bool is_stored_dos_name(std::string_view name);

// The absolute path that `text` names for a caller with `current`. A bad directory name or a
// path too long gives PathNotFound, a bad last name FileNotFound, an unknown drive letter form
// InvalidDrive. Wildcards in directory names are refused.
DosResult<DosPath> resolve_dos_path(std::string_view text, const CurrentDirectories& current,
                                    NameKind last = NameKind::Plain);

// DOS wildcard matching of stored names: both sides are laid out as 8 + 3 characters, a * fills
// the rest of its half with ?, and ? matches any character, the blank padding included. So "*.*"
// matches every name and "*" only names without an extension.
bool dos_name_matches(std::string_view pattern, std::string_view name);

} // namespace w16
