// RLE decoding of arbitrary bytes: the first three bytes choose the depth and the picture's
// size, the rest is the code stream. Every span must lie in the picture; painting it onto a
// surface of exactly the picture's size lets the sanitizer catch any write outside. The same
// bytes, taken as pixels, must come back unchanged from encoding and decoding.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gdi/rle_codec.h"
#include "gdi/surface.h"
#include "kernel/verify.h"

namespace {

class Sink final : public w16::gdi::RleSpanSink {
public:
    explicit Sink(w16::gdi::Surface& surface) : m_surface(surface) {}
    void span(int row, int x, const uint8_t* indices, int count) override {
        VERIFY(row >= 0 && row < m_surface.height() && x >= 0 && count > 0 &&
               x + count <= m_surface.width());
        uint8_t* out = m_surface.row(m_surface.height() - 1 - row) + x;
        for (int i = 0; i < count; ++i)
            out[i] = indices[i];
    }

private:
    w16::gdi::Surface& m_surface;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    auto depth = data[0] & 1 ? w16::gdi::RleDepth::Rle4 : w16::gdi::RleDepth::Rle8;
    int width = 1 + data[1];
    int height = 1 + (data[2] & 63);
    w16::gdi::Surface surface(width, height, w16::gdi::PixelFormat::Index8);
    Sink sink(surface);
    w16::gdi::rle_decode(depth, std::span<const uint8_t>(data + 3, size - 3), width, height, sink);

    const int rows = static_cast<int>((size - 3) / static_cast<size_t>(width));
    if (rows == 0)
        return 0;
    std::vector<uint8_t> pixels(data + 3, data + 3 + static_cast<size_t>(rows) * width);
    if (depth == w16::gdi::RleDepth::Rle4)
        for (uint8_t& p : pixels)
            p &= 0x0F;
    std::vector<uint8_t> codes;
    w16::gdi::rle_encode(depth, pixels.data(), static_cast<size_t>(width), width, rows, codes);
    w16::gdi::Surface back(width, rows, w16::gdi::PixelFormat::Index8);
    Sink back_sink(back);
    w16::gdi::RleDecodeStatus status = w16::gdi::rle_decode(depth, codes, width, rows, back_sink);
    VERIFY(status.end_of_bitmap && !status.truncated && !status.clipped);
    for (int r = 0; r < rows; ++r)
        for (int x = 0; x < width; ++x)
            VERIFY(back.row(rows - 1 - r)[x] == pixels[static_cast<size_t>(r) * width + x]);
    return 0;
}
