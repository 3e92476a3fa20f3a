// Text between the platform's clipboard and the host's. CF_TEXT is code page 1252 with lines
// ended by CR LF and the text by a zero byte; the host's text is UTF-8 (or Latin-1 for the old
// STRING form) with lines ended by LF. What the other side cannot hold becomes '?'.
#pragma once

#include <string>
#include <string_view>

namespace w16::host {

// CF_TEXT's bytes up to the first zero, as the host's text.
std::string utf8_of_clipboard_text(std::string_view ansi);
std::string latin1_of_clipboard_text(std::string_view ansi);

// The host's text as CF_TEXT's bytes, without the ending zero. A malformed UTF-8 sequence gives
// one '?' for each byte that cannot start a character; a byte-order mark at the start is dropped;
// a zero ends the text, as it would end it on the platform's clipboard.
std::string clipboard_text_of_utf8(std::string_view utf8);
std::string clipboard_text_of_latin1(std::string_view latin1);

} // namespace w16::host
