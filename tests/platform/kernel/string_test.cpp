/*
 * Checks the Win16 string calls against fixed answers: formatting, copying, comparing, changing
 * case and classing characters. No session is made, since these calls work on the caller's buffers
 * alone. Most tests are tables of cases run through one loop, and buffers are filled with '#'
 * beforehand so that a byte left unwritten, or written beyond the limit, can be seen.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>

#include "w16/api_kernel.h"

namespace w16 {
namespace {

// Runs one formatting call on a marked buffer and checks that the returned length equals the
// length of the text. The expected text must fit in 64 bytes with its zero, as the call is not
// told the size.
std::string format(std::function<short(char*)> call) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    short length = call(buffer);
    EXPECT_EQ(static_cast<size_t>(length), std::strlen(buffer));
    return buffer;
}

TEST(Wsprintf, TheWin16Conversions) {
    // Each row carries its own call because the arguments differ in number and type from row to
    // row.
    struct Case {
        const char* expected;
        std::function<short(char*)> call;
    };
    // Without l, numbers are cut to 16 bits: 40000 - 65536 = -25536 for %d, -1 reads as 65535 for
    // %u, and 0x12345 leaves 2345 for %x. With l all 32 bits count. The # flag puts no prefix
    // before 0, and %c keeps the low byte, so 0x141 gives 0x41, 'A'. An unknown conversion such as
    // %y writes its letter without the percent sign, a lone % at the end writes nothing, and a
    // null format gives an empty text.
    const Case cases[] = {
        {"640x480", [](char* b) { return wsprintf(b, "%dx%d", 640, 480); }},
        {"-25536 -5", [](char* b) { return wsprintf(b, "%d %i", 40000, -5); }},
        {"65535 1", [](char* b) { return wsprintf(b, "%u %u", -1, 0x10001); }},
        {"2345 BEEF", [](char* b) { return wsprintf(b, "%x %X", 0x12345, 0xBEEF); }},
        {"0xff 0XFF 0", [](char* b) { return wsprintf(b, "%#x %#X %#x", 255, 255, 0); }},
        {"-70000 4294967295",
         [](char* b) { return wsprintf(b, "%ld %lu", LONG(-70000), DWORD(0xFFFFFFFF)); }},
        {"-2147483648", [](char* b) { return wsprintf(b, "%li", LONG(INT32_MIN)); }},
        {"deadbeef 0000BEEF",
         [](char* b) { return wsprintf(b, "%lx %08lX", DWORD(0xDEADBEEF), DWORD(0xBEEF)); }},
        {"   42|42   |-0042|00042",
         [](char* b) { return wsprintf(b, "%5d|%-5d|%05d|%.5d", 42, 42, -42, 42); }},
        {"(null)|abc|xy    |",
         [](char* b) {
             // A null string prints as "(null)". The precision cuts before the width pads: "xyz"
             // becomes "xy" and then fills six columns on the left.
             return wsprintf(b, "%s|%.3s|%-6.2s|", (const char*)nullptr, "abcdef", "xyz");
         }},
        {"ok A", [](char* b) { return wsprintf(b, "%c%c %c", 'o', 'k', 0x141); }},
        {"on Office Laser on LPT1:",
         [](char* b) { return wsprintf(b, "on %s on %s", "Office Laser", "LPT1:"); }},
        {"100% y", [](char* b) { return wsprintf(b, "%d%% %y", 100); }},
        {"end", [](char* b) { return wsprintf(b, "end%"); }},
        {"", [](char* b) { return wsprintf(b, nullptr); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format(c.call), c.expected);
}

// Turns ordinary arguments into the va_list that wvsprintf takes, so both entry points can be
// tested with the same kind of call.
short through_va_list(char* out, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    short length = wvsprintf(out, fmt, args);
    va_end(args);
    return length;
}

TEST(Wsprintf, WritesAtMost1024BytesAndReturnsTheLength) {
    std::string long_text(2000, 'z');
    // Larger than the limit of 1024, so that there are bytes behind it to look at.
    char buffer[1100];
    // The limit must hold however the text grows: through a long argument, through a wide field,
    // and through the va_list entry.
    for (auto call :
         {std::function<short()>([&] { return wsprintf(buffer, "%s", long_text.c_str()); }),
          std::function<short()>([&] { return wsprintf(buffer, "%5000d", 7); }),
          std::function<short()>(
              [&] { return through_va_list(buffer, "<%s>", long_text.c_str()); })}) {
        std::memset(buffer, '#', sizeof buffer);
        // 1023 characters and the zero make up the 1024 bytes.
        EXPECT_EQ(call(), 1023);
        EXPECT_EQ(buffer[1023], '\0');
        EXPECT_EQ(buffer[1024], '#') << "nothing is written past 1024 bytes";
    }
    EXPECT_EQ(through_va_list(buffer, "%d-%ld-%s", 7, LONG(8), "nine"), 8);
    EXPECT_STREQ(buffer, "7-8-nine");
}

TEST(Strings, NullPointersReadAsEmptyStrings) {
    char buffer[16] = "keep";
    EXPECT_EQ(lstrlen(nullptr), 0);
    // A null destination gives null back and nothing is copied; a null source counts as "". So
    // appending null leaves "keep" as it is, while copying null empties the buffer.
    EXPECT_EQ(lstrcpy(nullptr, "x"), nullptr);
    EXPECT_EQ(lstrcat(nullptr, "x"), nullptr);
    EXPECT_EQ(lstrcat(buffer, nullptr), buffer);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(lstrcpy(buffer, nullptr), buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(lstrcmp(nullptr, ""), 0);
    EXPECT_LT(lstrcmp(nullptr, "a"), 0);
    EXPECT_GT(lstrcmpi("a", nullptr), 0);
}

TEST(Strings, CopyConcatenateAndMeasure) {
    char buffer[32];
    EXPECT_STREQ(lstrcat(lstrcpy(buffer, "C:\\WINDOWS"), "\\KESTRA"), "C:\\WINDOWS\\KESTRA");
    // 10 characters of "C:\WINDOWS" and 7 of "\KESTRA".
    EXPECT_EQ(lstrlen(buffer), 17);
    std::memset(buffer, '#', sizeof buffer);
    // The size includes the zero: 4 leaves room for three characters, and 1 for none.
    EXPECT_STREQ(lstrcpyn(buffer, "Kestra", 4), "Kes");
    EXPECT_STREQ(lstrcpyn(buffer, "Kestra", 1), "");
    // The call before wrote a zero here; the mark shows whether a size of 0 touches the byte.
    buffer[0] = '#';
    lstrcpyn(buffer, "Kestra", 0);
    EXPECT_EQ(buffer[0], '#') << "a size of 0 writes nothing";
    EXPECT_STREQ(lstrcpyn(buffer, "Kes", 30), "Kes");
    std::string huge(40000, 'a');
    // 40000 is over 32767, the largest signed 16-bit value, so the result is read as unsigned.
    EXPECT_EQ(static_cast<UINT>(lstrlen(huge.c_str())), 40000u) << "16 bits, as Win16 counted";
}

TEST(Strings, ComparisonsFollowTheCodePage) {
    struct Case {
        const char* a;
        const char* b;
        int exact;  // sign of lstrcmp
        int folded; // sign of lstrcmpi
    };
    // Only the sign of a comparison is promised, so every result is brought down to -1, 0 or 1.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    // Letters that differ only in case are equal when folded, and otherwise the capital comes
    // first. The row with "_" changes sign: 0x5F lies above 'A' (0x41) but below 'a' (0x61), to
    // which folding takes it. 0xFF and 0x9F are a pair, while 0xD7 and 0xF7 are not, though they
    // lie 0x20 apart.
    for (Case c :
         {Case{"Office Laser", "OFFICE LASER", 1, 0}, Case{"abc", "abcd", -1, -1},
          Case{"b", "a", 1, 1}, Case{"A", "a", -1, 0}, Case{"\xE9t\xE9", "\xC9T\xC9", 1, 0},
          Case{"\xFF", "\x9F", 1, 0}, Case{"\xD7", "\xF7", -1, -1}, Case{"_", "A", 1, -1},
          Case{"z", "\xE0", -1, -1}}) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(sign(lstrcmp(c.a, c.b)), c.exact);
        EXPECT_EQ(sign(lstrcmpi(c.a, c.b)), c.folded);
        // Swapping the arguments must turn the sign round.
        EXPECT_EQ(sign(lstrcmpi(c.b, c.a)), -c.folded);
    }
}

TEST(Strings, CaseConversionAndCharacterClasses) {
    // 0xFF pairs with 0x9F and 0x9A with 0x8A, which adding or taking away 0x20 would get wrong.
    // 0xDF and 0xF7 must stay as they are in both directions.
    char text[] = "Kestra \xE9\xE0\xFF\x9A\xDF\xF7 1.03";
    EXPECT_EQ(AnsiUpper(text), text);
    EXPECT_STREQ(text, "KESTRA \xC9\xC0\x9F\x8A\xDF\xF7 1.03");
    EXPECT_STREQ(AnsiLower(text), "kestra \xE9\xE0\xFF\x9A\xDF\xF7 1.03");
    char buffer[] = {'a', 'b', '\0', 'c'};
    EXPECT_EQ(AnsiUpperBuff(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), std::string("AB\0C", 4)) << "past the zero as well";
    // A pointer whose high part is zero is taken as a single character, and the converted
    // character comes back in the same form.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(AnsiUpper(MAKEINTRESOURCE('q'))), uintptr_t('Q'));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(AnsiLower(MAKEINTRESOURCE(0xC9))), uintptr_t(0xE9));

    const char* s = "ab";
    EXPECT_EQ(AnsiNext(s), s + 1);
    EXPECT_EQ(AnsiNext(s + 2), s + 2) << "never past the terminator";
    EXPECT_EQ(AnsiPrev(s, s + 1), s);
    EXPECT_EQ(AnsiPrev(s, s), s) << "never before the start";

    struct Class {
        char c;
        bool alpha, upper, lower, alnum;
    };
    // 0xDF counts as a small letter although AnsiUpper leaves it alone; 0xD7 lies among the
    // accented capitals but is no letter.
    for (Class k : {Class{'A', 1, 1, 0, 1}, Class{'z', 1, 0, 1, 1}, Class{'5', 0, 0, 0, 1},
                    Class{'\xC9', 1, 1, 0, 1}, Class{'\xDF', 1, 0, 1, 1}, Class{'\xD7', 0, 0, 0, 0},
                    Class{'_', 0, 0, 0, 0}}) {
        // Going through uint8_t prints 0xC9 as 201 rather than as a negative number where char is
        // signed.
        SCOPED_TRACE(static_cast<int>(static_cast<uint8_t>(k.c)));
        EXPECT_EQ(IsCharAlpha(k.c), k.alpha);
        EXPECT_EQ(IsCharUpper(k.c), k.upper);
        EXPECT_EQ(IsCharLower(k.c), k.lower);
        EXPECT_EQ(IsCharAlphaNumeric(k.c), k.alnum);
    }
}

} // namespace
} // namespace w16
