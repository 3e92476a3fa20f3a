// Where the tabs of a run of text stop: at a program's own positions, measured from an origin,
// and past the last of them (or with none) every `interval` units from that origin. DrawText,
// TabbedTextOut, GetTabbedTextExtent and the edit control lay out their tabs with it, so a tab
// falls in the same place whichever of them draws the text.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "w16/api_types.h"

namespace w16::user {

class TabStops {
public:
    // Every `interval` units, the interval at least one unit.
    explicit TabStops(int interval);
    // TabbedTextOut's arguments: no positions for every `default_interval` units, one for that
    // interval, more for those stops; positions that do not increase are passed over. Windows
    // 3.1 knows no right-aligned stops, so a negative position is only a position.
    TabStops(int count, const short* positions, int default_interval);

    // The first stop after `x` (both measured from the origin).
    int after(int x) const;

    // A run measured piece by piece between its tabs; `width_of` measures a piece without tabs.
    // `start` is where the run begins, measured from the origin; the answer is where it ends.
    int end_of(std::string_view text, int start,
               const std::function<int(std::string_view)>& width_of) const;
    // Calls `piece` for every run between tabs with the offset (from the origin) it starts at,
    // and answers where the text ends.
    int lay_out(std::string_view text, int start,
                const std::function<int(std::string_view)>& width_of,
                const std::function<void(std::string_view, int)>& piece) const;

private:
    std::vector<int> m_stops;
    int m_interval;
};

} // namespace w16::user
