// DrawText, TabbedTextOut and GetTabbedTextExtent: text laid out in lines, aligned in a
// rectangle, with its tabs at tab stops and its mnemonic underlined.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "user/tab_stops.h"
#include "w16/api_gdi.h"
#include "w16/api_text.h"
#include "w16/api_user.h"

using namespace w16::user;

namespace {

// A tab of DrawText and of TabbedTextOut without stops spans eight average characters.
constexpr int kDefaultTabChars = 8;

struct Line {
    std::string text;   // without prefix marks
    int underline = -1; // the index of the character a '&' marks, or -1
};

int extent(HDC hdc, std::string_view text) {
    if (text.empty())
        return 0;
    return LOWORD(GetTextExtent(hdc, text.data(), static_cast<short>(text.size())));
}

int average_width(HDC hdc) {
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    return std::max<int>(1, tm.tmAveCharWidth);
}

// Whether the DC's logical y grows up the page (MM_LOMETRIC and its kind): lines then follow
// each other towards smaller y.
bool y_runs_upward(HDC hdc) {
    POINT points[2] = {{0, 0}, {0, 1000}};
    LPtoDP(hdc, points, 2);
    return points[1].y < points[0].y;
}

Line strip_prefix(std::string_view text, bool prefixes) {
    Line line;
    if (!prefixes) {
        line.text = text;
        return line;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 >= text.size())
                continue;
            ++i;
            if (text[i] != '&' && line.underline < 0)
                line.underline = static_cast<int>(line.text.size());
        }
        line.text += text[i];
    }
    return line;
}

class TextLines {
public:
    TextLines(HDC hdc, UINT format) : m_dc(hdc), m_prefixes(!(format & DT_NOPREFIX)) {
        if (format & DT_EXPANDTABS) {
            // With DT_TABSTOP the high byte of the format's low word counts the characters of
            // a tab.
            int chars = (format & DT_TABSTOP) ? (format >> 8) & 0xFF : kDefaultTabChars;
            m_tabs.emplace(std::max(1, chars) * average_width(hdc));
        }
    }

    // The width of a line as drawn: its marks taken out, its tabs expanded.
    int width(const std::string& text) const { return drawn_width(strip(text).text); }
    int drawn_width(std::string_view shown) const {
        auto measure = [this](std::string_view run) { return extent(m_dc, run); };
        return m_tabs ? m_tabs->end_of(shown, 0, measure) : measure(shown);
    }
    Line strip(std::string_view text) const { return strip_prefix(text, m_prefixes); }

    void draw(int x, int y, std::string_view shown) const {
        auto measure = [this](std::string_view run) { return extent(m_dc, run); };
        auto piece = [&](std::string_view run, int at) {
            TextOut(m_dc, static_cast<short>(x + at), static_cast<short>(y), run.data(),
                    static_cast<short>(run.size()));
        };
        if (m_tabs)
            m_tabs->lay_out(shown, 0, measure, piece);
        else if (!shown.empty())
            piece(shown, 0);
    }

    // Breaks text into lines: at CR, LF or CR LF, and with DT_WORDBREAK before the word that
    // would pass the right edge (a word wider than the line stays whole on a line of its own).
    std::vector<std::string> split(std::string_view text, UINT format, int line_width) const {
        std::vector<std::string> raw;
        if (format & DT_SINGLELINE) {
            std::string one;
            for (char c : text)
                if (c != '\r' && c != '\n')
                    one += c;
            raw.push_back(one);
            return raw;
        }
        std::string current;
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\r' || c == '\n') {
                raw.push_back(current);
                current.clear();
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
            } else {
                current += c;
            }
        }
        raw.push_back(current);
        if (!(format & DT_WORDBREAK))
            return raw;
        std::vector<std::string> out;
        for (const std::string& line : raw) {
            std::string fitted;
            size_t i = 0;
            while (i < line.size()) {
                size_t word_end = line.find(' ', i);
                if (word_end == std::string::npos)
                    word_end = line.size();
                std::string word = line.substr(i, word_end - i);
                std::string candidate = fitted.empty() ? word : fitted + " " + word;
                if (!fitted.empty() && width(candidate) > line_width) {
                    out.push_back(fitted);
                    fitted = word;
                } else {
                    fitted = candidate;
                }
                i = word_end + 1;
            }
            out.push_back(fitted);
        }
        return out;
    }

private:
    HDC m_dc;
    bool m_prefixes;
    std::optional<TabStops> m_tabs;
};

void underline(HDC hdc, const TextLines& lines, const Line& line, int x, int y, int ascent,
               int direction) {
    if (line.underline < 0)
        return;
    std::string_view shown = line.text;
    int before = lines.drawn_width(shown.substr(0, static_cast<size_t>(line.underline)));
    int char_width = extent(hdc, shown.substr(static_cast<size_t>(line.underline), 1));
    int top = y + direction * (ascent + 1);
    int bottom = top + direction;
    RECT bar{static_cast<short>(x + before), static_cast<short>(std::min(top, bottom)),
             static_cast<short>(x + before + char_width),
             static_cast<short>(std::max(top, bottom))};
    if (HBRUSH brush = CreateSolidBrush(GetTextColor(hdc))) {
        FillRect(hdc, &bar, brush);
        DeleteObject(brush);
    }
}

