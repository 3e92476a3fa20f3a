/*
 * Builds and destroys an instance, which owns its mapped image.
 */
#include "kernel/instance.h"

namespace w16 {

Instance::Instance(uint16_t module, std::unique_ptr<ModuleImage> image)
    : m_module(module), m_image(std::move(image)) {}

Instance::~Instance() = default;

} // namespace w16
