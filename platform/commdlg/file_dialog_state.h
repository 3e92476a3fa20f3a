// What the session keeps of its file dialogs: the open dialogs by window, so the dialog
// procedure finds its own, and the reason the last one returned FALSE (CommDlgExtendedError).
#pragma once

#include <map>

#include "kernel/component_set.h"
#include "w16/api_types.h"

namespace w16 {
class Session;
}

namespace w16::commdlg {

class FileDialog;

class FileDialogState : public Component {
public:
    explicit FileDialogState(Session&) {}

    void attach(HWND window, FileDialog& dialog) { m_open[window] = &dialog; }
    void detach(const FileDialog& dialog);
    FileDialog* find(HWND window) const;
    size_t open_count() const { return m_open.size(); }

    DWORD last_error() const { return m_last_error; }
    void set_last_error(DWORD error) { m_last_error = error; }

private:
    std::map<HWND, FileDialog*> m_open;
    DWORD m_last_error = 0;
};

} // namespace w16::commdlg
