// ExtractIcon.
#include "gdi/icon.h"
#include "kernel/module_paths.h"
#include "kernel/resource.h"
#include "kernel/session.h"
#include "shellapi.h"

using namespace w16;

W16_API HICON ExtractIcon(HINSTANCE instance, LPCSTR file, UINT index) {
    Session* session = Session::current();
    if (!session || !file)
        return 0;
    std::string dos_path = full_dos_path(*session, file);
    std::optional<std::filesystem::path> host =
        dos_path.empty() ? std::nullopt : host_path_of(*session, dos_path);
    if (!host)
        return 1;
    // The file's table is read from a private mapping: nothing of the program runs, and a
    // program that is not running has its icons shown all the same.
    auto icons = read_module_file_resources(*session, *host, ResourceKey::of(3));
    if (!icons)
        return 1;
    if (index == 0xFFFF)
        return static_cast<HICON>(icons.value().size());
    if (index >= icons.value().size())
        return 0;
    return gdi::create_icon_from_resource(*session, icons.value()[index], gdi::IconKind::Icon,
                                          instance);
}
