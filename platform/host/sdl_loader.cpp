#include <dlfcn.h>

#include <filesystem>

#include "host/sdl_display.h"

namespace w16::host {

namespace {

// The window's object is built beside the w16 command; the build's folder is the second place,
// for a command started from a copy elsewhere.
void* load_window_object(std::string& error) {
    std::error_code ignored;
    std::filesystem::path beside =
        std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path() /
        W16_SDL_DISPLAY_OBJECT;
    for (const std::filesystem::path& path :
         {beside, std::filesystem::path(W16_BINARY_DIR) / W16_SDL_DISPLAY_OBJECT}) {
        if (void* object = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
            return object;
        const char* reason = dlerror();
        if (error.empty() && reason)
            error = reason;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<DesktopWindow> open_sdl_display(std::string& error) {
    // The object stays mapped for the rest of the process: the window's code runs until the
    // command ends.
    std::string reason;
    void* object = load_window_object(reason);
    if (!object) {
        error = "the window's library cannot be loaded: " + reason;
        return nullptr;
    }
    auto open =
        reinterpret_cast<decltype(&w16_open_sdl_display)>(dlsym(object, "w16_open_sdl_display"));
    if (!open) {
        error = "the window's library has no entry w16_open_sdl_display";
        return nullptr;
    }
    return std::unique_ptr<DesktopWindow>(open(&error));
}

} // namespace w16::host
