// The run-length encodings of 8-bit and 4-bit DIBs. The decoder turns the code stream into spans
// of colour indices and never produces a pixel outside width x height: runs past the row are cut
// at its end, rows past the picture end the decoding, and so does data that runs out. Pixels that
// no span covers (skipped by a delta, an end of line or an early end) are left to the caller,
// which keeps the destination's value there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace w16::gdi {

enum class RleDepth : uint8_t { Rle8, Rle4 };

struct RleDecodeStatus {
    bool end_of_bitmap = false; // the stream ended with its end-of-bitmap code
    bool truncated = false;     // the data ran out inside a code
    bool clipped = false;       // a run or a delta reached past the picture
    int rows_reached = 0;       // rows started, counted from the bottom
};

class RleSpanSink {
public:
    // `row` counts from the bottom row of the picture (the first of the data); the span lies
    // within [0, width).
    virtual void span(int row, int x, const uint8_t* indices, int count) = 0;

protected:
    ~RleSpanSink() = default;
};

RleDecodeStatus rle_decode(RleDepth depth, std::span<const uint8_t> data, int width, int height,
                           RleSpanSink& sink);

// Encodes `height` rows of `width` indices, bottom row first, each row `stride` bytes of one
// index per byte, appending to `out`. Every row ends with an end of line except the last, which
// ends with the end of bitmap.
void rle_encode(RleDepth depth, const uint8_t* indices, size_t stride, int width, int height,
                std::vector<uint8_t>& out);

// Encodes one row (no end code) and appends it.
void rle_encode_row(RleDepth depth, const uint8_t* indices, int width, std::vector<uint8_t>& out);

} // namespace w16::gdi
