/*
 * Opens one face at one size with FreeType, derives its line metrics, and turns characters into
 * advances and runs of ink. open() does the fixed work; advances and glyphs are loaded when first
 * asked for and then kept. All loading goes through the face's single glyph slot and its current
 * transform, so a result must be taken out before the next load, and whoever sets the upright
 * transform must restore the turned one. For the same reason one instance cannot serve two threads
 * at once.
 */
#include "gdi/font_instance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "gdi/text_codepage.h"

namespace w16::gdi {

namespace {

// Italic is drawn by slanting the upright face.
constexpr double kItalicSlant = 0.2;

// In the font's own design units; the descent is positive below the baseline.
struct VerticalUnits {
    int ascent;
    int descent;
    int line_gap;
};

// The extent the face asks a line to give it: the Windows metrics of its OS/2 table when present.
VerticalUnits vertical_units(FT_Face face) {
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    int hhea_ascent = face->ascender, hhea_descent = -face->descender;
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        // Leading beyond the cell, as line spacing the face recommends over its own extent.
        int gap = face->height - (hhea_ascent + hhea_descent);
        // What the face's line spacing exceeds the cell by. With 900 + 250 and a height of 1200
        // the gap is 50; a Windows extent of 1170 then leaves 1200 - 1170 = 30.
        int extra = (hhea_ascent + hhea_descent + std::max(0, gap)) -
                    (os2->usWinAscent + os2->usWinDescent);
        return {os2->usWinAscent, os2->usWinDescent, std::max(0, extra)};
    }
    return {hhea_ascent, hhea_descent, std::max(0, face->height - hhea_ascent - hhea_descent)};
}

// FreeType reads from `bytes` without copying them, so they must outlive the face. FontInstance
// therefore keeps them in m_bytes.
FT_Face open_face(FT_Library library, const std::vector<uint8_t>& bytes) {
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face))
        return nullptr;
    return face;
}

} // namespace

// The key order of the engine's map. Requests that differ in one of these fields get separate
// instances, so a new parameter that affects drawing belongs in both lists.
bool FontInstance::Params::operator<(const Params& o) const {
    return std::tie(family, bold, italic, em_x_64, em_y_64, cell, escapement) <
           std::tie(o.family, o.bold, o.italic, o.em_x_64, o.em_y_64, o.cell, o.escapement);
}

// Expressed as fractions of the em, so they hold for every size. When the file or face cannot be
// had, the defaults of FaceProportions are returned.
FaceProportions face_proportions(FT_LibraryRec_* library, FaceFamily family, bool bold) {
    FaceProportions p;
    auto bytes = face_file_bytes(family, bold);
    if (!bytes)
        return p;
    FT_Face face = open_face(library, *bytes);
    if (!face)
        return p;
    VerticalUnits v = vertical_units(face);
    double em = face->units_per_EM ? face->units_per_EM : 2048;
    p.ascent = v.ascent / em;
    p.descent = v.descent / em;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->xAvgCharWidth > 0)
        p.average_width = os2->xAvgCharWidth / em;
    FT_Done_Face(face);
    return p;
}

