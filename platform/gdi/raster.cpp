#include "gdi/raster.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "gdi/device_context.h"
#include "gdi/gdi_object.h"
#include "gdi/ordered_dither.h"
#include "gdi/pixel_converter.h"
#include "gdi/rop_function.h"

namespace w16::gdi {

Rect covered_rect(const BlitRect& r) {
    return Rect{r.x, r.y, r.x + r.width, r.y + r.height}.normalized();
}

BlitRect stretch_extent(BlitRect r) {
    if (r.width < 0)
        ++r.x;
    if (r.height < 0)
        ++r.y;
    return r;
}

namespace {

// Writes n values into a row buffer laid out as the destination row, from pixel x0 on.
void pack_values(PixelFormat f, uint8_t* row, int x0, int n, const uint32_t* v) {
    switch (f) {
    case PixelFormat::Mono1:
        for (int i = 0; i < n; ++i) {
            int x = x0 + i;
            uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
            if (v[i] & 1)
                row[x >> 3] |= bit;
            else
                row[x >> 3] &= static_cast<uint8_t>(~bit);
        }
        return;
    case PixelFormat::Planar4:
    case PixelFormat::Index8:
        for (int i = 0; i < n; ++i)
            row[x0 + i] = static_cast<uint8_t>(v[i]);
        return;
    case PixelFormat::Rgb16:
        for (int i = 0; i < n; ++i) {
            row[2 * (x0 + i)] = static_cast<uint8_t>(v[i]);
            row[2 * (x0 + i) + 1] = static_cast<uint8_t>(v[i] >> 8);
        }
        return;
    case PixelFormat::Rgb24:
        for (int i = 0; i < n; ++i) {
            uint8_t* p = row + 3 * (x0 + i);
            p[0] = static_cast<uint8_t>(v[i]);
            p[1] = static_cast<uint8_t>(v[i] >> 8);
            p[2] = static_cast<uint8_t>(v[i] >> 16);
        }
        return;
    }
}

// Eight source bits starting at bit `bit` of a row of `size` bytes; bits outside read as 0.
inline uint8_t read_bits8(const uint8_t* row, size_t size, int bit) {
    if (bit < 0) {
        if (bit <= -8)
            return 0;
        return static_cast<uint8_t>(row[0] >> (-bit));
    }
    size_t i = static_cast<size_t>(bit >> 3);
    int off = bit & 7;
    if (i >= size)
        return 0;
    uint8_t v = static_cast<uint8_t>(row[i] << off);
    if (off && i + 1 < size)
        v |= static_cast<uint8_t>(row[i + 1] >> (8 - off));
    return v;
}

// Copies n bits from `src` at bit sx to the bytes of `dst` that hold bits dx .. dx + n - 1,
// aligned to dx (the edge bits outside the range are filled with neighbours; callers mask).
void copy_bits(uint8_t* dst, int dx, const uint8_t* src, size_t src_size, int sx, int n) {
    int first = dx >> 3, last = (dx + n - 1) >> 3;
    for (int b = first; b <= last; ++b)
        dst[b] = read_bits8(src, src_size, sx + (b * 8 - dx));
}

// How destination columns (or rows) take source columns: dst i reads the `count(i)` source
// indices from `first(i)` on, in direction `step`. Only the indices [from, to) that can be
// drawn are mapped, so a huge extent clipped to a small surface costs what is drawn.
struct AxisMap {
    int dst_begin = 0; // destination indices [dst_begin, dst_end) have a source
    int dst_end = 0;
    int offset = 0; // the index of the first mapped entry
    std::vector<int> firsts;
    std::vector<int> counts;
    int step = 1;
    bool identity = false; // first(i) == source_origin + i, count 1
    bool single = true;    // no count above 1: nothing folded
    int source_origin = 0;

