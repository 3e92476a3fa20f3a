// The layout of one device-independent bitmap as its header describes it. Parsing checks
// everything a caller hands in against the formats the DIB functions take (the 40-byte and the
// 12-byte header, positive sizes, one plane, 1, 4, 8 or 24 bits, uncompressed or RLE of the
// matching depth) and works out, in 64-bit arithmetic, how many bytes of pixels the header
// implies, so that the readers never touch a byte past them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/result.h"

namespace w16::gdi {

enum class DibCompression : uint8_t { Rgb, Rle8, Rle4 };

// How the colour table's entries are read: colours, or 16-bit indices into a DC's palette.
enum class DibUsage : uint8_t { RgbColors, PaletteIndices };

class DibFormat {
public:
    // Pictures whose pixels would not fit in 2 GB are refused before any arithmetic overflows.
    static constexpr uint64_t kMaxImageBytes = 0x7FFFFFFF;
    static constexpr int64_t kMaxSide = int64_t{1} << 24;

    // Reads and checks the header at `info`; the colour table follows it in memory.
    static Result<DibFormat> parse(const void* info, DibUsage usage);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int bit_count() const { return m_bit_count; }
    DibCompression compression() const { return m_compression; }
    bool core_header() const { return m_core; }
    DibUsage usage() const { return m_usage; }
    uint32_t header_size() const { return m_core ? 12u : 40u; }

    // Entries in the colour table as it lies in memory, and the bytes it takes.
    uint32_t table_entries() const { return m_table_entries; }
    size_t table_bytes() const;
    // Entries that pixels can name: the table's, at most 1 << bit count.
    uint32_t usable_entries() const;
    // Colour table entry `i` (i < table_entries) as 0xRRGGBB, for DibUsage::RgbColors.
    uint32_t table_colour(uint32_t i) const;
    // Colour table entry `i` as a palette index, for DibUsage::PaletteIndices.
    uint16_t table_index(uint32_t i) const;

    // Bytes of one uncompressed row, padded to 32 bits.
    uint32_t row_size() const { return row_size_for(m_width, m_bit_count); }
    // The pixel bytes the header implies for `lines` rows: rows of row_size() when uncompressed,
    // biSizeImage for RLE.
    uint64_t image_bytes() const;
    uint32_t declared_size_image() const { return m_size_image; }

    static uint32_t row_size_for(int width, int bit_count) {
        return static_cast<uint32_t>(((static_cast<uint64_t>(width) * bit_count + 31) & ~31ull) >>
                                     3);
    }

private:
    int m_width = 0;
    int m_height = 0;
    int m_bit_count = 0;
    DibCompression m_compression = DibCompression::Rgb;
    DibUsage m_usage = DibUsage::RgbColors;
    bool m_core = false;
    uint32_t m_table_entries = 0;
    uint32_t m_size_image = 0;
    const uint8_t* m_table = nullptr;
};

} // namespace w16::gdi
