// What a killed or crashed run leaves behind: the aside files of replacements it never renamed
// (".w16-aside-PID-N" beside a profile or any file replaced whole, "NAME.w16-PID.part" beside a
// spool file) and the temporary session folders of runs that never cleaned up. Every such name
// carries the process that made it, so a session removes, when it starts, only what belongs to a
// process that is gone: a file another running session is still writing is never touched.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace w16 {

// The name beside `target` that a write by this process puts its bytes in before the rename.
std::filesystem::path part_file_for(const std::filesystem::path& target);

// Whether process `pid` has ended (and so can never finish what it was writing).
bool process_is_gone(long pid);

// Removes the aside files of gone processes in `folder` and every folder below it.
void remove_leftovers(const std::filesystem::path& folder);

// Removes the folders `prefix`PID-* directly in `base` whose process is gone.
void remove_stale_temp_folders(const std::filesystem::path& base, std::string_view prefix);

} // namespace w16
