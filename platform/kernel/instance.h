// An instance: one mapping of a module with its own data and local heap. A program has one per
// running copy (the hInstance of its WinMain), a library or driver one per session. The data
// segment that the load entry and LocalInit name is the instance handle itself, as a Win16 data
// segment's selector was.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kernel/handle_table.h"
#include "kernel/module_image.h"

namespace w16 {

class Instance final : public HandleObject {
public:
    static constexpr HandleKind kKind = HandleKind::Instance;
    HandleKind kind() const override { return kKind; }

    // `image` is null for an inline task's instance, which has a heap but no module file.
    Instance(uint16_t module, std::unique_ptr<ModuleImage> image);
    ~Instance() override;

    uint16_t module_handle() const { return m_module; }
    ModuleImage* image() const { return m_image.get(); }
    // Hands the mapping over to a keeper that outlives the instance.
    std::unique_ptr<ModuleImage> take_image() { return std::move(m_image); }
    const W16ModuleDefinition* definition() const {
        return m_image ? &m_image->definition() : nullptr;
    }
    uint16_t data_segment() const { return handle(); }

    // The libraries this instance's imports hold a usage of, one entry per usage taken.
    std::vector<uint16_t>& imported_modules() { return m_imported; }

    // FindResource's handles for this instance's resources; they go with it.
    std::vector<uint16_t>& resource_handles() { return m_resources; }

    // LoadResource's global blocks of this instance, one per resource however often it is
    // loaded, with the loads that FreeResource has not matched yet; they go with it.
    struct LoadedResource {
        const W16Resource* entry;
        uint16_t block;
        int loads;
    };
    std::vector<LoadedResource>& loaded_resources() { return m_loaded; }

private:
    uint16_t m_module;
    std::unique_ptr<ModuleImage> m_image;
    std::vector<uint16_t> m_imported;
    std::vector<uint16_t> m_resources;
    std::vector<LoadedResource> m_loaded;
};

} // namespace w16
