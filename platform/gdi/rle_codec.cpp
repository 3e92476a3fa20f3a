#include "gdi/rle_codec.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace w16::gdi {

namespace {

constexpr int kMaxRun = 255;

// Emits spans of one row, cut at the row's end.
class RowWriter {
public:
    RowWriter(RleSpanSink& sink, int width, RleDecodeStatus& status)
        : m_sink(sink), m_width(width), m_status(status) {}

    void emit(int row, int x, const uint8_t* indices, int count) {
        if (x >= m_width) {
            m_status.clipped = true;
            return;
        }
        if (x + count > m_width) {
            count = m_width - x;
            m_status.clipped = true;
        }
        if (count > 0)
            m_sink.span(row, x, indices, count);
    }

private:
    RleSpanSink& m_sink;
    int m_width;
    RleDecodeStatus& m_status;
};

} // namespace

RleDecodeStatus rle_decode(RleDepth depth, std::span<const uint8_t> data, int width, int height,
                           RleSpanSink& sink) {
    RleDecodeStatus status;
    RowWriter writer(sink, width, status);
    const uint8_t* p = data.data();
    size_t left = data.size();
    int x = 0;
    int y = 0;
    uint8_t run[kMaxRun + 1];
    if (height > 0)
        status.rows_reached = 1;
    while (y < height) {
        if (left < 2) {
            status.truncated = left != 0 || !status.end_of_bitmap;
            break;
        }
        uint8_t count = p[0];
        uint8_t value = p[1];
        p += 2;
        left -= 2;
        if (count > 0) {
            if (depth == RleDepth::Rle8) {
                std::fill_n(run, count, value);
            } else {
                uint8_t hi = value >> 4, lo = value & 0x0F;
                for (int i = 0; i < count; ++i)
                    run[i] = i & 1 ? lo : hi;
            }
            writer.emit(y, x, run, count);
            x = std::min(x + count, width); // past the row nothing more is drawn
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
            if (y < height)
                status.rows_reached = y + 1;
            continue;
        }
        if (value == 1) { // end of bitmap
            status.end_of_bitmap = true;
            break;
        }
        if (value == 2) { // delta
            if (left < 2) {
                status.truncated = true;
                break;
            }
            x = std::min(x + p[0], width);
            y += p[1];
            p += 2;
            left -= 2;
            if (y >= height) {
                status.clipped = true;
                break;
            }
            status.rows_reached = std::max(status.rows_reached, y + 1);
            continue;
        }
        // Absolute run of `value` pixels, padded to a 16-bit boundary.
        size_t bytes = depth == RleDepth::Rle8 ? value : (value + 1u) / 2;
        size_t padded = (bytes + 1) & ~size_t{1};
        size_t available = std::min(bytes, left);
        int pixels = depth == RleDepth::Rle8
                         ? static_cast<int>(available)
                         : std::min<int>(value, static_cast<int>(available) * 2);
        if (depth == RleDepth::Rle8) {
            std::copy_n(p, pixels, run);
        } else {
            for (int i = 0; i < pixels; ++i)
                run[i] = i & 1 ? p[i >> 1] & 0x0F : p[i >> 1] >> 4;
        }
        writer.emit(y, x, run, pixels);
        x = std::min(x + pixels, width);
        if (available < bytes || left < padded) {
            status.truncated = true;
            break;
        }
        p += padded;
        left -= padded;
    }
    if (y >= height && !status.end_of_bitmap && left >= 2 && p[0] == 0 && p[1] == 1)
        status.end_of_bitmap = true;
    return status;
}

