// One face at one size on one device resolution: its metrics in device pixels, the advance of
// every character of the code page, and its glyphs as one-bit bitmaps, rendered without
// anti-aliasing on first use and kept. Made and owned by the session's FontEngine.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "gdi/font_face.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace w16::gdi {

class FontInstance {
public:
    struct Params {
        FaceFamily family = FaceFamily::Sans;
        bool bold = false;
        bool italic = false;
        // The em square in device pixels, in 1/64 pixel, across and down.
        int em_x_64 = 0;
        int em_y_64 = 0;
        // The character cell's height in rows (ascent plus descent).
        int cell = 0;
        // The baseline's angle in tenths of a degree, counterclockwise, 0 to 3599.
        int escapement = 0;
        bool operator<(const Params& o) const;
    };

    // A glyph's pixels as runs of set pixels, rows top first: row y's runs are the pairs
    // runs[2k], runs[2k + 1] (first column, column past the last) for k from row_start[y] to
    // row_start[y + 1]. Drawing paints runs, never tests a bit. `left` is the offset of the
    // first column from the pen position, `top` the height of the first row above the baseline.
    struct Glyph {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        std::vector<uint16_t> runs;
        std::vector<uint32_t> row_start; // height + 1 entries, empty for a glyph without rows
    };

    // Null when the face's file cannot be read or opened.
    static std::unique_ptr<FontInstance> open(FT_LibraryRec_* library, const Params& params);
    ~FontInstance();
    FontInstance(const FontInstance&) = delete;
    FontInstance& operator=(const FontInstance&) = delete;

    const Params& params() const { return m_params; }
    int height() const { return m_params.cell; }
    int ascent() const { return m_ascent; }
    int descent() const { return m_params.cell - m_ascent; }
    int internal_leading() const { return m_internal_leading; }
    int external_leading() const { return m_external_leading; }
    int average_width() const { return m_average_width; }
    // The widest advance from the space on: every advance is loaded for it.
    int max_width() const;
    bool fixed_pitch() const { return m_fixed_pitch; }
    // What a slanted (italic) face's top reaches past the last advance: every string's extent
    // includes it once.
    int overhang() const { return m_overhang; }

    int advance(uint8_t ch) const {
        return m_advances[ch] >= 0 ? m_advances[ch] : load_advance(ch);
    }
    const Glyph& glyph(uint8_t ch);

    // Rows below the baseline where the underline starts, and above it for the strikeout line;
    // both lines are `line_thickness` rows.
    int underline_offset() const { return m_underline_offset; }
    int strikeout_offset() const { return m_strikeout_offset; }
    int line_thickness() const { return m_line_thickness; }

private:
    FontInstance() = default;
    bool load(uint8_t ch, bool render) const;
    // The advance of `ch`, loaded and kept.
    int load_advance(uint8_t ch) const;
    // Glyphs are loaded upright, or turned along the baseline (escapement) for drawing.
    void set_transform(bool turned) const;

    Params m_params;
    std::shared_ptr<const std::vector<uint8_t>> m_bytes;
    FT_FaceRec_* m_face = nullptr;
    int m_ascent = 0;
    int m_internal_leading = 0;
    int m_external_leading = 0;
    int m_average_width = 0;
    mutable int m_max_width = -1; // -1 until asked
    bool m_fixed_pitch = false;
    int m_overhang = 0;
    int m_underline_offset = 1;
    int m_strikeout_offset = 1;
    int m_line_thickness = 1;
    // Advances are loaded as characters are first measured or drawn: a font that a metafile
    // asks for at one size for a few words loads those characters, not all 256 (-1: not yet).
    mutable std::array<int, 256> m_advances{};
    std::array<std::optional<Glyph>, 256> m_glyphs;
};

// A face's extent as fractions of its em: above and below the baseline, and its average
// character width.
struct FaceProportions {
    double ascent = 0.93;
    double descent = 0.24;
    double average_width = 0.5;
};
FaceProportions face_proportions(FT_LibraryRec_* library, FaceFamily family, bool bold);

// Appends the runs of set pixels of one row of a one-bit bitmap, `width` pixels from the most
// significant bit of `row` on, as pairs (first column, column past the last) to `runs`.
void append_row_runs(const uint8_t* row, int width, std::vector<uint16_t>& runs);

} // namespace w16::gdi
