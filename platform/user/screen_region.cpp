#include "user/screen_region.h"

namespace w16::user {

namespace {

// The parts of `from` outside `cut`: at most four bands, top and bottom first.
void push_difference(std::vector<Rect>& out, const Rect& from, const Rect& cut) {
    Rect inner = from.intersected(cut);
    if (inner.empty()) {
        out.push_back(from);
        return;
    }
    if (from.top < inner.top)
        out.push_back({from.left, from.top, from.right, inner.top});
    if (inner.bottom < from.bottom)
        out.push_back({from.left, inner.bottom, from.right, from.bottom});
    if (from.left < inner.left)
        out.push_back({from.left, inner.top, inner.left, inner.bottom});
    if (inner.right < from.right)
        out.push_back({inner.right, inner.top, from.right, inner.bottom});
}

} // namespace

Rect ScreenRegion::bounds() const {
    Rect out;
    for (const Rect& r : m_rects)
        out = out.united(r);
    return out;
}

bool ScreenRegion::contains(Point p) const {
    for (const Rect& r : m_rects)
        if (r.contains(p))
            return true;
    return false;
}

bool ScreenRegion::intersects(const Rect& rect) const {
    for (const Rect& r : m_rects)
        if (r.intersects(rect))
            return true;
    return false;
}

long long ScreenRegion::area() const {
    long long total = 0;
    for (const Rect& r : m_rects)
        total += static_cast<long long>(r.width()) * r.height();
    return total;
}

void ScreenRegion::add(const Rect& rect) {
    if (rect.empty())
        return;
    std::vector<Rect> pieces{rect};
    for (const Rect& existing : m_rects) {
        std::vector<Rect> next;
        for (const Rect& piece : pieces)
            push_difference(next, piece, existing);
        pieces.swap(next);
        if (pieces.empty())
            return;
    }
    m_rects.insert(m_rects.end(), pieces.begin(), pieces.end());
}

void ScreenRegion::add(const ScreenRegion& other) {
    for (const Rect& r : other.m_rects)
        add(r);
}

void ScreenRegion::subtract(const Rect& rect) {
    if (rect.empty() || m_rects.empty())
        return;
    std::vector<Rect> next;
    next.reserve(m_rects.size() + 4);
    for (const Rect& r : m_rects)
        push_difference(next, r, rect);
    m_rects.swap(next);
}

void ScreenRegion::subtract(const ScreenRegion& other) {
    for (const Rect& r : other.m_rects)
        subtract(r);
}

void ScreenRegion::intersect(const Rect& rect) {
    std::vector<Rect> next;
    for (const Rect& r : m_rects) {
        Rect inner = r.intersected(rect);
        if (!inner.empty())
            next.push_back(inner);
    }
    m_rects.swap(next);
}

void ScreenRegion::intersect(const ScreenRegion& other) {
    std::vector<Rect> next;
    for (const Rect& a : m_rects)
        for (const Rect& b : other.m_rects) {
            Rect inner = a.intersected(b);
            if (!inner.empty())
                next.push_back(inner);
        }
    m_rects.swap(next);
}

void ScreenRegion::translate(int dx, int dy) {
    for (Rect& r : m_rects)
        r = r.translated(dx, dy);
}

} // namespace w16::user
