/*
 * Draws the system's icons and cursors by code and hands out shared handles to them. Each picture
 * function paints shapes on a fresh Canvas, later ones over earlier ones, and take turns the
 * result into an IconImage with its hot spot. The static functions choose a picture by id. The
 * icon and cursor methods wrap it in a shared object on first use and remember the handle in a
 * slot, so later calls return the same one.
 */
#include "gdi/icon_library.h"

#include <cmath>
#include <cstdlib>
#include <functional>

#include "kernel/session.h"

namespace w16::gdi {

namespace {

constexpr int kSize = 32;

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kNavy = 0x000080,
                   kBlue = 0x0000FF, kYellow = 0xFFFF00, kSilver = 0xC0C0C0, kGrey = 0x808080;

// A picture being drawn: each pixel transparent, inverting, or a colour.
class Canvas {
public:
    Canvas()
        : m_colour(kSize, kSize, PixelFormat::Rgb24), m_mask(kSize, kSize, PixelFormat::Mono1) {
        // Mask 1 means not painted, so a new canvas is all background, and outline relies on that
        // to find the edges of a shape.
        m_mask.fill(1);
    }
    void paint(int x, int y, uint32_t rgb) {
        // Points off the canvas are dropped, so shapes, borders and scaled art may run over the
        // edge.
        if (x < 0 || y < 0 || x >= kSize || y >= kSize)
            return;
        m_mask.set(x, y, 0);
        m_colour.set(x, y, rgb);
    }
    // White under a mask of 1 inverts the screen when drawn. Unlike paint, this has no bounds
    // test, so callers must pass 0 to 31.
    void invert(int x, int y) {
        m_mask.set(x, y, 1);
        m_colour.set(x, y, kWhite);
    }
    bool opaque(int x, int y) const {
        return x >= 0 && y >= 0 && x < kSize && y < kSize && m_mask.get(x, y) == 0;
    }
    void fill(const std::function<bool(int, int)>& inside, uint32_t rgb) {
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (inside(x, y))
                    paint(x, y, rgb);
    }
    // A one-pixel black border around everything painted so far, drawn outside it.
    void outline() {
        // Neighbours are looked up in a copy of the mask. Reading the live mask would count fresh
        // border pixels as part of the shape and let the border spread right and down as the scan
        // goes on.
        Surface before = m_mask;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                if (before.get(x, y) == 0)
                    continue;
                bool touches = false;
                // Diagonal neighbours count too, so the border has no gaps at corners. Neighbours
                // off the canvas count as unpainted.
                for (int dy = -1; dy <= 1 && !touches; ++dy)
                    for (int dx = -1; dx <= 1 && !touches; ++dx) {
                        int nx = x + dx, ny = y + dy;
                        touches = nx >= 0 && ny >= 0 && nx < kSize && ny < kSize &&
                                  before.get(nx, ny) == 0;
                    }
                if (touches)
                    paint(x, y, kBlack);
            }
        }
    }
    // Small pixel art: 'X' black, 'o' white, 'b' blue, ' ' or '.' untouched; scaled by `scale`.
    void art(int left, int top, std::initializer_list<const char*> rows, int scale = 1) {
        int y = top;
        for (const char* row : rows) {
            for (int x = 0; row[x]; ++x) {
                uint32_t rgb;
                switch (row[x]) {
                case 'X':
                    rgb = kBlack;
                    break;
                case 'o':
                    rgb = kWhite;
                    break;
                case 'b':
                    rgb = kBlue;
                    break;
                case 'r':
                    rgb = kRed;
                    break;
                default:
                    // Goes on with the next column of the outer loop, so the pixels under a blank
                    // keep what was drawn before.
                    continue;
                }
                // Each character becomes a square of `scale` pixels a side. With left 10 and scale
                // 2, column 2 covers x = 14 and 15.
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx)
                        paint(left + x * scale + sx, y + sy, rgb);
            }
            y += scale;
        }
    }
    // Moves both surfaces out, so this must be the last call on a canvas.
    IconImage take(Point hot) { return IconImage(std::move(m_colour), std::move(m_mask), hot); }

private:
    Surface m_colour;
    Surface m_mask;
};

