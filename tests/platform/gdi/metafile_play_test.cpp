// PlayMetaFile: records of the Win16 layout draw what their calls draw, the objects they make
// are gone afterwards, and malformed metafiles are refused or played partly without a read past
// their bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>

#include "gdi/metafile_player.h"
#include "platform/gdi/dib_test_support.h"
#include "platform/gdi/metafile_fixture.h"
#include "windows.h"

namespace w16::gdi::testing {
namespace {

// Checks metafile playback by comparing the raw pixels it leaves on a small off-screen bitmap with
// those of ordinary GDI calls. The table from play_cases pairs hand-written record bytes with a
// function making the same calls, and several tests run through it: playing the bytes, recording
// the calls and playing that, enumerating record by record, and playing damaged copies. Bytes
// become a handle through memory_metafile or a file on drive C:, or go straight to a
// MetaFilePlayer. The fixture's destructor counts what is still alive, so a test must delete its
// handles, brushes and contexts before it ends.
constexpr int kWidth = 64, kHeight = 48;
// Neither black nor white, so a black frame or a white interior drawn with the default pen and
// brush stands out from untouched pixels.
constexpr COLORREF kBackground = RGB(0x12, 0x34, 0x56);

// Records hold a 32-bit value as two words, low word first, so lo(v) always precedes hi(v) in the
// tables. RGB(255, 0, 0) is 0x000000FF and becomes 0x00FF, 0x0000; RGB(0, 0, 255) is 0x00FF0000
// and becomes 0x0000, 0x00FF.
uint16_t lo(DWORD v) {
    return static_cast<uint16_t>(v);
}
uint16_t hi(DWORD v) {
    return static_cast<uint16_t>(v >> 16);
}

// A memory context over a display-compatible bitmap filled with kBackground.
class Canvas {
public:
    // The bitmap is made compatible with the screen context and not with dc, because a new memory
    // context holds a monochrome bitmap and would yield another monochrome one. The screen context
    // is needed only for its format, so it goes at once.
    Canvas() {
        HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, kWidth, kHeight);
        DeleteDC(screen);
        old = SelectObject(dc, bitmap);
        HBRUSH fill = CreateSolidBrush(kBackground);
        RECT all{0, 0, kWidth, kHeight};
        FillRect(dc, &all, fill);
        DeleteObject(fill);
    }
    // The original bitmap goes back first, since a bitmap still selected into a context cannot be
    // deleted. Both the bitmap and the context count in the fixture's leak check.
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Returns the bitmap's raw bytes in its own format, so comparing two canvases compares every
    // pixel without colour conversion. The size comes from the bitmap itself: bytes per row times
    // rows times planes.
    std::vector<uint8_t> pixels() const {
        BITMAP bm{};
        GetObject(bitmap, sizeof bm, &bm);
        std::vector<uint8_t> out(static_cast<size_t>(bm.bmWidthBytes * bm.bmHeight * bm.bmPlanes));
        GetBitmapBits(bitmap, static_cast<LONG>(out.size()), out.data());
        return out;
    }
    // GetPixel takes logical coordinates, so x and y are pixels only while the context keeps its
    // default mapping.
    COLORREF at(int x, int y) const {
        return GetPixel(dc, static_cast<short>(x), static_cast<short>(y));
    }

