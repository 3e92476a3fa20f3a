// Packed DIBs of arbitrary bytes: a header, its colour table and pixels, all from the input.
// Whatever the header says, parsing refuses it or the painter draws it from exactly the bytes
// that follow the table onto a small surface, and a surface is read back to every bit count.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "gdi/dib_extractor.h"
#include "gdi/dib_format.h"
#include "gdi/dib_painter.h"
#include "gdi/surface.h"

namespace {

class Target final : public w16::gdi::DibColourTarget {
public:
    uint32_t device_value(uint32_t rgb) const override { return rgb; }
    uint32_t palette_device_value(uint16_t index) const override { return index; }
    uint32_t palette_rgb(uint16_t index) const override { return index * 0x010101u; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace w16::gdi;
    if (size < 40)
        return 0;
    // The header and table are read in place: give them a zero tail so the table a header
    // names never runs past the input.
    std::vector<uint8_t> bytes(data, data + size);
    bytes.resize(size + 0x10000, 0);
    for (DibUsage usage : {DibUsage::RgbColors, DibUsage::PaletteIndices}) {
        w16::Result<DibFormat> format = DibFormat::parse(bytes.data(), usage);
        if (!format)
            continue;
        size_t offset = format->header_size() + format->table_bytes();
        std::span<const uint8_t> bits;
        if (offset < size)
            bits = std::span<const uint8_t>(data + offset, size - offset);
        Surface surface(64, 32, PixelFormat::Rgb24);
        Target target;
        DibPainter painter(*format, surface, target,
                           usage == DibUsage::RgbColors ? DibDither::None : DibDither::OrderedMono);
        Rect dst{0, 0, 64, 32};
        painter.paint(bits, 0, format->height(), {dst, 0, format->height() - 1},
                      std::span<const Rect>(&dst, 1));
    }
    Surface surface(17, 3, PixelFormat::Index8);
    std::vector<uint32_t> table(256);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = data[i % size] * 0x010101u;
    for (int bits : {1, 4, 8, 24}) {
        DibExtractor extractor(
            surface, {}, bits,
            std::span<const uint32_t>(table).first(bits <= 8 ? size_t{1} << bits : 0));
        uint8_t row[64];
        extractor.pack_row(0, 17, row, DibFormat::row_size_for(17, bits));
    }
    return 0;
}
