/*
 * Finds the next tab stop and walks text from tab to tab. lay_out cuts off a run, measures it and
 * lets after choose where the next one starts; end_of is the same walk without a callback, so
 * measured and drawn text agree.
 */
#include "user/tab_stops.h"

#include <algorithm>

namespace w16::user {

TabStops::TabStops(int interval) : m_interval(std::max(1, interval)) {}

TabStops::TabStops(int count, const short* positions, int default_interval)
    : m_interval(std::max(1, default_interval)) {
    if (!positions || count <= 0)
        return;
    if (count == 1) {
        if (positions[0] > 0)
            m_interval = positions[0];
        return;
    }
    for (int i = 0; i < count; ++i) {
        // Keeps the stops strictly increasing, which the binary search in after needs: 10, 30, 20,
        // 40 becomes 10, 30, 40.
        if (m_stops.empty() || positions[i] > m_stops.back())
            m_stops.push_back(positions[i]);
    }
}

int TabStops::after(int x) const {
    auto stop = std::upper_bound(m_stops.begin(), m_stops.end(), x);
    if (stop != m_stops.end())
        return *stop;
    // The intervals are counted from the origin in both directions.
    int whole = x / m_interval;
    // Division truncates toward zero, so negative offsets need a step down: with interval 8, x =
    // -3 gives whole = -1 and the stop 0, not 8.
    if (x % m_interval < 0)
        --whole;
    return (whole + 1) * m_interval;
}

int TabStops::lay_out(std::string_view text, int start,
                      const std::function<int(std::string_view)>& width_of,
                      const std::function<void(std::string_view, int)>& piece) const {
    int x = start;
    while (true) {
        size_t tab = text.find('\t');
        std::string_view run = text.substr(0, tab);
        if (!run.empty()) {
            if (piece)
                piece(run, x);
            x += width_of(run);
        }
        if (tab == std::string_view::npos)
            return x;
        x = after(x);
        text.remove_prefix(tab + 1);
    }
}

int TabStops::end_of(std::string_view text, int start,
                     const std::function<int(std::string_view)>& width_of) const {
    return lay_out(text, start, width_of, nullptr);
}

} // namespace w16::user
