// The API's string entries: lstr*, the Ansi* case and character calls, wsprintf. A null string
// pointer reads as an empty string; a null destination is left alone.
#include <cstdarg>
#include <cstring>

#include "kernel/ansi_text.h"
#include "kernel/format.h"
#include "w16/api_kernel.h"

namespace {

const char* or_empty(LPCSTR text) {
    return text ? text : "";
}

// Where char is signed, a character such as 0xE4 would otherwise widen to a negative number.
uint8_t byte(char c) {
    return static_cast<uint8_t>(c);
}

// Maps the string in place up to its terminating zero. A single character comes back in the form
// it arrived in: with to_upper, 0x61 returns 0x41. That case must be settled before the loop,
// which would read the small value as an address.
template <class Map> LPSTR convert(LPSTR text, Map map) {
    // A pointer with a zero high word carries a single character in its low byte.
    if (IS_INTRESOURCE(text))
        return reinterpret_cast<LPSTR>(
            static_cast<uintptr_t>(map(LOBYTE(reinterpret_cast<uintptr_t>(text)))));
    for (char* p = text; *p; ++p)
        *p = static_cast<char>(map(byte(*p)));
    return text;
}

// The length alone ends the loop, so zero bytes inside the buffer are passed over, not taken as
// the end.
template <class Map> UINT convert_buffer(LPSTR text, UINT length, Map map) {
    if (!text)
        return 0;
    for (UINT i = 0; i < length; ++i)
        text[i] = static_cast<char>(map(byte(text[i])));
    return length;
}

} // namespace

LPSTR lstrcpy(LPSTR destination, LPCSTR source) {
    if (!destination)
        return nullptr;
    const char* text = or_empty(source);
    // The extra byte is the terminating zero; memmove lets source and destination overlap.
    std::memmove(destination, text, std::strlen(text) + 1);
    return destination;
}

// The size counts the terminating zero: with size 5, "abcdefg" is cut to "abcd". A size of zero or
// less writes nothing.
LPSTR lstrcpyn(LPSTR destination, LPCSTR source, short size) {
    if (!destination || size <= 0)
        return destination;
    size_t length = strnlen(or_empty(source), static_cast<size_t>(size - 1));
    std::memmove(destination, or_empty(source), length);
    destination[length] = '\0';
    return destination;
}

LPSTR lstrcat(LPSTR destination, LPCSTR source) {
    if (!destination)
        return nullptr;
    const char* text = or_empty(source);
    // Both lengths are measured before a byte moves, so appending a string to itself works: "ab"
    // becomes "abab".
    std::memmove(destination + std::strlen(destination), text, std::strlen(text) + 1);
    return destination;
}

short lstrlen(LPCSTR text) {
    return static_cast<short>(std::strlen(or_empty(text)) & 0xFFFF);
}

short lstrcmp(LPCSTR a, LPCSTR b) {
    return static_cast<short>(w16::ansi::compare(or_empty(a), or_empty(b)));
}

short lstrcmpi(LPCSTR a, LPCSTR b) {
    return static_cast<short>(w16::ansi::compare_ignoring_case(or_empty(a), or_empty(b)));
}

LPSTR AnsiUpper(LPSTR text) {
    return convert(text, w16::ansi::to_upper);
}

LPSTR AnsiLower(LPSTR text) {
    return convert(text, w16::ansi::to_lower);
}

UINT AnsiUpperBuff(LPSTR text, UINT length) {
    return convert_buffer(text, length, w16::ansi::to_upper);
}

UINT AnsiLowerBuff(LPSTR text, UINT length) {
    return convert_buffer(text, length, w16::ansi::to_lower);
}

// Stays put on the terminating zero, so a walk through the string cannot step past its end.
LPSTR AnsiNext(LPCSTR position) {
    if (!position)
        return nullptr;
    return const_cast<LPSTR>(*position ? position + 1 : position);
}

// Never steps before the start: a position at or below it, or a null one, gives the start itself.
LPSTR AnsiPrev(LPCSTR start, LPCSTR position) {
    if (!position || !start || position <= start)
        return const_cast<LPSTR>(start);
    return const_cast<LPSTR>(position - 1);
}

BOOL IsCharAlpha(char c) {
    return w16::ansi::is_alpha(byte(c));
}

BOOL IsCharAlphaNumeric(char c) {
    return w16::ansi::is_alpha(byte(c)) || w16::ansi::is_digit(byte(c));
}

BOOL IsCharUpper(char c) {
    return w16::ansi::is_upper(byte(c));
}

BOOL IsCharLower(char c) {
    return w16::ansi::is_lower(byte(c));
}

short wvsprintf(LPSTR output, LPCSTR format, va_list arguments) {
    return static_cast<short>(w16::format_wsprintf(output, w16::kWsprintfLimit, format, arguments));
}

// Goes through wvsprintf so that both entries share one output limit.
short wsprintf(LPSTR output, LPCSTR format, ...) {
    va_list arguments;
    va_start(arguments, format);
    short length = wvsprintf(output, format, arguments);
    va_end(arguments);
    return length;
}