bool in_circle(int x, int y, double cx, double cy, double r) {
    // Measures from the pixel's centre, hence the 0.5. With centre 16 and radius 14, row 15 is
    // filled from x = 2 (13.5 away) to x = 29, and x = 1 (14.5 away) stays out.
    double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
    return dx * dx + dy * dy <= r * r;
}

IconImage application_icon() {
    Canvas c;
    // The black rectangle goes first and the others cover its inside. What stays black is the
    // frame and row 9, the line between the navy bar and the white area.
    c.fill([](int x, int y) { return x >= 2 && x <= 29 && y >= 3 && y <= 28; }, kBlack);
    c.fill([](int x, int y) { return x >= 3 && x <= 28 && y >= 4 && y <= 8; }, kNavy);
    c.fill([](int x, int y) { return x >= 3 && x <= 28 && y >= 10 && y <= 27; }, kWhite);
    c.fill([](int x, int y) { return x >= 4 && x <= 7 && y >= 5 && y <= 7; }, kSilver);
    return c.take({0, 0});
}

IconImage hand_icon() {
    Canvas c;
    c.fill([](int x, int y) { return in_circle(x, y, 16, 16, 14); }, kRed);
    c.outline();
    c.fill(
        [](int x, int y) {
            // `a` is 0 on the falling diagonal and `b` on the rising one; a distance of up to 2
            // makes each stroke five pixels wide in a row. The limits on x cut the ends inside the
            // disc.
            int a = x - y, b = x + y - 31;
            return std::abs(a) <= 2 && x >= 8 && x <= 23 ? true
                                                         : std::abs(b) <= 2 && x >= 8 && x <= 23;
        },
        kWhite);
    return c.take({0, 0});
}

IconImage question_icon() {
    Canvas c;
    c.fill([](int x, int y) { return in_circle(x, y, 16, 14, 13); }, kWhite);
    // The balloon's tail, six pixels wide in row 25 and narrowing to x = 8 in row 30. It is
    // painted before outline so that disc and tail share one border.
    c.fill([](int x, int y) { return x >= 8 && x <= 13 && y >= 25 && y <= 30 && x - 8 <= 30 - y; },
           kWhite);
    c.outline();
    // Eight columns by ten rows at scale 2 cover x = 10 to 25 and y = 5 to 24.
    c.art(10, 5,
          {"..bbbbb.", ".bb...bb", ".bb...bb", ".....bb.", "....bb..", "...bb...", "...bb...",
           "........", "...bb...", "...bb..."},
          2);
    return c.take({0, 0});
}

IconImage exclamation_icon() {
    Canvas c;
    // Doubling x puts the axis at 15.5, between two pixels, without fractions. Row 3 allows a
    // distance of 1, giving x = 15 and 16; row 29 allows 29, giving x = 1 to 30.
    c.fill([](int x,
              int y) { return y >= 3 && y <= 29 && std::abs(2 * x - 31) <= (y - 3) * 28 / 26 + 1; },
           kYellow);
    c.outline();
    c.art(14, 10, {"XX", "XX", "XX", "XX", "XX", "XX", "XX", "XX", "XX", "..", "..", "XX", "XX"});
    return c.take({0, 0});
}

IconImage asterisk_icon() {
    Canvas c;
    c.fill([](int x, int y) { return in_circle(x, y, 16, 16, 14); }, kWhite);
    c.outline();
    // The letter i.
    c.fill(
        [](int x, int y) {
            return (x >= 14 && x <= 17 && y >= 6 && y <= 9) ||
                   (x >= 14 && x <= 17 && y >= 12 && y <= 25) ||
                   (x >= 12 && x <= 13 && y >= 12 && y <= 13) ||
                   (x >= 12 && x <= 19 && y >= 24 && y <= 25);
        },
        kBlue);
    return c.take({0, 0});
}

