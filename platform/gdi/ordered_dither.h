// The ordered dither of the monochrome printers: a colour's intensity becomes the share of white
// dots in every 8x8 cell of the page. Pictures and brushes go through the same matrix, phased on
// device pixels, so a grey brush beside a grey picture shows the same texture.
#pragma once

#include <cstdint>

namespace w16::gdi {

// Intensity of a 0xRRGGBB colour on the 0..255 scale, weighted as the eye sees it.
inline int colour_intensity(uint32_t rgb) {
    int r = (rgb >> 16) & 0xFF;
    int g = (rgb >> 8) & 0xFF;
    int b = rgb & 0xFF;
    return (r * 77 + g * 151 + b * 28) >> 8;
}

// Every threshold 0..63 once, spread so that any level gives an even texture.
inline constexpr uint8_t kDitherMatrix[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

// An intensity's level 0..64: the number of a cell's 64 dots that are white.
inline int dither_level(int intensity) {
    return (intensity * 65) >> 8;
}
inline int dither_threshold(int x, int y) {
    return kDitherMatrix[y & 7][x & 7];
}
// Whether device pixel (x, y) of a colour of `intensity` is white.
inline bool dither_white(int intensity, int x, int y) {
    return dither_level(intensity) > dither_threshold(x, y);
}

} // namespace w16::gdi
