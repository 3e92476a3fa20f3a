#include "gdi/system_palette.h"

#include <limits>

#include "gdi/gdi_object.h"

namespace w16::gdi {

SystemPalette::SystemPalette() {
    reset_statics();
    m_previous = m_colors;
}

void SystemPalette::reset_statics() {
    for (int i = 0; i < 20; ++i)
        m_colors[static_cast<size_t>(static_color_system_index(i))] =
            kStaticColors[static_cast<size_t>(i)];
    m_taken.fill(false);
    m_owner.fill(nullptr);
    m_reserved.fill(false);
    m_foreground = nullptr;
}

bool SystemPalette::is_static(int index) const {
    if (m_use == SystemPaletteUse::NoStatic)
        return index == 0 || index == 255;
    return index < 10 || index >= 246;
}

SystemPaletteUse SystemPalette::set_use(SystemPaletteUse use) {
    SystemPaletteUse previous = m_use;
    m_previous = m_colors;
    m_use = use;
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

int SystemPalette::take_free_entry(Rgb color, const PaletteObject* owner) {
    for (int i = 0; i < 256; ++i) {
        size_t k = static_cast<size_t>(i);
        if (is_static(i) || m_taken[k])
            continue;
        m_taken[k] = true;
        m_owner[k] = owner;
        m_colors[k] = color;
        return i;
    }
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
        for (size_t k = 0; k < 256; ++k) {
            if (m_owner[k] == &palette) {
                m_taken[k] = false;
                m_owner[k] = nullptr;
                m_reserved[k] = false;
            }
        }
    }

    const std::vector<PaletteEntry>& entries = palette.entries();
    std::vector<uint8_t>& mapping = palette.mapping();
    mapping.assign(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const PaletteEntry& e = entries[i];
        if (e.flags & 0x02) { // PC_EXPLICIT: the low word is a hardware index
            mapping[i] = static_cast<uint8_t>(e.red);
            continue;
        }
        Rgb rgb{e.red, e.green, e.blue};
        bool collapse = (e.flags & 0x05) == 0; // neither PC_RESERVED nor PC_NOCOLLAPSE
        int found = -1;
        if (collapse) {
            for (int k = 0; k < 256 && found < 0; ++k)
                if (is_static(k) && m_colors[static_cast<size_t>(k)] == rgb)
                    found = k;
            for (int k = 0; k < 256 && found < 0; ++k)
                if (m_taken[static_cast<size_t>(k)] && m_colors[static_cast<size_t>(k)] == rgb)
                    found = k;
        }
        if (found < 0) {
            found = take_free_entry(rgb, &palette);
            if (found >= 0 && (e.flags & 0x01))
                m_reserved[static_cast<size_t>(found)] = true;
        }
        if (found < 0)
            found = nearest_in_use(rgb);
        mapping[i] = static_cast<uint8_t>(found);
    }

    int changed = 0;
    for (size_t k = 0; k < 256; ++k)
        if (!(before[k] == m_colors[k]))
            ++changed;
    if (changed)
        m_previous = before;
    return changed;
}

bool SystemPalette::animate(const PaletteObject& palette, size_t first, size_t count) {
    const std::vector<PaletteEntry>& entries = palette.entries();
    const std::vector<uint8_t>& mapping = palette.mapping();
    bool changed = false;
    for (size_t i = first; i < first + count && i < entries.size() && i < mapping.size(); ++i) {
        size_t k = mapping[i];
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
    int best = 0;
    int best_distance = std::numeric_limits<int>::max();
    for (int i = 0; i < 20; ++i) {
        int k = static_color_system_index(i);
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