namespace {

// Length of the run at `i` that one encoded code can carry: equal pixels for RLE8, pixels
// alternating between two values for RLE4.
int run_at(RleDepth depth, const uint8_t* v, int i, int n) {
    const int limit = std::min(n - i, kMaxRun);
    const uint8_t a = v[i];
    int k = 1;
    if (depth == RleDepth::Rle4) {
        if (limit < 2)
            return limit;
        // The run alternates a and b; from an even offset on, eight bytes at a time.
        const uint8_t b = v[i + 1];
        k = 2;
        const uint64_t pattern = (uint64_t{a} | uint64_t{b} << 8) * 0x0001000100010001ull;
        while (std::endian::native == std::endian::little && k + 8 <= limit) {
            uint64_t word;
            std::memcpy(&word, v + i + k, 8);
            if (uint64_t diff = word ^ pattern)
                return k + std::countr_zero(diff) / 8;
            k += 8;
        }
        while (k < limit && v[i + k] == (k & 1 ? b : a))
            ++k;
        return k;
    }
    const uint64_t pattern = uint64_t{a} * 0x0101010101010101ull;
    while (std::endian::native == std::endian::little && k + 8 <= limit) {
        uint64_t word;
        std::memcpy(&word, v + i + k, 8);
        if (uint64_t diff = word ^ pattern)
            return k + std::countr_zero(diff) / 8;
        k += 8;
    }
    while (k < limit && v[i + k] == a)
        ++k;
    return k;
}

// Whether a run worth its own code starts at `i` (three equal pixels for RLE8, four of a
// two-value pattern for RLE4): what run_at(...) >= worth says, without measuring the run.
inline bool run_worth_a_code(RleDepth depth, const uint8_t* v, int i, int n) {
    if (depth == RleDepth::Rle8)
        return n - i >= 3 && v[i + 1] == v[i] && v[i + 2] == v[i];
    return n - i >= 4 && v[i + 2] == v[i] && v[i + 3] == v[i + 1];
}

// Codes are written through a raw pointer into room made beforehand: a row never needs more
// than two bytes a pixel (single-pixel codes) and the room is trimmed afterwards.
uint8_t* put_encoded(RleDepth depth, const uint8_t* v, int i, int count, uint8_t* out) {
    *out++ = static_cast<uint8_t>(count);
    if (depth == RleDepth::Rle8) {
        *out++ = v[i];
    } else {
        uint8_t lo = count > 1 ? v[i + 1] : 0;
        *out++ = static_cast<uint8_t>(((v[i] & 0x0F) << 4) | (lo & 0x0F));
    }
    return out;
}

uint8_t* put_absolute(RleDepth depth, const uint8_t* v, int i, int count, uint8_t* out) {
    *out++ = 0;
    *out++ = static_cast<uint8_t>(count);
    size_t bytes;
    if (depth == RleDepth::Rle8) {
        std::memcpy(out, v + i, static_cast<size_t>(count));
        out += count;
        bytes = static_cast<size_t>(count);
    } else {
        for (int k = 0; k < count; k += 2) {
            uint8_t lo = k + 1 < count ? v[i + k + 1] & 0x0F : 0;
            *out++ = static_cast<uint8_t>(((v[i + k] & 0x0F) << 4) | lo);
        }
        bytes = (static_cast<size_t>(count) + 1) / 2;
    }
    if (bytes & 1)
        *out++ = 0;
    return out;
}

} // namespace

void rle_encode_row(RleDepth depth, const uint8_t* v, int n, std::vector<uint8_t>& codes) {
    const size_t start_size = codes.size();
    codes.resize(start_size + 2 * static_cast<size_t>(std::max(n, 0)) + 8);
    uint8_t* out = codes.data() + start_size;
    // A run worth its own code: for RLE8 three equal pixels (two fit a literal as well), for
    // RLE4 four pixels of a two-value pattern.
    const int worth = depth == RleDepth::Rle8 ? 3 : 4;
    int i = 0;
    while (i < n) {
        int r = run_at(depth, v, i, n);
        if (r >= worth || r == n - i) {
            out = put_encoded(depth, v, i, r, out);
            i += r;
            continue;
        }
        // Gather a literal up to the next worthwhile run.
        int start = i;
        int j = i;
        while (j < n && j - start < kMaxRun && !run_worth_a_code(depth, v, j, n))
            ++j;
        int length = j - start;
        if (length >= 3) {
            out = put_absolute(depth, v, start, length, out);
        } else {
            // One or two pixels: encoded codes carry them.
            for (int k = start; k < j;) {
                int rk = run_at(depth, v, k, j);
                out = put_encoded(depth, v, k, rk, out);
                k += rk;
            }
        }
        i = j;
    }
    codes.resize(static_cast<size_t>(out - codes.data()));
}

void rle_encode(RleDepth depth, const uint8_t* indices, size_t stride, int width, int height,
                std::vector<uint8_t>& out) {
    for (int y = 0; y < height; ++y) {
        rle_encode_row(depth, indices + static_cast<size_t>(y) * stride, width, out);
        out.push_back(0);
        out.push_back(y + 1 < height ? 0 : 1);
    }
}

} // namespace w16::gdi
