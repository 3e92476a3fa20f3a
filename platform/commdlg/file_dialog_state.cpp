/*
 * Finds the dialog attached to a window, or null when there is none, and on detach removes every
 * window entry pointing at that dialog.
 */
#include "commdlg/file_dialog_state.h"

#include <iterator>

namespace w16::commdlg {

void FileDialogState::detach(const FileDialog& dialog) {
    for (auto it = m_open.begin(); it != m_open.end();)
        it = it->second == &dialog ? m_open.erase(it) : std::next(it);
}

FileDialog* FileDialogState::find(HWND window) const {
    auto it = m_open.find(window);
    return it == m_open.end() ? nullptr : it->second;
}

} // namespace w16::commdlg
