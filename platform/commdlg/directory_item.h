// How the Directories list draws an entry: indented by its depth below the root, after an open
// folder for the root, the directories on the way down and the current one, or a closed folder
// for a subdirectory of the current one.
#pragma once

#include <windows.h>

namespace w16::commdlg {

enum class FolderShape { Open, Closed };

inline constexpr int kDirectoryIndent = 8;
inline constexpr int kDirectoryItemHeight = 16;

void draw_directory_item(const DRAWITEMSTRUCT& item, const char* text, int level,
                         FolderShape shape);

} // namespace w16::commdlg
