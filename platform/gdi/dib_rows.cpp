#include "gdi/dib_rows.h"

#include <cstring>

namespace w16::gdi {

void read_surface_row(const Surface& surface, int y, int x, int count, uint32_t* out) {
    const uint8_t* row = surface.row(y);
    switch (surface.format()) {
    case PixelFormat::Mono1:
        for (int i = 0; i < count; ++i) {
            int px = x + i;
            out[i] = (row[px >> 3] >> (7 - (px & 7))) & 1;
        }
        return;
    case PixelFormat::Planar4:
        for (int i = 0; i < count; ++i)
            out[i] = row[x + i] & 0x0F;
        return;
    case PixelFormat::Index8:
        for (int i = 0; i < count; ++i)
            out[i] = row[x + i];
        return;
    case PixelFormat::Rgb16: {
        const uint8_t* p = row + 2 * static_cast<size_t>(x);
        for (int i = 0; i < count; ++i, p += 2)
            out[i] = (p[0] | (p[1] << 8)) & 0x7FFF;
        return;
    }
    case PixelFormat::Rgb24: {
        const uint8_t* p = row + 3 * static_cast<size_t>(x);
        for (int i = 0; i < count; ++i, p += 3)
            out[i] = p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
        return;
    }
    }
}

void write_surface_row(Surface& surface, int y, int x, int count, const uint32_t* values) {
    uint8_t* row = surface.row(y);
    switch (surface.format()) {
    case PixelFormat::Mono1: {
        int i = 0;
        // Leading pixels up to a byte boundary, whole bytes, then the tail.
        for (; i < count && ((x + i) & 7); ++i) {
            int px = x + i;
            uint8_t bit = static_cast<uint8_t>(0x80 >> (px & 7));
            row[px >> 3] =
                static_cast<uint8_t>(values[i] & 1 ? row[px >> 3] | bit : row[px >> 3] & ~bit);
        }
        for (; i + 8 <= count; i += 8) {
            const uint32_t* v = values + i;
            row[(x + i) >> 3] = static_cast<uint8_t>(
                ((v[0] & 1) << 7) | ((v[1] & 1) << 6) | ((v[2] & 1) << 5) | ((v[3] & 1) << 4) |
                ((v[4] & 1) << 3) | ((v[5] & 1) << 2) | ((v[6] & 1) << 1) | (v[7] & 1));
        }
        for (; i < count; ++i) {
            int px = x + i;
            uint8_t bit = static_cast<uint8_t>(0x80 >> (px & 7));
            row[px >> 3] =
                static_cast<uint8_t>(values[i] & 1 ? row[px >> 3] | bit : row[px >> 3] & ~bit);
        }
        return;
    }
    case PixelFormat::Planar4:
        for (int i = 0; i < count; ++i)
            row[x + i] = static_cast<uint8_t>(values[i] & 0x0F);
        return;
    case PixelFormat::Index8:
        for (int i = 0; i < count; ++i)
            row[x + i] = static_cast<uint8_t>(values[i]);
        return;
    case PixelFormat::Rgb16: {
        uint8_t* p = row + 2 * static_cast<size_t>(x);
        for (int i = 0; i < count; ++i, p += 2) {
            p[0] = static_cast<uint8_t>(values[i]);
            p[1] = static_cast<uint8_t>((values[i] >> 8) & 0x7F);
        }
        return;
    }
    case PixelFormat::Rgb24: {
        uint8_t* p = row + 3 * static_cast<size_t>(x);
        for (int i = 0; i < count; ++i, p += 3) {
            p[0] = static_cast<uint8_t>(values[i]);
            p[1] = static_cast<uint8_t>(values[i] >> 8);
            p[2] = static_cast<uint8_t>(values[i] >> 16);
        }
        return;
    }
    }
}

void unpack_dib_row(const uint8_t* row, int bits, int x, int count, uint32_t* out) {
    switch (bits) {
    case 1:
        for (int i = 0; i < count; ++i) {
            int px = x + i;
            out[i] = (row[px >> 3] >> (7 - (px & 7))) & 1;
        }
        return;
    case 4:
        for (int i = 0; i < count; ++i) {
            int px = x + i;
            out[i] = px & 1 ? row[px >> 1] & 0x0F : row[px >> 1] >> 4;
        }
        return;
    case 8:
        for (int i = 0; i < count; ++i)
            out[i] = row[x + i];
        return;
    case 24: {
        const uint8_t* p = row + 3 * static_cast<size_t>(x);
        for (int i = 0; i < count; ++i, p += 3)
            out[i] = p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
        return;
    }
    }
}

void pack_dib_row(const uint32_t* values, int bits, int count, uint8_t* row, size_t row_size) {
    size_t used = (static_cast<size_t>(count) * bits + 7) / 8;
    switch (bits) {
    case 1: {
        std::memset(row, 0, used);
        for (int i = 0; i < count; ++i)
            row[i >> 3] |= static_cast<uint8_t>((values[i] & 1) << (7 - (i & 7)));
        break;
    }
    case 4: {
        int i = 0;
        for (; i + 1 < count; i += 2)
            row[i >> 1] = static_cast<uint8_t>(((values[i] & 0x0F) << 4) | (values[i + 1] & 0x0F));
        if (i < count)
            row[i >> 1] = static_cast<uint8_t>((values[i] & 0x0F) << 4);
        break;
    }
    case 8:
        for (int i = 0; i < count; ++i)
            row[i] = static_cast<uint8_t>(values[i]);
        break;
    case 24: {
        uint8_t* p = row;
        for (int i = 0; i < count; ++i, p += 3) {
            p[0] = static_cast<uint8_t>(values[i]);
            p[1] = static_cast<uint8_t>(values[i] >> 8);
            p[2] = static_cast<uint8_t>(values[i] >> 16);
        }
        break;
    }
    }
    if (used < row_size)
        std::memset(row + used, 0, row_size - used);
}

} // namespace w16::gdi