    int first(int i) const { return firsts[static_cast<size_t>(i - offset)]; }
    int count(int i) const { return counts[static_cast<size_t>(i - offset)]; }
};

enum class Combine { First, And, Or };

// `dst_len` destination pixels from `src_len` source pixels starting at `src_start`, mapped
// for the destination indices [from, to); the source has `src_size` pixels (indices outside
// it are dropped).
AxisMap map_axis(int dst_len, int from, int to, int src_start, int src_len, bool mirror,
                 Combine combine, ShrinkFold fold, int src_size) {
    AxisMap m;
    m.step = mirror ? -1 : 1;
    m.offset = from;
    m.firsts.resize(static_cast<size_t>(to - from));
    m.counts.resize(static_cast<size_t>(to - from));
    m.identity = dst_len == src_len && !mirror;
    m.source_origin = src_start;
    int begin = to, end = from;
    for (int i = from; i < to; ++i) {
        // A mirrored destination shows, from its far end, what the plain one shows: its pixel
        // i samples as pixel dst_len - 1 - i would.
        const int at = mirror ? dst_len - 1 - i : i;
        int lo, hi;
        if (dst_len == src_len) {
            lo = at;
            hi = at + 1;
        } else if (combine != Combine::First && src_len > dst_len && fold == ShrinkFold::WholeRun) {
            lo = static_cast<int>(static_cast<int64_t>(at) * src_len / dst_len);
            hi = static_cast<int>(static_cast<int64_t>(at + 1) * src_len / dst_len);
            if (hi <= lo)
                hi = lo + 1;
        } else if (combine != Combine::First && src_len > dst_len) {
            // Shrinking with a combining mode steps along the source: pixel s is folded into
            // destination pixel (s + 1) * dst_len / src_len, so each destination pixel takes
            // the run of source pixels before the one that reaches its far edge, and the
            // extent's last source pixel is never folded in (a shrink to one pixel combines
            // pixels 0 to n - 2).
            auto ceil_div = [](int64_t a, int64_t b) { return static_cast<int>((a + b - 1) / b); };
            lo = std::max(ceil_div(int64_t{at} * src_len, dst_len) - 1, 0);
            hi = ceil_div(int64_t{at + 1} * src_len, dst_len) - 1;
            if (hi <= lo)
                hi = lo + 1;
        } else {
            lo = static_cast<int>(static_cast<int64_t>(at) * src_len / dst_len);
            hi = lo + 1;
        }
        // Relative offsets lo .. hi - 1 into the source extent.
        int low = std::max(src_start + lo, 0);
        int high = std::min(src_start + hi - 1, src_size - 1);
        size_t k = static_cast<size_t>(i - from);
        if (high < low) {
            m.counts[k] = 0;
            continue;
        }
        m.firsts[k] = mirror ? high : low;
        m.counts[k] = high - low + 1;
        m.single = m.single && m.counts[k] == 1;
        begin = std::min(begin, i);
        end = i + 1;
    }
    m.dst_begin = begin < end ? begin : from;
    m.dst_end = begin < end ? end : from;
    if (m.identity)
        m.identity = m.dst_begin == from && m.dst_end == to;
    return m;
}

// The value masks of formats whose bytes hold unused bits.
void mask_unused_bits(PixelFormat f, uint8_t* row, int x0, int x1) {
    if (f == PixelFormat::Planar4) {
        for (int x = x0; x < x1; ++x)
            row[x] &= 0x0F;
    } else if (f == PixelFormat::Rgb16) {
        for (int x = x0; x < x1; ++x)
            row[2 * x + 1] &= 0x7F;
    }
}

struct BlitJob {
    Surface* dst = nullptr;
    PixelFormat format = PixelFormat::Mono1;
    Rect d; // destination pixels, normalised, within the surface
    uint8_t rop = 0;
    bool uses_src = false;
    bool uses_pat = false;
    const BlitSource* src = nullptr;
    AxisMap xmap, ymap; // destination offsets from d.left / d.top to source pixels
    Combine combine = Combine::First;
    std::optional<PixelConverter> converter;
    const RealizedBrush* brush = nullptr;
    const Surface* coverage = nullptr;
    std::optional<Point> dither_origin;
};

// How a span's source bytes are made. Each blit takes the first row of this table that fits
// it, so the common cases run their own loops and the general one serves the rest.
enum class SourcePath : uint8_t {
    Straight,   // same size and format: read in place (or bit-aligned for Mono1)
    ExpandMono, // same size, Mono1 onto an indexed format: a byte of bits at a time
    Dither,     // sampled Rgb24 onto Mono1 through the ordered dither
    Gather,     // the general case: sample, fold, convert
};

struct SourcePathRule {
    SourcePath path;
    bool (*fits)(const BlitJob&);
};

// Columns copied one for one, each destination row from one source row.
bool one_row_per_pixel(const BlitJob& j) {
    return j.xmap.identity && j.ymap.single;
}

constexpr SourcePathRule kSourcePaths[] = {
    {SourcePath::Dither, [](const BlitJob& j) { return j.dither_origin.has_value(); }},
    {SourcePath::Straight,
     [](const BlitJob& j) {
         return one_row_per_pixel(j) && j.converter->kind() == PixelConverter::Kind::Identity;
     }},
    {SourcePath::ExpandMono,
     [](const BlitJob& j) {
         return one_row_per_pixel(j) && j.src->surface->format() == PixelFormat::Mono1 &&
                j.format != PixelFormat::Mono1;
     }},
    {SourcePath::Gather, [](const BlitJob&) { return true; }},
};

SourcePath choose_source_path(const BlitJob& job) {
    for (const SourcePathRule& rule : kSourcePaths)
        if (rule.fits(job))
            return rule.path;
    return SourcePath::Gather;
}

class BlitRunner {
public:
    explicit BlitRunner(BlitJob& job) : m_job(job) {
        // Interface drawing makes many small blits: only what this one reads is allocated.
        size_t stride = job.dst->stride() + 8;
        m_src_row.assign(stride, 0);
        if (!job.uses_pat)
            m_pat_row.assign(stride, 0);
        if (job.uses_src) {
            m_values.resize(static_cast<size_t>(job.dst->width()) + 1);
            m_accum.resize(static_cast<size_t>(job.dst->width()) + 1);
            m_path = choose_source_path(job);
        }
        if (job.coverage) {
            m_saved.assign(stride, 0);
            m_covered.resize(static_cast<size_t>(job.dst->width()) + 1);
        }
    }