    HDC dc = 0;
    HBITMAP bitmap = 0;
    // The bitmap the context was created with, kept for the destructor to select back.
    HGDIOBJ old = 0;
};

// Wraps raw bytes as a metafile handle without going through a file. SetMetaFileBits turns the
// global block itself into the metafile, so the block is not freed here; the caller's
// DeleteMetaFile ends both.
HMETAFILE memory_metafile(const std::vector<uint8_t>& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return SetMetaFileBits(block);
}

// Copies bytes into words, low byte first on a little-endian host, which is the order
// metafile_bytes writes them out again. An odd length is rounded up and the spare byte stays zero:
// 5 bytes give 3 words. "Wi" becomes the single word 0x6957.
std::vector<uint16_t> words_of(const void* data, size_t bytes) {
    std::vector<uint16_t> out((bytes + 1) / 2);
    std::memcpy(out.data(), data, bytes);
    return out;
}

// Joins pieces into one flat parameter list, so that a record can mix literal words with a string,
// a point array or a whole DIB.
std::vector<uint16_t> concat(std::initializer_list<std::vector<uint16_t>> parts) {
    std::vector<uint16_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One drawing in two forms that must give identical pixels. The function is also run on a
// recording context, so it may use only calls that can be recorded, and it must select back and
// delete whatever it creates.
struct PlayCase {
    const char* name;
    std::vector<uint8_t> metafile;
    std::function<void(HDC)> direct;
};

// Builds the table afresh for each caller. In the records most scalar parameters stand in the
// reverse order of the call's arguments, while point arrays, strings and DIBs keep their natural
// order. Objects are named by slot: the first one created is 0, the next 1, and the last argument
// of metafile_bytes puts their number in the header.
std::vector<PlayCase> play_cases() {
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0);
    // A 2x2 24-bit DIB: blue, green / red, white (bottom row first).
    static const uint8_t kDib[40 + 16] = {
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0, // bottom row: red,
                                                                      // white, padding
        255, 0, 0, 0, 255, 0, 0, 0}; // top row: blue, green, padding
    // The functions below copy just these pointers and run after this function has returned, which
    // is why kDib is static. A 24-bit DIB has no colour table, so its pixels start right behind
    // the 40-byte header. Each row is 2 * 3 = 6 bytes, padded to 8.
    const auto* info = reinterpret_cast<const BITMAPINFO*>(kDib);
    const void* bits = kDib + 40;
    std::vector<uint16_t> dib = words_of(kDib, sizeof kDib);
    std::vector<uint16_t> face = words_of("Helv\0\0", 6);
    // A font record carries the LOGFONT structure itself as its parameters, so the same lf serves
    // both the record and CreateFontIndirect.
    LOGFONT lf{};
    lf.lfHeight = 12;
    std::strcpy(lf.lfFaceName, "Helv");
    std::vector<uint16_t> logfont = words_of(&lf, sizeof lf);
    // Six points as x, y pairs. POINT is two shorts, so the calls can view the array as POINTs and
    // the records can take the same values as words. The polygon uses the first five points, the
    // polypolygon all six as two triangles.
    const short poly[] = {5, 5, 40, 10, 20, 40, 30, 2, 50, 30, 60, 5};
    std::vector<uint16_t> poly_words(poly, poly + 12);

    return {
        {"pen and brush objects",
         metafile_bytes({{META_CREATEPENINDIRECT, {PS_DASH, 1, 0, lo(red), hi(red)}},
                         {META_CREATEBRUSHINDIRECT, {BS_HATCHED, lo(green), hi(green), HS_CROSS}},
                         {META_SELECTOBJECT, {0}},
                         {META_SELECTOBJECT, {1}},
                         {META_RECTANGLE, {40, 50, 4, 6}}},
                        2),
         [=](HDC dc) {
             // Slot 0 is the pen and slot 1 the brush, in the order of the create records. The
             // rectangle record {40, 50, 4, 6} reads bottom, right, top, left, hence the call with
             // 6, 4, 50, 40.
             HPEN pen = CreatePen(PS_DASH, 1, red);
             HBRUSH brush = CreateHatchBrush(HS_CROSS, green);
             HGDIOBJ old_pen = SelectObject(dc, pen), old_brush = SelectObject(dc, brush);
             Rectangle(dc, 6, 4, 50, 40);
             SelectObject(dc, old_pen);
             SelectObject(dc, old_brush);
             DeleteObject(pen);
             DeleteObject(brush);
         }},
        {"anisotropic mapping and an ellipse",
         metafile_bytes({{META_SETMAPMODE, {MM_ANISOTROPIC}},
                         {META_SETWINDOWORG, {static_cast<uint16_t>(-10), 100}},
                         {META_SETWINDOWEXT, {200, 400}},
                         {META_SETVIEWPORTEXT, {40, 60}},
                         {META_ELLIPSE, {150, 450, 20, 120}}}),
         [](HDC dc) {
             // The origin and extent records give y before x, so {-10, 100} is the origin (100,
             // -10). The left edge 120 lands on pixel (120 - 100) * 60 / 400 = 3 and the bottom
             // 150 on (150 + 10) * 40 / 200 = 32, which keeps the ellipse on the canvas.
             SetMapMode(dc, MM_ANISOTROPIC);
             SetWindowOrg(dc, 100, -10);
             SetWindowExt(dc, 400, 200);
             SetViewportExt(dc, 60, 40);
             Ellipse(dc, 120, 20, 450, 150);
         }},
        {"arc, pie and chord",
         metafile_bytes({{META_ARC, {2, 60, 20, 0, 30, 30, 2, 2}},
                         {META_PIE, {44, 10, 30, 60, 46, 62, 20, 34}},
                         {META_CHORD, {20, 2, 40, 60, 46, 20, 26, 2}}}),
         [](HDC dc) {
             // The two radial points are reversed along with the box: {2, 60, 20, 0, ...} is the
             // end (60, 2), then the start (0, 20), followed by bottom, right, top and left.
             Arc(dc, 2, 2, 30, 30, 0, 20, 60, 2);
             Pie(dc, 34, 20, 62, 46, 60, 30, 10, 44);
             Chord(dc, 2, 26, 20, 46, 60, 40, 2, 20);
         }},
        {"fill mode, polygon, polyline and polypolygon",
         metafile_bytes(
             {{META_SETPOLYFILLMODE, {WINDING}},
              {META_POLYGON, concat({{5}, {poly_words.begin(), poly_words.begin() + 10}})},
              {META_POLYLINE, {3, 0, 47, 30, 40, 63, 47}},
              {META_POLYPOLYGON, concat({{2, 3, 3}, poly_words})}}),
         [=](HDC dc) {
             // These records put their counts first and then the points in x, y order. The
             // polypolygon record holds the number of polygons, 2, then a point count for each, 3
             // and 3, and then the points of both.
             SetPolyFillMode(dc, WINDING);
             Polygon(dc, reinterpret_cast<const POINT*>(poly), 5);
             const POINT line[] = {{0, 47}, {30, 40}, {63, 47}};
             Polyline(dc, line, 3);
             const short counts[] = {3, 3};
             PolyPolygon(dc, reinterpret_cast<const POINT*>(poly), counts, 2);
         }},
        {"colours, modes and text",
         metafile_bytes({{META_CREATEFONTINDIRECT, logfont},
                         {META_SELECTOBJECT, {0}},
                         {META_SETTEXTCOLOR, {lo(red), hi(red)}},
                         {META_SETBKCOLOR, {lo(green), hi(green)}},
                         {META_SETBKMODE, {OPAQUE}},
                         {META_SETTEXTALIGN, {TA_BOTTOM}},
                         {META_TEXTOUT, concat({{3}, words_of("Abc\0", 4), {20, 2}})},
                         {META_EXTTEXTOUT, concat({{40, 4, 2, ETO_OPAQUE | ETO_CLIPPED},
                                                   {2, 26, 30, 42},
                                                   words_of("Wi", 2),
                                                   {9, 7}})}},
                        1),
         [=](HDC dc) {
             // The text record is the length, the string padded to whole words, then y and x:
             // "Abc" takes 4 bytes but counts 3. The extended one starts with y, x, length and
             // options, then has the rectangle as left, top, right, bottom, the string, and one
             // advance per character.
             HFONT font = CreateFontIndirect(&lf);
             HGDIOBJ old = SelectObject(dc, font);
             SetTextColor(dc, red);
             SetBkColor(dc, green);
             SetBkMode(dc, OPAQUE);
             SetTextAlign(dc, TA_BOTTOM);
             TextOut(dc, 2, 20, "Abc", 3);
             RECT r{2, 26, 30, 42};
             const short dx[] = {9, 7};
             ExtTextOut(dc, 4, 40, ETO_OPAQUE | ETO_CLIPPED, &r, "Wi", 2, dx);
             SelectObject(dc, old);
             DeleteObject(font);
         }},
        {"raster operations, pixels, lines and round rectangles",
         metafile_bytes(
             {{META_PATBLT, {lo(DSTINVERT), hi(DSTINVERT), 10, 20, 3, 4}},
              {META_SETPIXEL, {lo(red), hi(red), 30, 40}},
              {META_SETROP2, {R2_NOT}},
              {META_MOVETO, {2, 2}},
              {META_LINETO, {45, 60}},
              {META_SETROP2, {R2_COPYPEN}},
              {META_ROUNDRECT, {8, 12, 46, 62, 30, 40}},
              // Blits without a source: a reserved word where the DIB would be.
              {META_DIBBITBLT, {lo(BLACKNESS), hi(BLACKNESS), 0, 0, 0, 5, 6, 40, 50}},
              {META_DIBSTRETCHBLT, {lo(WHITENESS), hi(WHITENESS), 0, 0, 0, 0, 0, 4, 3, 2, 1}}}),
         [=](HDC dc) {
             // Height and width precede top and left in the record, so {10, 20, 3, 4} is 20 wide
             // and 10 high at (4, 3). Because DSTINVERT works on what is already there, the order
             // of the drawing matters.
             PatBlt(dc, 4, 3, 20, 10, DSTINVERT);
             SetPixel(dc, 40, 30, red);
             SetROP2(dc, R2_NOT);
             MoveTo(dc, 2, 2);
             LineTo(dc, 60, 45);
             SetROP2(dc, R2_COPYPEN);
             RoundRect(dc, 40, 30, 62, 46, 12, 8);
             // BLACKNESS and WHITENESS read no source, so a PatBlt of the same rectangle is the
             // direct equivalent of the two blit records that carry no DIB.
             PatBlt(dc, 50, 40, 6, 5, BLACKNESS);
             PatBlt(dc, 1, 2, 3, 4, WHITENESS);
         }},
        {"clipping and saved states",
         metafile_bytes({{META_SAVEDC, {}},
                         {META_INTERSECTCLIPRECT, {30, 30, 10, 10}},
                         {META_PATBLT, {lo(BLACKNESS), hi(BLACKNESS), 40, 40, 0, 0}},
                         {META_RESTOREDC, {static_cast<uint16_t>(-1)}},
                         {META_EXCLUDECLIPRECT, {47, 63, 40, 50}},
                         {META_PATBLT, {lo(WHITENESS), hi(WHITENESS), 8, 64, 40, 0}}}),
         [](HDC dc) {
             // The black fill covers 40x40 but reaches only the clip from 10 to 30. The white
             // strip then runs the full width of 64, which shows that the saved state brought back
             // the wide clip, and leaves out just the excluded box from (50, 40) to (63, 47).
             SaveDC(dc);
             IntersectClipRect(dc, 10, 10, 30, 30);
             PatBlt(dc, 0, 0, 40, 40, BLACKNESS);
             RestoreDC(dc, -1);
             ExcludeClipRect(dc, 50, 40, 63, 47);
             PatBlt(dc, 0, 40, 64, 8, WHITENESS);
         }},
        {"device-independent bitmaps",
         metafile_bytes(
             {{META_STRETCHDIB,
               concat({{lo(SRCCOPY), hi(SRCCOPY), DIB_RGB_COLORS, 2, 2, 0, 0, 10, 20, 3, 4}, dib})},
              {META_SETDIBTODEV, concat({{DIB_RGB_COLORS, 2, 0, 0, 0, 2, 2, 30, 40}, dib})},
              {META_DIBSTRETCHBLT,
               concat({{lo(SRCINVERT), hi(SRCINVERT), 2, 2, 0, 0, 16, 16, 20, 30}, dib})}}),
         [=](HDC dc) {
             // In the record the usage follows the raster operation, then come source height,
             // width, y and x, then the same four for the destination, and the DIB last.
             // SetDIBitsToDevice has no raster operation and adds the scan count 2 and first scan
             // 0 instead.
             StretchDIBits(dc, 4, 3, 20, 10, 0, 0, 2, 2, bits, info, DIB_RGB_COLORS, SRCCOPY);
             SetDIBitsToDevice(dc, 40, 30, 2, 2, 0, 0, 0, 2, bits, info, DIB_RGB_COLORS);
             StretchDIBits(dc, 30, 20, 16, 16, 0, 0, 2, 2, bits, info, DIB_RGB_COLORS, SRCINVERT);
         }},
    };
}

using PlayMetaFileTest = MetaFileTest;

// Canvases are new for each case, so a mapping mode or colour set by one case cannot change the
// next.
TEST_F(PlayMetaFileTest, RecordsDrawWhatTheirCallsDraw) {
    std::vector<uint8_t> blank = Canvas().pixels();
    for (const PlayCase& c : play_cases()) {
        SCOPED_TRACE(c.name);
        Canvas direct, played;
        c.direct(direct.dc);
        HMETAFILE hmf = memory_metafile(c.metafile);
        ASSERT_NE(hmf, 0);
        // Selecting a stock pen and then the returned one back reveals which pen the context holds
        // without changing it. After playing, selecting that pen must return the same pen, which
        // proves that a pen selected by a record did not stay in the context.
        HGDIOBJ pen = SelectObject(played.dc, GetStockObject(BLACK_PEN));
        SelectObject(played.dc, pen);
        EXPECT_EQ(PlayMetaFile(played.dc, hmf), TRUE);
        // Without this check, a case in which neither side draws anything would pass the
        // comparison below.
        EXPECT_NE(direct.pixels(), blank);
        EXPECT_EQ(played.pixels(), direct.pixels());
        // The context has its own objects back; what the records made is gone.
        EXPECT_EQ(SelectObject(played.dc, pen), pen);
        DeleteMetaFile(hmf);
    }
}

// The same calls made on a recording context, played back, draw the same pixels.
TEST_F(PlayMetaFileTest, RecordingsPlayAsTheirCallsDraw) {
    for (const PlayCase& c : play_cases()) {
        SCOPED_TRACE(c.name);
        Canvas direct, played;
        c.direct(direct.dc);
        HDC recording = CreateMetaFile(nullptr);
        ASSERT_NE(recording, 0);
        // The same function that drew on the bitmap now only produces records; nothing is drawn
        // until the closed metafile is played.
        c.direct(recording);
        HMETAFILE hmf = CloseMetaFile(recording);
        ASSERT_NE(hmf, 0);
        EXPECT_EQ(PlayMetaFile(played.dc, hmf), TRUE);
        EXPECT_EQ(played.pixels(), direct.pixels());

        // Copied to a file and read back, it plays the same again.
        HMETAFILE disk = CopyMetaFile(hmf, "C:\\COPY.WMF");
        HMETAFILE read = GetMetaFile("C:\\COPY.WMF");
        ASSERT_NE(read, 0);
        Canvas replayed;
        EXPECT_EQ(PlayMetaFile(replayed.dc, read), TRUE);
        EXPECT_EQ(replayed.pixels(), direct.pixels());
        // The copy and the file read back are separate handles beside the original, so each one
        // needs its own delete.
        DeleteMetaFile(read);
        DeleteMetaFile(disk);
        DeleteMetaFile(hmf);
    }
}

// USER's rectangle fills and flood fills made on a recording context play as they draw.
TEST_F(PlayMetaFileTest, RecordedFillsPlayAsTheyDraw) {
    auto draw = [](HDC dc) {
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 255));
        RECT a{2, 3, 30, 20}, b{10, 10, 50, 40}, c{5, 25, 60, 45};
        // The fill and the frame receive their brush as an argument, so the selected brush stays
        // the default one and fills the rectangle below. The hatch is selected only for the flood
        // fill, which uses the context's brush.
        FillRect(dc, &a, red);
        FrameRect(dc, &b, hatch);
        InvertRect(dc, &c);
        Rectangle(dc, 34, 2, 60, 22); // after the fills: the black frame bounds the flood
        HGDIOBJ old = SelectObject(dc, hatch);
        ExtFloodFill(dc, 40, 10, RGB(0, 0, 0), FLOODFILLBORDER);
        SelectObject(dc, old);
        DeleteObject(red);
        DeleteObject(hatch);
    };
    Canvas direct, played;
    draw(direct.dc);
    HDC recording = CreateMetaFile(nullptr);
    draw(recording);
    HMETAFILE hmf = CloseMetaFile(recording);
    EXPECT_EQ(PlayMetaFile(played.dc, hmf), TRUE);
    EXPECT_EQ(played.pixels(), direct.pixels());
    // (5, 5) lies in the red rectangle, outside the hatched frame that starts at (10, 10) and
    // above the inverted area that starts at y 25, so it must still be plain red.
    EXPECT_EQ(played.at(5, 5), RGB(255, 0, 0));
    DeleteMetaFile(hmf);
}

