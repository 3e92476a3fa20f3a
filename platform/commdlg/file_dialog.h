// One Open or Save As dialog. It keeps its own copy of the caller's current drive and
// directories while it is open, so a name typed in it is resolved against the directory it
// shows; the caller's own directories change only when a name is chosen after the user moved to
// another directory, and never with OFN_NOCHANGEDIR. Every path it returns has been resolved on
// the session's drives, so it names no place outside them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <commdlg.h>
#include <windows.h>

#include "commdlg/file_dialog_template.h"
#include "kernel/dos_path.h"

namespace w16 {
class FileSystem;
}

namespace w16::commdlg {

class FileDialogState;

class FileDialog {
public:
    FileDialog(FileDialogKind kind, OPENFILENAME& ofn, FileSystem& files, FileDialogState& state);
    FileDialog(const FileDialog&) = delete;
    FileDialog& operator=(const FileDialog&) = delete;
    ~FileDialog();

    // Shows the dialog until the user chooses a name or cancels. TRUE when the record was
    // filled; otherwise the record is as it was, and the state's last error says why (0 for a
    // cancel).
    BOOL run();

    // The dialog procedure: finds the dialog of `window` and lets it handle the message.
    static BOOL procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    struct Filter {
        std::string description;
        std::string patterns;
    };

    BOOL handle(UINT message, WPARAM wParam, LPARAM lParam);
    void initialize();
    void command(WORD id, WORD code);

    void read_filters();
    void set_patterns(const std::string& patterns);
    DosPath directory() const { return m_directories.directory_of(m_directories.drive); }
    // Makes `directory` the one the dialog shows, on its drive.
    void set_directory(const DosPath& directory);
    void enter(const DosPath& directory);
    void fill_files();
    void fill_directories();
    void draw_directory(const DRAWITEMSTRUCT& item);
    void fill_drives();
    void select_drive();
    void refresh();
    std::vector<std::string> selected_files() const;

    void ok();
    void enter_listed_directory(int index);
    void change_drive();
    void change_type();
    bool take_pattern(const std::string& text);
    bool accept(const std::string& text);
    void accept_several(const std::string& text);
    void finish(const DosPath& path);
    // Ends the dialog with `full`, whose (first) file name starts at `offset`.
    void finish(const std::string& full, size_t offset);
    std::string caption() const;
    void refuse(const std::string& text);
    bool ask(const std::string& text, UINT icon);
    // `text` as a path of the session's drives, seen from the directory the dialog shows.
    DosResult<DosPath> resolve(const std::string& text) const;
    bool is_directory(const DosPath& path);

    FileDialogKind m_kind;
    OPENFILENAME& m_ofn;
    FileSystem& m_files;
    FileDialogState& m_state;
    HWND m_window = 0;
    CurrentDirectories m_directories;
    bool m_moved = false;
    std::vector<Filter> m_filters;
    int m_filter = -1; // the chosen filter, or -1 for a custom pattern
    std::vector<std::string> m_patterns;
    bool m_chosen = false;
    DWORD m_error = 0;
};

} // namespace w16::commdlg
