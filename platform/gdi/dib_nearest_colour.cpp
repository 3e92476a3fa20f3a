/*
 * Finds the closest candidate by a linear scan; the cache in front of it lives in match(), which
 * comes here only on a miss.
 */
#include "gdi/dib_nearest_colour.h"

#include <utility>

namespace w16::gdi {

NearestColour::NearestColour(std::vector<ColourCandidate> candidates)
    : m_candidates(std::move(candidates)) {}

size_t NearestColour::nearest_index(uint32_t rgb) const {
    int r = (rgb >> 16) & 0xFF;
    int g = (rgb >> 8) & 0xFF;
    int b = rgb & 0xFF;
    size_t best = 0;
    // Larger than any real distance (at most 3 * 255 * 255 = 195075), so the first candidate is
    // always taken.
    int best_distance = 0x7FFFFFFF;
    for (size_t i = 0; i < m_candidates.size(); ++i) {
        uint32_t c = m_candidates[i].rgb;
        int dr = static_cast<int>((c >> 16) & 0xFF) - r;
        int dg = static_cast<int>((c >> 8) & 0xFF) - g;
        int db = static_cast<int>(c & 0xFF) - b;
        int distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
            if (distance == 0)
                break;
        }
    }
    return best;
}

uint32_t NearestColour::search(uint32_t rgb) const {
    // nearest_index() returns 0 even for an empty list, which must not be indexed.
    if (m_candidates.empty())
        return 0;
    return m_candidates[nearest_index(rgb)].value;
}

} // namespace w16::gdi
