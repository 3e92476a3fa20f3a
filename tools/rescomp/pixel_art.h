// The text pixel-art format in which the tree keeps its pictures (.pix), so that a picture is
// reviewed as source. A file is a header, then the pixels:
//
//     # the program's emblem        (comment lines start with #, blank lines are skipped)
//     size 32 32                    width and height in pixels
//     bits 4                        1, 4 or 8 bits per pixel
//     hotspot 15 15                 cursors only: the hot spot, from the top left
//     colour . transparent          icons and cursors: the screen shows through
//     colour ~ invert               icons and cursors: the screen is inverted
//     colour K #000000              a character and its colour, #RRGGBB
//     colour W #FFFFFF
//     pixels
//     KKKK....WWWW...               then one line per row, top row first, each exactly `width`
//                                   characters of the legend
//
// A bitmap's colour table is its legend in order; an icon's is the 16 display colours (or black
// and white at 1 bit) and a cursor's black and white, so their legends pick from those.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rescomp {

struct PixelColour {
    enum class Kind { Rgb, Transparent, Invert };
    char symbol = 0;
    Kind kind = Kind::Rgb;
    uint8_t red = 0, green = 0, blue = 0;
    int line = 0;
};

struct PixelArt {
    std::string file;
    int width = 0;
    int height = 0;
    int bits = 0;
    std::optional<std::pair<int, int>> hotspot;
    int hotspot_line = 0;
    std::vector<PixelColour> legend;
    std::vector<std::string> rows; // top row first
    int pixels_line = 0;           // the line of "pixels"
    int size_line = 0;             // the line of "size"
    int bits_line = 0;             // the line of "bits"

    // The legend entry of the pixel at (x, y), y from the top.
    const PixelColour& at(int x, int y) const;
};

// Reads a .pix text; refusals are RcError naming `file` and the line.
PixelArt read_pixel_art(const std::string& text, const std::string& file);
PixelArt load_pixel_art(const std::string& path);

} // namespace rescomp
