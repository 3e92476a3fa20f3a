/*
 * Finds resources in a module's table by type and name, and builds strings, file resources and
 * version data on that lookup. A lookup turns an instance or module handle into an Instance
 * through the Loader, then scans the table in order, so the first match wins. The spans it gives
 * point at the module's own bytes, while load_string and the module file readers return copies. A
 * session component also records which instance owns each loaded block; it has to change together
 * with that instance's own list of loads, because the block calls go from one to the other.
 */
#include "kernel/resource.h"

#include <charconv>
#include <unordered_map>

#include "kernel/ansi_text.h"
#include "kernel/global_heap.h"
#include "kernel/instance.h"
#include "kernel/loader.h"
#include "kernel/module_image.h"
#include "kernel/session.h"
#include "w16/module.h"
#include "w16/resource_formats.h"

namespace w16 {

// A pointer whose value fits in 16 bits is an integer id and is never read as text. Null therefore
// becomes id 0, which find_resource_entry refuses.
ResourceKey ResourceKey::from_api(const char* key) {
    auto value = reinterpret_cast<uintptr_t>(key);
    if ((value >> 16) == 0)
        return of(static_cast<uint16_t>(value));
    std::string_view text(key);
    if (text.size() > 1 && text[0] == '#') {
        unsigned number = 0;
        auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), number);
        // The digits must reach the end of the text and fit 16 bits: "#12" becomes id 12, while
        // "#12a" and "#70000" stay texts and are compared as such.
        if (error == std::errc() && end == text.data() + text.size() && number <= 0xFFFF)
            return of(static_cast<uint16_t>(number));
    }
    return ResourceKey{std::nullopt, std::string(text)};
}

// A null text pointer is what marks an entry as having an id, so an id key does not match an entry
// with a text, whatever that entry's id field holds.
bool ResourceKey::matches(const char* text_form, uint16_t id_form) const {
    if (id)
        return !text_form && id_form == *id;
    return text_form && ansi::equal_ignoring_case(text_form, text);
}

const W16Resource* find_resource_entry(Session& session, uint16_t instance_or_module,
                                       const ResourceKey& type, const ResourceKey& name) {
    // An empty optional does not equal 0, so this refuses the integer id 0 and lets text keys
    // through.
    if (type.id == 0 || name.id == 0)
        return nullptr;
    Instance* instance = Loader::of(session).instance_of(instance_or_module);
    const W16ModuleDefinition* definition = instance ? instance->definition() : nullptr;
    if (!definition || !definition->resources)
        return nullptr;
    const W16ResourceTable& table = *definition->resources;
    for (WORD i = 0; i < table.count; ++i) {
        const W16Resource& entry = table.entries[i];
        if (type.matches(entry.type_name, entry.type_id) && name.matches(entry.name, entry.name_id))
            return &entry;
    }
    return nullptr;
}

std::optional<std::span<const uint8_t>> find_resource(Session& session, uint16_t instance_or_module,
                                                      const ResourceKey& type,
                                                      const ResourceKey& name) {
    const W16Resource* entry = find_resource_entry(session, instance_or_module, type, name);
    if (!entry)
        return std::nullopt;
    return std::span<const uint8_t>(entry->data, entry->size);
}

std::optional<std::span<const uint8_t>> find_resource(Session& session, uint16_t instance_or_module,
                                                      const char* type, const char* name) {
    if (!type || !name)
        return std::nullopt;
    return find_resource(session, instance_or_module, ResourceKey::from_api(type),
                         ResourceKey::from_api(name));
}

// Strings lie in numbered blocks of type 6, counted from 1: id 37 is in block (37 >> 4) + 1 = 3,
// at index 37 & 15 = 5.
std::optional<std::string> load_string(Session& session, uint16_t instance_or_module, uint16_t id) {
    auto block = find_resource(session, instance_or_module, ResourceKey::of(6),
                               ResourceKey::of(static_cast<uint16_t>((id >> 4) + 1)));
    if (!block)
        return std::nullopt;
    size_t offset = 0;
    // Each string is a length byte followed by that many bytes, so index 5 is reached by stepping
    // over the five before it.
    for (unsigned index = 0; index < W16_STRINGS_PER_BLOCK; ++index) {
        if (offset >= block->size())
            return std::nullopt;
        size_t length = (*block)[offset++];
        // Measured against what is left after the length byte; offset is at most the block's size
        // here, so the subtraction cannot wrap.
        if (length > block->size() - offset)
            return std::nullopt;
        if (index == (id & 15u)) {
            // An empty slot gives the same answer as an id that is not there.
            if (length == 0)
                return std::nullopt;
            return std::string(reinterpret_cast<const char*>(block->data() + offset), length);
        }
        offset += length;
    }
    return std::nullopt;
}

namespace {

// Which instance each block of LoadResource belongs to, so the calls on a block find it at once.
struct LoadedResourceBlocks final : Component {
    explicit LoadedResourceBlocks(Session&) {}
    std::unordered_map<uint16_t, uint16_t> owners;
};

} // namespace

uint16_t loaded_resource_owner(Session& session, uint16_t block) {
    auto* blocks = session.find_component<LoadedResourceBlocks>();
    if (!blocks)
        return 0;
    auto it = blocks->owners.find(block);
    return it == blocks->owners.end() ? 0 : it->second;
}

// A block handle that comes into use again simply gets its new owner.
void note_loaded_resource(Session& session, uint16_t block, uint16_t instance) {
    session.component<LoadedResourceBlocks>().owners[block] = instance;
}

void forget_loaded_resource(Session& session, uint16_t block) {
    if (auto* blocks = session.find_component<LoadedResourceBlocks>())
        blocks->owners.erase(block);
}

// Load counts don't matter here: a block loaded three times and never freed goes in one step. Both
// lists are cleared after their loops, which still walk them.
void release_instance_resources(Session& session, Instance& instance) {
    for (uint16_t handle : instance.resource_handles())
        session.handles().erase(handle);
    instance.resource_handles().clear();
    GlobalHeap* heap = session.find_component<GlobalHeap>();
    for (const Instance::LoadedResource& loaded : instance.loaded_resources()) {
        forget_loaded_resource(session, loaded.block);
        if (heap)
            (void)heap->free(loaded.block, LockedBlocks::Free);
    }
    instance.loaded_resources().clear();
}

// The bytes are copied because the mapping lasts no longer than this call. A module without a
// resource table gives an empty list, not an error.
Result<std::vector<std::vector<uint8_t>>>
read_module_file_resources(Session& session, const std::filesystem::path& host_file,
                           const ResourceKey& type) {
    auto image = ModuleImage::map(session, host_file);
    if (!image)
        return Error{ErrorCode::NotFound, "no module"};
    std::vector<std::vector<uint8_t>> found;
    const W16ResourceTable* table = image.value()->definition().resources;
    for (WORD i = 0; table && i < table->count; ++i) {
        const W16Resource& entry = table->entries[i];
        if (type.matches(entry.type_name, entry.type_id))
            found.emplace_back(entry.data, entry.data + entry.size);
    }
    return found;
}

Result<VersionInfo> read_module_file_version(Session& session,
                                             const std::filesystem::path& host_file) {
    auto blocks = read_module_file_resources(session, host_file, ResourceKey::of(16));
    if (!blocks)
        return blocks.error();
    if (blocks.value().empty())
        return Error{ErrorCode::NotFound, "no version block"};
    // With several version resources, the first in table order is the one read.
    return read_version_info(blocks.value().front());
}

} // namespace w16
