// BMP files built byte by byte for the library's readers: every field can be set, so one layout
// makes a sound file and a small change makes the damaged one.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace w16::testing {

struct BmpLayout {
    uint16_t type = 0x4D42;
    uint32_t header_size = 40;
    int32_t width = 3;
    int32_t height = 2;
    uint16_t planes = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t size_image = 0;
    uint32_t clr_used = 0;
    int32_t table_entries = -1;  // colour-table entries written; -1: as the header implies
    int64_t off_bits = -1;       // -1: directly after the table
    uint32_t gap = 0;            // junk bytes between the table and the pixels
    std::vector<uint8_t> pixels; // empty: rows of a pattern, as many as the header implies
    int64_t truncate = -1;       // cut the file to this many bytes
};

inline uint32_t row_bytes(int64_t width, int bits) {
    return static_cast<uint32_t>(((static_cast<uint64_t>(width) * bits + 31) & ~31ull) >> 3);
}

inline void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
inline void put32(std::string& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}
inline uint32_t get32(const std::string& s, size_t at) {
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

inline std::string bmp_file(const BmpLayout& layout) {
    int entries = layout.table_entries;
    if (entries < 0)
        entries = layout.clr_used ? static_cast<int>(layout.clr_used)
                                  : (layout.bits <= 8 ? 1 << layout.bits : 0);
    std::vector<uint8_t> pixels = layout.pixels;
    if (pixels.empty() && layout.width > 0 && layout.height > 0 && layout.width < 100000 &&
        layout.height < 100000) {
        pixels.resize(static_cast<size_t>(row_bytes(layout.width, layout.bits)) * layout.height);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    uint32_t table_end = 14 + layout.header_size + 4u * entries;
    uint32_t off =
        layout.off_bits >= 0 ? static_cast<uint32_t>(layout.off_bits) : table_end + layout.gap;
    std::string out;
    put16(out, layout.type);
    put32(out, table_end + layout.gap + static_cast<uint32_t>(pixels.size()));
    put32(out, 0);
    put32(out, off);
    put32(out, layout.header_size);
    if (layout.header_size == 12) {
        put16(out, static_cast<uint16_t>(layout.width));
        put16(out, static_cast<uint16_t>(layout.height));
        put16(out, layout.planes);
        put16(out, layout.bits);
    } else {
        put32(out, static_cast<uint32_t>(layout.width));
        put32(out, static_cast<uint32_t>(layout.height));
        put16(out, layout.planes);
        put16(out, layout.bits);
        put32(out, layout.compression);
        put32(out, layout.size_image);
        put32(out, 2835);
        put32(out, 2835);
        put32(out, layout.clr_used);
        put32(out, 0);
        for (uint32_t i = 40; i < layout.header_size; ++i)
            out.push_back(0);
    }
    for (int i = 0; i < entries; ++i) {
        out.push_back(static_cast<char>(i));       // blue
        out.push_back(static_cast<char>(255 - i)); // green
        out.push_back(static_cast<char>(i * 3));   // red
        out.push_back(0);                          // reserved
    }
    out.append(layout.gap, '\x5A');
    out.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
    if (layout.truncate >= 0 && static_cast<size_t>(layout.truncate) < out.size())
        out.resize(static_cast<size_t>(layout.truncate));
    return out;
}

} // namespace w16::testing
