#include <gtest/gtest.h>

#include "host/clipboard_text.h"

namespace w16::host {
namespace {

struct TextCase {
    const char* name;
    std::string from;
    std::string to;
};

std::string case_name(const ::testing::TestParamInfo<TextCase>& info) {
    return info.param.name;
}

class FromHost : public ::testing::TestWithParam<TextCase> {};

// The host's UTF-8 as CF_TEXT: code page 1252 where it has the character, '?' where it has not
// or where the bytes are no UTF-8 at all, lines ended by CR LF.
TEST_P(FromHost, Utf8BecomesCodePage1252) {
    EXPECT_EQ(clipboard_text_of_utf8(GetParam().from), GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FromHost,
    ::testing::Values(
        TextCase{"Ascii", "plain text", "plain text"},
        TextCase{"Latin1Letters",
                 "Gr\xC3\xB6\xC3\x9F"
                 "e \xC2\xBD",
                 "Gr\xF6\xDF"
                 "e \xBD"},
        // The euro, the dashes and the quotes live in 0x80-0x9F of the code page.
        TextCase{"CodePageHighHalf", "\xE2\x82\xAC \xE2\x80\x94 \xE2\x80\x9Cq\xE2\x80\x9D \xC5\xB8",
                 "\x80 \x97 \x93q\x94 \x9F"},
        TextCase{"CheckMarkAndCjkAndEmoji",
                 "a\xE2\x9C\x93"
                 "b\xE4\xB8\xAD"
                 "c\xF0\x9F\x98\x80"
                 "d",
                 "a?b?c?d"},
        TextCase{"LineEnds", "one\ntwo\r\nthree\rfour\n", "one\r\ntwo\r\nthree\rfour\r\n"},
        TextCase{"ByteOrderMarkDropped", "\xEF\xBB\xBFtext", "text"},
        TextCase{"ZeroEndsTheText", std::string("before\0after", 12), "before"},
        // Each byte that starts no character is one '?'; what follows is read again.
        TextCase{"StrayContinuationAndBadLead",
                 "a\x80"
                 "b\xFF"
                 "c",
                 "a?b?c"},
        TextCase{"CutSequenceAtTheEnd", "ab\xE2\x82", "ab??"},
        TextCase{"OverlongSlash", "\xC0\xAF", "??"}, TextCase{"Surrogate", "\xED\xA0\x80.", "???."},
        TextCase{"BeyondUnicode", "\xF4\x90\x80\x80", "????"}),
    case_name);

class ToHost : public ::testing::TestWithParam<TextCase> {};

TEST_P(ToHost, CodePage1252BecomesUtf8) {
    EXPECT_EQ(utf8_of_clipboard_text(GetParam().from), GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToHost,
    ::testing::Values(TextCase{"Ascii", "plain", "plain"},
                      TextCase{"HighHalf", "\x80\x85\x99\xE9",
                               "\xE2\x82\xAC\xE2\x80\xA6\xE2\x84\xA2\xC3\xA9"},
                      TextCase{"LineEnds", "a\r\nb\rc\nd", "a\nb\rc\nd"},
                      TextCase{"StopsAtTheZero", std::string("kept\0gone", 9), "kept"},
                      // The five bytes the code page leaves free stand for the controls.
                      TextCase{"UndefinedBytes", "\x81\x9D", "\xC2\x81\xC2\x9D"}),
    case_name);

// STRING is Latin-1: the code page's own characters of 0x80-0x9F are not in it.
TEST(ClipboardText, Latin1BothWays) {
    EXPECT_EQ(latin1_of_clipboard_text("caf\xE9 \x80 5\r\n"), "caf\xE9 ? 5\n");
    EXPECT_EQ(clipboard_text_of_latin1("caf\xE9\n\x80"), "caf\xE9\r\n?");
    EXPECT_EQ(clipboard_text_of_latin1(std::string("a\0b", 3)), "a");
}

// Every character of the code page survives the way to the host and back.
TEST(ClipboardText, EveryCodePageCharacterRoundTrips) {
    std::string all;
    for (int c = 1; c < 256; ++c)
        if (c != '\r' && c != '\n')
            all += static_cast<char>(c);
    EXPECT_EQ(clipboard_text_of_utf8(utf8_of_clipboard_text(all)), all);
}

} // namespace
} // namespace w16::host
