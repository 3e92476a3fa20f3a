// A reader of the version block (RT_VERSION): the fixed part and the strings of each language
// block of "StringFileInfo", for the automation and the tests ("what does this module say it
// is"). Every length is checked against the bytes there; a block that runs short is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kernel/result.h"
#include "w16/resource_formats.h"

namespace w16 {

struct VersionStrings {
    std::string language;                                    // the block's key, "040904E4"
    std::vector<std::pair<std::string, std::string>> values; // in the block's order
};

struct VersionInfo {
    W16FixedFileInfo fixed{};
    std::vector<VersionStrings> string_tables;
    std::vector<uint16_t> translation; // VarFileInfo's Translation words

    // The value of `key` (matched without regard to case) in the first language that has it.
    std::optional<std::string> value(std::string_view key) const;
};

Result<VersionInfo> read_version_info(std::span<const uint8_t> bytes);

} // namespace w16
