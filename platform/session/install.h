// Installing modules into a session's drive C:: the platform's programs into the Windows
// directory, the printer drivers into the System directory and the system (Kestra, Quillmar,
// X_Kestra, the help file, an empty QUILLMAR.INI) into C:\WINDOWS\KESTRA, from the folder where
// the build puts every module under its DOS name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/result.h"

namespace w16 {

// The build's module folder: W16_MODULE_DIR from the environment, else the one the platform was
// built with, else `modules` beside the running program.
std::filesystem::path module_directory();

struct InstallReport {
    std::vector<std::string> installed; // DOS paths of the files put in place
};

// Copies every module of the platform and the system that the module folder holds into the
// session folder's drive C:; what is missing from the build is left out.
Result<InstallReport> install_modules(const std::filesystem::path& session_dir);

// The system's directory and files, as the installer lays them down.
inline constexpr const char* kSystemDirectory = "C:\\WINDOWS\\KESTRA";

} // namespace w16
