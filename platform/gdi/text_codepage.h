// The character set of the platform's text: code page 1252, one byte per character. Fonts hold
// Unicode glyphs, so every byte is turned into its code point before a glyph is looked up.
#pragma once

#include <cstdint>

namespace w16::gdi {

// 0x00-0x7F and 0xA0-0xFF are the code points of the same value; 0x80-0x9F hold the code page's
// own punctuation and letters. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) stand for the control characters of the same value.
char32_t cp1252_to_unicode(uint8_t byte);

} // namespace w16::gdi
