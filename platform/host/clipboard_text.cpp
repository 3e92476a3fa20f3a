/*
 * Converts text through Unicode code points in both directions. Clipboard bytes go through the
 * font table and then to an encoder passed in as a parameter, while host bytes are decoded, looked
 * up in the same table backwards and appended with their line ends repaired. Each conversion stops
 * at the first zero, and no state is kept between calls.
 */
#include "host/clipboard_text.h"

#include <cstdint>
#include <optional>

#include "gdi/text_codepage.h"

namespace w16::host {

namespace {

constexpr char kReplacement = '?';

// The byte of code page 1252 that shows `code_point`, through the same table the fonts use.
std::optional<uint8_t> ansi_of(char32_t code_point) {
    // Outside 0x80 to 0x9F, code page 1252 and Unicode share their numbers, so only those 32 bytes
    // need the search.
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF))
        return static_cast<uint8_t>(code_point);
    for (unsigned byte = 0x80; byte < 0xA0; ++byte)
        if (gdi::cp1252_to_unicode(static_cast<uint8_t>(byte)) == code_point)
            return static_cast<uint8_t>(byte);
    return std::nullopt;
}

// Three bytes are the longest form written, so `c` must be below U+10000, as code page 1252's
// characters are. U+20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One character of well-formed UTF-8 at `pos` (shortest form, no surrogate, at most U+10FFFF),
// advancing past it; nothing, and no advance, where no character starts.
std::optional<char32_t> next_character(std::string_view text, size_t& pos) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // C0 and C1 could only start overlong forms, and leads above F4 would pass U+10FFFF. Stray
    // continuation bytes also get 0.
    int extra = lead >= 0xC2 && lead <= 0xDF   ? 1
                : lead >= 0xE0 && lead <= 0xEF ? 2
                : lead >= 0xF0 && lead <= 0xF4 ? 3
                                               : 0;
    // `pos` must be inside the text; the lead byte itself counts in the remainder, hence `<=`.
    if (extra == 0 || text.size() - pos <= static_cast<size_t>(extra))
        return std::nullopt;
    // Keeps the lead's payload: the mask is 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra bytes.
    char32_t c = lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        uint8_t next = byte(pos + static_cast<size_t>(i));
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
        (c >= 0xD800 && c <= 0xDFFF))
        return std::nullopt;
    pos += static_cast<size_t>(extra) + 1;
    return c;
}

// CF_TEXT's lines end in CR LF; a LF alone (the host's line end) gets its CR.
void append_ansi(std::string& out, uint8_t byte) {
    if (byte == '\n' && (out.empty() || out.back() != '\r'))
        out += '\r';
    out += static_cast<char>(byte);
}

template <typename Encode> std::string host_text_of(std::string_view ansi, Encode encode) {
    std::string out;
    out.reserve(ansi.size());
    for (size_t i = 0; i < ansi.size() && ansi[i] != '\0'; ++i) {
        // Only a CR directly before LF is dropped; a lone CR stays.
        if (ansi[i] == '\r' && i + 1 < ansi.size() && ansi[i + 1] == '\n')
            continue;
        encode(out, gdi::cp1252_to_unicode(static_cast<uint8_t>(ansi[i])));
    }
    return out;
}

} // namespace

std::string utf8_of_clipboard_text(std::string_view ansi) {
    return host_text_of(ansi, append_utf8);
}

std::string latin1_of_clipboard_text(std::string_view ansi) {
    return host_text_of(ansi, [](std::string& out, char32_t c) {
        out += c <= 0xFF ? static_cast<char>(c) : kReplacement;
    });
}

std::string clipboard_text_of_utf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF")
        pos = 3;
    while (pos < utf8.size()) {
        std::optional<char32_t> c = next_character(utf8, pos);
        if (!c) {
            ++pos;
            out += kReplacement;
            continue;
        }
        if (*c == 0)
            break;
        append_ansi(out, ansi_of(*c).value_or(kReplacement));
    }
    return out;
}

std::string clipboard_text_of_latin1(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (char byte : latin1) {
        if (byte == '\0')
            break;
        // The cast prevents sign extension where char is signed: 0xE9 must arrive as U+00E9.
        append_ansi(out, ansi_of(static_cast<uint8_t>(byte)).value_or(kReplacement));
    }
    return out;
}

} // namespace w16::host
