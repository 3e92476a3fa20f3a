// One compiled resource: its type and name (an integer id, or a text when `*_text` is not
// empty) and its bytes in the platform's resource layouts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rescomp {

struct ResourceId {
    uint16_t id = 0;
    std::string text; // upper case; used when not empty

    bool operator==(const ResourceId&) const = default;
};

struct CompiledResource {
    ResourceId type;
    ResourceId name;
    std::vector<uint8_t> bytes;
};

// Resource types.
inline constexpr uint16_t kTypeCursor = 1;
inline constexpr uint16_t kTypeBitmap = 2;
inline constexpr uint16_t kTypeIcon = 3;
inline constexpr uint16_t kTypeDialog = 5;
inline constexpr uint16_t kTypeString = 6;
inline constexpr uint16_t kTypeVersion = 16;

// Little-endian appends.
inline void put_byte(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
}
inline void put_word(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
inline void put_dword(std::vector<uint8_t>& out, uint32_t value) {
    put_word(out, value & 0xFFFF);
    put_word(out, value >> 16);
}
inline void put_string(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

} // namespace rescomp
