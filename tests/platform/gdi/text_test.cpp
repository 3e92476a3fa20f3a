// Fonts and text through the API, compared by metrics and placement (glyph shapes depend on the
// installed fonts): what GetTextExtent and GetTextMetrics promise is the box the text fills.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "gdi/color.h"
#include "gdi/device_context.h"
#include "gdi/font_engine.h"
#include "gdi/font_instance.h"
#include "gdi/text_codepage.h"
#include "platform/gdi/gdi_session.h"
#include "platform/gdi/memory_dc.h"
#include "w16/api_gdi.h"
#include "w16/api_text.h"

namespace w16::gdi {
namespace {

using testing::GdiSession;
using testing::MemoryDc;

// A glyph's rows become runs of ink: whatever the width (within a byte, across words, ending on
// a word's last bit) and whatever lies past the width in the last byte, each run starts where
// ink starts and ends where it stops, as reading the row pixel by pixel finds them.
TEST(GlyphRuns, RowsGiveTheRunsOfTheirInkPixelByPixel) {
    std::mt19937 rng(7);
    for (int width : {1, 7, 8, 9, 63, 64, 65, 127, 128, 129, 200, 517}) {
        // No ink, all ink, and long stretches of either with noise between, as large glyphs
        // have; the bits past the width are set, as a bitmap's padding may be.
        for (int kind : {0, 1, 2}) {
            std::vector<uint8_t> row((static_cast<size_t>(width) + 7) / 8 + 3);
            bool ink = false;
            for (size_t bit = 0; bit < 8 * row.size(); ++bit) {
                if (rng() % 100 < 3)
                    ink = !ink;
                bool on = kind == 1 || (kind == 2 && (ink != (rng() % 100 < 5)));
                if (on || bit >= static_cast<size_t>(width))
                    row[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
            }
            std::vector<uint16_t> want;
            int start = -1;
            for (int x = 0; x <= width; ++x) {
                bool on = x < width && ((row[static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1);
                if (on && start < 0)
                    start = x;
                if (!on && start >= 0) {
                    want.push_back(static_cast<uint16_t>(start));
                    want.push_back(static_cast<uint16_t>(x));
                    start = -1;
                }
            }
            std::vector<uint16_t> got = {9, 9}; // runs are appended after what is there
            append_row_runs(row.data(), width, got);
            want.insert(want.begin(), {9, 9});
            ASSERT_EQ(got, want) << "width " << width << " kind " << kind;
        }
    }
}

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);

uint32_t px(COLORREF c) {
    return rgb_to_888(colorref_rgb(c));
}

struct Box {
    int left = 1 << 20, top = 1 << 20, right = -(1 << 20), bottom = -(1 << 20);
    bool empty() const { return right < left; }
    void add(int x, int y) {
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
    }
};

// The box of the pixels of a colour (or of every pixel that differs from it).
Box box_of(const Surface& s, uint32_t value, bool equal = true) {
    Box b;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            if ((s.get(x, y) == value) == equal)
                b.add(x, y);
    return b;
}

// A white 24-bit canvas with red text on a blue background.
struct TextCanvas {
    TextCanvas(GdiSession& s, int w, int h) : m(s, PixelFormat::Rgb24, w, h) {
        m.surface().fill(px(kWhite));
        SetTextColor(m.dc, kRed);
        SetBkColor(m.dc, kBlue);
    }
    ~TextCanvas() {
        if (old_font)
            DeleteObject(SelectObject(m.dc, old_font));
    }
    void font(HFONT f) {
        HGDIOBJ prev = SelectObject(m.dc, f);
        if (old_font)
            DeleteObject(prev);
        else
            old_font = prev;
    }
    TEXTMETRIC metrics() {
        TEXTMETRIC tm{};
        EXPECT_TRUE(GetTextMetrics(m.dc, &tm));
        return tm;
    }
    MemoryDc m;
    HGDIOBJ old_font = 0;
};

TEST(Fonts, TheSystemFontIsABoldProportionalFaceWithASixteenPixelCell) {
    GdiSession s;
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(screen, &tm));
    EXPECT_EQ(+tm.tmHeight, 16);
    EXPECT_EQ(+tm.tmAscent + +tm.tmDescent, +tm.tmHeight);
    EXPECT_GT(+tm.tmDescent, 0);
    EXPECT_GT(+tm.tmInternalLeading, 0);
    EXPECT_EQ(+tm.tmWeight, FW_BOLD);
    EXPECT_EQ(+tm.tmPitchAndFamily & TMPF_FIXED_PITCH, TMPF_FIXED_PITCH); // set: variable pitch
    EXPECT_EQ(+tm.tmPitchAndFamily & 0xF0, FF_SWISS);
    EXPECT_GT(+tm.tmMaxCharWidth, +tm.tmAveCharWidth);
    EXPECT_GE(+tm.tmAveCharWidth, 5);
    EXPECT_LE(+tm.tmAveCharWidth, 9);
    EXPECT_EQ(+tm.tmDigitizedAspectY, 96);
    char face[40];
    EXPECT_EQ(GetTextFace(screen, sizeof face, face), 6);
    EXPECT_STREQ(face, "System");
    EXPECT_EQ(GetTextFace(screen, 4, face), 3);
    EXPECT_STREQ(face, "Sys");
    EXPECT_EQ(sizeof(TEXTMETRIC), 31u);
    EXPECT_EQ(sizeof(LOGFONT), 50u);
    DeleteDC(screen);
}

// The weight shows in the pixels: the system font (captions, menus, buttons, dialog texts) draws
// stems two pixels wide, as the bold face it is; another font draws with the weight its LOGFONT
// asks, FW_NORMAL one pixel wide and FW_BOLD two, at the dialogs' size.
TEST(Fonts, TheSystemFontAndBoldRequestsDrawWideStemsNormalOnesThinStems) {
    GdiSession s;
    struct Case {
        const char* name;
        short height; // 0: the stock system font
        short weight;
        int stem;
    } const cases[] = {{"System", 0, 0, 2},
                       {"Helv", -11, FW_NORMAL, 1},
                       {"Helv", -11, FW_BOLD, 2},
                       {"Tms Rmn", -13, FW_NORMAL, 1},
                       {"Tms Rmn", -13, FW_BOLD, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " " + std::to_string(k.weight));
        TextCanvas c(s, 20, 24);
        SetBkMode(c.m.dc, TRANSPARENT);
        if (k.height)
            c.font(CreateFont(k.height, 0, 0, 0, k.weight, 0, 0, 0, 0, 0, 0, 0, 0, k.name));
        ASSERT_TRUE(TextOut(c.m.dc, 4, 2, "l", 1));
        // The stem's width on each row it crosses; the middle rows show the face's weight.
        std::vector<int> widths;
        for (int y = 0; y < 24; ++y) {
            int n = 0;
            for (int x = 0; x < 20; ++x)
                n += c.m.surface().get(x, y) == px(kRed);
            if (n)
                widths.push_back(n);
        }
        ASSERT_GE(widths.size(), 6u);
        EXPECT_EQ(widths[widths.size() / 2], k.stem);
    }
}

TEST(Fonts, StockFontsDifferInPitchAsTheirNamesSay) {
    GdiSession s;
    TextCanvas c(s, 4, 4);
    struct Case {
        short stock;
        bool fixed;
    };
    for (Case k : {Case{SYSTEM_FONT, false}, Case{ANSI_VAR_FONT, false},
                   Case{ANSI_FIXED_FONT, true}, Case{OEM_FIXED_FONT, true},
                   Case{SYSTEM_FIXED_FONT, true}, Case{DEVICE_DEFAULT_FONT, false}}) {
        SelectObject(c.m.dc, GetStockObject(k.stock));
        TEXTMETRIC tm = c.metrics();
        EXPECT_EQ((+tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0, k.fixed) << k.stock;
        short widths[3];
        ASSERT_TRUE(GetCharWidth(c.m.dc, 'i', 'k', widths));
        if (k.fixed) {
            EXPECT_EQ(widths[0], +tm.tmAveCharWidth) << k.stock;
            EXPECT_EQ(widths[2], +tm.tmAveCharWidth) << k.stock;
        } else {
            EXPECT_LT(widths[0], widths[2]) << k.stock;
        }
    }
    SelectObject(c.m.dc, GetStockObject(SYSTEM_FONT));
}

// Characters advance along the baseline by what they advance upright: a turned or slanted font
// measures as the upright one does, whether its glyphs were drawn before or not, and its widest
// character is the widest of those from the space on.
TEST(Fonts, TurnedAndSlantedFontsMeasureAsTheUprightOne) {
    GdiSession s;
    TextCanvas c(s, 200, 200);
    auto widths = [&](short escapement, BYTE italic, bool drawn_first) {
        c.font(CreateFont(-23, 0, escapement, escapement, FW_NORMAL, italic, 0, 0, 0, 0, 0, 0, 0,
                          "Times New Roman"));
        if (drawn_first)
            TextOut(c.m.dc, 100, 100, "Wg fi", 5);
        std::vector<short> w(256);
        EXPECT_TRUE(GetCharWidth(c.m.dc, 0, 255, w.data()));
        TEXTMETRIC tm = c.metrics();
        EXPECT_EQ(+tm.tmMaxCharWidth, *std::max_element(w.begin() + 0x20, w.end()));
        return w;
    };
    for (BYTE italic : {0, 1}) {
        std::vector<short> upright = widths(0, italic, false);
        EXPECT_LT(upright['i'], upright['W']);
        for (short escapement : {0, 450, 900, 1800, 3150})
            for (bool drawn_first : {false, true})
                EXPECT_EQ(widths(escapement, italic, drawn_first), upright)
                    << "escapement " << escapement << " italic " << +italic << " drawn first "
                    << drawn_first;
    }
}

TEST(Fonts, CreateFontMapsHeightsFacesWeightsAndPitch) {
    GdiSession s;
    TextCanvas c(s, 4, 4);
    struct Case {
        short height;
        short weight;
        BYTE pitch_family;
        const char* face;
        const char* reported;
        bool fixed;
        BYTE family;
    };
    const Case cases[] = {
        {-20, FW_NORMAL, 0, "Helv", "MS Sans Serif", false, FF_SWISS},
        {20, FW_NORMAL, 0, "Tms Rmn", "Times New Roman", false, FF_ROMAN},
        {-13, FW_BOLD, 0, "Courier New", "Courier New", true, FF_MODERN},
        {30, FW_NORMAL, FIXED_PITCH, "No Such Face", "Courier New", true, FF_MODERN},
        {30, FW_NORMAL, VARIABLE_PITCH | FF_ROMAN, "No Such Face", "Times New Roman", false,
         FF_ROMAN},
        {0, FW_DONTCARE, 0, "", "MS Sans Serif", false, FF_SWISS},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.face + std::to_string(k.height));
        c.font(CreateFont(k.height, 0, 0, 0, k.weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0,
                          k.pitch_family, k.face));
        TEXTMETRIC tm = c.metrics();
        if (k.height < 0)
            EXPECT_EQ(+tm.tmHeight - +tm.tmInternalLeading, -k.height);
        else if (k.height > 0)
            EXPECT_EQ(+tm.tmHeight, k.height);
        else
            EXPECT_EQ(+tm.tmHeight, 16);
        EXPECT_EQ(+tm.tmAscent + +tm.tmDescent, +tm.tmHeight);
        EXPECT_EQ(+tm.tmWeight, k.weight >= FW_SEMIBOLD ? FW_BOLD : FW_NORMAL);
        EXPECT_EQ((+tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0, k.fixed);
        EXPECT_EQ(+tm.tmPitchAndFamily & 0xF0, k.family);
        char face[LF_FACESIZE];
        GetTextFace(c.m.dc, sizeof face, face);
        EXPECT_STREQ(face, k.reported);
    }
    // A bold face is wider than the regular one at the same height.
    c.font(CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helv"));
    DWORD regular = GetTextExtent(c.m.dc, "Wide words", 10);
    c.font(CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Helv"));
    EXPECT_GT(LOWORD(GetTextExtent(c.m.dc, "Wide words", 10)), LOWORD(regular));
    EXPECT_EQ(HIWORD(GetTextExtent(c.m.dc, "Wide words", 10)), HIWORD(regular));
}

TEST(Fonts, TheDialogFontsAreSizedInPointsOfTheDevice) {
    GdiSession s;
    TextCanvas c(s, 4, 4);
    LogFontData helv = point_font("Helv", 8, 96, FW_NORMAL);
    LOGFONT lf{};
    lf.lfHeight = helv.height;
    lf.lfWeight = helv.weight;
    std::strcpy(lf.lfFaceName, helv.face_name.data());
    c.font(CreateFontIndirect(&lf));
    TEXTMETRIC tm = c.metrics();
    EXPECT_EQ(lf.lfHeight, -11);
    EXPECT_EQ(+tm.tmHeight - +tm.tmInternalLeading, 11);
    LogFontData system = point_font("System", 10, 96, FW_BOLD);
    lf.lfHeight = system.height;
    std::strcpy(lf.lfFaceName, "System");
    c.font(CreateFontIndirect(&lf));
    tm = c.metrics();
    EXPECT_EQ(+tm.tmHeight - +tm.tmInternalLeading, 13);
    EXPECT_EQ(+tm.tmWeight, FW_BOLD);
    EXPECT_EQ(CreateFontIndirect(nullptr), 0);
}

// The printer's device face: fixed pitch, twelve points, ten characters to the inch on each
// of the drivers' resolutions.
TEST(Fonts, PrintersDrawWithAFixedPitchDeviceFaceAtTheirResolution) {
    GdiSession s;
    struct Case {
        int dpi_x, dpi_y;
    };
    for (Case k : {Case{300, 300}, Case{120, 72}, Case{204, 196}}) {
        SCOPED_TRACE(k.dpi_x);
        Surface page(k.dpi_x, k.dpi_y, PixelFormat::Mono1);
        DeviceCaps caps = DeviceCaps::printer(k.dpi_x * 8, k.dpi_y * 10, k.dpi_x, k.dpi_y,
                                              PixelFormat::Mono1, DeviceCaps::Banding::No);
        HDC dc = add_device_context(s.session(), std::make_unique<DeviceContext>(
                                                     s.session(), DcKind::Printer, caps, &page));
        // The context's default font is the device face already.
        TEXTMETRIC tm{}, chosen{};
        ASSERT_TRUE(GetTextMetrics(dc, &chosen));
        HFONT device = font_for_device(s.session(), caps);
        ASSERT_NE(device, 0);
        HGDIOBJ old = SelectObject(dc, device);
        ASSERT_TRUE(GetTextMetrics(dc, &tm));
        EXPECT_EQ(std::memcmp(&tm, &chosen, sizeof tm), 0);
        EXPECT_EQ(+tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
        EXPECT_NE(+tm.tmPitchAndFamily & TMPF_DEVICE, 0);
        EXPECT_NEAR(+tm.tmAveCharWidth, k.dpi_x / 10.0, 1.0);
        EXPECT_NEAR(+tm.tmHeight - +tm.tmInternalLeading, k.dpi_y / 6.0, 1.0);
        EXPECT_EQ(LOWORD(GetTextExtent(dc, "0123456789", 10)), 10 * +tm.tmAveCharWidth);
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    EXPECT_EQ(font_for_device(s.session(), s.display().caps()), GetStockObject(SYSTEM_FONT));
}

// What GetTextExtent measures at a point is exactly what an opaque ExtTextOut fills there,
// and the glyphs sit on the baseline that GetTextMetrics gives.
TEST(Text, AnOpaqueStringFillsExactlyTheBoxItsExtentMeasures) {
    GdiSession s;
    for (const char* face : {"System", "Helv", "Tms Rmn", "Courier"}) {
        SCOPED_TRACE(face);
        TextCanvas c(s, 220, 60);
        if (std::strcmp(face, "System") != 0)
            c.font(CreateFont(-17, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, face));
        const char* text = "Hg fix 200x150";
        DWORD extent = GetTextExtent(c.m.dc, text, static_cast<short>(std::strlen(text)));
        EXPECT_TRUE(ExtTextOut(c.m.dc, 7, 9, 0, nullptr, text, std::strlen(text), nullptr));
        Box changed = box_of(c.m.surface(), px(kWhite), false);
        EXPECT_EQ(changed.left, 7);
        EXPECT_EQ(changed.top, 9);
        EXPECT_EQ(changed.right, 7 + LOWORD(extent));
        EXPECT_EQ(changed.bottom, 9 + HIWORD(extent));
        // Inside the box every pixel is text or background.
        for (int y = changed.top; y < changed.bottom; ++y)
            for (int x = changed.left; x < changed.right; ++x) {
                uint32_t v = c.m.surface().get(x, y);
                EXPECT_TRUE(v == px(kRed) || v == px(kBlue)) << x << "," << y;
            }
        TEXTMETRIC tm = c.metrics();
        EXPECT_EQ(HIWORD(extent), +tm.tmHeight);
        // "H" stands on the baseline and reaches into the ascent; "g" hangs into the descent.
        c.m.surface().fill(px(kWhite));
        SetBkMode(c.m.dc, TRANSPARENT);
        TextOut(c.m.dc, 7, 9, "H", 1);
        Box h = box_of(c.m.surface(), px(kRed));
        EXPECT_EQ(h.bottom, 9 + tm.tmAscent);
        EXPECT_GE(h.top, 9);
        EXPECT_LE(h.top, 9 + tm.tmInternalLeading + +tm.tmAscent / 4);
        c.m.surface().fill(px(kWhite));
        TextOut(c.m.dc, 7, 9, "g", 1);
        Box g = box_of(c.m.surface(), px(kRed));
        EXPECT_GT(g.bottom, 9 + tm.tmAscent);
        EXPECT_LE(g.bottom, 9 + tm.tmHeight);
        EXPECT_EQ(box_of(c.m.surface(), px(kBlue)).empty(), true); // transparent: no cells
    }
}

// The size label of the rectangle tracker: "200x150" measured in the display's system font
// and drawn into a monochrome bitmap of exactly that size, white text on black.
TEST(Text, TheSizeLabelFillsAMonochromeBitmapOfItsOwnExtent) {
    GdiSession s;
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    char label[16];
    std::snprintf(label, sizeof label, "%dx%d", 200, 150);
    DWORD extent = GetTextExtent(screen, label, static_cast<short>(std::strlen(label)));
    short cx = static_cast<short>(LOWORD(extent)), cy = static_cast<short>(HIWORD(extent));
    EXPECT_EQ(cy, 16);
    EXPECT_GT(cx, 7 * 5);
    HDC mem = CreateCompatibleDC(screen);
    SetTextColor(mem, kWhite);
    SetBkColor(mem, RGB(0, 0, 0));
    HBITMAP bitmap = CreateBitmap(cx, cy, 1, 1, nullptr);
    ASSERT_NE(bitmap, 0);
    // Drawn over all zeros and over all ones the bitmap comes out the same: the opaque cells
    // cover every pixel.
    BitmapObject* bm = s.session().handles().find_as<BitmapObject>(bitmap);
    HGDIOBJ old = SelectObject(mem, bitmap);
    bm->surface().fill(0);
    EXPECT_TRUE(ExtTextOut(mem, 0, 0, 0, nullptr, label, std::strlen(label), nullptr));
    Surface over_zeros = bm->surface();
    bm->surface().fill(1);
    EXPECT_TRUE(ExtTextOut(mem, 0, 0, 0, nullptr, label, std::strlen(label), nullptr));
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            ASSERT_EQ(over_zeros.get(x, y), bm->surface().get(x, y)) << x << "," << y;
    Box ink = box_of(bm->surface(), 1);
    ASSERT_FALSE(ink.empty());
    EXPECT_LE(ink.left, 2);
    EXPECT_GE(ink.right, cx - 2);
    TEXTMETRIC tm{};
    GetTextMetrics(mem, &tm);
    EXPECT_NEAR(ink.bottom, tm.tmAscent, 1); // digits and x stand on the baseline
    // Each character takes its own advance: the ink has gaps between the glyphs.
    short widths[256];
    GetCharWidth(mem, 0, 255, widths);
    int sum = 0;
    for (const char* p = label; *p; ++p)
        sum += widths[static_cast<uint8_t>(*p)];
    EXPECT_EQ(sum, cx);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    DeleteDC(screen);
}

TEST(Text, BytesAreReadInCodePage1252) {
    EXPECT_EQ(cp1252_to_unicode(0xBE), U'\u00BE');
    EXPECT_EQ(cp1252_to_unicode(0x80), U'\u20AC');
    EXPECT_EQ(cp1252_to_unicode(0x92), U'\u2019');
    EXPECT_EQ(cp1252_to_unicode(0x9F), U'\u0178');
    EXPECT_EQ(cp1252_to_unicode(0x81), U'\u0081');
    EXPECT_EQ(cp1252_to_unicode('A'), U'A');
    EXPECT_EQ(cp1252_to_unicode(0xFF), U'\u00FF');

    // 0xBE draws a glyph of its own: not the box of a missing one, not one half or a quarter.
    GdiSession s;
    TextCanvas c(s, 40, 20);
    SetBkMode(c.m.dc, TRANSPARENT);
    auto ink_of = [&](uint8_t ch) {
        c.m.surface().fill(px(kWhite));
        char text[1] = {static_cast<char>(ch)};
        TextOut(c.m.dc, 2, 2, text, 1);
        std::vector<uint8_t> bits;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                bits.push_back(c.m.surface().get(x, y) == px(kRed));
        return bits;
    };
    std::vector<uint8_t> three_quarters = ink_of(0xBE);
    EXPECT_GT(std::count(three_quarters.begin(), three_quarters.end(), 1), 10);
    for (uint8_t other : {0x81, 0xBC, 0xBD, 0x7F, 0x00})
        EXPECT_NE(ink_of(other), three_quarters) << int(other);
}

TEST(Text, AlignmentPlacesTheBoxAroundTheReferencePoint) {
    GdiSession s;
    TextCanvas c(s, 200, 80);
    TEXTMETRIC tm = c.metrics();
    DWORD extent = GetTextExtent(c.m.dc, "Align", 5);
    int cx = LOWORD(extent), cy = HIWORD(extent);
    struct Case {
        UINT align;
        int left, top;
    };
    const Case cases[] = {
        {TA_LEFT | TA_TOP, 100, 40},
        {TA_RIGHT | TA_TOP, 100 - cx, 40},
        {TA_CENTER | TA_BOTTOM, 100 - cx / 2, 40 - cy},
        {TA_LEFT | TA_BASELINE, 100, 40 - +tm.tmAscent},
    };
    for (const Case& k : cases) {
        c.m.surface().fill(px(kWhite));
        SetTextAlign(c.m.dc, k.align);
        TextOut(c.m.dc, 100, 40, "Align", 5);
        Box b = box_of(c.m.surface(), px(kWhite), false);
        EXPECT_EQ(b.left, k.left) << k.align;
        EXPECT_EQ(b.top, k.top) << k.align;
        EXPECT_EQ(b.right - b.left, cx) << k.align;
    }
    // TA_UPDATECP draws at the current position and moves it past the text.
    SetTextAlign(c.m.dc, TA_UPDATECP);
    MoveTo(c.m.dc, 10, 5);
    c.m.surface().fill(px(kWhite));
    TextOut(c.m.dc, 150, 60, "Align", 5);
    TextOut(c.m.dc, 0, 0, "Align", 5);
    Box b = box_of(c.m.surface(), px(kWhite), false);
    EXPECT_EQ(b.left, 10);
    EXPECT_EQ(b.top, 5);
    EXPECT_EQ(b.right, 10 + 2 * cx);
    EXPECT_EQ(MoveTo(c.m.dc, 0, 0), static_cast<DWORD>(MAKELONG(10 + 2 * cx, 5)));
}

TEST(Text, ExtTextOutFillsAndClipsToItsRectangleAndTakesTheCallersSpacing) {
    GdiSession s;
    TextCanvas c(s, 120, 40);
    DWORD extent = GetTextExtent(c.m.dc, "Clipped text", 12);
    RECT r{10, 5, 40, 15};
    EXPECT_TRUE(
        ExtTextOut(c.m.dc, 12, 2, ETO_OPAQUE | ETO_CLIPPED, &r, "Clipped text", 12, nullptr));
    Box b = box_of(c.m.surface(), px(kWhite), false);
    EXPECT_EQ(b.left, 10);
    EXPECT_EQ(b.top, 5);
    EXPECT_EQ(b.right, 40);
    EXPECT_EQ(b.bottom, 15);
    EXPECT_EQ(c.m.surface().get(10, 14), px(kBlue)); // the rectangle's fill
    EXPECT_GT(12 + LOWORD(extent), 40);

    // Opaque without clipping: the rectangle and the cells beyond it.
    c.m.surface().fill(px(kWhite));
    SetBkColor(c.m.dc, kGreen);
    ExtTextOut(c.m.dc, 12, 2, ETO_OPAQUE, &r, "Clipped text", 12, nullptr);
    b = box_of(c.m.surface(), px(kWhite), false);
    EXPECT_EQ(b.right, 12 + LOWORD(extent));
    EXPECT_EQ(b.left, 10);

    // Spacing from the caller: 9 pixels per character.
    c.m.surface().fill(px(kWhite));
    const short dx[4] = {9, 9, 9, 9};
    ExtTextOut(c.m.dc, 3, 3, 0, nullptr, "iiii", 4, dx);
    b = box_of(c.m.surface(), px(kWhite), false);
    EXPECT_EQ(b.left, 3);
    EXPECT_EQ(b.right, 3 + 36);
    EXPECT_FALSE(ExtTextOut(c.m.dc, 0, 0, 0, nullptr, nullptr, 3, nullptr));
    EXPECT_TRUE(ExtTextOut(c.m.dc, 0, 0, 0, nullptr, nullptr, 0, nullptr));
}

TEST(Text, CharacterExtraAndJustificationWidenTheExtent) {
    GdiSession s;
    TextCanvas c(s, 4, 4);
    DWORD plain = GetTextExtent(c.m.dc, "a b c", 5);
    EXPECT_EQ(SetTextCharacterExtra(c.m.dc, 2), 0);
    EXPECT_EQ(LOWORD(GetTextExtent(c.m.dc, "a b c", 5)), LOWORD(plain) + 10);
    EXPECT_EQ(SetTextCharacterExtra(c.m.dc, 0), 2);
    SetTextJustification(c.m.dc, 7, 2);
    EXPECT_EQ(LOWORD(GetTextExtent(c.m.dc, "a b c", 5)), LOWORD(plain) + 7);
    SetTextJustification(c.m.dc, 0, 0);
    EXPECT_EQ(GetTextExtent(c.m.dc, "a b c", 5), plain);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint(c.m.dc, "a b c", 5, &size));
    EXPECT_EQ(static_cast<DWORD>(MAKELONG(size.cx, size.cy)), plain);
    EXPECT_FALSE(GetTextExtentPoint(c.m.dc, "a b c", 5, nullptr));
    EXPECT_EQ(GetTextExtent(c.m.dc, "", 0) & 0xFFFF, 0u);
    EXPECT_EQ(GetTextExtent(c.m.dc, "abc", -1), 0u);
    EXPECT_EQ(GetTextExtent(0, "abc", 3), 0u);
}

TEST(Text, UnderlineAndStrikeoutDrawLinesAcrossTheText) {
    GdiSession s;
    TextCanvas c(s, 120, 40);
    SetBkMode(c.m.dc, TRANSPARENT);
    c.font(CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 1, 0, 0, 0, 0, 0, 0, "Helv"));
    TEXTMETRIC tm = c.metrics();
    EXPECT_EQ(+tm.tmUnderlined, 1);
    DWORD extent = GetTextExtent(c.m.dc, "a a", 3);
    TextOut(c.m.dc, 5, 5, "a a", 3);
    // Some row below the baseline is red from the first to the last column of the extent.
    bool full_row = false;
    for (int y = 5 + +tm.tmAscent; y < 5 + +tm.tmHeight; ++y) {
        bool all = true;
        for (int x = 5; x < 5 + LOWORD(extent); ++x)
            all = all && c.m.surface().get(x, y) == px(kRed);
        full_row = full_row || all;
    }
    EXPECT_TRUE(full_row);
    c.m.surface().fill(px(kWhite));
    c.font(CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 1, 0, 0, 0, 0, 0, "Helv"));
    TextOut(c.m.dc, 5, 5, "   ", 3);
    Box strike = box_of(c.m.surface(), px(kRed));
    ASSERT_FALSE(strike.empty());
    EXPECT_LT(strike.bottom, 5 + c.metrics().tmAscent);
}

// A slanted face's top reaches past its last advance: the extent takes in that overhang, so
// the whole of the last letter lies inside the box.
TEST(Text, AnItalicStringsExtentTakesInItsOverhang) {
    GdiSession s;
    TextCanvas c(s, 120, 40);
    c.font(CreateFont(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helv"));
    DWORD upright = GetTextExtent(c.m.dc, "Wall", 4);
    EXPECT_EQ(+c.metrics().tmOverhang, 0);
    c.font(CreateFont(-24, 0, 0, 0, FW_NORMAL, 1, 0, 0, 0, 0, 0, 0, 0, "Helv"));
    TEXTMETRIC tm = c.metrics();
    EXPECT_EQ(tm.tmItalic, 1);
    EXPECT_GT(+tm.tmOverhang, 2);
    DWORD italic = GetTextExtent(c.m.dc, "Wall", 4);
    EXPECT_EQ(LOWORD(italic), LOWORD(upright) + tm.tmOverhang);
    // The "l" at the end leans right; drawn transparent, its top reaches into the overhang.
    SetBkMode(c.m.dc, TRANSPARENT);
    TextOut(c.m.dc, 4, 4, "Wall", 4);
    Box ink = box_of(c.m.surface(), px(kRed));
    EXPECT_GT(ink.right, 4 + LOWORD(upright));
    EXPECT_LE(ink.right, 4 + LOWORD(italic));
}

TEST(Text, TextFollowsTheMappingModeAndTheClip) {
    GdiSession s;
    TextCanvas c(s, 200, 60);
    DWORD device = GetTextExtent(c.m.dc, "Scaled", 6);
    SetMapMode(c.m.dc, MM_ANISOTROPIC);
    SetWindowExt(c.m.dc, 2, 2);
    SetViewportExt(c.m.dc, 1, 1);
    DWORD logical = GetTextExtent(c.m.dc, "Scaled", 6);
    EXPECT_NEAR(LOWORD(logical), 2 * LOWORD(device), 1);
    EXPECT_EQ(HIWORD(logical), 2 * HIWORD(device));
    TextOut(c.m.dc, 20, 20, "Scaled", 6);
    Box b = box_of(c.m.surface(), px(kWhite), false);
    EXPECT_EQ(b.left, 10);
    EXPECT_EQ(b.top, 10);
    EXPECT_EQ(b.right - b.left, LOWORD(device));

    SetMapMode(c.m.dc, MM_TEXT);
    c.m.surface().fill(px(kWhite));
    IntersectClipRect(c.m.dc, 0, 0, 15, 60);
    TextOut(c.m.dc, 5, 5, "Scaled", 6);
    b = box_of(c.m.surface(), px(kWhite), false);
    EXPECT_EQ(b.left, 5);
    EXPECT_EQ(b.right, 15);
}

// An escapement turns the whole line: at 90 degrees it runs upwards from the reference point,
// its cells to the right of it, and the extent stays that of the upright string.
TEST(Text, AnEscapementTurnsTheLineAboutItsReferencePoint) {
    GdiSession s;
    TextCanvas c(s, 80, 200);
    c.font(CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helv"));
    DWORD upright = GetTextExtent(c.m.dc, "Turned", 6);
    c.font(CreateFont(-20, 0, 900, 900, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helv"));
    DWORD turned = GetTextExtent(c.m.dc, "Turned", 6);
    EXPECT_EQ(turned, upright);
    TextOut(c.m.dc, 30, 150, "Turned", 6);
    Box b = box_of(c.m.surface(), px(kWhite), false);
    EXPECT_NEAR(b.left, 30, 1);
    EXPECT_NEAR(b.right, 30 + HIWORD(upright), 1);
    EXPECT_NEAR(b.top, 150 - LOWORD(upright), 1);
    EXPECT_NEAR(b.bottom, 150, 1);
    Box ink = box_of(c.m.surface(), px(kRed));
    ASSERT_FALSE(ink.empty());
    EXPECT_GT(ink.bottom - ink.top, 2 * (ink.right - ink.left)); // the letters run upwards
}

TEST(Text, AHugeFontDrawsAtTheLargestSize) {
    GdiSession s;
    TextCanvas c(s, 50, 50);
    c.font(CreateFont(-32000, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Helv"));
    TEXTMETRIC tm = c.metrics();
    EXPECT_GT(+tm.tmHeight, 4096);
    EXPECT_EQ(+tm.tmAscent + +tm.tmDescent, +tm.tmHeight);
    EXPECT_TRUE(TextOut(c.m.dc, -100, -1000, "W", 1));
    EXPECT_EQ(box_of(c.m.surface(), px(kWhite)).empty(), true);
}

// A session that meets a font of every size keeps only the recent ones, and a font whose
// instance went draws the same pixels when it comes back.
TEST(Fonts, ManySizesKeepABoundedCacheAndDrawTheSameAfterward) {
    GdiSession s;
    TextCanvas c(s, 60, 30);
    c.font(CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Helv"));
    ASSERT_TRUE(TextOut(c.m.dc, 2, 2, "Ag&", 3));
    std::vector<uint32_t> first;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            first.push_back(c.m.surface().get(x, y));
    HDC other = CreateCompatibleDC(c.m.dc);
    for (short height = 1; height <= 200; ++height) {
        HFONT f = CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Tms Rmn");
        HGDIOBJ old = SelectObject(other, f);
        TEXTMETRIC tm{};
        EXPECT_TRUE(GetTextMetrics(other, &tm));
        EXPECT_EQ(+tm.tmHeight, height);
        SelectObject(other, old);
        DeleteObject(f);
    }
    DeleteDC(other);
    EXPECT_LE(FontEngine::of(s.session()).instances_kept(), FontEngine::kMaxInstances);
    c.m.surface().fill(px(kWhite));
    ASSERT_TRUE(TextOut(c.m.dc, 2, 2, "Ag&", 3));
    std::vector<uint32_t> again;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            again.push_back(c.m.surface().get(x, y));
    EXPECT_EQ(again, first);
    EXPECT_NE(box_of(c.m.surface(), px(kRed)).empty(), true);
}

// Seeded random fonts, spacing, alignment, mapping and strings: every call returns, and
// nothing outside the clip changes.
TEST(Text, RandomCallsStayInsideTheClip) {
    GdiSession s;
    TextCanvas c(s, 48, 32);
    std::mt19937 rng(4321);
    auto any = [&] { return static_cast<short>(rng()); };
    auto near = [&] { return static_cast<short>(static_cast<int>(rng() % 80) - 16); };
    auto coord = [&] { return rng() % 4 == 0 ? any() : near(); };
    HRGN clip = CreateRectRgn(8, 6, 40, 26);
    SelectClipRgn(c.m.dc, clip);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        if (round % 10 == 0) {
            SetMapMode(c.m.dc, rng() % 2 ? MM_ANISOTROPIC : MM_TEXT);
            SetWindowExt(c.m.dc, static_cast<short>(rng() % 50 + 1), any());
            SetViewportExt(c.m.dc, any(), static_cast<short>(rng() % 50 + 1));
            c.font(CreateFont(rng() % 3 ? near() : any(), rng() % 3 ? 0 : any(), any(), 0, any(),
                              rng() % 2, rng() % 2, rng() % 2, 0, 0, 0, 0, static_cast<BYTE>(rng()),
                              rng() % 2 ? "Helv" : "Courier"));
            SetTextAlign(c.m.dc, static_cast<UINT>(rng() % 32));
            SetBkMode(c.m.dc, rng() % 2 ? OPAQUE : TRANSPARENT);
            SetTextCharacterExtra(c.m.dc, rng() % 3 ? 0 : any());
            SetTextJustification(c.m.dc, any(), static_cast<short>(rng() % 4));
        }
        char text[20];
        for (char& ch : text)
            ch = static_cast<char>(rng());
        short dx[20];
        for (short& d : dx)
            d = coord();
        RECT r{coord(), coord(), coord(), coord()};
        short n = static_cast<short>(rng() % 20);
        ExtTextOut(c.m.dc, coord(), coord(), static_cast<UINT>(rng() % 8), rng() % 2 ? &r : nullptr,
                   text, static_cast<UINT>(n), rng() % 2 ? dx : nullptr);
        GetTextExtent(c.m.dc, text, n);
        TEXTMETRIC tm;
        EXPECT_TRUE(GetTextMetrics(c.m.dc, &tm));
    }
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 48; ++x) {
            if (x >= 8 && x < 40 && y >= 6 && y < 26)
                continue;
            ASSERT_EQ(c.m.surface().get(x, y), px(kWhite)) << x << "," << y;
        }
    EXPECT_LT(box_of(c.m.surface(), px(kWhite), false).left, 40); // something was drawn
    SelectClipRgn(c.m.dc, 0);
    DeleteObject(clip);
}

TEST(Text, BadHandlesAndCountsAreRefused) {
    GdiSession s;
    TEXTMETRIC tm;
    EXPECT_FALSE(GetTextMetrics(0, &tm));
    EXPECT_FALSE(TextOut(0, 0, 0, "x", 1));
    TextCanvas c(s, 4, 4);
    EXPECT_FALSE(GetTextMetrics(c.m.dc, nullptr));
    EXPECT_FALSE(TextOut(c.m.dc, 0, 0, "x", -2));
    short w[2];
    EXPECT_FALSE(GetCharWidth(c.m.dc, 'b', 'a', w));
    EXPECT_FALSE(GetCharWidth(c.m.dc, 0xFF, 0x100, w));
    char face[4];
    EXPECT_EQ(GetTextFace(c.m.dc, 0, face), 0);
}

} // namespace
} // namespace w16::gdi
