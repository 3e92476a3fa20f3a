/*
 * Expands a wsprintf format string into a caller's buffer. The main loop copies plain characters
 * and parses each % sequence into a Conversion, then hands the value to put_number or put_padded,
 * which work out the padding. All text goes through one Output, which drops whatever does not fit,
 * so the helpers never check the space themselves. The loop stops once the buffer is full.
 */
#include "kernel/format.h"

#include <cstdint>
#include <cstring>

namespace w16 {

namespace {

class Output {
public:
    // The room is one less than the capacity, so that the final zero always has a place at index
    // m_length. The capacity 0 case avoids an unsigned wrap.
    Output(char* out, size_t capacity) : m_out(out), m_room(capacity ? capacity - 1 : 0) {}

    void put(char c) {
        if (m_length < m_room)
            m_out[m_length++] = c;
    }
    void put(const char* text, size_t length) {
        for (size_t i = 0; i < length; ++i)
            put(text[i]);
    }
    void pad(char c, size_t count) {
        for (size_t i = 0; i < count; ++i)
            put(c);
    }
    bool full() const { return m_length >= m_room; }
    size_t length() const { return m_length; }

private:
    char* m_out;
    size_t m_room;
    size_t m_length = 0;
};

struct Conversion {
    bool left = false;
    bool zero = false;
    bool alternate = false;
    size_t width = 0;
    bool has_precision = false;
    size_t precision = 0;
    bool is_long = false;
};

// Widths and precisions beyond what the output can hold mean nothing more, so they saturate.
size_t read_number(const char*& p) {
    // Digits past the limit are still consumed, or they would be printed as text. The value stops
    // growing once it reaches 1024: "99999" gives 9999, and no run of digits can overflow.
    size_t value = 0;
    while (*p >= '0' && *p <= '9') {
        if (value < kWsprintfLimit)
            value = value * 10 + static_cast<size_t>(*p - '0');
        ++p;
    }
    return value;
}

// Pads with spaces only: the zero flag has no effect on characters and strings. Text longer than
// the width is written whole.
void put_padded(Output& out, const Conversion& conversion, const char* text, size_t length) {
    size_t fill = conversion.width > length ? conversion.width - length : 0;
    if (!conversion.left)
        out.pad(' ', fill);
    out.put(text, length);
    if (conversion.left)
        out.pad(' ', fill);
}

// Builds the field as spaces, prefix, zeros, digits, spaces. The sign and 0x count towards the
// width and come before any zeros: -42 with "%05d" has length 3 and fill 2, giving "-0042", and
// 255 with "%#06x" gives "0x00ff".
void put_number(Output& out, const Conversion& conversion, uint32_t magnitude, bool negative,
                unsigned base, bool upper) {
    // The digits are produced lowest first and printed backwards below. A 32-bit value needs at
    // most 10 of these places, in base 10.
    char digits[16];
    size_t count = 0;
    bool nonzero = magnitude != 0;
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // A precision of 0 prints no digit for the value 0, as the C formatter does.
    if (magnitude != 0 || !conversion.has_precision || conversion.precision != 0) {
        do {
            digits[count++] = alphabet[magnitude % base];
            magnitude /= base;
        } while (magnitude != 0);
    }
    size_t zeros =
        conversion.has_precision && conversion.precision > count ? conversion.precision - count : 0;
    char prefix[2];
    size_t prefix_length = 0;
    if (negative)
        prefix[prefix_length++] = '-';
    else if (conversion.alternate && base == 16 && nonzero) {
        prefix[prefix_length++] = '0';
        prefix[prefix_length++] = upper ? 'X' : 'x';
    }
    size_t length = prefix_length + zeros + count;
    size_t fill = conversion.width > length ? conversion.width - length : 0;
    // A precision or left alignment turns the zero flag off, and the fill is then spaces: 7 with
    // "%05.2d" gives three spaces and "07".
    bool zero_fill = conversion.zero && !conversion.left && !conversion.has_precision;
    if (!conversion.left && !zero_fill)
        out.pad(' ', fill);
    out.put(prefix, prefix_length);
    if (zero_fill)
        out.pad('0', fill);
    out.pad('0', zeros);
    while (count != 0)
        out.put(digits[--count]);
    if (conversion.left)
        out.pad(' ', fill);
}

} // namespace

size_t format_wsprintf(char* out_buffer, size_t capacity, const char* format, va_list arguments) {
    if (capacity == 0 || !out_buffer)
        return 0;
    Output out(out_buffer, capacity);
    va_list args;
    // Arguments are read from a copy, since on some platforms va_arg on the parameter would
    // advance the caller's own list.
    va_copy(args, arguments);
    const char* p = format ? format : "";
    while (*p && !out.full()) {
        if (*p != '%') {
            out.put(*p++);
            continue;
        }
        ++p;
        Conversion conversion;
        for (;; ++p) {
            if (*p == '-')
                conversion.left = true;
            else if (*p == '0')
                conversion.zero = true;
            else if (*p == '#')
                conversion.alternate = true;
            else
                break;
        }
        conversion.width = read_number(p);
        if (*p == '.') {
            ++p;
            conversion.has_precision = true;
            conversion.precision = read_number(p);
        }
        if (*p == 'l' || *p == 'L') {
            conversion.is_long = true;
            ++p;
        }
        char type = *p;
        // A format that ends inside a conversion prints nothing for it.
        if (type == '\0')
            break;
        ++p;
        switch (type) {
        case 'd':
        case 'i': {
            // Without l, 40000 is cut to 0x9C40 and becomes -25536.
            int32_t value = conversion.is_long ? va_arg(args, int32_t)
                                               : static_cast<int16_t>(va_arg(args, int) & 0xFFFF);
            // Negating as unsigned keeps the lowest value defined: -2147483648 gives the magnitude
            // 2147483648, which int32_t cannot hold.
            uint32_t magnitude =
                value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
            put_number(out, conversion, magnitude, value < 0, 10, false);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint32_t value = conversion.is_long ? va_arg(args, uint32_t)
                                                : static_cast<uint16_t>(va_arg(args, int) & 0xFFFF);
            put_number(out, conversion, value, false, type == 'u' ? 10 : 16, type == 'X');
            break;
        }
        case 'c': {
            char c = static_cast<char>(va_arg(args, int) & 0xFF);
            put_padded(out, conversion, &c, 1);
            break;
        }
        case 's': {
            const char* text = va_arg(args, const char*);
            if (!text)
                text = "(null)";
            // With a precision, no byte past that count is read, so the string then needs no
            // terminating zero.
            size_t length =
                conversion.has_precision ? strnlen(text, conversion.precision) : std::strlen(text);
            put_padded(out, conversion, text, length);
            break;
        }
        default:
            // This also serves "%%", which prints one percent sign. No argument is consumed here.
            out.put(type);
            break;
        }
    }
    va_end(args);
    out_buffer[out.length()] = '\0';
    return out.length();
}

} // namespace w16