IconImage arrow_cursor() {
    Canvas c;
    // The black edge is part of the art, so outline isn't called. The tip is the pixel at (0, 0),
    // which is also the hot spot.
    c.art(0, 0,
          {"X...........", "XX..........", "XoX.........", "XooX........", "XoooX.......",
           "XooooX......", "XoooooX.....", "XooooooX....", "XoooooooX...", "XooooooooX..",
           "XoooooXXXXX.", "XooXooX.....", "XoX.XooX....", "XX..XooX....", "X....XooX...",
           ".....XooX...", "......XooX..", "......XooX..", ".......XX..."});
    return c.take({0, 0});
}

IconImage ibeam_cursor() {
    Canvas c;
    // Inverting pixels keep the thin bar visible on both light and dark text backgrounds. The end
    // strokes in rows 6 and 26 leave column 16 open.
    for (int y = 7; y <= 25; ++y)
        c.invert(16, y);
    for (int x : {13, 14, 15, 17, 18, 19}) {
        c.invert(x, 6);
        c.invert(x, 26);
    }
    return c.take({16, 16});
}

IconImage wait_cursor() {
    Canvas c;
    c.fill([](int x,
              int y) { return x >= 8 && x <= 24 && ((y >= 3 && y <= 4) || (y >= 27 && y <= 28)); },
           kBlack);
    c.fill(
        [](int x, int y) {
            if (y < 5 || y > 26)
                return false;
            // Half the width of the glass, in whole numbers: 8 at row 5, 1 at the waist in row 16,
            // and 7 at row 26.
            int half = std::abs(y - 16) * 7 / 11 + 1;
            return std::abs(x - 16) <= half;
        },
        kWhite);
    c.outline();
    // Sand: a heap at the bottom, a trickle through the waist.
    c.fill([](int x, int y) { return y >= 22 && y <= 25 && std::abs(x - 16) <= (y - 21); }, kBlack);
    c.fill([](int x, int y) { return x == 16 && y >= 14 && y <= 21; }, kBlack);
    // Sand still in the upper half, 11 pixels wide in row 7 and 7 in row 9, leaving white glass on
    // both sides.
    c.fill([](int x, int y) { return y >= 7 && y <= 9 && std::abs(x - 16) <= 10 - y + 2; }, kBlack);
    return c.take({16, 16});
}

IconImage cross_cursor() {
    Canvas c;
    // The centre is set twice. Since invert stores fixed values and doesn't toggle, the crossing
    // inverts like the rest.
    for (int i = 4; i <= 28; ++i) {
        c.invert(16, i);
        c.invert(i, 16);
    }
    return c.take({16, 16});
}

IconImage up_arrow_cursor() {
    Canvas c;
    // The head grows from one pixel in row 2 to 17 in row 10, where the five-pixel shaft takes
    // over. The outline then adds a black pixel at (16, 1), the hot spot.
    c.fill([](int x, int y) { return y >= 2 && y <= 10 && std::abs(x - 16) <= y - 2; }, kWhite);
    c.fill([](int x, int y) { return y >= 10 && y <= 28 && x >= 14 && x <= 18; }, kWhite);
    c.outline();
    return c.take({16, 1});
}

// Double arrows: `horizontal` and `vertical` shafts through the centre, `diagonal` +1 for the
// north-west to south-east one, -1 for north-east to south-west.
IconImage size_cursor(bool horizontal, bool vertical, int diagonal) {
    Canvas c;
    // A west-east arrow: a shaft three rows high, with a head at each end that widens from its tip
    // at x = 3 or 29 to 6 pixels either side of the centre row.
    auto we = [](int x, int y) {
        int dy = std::abs(y - 16);
        return (x >= 3 && x <= 29 && dy <= 1) || (x >= 3 && x <= 9 && dy <= x - 3) ||
               (x >= 23 && x <= 29 && dy <= 29 - x);
    };
    if (horizontal)
        c.fill(we, kWhite);
    // Swapping x and y turns the same shape upright. With both flags set the two arrows overlap
    // into a four-way one.
    if (vertical)
        c.fill([&](int x, int y) { return we(y, x); }, kWhite);
    if (diagonal != 0) {
        c.fill(
            [&](int x, int y) {
                // Mirroring x lets one set of tests serve both diagonals. The heads are triangles
                // with corners at (5, 5) and (26, 26) in mirrored coordinates; their limits 18 and
                // 44 match, as 62 - 18 = 44.
                int u = diagonal > 0 ? x : 31 - x;
                int d = u - y;
                bool shaft = std::abs(d) <= 1 && u >= 6 && u <= 25;
                bool head_a = u >= 5 && y >= 5 && u + y <= 18;
                bool head_b = u <= 26 && y <= 26 && u + y >= 44;
                return shaft || head_a || head_b;
            },
            kWhite);
    }
    // Called once, after all the white is in place. An outline after each arrow would put a second
    // border around the first one's.
    c.outline();
    return c.take({16, 16});
}

