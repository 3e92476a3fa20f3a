// The inputs the benchmarks work on, made the same way every time so that figures of different
// runs compare: a photograph-like 24-bit BMP, a screen-like 8-bit BMP, a picture to print and a
// long text file.
#pragma once

#include <cstdint>
#include <string>

namespace w16::bench {

// The file and Windows headers of a BMP file with `colours` table entries and `pixels` bytes.
inline std::string bmp_header(int w, int h, int bits, uint32_t colours, uint32_t pixels) {
    std::string out(14 + 40, '\0');
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            out[at + i] = static_cast<char>(v >> (8 * i));
    };
    uint32_t offset = 54 + 4 * colours;
    put(0, 0x4D42, 2);
    put(2, offset + pixels, 4);
    put(10, offset, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(w), 4);
    put(22, static_cast<uint32_t>(h), 4);
    put(26, 1, 2);
    put(28, static_cast<uint32_t>(bits), 2);
    put(34, pixels, 4);
    put(46, colours, 4);
    return out;
}

// A photograph-like 24-bit picture: smooth gradients with noise.
inline std::string rgb24_file(int w, int h) {
    uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    std::string out = bmp_header(w, h, 24, 0, stride * h);
    out.resize(out.size() + static_cast<size_t>(stride) * h);
    char* p = out.data() + 54;
    uint32_t seed = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            char* px = p + static_cast<size_t>(y) * stride + x * 3;
            px[0] = static_cast<char>(x * 255 / w + (seed >> 28));
            px[1] = static_cast<char>(y * 255 / h);
            px[2] = static_cast<char>((x + y) & 0xFF);
        }
    return out;
}

// A screen-like 8-bit picture: solid areas, frames and text-like noise, as captures are.
inline std::string pal8_file(int w, int h) {
    uint32_t stride = (static_cast<uint32_t>(w) + 3) & ~3u;
    std::string out = bmp_header(w, h, 8, 256, stride * h);
    for (int i = 0; i < 256; ++i) {
        out.push_back(static_cast<char>(i));
        out.push_back(static_cast<char>(255 - i));
        out.push_back(static_cast<char>(i * 7));
        out.push_back(0);
    }
    for (int y = 0; y < h; ++y)
        for (uint32_t x = 0; x < stride; ++x) {
            int v = x < 300 ? 3 : (y < 200 ? 248 : 255);
            if (y % 16 < 9 && x % 7 < 3 && x > 320 && x < 1000 && y > 220)
                v = (static_cast<int>(x) * 13 + y * 7) & 0xFF;
            if (x == 300 || y == 200)
                v = 0;
            out.push_back(static_cast<char>(v));
        }
    return out;
}

// A picture to print: smooth ramps and hard edges in 256 colours, 8 bits.
inline std::string print_picture_file(int w, int h) {
    uint32_t stride = (static_cast<uint32_t>(w) + 3) & ~3u;
    std::string out = bmp_header(w, h, 8, 256, stride * h);
    for (int i = 0; i < 256; ++i) {
        out.push_back(static_cast<char>(i));
        out.push_back(static_cast<char>(255 - i));
        out.push_back(static_cast<char>((i * 7) & 0xFF));
        out.push_back(0);
    }
    for (int y = 0; y < h; ++y)
        for (uint32_t x = 0; x < stride; ++x)
            out.push_back(static_cast<char>(
                (x / 40 + y / 40) % 2 ? x * 255 / static_cast<uint32_t>(w) : y / 2));
    return out;
}

// A text of `lines` lines of prose-like words, about 64 characters a line, CR LF ended.
inline std::string text_file(int lines) {
    static const char* const words[] = {"printer", "the",    "page",  "of",     "a",
                                        "screen",  "window", "and",   "driver", "text",
                                        "is",      "sent",   "to",    "port",   "spooler",
                                        "band",    "with",   "paper", "file",   "line"};
    std::string out;
    uint32_t seed = 7;
    for (int i = 0; i < lines; ++i) {
        std::string line = std::to_string(i + 1) + ".";
        while (line.size() < 58) {
            seed = seed * 1103515245u + 12345u;
            line += ' ';
            line += words[(seed >> 16) % 20];
        }
        out += line + "\r\n";
    }
    return out;
}

} // namespace w16::bench