// Blits from a memory bitmap made on a recording context play as they draw.
TEST_F(PlayMetaFileTest, RecordedBlitsPlayAsTheyDraw) {
    Canvas source;
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    RECT part{3, 4, 20, 9};
    FillRect(source.dc, &part, red);
    DeleteObject(red);
    Ellipse(source.dc, 10, 12, 40, 30);
    auto draw = [&](HDC dc) {
        // The source offset (2, 3) and destination (1, 2) differ, so mixing them up would move the
        // picture: source pixel (3, 4), the corner of the red part, lands on (2, 3). The stretch
        // enlarges 20x16 to 30x25, and the last blit has no source context because DSTINVERT needs
        // none.
        BitBlt(dc, 1, 2, 30, 20, source.dc, 2, 3, SRCCOPY);
        StretchBlt(dc, 30, 20, 30, 25, source.dc, 8, 10, 20, 16, SRCINVERT);
        BitBlt(dc, 40, 2, 10, 10, 0, 0, 0, DSTINVERT);
    };
    Canvas direct, played;
    draw(direct.dc);
    HDC recording = CreateMetaFile(nullptr);
    draw(recording);
    HMETAFILE hmf = CloseMetaFile(recording);
    EXPECT_EQ(PlayMetaFile(played.dc, hmf), TRUE);
    EXPECT_EQ(played.pixels(), direct.pixels());
    DeleteMetaFile(hmf);
}