// Returns null at the first failure; the destructor then closes whatever face was already open.
std::unique_ptr<FontInstance> FontInstance::open(FT_LibraryRec_* library, const Params& params) {
    std::unique_ptr<FontInstance> f(new FontInstance);
    f->m_params = params;
    f->m_bytes = face_file_bytes(params.family, params.bold);
    if (!f->m_bytes)
        return nullptr;
    f->m_face = open_face(library, *f->m_bytes);
    if (!f->m_face)
        return nullptr;
    FT_Face face = f->m_face;
    int em_x = std::max(64, params.em_x_64), em_y = std::max(64, params.em_y_64);
    // At 72 dpi a point is a pixel, so the 26.6 sizes count pixels directly: 1024 is an em of 16.
    if (FT_Set_Char_Size(face, em_x, em_y, 72, 72))
        return nullptr;
    double slant = params.italic ? kItalicSlant : 0;
    f->set_transform(false);

    double units = face->units_per_EM ? face->units_per_EM : 2048;
    double em_px = em_y / 64.0;
    VerticalUnits v = vertical_units(face);
    int cell = std::max(1, params.cell);
    f->m_params.cell = cell;
    // The cell is divided in the face's own proportion: 20 rows with 900 above and 300 below the
    // baseline give an ascent of 15. With an em of 16, the internal leading is the remaining 4.
    f->m_ascent = static_cast<int>(
        std::lround(cell * static_cast<double>(v.ascent) / std::max(1, v.ascent + v.descent)));
    f->m_internal_leading = std::max(0, cell - static_cast<int>(std::lround(em_px)));
    // How far the slant pushes the top of a character to the right: an ascent of 15 gives 3
    // pixels.
    f->m_overhang = static_cast<int>(std::lround(f->m_ascent * slant));
    f->m_external_leading = static_cast<int>(std::lround(v.line_gap * em_px / units));

    // Must come before load_advance('x') below, which stores its result in this table.
    f->m_advances.fill(-1);
    f->m_fixed_pitch = FT_IS_FIXED_WIDTH(face);
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // A fixed-pitch face takes the advance really used, after hinting, so the average agrees with
    // the spacing of its text. Otherwise the table's average is scaled by the horizontal em.
    if (f->m_fixed_pitch || !os2 || os2->xAvgCharWidth <= 0)
        f->m_average_width = f->load_advance('x');
    else
        f->m_average_width =
            static_cast<int>(std::lround(os2->xAvgCharWidth * (em_x / 64.0) / units));
    f->set_transform(true);

    // Underline and strikeout positions, at least one row thick and inside the cell.
    double thickness = face->underline_thickness * em_px / units;
    f->m_line_thickness = std::max(1, static_cast<int>(std::lround(thickness)));
    // FreeType gives positions below the baseline as negative; here the offset counts rows
    // downwards. The inner max keeps the upper bound from falling below 1, which std::clamp
    // requires.
    int under = static_cast<int>(std::lround(-face->underline_position * em_px / units));
    f->m_underline_offset = std::clamp(under, 1, std::max(1, f->descent() - f->m_line_thickness));
    int strike = os2 && os2->yStrikeoutPosition > 0
                     ? static_cast<int>(std::lround(os2->yStrikeoutPosition * em_px / units))
                     : f->m_ascent / 3;
    f->m_strikeout_offset = std::clamp(strike, 1, std::max(1, f->m_ascent - 1));
    return f;
}

// Closes the face while m_bytes still exists, since members go after this body. The library must
// still be open too.
FontInstance::~FontInstance() {
    if (m_face)
        FT_Done_Face(m_face);
}

// Entries are 16.16 fixed point, and escapement counts tenths of a degree. At 900 the cosine is 0
// and the sine 1, so the baseline's direction (1, 0) becomes (0, 1), straight up.
void FontInstance::set_transform(bool turned) const {
    double slant = m_params.italic ? kItalicSlant : 0;
    auto fixed = [](double v) { return static_cast<FT_Fixed>(std::lround(v * 0x10000)); };
    FT_Matrix matrix{0x10000, fixed(slant), 0, 0x10000};
    if (turned && m_params.escapement % 3600 != 0) {
        // The slant, then the turn of the baseline (font space is y-up).
        double a = m_params.escapement * M_PI / 1800, c = std::cos(a), s = std::sin(a);
        matrix = {fixed(c), fixed(c * slant - s), fixed(s), fixed(s * slant + c)};
    }
    FT_Set_Transform(m_face, &matrix, nullptr);
}

int FontInstance::load_advance(uint8_t ch) const {
    // Advances are measured along the baseline, before any turn.
    bool turns = m_params.escapement % 3600 != 0;
    if (turns)
        set_transform(false);
    // Adding 32 rounds 26.6 to the nearest pixel: 600 gives 9 and 608 gives 10. A character that
    // cannot be loaded has no width.
    int advance = load(ch, false) ? static_cast<int>((m_face->glyph->advance.x + 32) >> 6) : 0;
    if (turns)
        set_transform(true);
    m_advances[ch] = advance;
    return advance;
}

// Measured on the first call, over the characters from 0x20 up; a negative value means not yet
// measured.
int FontInstance::max_width() const {
    if (m_max_width < 0) {
        m_max_width = 0;
        for (int ch = 0x20; ch < 256; ++ch)
            m_max_width = std::max(m_max_width, advance(static_cast<uint8_t>(ch)));
    }
    return m_max_width;
}

