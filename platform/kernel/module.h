// A module loaded into a session: a program, library or driver known by its module name and the
// DOS path it was loaded from. Its code and data live in its instances' mappings: a library or
// driver has exactly one instance (its data is shared by every program that uses it), a program
// one per running copy. The usage count is what GetModuleUsage answers: a library's loads less
// its frees, a program's running instances.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/handle_table.h"

namespace w16 {

enum class ModuleKind : uint16_t { Task = 1, Library = 2, Driver = 3 };

class Module final : public HandleObject {
public:
    static constexpr HandleKind kKind = HandleKind::Module;
    HandleKind kind() const override { return kKind; }

    Module(std::string name, std::string dos_path, ModuleKind module_kind);

    const std::string& name() const { return m_name; }
    // Upper case, with drive; empty for an inline task's module.
    const std::string& dos_path() const { return m_dos_path; }
    bool is_program() const { return m_module_kind == ModuleKind::Task; }

    int usage() const { return m_usage; }
    void add_usage() { ++m_usage; }
    int drop_usage() { return --m_usage; }

    // The part of a library's usage that LoadLibrary took, which FreeLibrary may give back;
    // drop_explicit_load is false when there is none left.
    void add_explicit_load() { ++m_explicit_loads; }
    bool drop_explicit_load() {
        if (m_explicit_loads == 0)
            return false;
        --m_explicit_loads;
        return true;
    }

    // Instance handles, oldest first.
    const std::vector<uint16_t>& instances() const { return m_instances; }
    void add_instance(uint16_t instance) { m_instances.push_back(instance); }
    void remove_instance(uint16_t instance);

    // Set once a library's load entry has succeeded; until then it is still being loaded.
    bool ready() const { return m_ready; }
    void set_ready() { m_ready = true; }

private:
    std::string m_name;
    std::string m_dos_path;
    ModuleKind m_module_kind;
    int m_usage = 0;
    int m_explicit_loads = 0;
    bool m_ready = false;
    std::vector<uint16_t> m_instances;
};

} // namespace w16
