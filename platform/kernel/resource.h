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

// The version block of a module file that need not be loaded (a private copy is mapped for the
// look and let go; none of the module's entries run). NotFound when it has none.
Result<VersionInfo> read_module_file_version(Session& session,
                                             const std::filesystem::path& host_file);

// What FindResource and LoadResource hand out: the first names a resource of an instance, the
// second holds its loaded bytes (a copy of their own, so a caller may write into them), counting
// LoadResource calls until FreeResource has matched them all. Both go with their instance.
class ResourceObject final : public HandleObject {
public:
    static constexpr HandleKind kKind = HandleKind::Resource;
    HandleKind kind() const override { return kKind; }

    enum class Role { Info, Data };

    ResourceObject(Role role, uint16_t instance, const W16Resource* entry);

    Role role() const { return m_role; }
    uint16_t instance() const { return m_instance; }
    const W16Resource* entry() const { return m_entry; }
    std::vector<uint8_t>& bytes() { return m_bytes; }
    int& load_count() { return m_load_count; }
    int& lock_count() { return m_lock_count; }

private:
    Role m_role;
    uint16_t m_instance;
    const W16Resource* m_entry;
    std::vector<uint8_t> m_bytes;
    int m_load_count = 0;
    int m_lock_count = 0;
};

} // namespace w16
