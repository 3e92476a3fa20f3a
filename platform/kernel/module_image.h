// One mapping of a module's host object. Every running program instance, and every library or
// driver once per session, gets a private copy of the file under the session's folder (outside
// its drives), opened on its own: its globals are its own, and the module's DOS file may be
// deleted or replaced while the copy runs. When the disk has no room for the copy it is made in
// memory, so a session on a full disk still runs its programs. The copy goes when the mapping
// does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "kernel/module_error.h"
#include "w16/module.h"

namespace w16 {

class Session;

class ModuleImage {
public:
    ~ModuleImage();
    ModuleImage(const ModuleImage&) = delete;
    ModuleImage& operator=(const ModuleImage&) = delete;

    // Copies `host_file` into the session's module folder (or memory), maps the copy and checks
    // its module definition. Nothing of the module runs but its static initialisers.
    // OutOfMemory when no copy can be made.
    static ModuleResult<std::unique_ptr<ModuleImage>> map(Session& session,
                                                          const std::filesystem::path& host_file);

    // Where the copies of the session's mappings live: outside its drives.
    static std::filesystem::path copy_folder(Session& session);
    // Deletes the copies that processes no longer running left behind (a crashed run).
    static void remove_stale_copies(Session& session);

    const W16ModuleDefinition& definition() const { return *m_definition; }
    // The address the copy's first byte is mapped at: the same offset in two copies of one
    // module names the same variable.
    uintptr_t base() const { return m_base; }
    bool contains(const void* address) const;

    const W16Export* find_export(uint16_t ordinal) const;
    const W16Export* find_export(std::string_view name) const;

private:
    ModuleImage() = default;

    std::filesystem::path m_copy;
    int m_memory_fd = -1; // the copy in memory, when the disk had no room for it
    void* m_handle = nullptr;
    const W16ModuleDefinition* m_definition = nullptr;
    uintptr_t m_base = 0;
};

} // namespace w16