    void span(int y, int x0, int x1) {
        BlitJob& j = m_job;
        int n = x1 - x0;
        if (n <= 0)
            return;
        // The source bytes of the span, at the destination's positions.
        const uint8_t* src = j.uses_src ? fill_source(y, x0, x1) : nullptr;
        const uint8_t* pat = j.uses_pat ? pattern_row(y) : m_pat_row.data();
        uint8_t* row = j.dst->row(y);
        const bool mono = j.format == PixelFormat::Mono1;
        const int bpp = bytes_per_pixel(j.format);
        const size_t first_byte =
            mono ? static_cast<size_t>(x0 >> 3) : static_cast<size_t>(x0 * bpp);
        const size_t bytes = mono ? static_cast<size_t>(((x1 - 1) >> 3) + 1) - first_byte
                                  : static_cast<size_t>(n * bpp);
        if (j.coverage)
            std::memcpy(m_saved.data() + first_byte, row + first_byte, bytes);
        if (mono) {
            uint8_t first = row[first_byte], last = row[first_byte + bytes - 1];
            apply_rop(j.rop, row + first_byte, src ? src : m_src_row.data() + first_byte,
                      pat + first_byte, bytes);
            uint8_t head = static_cast<uint8_t>(0xFF >> (x0 & 7));
            uint8_t tail = static_cast<uint8_t>(0xFF << (7 - ((x1 - 1) & 7)));
            size_t b0 = first_byte, b1 = first_byte + bytes - 1;
            if (bytes == 1) {
                uint8_t m = head & tail;
                row[b0] = static_cast<uint8_t>((first & ~m) | (row[b0] & m));
            } else {
                row[b0] = static_cast<uint8_t>((first & ~head) | (row[b0] & head));
                row[b1] = static_cast<uint8_t>((last & ~tail) | (row[b1] & tail));
            }
        } else {
            apply_rop(j.rop, row + first_byte, src ? src : m_src_row.data() + first_byte,
                      pat + first_byte, bytes);
            // Inputs never hold the unused bits, so the result has them only when the function
            // is true for three zero inputs.
            if (j.rop & 1)
                mask_unused_bits(j.format, row, x0, x1);
        }
        if (j.coverage)
            restore_uncovered(y, x0, x1, row);
    }

private:
    // Reads `count` source values of row `sy` at the positions the column map gives for the
    // destination pixels [x0, x1), folding each pixel's run; one loop per source format.
    template <PixelFormat F> void gather_row_as(int sy, int x0, int x1, uint32_t* out) {
        const BlitJob& j = m_job;
        const uint8_t* srow = j.src->surface->row(sy);
        if (j.xmap.identity) {
            int sx = j.xmap.source_origin + (x0 - j.d.left);
            for (int x = x0; x < x1; ++x)
                out[x - x0] = read_pixel(F, srow, sx + (x - x0));
            return;
        }
        const int* firsts = j.xmap.firsts.data() + (x0 - j.d.left - j.xmap.offset);
        const int* counts = j.xmap.counts.data() + (x0 - j.d.left - j.xmap.offset);
        const int n = x1 - x0;
        if (j.combine == Combine::First) {
            for (int i = 0; i < n; ++i)
                out[i] = read_pixel(F, srow, firsts[i]);
            return;
        }
        const bool and_mode = j.combine == Combine::And;
        for (int i = 0; i < n; ++i) {
            int sx = firsts[i];
            uint32_t v = read_pixel(F, srow, sx);
            for (int k = 1; k < counts[i]; ++k) {
                uint32_t w = read_pixel(F, srow, sx + k * j.xmap.step);
                v = and_mode ? (v & w) : (v | w);
            }
            out[i] = v;
        }
    }