// Leaves the result in the face's glyph slot. The monochrome target is set even when nothing is
// rendered, so advances are hinted like the bitmaps they space.
bool FontInstance::load(uint8_t ch, bool render) const {
    FT_UInt index = FT_Get_Char_Index(m_face, cp1252_to_unicode(ch));
    FT_Int32 flags = FT_LOAD_TARGET_MONO;
    if (render)
        flags |= FT_LOAD_RENDER | FT_LOAD_MONOCHROME;
    if (FT_Load_Glyph(m_face, index, flags) == 0)
        return true;
    // A glyph the hinter rejects is still drawn, unhinted.
    return FT_Load_Glyph(m_face, index, flags | FT_LOAD_NO_HINTING) == 0;
}

// Appends start and end pairs, the end exclusive, with the leftmost pixel in a byte's top bit. A
// row of 8 pixels 01110010 appends 1, 4 and 6, 7.
void append_row_runs(const uint8_t* row, int width, std::vector<uint16_t>& runs) {
    // Sixty-four pixels a step, each step's next change of ink found by counting leading bits:
    // a glyph's row costs its words and its edges, not a test per pixel.
    const size_t bytes = (static_cast<size_t>(width) + 7) / 8;
    bool ink = false;
    int start = 0;
    for (int base = 0; base < width; base += 64) {
        size_t at = static_cast<size_t>(base) / 8;
        uint64_t word = 0;
        if (at + 8 <= bytes) {
            std::memcpy(&word, row + at, 8);
            word = __builtin_bswap64(word);
        } else {
            // Fewer than eight bytes remain, so they are gathered singly and padded with zeros; a
            // whole-word copy would read past the row.
            for (size_t i = at; i < at + 8; ++i)
                word = word << 8 | (i < bytes ? row[i] : 0);
        }
        const int valid = std::min(64, width - base);
        // Bits past the width are never ink.
        if (valid < 64)
            word &= ~uint64_t{0} << (64 - valid);
        // `ink` and `start` outlive the word, so a run crossing a 64-pixel boundary stays one run.
        for (int pos = 0; pos < 64;) {
            // The bits from `pos` on that differ from the ink so far.
            uint64_t change = (ink ? ~word : word) & (~uint64_t{0} >> pos);
            // The cleared bits past the width would look like the end of the ink. Masked out, they
            // leave the run open for the code after the loop to close at `width`.
            if (valid < 64 && ink)
                change &= ~uint64_t{0} << (64 - valid);
            if (!change)
                break;
            int x = base + __builtin_clzll(change);
            if (ink) {
                runs.push_back(static_cast<uint16_t>(start));
                runs.push_back(static_cast<uint16_t>(x));
            } else {
                start = x;
            }
            ink = !ink;
            pos = x - base + 1;
        }
    }
    if (ink) {
        runs.push_back(static_cast<uint16_t>(start));
        runs.push_back(static_cast<uint16_t>(width));
    }
}

const FontInstance::Glyph& FontInstance::glyph(uint8_t ch) {
    std::optional<Glyph>& slot = m_glyphs[ch];
    if (slot)
        return *slot;
    // An empty glyph is stored first, so a failed load or a blank such as the space is remembered
    // and not tried again.
    slot = Glyph();
    if (!load(ch, true))
        return *slot;
    FT_GlyphSlot g = m_face->glyph;
    const FT_Bitmap& b = g->bitmap;
    if (b.pixel_mode != FT_PIXEL_MODE_MONO || b.width == 0 || b.rows == 0)
        return *slot;
    Glyph& out = *slot;
    out.left = g->bitmap_left;
    out.top = g->bitmap_top;
    out.width = static_cast<int>(b.width);
    out.height = static_cast<int>(b.rows);
    out.row_start.reserve(static_cast<size_t>(out.height) + 1);
    for (int y = 0; y < out.height; ++y) {
        // A negative pitch means the rows are stored bottom up; either way y = 0 is the top row.
        const uint8_t* row =
            b.pitch >= 0 ? b.buffer + y * b.pitch : b.buffer + (out.height - 1 - y) * -b.pitch;
        // Counts pairs, hence the halving. Row y owns the runs from row_start[y] up to row_start[y
        // + 1], and an empty row has both equal.
        out.row_start.push_back(static_cast<uint32_t>(out.runs.size() / 2));
        append_row_runs(row, out.width, out.runs);
    }
    // One entry beyond the last row, so that row finds its end like the others.
    out.row_start.push_back(static_cast<uint32_t>(out.runs.size() / 2));
    return out;
}

} // namespace w16::gdi
