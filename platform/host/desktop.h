// The desktop: a session shown in a window of the host, with the real mouse, keyboard and clock.
#pragma once

#include <filesystem>

namespace w16::host {

// Opens the session folder `dir` in an SDL window scaled to fit the host screen, boots it and
// runs it until the window is closed; the default session is made first in a new or empty
// folder, and a folder that holds other things is refused untouched. Answers the exit status of
// the w16 command: 0 when the window was closed, 2 for a refused folder, 3 when no window can
// open (no display, or only SDL's drivers that show nothing), 1 when the session could not be
// made or booted.
int run_desktop(const std::filesystem::path& dir);

} // namespace w16::host