    void gather_row(int sy, int x0, int x1, uint32_t* out) {
        switch (m_job.src->surface->format()) {
        case PixelFormat::Mono1:
            return gather_row_as<PixelFormat::Mono1>(sy, x0, x1, out);
        case PixelFormat::Planar4:
            return gather_row_as<PixelFormat::Planar4>(sy, x0, x1, out);
        case PixelFormat::Index8:
            return gather_row_as<PixelFormat::Index8>(sy, x0, x1, out);
        case PixelFormat::Rgb16:
            return gather_row_as<PixelFormat::Rgb16>(sy, x0, x1, out);
        case PixelFormat::Rgb24:
            return gather_row_as<PixelFormat::Rgb24>(sy, x0, x1, out);
        }
    }

    // The span's source values, every source row a destination row stands for folded together.
    void gather_rows(int y, int x0, int x1, uint32_t* v) {
        const BlitJob& j = m_job;
        int yi = y - j.d.top;
        int sy = j.ymap.first(yi);
        int rows = j.ymap.count(yi);
        int n = x1 - x0;
        gather_row(sy, x0, x1, v);
        for (int k = 1; k < rows; ++k) {
            gather_row(sy + k * j.ymap.step, x0, x1, m_accum.data());
            for (int i = 0; i < n; ++i)
                v[i] = j.combine == Combine::And ? (v[i] & m_accum[static_cast<size_t>(i)])
                                                 : (v[i] | m_accum[static_cast<size_t>(i)]);
        }
    }

    // Whether the span [x0, x1) of row y samples what the last gathered span did: enlarging
    // stretches repeat each source row over several destination rows.
    bool same_as_last(int y, int x0, int x1) {
        const BlitJob& j = m_job;
        int yi = y - j.d.top;
        int sy = j.ymap.first(yi), rows = j.ymap.count(yi);
        bool same = m_last.valid && m_last.sy == sy && m_last.rows == rows && m_last.x0 == x0 &&
                    m_last.x1 == x1;
        m_last = {true, sy, rows, x0, x1};
        return same;
    }

    // Returns the source bytes for the span: the first byte of pixel x0 (for Mono1, of the
    // byte holding it), read in place when no conversion is needed.
    const uint8_t* fill_source(int y, int x0, int x1) {
        BlitJob& j = m_job;
        const Surface& s = *j.src->surface;
        const int n = x1 - x0;
        const uint8_t* at_x0 =
            m_src_row.data() +
            (j.format == PixelFormat::Mono1 ? x0 >> 3 : x0 * bytes_per_pixel(j.format));
        switch (m_path) {
        case SourcePath::Straight: {
            int sy = j.ymap.first(y - j.d.top);
            int sx = j.xmap.source_origin + (x0 - j.d.left);
            if (j.format == PixelFormat::Mono1) {
                copy_bits(m_src_row.data(), x0, s.row(sy), s.stride(), sx, n);
                return at_x0;
            }
            return s.row(sy) + sx * bytes_per_pixel(j.format);
        }
        case SourcePath::ExpandMono:
            expand_mono(s.row(j.ymap.first(y - j.d.top)), j.xmap.source_origin + (x0 - j.d.left),
                        x0, n);
            return at_x0;
        case SourcePath::Dither:
            dither_span(y, x0, x1);
            return at_x0;
        case SourcePath::Gather:
            break;
        }
        // The converted bytes of the last span are still in place when this one repeats it.
        if (same_as_last(y, x0, x1))
            return at_x0;
        uint32_t* v = m_values.data();
        gather_rows(y, x0, x1, v);
        j.converter->convert(v, n);
        pack_values(j.format, m_src_row.data(), x0, n, v);
        return at_x0;
    }

