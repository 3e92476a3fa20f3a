#include "kernel/ansi_text.h"

#include <algorithm>
#include <array>

namespace w16::ansi {

namespace {

enum : uint8_t { kUpper = 1, kLower = 2, kDigit = 4 };

struct CaseTables {
    std::array<uint8_t, 256> upper{};
    std::array<uint8_t, 256> lower{};
    std::array<uint8_t, 256> kind{};
};

// Upper- and lower-case pairs of the code page: ASCII letters, the Latin-1 letters C0-DE with
// their partners 20 higher (not the multiplication and division signs), and the letters the
// code page adds in 80-9F. The f with hook, the sharp s and the ordinal and micro signs are
// lower-case letters without an upper-case form in this code page.
CaseTables make_tables() {
    CaseTables t;
    for (int c = 0; c < 256; ++c) {
        t.upper[c] = static_cast<uint8_t>(c);
        t.lower[c] = static_cast<uint8_t>(c);
    }
    auto pair = [&](int upper, int lower) {
        t.lower[upper] = static_cast<uint8_t>(lower);
        t.upper[lower] = static_cast<uint8_t>(upper);
        t.kind[upper] |= kUpper;
        t.kind[lower] |= kLower;
    };
    for (int c = 'A'; c <= 'Z'; ++c)
        pair(c, c + 0x20);
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7)
            pair(c, c + 0x20);
    pair(0x8A, 0x9A); // S caron
    pair(0x8C, 0x9C); // OE
    pair(0x8E, 0x9E); // Z caron
    pair(0x9F, 0xFF); // Y diaeresis
    for (int c : {0x83, 0xAA, 0xB5, 0xBA, 0xDF})
        t.kind[c] |= kLower;
    for (int c = '0'; c <= '9'; ++c)
        t.kind[c] |= kDigit;
    return t;
}

const CaseTables& tables() {
    static const CaseTables t = make_tables();
    return t;
}

} // namespace

uint8_t to_upper(uint8_t c) {
    return tables().upper[c];
}

uint8_t to_lower(uint8_t c) {
    return tables().lower[c];
}

bool is_alpha(uint8_t c) {
    return tables().kind[c] & (kUpper | kLower);
}

bool is_upper(uint8_t c) {
    return tables().kind[c] & kUpper;
}

bool is_lower(uint8_t c) {
    return tables().kind[c] & kLower;
}

bool is_digit(uint8_t c) {
    return tables().kind[c] & kDigit;
}

char upper(char c) {
    return static_cast<char>(to_upper(static_cast<uint8_t>(c)));
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = upper(c);
    return out;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(to_lower(static_cast<uint8_t>(c)));
    return out;
}

namespace {
template <class Map> int compare_mapped(std::string_view a, std::string_view b, Map map) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int x = map(static_cast<uint8_t>(a[i]));
        int y = map(static_cast<uint8_t>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}
} // namespace

int compare(std::string_view a, std::string_view b) {
    return compare_mapped(a, b, [](uint8_t c) { return c; });
}

int compare_ignoring_case(std::string_view a, std::string_view b) {
    return compare_mapped(a, b, [](uint8_t c) { return to_lower(c); });
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && compare_ignoring_case(a, b) == 0;
}

} // namespace w16::ansi
