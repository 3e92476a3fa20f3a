/*
 * Shares out the 256 hardware colours among logical palettes and answers nearest-colour queries.
 * realize claims entries and writes each palette's mapping; animate later recolours entries
 * through that mapping, and forget releases them. m_taken, m_owner and m_reserved describe the
 * same entries and have to change together. Nearest-static answers are cached, so whatever alters
 * the static set must also call forget_nearest.
 */
#include "gdi/system_palette.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "gdi/gdi_object.h"

namespace w16::gdi {

SystemPalette::SystemPalette() {
    reset_statics();
    // Gives previous_colors a usable answer before anything has been realised.
    m_previous = m_colors;
}

// Zero marks an empty slot because a stored key has kCachedKey set. The values can stay, since
// they are read only after a key matches.
void SystemPalette::forget_nearest() {
    m_nearest_keys.fill(0);
    m_table_rgb.clear();
    m_table_nearest.clear();
}

// Rewrites the static colours and releases every entry, but the other entries keep their last
// colour until someone takes them.
void SystemPalette::reset_statics() {
    forget_nearest();
    for (int i = 0; i < 20; ++i)
        m_colors[static_cast<size_t>(static_color_system_index(i))] =
            kStaticColors[static_cast<size_t>(i)];
    m_taken.fill(false);
    m_owner.fill(nullptr);
    m_reserved.fill(false);
    m_foreground = nullptr;
}

SystemPaletteUse SystemPalette::set_use(SystemPaletteUse use) {
    SystemPaletteUse previous = m_use;
    // Saved before reset_statics can overwrite the colours.
    m_previous = m_colors;
    m_use = use;
    // Needed for either use: the cached answers depend on which entries is_static accepts, not
    // just on their colours.
    forget_nearest();
    if (use == SystemPaletteUse::Static) {
        reset_statics();
    } else {
        m_taken.fill(false);
        m_owner.fill(nullptr);
        m_reserved.fill(false);
        m_foreground = nullptr;
    }
    return previous;
}

// `from` is a cursor kept by the caller across calls, so a long palette does not rescan taken
// entries. Under Static use, a first call from 0 on an empty table returns 10 and leaves 11. Once
// full it stays at 256 and further calls fail at once.
int SystemPalette::take_free_entry(Rgb color, const PaletteObject* owner, int& from) {
    for (int i = from; i < 256; ++i) {
        size_t k = static_cast<size_t>(i);
        if (is_static(i) || m_taken[k])
            continue;
        m_taken[k] = true;
        m_owner[k] = owner;
        m_colors[k] = color;
        from = i + 1;
        return i;
    }
    from = 256;
    return -1;
}

int SystemPalette::realize(PaletteObject& palette, Realize how) {
    std::array<Rgb, 256> before = m_colors;
    if (how == Realize::Foreground) {
        // The foreground palette may have every entry the statics leave: the others lose what
        // they had and map again when they next realise.
        m_taken.fill(false);
        m_owner.fill(nullptr);
        m_reserved.fill(false);
        m_foreground = &palette;
    } else {
        // A background palette first gives up its own entries, so realising it again does not
        // claim a second set. Entries of other palettes stay untouched.
        for (size_t k = 0; k < 256; ++k) {
            if (m_owner[k] == &palette) {
                m_taken[k] = false;
                m_owner[k] = nullptr;
                m_reserved[k] = false;
            }
        }
    }

    // The lowest static entry of each colour, and the lowest entry a palette holds: a colour
    // that collapses takes a static one before a held one. Free entries are handed out from
    // the lowest up, and none is freed while this palette realises.
    auto key = [](Rgb c) { return uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b; };
    std::unordered_map<uint32_t, int> static_at, taken_at;
    // emplace keeps the first value for a key, so the ascending scan records the lowest index of
    // each colour.
    for (int k = 0; k < 256; ++k) {
        Rgb c = m_colors[static_cast<size_t>(k)];
        if (is_static(k))
            static_at.emplace(key(c), k);
        else if (m_taken[static_cast<size_t>(k)])
            taken_at.emplace(key(c), k);
    }
    int next_free = 0;

    const std::vector<PaletteEntry>& entries = palette.entries();
    std::vector<uint8_t>& mapping = palette.mapping();
    mapping.assign(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const PaletteEntry& e = entries[i];
        if (e.flags & 0x02) { // PC_EXPLICIT: the low word is a hardware index
            // Only the low byte of the index is kept, and the entry claims nothing in the hardware
            // palette.
            mapping[i] = static_cast<uint8_t>(e.red);
            continue;
        }
        Rgb rgb{e.red, e.green, e.blue};
        bool collapse = (e.flags & 0x05) == 0; // neither PC_RESERVED nor PC_NOCOLLAPSE
        int found = -1;
        if (collapse) {
            if (auto it = static_at.find(key(rgb)); it != static_at.end())
                found = it->second;
            else if (auto held = taken_at.find(key(rgb)); held != taken_at.end())
                found = held->second;
        }
        if (found < 0) {
            found = take_free_entry(rgb, &palette, next_free);
            if (found >= 0) {
                // An entry that may not collapse can duplicate a colour already held. If another
                // palette holds it at 40 and this one takes 12, later collapsing entries of that
                // colour should find 12, the lowest.
                auto [it, added] = taken_at.emplace(key(rgb), found);
                if (!added && found < it->second)
                    it->second = found;
            }
            // Only an entry that got a slot of its own is reserved; one that falls back to a
            // shared colour must not be animated.
            if (found >= 0 && (e.flags & 0x01))
                m_reserved[static_cast<size_t>(found)] = true;
        }
        // The palette is full, so the closest static or held colour stands in.
        if (found < 0)
            found = nearest_in_use(rgb);
        mapping[i] = static_cast<uint8_t>(found);
    }

    int changed = 0;
    for (size_t k = 0; k < 256; ++k)
        if (!(before[k] == m_colors[k]))
            ++changed;
    // m_previous is replaced only on a real change. Realising the same foreground palette twice
    // hands out the same slots, returns 0 and keeps the older colours.
    if (changed)
        m_previous = before;
    return changed;
}

bool SystemPalette::animate(const PaletteObject& palette, size_t first, size_t count) {
    const std::vector<PaletteEntry>& entries = palette.entries();
    const std::vector<uint8_t>& mapping = palette.mapping();
    bool changed = false;
    // The mapping may be shorter than the entries if the palette has not been realised since it
    // grew, so both sizes bound the loop.
    for (size_t i = first; i < first + count && i < entries.size() && i < mapping.size(); ++i) {
        size_t k = mapping[i];
        // The owner check matters because the mapping may be stale: another palette may have taken
        // the slot since this one was realised.
        if (!(entries[i].flags & 0x01) || !m_reserved[k] || m_owner[k] != &palette)
            continue;
        Rgb rgb{entries[i].red, entries[i].green, entries[i].blue};
        if (!(m_colors[k] == rgb)) {
            m_colors[k] = rgb;
            changed = true;
        }
    }
    return changed;
}

// Owners are bare pointers compared by address, so this has to run before the palette's memory is
// released. The colours remain in place.
void SystemPalette::forget(const PaletteObject& palette) {
    for (size_t k = 0; k < 256; ++k) {
        if (m_owner[k] == &palette) {
            m_taken[k] = false;
            m_owner[k] = nullptr;
            m_reserved[k] = false;
        }
    }
    if (m_foreground == &palette)
        m_foreground = nullptr;
}

int SystemPalette::nearest_in_use(Rgb color) const {
    // Entry 0 is static under both uses, so it is a valid starting answer; on a tie the lowest
    // index wins.
    int best = 0;
    int best_distance = std::numeric_limits<int>::max();
    for (int k = 0; k < 256; ++k) {
        if (!is_static(k) && !m_taken[static_cast<size_t>(k)])
            continue;
        int d = color_distance(m_colors[static_cast<size_t>(k)], color);
        if (d < best_distance) {
            best_distance = d;
            best = k;
        }
    }
    return best;
}

int SystemPalette::nearest_static(Rgb color) const {
    // The static colours change only with the use, so their answers are kept: a picture's
    // colour table maps again on every call that draws it.
    const uint32_t rgb = rgb_to_888(color);
    // The 32-bit product wraps and its top 10 bits pick one of 1024 slots: colour 0x000001 goes to
    // slot 632. Colours sharing a slot simply replace each other.
    const size_t slot = (rgb * 2654435761u) >> (32 - kNearestCacheBits);
    // The extra bit lets black, whose value is 0, be told from an empty slot.
    if (m_nearest_keys[slot] == (rgb | kCachedKey))
        return m_nearest_values[slot];
    int found = search_static(color);
    m_nearest_keys[slot] = rgb | kCachedKey;
    m_nearest_values[slot] = static_cast<uint8_t>(found);
    return found;
}

void SystemPalette::nearest_static(const uint32_t* rgb, uint32_t* out, size_t count) const {
    // A table differing in length or in one colour is mapped afresh; otherwise the kept answers
    // are copied out. `out` needs room for count values.
    if (m_table_rgb.size() != count || !std::equal(rgb, rgb + count, m_table_rgb.begin())) {
        m_table_rgb.assign(rgb, rgb + count);
        m_table_nearest.resize(count);
        for (size_t i = 0; i < count; ++i)
            m_table_nearest[i] = static_cast<uint32_t>(nearest_static(rgb_from_888(rgb[i])));
    }
    std::copy(m_table_nearest.begin(), m_table_nearest.end(), out);
}

int SystemPalette::search_static(Rgb color) const {
    int best = 0;
    int best_distance = std::numeric_limits<int>::max();
    for (int i = 0; i < 20; ++i) {
        int k = static_color_system_index(i);
        // With NoStatic, only entries 0 and 255 pass this test, so colours map to one of those
        // two.
        if (!is_static(k))
            continue;
        int d = color_distance(m_colors[static_cast<size_t>(k)], color);
        if (d < best_distance) {
            best_distance = d;
            best = k;
        }
    }
    return best;
}

} // namespace w16::gdi