    // Colours onto a monochrome page: each destination pixel's colour becomes the share of
    // white dots its intensity asks for. The levels of a span are kept while destination rows
    // repeat it; only the thresholds change from row to row, eight pixels a byte.
    void dither_span(int y, int x0, int x1) {
        const int n = x1 - x0;
        if (!same_as_last(y, x0, x1)) {
            const BlitJob& j = m_job;
            m_levels.resize(static_cast<size_t>(n) + 8);
            const int yi = y - j.d.top;
            if (j.ymap.count(yi) == 1 && j.xmap.single) {
                // Nothing folds: the levels of the source row once, then sampled, since a page
                // usually enlarges the picture.
                const Surface& s = *j.src->surface;
                const uint8_t* srow = s.row(j.ymap.first(yi));
                m_row_levels.resize(static_cast<size_t>(s.width()));
                for (int x = 0; x < s.width(); ++x)
                    m_row_levels[static_cast<size_t>(x)] = static_cast<uint8_t>(
                        dither_level(colour_intensity(read_pixel(PixelFormat::Rgb24, srow, x))));
                const int xi = x0 - j.d.left;
                const uint8_t* from = m_row_levels.data();
                uint8_t* to = m_levels.data();
                if (j.xmap.identity) {
                    std::memcpy(to, from + j.xmap.source_origin + xi, static_cast<size_t>(n));
                } else {
                    const int* firsts = j.xmap.firsts.data() + (xi - j.xmap.offset);
                    for (int i = 0; i < n; ++i)
                        to[i] = from[firsts[i]];
                }
            } else {
                uint32_t* v = m_values.data();
                gather_rows(y, x0, x1, v);
                for (int i = 0; i < n; ++i)
                    m_levels[static_cast<size_t>(i)] =
                        static_cast<uint8_t>(dither_level(colour_intensity(v[i])));
            }
        }
        const Point origin = *m_job.dither_origin;
        const uint8_t* thresholds = kDitherMatrix[(y - origin.y) & 7];
        const int phase = x0 - origin.x;
        uint8_t* out = m_src_row.data();
        const uint8_t* level = m_levels.data();
        int i = 0;
        // The leading pixels up to a byte boundary, then whole bytes, then the tail.
        for (; i < n && ((x0 + i) & 7); ++i)
            write_pixel(PixelFormat::Mono1, out, x0 + i,
                        level[i] > thresholds[(phase + i) & 7] ? 1 : 0);
        if (std::endian::native == std::endian::little && i + 8 <= n) {
            // Eight comparisons at once: every byte of a whole byte's pixels starts at the same
            // phase, so one word of thresholds (each plus one) serves the row. A level and a
            // threshold are at most 64, so (level | 0x80) - (threshold + 1) keeps its top bit
            // exactly when the level is above the threshold, and never borrows from the next
            // byte; the multiply gathers the eight top bits, first pixel highest.
            uint8_t next[8];
            for (int b = 0; b < 8; ++b)
                next[b] = static_cast<uint8_t>(thresholds[(phase + i + b) & 7] + 1);
            uint64_t above;
            std::memcpy(&above, next, 8);
            for (; i + 8 <= n; i += 8) {
                uint64_t levels;
                std::memcpy(&levels, level + i, 8);
                uint64_t white = ((levels | 0x8080808080808080ull) - above) & 0x8080808080808080ull;
                out[(x0 + i) >> 3] =
                    static_cast<uint8_t>(((white >> 7) * 0x8040201008040201ull) >> 56);
            }
        }
        for (; i < n; ++i)
            write_pixel(PixelFormat::Mono1, out, x0 + i,
                        level[i] > thresholds[(phase + i) & 7] ? 1 : 0);
    }

