// A module's resources, by type and name. A type or name is an integer id or a text matched
// without regard to case ("port" finds PORT); a text "#123" names the id 123, as the API allows.
// The bytes stay in the module's mapping, in the layouts of w16/resource_formats.h, and are
// valid while the instance or module is loaded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/handle_table.h"
#include "kernel/resource_version.h"

struct W16Resource;

namespace w16 {

class Session;

// A resource type or name as the API passes it: MAKEINTRESOURCE(id) or a text.
struct ResourceKey {
    std::optional<uint16_t> id;
    std::string text;

    static ResourceKey from_api(const char* key);
    static ResourceKey of(uint16_t value) { return ResourceKey{value, {}}; }
    bool matches(const char* text_form, uint16_t id_form) const;
};

// The resource of that type and name in the module an instance or module handle names.
const W16Resource* find_resource_entry(Session& session, uint16_t instance_or_module,
                                       const ResourceKey& type, const ResourceKey& name);
std::optional<std::span<const uint8_t>> find_resource(Session& session, uint16_t instance_or_module,
                                                      const ResourceKey& type,
                                                      const ResourceKey& name);
// The same with the API's forms of type and name.
std::optional<std::span<const uint8_t>> find_resource(Session& session, uint16_t instance_or_module,
                                                      const char* type, const char* name);

// LoadString's text: the string `id` of the module's string table, or nothing.
std::optional<std::string> load_string(Session& session, uint16_t instance_or_module, uint16_t id);

// The resources of one type in a module file that need not be loaded, copied in the order of the
// module's table (a private copy is mapped for the look and let go; none of the module's entries
// run). NotFound when the file is no module.
Result<std::vector<std::vector<uint8_t>>>
read_module_file_resources(Session& session, const std::filesystem::path& host_file,
                           const ResourceKey& type);
// The version block of such a file. NotFound when it has none.
Result<VersionInfo> read_module_file_version(Session& session,
                                             const std::filesystem::path& host_file);

// What FindResource hands out: a resource of an instance, valid while the instance is loaded.
// LoadResource copies its bytes into a movable block of the global heap that belongs to no task
// (so LockResource, GlobalSize and UnlockResource work on it as on any block) and that goes when
// FreeResource has matched every load, or with the instance.
class ResourceInfo final : public HandleObject {
public:
    static constexpr HandleKind kKind = HandleKind::Resource;
    HandleKind kind() const override { return kKind; }

    ResourceInfo(uint16_t instance, const W16Resource* entry)
        : m_instance(instance), m_entry(entry) {}

    uint16_t instance() const { return m_instance; }
    const W16Resource* entry() const { return m_entry; }

private:
    uint16_t m_instance;
    const W16Resource* m_entry;
};

// The instance whose resource LoadResource copied into `block`, or 0.
uint16_t loaded_resource_owner(Session& session, uint16_t block);
void note_loaded_resource(Session& session, uint16_t block, uint16_t instance);
void forget_loaded_resource(Session& session, uint16_t block);

// Frees what an instance's resources hold (its FindResource handles and loaded blocks).
void release_instance_resources(Session& session, class Instance& instance);

} // namespace w16