IconImage icon_cursor() {
    Canvas c;
    c.fill([](int x, int y) { return x >= 8 && x <= 23 && y >= 8 && y <= 23; }, kWhite);
    c.fill([](int x, int y) { return x >= 10 && x <= 21 && y >= 10 && y <= 21; }, kGrey);
    c.outline();
    return c.take({16, 16});
}

// A cursor's position here is its slot in m_cursors, so this list must not outgrow that array's 11
// entries. Each id also needs a case in cursor_image.
constexpr uint16_t kCursorIds[] = {32512, 32513, 32514, 32515, 32516, 32640,
                                   32641, 32642, 32643, 32644, 32645};

int cursor_slot(uint16_t id) {
    // The ids jump from 32516 to 32640, so the slot is searched for and not computed by
    // subtraction.
    for (size_t i = 0; i < std::size(kCursorIds); ++i)
        if (kCursorIds[i] == id)
            return static_cast<int>(i);
    return -1;
}

} // namespace

IconLibrary::IconLibrary(Session& session) : m_session(session) {}

Result<IconImage> IconLibrary::icon_image(uint16_t id) {
    switch (id) {
    case 32512:
        return application_icon();
    case 32513:
        return hand_icon();
    case 32514:
        return question_icon();
    case 32515:
        return exclamation_icon();
    case 32516:
        return asterisk_icon();
    default:
        return Error{ErrorCode::NotFound, "no such system icon"};
    }
}

Result<IconImage> IconLibrary::cursor_image(uint16_t id) {
    switch (id) {
    case 32512:
        return arrow_cursor();
    case 32513:
        return ibeam_cursor();
    case 32514:
        return wait_cursor();
    case 32515:
        return cross_cursor();
    case 32516:
        return up_arrow_cursor();
    case 32640:
        return size_cursor(true, true, 0);
    case 32641:
        return icon_cursor();
    case 32642:
        return size_cursor(false, false, 1);
    case 32643:
        return size_cursor(false, false, -1);
    case 32644:
        return size_cursor(true, false, 0);
    case 32645:
        return size_cursor(false, true, 0);
    default:
        return Error{ErrorCode::NotFound, "no such system cursor"};
    }
}

uint16_t IconLibrary::icon(uint16_t id) {
    // The range test keeps the index within the five slots and admits just the ids icon_image
    // knows, which is why its result is used below without a test.
    if (id < 32512 || id > 32516)
        return 0;
    uint16_t& slot = m_icons[id - 32512];
    // A slot is filled on first use, and again if its handle no longer leads to an icon. If add
    // gives 0, that is what is stored and returned, and the next call tries again.
    if (!slot || !find_icon_object(m_session, slot, IconKind::Icon)) {
        Result<IconImage> image = icon_image(id);
        // Shared and without an owner, so neither destroy_icon nor destroy_icons_of removes it.
        slot = m_session.handles().add(
            std::make_unique<IconObject>(IconKind::Icon, std::move(*image), true));
    }
    return slot;
}

uint16_t IconLibrary::cursor(uint16_t id) {
    int index = cursor_slot(id);
    if (index < 0)
        return 0;
    uint16_t& slot = m_cursors[static_cast<size_t>(index)];
    // Asks for the cursor kind, so a slot whose handle now leads to something else is filled anew.
    if (!slot || !find_icon_object(m_session, slot, IconKind::Cursor)) {
        Result<IconImage> image = cursor_image(id);
        slot = m_session.handles().add(
            std::make_unique<IconObject>(IconKind::Cursor, std::move(*image), true));
    }
    return slot;
}

} // namespace w16::gdi
