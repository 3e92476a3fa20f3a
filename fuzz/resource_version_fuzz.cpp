// Version blocks from outside bytes: any bytes are read or refused without reading past them,
// and what is read answers its own keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "kernel/resource_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto info = w16::read_version_info(std::span<const uint8_t>(data, size));
    if (!info.ok())
        return 0;
    for (const w16::VersionStrings& table : info.value().string_tables)
        for (const auto& [key, value] : table.values)
            if (!info.value().value(key))
                std::abort();
    return 0;
}
