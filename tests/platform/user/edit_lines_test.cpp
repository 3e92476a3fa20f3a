/*
 * Checks how split_edit_lines cuts text at line breaks and at a wrap width, and how edit_line_of
 * maps an offset back to its line. The measure gives all characters one width, so the expected
 * wraps follow from counting characters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "user/controls/edit_lines.h"

namespace w16::user {
namespace {

// Every character is 8 pixels wide.
int fixed_width(int x, char) {
    // Returns the position after the character, not its width: ten characters from 0 end at 80.
    return x + 8;
}

// Without `wrap`, only line breaks split the text.
std::vector<std::string> lines_of(std::string_view text, std::optional<int> wrap = {}) {
    std::vector<std::string> out;
    for (const EditLine& line : split_edit_lines(text, wrap, fixed_width))
        out.emplace_back(text.substr(line.start, line.length));
    return out;
}

TEST(EditLines, LinesEndAtCarriageReturnLineFeedOnly) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // A lone \r or \n stays in its line's text; a final \r\n opens an empty last line.
    const Case cases[] = {
        {"", {""}},
        {"one line", {"one line"}},
        {"a\nb\nc", {"a\nb\nc"}},
        {"a\rb", {"a\rb"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\n", {"a", ""}},
        {"\r\n\r\n", {"", "", ""}},
        {"a\n\r\nb", {"a\n", "b"}},
        {"x\r", {"x\r"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lines_of(c.text), c.lines) << testing::PrintToString(std::string(c.text));
}

TEST(EditLines, NextOffsetsSkipTheLineBreak) {
    auto lines = split_edit_lines("ab\r\ncd", std::nullopt, fixed_width);
    // Stops here on a wrong count, as the indexing below needs both lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].next, 4u);
    EXPECT_EQ(lines[1].start, 4u);
    // Offset 3 is the \n, inside the break, so it belongs to the line before.
    EXPECT_EQ(edit_line_of(lines, 3), 0u);
    EXPECT_EQ(edit_line_of(lines, 4), 1u);
    // Offset 6 is the text's end, past the last character.
    EXPECT_EQ(edit_line_of(lines, 6), 1u);
}

TEST(EditLines, WrapsAtWordsAndCutsWordsWiderThanTheLine) {
    // 10 characters fit a line of 80 pixels.
    EXPECT_EQ(lines_of("the quick brown fox", 80),
              (std::vector<std::string>{"the quick ", "brown fox"}));
    EXPECT_EQ(lines_of("abcdefghijklmnop", 80), (std::vector<std::string>{"abcdefghij", "klmnop"}));
    EXPECT_EQ(lines_of("short\r\nthe quick brown", 80),
              (std::vector<std::string>{"short", "the quick ", "brown"}));
    // Blanks at the wrap point stay on the line they follow.
    EXPECT_EQ(lines_of("abcdefghij    k", 80), (std::vector<std::string>{"abcdefghij    ", "k"}));
    // A width narrower than one character still makes progress.
    EXPECT_EQ(lines_of("abc", 4), (std::vector<std::string>{"a", "b", "c"}));
}

} // namespace
} // namespace w16::user
