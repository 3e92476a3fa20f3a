/*
 * Converts the region's rectangles one by one, keeping their order, into a new list.
 */
#include "user/screen_region.h"

namespace w16::user {

std::vector<Rect> ScreenRegion::rects() const {
    std::vector<Rect> out;
    out.reserve(m_region.rects().size());
    for (const gdi::Rect& r : m_region.rects())
        out.push_back(from_gdi(r));
    return out;
}

} // namespace w16::user
