/*
 * Finds the build's module folder and copies from it into a session folder. install_modules walks
 * the placement table, skips modules that the folder does not hold, and reports the DOS path of
 * each file it put in place. It works on host files alone, so no session needs to be open.
 */
#include "session/install.h"

#include <cstdlib>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace w16 {

namespace fs = std::filesystem;

namespace {

struct Placement {
    const char* file;
    const char* host_dir; // below the session folder
};

// Where each module goes, as an installer of the platform and of the system would put it.
const Placement kPlacements[] = {
    {"PROGMAN.EXE", "C/WINDOWS"},         {"NOTEPAD.EXE", "C/WINDOWS"},
    {"WINHELP.EXE", "C/WINDOWS"},         {"CLIPBRD.EXE", "C/WINDOWS"},
    {"CONTROL.EXE", "C/WINDOWS"},         {"PRINTMAN.EXE", "C/WINDOWS"},
    {"OFFLASER.DRV", "C/WINDOWS/SYSTEM"}, {"DOTMATRX.DRV", "C/WINDOWS/SYSTEM"},
    {"FAXMODEM.DRV", "C/WINDOWS/SYSTEM"}, {"COLORJET.DRV", "C/WINDOWS/SYSTEM"},
    {"KESTRA.EXE", "C/WINDOWS/KESTRA"},   {"QUILLMAR.DLL", "C/WINDOWS/KESTRA"},
    {"X_KESTRA.EXE", "C/WINDOWS/KESTRA"}, {"KESTRA.HLP", "C/WINDOWS/KESTRA"},
    {"HOSTPRN.DRV", "C/WINDOWS/SYSTEM"},
};

std::string dos_path_of(const char* host_dir, const char* file) {
    // "C/WINDOWS" and "X.EXE" give "C:\WINDOWS\X.EXE".
    std::string path(1, host_dir[0]);
    path.append(1, ':');
    // Starts behind the drive letter, so the slash that follows it becomes the backslash after the
    // colon; host_dir must therefore begin with a one-letter folder.
    for (const char* c = host_dir + 1; *c; ++c)
        path.append(1, *c == '/' ? '\\' : *c);
    return path.append(1, '\\').append(file);
}

} // namespace

fs::path module_directory() {
    // An empty variable counts as unset; a set one is taken as it is, without a look at the
    // folder.
    if (const char* env = std::getenv("W16_MODULE_DIR"); env && *env)
        return env;
#ifdef W16_DEFAULT_MODULE_DIR
    if (fs::is_directory(W16_DEFAULT_MODULE_DIR))
        return W16_DEFAULT_MODULE_DIR;
#endif
    char self[4096];
    // readlink does not terminate its result, so one byte of the buffer is kept back for that.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        return fs::path(self).parent_path() / "modules";
    }
    return "modules";
}

Result<InstallReport> install_modules(const fs::path& session_dir) {
    InstallReport report;
    fs::path modules = module_directory();
    bool system_installed = false;
    for (const Placement& placement : kPlacements) {
        fs::path source = modules / placement.file;
        std::error_code error;
        if (!fs::is_regular_file(source, error))
            continue;
        fs::path dir = session_dir / placement.host_dir;
        fs::create_directories(dir, error);
        fs::copy_file(source, dir / placement.file, fs::copy_options::overwrite_existing, error);
        // A folder that could not be made shows up here as a failed copy. Modules copied before
        // the failure stay.
        if (error)
            return Error{ErrorCode::IoError, "a module could not be installed"};
        report.installed.push_back(dos_path_of(placement.host_dir, placement.file));
        if (std::string(placement.host_dir) == "C/WINDOWS/KESTRA")
            system_installed = true;
    }
    if (system_installed) {
        // The configuration file must exist beside the program; it starts empty.
        fs::path config = session_dir / "C/WINDOWS/KESTRA/QUILLMAR.INI";
        // A second installation keeps a configuration that is already there and then leaves it out
        // of the report.
        if (!fs::exists(config)) {
            std::ofstream(config).flush();
            report.installed.push_back("C:\\WINDOWS\\KESTRA\\QUILLMAR.INI");
        }
    }
    return report;
}

} // namespace w16
