/*
 * Runs one session for C++ callers and lets them act on it from outside. The constructors prepare
 * a session folder, open a Session on it, enter a SessionScope and then set up the display, the
 * control classes and the two dialogs, in that order. Running and clock calls go to the session's
 * scheduler, fault and count calls to its components. The file and profile helpers use the Windows
 * calls a program would use, which take no session argument, so the scope is held until the
 * destructor.
 */
#include "session/automation.h"

#include <windows.h>

#include <chrono>
#include <thread>

#include "gdi/display.h"
#include "kernel/file_fault.h"
#include "kernel/global_heap.h"
#include "kernel/program_start.h"
#include "kernel/session_settings.h"
#include "kernel/task.h"
#include "kernel/verify.h"
#include "session/install.h"
#include "spooler/outside_call.h"
#include "user/controls/control_classes.h"
#include "user/message_box.h"
#include "user/print_to_file_dialog.h"

namespace w16 {

namespace fs = std::filesystem;

// The temporary folder has to exist before open(), which installs into m_directory. m_temp is
// declared ahead of the session members, so it is destroyed after them even when a constructor
// throws.
Automation::Automation(const SessionDescription& description) {
    SessionFolderOptions options;
    options.win_ini_lines = description.win_ini_lines;
    m_temp.emplace(make_temp_session_folder(options));
    m_directory = m_temp->path();
    open(description);
}

// Takes the folder as it stands: nothing is installed and no setting is written here, so the
// display comes from what the folder already stores.
Automation::Automation(const fs::path& session_dir) : m_directory(session_dir) {
    m_session = std::make_unique<Session>(m_directory);
    m_scope = std::make_unique<SessionScope>(*m_session);
    configure_display_from_settings();
    user::register_control_classes(*m_session);
    user::install_message_box_handler(*m_session);
    user::install_print_to_file_dialog(*m_session);
}

Automation::Automation(TempSessionFolder folder) : Automation(fs::path(folder.path())) {
    m_temp.emplace(std::move(folder));
}

// A session folder remembers its display in its settings; without them it is svga at 640x480.
void Automation::configure_display_from_settings() {
    auto& settings = m_session->component<SessionSettings>();
    // Each value falls back by itself: a folder that stores only a width of 800 gets svga at
    // 800x480.
    std::string driver = settings.get("display", "driver").value_or("svga");
    int width = settings.get_int("display", "width").value_or(640);
    int height = settings.get_int("display", "height").value_or(480);
    // An unknown driver name is passed over without an error, and configure is then not called.
    if (auto kind = gdi::display_kind_from_name(driver))
        (void)m_session->component<gdi::Display>().configure(*kind, width, height);
}

// The scope was made from the session and goes first. The session then closes before m_temp, which
// is destroyed after this body, removes the folder under it.
Automation::~Automation() {
    m_scope.reset();
    m_session.reset();
}

void Automation::open(const SessionDescription& description) {
    if (description.install)
        VERIFY(install_modules(m_directory).ok());
    m_session = std::make_unique<Session>(m_directory);
    m_scope = std::make_unique<SessionScope>(*m_session);
    auto& settings = m_session->component<SessionSettings>();
    (void)settings.set("display", "driver", description.display);
    (void)settings.set("display", "width", std::to_string(description.width));
    (void)settings.set("display", "height", std::to_string(description.height));
    // The port name is the key, so {"LPT1:", 500} is stored in section ports as LPT1: with the
    // text 500.
    for (const auto& [port, ms] : description.port_times)
        (void)settings.set("ports", port, std::to_string(ms));
    configure_display_from_settings();
    // The system's control classes exist before any program starts, the kernel's own messages
    // show as message boxes, and the spooler asks for Print To File names with its dialog.
    user::register_control_classes(*m_session);
    user::install_message_box_handler(*m_session);
    user::install_print_to_file_dialog(*m_session);
    // write_file works through OpenFile, so this comes after the session and scope are made; a
    // file that cannot be written stops the process.
    for (const auto& [path, contents] : description.files)
        VERIFY(write_file(path, contents).ok());
}

uint16_t Automation::start(std::string_view command_line, uint16_t show) {
    return start_program(*m_session, command_line, show);
}

RunOutcome Automation::run_until_idle() {
    RunOutcome outcome = scheduler().run_until_idle();
    // A task waiting for a print server's answer is busy as the person sees it: the session is
    // idle once the answer is in and shown (each conversation bounds its own time; this bounds
    // them all).
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // A run that ends without being idle leaves the loop at once, so the caller sees the hung
    // task. When the 30 seconds run out, the last outcome is returned although waits remain.
    while (outcome.idle && spooler::outside_waits(*m_session) > 0 &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        outcome = scheduler().run_until_idle();
    }
    return outcome;
}

RunOutcome Automation::advance(uint32_t ms) {
    return scheduler().advance(ms);
}

uint32_t Automation::now() const {
    return m_session->scheduler().now();
}

std::optional<std::string> Automation::read_file(std::string_view dos_path) {
    std::string path(dos_path);
    OFSTRUCT of;
    HFILE file = OpenFile(path.c_str(), &of, OF_READ);
    if (file == HFILE_ERROR)
        return std::nullopt;
    std::string contents;
    char buffer[32768];
    for (;;) {
        // At most 32768 bytes come back, so a full buffer cannot be mistaken for HFILE_ERROR,
        // which is -1 cast to UINT.
        UINT got = _lread(file, buffer, sizeof buffer);
        if (got == (UINT)HFILE_ERROR || got == 0)
            break;
        contents.append(buffer, got);
    }
    _lclose(file);
    return contents;
}

bool Automation::file_exists(std::string_view dos_path) {
    std::string path(dos_path);
    OFSTRUCT of;
    return OpenFile(path.c_str(), &of, OF_EXIST) != HFILE_ERROR;
}

// OF_CREATE empties an existing file first, so empty contents leave a file of zero bytes.
Result<void> Automation::write_file(std::string_view dos_path, std::string_view contents) {
    std::string path(dos_path);
    OFSTRUCT of;
    HFILE file = OpenFile(path.c_str(), &of, OF_CREATE | OF_WRITE);
    if (file == HFILE_ERROR)
        return Error{ErrorCode::IoError, "the file could not be created"};
    size_t done = 0;
    while (done < contents.size()) {
        // 70000 bytes go out as 32768, 32768 and 4464.
        UINT chunk = static_cast<UINT>(std::min<size_t>(contents.size() - done, 32768));
        // A short count, as on a full disk, is a failure too; what was written before it stays in
        // the file.
        if (_lwrite(file, contents.data() + done, chunk) != chunk) {
            _lclose(file);
            return Error{ErrorCode::IoError, "the file could not be written"};
        }
        done += chunk;
    }
    _lclose(file);
    return {};
}

Result<void> Automation::delete_file(std::string_view dos_path) {
    std::string path(dos_path);
    OFSTRUCT of;
    if (OpenFile(path.c_str(), &of, OF_DELETE) == HFILE_ERROR)
        return Error{ErrorCode::NotFound, "the file could not be deleted"};
    return {};
}

std::string Automation::profile_string(std::string_view dos_file, std::string_view section,
                                       std::string_view key) {
    std::string file(dos_file), sec(section), k(key);
    std::string value(4096, '\0');
    short length = GetPrivateProfileString(sec.c_str(), k.c_str(), "", value.data(),
                                           static_cast<short>(value.size()), file.c_str());
    // The count leaves out the terminator, so a value longer than 4095 characters arrives cut to
    // 4095.
    value.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return value;
}

Result<void> Automation::write_profile_string(std::string_view dos_file, std::string_view section,
                                              std::string_view key,
                                              std::optional<std::string> value) {
    std::string file(dos_file), sec(section), k(key);
    // A null value deletes the key, whereas an empty string keeps the key with nothing after it.
    if (!WritePrivateProfileString(sec.c_str(), k.c_str(), value ? value->c_str() : nullptr,
                                   file.c_str()))
        return Error{ErrorCode::IoError, "the profile could not be written"};
    return {};
}

size_t Automation::live_handles(HandleKind kind) const {
    return m_session->handles().count(kind);
}

size_t Automation::locked_global_blocks() const {
    return m_session->component<GlobalHeap>().locked_count();
}

std::vector<std::string> Automation::task_names() const {
    std::vector<std::string> names;
    for (Task* task : m_session->scheduler().tasks())
        names.push_back(task->name());
    return names;
}

void Automation::fail_nth_allocation(uint32_t n) {
    m_session->component<GlobalHeap>().fail_nth_allocation(n);
}

void Automation::set_memory_limit(uint64_t bytes) {
    m_session->component<GlobalHeap>().set_memory_limit(bytes);
}

void Automation::fail_file_operations(unsigned count, DosError error) {
    m_session->component<FileFaults>().fail_next_operations(count, error);
}

void Automation::fail_writes_after(uint64_t bytes) {
    m_session->component<FileFaults>().fail_writes_after(bytes);
}

void Automation::set_drive_full(char drive, bool full) {
    m_session->component<FileFaults>().set_drive_full(drive, full);
}

void Automation::clear_file_faults() {
    m_session->component<FileFaults>().clear();
}

} // namespace w16