// A DIB pattern brush record makes the brush of its 8x8 pattern and colour table.
TEST_F(PlayMetaFileTest, DibPatternBrushesFillWithTheirPattern) {
    // 8x8, 1 bit: black and yellow, alternate rows 0xAA and 0x0F.
    uint8_t dib[40 + 8 + 32] = {40, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 1, 0, 1, 0};
    // Colour table entries are stored blue, green, red, so 0x00, 0xFF, 0xFF is yellow. Entry 0
    // stays zero and is black. The table's 8 bytes follow the 40-byte header, which puts the
    // pixels at offset 48.
    dib[40 + 4] = 0x00;
    dib[40 + 5] = 0xFF;
    dib[40 + 6] = 0xFF; // entry 1: yellow
    for (int row = 0; row < 8; ++row)
        dib[48 + 4 * row] = row % 2 ? 0xAA : 0x0F;
    // A 1-bit row of 8 pixels uses one byte but is padded to 4, hence the step of 4 per row and 32
    // bytes of pixels in all.
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib);
    HMETAFILE hmf = memory_metafile(
        metafile_bytes({{META_DIBCREATEPATTERNBRUSH,
                         concat({{BS_DIBPATTERN, DIB_RGB_COLORS}, words_of(dib, sizeof dib)})},
                        {META_SELECTOBJECT, {0}},
                        {META_PATBLT, {lo(PATCOPY), hi(PATCOPY), 30, 40, 5, 3}}},
                       1));
    Canvas direct, played, recorded;
    HBITMAP bitmap =
        CreateDIBitmap(direct.dc, &info->bmiHeader, CBM_INIT, dib + 48, info, DIB_RGB_COLORS);
    HBRUSH brush = CreatePatternBrush(bitmap);
    // A pattern brush keeps its own copy of the pattern, so the bitmap can go before the brush is
    // used.
    DeleteObject(bitmap);
    HGDIOBJ old = SelectObject(direct.dc, brush);
    PatBlt(direct.dc, 3, 5, 40, 30, PATCOPY);
    SelectObject(direct.dc, old);
    // Selected into a recording context, a pattern brush is recorded as a DIB pattern brush.
    HDC recording = CreateMetaFile(nullptr);
    HGDIOBJ old_recorded = SelectObject(recording, brush);
    PatBlt(recording, 3, 5, 40, 30, PATCOPY);
    SelectObject(recording, old_recorded);
    HMETAFILE from_recording = CloseMetaFile(recording);
    EXPECT_EQ(PlayMetaFile(recorded.dc, from_recording), TRUE);
    EXPECT_EQ(recorded.pixels(), direct.pixels());
    DeleteMetaFile(from_recording);
    // The brush was needed for both the direct fill and the recording. The hand-built metafile is
    // played after it is gone, with the brush made from the record alone.
    DeleteObject(brush);
    EXPECT_EQ(PlayMetaFile(played.dc, hmf), TRUE);
    EXPECT_EQ(played.pixels(), direct.pixels());
    // The pattern repeats from the canvas origin, so y 5 shows its sixth row from the top. DIB
    // rows run bottom up, which makes that stored row 7 - 5 = 2, an even one: 0x0F. Its bits 0000
    // 1111 are clear at x 3, black, and set at x 4, yellow.
    EXPECT_EQ(played.at(3, 5), RGB(0, 0, 0));
    EXPECT_EQ(played.at(4, 5), RGB(255, 255, 0));
    DeleteMetaFile(hmf);
}

