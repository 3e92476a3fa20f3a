#include "gdi/region.h"

#include <algorithm>

namespace w16::gdi {

namespace {

using Spans = std::vector<std::pair<int, int>>; // [left, right) sorted, disjoint, not touching

struct Band {
    int top;
    int bottom;
    Spans spans;
};

std::vector<Band> bands_of(const std::vector<Rect>& rects) {
    std::vector<Band> bands;
    for (const Rect& r : rects) {
        if (bands.empty() || bands.back().top != r.top)
            bands.push_back({r.top, r.bottom, {}});
        bands.back().spans.emplace_back(r.left, r.right);
    }
    return bands;
}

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

bool covers(const Spans& spans, int x0, int x1) {
    for (const auto& [l, r] : spans)
        if (l <= x0 && x1 <= r)
            return true;
    return false;
}

Spans combine_spans(const Spans& a, const Spans& b, RegionOp op) {
    std::vector<int> xs;
    xs.reserve((a.size() + b.size()) * 2);
    for (const auto& [l, r] : a) {
        xs.push_back(l);
        xs.push_back(r);
    }
    for (const auto& [l, r] : b) {
        xs.push_back(l);
        xs.push_back(r);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    Spans out;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        int x0 = xs[i], x1 = xs[i + 1];
        if (!apply(op, covers(a, x0, x1), covers(b, x0, x1)))
            continue;
        if (!out.empty() && out.back().second == x0)
            out.back().second = x1;
        else
            out.emplace_back(x0, x1);
    }
    return out;
}

// The spans of `bands` over the band [y0, y1), which lies within one band or none.
const Spans* spans_at(const std::vector<Band>& bands, size_t& cursor, int y0) {
    while (cursor < bands.size() && bands[cursor].bottom <= y0)
        ++cursor;
    if (cursor < bands.size() && bands[cursor].top <= y0)
        return &bands[cursor].spans;
    return nullptr;
}

void append_band(std::vector<Band>& out, int top, int bottom, Spans spans) {
    if (spans.empty())
        return;
    if (!out.empty() && out.back().bottom == top && out.back().spans == spans) {
        out.back().bottom = bottom;
        return;
    }
    out.push_back({top, bottom, std::move(spans)});
}

std::vector<Rect> rects_of(const std::vector<Band>& bands) {
    std::vector<Rect> rects;
    for (const Band& band : bands)
        for (const auto& [l, r] : band.spans)
            rects.push_back({l, band.top, r, band.bottom});
    return rects;
}

} // namespace

BandedRegion::BandedRegion(const Rect& rect) {
    if (!rect.empty())
        m_rects.push_back(rect);
}

BandedRegion BandedRegion::combine(const BandedRegion& a, const BandedRegion& b, RegionOp op) {
    if (op == RegionOp::Copy)
        return a;
    std::vector<Band> ba = bands_of(a.m_rects), bb = bands_of(b.m_rects);
    std::vector<int> ys;
    for (const Band& band : ba) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    for (const Band& band : bb) {
        ys.push_back(band.top);
        ys.push_back(band.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    static const Spans kNone;
    std::vector<Band> out;
    size_t ca = 0, cb = 0;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const Spans* sa = spans_at(ba, ca, ys[i]);
        const Spans* sb = spans_at(bb, cb, ys[i]);
        if (!sa && !sb)
            continue;
        append_band(out, ys[i], ys[i + 1], combine_spans(sa ? *sa : kNone, sb ? *sb : kNone, op));
    }
    BandedRegion result;
    result.m_rects = rects_of(out);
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
    std::vector<Band> out;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        Spans spans;
        for (const Rect& r : rects)
            if (!r.empty() && r.top <= ys[i] && ys[i] < r.bottom)
                spans.emplace_back(r.left, r.right);
        std::sort(spans.begin(), spans.end());
        Spans merged;
        for (const auto& s : spans) {
            if (!merged.empty() && s.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, s.second);
            else
                merged.push_back(s);
        }
        append_band(out, ys[i], ys[i + 1], std::move(merged));
    }
    BandedRegion result;
    result.m_rects = rects_of(out);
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
    Rect b = m_rects.front();
    for (const Rect& r : m_rects) {
        b.left = std::min(b.left, r.left);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

void BandedRegion::offset(int dx, int dy) {
    for (Rect& r : m_rects)
        r = r.offset(dx, dy);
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
        if (!r.intersect(rect).empty())
            return true;
    }
    return false;
}

BandedRegion BandedRegion::intersect(const Rect& rect) const {
    // Cutting every rectangle keeps the bands; only bands that became equal need merging, and
    // that can happen only where the cut removed what told two bands apart.
    std::vector<Rect> cut;
    for (const Rect& r : m_rects) {
        Rect c = r.intersect(rect);
        if (!c.empty())
            cut.push_back(c);
    }
    std::vector<Band> bands = bands_of(cut);
    std::vector<Band> out;
    for (Band& band : bands)
        append_band(out, band.top, band.bottom, std::move(band.spans));
    BandedRegion result;
    result.m_rects = rects_of(out);
    return result;
}

size_t BandedRegion::pixel_count() const {
    size_t n = 0;
    for (const Rect& r : m_rects)
        n += static_cast<size_t>(r.width()) * static_cast<size_t>(r.height());
    return n;
}

} // namespace w16::gdi
