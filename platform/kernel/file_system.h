// The operations on the session's drives that the file calls, the DOS calls and the profiles
// share: opening and creating files, deleting, making and removing directories, listing a
// directory, and reading or atomically replacing a whole file. Each operation asks the fault
// injection first, finds its path through the drive map, and keeps the DOS attributes: the
// read-only attribute is the host file's write permission (so it lasts with the session folder),
// hidden and system live in a table of the session, and every file carries the archive bit.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/component_set.h"
#include "kernel/dos_error.h"
#include "kernel/dos_file.h"
#include "kernel/dos_path.h"

namespace w16 {

class Session;
class DriveMap;
struct HostLocation;
class FileFaults;

namespace dos_attribute {
inline constexpr uint8_t Normal = 0x00;
inline constexpr uint8_t ReadOnly = 0x01;
inline constexpr uint8_t Hidden = 0x02;
inline constexpr uint8_t System = 0x04;
inline constexpr uint8_t VolumeId = 0x08;
inline constexpr uint8_t Directory = 0x10;
inline constexpr uint8_t Archive = 0x20;
} // namespace dos_attribute

struct DirectoryEntry {
    std::string name;
    uint8_t attributes = 0;
    uint32_t size = 0;
    uint16_t date = 0;
    uint16_t time = 0;
};

// What identifies one version of a file on the host, to see that another writer changed it.
struct FileStamp {
    int64_t modified_ns = 0;
    int64_t size = 0;
    uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
};

enum class OpenMode { Existing, CreateOrTruncate };

class FileSystem : public Component {
public:
    explicit FileSystem(Session& session);

    DriveMap& drives() { return m_drives; }

    // `text` resolved with the caller's current drive and directories.
    DosResult<DosPath> resolve(std::string_view text, NameKind last = NameKind::Plain);

    // Opens a file, or creates it (emptying an existing one) with the DOS `attributes` given.
    // A created file is open for reading and writing whatever its attributes.
    DosResult<std::unique_ptr<DosFile>> open(const DosPath& path, FileAccess access, OpenMode mode,
                                             uint8_t attributes = dos_attribute::Normal);
    DosResult<DirectoryEntry> stat(const DosPath& path);
    DosResult<void> set_attributes(const DosPath& path, uint8_t attributes);
    DosResult<void> remove_file(const DosPath& path);
    DosResult<void> make_directory(const DosPath& path);
    // Refuses the root, a directory that is not empty and the caller's current directory.
    DosResult<void> remove_directory(const DosPath& path, const CurrentDirectories& caller);

    // The entries of the directory of `pattern` whose names match its last name, filtered by
    // attribute as DOS did: files always, hidden, system and directory entries only when
    // `attributes` asks for them; "." and ".." first in every directory but the root, then the
    // others sorted by name. NoMoreFiles when nothing matches.
    DosResult<std::vector<DirectoryEntry>> list(const DosPath& pattern, uint8_t attributes);

    // The whole file, up to `limit` bytes.
    DosResult<std::string> read_file(const DosPath& path, size_t limit);
    // Replaces (or creates) the file with `bytes`: written aside in the same folder, then renamed
    // over it, so a failure at any point leaves the file as it was.
    DosResult<void> replace_file(const DosPath& path, std::string_view bytes);
    // The file's current stamp, or nothing when it does not exist.
    std::optional<FileStamp> stamp(const DosPath& path);
    // Moves on with every change made through the session's drives: host time stamps may be
    // too coarse to tell two writes in a row apart, this never is.
    uint64_t generation() const { return m_generation; }

    // What OpenFile with OF_PROMPT shows when a file is not found: the system's message box
    // naming `dos_path`, with Retry (and Cancel when `with_cancel`). USER installs it, since the
    // kernel cannot show a window; it answers true for another try. Without one, OF_PROMPT
    // fails as a plain open does.
    using OpenPrompt = std::function<bool(const std::string& dos_path, bool with_cancel)>;
    void set_open_prompt(OpenPrompt prompt) { m_open_prompt = std::move(prompt); }
    const OpenPrompt& open_prompt() const { return m_open_prompt; }

private:
    uint8_t extra_attributes(const std::string& host) const;
    // Where the file a call opens or replaces lies on the host, once the planted faults let the
    // call go ahead; a root or a directory is refused.
    DosResult<HostLocation> locate_file(const DosPath& path);

    DriveMap& m_drives;
    FileFaults& m_faults;
    std::map<std::string, uint8_t> m_attributes; // host path -> hidden and system bits
    uint32_t m_aside_counter = 0;
    uint64_t m_generation = 0;
    OpenPrompt m_open_prompt;
};

} // namespace w16
