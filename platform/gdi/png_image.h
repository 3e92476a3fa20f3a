// PNG files of surfaces: the automation saves screenshots and printed pages with write_png, and
// tests read them back to RGB with read_png. Indexed surfaces are written with their colour
// table as a palette image, the others as 8-bit RGB. A file is written aside and renamed when
// complete, so a failed write never leaves a half-written picture behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "gdi/color.h"
#include "gdi/surface.h"
#include "kernel/result.h"

namespace w16::gdi {

enum class PngCompression : uint8_t { Fast, Small };

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb; // red, green, blue per pixel, rows top first, no padding

    Rgb pixel(int x, int y) const {
        const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
        return {p[0], p[1], p[2]};
    }
};

// `colors` says what the pixel values of an indexed surface mean (values beyond it show black).
Result<void> write_png(const Surface& surface, std::span<const Rgb> colors,
                       const std::filesystem::path& path,
                       PngCompression compression = PngCompression::Fast);

// The same PNG in memory, for a host program that takes the picture as bytes.
Result<std::vector<uint8_t>> png_bytes(const Surface& surface, std::span<const Rgb> colors,
                                       PngCompression compression = PngCompression::Fast);

Result<RgbImage> read_png(const std::filesystem::path& path);

} // namespace w16::gdi
