// The host side of writing a file whole: the new bytes go into a file aside in the same folder,
// which is synced to the disk before it is renamed into place and the folder synced after it,
// so that after a failure, a kill or a power loss the old file or the new one is there, never an
// empty or half one. Profiles, spool files and every file replaced through the drives use it.
#pragma once

#include <filesystem>
#include <string_view>

namespace w16::host_file {

// Syncs an open file's bytes to the disk; false when the disk refused them.
bool sync(int fd);
// Syncs the folder itself, so that a rename into it lasts.
void sync_folder(const std::filesystem::path& folder);

enum class Replace { Existing, Never };

// Renames the synced `aside` file to `target` and syncs the folder. With Replace::Never an
// existing target is left alone and EEXIST returned. Answers 0 or the host's error number; on
// an error `aside` is still there for the caller to remove.
int put_in_place(const std::filesystem::path& aside, const std::filesystem::path& target,
                 Replace replace = Replace::Existing);

// Replaces (or makes) `target` with `bytes` so: written aside, synced, put in place. Answers 0
// or the host's error number; nothing is left beside the file on an error.
int replace(const std::filesystem::path& target, std::string_view bytes);

} // namespace w16::host_file