// A brush of a monochrome bitmap draws in the context's text and background colours; recorded,
// it is a 1-bit DIB pattern brush of a black and white table, and played it draws in the
// playing context's colours, not in black and white.
TEST_F(PlayMetaFileTest, MonochromePatternBrushesPlayInTheContextsColours) {
    // CreateBitmap expects rows padded to 16 bits, so each word is one row and its low byte, first
    // in memory, holds the 8 pixels.
    const uint16_t rows[8] = {0xF0, 0x0F, 0xAA, 0x55, 0xFF, 0x00, 0x81, 0x7E};
    HBITMAP mono = CreateBitmap(8, 8, 1, 1, rows);
    HBRUSH brush = CreatePatternBrush(mono);
    DeleteObject(mono);
    auto draw = [&](HDC dc) {
        HGDIOBJ old = SelectObject(dc, brush);
        PatBlt(dc, 3, 5, 40, 30, PATCOPY);
        SelectObject(dc, old);
    };
    auto colours = [](HDC dc) {
        SetTextColor(dc, RGB(255, 0, 0));
        SetBkColor(dc, RGB(0, 0, 255));
    };
    Canvas direct, played;
    colours(direct.dc);
    draw(direct.dc);
    // No colours are set on the recording context, so none are in the metafile. They are set on
    // the playing context just before playback, and the result can match only if the brush takes
    // them from there.
    HDC recording = CreateMetaFile(nullptr);
    draw(recording);
    HMETAFILE hmf = CloseMetaFile(recording);
    DeleteObject(brush);
    colours(played.dc);
    EXPECT_EQ(PlayMetaFile(played.dc, hmf), TRUE);
    EXPECT_EQ(played.pixels(), direct.pixels());
    // Row 8 shows the pattern's first row, 0xF0.
    EXPECT_EQ(played.at(3, 8), RGB(0, 0, 255)); // a set bit: the background colour
    EXPECT_EQ(played.at(4, 8), RGB(255, 0, 0)); // a clear one: the text colour

    // The record: style, usage, a 40-byte header of 1 bit and the table black, white.
    HGLOBAL block = GetMetaFileBits(hmf);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    // The header takes 18 bytes and selecting the brush was the first call recorded, so its create
    // record comes first. Within it the size takes 4 bytes and the function 2, the parameters
    // start at 6, the DIB at 10, its two-entry table at 50 and its pixels at 58.
    const uint8_t* record = p + 18;
    EXPECT_EQ(read_word(record + 4), META_DIBCREATEPATTERNBRUSH);
    EXPECT_EQ(read_word(record + 6), BS_DIBPATTERN);
    EXPECT_EQ(read_word(record + 8), DIB_RGB_COLORS);
    EXPECT_EQ(read_dword(record + 10), 40u);
    EXPECT_EQ(read_word(record + 10 + 14), 1); // bits per pixel
    EXPECT_EQ(read_dword(record + 50), 0x000000u);
    EXPECT_EQ(read_dword(record + 54), 0xFFFFFFu);
    EXPECT_EQ(record[58 + 4 * 7], 0xF0); // the first row, last in the DIB
    GlobalUnlock(block);
    GlobalFree(block);
}

