/*
 * Runs the Open and Save As dialogs over the caller's OPENFILENAME record. The modal dialog is
 * started by run; procedure ties its window to the FileDialog at WM_INITDIALOG and passes messages
 * to handle, which offers them to the caller's hook and dispatches them. Browsing changes
 * m_directories and m_patterns, and refresh refills the lists from these. OK leads through
 * take_pattern, accept or accept_several, and a name that passes ends in finish, where the result
 * and the new directories are written back to the caller.
 */
#include "commdlg/file_dialog.h"

#include <algorithm>
#include <cstring>
#include <set>

#include <windows.h>

#include "commdlg/directory_item.h"
#include "commdlg/file_dialog_state.h"
#include "kernel/ansi_text.h"
#include "kernel/drive_map.h"
#include "kernel/file_system.h"
#include "kernel/session.h"

namespace w16::commdlg {

namespace {

// How many filter pairs a list may give; a list without its closing empty string ends here.
constexpr size_t kMaxFilters = 64;

std::string trim(std::string_view text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// The last name of what was typed: after the last backslash, slash or drive colon.
std::string last_name(const std::string& text) {
    // "c:\docs\a.txt" gives "a.txt", "a:" gives an empty string, and a text without separators
    // comes back whole.
    size_t at = text.find_last_of("\\/:");
    return at == std::string::npos ? text : text.substr(at + 1);
}

bool has_wildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

// Reads a caller's buffer without running past size, even when it holds no terminator; a null
// pointer gives an empty string.
std::string bounded(const char* text, size_t size) {
    if (!text)
        return {};
    const char* end = static_cast<const char*>(std::memchr(text, 0, size));
    return std::string(text, end ? static_cast<size_t>(end - text) : size);
}

std::string text_of(HWND dialog, short id) {
    char buffer[kMaxDosPath + 2] = {};
    GetDlgItemText(dialog, id, buffer, sizeof buffer);
    return buffer;
}

// Serves list boxes and combo boxes alike, as the caller names the pair of messages. A negative
// length means that there is no such item and gives an empty string.
std::string list_text(HWND dialog, short id, UINT get_length, UINT get_text, int index) {
    LRESULT length = SendDlgItemMessage(dialog, id, get_length, static_cast<WPARAM>(index), 0);
    if (length < 0)
        return {};
    // The reported length leaves out the terminator, which the control writes as well, so one more
    // byte is needed; the resize below takes it off again.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendDlgItemMessage(dialog, id, get_text, static_cast<WPARAM>(index),
                       reinterpret_cast<LPARAM>(text.data()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

void add_string(HWND dialog, short id, UINT message, const std::string& text) {
    SendDlgItemMessage(dialog, id, message, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

} // namespace

// The dialog starts from the caller's current directories. They are set to the dialog's own in
// finish, so a cancelled dialog leaves them as they were.
FileDialog::FileDialog(FileDialogKind kind, OPENFILENAME& ofn, FileSystem& files,
                       FileDialogState& state)
    : m_kind(kind), m_ofn(ofn), m_files(files), m_state(state),
      m_directories(files.drives().caller().directories) {}

// Needed besides the detach at WM_NCDESTROY, which a hook can keep from being reached by answering
// that message itself. Both may run for one dialog.
FileDialog::~FileDialog() {
    m_state.detach(*this);
}

// Returns only after the dialog has closed. Its result comes from m_chosen, not from the value
// given to EndDialog; an answer of -1 only tells that the dialog could not be made.
BOOL FileDialog::run() {
    HWND owner = m_ofn.hwndOwner;
    LPARAM self = reinterpret_cast<LPARAM>(this);
    short answer = -1;
    if (m_ofn.Flags & OFN_ENABLETEMPLATE) {
        answer = DialogBoxParam(m_ofn.hInstance, m_ofn.lpTemplateName, owner, procedure, self);
        if (answer == -1)
            m_error = CDERR_FINDRESFAILURE;
    } else if (m_ofn.Flags & OFN_ENABLETEMPLATEHANDLE) {
        // Here the caller's hInstance is the handle of a block holding the template, so it is
        // passed as the template itself.
        answer = DialogBoxIndirectParam(0, m_ofn.hInstance, owner, procedure, self);
        if (answer == -1)
            m_error = CDERR_LOCKRESFAILURE;
    } else {
        std::string title = m_ofn.lpstrTitle && *m_ofn.lpstrTitle
                                ? std::string(m_ofn.lpstrTitle)
                                : std::string(m_kind == FileDialogKind::Open ? "Open" : "Save As");
        std::vector<uint8_t> bytes = file_dialog_template(m_kind, m_ofn.Flags, title);
        // Frees the block on every way out of this branch. It is destroyed after
        // DialogBoxIndirectParam has returned, so the template lasts as long as the dialog.
        struct BlockGuard {
            HGLOBAL block;
            ~BlockGuard() {
                if (block)
                    GlobalFree(block);
            }
        } guard{GlobalAlloc(GMEM_MOVEABLE, bytes.size())};
        if (!guard.block) {
            m_state.set_last_error(CDERR_MEMALLOCFAILURE);
            return FALSE;
        }
        void* p = GlobalLock(guard.block);
        if (!p) {
            m_state.set_last_error(CDERR_MEMLOCKFAILURE);
            return FALSE;
        }
        std::memcpy(p, bytes.data(), bytes.size());
        GlobalUnlock(guard.block);
        answer = DialogBoxIndirectParam(0, guard.block, owner, procedure, self);
        if (answer == -1)
            m_error = CDERR_DIALOGFAILURE;
    }
    // A path too long for the caller's buffer closes the dialog like a cancel, but with m_error
    // set, and this passes that code on.
    m_state.set_last_error(m_chosen ? 0 : m_error);
    return m_chosen ? TRUE : FALSE;
}

// A static procedure, so it has to find its object by the window. Until WM_INITDIALOG attaches
// one, messages other than the measuring below are answered with FALSE.
BOOL FileDialog::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Session* session = Session::current();
    if (!session)
        return FALSE;
    FileDialogState& state = session->component<FileDialogState>();
    FileDialog* dialog = state.find(window);
    // The Directories list measures its items when it is made, before WM_INITDIALOG.
    if (message == WM_MEASUREITEM && lParam) {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (measure->CtlType == ODT_LISTBOX && measure->CtlID == lst2) {
            measure->itemHeight = kDirectoryItemHeight;
            return TRUE;
        }
    }
    // The object's address comes from run, as the last argument of the DialogBox call. It must be
    // attached before handle runs, because initialize already sends messages to the controls.
    if (!dialog && message == WM_INITDIALOG && lParam) {
        dialog = reinterpret_cast<FileDialog*>(lParam);
        dialog->m_window = window;
        state.attach(window, *dialog);
    }
    return dialog ? dialog->handle(message, wParam, lParam) : FALSE;
}

// The hook sees a message first and ends its handling by returning nonzero. WM_INITDIALOG is the
// exception: the hook gets it after initialize, so it finds the controls filled and can change
// them, and its lParam is the caller's record.
BOOL FileDialog::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    LPOFNHOOKPROC hook = (m_ofn.Flags & OFN_ENABLEHOOK) ? m_ofn.lpfnHook : nullptr;
    if (hook && message != WM_INITDIALOG && hook(m_window, message, wParam, lParam))
        return TRUE;
    switch (message) {
    case WM_INITDIALOG:
        initialize();
        if (hook)
            return static_cast<BOOL>(
                hook(m_window, message, wParam, reinterpret_cast<LPARAM>(&m_ofn)));
        // FALSE keeps the focus where initialize put it; TRUE would let the dialog manager set it
        // to its default control.
        return FALSE;
    case WM_COMMAND:
        // In 16-bit Windows wParam is the control's identifier alone, and the notification code is
        // the high word of lParam.
        command(wParam, HIWORD(lParam));
        return TRUE;
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!item || item->CtlType != ODT_LISTBOX || item->CtlID != lst2)
            return FALSE;
        draw_directory(*item);
        return TRUE;
    }
    case WM_NCDESTROY:
        m_state.detach(*this);
        return FALSE;
    default:
        return FALSE;
    }
}

// The order matters: the filters give the patterns and the starting directory gives the drive, and
// both must be settled before the lists are filled and the file name field is set.
void FileDialog::initialize() {
    SendDlgItemMessage(m_window, edt1, EM_LIMITTEXT, kMaxDosPath, 0);
    read_filters();
    if (m_ofn.lpstrInitialDir && *m_ofn.lpstrInitialDir) {
        // An initial directory that cannot be resolved or does not exist is passed over without a
        // message, and the current one stays.
        auto start = resolve_dos_path(m_ofn.lpstrInitialDir, m_directories);
        if (start && is_directory(*start))
            set_directory(*start);
    }
    // A current directory removed since it was made current leaves the dialog at its root.
    if (!is_directory(directory()))
        set_directory(DosPath{m_directories.drive, {}});
    fill_drives();
    std::string initial = trim(bounded(m_ofn.lpstrFile, m_ofn.nMaxFile));
    // Without a name the field starts from the patterns the files are listed by, and follows
    // the type chosen; Enter on it lists them again.
    if (initial.empty()) {
        std::string patterns;
        for (const std::string& pattern : m_patterns)
            patterns += (patterns.empty() ? "" : ";") + pattern;
        SetDlgItemText(m_window, edt1, ansi::lower(patterns).c_str());
    } else if (!take_pattern(initial)) {
        SetDlgItemText(m_window, edt1, ansi::lower(initial).c_str());
    }
    // Choosing the starting directory, even through a path in the initial name, does not count as
    // a move, so finish changes the caller's directories only after the user has gone somewhere.
    m_moved = false;
    if ((m_ofn.Flags & OFN_HIDEREADONLY) == 0)
        CheckDlgButton(m_window, chx1, (m_ofn.Flags & OFN_READONLY) ? 1 : 0);
    refresh();
    SetFocus(GetDlgItem(m_window, edt1));
    // The low word is the start of the selection and the high word its end, so this selects the
    // whole text and typing replaces it.
    SendDlgItemMessage(m_window, edt1, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
}

// The filters are pairs of strings, closed by an empty one: "Text\0*.txt\0All\0*.*\0\0" gives two.
// A filter's place in m_filters is also its index in cmb1, which change_type relies on.
void FileDialog::read_filters() {
    m_filters.clear();
    if (const char* p = m_ofn.lpstrFilter) {
        while (*p && m_filters.size() < kMaxFilters) {
            Filter filter;
            filter.description = p;
            p += filter.description.size() + 1;
            filter.patterns = p;
            p += filter.patterns.size() + 1;
            // With empty patterns p may already be past the end of the list, so reading must stop
            // here.
            bool last = filter.patterns.empty();
            m_filters.push_back(std::move(filter));
            if (last)
                break;
        }
    }
    for (const Filter& filter : m_filters)
        add_string(m_window, cmb1, CB_ADDSTRING, filter.description);

    std::string custom;
    // The custom filter is one such pair in a buffer of nMaxCustFilter bytes. With 40 bytes and a
    // description of 4, its patterns start at byte 5 and may take up to 35.
    if (m_ofn.lpstrCustomFilter && m_ofn.nMaxCustFilter > 0) {
        size_t size = m_ofn.nMaxCustFilter;
        std::string description = bounded(m_ofn.lpstrCustomFilter, size);
        if (description.size() + 1 < size)
            custom = bounded(m_ofn.lpstrCustomFilter + description.size() + 1,
                             size - description.size() - 1);
    }
    if (m_ofn.nFilterIndex == 0 && !custom.empty()) {
        // -1 says that no entry of cmb1 is in use, and finish then leaves nFilterIndex alone.
        m_filter = -1;
        set_patterns(custom);
    } else if (!m_filters.empty()) {
        DWORD index = m_ofn.nFilterIndex;
        // nFilterIndex counts from 1 and m_filter from 0, so 2 selects m_filters[1]. An index out
        // of range falls back to the first filter.
        m_filter = index >= 1 && index <= m_filters.size() ? static_cast<int>(index - 1) : 0;
        SendDlgItemMessage(m_window, cmb1, CB_SETCURSEL, static_cast<WPARAM>(m_filter), 0);
        set_patterns(m_filters[static_cast<size_t>(m_filter)].patterns);
    } else {
        m_filter = -1;
        set_patterns("*.*");
    }
}

// Splits at semicolons: "*.txt;*.doc" is cut at 0 to 5 and 6 to 11, and start 12 ends the loop.
// Pieces that are not valid patterns are dropped, and if none is left "*.*" stands in, so
// m_patterns is never empty afterwards.
void FileDialog::set_patterns(const std::string& patterns) {
    m_patterns.clear();
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        std::string one = trim(std::string_view(patterns).substr(start, end - start));
        if (auto stored = normalize_dos_name(one, NameKind::Pattern))
            m_patterns.push_back(*stored);
        start = end + 1;
    }
    if (m_patterns.empty())
        m_patterns.push_back("*.*");
}

// Relative text is taken from the directories the dialog shows, not from the caller's. A path that
// is well formed but on an unmapped drive becomes InvalidDrive, for which accept has its own
// message.
DosResult<DosPath> FileDialog::resolve(const std::string& text) const {
    auto path = resolve_dos_path(text, m_directories);
    if (path && !m_files.drives().is_mapped(path->drive))
        return DosError::InvalidDrive;
    return path;
}

bool FileDialog::is_directory(const DosPath& path) {
    auto where = m_files.drives().locate(path);
    return where && where->exists && where->directory;
}

void FileDialog::set_directory(const DosPath& directory) {
    m_directories.set(directory);
    m_directories.drive = directory.drive;
}

// For moves made by the user: m_moved lets finish hand the new directory to the caller. The target
// must have been checked with is_directory before.
void FileDialog::enter(const DosPath& directory) {
    set_directory(directory);
    m_moved = true;
    refresh();
}

void FileDialog::refresh() {
    fill_files();
    fill_directories();
    select_drive();
}

void FileDialog::fill_files() {
    SendDlgItemMessage(m_window, lst1, LB_RESETCONTENT, 0, 0);
    // The set sorts the names and keeps one of each, as a file can match several patterns: "a.txt"
    // fits both "*.txt" and "a*.*".
    std::set<std::string> names;
    const DosPath here = directory();
    for (const std::string& pattern : m_patterns) {
        auto entries = m_files.list(here.child(pattern), dos_attribute::Normal);
        // A pattern that cannot be listed adds nothing, and the others still count.
        if (!entries)
            continue;
        for (const DirectoryEntry& entry : *entries) {
            constexpr uint8_t kNotAFile = dos_attribute::Directory | dos_attribute::VolumeId |
                                          dos_attribute::Hidden | dos_attribute::System;
            // Read-only files are not in the mask and so stay in the list.
            if ((entry.attributes & kNotAFile) == 0)
                names.insert(ansi::lower(entry.name));
        }
    }
    for (const std::string& name : names)
        add_string(m_window, lst1, LB_ADDSTRING, name);
}

// The order of the entries carries meaning: for C:\WORK\DOCS, 0 is the root, 1 "work", 2 "docs",
// and subdirectories follow from 3. The current directory is thus at parts.size(), and
// draw_directory and enter_listed_directory work out from the index what an entry is.
void FileDialog::fill_directories() {
    SendDlgItemMessage(m_window, lst2, LB_RESETCONTENT, 0, 0);
    const DosPath here = directory();
    add_string(m_window, lst2, LB_ADDSTRING, ansi::lower(std::string{here.drive, ':', '\\'}));
    for (const std::string& part : here.parts)
        add_string(m_window, lst2, LB_ADDSTRING, ansi::lower(part));
    if (auto entries = m_files.list(here.child("*.*"), dos_attribute::Directory)) {
        for (const DirectoryEntry& entry : *entries) {
            if ((entry.attributes & dos_attribute::Directory) && entry.name != "." &&
                entry.name != "..")
                add_string(m_window, lst2, LB_ADDSTRING, ansi::lower(entry.name));
        }
    }
    SendDlgItemMessage(m_window, lst2, LB_SETCURSEL, static_cast<WPARAM>(here.parts.size()), 0);
    SetDlgItemText(m_window, stc1, ansi::lower(here.text()).c_str());
}

void FileDialog::draw_directory(const DRAWITEMSTRUCT& item) {
    // An item number of -1, sent when the list has no item to draw, arrives as 0xFFFF; the cast to
    // short makes it negative again.
    auto index = static_cast<int>(static_cast<short>(item.itemID));
    if (index < 0)
        return;
    const int depth = static_cast<int>(directory().parts.size());
    std::string text = list_text(m_window, lst2, LB_GETTEXTLEN, LB_GETTEXT, index);
    // Entries on the path are indented by their index. The subdirectories all share one level:
    // with a depth of 2, entries 3, 4 and 5 are drawn at level 3.
    draw_directory_item(item, text.c_str(), std::min(index, depth + 1),
                        index <= depth ? FolderShape::Open : FolderShape::Closed);
}

void FileDialog::fill_drives() {
    SendDlgItemMessage(m_window, cmb2, CB_RESETCONTENT, 0, 0);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (m_files.drives().is_mapped(letter))
            add_string(m_window, cmb2, CB_ADDSTRING, ansi::lower(std::string{letter, ':'}));
    }
    select_drive();
}

// Only the selection follows a change of directory: the list itself stays, since a change made
// from it happens while it is still dropped down.
void FileDialog::select_drive() {
    // The index is the number of mapped drives before the current one: with A, C and D mapped, D
    // is at 2. This holds only while fill_drives adds them in the order of their letters.
    int index = 0;
    for (char letter = 'A'; letter < m_directories.drive; ++letter)
        index += m_files.drives().is_mapped(letter) ? 1 : 0;
    SendDlgItemMessage(m_window, cmb2, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// A list with multiple selection is asked item by item, while a single one gives its index
// directly. Nothing selected gives an empty vector.
std::vector<std::string> FileDialog::selected_files() const {
    std::vector<std::string> names;
    if (m_ofn.Flags & OFN_ALLOWMULTISELECT) {
        LRESULT count = SendDlgItemMessage(m_window, lst1, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; ++i)
            if (SendDlgItemMessage(m_window, lst1, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
                names.push_back(list_text(m_window, lst1, LB_GETTEXTLEN, LB_GETTEXT, i));
    } else {
        LRESULT index = SendDlgItemMessage(m_window, lst1, LB_GETCURSEL, 0, 0);
        if (index >= 0)
            names.push_back(
                list_text(m_window, lst1, LB_GETTEXTLEN, LB_GETTEXT, static_cast<int>(index)));
    }
    return names;
}

void FileDialog::command(WORD id, WORD code) {
    switch (id) {
    case IDOK:
        // OK (or Enter) in the Directories list opens the directory chosen there.
        if (GetFocus() == GetDlgItem(m_window, lst2))
            enter_listed_directory(
                static_cast<int>(SendDlgItemMessage(m_window, lst2, LB_GETCURSEL, 0, 0)));
        else
            ok();
        break;
    case IDCANCEL:
        EndDialog(m_window, IDCANCEL);
        break;
    case pshHelp:
        if (m_ofn.hwndOwner)
            SendMessage(m_ofn.hwndOwner, RegisterWindowMessage(HELPMSGSTRING), m_window,
                        reinterpret_cast<LPARAM>(&m_ofn));
        break;
    case lst1:
        if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
            // Several names are joined by spaces, the form that ok hands to accept_several. When
            // nothing is selected, the field keeps its text.
            std::string names;
            for (const std::string& name : selected_files())
                names += (names.empty() ? "" : " ") + name;
            if (!names.empty())
                SetDlgItemText(m_window, edt1, names.c_str());
        }
        // Must follow the filling of the field above, since ok reads the name from there.
        if (code == LBN_DBLCLK)
            ok();
        break;
    case lst2:
        if (code == LBN_DBLCLK)
            enter_listed_directory(
                static_cast<int>(SendDlgItemMessage(m_window, lst2, LB_GETCURSEL, 0, 0)));
        break;
    case cmb1:
        if (code == CBN_SELCHANGE)
            change_type();
        break;
    case cmb2:
        if (code == CBN_SELCHANGE)
            change_drive();
        break;
    default:
        break;
    }
}

// Takes an index in the layout made by fill_directories. A negative one, meaning no selection,
// does nothing.
void FileDialog::enter_listed_directory(int index) {
    if (index < 0)
        return;
    const DosPath here = directory();
    DosPath target{here.drive, {}};
    if (static_cast<size_t>(index) <= here.parts.size()) {
        target.parts.assign(here.parts.begin(), here.parts.begin() + index);
    } else {
        auto name = normalize_dos_name(list_text(m_window, lst2, LB_GETTEXTLEN, LB_GETTEXT, index));
        if (!name)
            return;
        target = here.child(*name);
    }
    if (!is_directory(target)) {
        refuse(ansi::lower(target.text()) +
               "\nPath not found.\nPlease verify that the correct path was given.");
        // The directory may have gone since the list was filled, so the lists are read again.
        refresh();
        return;
    }
    enter(target);
}

void FileDialog::change_drive() {
    LRESULT index = SendDlgItemMessage(m_window, cmb2, CB_GETCURSEL, 0, 0);
    std::string text = index < 0 ? ""
                                 : list_text(m_window, cmb2, CB_GETLBTEXTLEN, CB_GETLBTEXT,
                                             static_cast<int>(index));
    if (text.empty())
        return;
    char letter = ansi::upper(text[0]);
    // Goes to the directory last current on that drive, or to its root when that directory no
    // longer exists.
    DosPath target = m_directories.directory_of(letter);
    if (!is_directory(target))
        target = DosPath{letter, {}};
    if (!is_directory(target)) {
        refuse(text + "\nThe drive cannot be read.\nPlease verify that the drive is ready.");
        // The user's choice has already changed the selection in cmb2, so a refusal must set it
        // back to the drive still in use.
        select_drive();
        return;
    }
    enter(target);
}

void FileDialog::change_type() {
    LRESULT index = SendDlgItemMessage(m_window, cmb1, CB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<size_t>(index) >= m_filters.size())
        return;
    m_filter = static_cast<int>(index);
    const std::string& patterns = m_filters[static_cast<size_t>(index)].patterns;
    set_patterns(patterns);
    fill_files();
    // Patterns in the field follow the new type, but a name the user has typed is kept.
    if (has_wildcard(text_of(m_window, edt1)))
        SetDlgItemText(m_window, edt1, ansi::lower(patterns).c_str());
}

// Returns true when the text was a pattern and has been dealt with, even if its directory was
// refused; false leaves the text to the caller. From "c:\docs\*.txt" the pattern is "*.txt" and
// the directory text "c:\docs\".
bool FileDialog::take_pattern(const std::string& text) {
    std::string pattern = last_name(text);
    if (!has_wildcard(pattern))
        return false;
    std::string directory_text = text.substr(0, text.size() - pattern.size());
    if (!directory_text.empty()) {
        auto target = resolve(directory_text);
        if (!target || !is_directory(*target)) {
            refuse(ansi::lower(text) +
                   "\nPath not found.\nPlease verify that the correct path was given.");
            return true;
        }
        set_directory(*target);
        m_moved = true;
    }
    set_patterns(pattern);
    refresh();
    SetDlgItemText(m_window, edt1, ansi::lower(pattern).c_str());
    return true;
}

void FileDialog::ok() {
    std::string text = trim(text_of(m_window, edt1));
    if (text.empty()) {
        SetFocus(GetDlgItem(m_window, edt1));
        return;
    }
    // Patterns go first, because they list files and must not be taken for the name of one.
    if (take_pattern(text))
        return;
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) && text.find(' ') != std::string::npos)
        accept_several(text);
    else
        accept(text);
}

// The result is the directory followed by the names, all parted by spaces: "C:\DOCS A.TXT B.TXT",
// where offset is 7 + 1 = 8. One bad name refuses the whole choice, and nothing is written until
// all have passed.
void FileDialog::accept_several(const std::string& text) {
    const DosPath here = directory();
    std::string full = here.text();
    const size_t offset = full.size() + 1;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(text.find(' ', start), text.size());
        std::string typed = text.substr(start, end - start);
        start = end + 1;
        // Two spaces in a row give an empty piece, which is not a name.
        if (typed.empty())
            continue;
        // The names chosen together all lie in the directory the dialog shows.
        auto name = typed.find_first_of("\\/:") == std::string::npos
                        ? normalize_dos_name(typed)
                        : DosResult<std::string>(DosError::FileNotFound);
        if (!name) {
            refuse(ansi::lower(typed) + "\nThis file name is not valid.");
            return;
        }
        if ((m_ofn.Flags & OFN_FILEMUSTEXIST) && !m_files.stat(here.child(*name))) {
            refuse(ansi::lower(here.child(*name).text()) +
                   "\nFile not found.\nPlease verify that the correct file name was given.");
            return;
        }
        full += " " + *name;
    }
    finish(full, offset);
}

// Returns true once finish has been called. With false the dialog stays open, because a directory
// was entered, a message was shown or the user said no.
bool FileDialog::accept(const std::string& text) {
    const DWORD flags = m_ofn.Flags;
    auto path = resolve(text);
    // A directory is tried before the default extension, so typing its name opens it and does not
    // turn it into a file name.
    if (path && is_directory(*path)) {
        enter(*path);
        SetDlgItemText(m_window, edt1, "");
        return false;
    }
    const char* extension = m_ofn.lpstrDefExt;
    // Only a name without a dot gets the extension: with "txt", "letter" becomes "letter.txt",
    // while "letter." is left alone. The result may itself be a directory, so that test is
    // repeated.
    if (path && extension && *extension && last_name(text).find('.') == std::string::npos) {
        path = resolve(text + "." + extension);
        if (path && is_directory(*path)) {
            enter(*path);
            SetDlgItemText(m_window, edt1, "");
            return false;
        }
    }
    if (!path && path.error() == DosError::FileNotFound && (flags & OFN_NOVALIDATE)) {
        // The name is taken as typed; only its directory must be one of the session's.
        std::string name = last_name(text);
        std::string directory_text = text.substr(0, text.size() - name.size());
        auto where =
            directory_text.empty() ? DosResult<DosPath>(directory()) : resolve(directory_text);
        if (where && !name.empty()) {
            std::string full = where->text();
            // The text of a root already ends in a backslash, and a second one would shift the
            // offset: "C:\" gives 3, "C:\DOCS" gives 7 + 1 = 8.
            if (!where->is_root())
                full += '\\';
            size_t offset = full.size();
            finish(full + ansi::upper(name), offset);
            return true;
        }
    }
    if (!path) {
        std::string shown = ansi::lower(text);
        switch (path.error()) {
        case DosError::InvalidDrive:
            refuse(shown +
                   "\nThis drive is not valid.\nPlease verify that the correct drive was given.");
            break;
        case DosError::PathNotFound:
            refuse(shown + "\nPath not found.\nPlease verify that the correct path was given.");
            break;
        default:
            refuse(shown + "\nThis file name is not valid.");
            break;
        }
        return false;
    }

    const std::string shown = ansi::lower(path->text());
    auto entry = m_files.stat(*path);
    if (!entry) {
        // A missing directory is reported ahead of a missing file, as it is the cause. Without
        // OFN_PATHMUSTEXIST it is let through to the tests below.
        bool path_missing = !is_directory(path->parent());
        if (path_missing && (flags & OFN_PATHMUSTEXIST)) {
            refuse(shown + "\nPath not found.\nPlease verify that the correct path was given.");
            return false;
        }
        if (flags & OFN_FILEMUSTEXIST) {
            refuse(shown +
                   "\nFile not found.\nPlease verify that the correct file name was given.");
            return false;
        }
        if ((flags & OFN_CREATEPROMPT) &&
            !ask(shown + "\nThis file does not exist.\nDo you want to create it?", MB_ICONQUESTION))
            return false;
        // Reached only when the file does not exist, so CreateOrTruncate cannot empty one that
        // does.
        if (m_kind == FileDialogKind::Save && !(flags & OFN_NOTESTFILECREATE)) {
            // The name is tried as the program will use it: created, then removed again.
            bool created = false;
            if (auto file =
                    m_files.open(*path, FileAccess::ReadWrite, OpenMode::CreateOrTruncate)) {
                // The open file is let go before it is removed.
                file.value().reset();
                created = true;
                (void)m_files.remove_file(*path);
            }
            if (!created) {
                refuse(shown + "\nThe file cannot be created.\nPlease verify that the path is "
                               "correct and that the disk is not full or write-protected.");
                return false;
            }
        }
    } else {
        if ((entry->attributes & dos_attribute::ReadOnly) && (flags & OFN_NOREADONLYRETURN)) {
            refuse(shown + "\nThis file is read-only.\nPlease choose another name.");
            return false;
        }
        if (m_kind == FileDialogKind::Save && (flags & OFN_OVERWRITEPROMPT) &&
            !ask(shown + " already exists.\nDo you want to replace it?", MB_ICONEXCLAMATION))
            return false;
    }
    finish(*path);
    return true;
}

void FileDialog::finish(const DosPath& path) {
    const std::string full = path.text();
    // Everything before the last name counts: "C:\DOCS\A.TXT" has 13 characters and its name 5, so
    // the offset is 8.
    finish(full, full.size() - path.name().size());
}

// Writes the result into the caller's record and closes the dialog. The offset is where the first
// file name starts in full; when several are given, that first name supplies the title and the
// extension.
void FileDialog::finish(const std::string& full, size_t offset) {
    const std::string name = full.substr(offset, full.find(' ', offset) - offset);
    const size_t dot = name.rfind('.');
    if (full.size() + 1 > m_ofn.nMaxFile) {
        // The buffer cannot hold the path: its first two bytes tell the size it needs.
        if (m_ofn.nMaxFile >= 2) {
            WORD needed = static_cast<WORD>(full.size() + 1);
            std::memcpy(m_ofn.lpstrFile, &needed, sizeof needed);
        }
        // The rest of the record is left as it was. run finds m_chosen unset and reports this
        // error.
        m_error = FNERR_BUFFERTOOSMALL;
        EndDialog(m_window, IDCANCEL);
        return;
    }
    std::memcpy(m_ofn.lpstrFile, full.c_str(), full.size() + 1);
    m_ofn.nFileOffset = static_cast<UINT>(offset);
    // Points just after the dot: for "C:\DOCS\A.TXT" that is 8 + 1 + 1 = 10. Without a dot it
    // points at the terminator.
    m_ofn.nFileExtension =
        static_cast<UINT>(dot == std::string::npos ? full.size() : offset + dot + 1);
    if (m_ofn.lpstrFileTitle && m_ofn.nMaxFileTitle > 0) {
        // A title too long for its buffer is cut, with one byte kept for the terminator.
        size_t n = std::min<size_t>(name.size(), m_ofn.nMaxFileTitle - 1);
        std::memcpy(m_ofn.lpstrFileTitle, name.data(), n);
        m_ofn.lpstrFileTitle[n] = '\0';
    }
    // With OFN_HIDEREADONLY the check box says nothing, so the caller's OFN_READONLY is left as it
    // came.
    if ((m_ofn.Flags & OFN_HIDEREADONLY) == 0) {
        if (IsDlgButtonChecked(m_window, chx1))
            m_ofn.Flags |= OFN_READONLY;
        else
            m_ofn.Flags &= ~static_cast<DWORD>(OFN_READONLY);
    }
    if (m_ofn.lpstrDefExt && *m_ofn.lpstrDefExt) {
        // Only the first three characters count, the longest extension a DOS name can have: a
        // default of "html" matches a file ending in ".htm".
        std::string wanted(m_ofn.lpstrDefExt, strnlen(m_ofn.lpstrDefExt, 3));
        std::string given = dot == std::string::npos ? "" : name.substr(dot + 1);
        if (ansi::equal_ignoring_case(wanted, given))
            m_ofn.Flags &= ~static_cast<DWORD>(OFN_EXTENSIONDIFFERENT);
        else
            m_ofn.Flags |= OFN_EXTENSIONDIFFERENT;
    }
    if (m_filter >= 0)
        m_ofn.nFilterIndex = static_cast<DWORD>(m_filter + 1);
    if (m_moved && !(m_ofn.Flags & OFN_NOCHANGEDIR))
        m_files.drives().caller().directories = m_directories;
    // Must be set by the time the dialog closes, because run takes its result from it.
    m_chosen = true;
    EndDialog(m_window, IDOK);
}

// Read from the window, so that messages carry the right title for a caller's own template too.
std::string FileDialog::caption() const {
    char title[128] = {};
    GetWindowText(m_window, title, sizeof title);
    return title;
}

// Leaves the dialog open with the whole name selected, ready to be typed over.
void FileDialog::refuse(const std::string& text) {
    MessageBox(m_window, text.c_str(), caption().c_str(), MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(m_window, edt1));
    SendDlgItemMessage(m_window, edt1, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
}

// Only a no brings the user back to the name field; after a yes, accept carries on with its
// remaining tests.
bool FileDialog::ask(const std::string& text, UINT icon) {
    if (MessageBox(m_window, text.c_str(), caption().c_str(), MB_YESNO | icon) == IDYES)
        return true;
    SetFocus(GetDlgItem(m_window, edt1));
    SendDlgItemMessage(m_window, edt1, EM_SETSEL, 0, MAKELONG(0, 0x7FFF));
    return false;
}

} // namespace w16::commdlg
