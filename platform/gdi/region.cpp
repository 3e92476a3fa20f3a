/*
 * Does set arithmetic on pixels held as bands of rectangles. combine walks two regions downwards:
 * band_end finds where each band stops, combine_band merges the spans of both sides along x, and
 * close_band folds the new band into the one above. from_rects and intersect also push a band and
 * then call close_band. That call after each band keeps a single form per pixel set, which
 * comparing regions rests on, and the sorted order lets queries stop early.
 */
#include "gdi/region.h"

#include <algorithm>
#include <climits>

namespace w16::gdi {

namespace {

// Every operation answers false when both inputs are false, so combine may skip rows that neither
// side covers and combine_band may stop after the last edge.
bool apply(RegionOp op, bool a, bool b) {
    switch (op) {
    case RegionOp::And:
        return a && b;
    case RegionOp::Or:
        return a || b;
    case RegionOp::Xor:
        return a != b;
    case RegionOp::Diff:
        return a && !b;
    case RegionOp::Copy:
        return a;
    }
    return false;
}

// The end of the band that starts at rects[begin]: the first rectangle with another top.
size_t band_end(const std::vector<Rect>& rects, size_t begin) {
    size_t end = begin;
    // The size test comes first, so a begin at the end of the list comes back unchanged; combine
    // counts on that once a side has no bands left.
    while (end < rects.size() && rects[end].top == rects[begin].top)
        ++end;
    return end;
}

// The band of out[begin, end) is the last one: it joins the band before it when that one ends
// where it starts and has the same spans, so no two touching bands are alike.
void close_band(std::vector<Rect>& out, size_t begin) {
    if (begin == 0 || begin == out.size())
        return;
    size_t count = out.size() - begin;
    // With fewer rectangles before it than in it, the band has no equal above, and begin - count
    // would wrap below zero.
    if (begin < count)
        return;
    size_t previous = begin - count;
    const Rect& last_before = out[begin - 1];
    // The band above must hold exactly count rectangles: out[previous] sharing the last one's top
    // proves at least that many, and a different top just before it proves no more.
    if (out[previous].top != last_before.top || last_before.bottom != out[begin].top ||
        (previous > 0 && out[previous - 1].top == last_before.top))
        return;
    for (size_t i = 0; i < count; ++i)
        if (out[previous + i].left != out[begin + i].left ||
            out[previous + i].right != out[begin + i].right)
            return;
    int bottom = out[begin].bottom;
    for (size_t i = previous; i < begin; ++i)
        out[i].bottom = bottom;
    out.resize(begin);
}

// The spans of one band of each side (sorted, apart), combined, as rectangles [top, bottom).
void combine_band(const Rect* a, size_t na, const Rect* b, size_t nb, RegionOp op, int top,
                  int bottom, std::vector<Rect>& out) {
    size_t i = 0, j = 0;
    bool in_a = false, in_b = false, open = false;
    int start = 0;
    for (;;) {
        int xa = i < na ? (in_a ? a[i].right : a[i].left) : INT_MAX;
        int xb = j < nb ? (in_b ? b[j].right : b[j].left) : INT_MAX;
        int x = std::min(xa, xb);
        if (x == INT_MAX)
            break;
        if (xa == x && !(in_a = !in_a))
            ++i;
        if (xb == x && !(in_b = !in_b))
            ++j;
        // Edges of both sides at the same x are taken before asking, so [0, 5) Or [5, 9) stays
        // open at 5 and gives one span [0, 9). [0, 10) Diff [4, 6) closes at 4 and opens again at
        // 6.
        bool in = apply(op, in_a, in_b);
        if (in && !open) {
            start = x;
            open = true;
        } else if (!in && open) {
            out.push_back({start, top, x, bottom});
            open = false;
        }
    }
}

} // namespace

BandedRegion::BandedRegion(const Rect& rect) {
    if (!rect.empty())
        m_rects.push_back(rect);
}

BandedRegion BandedRegion::combine(const BandedRegion& a, const BandedRegion& b, RegionOp op) {
    if (op == RegionOp::Copy)
        return a;
    // What one side alone decides, without a sweep: an empty side, or a rectangle cut.
    if (a.empty() || b.empty()) {
        // An empty b leaves a as it is except for And; an empty a leaves b only for Or and Xor.
        // Returning here also guarantees the sweep a first rectangle on each side.
        bool keep_a = op != RegionOp::And, keep_b = op == RegionOp::Or || op == RegionOp::Xor;
        return a.empty() ? (keep_b ? b : BandedRegion()) : (keep_a ? a : BandedRegion());
    }
    if (op == RegionOp::And && b.m_rects.size() == 1)
        return a.intersect(b.m_rects.front());
    if (op == RegionOp::And && a.m_rects.size() == 1)
        return b.intersect(a.m_rects.front());

    // A sweep down both: each step covers rows where neither side's band changes.
    const std::vector<Rect>&ra = a.m_rects, &rb = b.m_rects;
    BandedRegion result;
    std::vector<Rect>& out = result.m_rects;
    out.reserve(ra.size() + rb.size());
    size_t ia = 0, ib = 0;
    size_t ea = band_end(ra, 0), eb = band_end(rb, 0);
    int y = std::min(ra.front().top, rb.front().top);
    while (ia < ra.size() || ib < rb.size()) {
        bool has_a = ia < ra.size(), has_b = ib < rb.size();
        bool in_a = has_a && ra[ia].top <= y, in_b = has_b && rb[ib].top <= y;
        // The step ends at the nearest row where either current band starts or stops. With a on
        // rows [0, 10) and b on [4, 6), the steps are [0, 4), [4, 6) and [6, 10); where their
        // spans come out alike, close_band joins them again.
        int next = INT_MAX;
        if (has_a)
            next = std::min(next, in_a ? ra[ia].bottom : ra[ia].top);
        if (has_b)
            next = std::min(next, in_b ? rb[ib].bottom : rb[ib].top);
        if (in_a || in_b) {
            size_t begin = out.size();
            combine_band(in_a ? &ra[ia] : nullptr, in_a ? ea - ia : 0, in_b ? &rb[ib] : nullptr,
                         in_b ? eb - ib : 0, op, y, next, out);
            close_band(out, begin);
        }
        y = next;
        if (in_a && ra[ia].bottom == y) {
            ia = ea;
            ea = band_end(ra, ia);
        }
        if (in_b && rb[ib].bottom == y) {
            ib = eb;
            eb = band_end(rb, ib);
        }
    }
    return result;
}

BandedRegion BandedRegion::from_rects(const std::vector<Rect>& rects) {
    std::vector<int> ys;
    for (const Rect& r : rects) {
        if (r.empty())
            continue;
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    BandedRegion result;
    std::vector<Rect>& out = result.m_rects;
    std::vector<std::pair<int, int>> spans;
    // No rectangle starts or stops between two neighbouring values of ys, so testing a strip's
    // first row settles which rectangles cover all of it.
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        spans.clear();
        for (const Rect& r : rects)
            if (!r.empty() && r.top <= ys[i] && ys[i] < r.bottom)
                spans.emplace_back(r.left, r.right);
        std::sort(spans.begin(), spans.end());
        size_t begin = out.size();
        for (const auto& [left, right] : spans) {
            // The size test keeps a strip's first span from joining a rectangle of the strip
            // above. [0, 5), [5, 8) and [6, 7) become [0, 8): touching spans join, and max stops
            // the short last one from pulling the edge back.
            if (out.size() > begin && left <= out.back().right)
                out.back().right = std::max(out.back().right, right);
            else
                out.push_back({left, ys[i], right, ys[i + 1]});
        }
        close_band(out, begin);
    }
    return result;
}

RegionShape BandedRegion::shape() const {
    if (m_rects.empty())
        return RegionShape::Null;
    return m_rects.size() == 1 ? RegionShape::Simple : RegionShape::Complex;
}

Rect BandedRegion::bounds() const {
    if (m_rects.empty())
        return {};
    // The order by top puts the smallest top first and the largest bottom last; only left and
    // right have to be searched.
    Rect b = m_rects.front();
    for (const Rect& r : m_rects) {
        b.left = std::min(b.left, r.left);
        b.right = std::max(b.right, r.right);
    }
    b.bottom = m_rects.back().bottom;
    return b;
}

void BandedRegion::offset(int dx, int dy) {
    for (Rect& r : m_rects)
        r = r.translated(dx, dy);
}

bool BandedRegion::contains(int x, int y) const {
    for (const Rect& r : m_rects) {
        if (r.top > y)
            break;
        if (r.contains(x, y))
            return true;
    }
    return false;
}

bool BandedRegion::intersects(const Rect& rect) const {
    if (rect.empty())
        return false;
    for (const Rect& r : m_rects) {
        if (r.top >= rect.bottom)
            break;
        if (!r.intersected(rect).empty())
            return true;
    }
    return false;
}

BandedRegion BandedRegion::intersect(const Rect& rect) const {
    // Cutting every rectangle keeps the bands; only bands that became equal need merging, and
    // that can happen only where the cut removed what told two bands apart.
    BandedRegion result;
    std::vector<Rect>& out = result.m_rects;
    if (rect.empty())
        return result;
    for (size_t begin = 0; begin < m_rects.size();) {
        size_t end = band_end(m_rects, begin);
        if (m_rects[begin].top >= rect.bottom)
            break;
        size_t first = out.size();
        for (size_t i = begin; i < end; ++i) {
            Rect c = m_rects[i].intersected(rect);
            if (!c.empty())
                out.push_back(c);
        }
        // Rows [0, 5) with span [0, 10) above rows [5, 9) with span [0, 4), cut to x below 4,
        // become alike and end as one rectangle.
        close_band(out, first);
        begin = end;
    }
    return result;
}

size_t BandedRegion::pixel_count() const {
    size_t n = 0;
    for (const Rect& r : m_rects)
        n += static_cast<size_t>(r.width()) * static_cast<size_t>(r.height());
    return n;
}

} // namespace w16::gdi