// Played into a recording context, a metafile's palette is recorded and deleted again: nothing
// is left, and the recording plays.
TEST_F(PlayMetaFileTest, APalettePlayedIntoARecordingContextIsNotLeft) {
    const COLORREF red = RGB(255, 0, 0);
    // The palette has version 0x300 and one entry whose bytes are red 0xFF, green 0, blue 0 and
    // flags 0. It takes slot 0, so the brush is slot 1 and the header declares two objects.
    HMETAFILE hmf =
        memory_metafile(metafile_bytes({{META_CREATEPALETTE, {0x300, 1, 0x00FF, 0x0000}},
                                        {META_SELECTPALETTE, {0}},
                                        {META_REALIZEPALETTE, {}},
                                        {META_CREATEBRUSHINDIRECT, {BS_SOLID, lo(red), hi(red), 0}},
                                        {META_SELECTOBJECT, {1}},
                                        {META_RECTANGLE, {20, 20, 0, 0}}},
                                       2));
    HDC recording = CreateMetaFile(nullptr);
    EXPECT_EQ(PlayMetaFile(recording, hmf), TRUE);
    HMETAFILE recorded = CloseMetaFile(recording);
    // Counted right after the recording is closed, while both metafiles still exist, so the
    // palette has to be gone through playing and closing and not through a later delete.
    EXPECT_EQ(count_live_objects(session, HandleKind::Palette), 0u);
    Canvas direct, played;
    EXPECT_EQ(PlayMetaFile(direct.dc, hmf), TRUE);
    EXPECT_EQ(PlayMetaFile(played.dc, recorded), TRUE);
    EXPECT_EQ(played.pixels(), direct.pixels());
    EXPECT_EQ(played.at(10, 10), red);
    DeleteMetaFile(recorded);
    DeleteMetaFile(hmf);
}

// State the callback reaches through its LPARAM. The count starts at 0 and only grows, so the
// default stop_after of -1 never matches; a value n lets n records play and stops at the next one.
struct Enumeration {
    int records = 0;
    int stop_after = -1;
};

