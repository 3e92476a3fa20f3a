/*
 * Flattens a version tree depth first into one byte vector, after hanging the caller's blocks
 * under a root built from the fixed fields.
 */
#include "version_encoder.h"

#include "compiled_resource.h"

namespace rescomp {

namespace {

void pad(std::vector<uint8_t>& out) {
    // Counts from the vector's start: size 6 grows to 8, size 8 stays.
    while (out.size() % 4)
        out.push_back(0);
}

void encode_node(std::vector<uint8_t>& out, const VersionNode& node) {
    pad(out);
    // Taken after padding, so the alignment bytes count in the parent's length, not this node's.
    size_t start = out.size();
    put_word(out, 0);
    put_word(out, static_cast<uint32_t>(node.value.size()));
    put_string(out, node.key);
    pad(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    for (const VersionNode& child : node.children)
        encode_node(out, child);
    // Known only once the children are written; it replaces the zero word, low byte first: 0x0134
    // becomes 34 01.
    size_t length = out.size() - start;
    out[start] = static_cast<uint8_t>(length);
    out[start + 1] = static_cast<uint8_t>(length >> 8);
}

} // namespace

std::vector<uint8_t> encode_version(const VersionFixed& fixed,
                                    const std::vector<VersionNode>& blocks) {
    VersionNode root;
    root.key = "VS_VERSION_INFO";
    for (uint32_t value : {0xFEEF04BDu, 0x00010000u, fixed.file_ms, fixed.file_ls, fixed.product_ms,
                           fixed.product_ls, fixed.flags_mask, fixed.flags, fixed.os, fixed.type,
                           fixed.subtype, 0u, 0u})
        put_dword(root.value, value);
    root.children = blocks;
    std::vector<uint8_t> out;
    encode_node(out, root);
    return out;
}

} // namespace rescomp
