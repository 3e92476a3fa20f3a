/*
 * Stores what identifies a module and takes instance handles off its list, keeping the rest in
 * order; a handle that is not listed changes nothing.
 */
#include "kernel/module.h"

#include <algorithm>

namespace w16 {

Module::Module(std::string name, std::string dos_path, ModuleKind module_kind)
    : m_name(std::move(name)), m_dos_path(std::move(dos_path)), m_module_kind(module_kind) {}

void Module::remove_instance(uint16_t instance) {
    m_instances.erase(std::remove(m_instances.begin(), m_instances.end(), instance),
                      m_instances.end());
}

} // namespace w16