// Returning 0 ends the enumeration, and the check comes before the record is counted or played.
// The record that triggers the stop therefore leaves no trace in the count.
short play_each(HDC hdc, HANDLETABLE* table, METARECORD* record, short objects, LPARAM data) {
    auto* e = reinterpret_cast<Enumeration*>(data);
    if (e->records == e->stop_after)
        return 0;
    ++e->records;
    PlayMetaFileRecord(hdc, table, record, static_cast<UINT>(objects));
    return 1;
}

// Enumerating the records and playing each draws what PlayMetaFile draws; the objects the
// records made go when the enumeration ends, also when the callback stops it.
TEST_F(PlayMetaFileTest, EnumeratedRecordsPlayedOneByOneDrawTheSame) {
    for (const PlayCase& c : play_cases()) {
        SCOPED_TRACE(c.name);
        HMETAFILE hmf = memory_metafile(c.metafile);
        Canvas whole, each, stopped;
        EXPECT_EQ(PlayMetaFile(whole.dc, hmf), TRUE);
        Enumeration all;
        EXPECT_EQ(EnumMetaFile(each.dc, hmf, &play_each, reinterpret_cast<LPARAM>(&all)), TRUE);
        EXPECT_EQ(each.pixels(), whole.pixels());
        EXPECT_GT(all.records, 0);
        Enumeration some;
        // Stopping one short of the full count makes the callback refuse the very last record, so
        // every object the case creates may already exist at that moment. The FALSE result is the
        // callback's own 0 passed on.
        some.stop_after = all.records - 1;
        EXPECT_EQ(EnumMetaFile(stopped.dc, hmf, &play_each, reinterpret_cast<LPARAM>(&some)),
                  FALSE);
        EXPECT_EQ(some.records, all.records - 1);
        DeleteMetaFile(hmf);
    }
}

// The header declares one object, so the second, black brush needs the slot that the delete record
// gave up. The rectangle must still come out blue: the deleted brush stays selected and usable
// until playing ends, and reusing its slot must not replace it.
TEST_F(PlayMetaFileTest, AnObjectDeletedWhileSelectedGoesAtTheEnd) {
    const COLORREF blue = RGB(0, 0, 255);
    HMETAFILE hmf = memory_metafile(
        metafile_bytes({{META_CREATEBRUSHINDIRECT, {BS_SOLID, lo(blue), hi(blue), 0}},
                        {META_SELECTOBJECT, {0}},
                        {META_DELETEOBJECT, {0}},
                        {META_CREATEBRUSHINDIRECT, {BS_SOLID, 0, 0, 0}},
                        {META_RECTANGLE, {20, 20, 0, 0}}},
                       1));
    Canvas canvas;
    EXPECT_EQ(PlayMetaFile(canvas.dc, hmf), TRUE);
    EXPECT_EQ(canvas.at(10, 10), blue);
    DeleteMetaFile(hmf);
}

TEST_F(PlayMetaFileTest, BadHandlesAreRefused) {
    Canvas canvas;
    HMETAFILE hmf = memory_metafile(metafile_bytes({{META_RECTANGLE, {20, 20, 0, 0}}}));
    EXPECT_EQ(PlayMetaFile(canvas.dc, 0), FALSE);
    EXPECT_EQ(PlayMetaFile(0, hmf), FALSE);
    // A live handle of the wrong kind, here a bitmap, is refused like a zero one. The last call
    // below covers a handle that was valid and has since been deleted.
    EXPECT_EQ(PlayMetaFile(canvas.dc, canvas.bitmap), FALSE);
    DeleteMetaFile(hmf);
    EXPECT_EQ(PlayMetaFile(canvas.dc, hmf), FALSE);
}

// Every file of the folder is read with GetMetaFile (so the metafile's bytes are exactly the
// file's) and played: "refused_" files are not taken, "partial_" ones draw their first rectangle
// and stop with FALSE, "plays_" ones play to their end.
TEST_F(PlayMetaFileTest, MalformedMetafilesAreRefusedOrPlayedPartly) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(W16_SOURCE_DIR) / "tests/platform/gdi/metafiles")) {
        ++files;
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        // Each file is stored as hex text and written as bytes over the same TEST.WMF, which put
        // truncates, so nothing of a longer predecessor remains.
        put("TEST.WMF", test::read_hex_file(entry.path()));
        HMETAFILE hmf = GetMetaFile("C:\\TEST.WMF");
        if (name.rfind("refused_", 0) == 0) {
            EXPECT_EQ(hmf, 0);
            continue;
        }
        ASSERT_NE(hmf, 0);
        Canvas canvas;
        BOOL played = PlayMetaFile(canvas.dc, hmf);
        // Only the "plays_" prefix expects TRUE; a file with any other name that is not refused
        // counts as a partial one.
        EXPECT_EQ(played, name.rfind("plays_", 0) == 0 ? TRUE : FALSE);
        EXPECT_EQ(canvas.at(2, 2), RGB(0, 0, 0)) << "the rectangle before the fault";
        EXPECT_EQ(canvas.at(5, 5), RGB(255, 255, 255));
        DeleteMetaFile(hmf);
    }
    // Keeps the test from passing on an empty or thinned-out folder, where the loop would check
    // little or nothing.
    EXPECT_GE(files, 20);
}

