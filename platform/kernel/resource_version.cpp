/*
 * Parses a version block, which is a tree of nodes that each hold a key, a value and more nodes.
 * read_node checks and splits one node, for_each_child walks a row of them, and read_version_info
 * nests these walks from the root through the language blocks to the single strings. A malformed
 * node at a level it walks makes each visitor above answer false, and the whole block is refused.
 * The result holds copies, so the input bytes may go afterwards.
 */
#include "kernel/resource_version.h"
#include "kernel/ansi_text.h"

#include <cstring>

namespace w16 {

namespace {

// The key is a copy, but both spans look into the caller's bytes and are good only as long as
// those are.
struct Node {
    std::string key;
    std::span<const uint8_t> value;
    std::span<const uint8_t> children; // the bytes of the child nodes, from the first one
};

size_t align4(size_t offset) {
    return (offset + 3) & ~size_t{3};
}

// Low byte first. The caller must have checked that offset + 1 lies inside `bytes`.
uint16_t word_at(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// The node at the start of `bytes` (offsets are kept relative to the block's 4-byte grid, and
// every node begins on it); `length` receives its whole size.
std::optional<Node> read_node(std::span<const uint8_t> bytes, size_t& length) {
    if (bytes.size() < 4)
        return std::nullopt;
    length = word_at(bytes, 0);
    size_t value_length = word_at(bytes, 2);
    // Five bytes are the least a node can have: two 16-bit lengths and the key's terminating zero.
    if (length < 5 || length > bytes.size())
        return std::nullopt;
    std::span<const uint8_t> node = bytes.first(length);
    const auto* key_start = reinterpret_cast<const char*>(node.data() + 4);
    // The search ends with the node, so a key without a zero cannot run on into the next one.
    const void* key_end = std::memchr(key_start, 0, length - 4);
    if (!key_end)
        return std::nullopt;
    Node out;
    out.key.assign(key_start, static_cast<const char*>(key_end));
    // The value starts on the grid after the key's zero: "StringFileInfo" has 14 characters, so 4
    // + 14 + 1 = 19 becomes 20.
    size_t value_at = align4(4 + out.key.size() + 1);
    if (value_at > length || value_length > length - value_at)
        return std::nullopt;
    out.value = node.subspan(value_at, value_length);
    // A node's length may leave out the padding after its value, so the aligned offset is held to
    // the node's end and the children are then empty.
    size_t children_at = std::min(align4(value_at + value_length), length);
    out.children = node.subspan(children_at);
    return out;
}

// Calls `visit` for each child node in `children`; false when one is malformed.
template <class Visit> bool for_each_child(std::span<const uint8_t> children, Visit visit) {
    size_t offset = 0;
    while (offset < children.size()) {
        size_t length = 0;
        auto node = read_node(children.subspan(offset), length);
        if (!node || !visit(*node))
            return false;
        // Padding between nodes is not part of their length: after a node of 21 bytes at 0 the
        // next begins at 24. read_node accepts no length under 5, so the walk always moves on, and
        // stepping past the end just finishes it.
        offset = align4(offset + length);
    }
    return true;
}

// The text ends at its first zero, or with the value when there is none.
std::string text_of(std::span<const uint8_t> value) {
    const auto* start = reinterpret_cast<const char*>(value.data());
    const void* zero = std::memchr(start, 0, value.size());
    return zero ? std::string(start, static_cast<const char*>(zero))
                : std::string(start, value.size());
}

} // namespace

std::optional<std::string> VersionInfo::value(std::string_view key) const {
    for (const VersionStrings& table : string_tables)
        for (const auto& [name, text] : table.values)
            if (ansi::equal_ignoring_case(name, key))
                return text;
    return std::nullopt;
}

Result<VersionInfo> read_version_info(std::span<const uint8_t> bytes) {
    const Error malformed{ErrorCode::BadFormat, "the version block is malformed"};
    size_t length = 0;
    auto root = read_node(bytes, length);
    // The exact size check is what keeps the copy into info.fixed within the value.
    if (!root || root->key != "VS_VERSION_INFO" || root->value.size() != sizeof(W16FixedFileInfo))
        return malformed;
    VersionInfo info;
    std::memcpy(&info.fixed, root->value.data(), sizeof info.fixed);
    if (info.fixed.dwSignature != W16_VERSION_SIGNATURE)
        return malformed;
    bool ok = for_each_child(root->children, [&](const Node& block) {
        if (block.key == "StringFileInfo") {
            return for_each_child(block.children, [&](const Node& language) {
                VersionStrings table;
                table.language = language.key;
                bool strings_ok = for_each_child(language.children, [&](const Node& entry) {
                    table.values.emplace_back(entry.key, text_of(entry.value));
                    return true;
                });
                // Added even when a string was malformed; the false returned next makes the caller
                // drop the whole info, so no partial table gets out.
                info.string_tables.push_back(std::move(table));
                return strings_ok;
            });
        }
        if (block.key == "VarFileInfo") {
            return for_each_child(block.children, [&](const Node& entry) {
                // The value is taken as 16-bit words, and an odd last byte is ignored.
                if (entry.key == "Translation")
                    for (size_t i = 0; i + 1 < entry.value.size(); i += 2)
                        info.translation.push_back(word_at(entry.value, i));
                return true;
            });
        }
        // Blocks with other keys are passed over, not refused.
        return true;
    });
    if (!ok)
        return malformed;
    return info;
}

} // namespace w16