    // Puts back the destination pixels of the span that no covered source pixel stands for.
    void restore_uncovered(int y, int x0, int x1, uint8_t* row) {
        const BlitJob& j = m_job;
        const Surface& cover = *j.coverage;
        const int n = x1 - x0;
        int yi = y - j.d.top;
        int sy = j.ymap.first(yi), rows = j.ymap.count(yi);
        uint8_t* covered = m_covered.data();
        std::fill(covered, covered + n, uint8_t{0});
        for (int k = 0; k < rows; ++k) {
            const uint8_t* crow = cover.row(sy + k * j.ymap.step);
            for (int i = 0; i < n; ++i) {
                int xi = x0 + i - j.d.left;
                int sx = j.xmap.first(xi), count = j.xmap.count(xi);
                for (int c = 0; c < count && !covered[i]; ++c)
                    covered[i] = static_cast<uint8_t>(
                        read_pixel(PixelFormat::Mono1, crow, sx + c * j.xmap.step));
            }
        }
        for (int i = 0; i < n; ++i)
            if (!covered[i])
                write_pixel(j.format, row, x0 + i, read_pixel(j.format, m_saved.data(), x0 + i));
    }

    // Monochrome to colour, the label and icon case: each bit picks one of two values.
    void expand_mono(const uint8_t* srow, int sx, int x0, int n) {
        const uint32_t* table = m_job.converter->table();
        uint8_t* out = m_src_row.data();
        switch (m_job.format) {
        case PixelFormat::Planar4:
        case PixelFormat::Index8: {
            // Eight pixels at a time from a table of what each source byte becomes.
            if (m_expand.empty()) {
                m_expand.resize(256 * 8);
                for (int b = 0; b < 256; ++b)
                    for (int k = 0; k < 8; ++k)
                        m_expand[static_cast<size_t>(b * 8 + k)] =
                            static_cast<uint8_t>(table[(b >> (7 - k)) & 1]);
            }
            size_t size = m_job.src->surface->stride();
            const uint8_t* lut = m_expand.data();
            int i = 0;
            if ((sx & 7) == 0) {
                const uint8_t* src = srow + (sx >> 3);
                for (; i + 8 <= n; i += 8)
                    std::memcpy(out + x0 + i, lut + static_cast<size_t>(src[i >> 3]) * 8, 8);
            }
            for (; i < n; i += 8) {
                uint8_t b = read_bits8(srow, size, sx + i);
                std::memcpy(out + x0 + i, lut + static_cast<size_t>(b) * 8,
                            static_cast<size_t>(std::min(8, n - i)));
            }
            return;
        }
        default: {
            uint32_t* vals = m_values.data();
            for (int i = 0; i < n; ++i)
                vals[i] = table[read_pixel(PixelFormat::Mono1, srow, sx + i)];
            pack_values(m_job.format, out, x0, n, vals);
            return;
        }
        }
    }

    // The pattern rows are made once per blit across the whole surface width, so a span
    // reads them in place.
    // A pattern row is made once per blit over the columns the blit covers, and a brush of one
    // colour makes one row for all eight; a span reads them in place.
    const uint8_t* pattern_row(int y) {
        const RealizedBrush& b = *m_job.brush;
        if (m_pattern_uniform < 0)
            m_pattern_uniform = std::all_of(b.pixels.begin(), b.pixels.end(),
                                            [&](uint32_t v) { return v == b.pixels[0]; });
        size_t index = m_pattern_uniform ? 0 : static_cast<size_t>((y - b.origin.y) & 7);
        std::vector<uint8_t>& row = m_pat_rows[index];
        if (row.empty()) {
            int from = std::max(m_job.d.left, 0), to = std::min(m_job.d.right, m_job.dst->width());
            if (m_job.format == PixelFormat::Mono1)
                from &= ~7;
            row.assign(m_job.dst->stride() + 8, 0);
            std::vector<uint32_t> v(static_cast<size_t>(std::max(to - from, 0)));
            for (int x = from; x < to; ++x)
                v[static_cast<size_t>(x - from)] = b.at(x, y);
            pack_values(m_job.format, row.data(), from, to - from, v.data());
        }
        return row.data();
    }

    struct LastSpan {
        bool valid = false;
        int sy = 0, rows = 0, x0 = 0, x1 = 0;
    };