// The fuzz target's seeds and its folder of malformed inputs (the malformed fixtures above as
// bytes, and every input a run found a fault with), played as the target plays them: onto a
// bitmap and into a recording context whose recording plays in turn, from a buffer of exactly
// the file's size, leaving no object behind.
TEST_F(PlayMetaFileTest, FuzzSeedsAndMalformedInputsPlayWithoutLeavingAnything) {
    const std::filesystem::path source(W16_SOURCE_DIR);
    int files = 0;
    for (const char* folder : {"fuzz/seeds/metafile", "tests/platform/gdi/metafile_malformed"}) {
        // A folder that does not exist is skipped, and the minimum count at the end then decides
        // whether enough inputs were played.
        if (!std::filesystem::exists(source / folder))
            continue;
        for (const auto& entry : std::filesystem::directory_iterator(source / folder)) {
            SCOPED_TRACE(entry.path().filename().string());
            ++files;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
            // The player wants the metafile without the 22-byte placeable header, so that is
            // stepped over when its key is present. Testing the size first keeps both the key's
            // read and the subtraction below within the bytes, even for an empty file.
            size_t skip = bytes.size() >= 22 && read_dword(bytes.data()) == kPlaceableKey ? 22 : 0;
            // A vector may own more memory than its size, which could hide a read past the end.
            // This allocation has exactly the size of the input, so a memory checker can notice
            // such a read.
            auto exact = std::make_unique<uint8_t[]>(bytes.size() - skip);
            std::memcpy(exact.get(), bytes.data() + skip, bytes.size() - skip);
            std::span<const uint8_t> metafile(exact.get(), bytes.size() - skip);
            Canvas canvas;
            {
                // The result is ignored because these inputs may fail or succeed; what counts is
                // what is left behind. The inner scope ends the player before objects are counted.
                MetaFilePlayer player(canvas.dc);
                (void)player.play(metafile);
            }
            HDC recording = CreateMetaFile(nullptr);
            {
                MetaFilePlayer player(recording);
                (void)player.play(metafile);
            }
            HMETAFILE recorded = CloseMetaFile(recording);
            ASSERT_NE(recorded, 0);
            // However early the input stopped, the recording made from it has to be a complete
            // metafile that plays to its end.
            EXPECT_EQ(PlayMetaFile(canvas.dc, recorded), TRUE);
            DeleteMetaFile(recorded);
            // Bitmaps are left out of the count because the canvas still holds its own.
            for (HandleKind kind : {HandleKind::Pen, HandleKind::Brush, HandleKind::Font,
                                    HandleKind::Palette, HandleKind::Region})
                ASSERT_EQ(count_live_objects(session, kind), 0u) << to_string(kind);
        }
    }
    EXPECT_GE(files, 25);
}

// Seeded damage to real metafiles (bytes overwritten, sizes made small or huge, the end cut
// off), each played from a buffer of exactly its size: nothing is read past it and every object
// the records made is gone afterwards.
TEST_F(PlayMetaFileTest, DamagedMetafilesStayInsideTheirBytes) {
    // The fixed seed gives the same damage on every run, so a failure repeats under the case and
    // round named in its message.
    std::mt19937 random(1234);
    Canvas canvas;
    for (const PlayCase& c : play_cases()) {
        for (int round = 0; round < 150; ++round) {
            std::vector<uint8_t> bytes = c.metafile;
            int changes = 1 + static_cast<int>(random() % 4);
            // One to four bytes change per round: to any value, to 0 to 3, or to 0xFF. In a
            // record's size field a small value can fall below the three words every record needs,
            // and 0xFF can point far beyond the end.
            for (int i = 0; i < changes; ++i) {
                size_t at = random() % bytes.size();
                switch (random() % 3) {
                case 0:
                    bytes[at] = static_cast<uint8_t>(random());
                    break;
                case 1:
                    bytes[at] = static_cast<uint8_t>(random() % 4);
                    break;
                default:
                    bytes[at] = 0xFF;
                    break;
                }
            }
            // About one round in four is also cut to a random shorter length, which can be zero.
            if (random() % 4 == 0)
                bytes.resize(random() % bytes.size());
            auto exact = std::make_unique<uint8_t[]>(bytes.size());
            std::memcpy(exact.get(), bytes.data(), bytes.size());
            // One canvas serves every round, and damaged records may change its mapping, clipping
            // or colours. Saving before and restoring after keeps one round's state out of the
            // next.
            SaveDC(canvas.dc);
            {
                MetaFilePlayer player(canvas.dc);
                (void)player.play(std::span<const uint8_t>(exact.get(), bytes.size()));
            }
            RestoreDC(canvas.dc, -1);
            for (HandleKind kind :
                 {HandleKind::Pen, HandleKind::Brush, HandleKind::Font, HandleKind::Palette})
                ASSERT_EQ(count_live_objects(session, kind), 0u) << c.name << " round " << round;
        }
    }
}

} // namespace
} // namespace w16::gdi::testing
