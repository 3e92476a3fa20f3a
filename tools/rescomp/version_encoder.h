// The version block of a VERSIONINFO statement: a tree of nodes, each its two lengths, its key,
// its value, then its children, every part starting on a 4-byte boundary of the resource.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rescomp {

struct VersionNode {
    std::string key;
    std::vector<uint8_t> value;
    std::vector<VersionNode> children;
};

struct VersionFixed {
    uint32_t file_ms = 0, file_ls = 0;
    uint32_t product_ms = 0, product_ls = 0;
    uint32_t flags_mask = 0x3F, flags = 0;
    uint32_t os = 0x00010001, type = 0, subtype = 0;
};

// The root node "VS_VERSION_INFO" with the fixed part as its value and `blocks` as children.
std::vector<uint8_t> encode_version(const VersionFixed& fixed,
                                    const std::vector<VersionNode>& blocks);

} // namespace rescomp