    BlitJob& m_job;
    SourcePath m_path = SourcePath::Gather;
    std::vector<uint8_t> m_src_row;
    std::vector<uint8_t> m_pat_row; // zeros, for functions without a pattern
    std::array<std::vector<uint8_t>, 8> m_pat_rows;
    int m_pattern_uniform = -1; // unknown, then whether every cell pixel is the same
    std::vector<uint8_t> m_expand;
    std::vector<uint32_t> m_values;
    std::vector<uint32_t> m_accum;
    std::vector<uint8_t> m_levels;
    std::vector<uint8_t> m_row_levels;
    std::vector<uint8_t> m_saved;
    std::vector<uint8_t> m_covered;
    LastSpan m_last;
};

// Runs a blit whose destination is `dst_rect` (signed, surface pixels) over the DC's clip.
bool run_blit(DeviceContext& dc, const BlitRect& dst_rect, const BlitSource* src,
              const BlitRect* src_rect, uint8_t rop, const BlitOptions& options = {}) {
    Surface* surface = dc.surface();
    if (!surface)
        return false;
    BlitJob job;
    job.dst = surface;
    job.format = surface->format();
    job.rop = rop;
    job.uses_src = rop3_uses_source(rop) && src && src->surface;
    job.uses_pat = rop3_uses_pattern(rop);

    RealizedBrush brush;
    if (job.uses_pat) {
        brush = realize_brush(dc, dc.brush());
        // A hollow brush paints nothing where the operation needs a pattern.
        if (brush.null)
            return true;
        job.brush = &brush;
    }

    Rect d = covered_rect(dst_rect);
    job.d = d;
    // The destination pixels that may change: inside the clip, and (below) with a source.
    Rect drawn = d.intersected(dc.clip().bounds());
    if (drawn.empty())
        return true;

    std::optional<Surface> copy;
    BlitSource source;
    if (job.uses_src) {
        source = *src;
        Rect s = covered_rect(*src_rect);
        if (s.empty())
            return true;
        // A source overlapping its destination on the same surface is read from a copy.
        if (source.surface == surface && !s.intersected(d).empty()) {
            copy = *surface;
            source.surface = &*copy;
        }
        bool mirror_x = (dst_rect.width < 0) != (src_rect->width < 0);
        bool mirror_y = (dst_rect.height < 0) != (src_rect->height < 0);
        StretchMode mode = static_cast<StretchMode>(dc.state().stretch_mode);
        job.combine = mode == StretchMode::BlackOnWhite   ? Combine::And
                      : mode == StretchMode::WhiteOnBlack ? Combine::Or
                                                          : Combine::First;
        // The maps are indexed from the destination's corner; pixels whose source lies
        // outside the source surface are left alone.
        job.xmap = map_axis(d.width(), drawn.left - d.left, drawn.right - d.left, s.left, s.width(),
                            mirror_x, job.combine, options.fold, source.surface->width());
        job.ymap = map_axis(d.height(), drawn.top - d.top, drawn.bottom - d.top, s.top, s.height(),
                            mirror_y, job.combine, options.fold, source.surface->height());
        job.src = &source;
        job.converter.emplace(source, dc);
        job.coverage = options.coverage;
        if (options.dither_origin && source.surface->format() == PixelFormat::Rgb24 &&
            job.format == PixelFormat::Mono1)
            job.dither_origin = options.dither_origin;
        drawn = Rect{d.left + job.xmap.dst_begin, d.top + job.ymap.dst_begin,
                     d.left + job.xmap.dst_end, d.top + job.ymap.dst_end};
        if (drawn.empty())
            return true;
    }

    BlitRunner runner(job);
    for (const Rect& clip : dc.clip().rects()) {
        Rect r = clip.intersected(drawn);
        for (int y = r.top; y < r.bottom; ++y)
            runner.span(y, r.left, r.right);
    }
    return true;
}

BlitRect to_surface_rect(const DeviceContext& dc, const BlitRect& logical) {
    Point a = dc.to_surface({logical.x, logical.y});
    Point b = dc.to_surface({logical.x + logical.width, logical.y + logical.height});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

BlitSource source_of(const DeviceContext& src) {
    BlitSource s;
    s.surface = src.surface();
    s.colors = src.colors();
    s.background_pixel = src.map_color(src.state().bk_color);
    return s;
}

enum class SourceRect { Logical, InSurface };

// A blit from `src` (may be null when the operation reads no source) onto `d`, surface pixels
// of `dst`; `s` is in the source's logical coordinates unless it says otherwise.
bool blit_between(DeviceContext& dst, const BlitRect& d, DeviceContext* src, const BlitRect& s,
                  uint32_t rop, SourceRect space = SourceRect::Logical) {
    uint8_t f = rop3_function(rop);
    if (!rop3_uses_source(f))
        return run_blit(dst, d, nullptr, nullptr, f);
    if (!src || !src->surface())
        return false;
    BlitSource source = source_of(*src);
    BlitRect in_surface = space == SourceRect::Logical ? to_surface_rect(*src, s) : s;
    return run_blit(dst, d, &source, &in_surface, f);
}

} // namespace

RealizedBrush realize_brush(const DeviceContext& dc, const BrushObject* brush) {
    RealizedBrush r;
    if (!brush || brush->style() == BrushStyle::Null)
        return r;
    r.null = false;
    const Point org = dc.state().brush_org;
    r.origin = {dc.origin().x + org.x, dc.origin().y + org.y};
    // A monochrome printer shows a colour as the share of white dots its intensity asks for,
    // the dither of its pictures, phased on device pixels so that the two textures meet.
    const bool dither = dc.dither_to_mono() && dc.format() == PixelFormat::Mono1;
    auto dithered = [&](Rgb colour, int x, int y) -> uint32_t {
        return dither_white(colour_intensity(rgb_to_888(colour)), x + org.x, y + org.y) ? 1 : 0;
    };
    switch (brush->style()) {
    case BrushStyle::Solid:
        if (!dither) {
            r.pixels.fill(dc.map_color(brush->color()));
            break;
        }
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                r.pixels[static_cast<size_t>(y * 8 + x)] =
                    dithered(dc.resolve(brush->color()), x, y);
        break;
    case BrushStyle::Hatched: {
        uint32_t line = dc.map_color(brush->color());
        uint32_t gap = dc.map_color(dc.state().bk_color);
        r.hatched = true;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = BrushObject::hatch_bit(brush->hatch(), x, y);
                r.line[static_cast<size_t>(y * 8 + x)] = on;
                r.pixels[static_cast<size_t>(y * 8 + x)] = on ? line : gap;
            }
        break;
    }
    case BrushStyle::Pattern: {
        const Surface& p = brush->pattern_surface();
        PixelFormat df = dc.format();
        PixelFormat sf = p.format();
        uint32_t text = dc.map_color(dc.state().text_color);
        uint32_t bk = dc.map_color(dc.state().bk_color);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint32_t v = p.get(x, y);
                uint32_t out;
                // A device bitmap of the destination's format holds its pixel values as
                // they are (on a palette device: system palette indices).
                if (sf == df)
                    out = v;
                else if (sf == PixelFormat::Mono1)
                    out = v ? bk : text;
                else if (dither)
                    out = dithered(pixel_to_rgb(sf, brush->pattern_colors(), v), x, y);
                else
                    out =
                        rgb_to_pixel(df, dc.colors(), pixel_to_rgb(sf, brush->pattern_colors(), v));
                r.pixels[static_cast<size_t>(y * 8 + x)] = out;
            }
        break;
    }
    case BrushStyle::Null:
        break;
    }
    return r;
}

