// The automation: a whole w16 session driven from C++, as every test and the script runner use
// it. It makes the session folder (a temporary one unless given), installs the modules, opens the
// session and then acts as a person would: it starts programs and runs the session until idle,
// advances the virtual clock, and reads back files, profiles and what the subsystems keep for it.
// What the subsystems show of themselves (windows, menus, dialogs, jobs, the screen) is reached
// through session() and their automation headers; this class holds what belongs to the session as a
// whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/dos_error.h"
#include "kernel/result.h"
#include "kernel/scheduler.h"
#include "kernel/session.h"
#include "session/session_folder.h"

namespace w16 {

struct SessionDescription {
    std::string display = "svga";
    int width = 640;
    int height = 480;
    // The lines of WIN.INI; the default session's printers when not given.
    std::optional<std::vector<std::string>> win_ini_lines;
    // Files put into the session's drives before it opens: DOS path and contents.
    std::vector<std::pair<std::string, std::string>> files;
    // Port transfer times in milliseconds per page or band (LPT1: and so on).
    std::map<std::string, uint32_t> port_times;
    // Whether the platform's programs, drivers and the system are installed into drive C:.
    bool install = true;
};

class Automation {
public:
    // A fresh session in a temporary folder, removed when the automation ends.
    explicit Automation(const SessionDescription& description = {});
    // A session on an existing session folder (made with make_session_folder or `w16 setup`).
    explicit Automation(const std::filesystem::path& session_dir);
    // The same on a temporary folder, removed when the automation ends.
    explicit Automation(TempSessionFolder folder);
    ~Automation();
    Automation(const Automation&) = delete;
    Automation& operator=(const Automation&) = delete;

    Session& session() { return *m_session; }
    Scheduler& scheduler() { return m_session->scheduler(); }
    const std::filesystem::path& directory() const { return m_directory; }

    // WinExec from outside the session; the program runs at the next run. Answers the instance
    // (above 31) or the error code.
    uint16_t start(std::string_view command_line, uint16_t show = 1);
    // Runs the session until no task can run and none waits for the world outside (a print
    // server's answer). The scheduler's own run_until_idle does not wait for that.
    RunOutcome run_until_idle();
    RunOutcome advance(uint32_t ms);
    uint32_t now() const;

    // Files of the session's drives, by DOS path.
    std::optional<std::string> read_file(std::string_view dos_path);
    bool file_exists(std::string_view dos_path);
    Result<void> write_file(std::string_view dos_path, std::string_view contents);
    Result<void> delete_file(std::string_view dos_path);
    // A profile value as GetPrivateProfileString reads it now ("" for a missing key); a bare file
    // name means the Windows directory.
    std::string profile_string(std::string_view dos_file, std::string_view section,
                               std::string_view key);
    Result<void> write_profile_string(std::string_view dos_file, std::string_view section,
                                      std::string_view key, std::optional<std::string> value);

    // Live objects of a kind (tasks, windows, GDI objects, global blocks...), and the global
    // heap's locked blocks.
    size_t live_handles(HandleKind kind) const;
    size_t locked_global_blocks() const;
    // The names of the running tasks, in order of creation.
    std::vector<std::string> task_names() const;

    // Faults, as the programs' calls meet them. The nth GlobalAlloc or GlobalReAlloc from now
    // (1: the next) fails as if memory were short; the global heap's limit in bytes.
    void fail_nth_allocation(uint32_t n);
    void set_memory_limit(uint64_t bytes);
    // The next `count` file operations fail with `error`; writes stop after `bytes` more with a
    // write fault; a drive reports itself full. clear_file_faults() ends them all.
    void fail_file_operations(unsigned count, DosError error = DosError::GeneralFailure);
    void fail_writes_after(uint64_t bytes);
    void set_drive_full(char drive, bool full);
    void clear_file_faults();

private:
    void open(const SessionDescription& description);
    void configure_display_from_settings();

    std::optional<TempSessionFolder> m_temp;
    std::filesystem::path m_directory;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<SessionScope> m_scope;
};

} // namespace w16
