/*
 * Gives each mapping its own file name, opens it with the host's dynamic loader and accepts it
 * once its definition table has been checked. map() builds a ModuleImage step by step, and an
 * early return destroys it, so the destructor also cleans up half-made images. The copy is a file
 * on disk or, failing that, a memory file reached through /proc. Export lookups read the table
 * inside the mapped copy, so their results last as long as the image.
 */
#include "kernel/module_image.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "kernel/ansi_text.h"
#include "kernel/session.h"

namespace w16 {

namespace {

// Shared by the sessions of this process; being atomic, it gives two threads that map at once
// different numbers.
std::atomic<uint64_t> s_next_copy{1};

bool looks_like_host_object(const std::filesystem::path& file) {
    char magic[4] = {};
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    if (!stream)
        return false;
    size_t read = std::fread(magic, 1, sizeof magic, stream);
    std::fclose(stream);
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // \x7f escape. A file shorter than four bytes does not match.
    return read == sizeof magic && std::memcmp(magic,
                                               "\x7f"
                                               "ELF",
                                               4) == 0;
}

// Checks the table's structure before other code walks it: counts must have arrays behind them and
// entries must have their pointers. It reads through the module's own pointers, so it runs after
// the copy is mapped.
bool valid_definition(const W16ModuleDefinition& definition) {
    // The ABI number comes first because the meaning of the other fields depends on it.
    if (definition.abi != W16_MODULE_ABI)
        return false;
    if (definition.kind < W16_MODULE_TASK || definition.kind > W16_MODULE_DRIVER)
        return false;
    if (!definition.name)
        return false;
    size_t name_length = std::strlen(definition.name);
    if (name_length == 0 || name_length > 8)
        return false;
    if (definition.kind == W16_MODULE_TASK && !definition.win_main)
        return false;
    if (definition.export_count > 0 && !definition.exports)
        return false;
    for (WORD i = 0; i < definition.export_count; ++i) {
        const W16Export& entry = definition.exports[i];
        if (entry.ordinal == 0 || !entry.name || !entry.entry)
            return false;
        // Ordinals must be unique, since find_export stops at the first match and a second entry
        // with the same number could not be reached.
        for (WORD j = 0; j < i; ++j)
            if (definition.exports[j].ordinal == entry.ordinal)
                return false;
    }
    if ((definition.imports_begin == nullptr) != (definition.imports_end == nullptr))
        return false;
    // The loop below runs until the two pointers are equal, so a begin past the end would never
    // stop it.
    if (definition.imports_begin > definition.imports_end)
        return false;
    for (const W16Import* import = definition.imports_begin; import != definition.imports_end;
         ++import)
        if (!import->module || import->ordinal == 0 || !import->slot)
            return false;
    if (const W16ResourceTable* table = definition.resources) {
        if (table->count > 0 && !table->entries)
            return false;
        for (WORD i = 0; i < table->count; ++i) {
            const W16Resource& resource = table->entries[i];
            if (resource.size > 0 && !resource.data)
                return false;
            // A type or a name is given as text or as a nonzero number; having neither makes the
            // resource impossible to look up.
            if ((!resource.type_name && resource.type_id == 0) ||
                (!resource.name && resource.name_id == 0))
                return false;
        }
    }
    return true;
}

// A copy in memory, for a session whose disk has no room: a file of its own that the host's
// loader opens by its /proc name.
int memory_copy(const std::filesystem::path& host_file) {
    int in = ::open(host_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return -1;
    int out = ::memfd_create(("w16-" + host_file.filename().string()).c_str(), MFD_CLOEXEC);
    // If the memory file could not be made, the loop is skipped and -1 is returned after the input
    // is closed.
    bool copied = out >= 0;
    char buffer[65536];
    while (copied) {
        ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            // An interrupted read is tried again; another error clears the flag and ends the loop.
            copied = errno == EINTR;
            continue;
        }
        // A write may take fewer bytes than offered, so the rest is sent again: if 65536 were read
        // and 4096 written, the next write starts at offset 4096.
        for (ssize_t done = 0; copied && done < got;) {
            ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno != EINTR)
                copied = false;
            else if (put > 0)
                done += put;
        }
    }
    ::close(in);
    if (!copied && out >= 0) {
        ::close(out);
        out = -1;
    }
    return out;
}

} // namespace