bool pat_blt(DeviceContext& dst, const BlitRect& logical, uint32_t rop) {
    uint8_t f = rop3_function(rop);
    if (rop3_uses_source(f))
        return false;
    return run_blit(dst, to_surface_rect(dst, logical), nullptr, nullptr, f);
}

bool bit_blt(DeviceContext& dst, const BlitRect& logical, DeviceContext* src, Point src_logical,
             uint32_t rop) {
    return blit_between(dst, to_surface_rect(dst, logical), src,
                        {src_logical.x, src_logical.y, logical.width, logical.height}, rop);
}

bool stretch_blt(DeviceContext& dst, const BlitRect& logical, DeviceContext* src,
                 const BlitRect& src_logical, uint32_t rop) {
    BlitRect s = src ? stretch_extent(to_surface_rect(*src, src_logical)) : src_logical;
    return blit_between(dst, stretch_extent(to_surface_rect(dst, logical)), src, s, rop,
                        SourceRect::InSurface);
}

bool blit_image(DeviceContext& dst, const BlitRect& dst_rect, const BlitSource& src,
                const BlitRect& src_rect, uint32_t rop, const BlitOptions& options) {
    uint8_t f = rop3_function(rop);
    if (rop3_uses_source(f) && !src.surface)
        return false;
    return run_blit(dst, dst_rect, &src, &src_rect, f, options);
}

} // namespace w16::gdi
