// The formatter of wsprintf and wvsprintf: the Win16 subset of conversions (%d %i %u %x %X %c
// %s, l for 32-bit values, %%), the flags - 0 and #, a width and a precision. Without l a number
// is a 16-bit value passed as an int: its low 16 bits are used, %d and %i sign-extend them. With
// l it is a 32-bit LONG. %s takes a string pointer and shows a null one as "(null)". An unknown
// conversion character is copied as it stands. Output stops at the buffer's capacity less one
// byte, and is always zero-terminated.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace w16 {

// wsprintf writes at most this many bytes, the terminating zero included.
inline constexpr size_t kWsprintfLimit = 1024;

// Returns the length written, the terminating zero not counted. `capacity` 0 writes nothing.
size_t format_wsprintf(char* out, size_t capacity, const char* format, va_list arguments);

} // namespace w16
