/*
 * Answers the module calls by finding the current session's loader and passing the request on,
 * after checking the arguments. Loader results become the API's plain numbers, where a load
 * failure is a small code in place of a handle. Calls given module 0 for an entry or a file name
 * use the calling instance. Without a session they return zero, null or do nothing.
 */
#include <cstring>

#include "kernel/instance.h"
#include "kernel/loader.h"
#include "kernel/module.h"
#include "kernel/program_start.h"
#include "kernel/session.h"
#include "w16/api_modules.h"

using namespace w16;

namespace {

Loader* session_loader() {
    Session* session = Session::current();
    return session ? &Loader::of(*session) : nullptr;
}

// A pointer argument may carry a small integer instead of an address, and such a value must not be
// read as a string.
bool is_text(LPCSTR text) {
    return text && !IS_INTRESOURCE(text);
}

} // namespace

HINSTANCE LoadLibrary(LPCSTR lpLibFileName) {
    Loader* loader = session_loader();
    if (!loader)
        return 0;
    if (!is_text(lpLibFileName) || !*lpLibFileName)
        return static_cast<HINSTANCE>(ModuleError::FileNotFound);
    auto loaded = loader->load_library(lpLibFileName);
    // Error codes share the return value with handles, so callers must compare with 31 rather than
    // with 0: a missing file gives 2.
    return loaded ? loaded.value() : static_cast<HINSTANCE>(loaded.error());
}

void FreeLibrary(HINSTANCE hLibModule) {
    // Values up to 31 are LoadLibrary's error codes, so passing on a failed load's result does
    // nothing.
    if (Loader* loader = session_loader(); loader && hLibModule > 31)
        loader->free_library(hLibModule);
}

FARPROC GetProcAddress(HINSTANCE hModule, LPCSTR lpProcName) {
    Loader* loader = session_loader();
    if (!loader || !lpProcName)
        return nullptr;
    Instance* instance = loader->instance_of(hModule ? hModule : current_instance());
    if (!instance || !instance->image())
        return nullptr;
    // The name argument is either a string or an ordinal packed into the pointer. The ordinal is
    // taken from its low word, so 5 looks up export 5 without reading memory at address 5.
    const W16Export* entry =
        IS_INTRESOURCE(lpProcName)
            ? instance->image()->find_export(LOWORD(reinterpret_cast<uintptr_t>(lpProcName)))
            : instance->image()->find_export(std::string_view(lpProcName));
    return entry ? reinterpret_cast<FARPROC>(entry->entry) : nullptr;
}

HMODULE GetModuleHandle(LPCSTR lpModuleName) {
    Loader* loader = session_loader();
    if (!loader || !is_text(lpModuleName))
        return 0;
    Module* module = loader->find_module(lpModuleName);
    // This is the module's own handle, not that of one of its instances.
    return module ? module->handle() : 0;
}

short GetModuleFileName(HINSTANCE hModule, LPSTR lpFilename, short nSize) {
    Loader* loader = session_loader();
    if (!loader || !lpFilename || nSize <= 0)
        return 0;
    Module* module = loader->module_of(hModule ? hModule : current_instance());
    if (!module)
        return 0;
    const std::string& path = module->dos_path();
    // One byte is kept for the terminator: a ten-character path with nSize 8 is cut to seven
    // characters, and with nSize 1 just the terminator is written. The returned length leaves the
    // terminator out.
    size_t length = std::min(path.size(), static_cast<size_t>(nSize - 1));
    std::memcpy(lpFilename, path.data(), length);
    lpFilename[length] = '\0';
    return static_cast<short>(length);
}

short GetModuleUsage(HINSTANCE hModule) {
    Loader* loader = session_loader();
    Module* module = loader ? loader->module_of(hModule) : nullptr;
    return module ? static_cast<short>(module->usage()) : 0;
}

// Every instance has its data at its own addresses, so the procedure needs no thunk to find it.
FARPROC MakeProcInstance(FARPROC lpProc, HINSTANCE) {
    return lpProc;
}

void FreeProcInstance(FARPROC) {}

short GetInstanceData(HINSTANCE hInstance, BYTE* pData, short cbData) {
    Loader* loader = session_loader();
    if (!loader || !pData || cbData <= 0)
        return 0;
    // A loader was found above, so there is a current session to dereference.
    Session& session = *Session::current();
    Instance* source = session.handles().find_as<Instance>(hInstance);
    Instance* own = session.handles().find_as<Instance>(current_instance());
    // Both instances must come from the same module, since an offset names the same variable just
    // when the two images have one layout.
    if (!source || !own || !source->image() || !own->image() ||
        source->module_handle() != own->module_handle())
        return 0;
    // Checking the first and last byte keeps the whole copy within the caller's own image; stack
    // and heap addresses are refused.
    if (!own->image()->contains(pData) || !own->image()->contains(pData + cbData - 1))
        return 0;
    // With the caller's image at 0x5000 and the source's at 0x9000, pData 0x5010 has offset 0x10
    // and is filled from 0x9010.
    uintptr_t offset = reinterpret_cast<uintptr_t>(pData) - own->image()->base();
    std::memcpy(pData, reinterpret_cast<const void*>(source->image()->base() + offset),
                static_cast<size_t>(cbData));
    return cbData;
}

DWORD GetVersion(void) {
    // Windows 3.10 in the low word (major in the low byte), DOS 6.00 in the high word.
    return 0x06000A03u;
}

UINT SetErrorMode(UINT fuErrorMode) {
    Loader* loader = session_loader();
    return loader ? loader->set_error_mode(fuErrorMode) : 0;
}

UINT WinExec(LPCSTR lpCmdLine, UINT nCmdShow) {
    Session* session = Session::current();
    if (!session)
        return 0;
    if (!is_text(lpCmdLine))
        return static_cast<UINT>(ModuleError::FileNotFound);
    return start_program(*session, lpCmdLine, nCmdShow);
}