ModuleImage::~ModuleImage() {
    // The handle is closed before the copy is dealt with, so that the check below sees whether
    // anything else still holds the mapping.
    if (m_handle)
        dlclose(m_handle);
    if (m_memory_fd >= 0) {
        // The host's loader knows an object by its name: while one stays mapped under this
        // /proc name, the number must not name another copy, so the copy stays open with it.
        void* still = dlopen(m_copy.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (still)
            dlclose(still);
        else
            ::close(m_memory_fd);
        return;
    }
    std::error_code error;
    if (!m_copy.empty())
        std::filesystem::remove(m_copy, error);
}

ModuleResult<std::unique_ptr<ModuleImage>>
ModuleImage::map(Session& session, const std::filesystem::path& host_file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(host_file, error)) {
        // A missing folder and a missing file have different error codes, so the parent is
        // examined once the file is known not to be there.
        if (!std::filesystem::is_directory(host_file.parent_path(), error))
            return ModuleError::PathNotFound;
        return ModuleError::FileNotFound;
    }
    std::filesystem::path folder = copy_folder(session);
    // The error is not examined: if the folder cannot be made, the copy below fails and the memory
    // file takes over.
    std::filesystem::create_directories(folder, error);
    std::unique_ptr<ModuleImage> image(new ModuleImage);
    // The process is part of the name: two processes may run sessions in one folder.
    image->m_copy =
        folder / (std::to_string(::getpid()) + "-" + std::to_string(session.id()) + "-" +
                  std::to_string(s_next_copy++) + "-" + host_file.filename().string());
    if (!std::filesystem::copy_file(host_file, image->m_copy,
                                    std::filesystem::copy_options::overwrite_existing, error)) {
        // A full disk: the copy is made in memory instead, so that the session still runs.
        std::filesystem::remove(image->m_copy, error);
        // Cleared so that, if the memory copy fails too, the destructor has no path to remove.
        image->m_copy.clear();
        image->m_memory_fd = memory_copy(host_file);
        if (image->m_memory_fd < 0)
            return ModuleError::OutOfMemory;
        image->m_copy = "/proc/self/fd/" + std::to_string(image->m_memory_fd);
    }
    // RTLD_NOW resolves every function at once, so a missing API entry fails here and not at its
    // first call. RTLD_LOCAL keeps the module's symbols from being used to resolve those of
    // objects loaded later.
    image->m_handle = dlopen(image->m_copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!image->m_handle) {
        // A host object that does not map is worth a line for whoever built it: an API entry
        // it calls may be missing from the platform.
        const char* reason = dlerror();
        if (reason && looks_like_host_object(image->m_copy))
            std::fprintf(stderr, "w16: %s does not map: %s\n", host_file.c_str(), reason);
        return ModuleError::InvalidFormat;
    }
    auto entry = reinterpret_cast<W16MODULEDEFINITIONPTR>(
        dlsym(image->m_handle, W16_MODULE_DEFINITION_SYMBOL));
    if (!entry)
        return ModuleError::InvalidFormat;
    const W16ModuleDefinition* definition = entry();
    if (!definition || !valid_definition(*definition))
        return ModuleError::InvalidFormat;
    // The definition lies inside the mapped copy, so it must not be used after this image is
    // destroyed.
    image->m_definition = definition;
    Dl_info info{};
    // The base is found from the address of the definition function. If the lookup fails it stays
    // 0, and contains() then answers false for all addresses.
    if (dladdr(reinterpret_cast<const void*>(entry), &info) && info.dli_fbase)
        image->m_base = reinterpret_cast<uintptr_t>(info.dli_fbase);
    return image;
}

std::filesystem::path ModuleImage::copy_folder(Session& session) {
    return session.directory() / ".modules";
}

void ModuleImage::remove_stale_copies(Session& session) {
    std::error_code error;
    // A folder that does not exist sets the error and the loop body never runs.
    for (std::filesystem::directory_iterator it(copy_folder(session), error), end;
         !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        size_t dash = name.find('-');
        if (dash == 0 || dash == std::string::npos)
            continue;
        long pid = std::strtol(name.substr(0, dash).c_str(), nullptr, 10);
        // Copies of this process are kept because another of its sessions may be using them. Names
        // that do not start with a positive number are left alone.
        if (pid <= 0 || pid == ::getpid())
            continue;
        // Signal 0 sends nothing and just tests for the process. Only ESRCH proves it is gone; a
        // refusal for lack of permission means it exists, so its copies stay.
        if (::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH) {
            // A separate error code is used because the loop stops on the other one; a file that
            // cannot be deleted does not end the sweep.
            std::error_code ignored;
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

// Asks the host's loader which object holds the address and compares its base with this copy's, so
// an address in another copy of the same module does not count.
bool ModuleImage::contains(const void* address) const {
    Dl_info info{};
    return m_base && dladdr(address, &info) &&
           reinterpret_cast<uintptr_t>(info.dli_fbase) == m_base;
}

const W16Export* ModuleImage::find_export(uint16_t ordinal) const {
    for (WORD i = 0; i < m_definition->export_count; ++i)
        if (m_definition->exports[i].ordinal == ordinal)
            return &m_definition->exports[i];
    return nullptr;
}

// Names match without regard to case, and the first match in table order wins, as names are not
// checked for duplicates the way ordinals are.
const W16Export* ModuleImage::find_export(std::string_view name) const {
    for (WORD i = 0; i < m_definition->export_count; ++i)
        if (ansi::equal_ignoring_case(m_definition->exports[i].name, name))
            return &m_definition->exports[i];
    return nullptr;
}

} // namespace w16
