#include "user/controls/edit_lines.h"

#include <algorithm>

namespace w16::user {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Splits one hard line [begin, end) into wrapped pieces.
void wrap_line(std::string_view text, uint32_t begin, uint32_t end, uint32_t hard_next, int width,
               const EditAdvance& advance, std::vector<EditLine>& out) {
    uint32_t start = begin;
    while (true) {
        // The first character that passes the width, and the last place before it where a word
        // begins after blanks.
        int x = 0;
        uint32_t over = end, word = start;
        for (uint32_t i = start; i < end; ++i) {
            if (i > start && is_blank(text[i - 1]) && !is_blank(text[i]))
                word = i;
            x = advance(x, text[i]);
            if (x > width) {
                over = i;
                break;
            }
        }
        if (over == end) {
            out.push_back({start, end - start, hard_next});
            return;
        }
        // At least one character goes on each line, so the split always advances.
        uint32_t fit = std::max(over, start + 1);
        if (fit < end && is_blank(text[fit - 1]) && !is_blank(text[fit]))
            word = fit;
        uint32_t cut = word > start ? word : fit;
        if (cut == fit) {
            // No word boundary: let trailing blanks stay with this line rather than start the next.
            while (cut < end && is_blank(text[cut]))
                ++cut;
            if (cut == end) {
                out.push_back({start, end - start, hard_next});
                return;
            }
        }
        out.push_back({start, cut - start, cut});
        start = cut;
    }
}

} // namespace

std::vector<EditLine> split_edit_lines(std::string_view text, std::optional<int> wrap_width,
                                       const EditAdvance& advance) {
    std::vector<EditLine> lines;
    uint32_t size = static_cast<uint32_t>(text.size());
    uint32_t start = 0;
    while (true) {
        uint32_t end = start;
        while (end < size && !(text[end] == '\r' && end + 1 < size && text[end + 1] == '\n'))
            ++end;
        bool broken = end < size;
        uint32_t next = broken ? end + 2 : end;
        if (wrap_width && end > start)
            wrap_line(text, start, end, next, *wrap_width, advance, lines);
        else
            lines.push_back({start, end - start, next});
        if (!broken)
            break;
        start = next;
    }
    return lines;
}

size_t edit_line_of(const std::vector<EditLine>& lines, uint32_t offset) {
    // The last line that starts at or before the offset; lines are in order of their starts.
    auto after =
        std::upper_bound(lines.begin(), lines.end(), offset,
                         [](uint32_t at, const EditLine& line) { return at < line.start; });
    return after == lines.begin() ? 0 : static_cast<size_t>(after - lines.begin()) - 1;
}

} // namespace w16::user
