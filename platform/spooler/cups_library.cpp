/*
 * Loads libcups.so.2 at run time and fills one table of function pointers with the calls the
 * spooler needs, all or nothing.
 */
#include "spooler/cups_library.h"

#include <dlfcn.h>

namespace w16::spooler {

namespace {

const CupsLibrary* map_library() {
    void* handle = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    static CupsLibrary library;
    bool complete = true;
#define W16_CUPS_LOOKUP(name)                                                                      \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));                 \
    complete = complete && library.name;
    W16_CUPS_FUNCTIONS(W16_CUPS_LOOKUP)
#undef W16_CUPS_LOOKUP
    if (!complete) {
        dlclose(handle);
        return nullptr;
    }
    // Mapped for the rest of the process: connections may outlive any one caller.
    return &library;
}

} // namespace

const CupsLibrary* cups_library() {
    // The static's initialiser runs once, even with several threads calling, and a failed load is
    // remembered as null and not tried again.
    static const CupsLibrary* const library = map_library();
    return library;
}

} // namespace w16::spooler