// TabbedTextOut's and GetTabbedTextExtent's shared walk: every run between tabs goes to `piece`
// (when given) at its offset from `x`; the answer packs the width and the height.
DWORD tabbed_text(HDC hdc, short x, LPCSTR text, short count, short tab_count,
                  const short* positions, short origin,
                  const std::function<void(std::string_view, int)>& piece) {
    TEXTMETRIC tm{};
    if (!text || count <= 0 || !GetTextMetrics(hdc, &tm))
        return 0;
    std::string_view run(text, strnlen(text, static_cast<size_t>(count)));
    TabStops stops(positions ? tab_count : 0, positions,
                   kDefaultTabChars * std::max<int>(1, tm.tmAveCharWidth));
    auto measure = [hdc](std::string_view part) { return extent(hdc, part); };
    int start = x - origin;
    int end = stops.lay_out(run, start, measure, [&](std::string_view part, int at) {
        if (piece)
            piece(part, at - start);
    });
    int width = std::clamp(end - start, 0, 0xFFFF);
    return MAKELONG(static_cast<WORD>(width), static_cast<WORD>(tm.tmHeight));
}

} // namespace

short DrawText(HDC hdc, LPCSTR text, short count, LPRECT rect, UINT format) {
    if (!text || !rect || count == 0)
        return 0;
    if (format & DT_TABSTOP)
        format &= 0x00FF; // the high byte is the tab's size, not DT_CALCRECT and its kind
    size_t length = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
    std::string source(text, strnlen(text, length));
    TEXTMETRIC tm{};
    if (!GetTextMetrics(hdc, &tm))
        return 0;
    if (source.empty() && (format & DT_CALCRECT)) {
        rect->right = rect->left;
        rect->bottom = rect->top;
        return 0;
    }
    int direction = y_runs_upward(hdc) ? -1 : 1;
    int line_height = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
    TextLines layout(hdc, format);
    std::vector<std::string> lines = layout.split(source, format, rect->right - rect->left);
    int total = line_height * static_cast<int>(lines.size());
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const std::string& line : lines)
            widest = std::max(widest, layout.width(line));
        rect->right = static_cast<short>(rect->left + widest);
        rect->bottom = static_cast<short>(rect->top + direction * total);
        return static_cast<short>(direction * total);
    }
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = (rect->top + rect->bottom - direction * line_height) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - direction * line_height;
    }
    short saved = 0;
    if (!(format & DT_NOCLIP)) {
        saved = SaveDC(hdc);
        IntersectClipRect(hdc, std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                          std::max(rect->left, rect->right), std::max(rect->top, rect->bottom));
    }
    for (const std::string& raw : lines) {
        Line line = layout.strip(raw);
        int width = layout.drawn_width(line.text);
        int x = rect->left;
        if (format & DT_CENTER)
            x = (rect->left + rect->right - width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - width;
        layout.draw(x, y, line.text);
        underline(hdc, layout, line, x, y, tm.tmAscent, direction);
        y += direction * line_height;
    }
    if (saved)
        RestoreDC(hdc, saved);
    // The distance from the rectangle's top to the bottom of the last line, in logical units.
    return static_cast<short>(y - rect->top);
}

LONG TabbedTextOut(HDC hdc, short x, short y, LPCSTR text, short count, short tab_count,
                   const short* positions, short origin) {
    // With TA_UPDATECP the text starts at the current position and moves it to its end; the
    // runs are then placed here and drawn at fixed places.
    UINT align = GetTextAlign(hdc);
    bool update_cp = (align & TA_UPDATECP) != 0;
    if (update_cp) {
        DWORD at = GetCurrentPosition(hdc);
        x = static_cast<short>(LOWORD(at));
        y = static_cast<short>(HIWORD(at));
        SetTextAlign(hdc, align & ~TA_UPDATECP);
    }
    bool opaque = GetBkMode(hdc) == OPAQUE;
    int drawn_to = x;
    DWORD size = tabbed_text(
        hdc, x, text, count, tab_count, positions, origin, [&](std::string_view run, int at) {
            int left = x + at;
            if (opaque && left > drawn_to) {
                // The room a tab skipped is filled with the background, as the text's cells are.
                TEXTMETRIC tm{};
                GetTextMetrics(hdc, &tm);
                RECT gap{static_cast<short>(drawn_to), y, static_cast<short>(left),
                         static_cast<short>(y + tm.tmHeight)};
                ExtTextOut(hdc, gap.left, y, ETO_OPAQUE, &gap, "", 0, nullptr);
            }
            TextOut(hdc, static_cast<short>(left), y, run.data(), static_cast<short>(run.size()));
            drawn_to = left + extent(hdc, run);
        });
    if (opaque && text && count > 0 && x + LOWORD(size) > drawn_to) {
        RECT gap{static_cast<short>(drawn_to), y, static_cast<short>(x + LOWORD(size)),
                 static_cast<short>(y + HIWORD(size))};
        ExtTextOut(hdc, gap.left, y, ETO_OPAQUE, &gap, "", 0, nullptr);
    }
    if (update_cp) {
        SetTextAlign(hdc, align);
        MoveTo(hdc, static_cast<short>(x + LOWORD(size)), y);
    }
    return static_cast<LONG>(size);
}

DWORD GetTabbedTextExtent(HDC hdc, LPCSTR text, short count, short tab_count,
                          const short* positions) {
    return tabbed_text(hdc, 0, text, count, tab_count, positions, 0, nullptr);
}
