// The hardware palette of a 256-colour display: 256 entries, of which the static colours are
// fixed (20 with SYSPAL_STATIC, black and white with SYSPAL_NOSTATIC) and the rest are handed to
// logical palettes as they are realised. The foreground palette may take every free entry;
// a background palette takes only entries the others left free, and maps the rest to the
// nearest colour already there.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "gdi/color.h"

namespace w16::gdi {

class PaletteObject;

// The API's SYSPAL_ values.
enum class SystemPaletteUse : uint16_t { Error = 0, Static = 1, NoStatic = 2 };

class SystemPalette {
public:
    SystemPalette();

    std::span<const Rgb> colors() const { return m_colors; }
    // Whether an entry is a static colour under the current use.
    bool is_static(int index) const {
        if (m_use == SystemPaletteUse::NoStatic)
            return index == 0 || index == 255;
        return index < 10 || index >= 246;
    }

    SystemPaletteUse use() const { return m_use; }
    // Returns the previous use. The non-static entries are freed.
    SystemPaletteUse set_use(SystemPaletteUse use);

    enum class Realize { Foreground, Background };
    // Maps every entry of `palette` to a system index (stored in its mapping) and returns the
    // number of system entries whose colour changed.
    int realize(PaletteObject& palette, Realize how);
    // AnimatePalette: the entries of `palette` marked PC_RESERVED that own a system entry give
    // it their new colour. Returns whether the hardware changed.
    bool animate(const PaletteObject& palette, size_t first, size_t count);

    // A palette being deleted gives back the entries it holds.
    void forget(const PaletteObject& palette);

    // The nearest static colour's system index (what a plain RGB maps to).
    int nearest_static(Rgb color) const;
    // nearest_static of each of `count` colours 0xRRGGBB. The last table asked is kept whole: a
    // picture drawn again maps the same colour table again, on every call that draws it.
    void nearest_static(const uint32_t* rgb, uint32_t* out, size_t count) const;
    // The nearest entry that is static or held by a palette (free entries may change).
    int nearest_in_use(Rgb color) const;
    // The colours as they were before the last change that UpdateColors can repair.
    std::span<const Rgb> previous_colors() const { return m_previous; }
    void remember_colors() { m_previous = m_colors; }

private:
    static constexpr int kNearestCacheBits = 10;
    static constexpr uint32_t kCachedKey = 0x01000000;

    void reset_statics();
    // Forgets nearest_static's answers, when the static colours change.
    void forget_nearest();
    int search_static(Rgb color) const;
    // The lowest free entry from `from` on, given `color` and `owner`; `from` moves past it.
    int take_free_entry(Rgb color, const PaletteObject* owner, int& from);

    std::array<Rgb, 256> m_colors{};
    std::array<Rgb, 256> m_previous{};
    // Which entries a palette has taken since the foreground palette last changed.
    std::array<bool, 256> m_taken{};
    std::array<const PaletteObject*, 256> m_owner{};
    // The entries that PC_RESERVED entries own (AnimatePalette may change them).
    std::array<bool, 256> m_reserved{};
    SystemPaletteUse m_use = SystemPaletteUse::Static;
    const PaletteObject* m_foreground = nullptr;
    // nearest_static's answers by colour: a key is the colour with kCachedKey set.
    mutable std::array<uint32_t, size_t{1} << kNearestCacheBits> m_nearest_keys{};
    mutable std::array<uint8_t, size_t{1} << kNearestCacheBits> m_nearest_values{};
    // The last table nearest_static mapped whole, and its answers.
    mutable std::vector<uint32_t> m_table_rgb;
    mutable std::vector<uint32_t> m_table_nearest;
};

} // namespace w16::gdi
