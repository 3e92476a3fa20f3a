#include "user/controls/edit_lines.h"

namespace w16::user {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Splits one hard line [begin, end) into wrapped pieces.
void wrap_line(std::string_view text, uint32_t begin, uint32_t end, uint32_t hard_next, int width,
               const std::function<int(std::string_view)>& width_of, std::vector<EditLine>& out) {
    uint32_t start = begin;
    while (true) {
        if (width_of(text.substr(start, end - start)) <= width) {
            out.push_back({start, end - start, hard_next});
            return;
        }
        // The longest prefix that fits, at least one character so the split always advances.
        uint32_t fit = start + 1;
        while (fit < end && width_of(text.substr(start, fit + 1 - start)) <= width)
            ++fit;
        // Prefer to break after the last blank within the part that fits.
        uint32_t cut = fit;
        for (uint32_t i = fit; i > start; --i) {
            if (is_blank(text[i - 1]) && i < end && !is_blank(text[i])) {
                cut = i;
                break;
            }
        }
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
                                       const std::function<int(std::string_view)>& width_of) {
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
            wrap_line(text, start, end, next, *wrap_width, width_of, lines);
        else
            lines.push_back({start, end - start, next});
        if (!broken)
            break;
        start = next;
    }
    return lines;
}

size_t edit_line_of(const std::vector<EditLine>& lines, uint32_t offset) {
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (offset < lines[i + 1].start)
            return i;
    }
    return lines.empty() ? 0 : lines.size() - 1;
}

} // namespace w16::user
