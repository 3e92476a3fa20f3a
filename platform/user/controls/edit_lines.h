// How an edit control cuts its text into lines. A line ends at a carriage return followed by a
// line feed, and nowhere else: a lone CR or LF is an ordinary character. A multi-line control
// that wraps also ends a line where the next word no longer fits its width, after the blanks
// that follow the last word that fits; a word wider than the whole width is cut where it
// overflows. An empty text, and a text that ends in CR LF, end with an empty line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace w16::user {

struct EditLine {
    uint32_t start = 0;  // offset of the first character
    uint32_t length = 0; // characters shown, without the CR LF
    uint32_t next = 0;   // offset where the next line starts
};

// `advance` answers the pen position after a character drawn at a position (measured from the
// line's start, so that a tab can move to its stop); `wrap_width` is given only when the control
// wraps. Each character is measured about once, so a long line costs what its length costs.
using EditAdvance = std::function<int(int x, char c)>;
std::vector<EditLine> split_edit_lines(std::string_view text, std::optional<int> wrap_width,
                                       const EditAdvance& advance);

// The index of the line holding `offset` (an offset at a line's wrap point belongs to the
// following line).
size_t edit_line_of(const std::vector<EditLine>& lines, uint32_t offset);

} // namespace w16::user
