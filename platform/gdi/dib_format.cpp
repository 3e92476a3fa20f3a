/*
 * Turns the raw bytes of a DIB header into a checked DibFormat and answers questions about its
 * colour table and pixel size. DibFormat::parse has to succeed first: the other methods do no
 * checking of their own and work from the fields it filled in. The colour table is not copied, so
 * the table readers go back to the caller's memory each time.
 */
#include "gdi/dib_format.h"

#include <cstring>

namespace w16::gdi {

namespace {

// Built byte by byte, so `p` needs no alignment and the host's byte order does not matter.
uint32_t read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

Error bad(const char* message) {
    return Error{ErrorCode::BadFormat, message};
}

} // namespace

// No length comes with `info`, so the caller must make sure the whole header is readable. The
// result points into that memory, which has to outlive it wherever table entries are read.
Result<DibFormat> DibFormat::parse(const void* info, DibUsage usage) {
    if (!info)
        return Error{ErrorCode::InvalidArgument, "no header"};
    const auto* p = static_cast<const uint8_t*>(info);
    DibFormat format;
    format.m_usage = usage;
    uint32_t size = read32(p);
    int64_t width = 0;
    int64_t height = 0;
    uint32_t planes = 0;
    uint32_t compression = 0;
    if (size == 40) {
        // Read as signed, so a negative height such as 0xFFFFFFF6 (-10) is caught by the size
        // check below instead of passing as a huge number.
        width = static_cast<int32_t>(read32(p + 4));
        height = static_cast<int32_t>(read32(p + 8));
        planes = read16(p + 12);
        format.m_bit_count = read16(p + 14);
        compression = read32(p + 16);
        format.m_size_image = read32(p + 20);
        format.m_table_entries = read32(p + 32);
    } else if (size == 12) {
        format.m_core = true;
        width = read16(p + 4);
        height = read16(p + 6);
        planes = read16(p + 8);
        format.m_bit_count = read16(p + 10);
    } else {
        return bad("header size");
    }
    // A core header's sizes are 16-bit values the API reads as signed.
    if (format.m_core) {
        width = static_cast<int16_t>(width);
        height = static_cast<int16_t>(height);
    }
    // Sizes beyond 2^24 pixels are refused, so that placing a picture never overflows an int.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return bad("size");
    if (planes != 1)
        return bad("planes");
    int bits = format.m_bit_count;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return bad("bit count");
    // A 12-byte header has no compression field; the value is still 0 for it and means
    // uncompressed.
    switch (compression) {
    case 0:
        format.m_compression = DibCompression::Rgb;
        break;
    case 1:
        if (bits != 8)
            return bad("RLE8 needs 8 bits");
        format.m_compression = DibCompression::Rle8;
        break;
    case 2:
        if (bits != 4)
            return bad("RLE4 needs 4 bits");
        format.m_compression = DibCompression::Rle4;
        break;
    default:
        return bad("compression");
    }
    format.m_width = static_cast<int>(width);
    format.m_height = static_cast<int>(height);
    // Also applied to RLE pictures, by their unpacked size. At 2^24 pixels wide and 24 bits a row
    // takes 50331648 bytes, so 42 rows pass and 43 are refused.
    if (static_cast<uint64_t>(format.row_size()) * format.m_height > kMaxImageBytes)
        return bad("too large");
    // A count of 0 means a full table, 256 entries at 8 bits. It must be settled before the
    // table's size is checked; at 24 bits 0 stays 0.
    if (format.m_table_entries == 0 && bits <= 8)
        format.m_table_entries = 1u << bits;
    // A table longer than 64 KB cannot lie in front of the pixels of a packed DIB.
    if (format.table_bytes() + format.header_size() > 0xFFFF)
        return bad("colour table");
    format.m_table = p + format.header_size();
    return format;
}

size_t DibFormat::table_bytes() const {
    size_t entry = m_usage == DibUsage::PaletteIndices ? 2 : (m_core ? 3 : 4);
    return static_cast<size_t>(m_table_entries) * entry;
}

uint32_t DibFormat::usable_entries() const {
    if (m_bit_count > 8)
        return 0;
    uint32_t limit = 1u << m_bit_count;
    return m_table_entries < limit ? m_table_entries : limit;
}

uint32_t DibFormat::table_colour(uint32_t i) const {
    // Entries lie blue first: bytes 0x10, 0x20, 0x30 give 0x302010.
    const uint8_t* e = m_table + static_cast<size_t>(i) * (m_core ? 3 : 4);
    return (static_cast<uint32_t>(e[2]) << 16) | (static_cast<uint32_t>(e[1]) << 8) | e[0];
}

uint16_t DibFormat::table_index(uint32_t i) const {
    return read16(m_table + 2 * size_t{i});
}

uint64_t DibFormat::image_bytes() const {
    if (m_compression != DibCompression::Rgb)
        return m_size_image;
    return static_cast<uint64_t>(row_size()) * static_cast<uint64_t>(m_height);
}

} // namespace w16::gdi
