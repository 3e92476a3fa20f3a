// The API's rectangle helpers, in the 16-bit arithmetic of their fields.
#include "w16/api_user.h"

namespace {

// A side of zero or negative length makes the whole rectangle empty, so a reversed one such as
// left 10, right 5 counts too.
bool empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

} // namespace

void SetRect(LPRECT r, short left, short top, short right, short bottom) {
    if (!r)
        return;
    r->left = left;
    r->top = top;
    r->right = right;
    r->bottom = bottom;
}

void SetRectEmpty(LPRECT r) {
    SetRect(r, 0, 0, 0, 0);
}

void CopyRect(LPRECT dst, const RECT* src) {
    if (dst && src)
        *dst = *src;
}

BOOL IsRectEmpty(const RECT* r) {
    // A null pointer counts as empty and is never dereferenced.
    return !r || empty(*r) ? TRUE : FALSE;
}

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst)
        return FALSE;
    if (!a || !b) {
        SetRectEmpty(dst);
        return FALSE;
    }
    // The inner edges: 0..10 and 5..20 meet in 5..10. Disjoint sides come out reversed, as 0..10
    // and 20..30 give 20..10, which empty() then catches. Built apart from dst, so dst may be a or
    // b itself.
    RECT r{a->left > b->left ? a->left : b->left, a->top > b->top ? a->top : b->top,
           a->right < b->right ? a->right : b->right,
           a->bottom < b->bottom ? a->bottom : b->bottom};
    if (empty(r)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
    if (!dst)
        return FALSE;
    // An empty or null rectangle must not stretch the union, whatever its coordinates: the other
    // one is then copied alone.
    bool a_empty = !a || empty(*a);
    bool b_empty = !b || empty(*b);
    if (a_empty && b_empty) {
        SetRectEmpty(dst);
        return FALSE;
    }
    if (a_empty) {
        *dst = *b;
        return TRUE;
    }
    if (b_empty) {
        *dst = *a;
        return TRUE;
    }
    RECT r{a->left < b->left ? a->left : b->left, a->top < b->top ? a->top : b->top,
           a->right > b->right ? a->right : b->right,
           a->bottom > b->bottom ? a->bottom : b->bottom};
    *dst = r;
    return TRUE;
}

void OffsetRect(LPRECT r, short x, short y) {
    if (!r)
        return;
    // The sum is made in int and cut back to 16 bits, so 32767 moved by 1 becomes -32768.
    r->left = static_cast<short>(r->left + x);
    r->right = static_cast<short>(r->right + x);
    r->top = static_cast<short>(r->top + y);
    r->bottom = static_cast<short>(r->bottom + y);
}

void InflateRect(LPRECT r, short x, short y) {
    if (!r)
        return;
    // Both sides move, so the width grows by twice x. A negative x shrinks and can reverse the
    // sides: 0..4 by -3 gives 3..1.
    r->left = static_cast<short>(r->left - x);
    r->right = static_cast<short>(r->right + x);
    r->top = static_cast<short>(r->top - y);
    r->bottom = static_cast<short>(r->bottom + y);
}

BOOL PtInRect(const RECT* r, POINT p) {
    // The right and bottom edges lie outside: 0..10 holds 9 but not 10.
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom ? TRUE : FALSE;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right &&
                   a->bottom == b->bottom
               ? TRUE
               : FALSE;
}
