/*
 * Hands out component slot numbers counting up from zero, atomically.
 */
#include "kernel/component_set.h"

#include <atomic>

namespace w16 {

size_t next_component_slot() {
    static std::atomic<size_t> next{0};
    return next++;
}

} // namespace w16
