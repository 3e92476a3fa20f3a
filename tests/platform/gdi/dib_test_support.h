// Helpers of the DIB and RLE tests: packed DIBs built in memory, files of the malformed-input
// folder, and a checksum for recorded randomized runs.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "w16/api_dib.h"

namespace w16::test {

inline uint64_t fnv1a(const void* data, size_t size, uint64_t hash = 1469598103934665603ull) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// A packed DIB: a Windows header, `colours` table entries and the pixel bytes.
struct PackedDib {
    std::vector<uint8_t> bytes;

    BITMAPINFO* info() { return reinterpret_cast<BITMAPINFO*>(bytes.data()); }
    BITMAPINFOHEADER& header() { return *reinterpret_cast<BITMAPINFOHEADER*>(bytes.data()); }
    size_t table_bytes() const {
        uint32_t size;
        std::memcpy(&size, bytes.data(), 4);
        if (size == 12) {
            uint16_t bits;
            std::memcpy(&bits, bytes.data() + 10, 2);
            return bits <= 8 ? 3u << bits : 0;
        }
        const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(bytes.data());
        uint32_t n = h->biClrUsed ? h->biClrUsed : (h->biBitCount <= 8 ? 1u << h->biBitCount : 0);
        return 4 * size_t{n};
    }
    uint8_t* bits() {
        uint32_t size;
        std::memcpy(&size, bytes.data(), 4);
        return bytes.data() + size + table_bytes();
    }
};

inline uint32_t dib_row_size(int width, int bits) {
    return static_cast<uint32_t>(((static_cast<uint64_t>(width) * bits + 31) & ~31ull) >> 3);
}

// A BI_RGB DIB of `bits` with a table of `colours` (0xRRGGBB) and zeroed pixels.
inline PackedDib make_dib(int width, int height, int bits, const std::vector<uint32_t>& colours,
                          uint32_t compression = BI_RGB, size_t bits_size = 0) {
    PackedDib dib;
    size_t pixels = bits_size ? bits_size : size_t{dib_row_size(width, bits)} * height;
    dib.bytes.assign(40 + 4 * colours.size() + pixels, 0);
    BITMAPINFOHEADER& h = dib.header();
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biCompression = compression;
    h.biSizeImage = compression == BI_RGB ? 0 : static_cast<DWORD>(pixels);
    h.biClrUsed = static_cast<DWORD>(colours.size());
    for (size_t i = 0; i < colours.size(); ++i) {
        uint8_t* e = dib.bytes.data() + 40 + 4 * i;
        e[0] = static_cast<uint8_t>(colours[i]);
        e[1] = static_cast<uint8_t>(colours[i] >> 8);
        e[2] = static_cast<uint8_t>(colours[i] >> 16);
    }
    return dib;
}

// Sets pixel (x, row) of an uncompressed DIB, `row` counted from the bottom.
inline void set_dib_pixel(PackedDib& dib, int x, int row, uint32_t value) {
    const BITMAPINFOHEADER& h = dib.header();
    uint8_t* r = dib.bits() + size_t{dib_row_size(h.biWidth, h.biBitCount)} * row;
    switch (h.biBitCount) {
    case 1:
        r[x / 8] =
            static_cast<uint8_t>((r[x / 8] & ~(0x80 >> (x % 8))) | ((value & 1) << (7 - x % 8)));
        break;
    case 4:
        r[x / 2] = static_cast<uint8_t>(x % 2 ? (r[x / 2] & 0xF0) | (value & 15)
                                              : (r[x / 2] & 0x0F) | ((value & 15) << 4));
        break;
    case 8:
        r[x] = static_cast<uint8_t>(value);
        break;
    case 24:
        r[3 * x] = static_cast<uint8_t>(value);
        r[3 * x + 1] = static_cast<uint8_t>(value >> 8);
        r[3 * x + 2] = static_cast<uint8_t>(value >> 16);
        break;
    }
}

// Pixel (x, row) of an uncompressed DIB, `row` counted from the bottom.
inline uint32_t dib_value(PackedDib& dib, int x, int row) {
    const BITMAPINFOHEADER& h = dib.header();
    const uint8_t* r = dib.bits() + size_t{dib_row_size(h.biWidth, h.biBitCount)} * row;
    switch (h.biBitCount) {
    case 1:
        return (r[x / 8] >> (7 - x % 8)) & 1;
    case 4:
        return x % 2 ? r[x / 2] & 15 : r[x / 2] >> 4;
    case 8:
        return r[x];
    default:
        return r[3 * x] | (r[3 * x + 1] << 8) | (r[3 * x + 2] << 16);
    }
}

// The bytes of a .hex file of the malformed-input folder: hex pairs, '#' comments.
inline std::vector<uint8_t> read_hex_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<uint8_t> bytes;
    std::string line;
    while (std::getline(in, line)) {
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string word;
        while (words >> word)
            bytes.push_back(static_cast<uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return bytes;
}

inline std::filesystem::path malformed_dir() {
    return std::filesystem::path(W16_SOURCE_DIR) / "tests/platform/gdi/malformed";
}

} // namespace w16::test
