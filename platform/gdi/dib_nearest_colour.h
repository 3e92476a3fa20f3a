// Nearest-colour matching over a fixed set of device colours: each candidate is a colour and the
// device value that shows it (a palette index, or a packed pixel). The nearest candidate by
// squared distance in RGB wins, the first of equals. Results are cached per exact colour, so a
// 24-bit picture costs one search per distinct colour, not per pixel.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace w16::gdi {

struct ColourCandidate {
    uint32_t rgb;   // 0xRRGGBB
    uint32_t value; // what the device stores for it
};

class NearestColour {
public:
    NearestColour() = default;
    explicit NearestColour(std::vector<ColourCandidate> candidates);

    // The device value nearest to `rgb` (0xRRGGBB), 0 when there are no candidates.
    uint32_t match(uint32_t rgb) {
        uint32_t slot = hash(rgb);
        Entry& e = m_cache[slot];
        if (e.key == (rgb | kValid))
            return e.value;
        uint32_t value = search(rgb);
        e.key = rgb | kValid;
        e.value = value;
        return value;
    }

    // The index into candidates() nearest to `rgb`, uncached.
    size_t nearest_index(uint32_t rgb) const;

private:
    static constexpr uint32_t kValid = 0x80000000u;
    static constexpr size_t kCacheSize = 4096;
    struct Entry {
        uint32_t key = 0;
        uint32_t value = 0;
    };
    static uint32_t hash(uint32_t rgb) {
        return ((rgb * 2654435761u) >> 20) & static_cast<uint32_t>(kCacheSize - 1);
    }
    uint32_t search(uint32_t rgb) const;

    std::vector<ColourCandidate> m_candidates;
    std::array<Entry, kCacheSize> m_cache{};
};

} // namespace w16::gdi
