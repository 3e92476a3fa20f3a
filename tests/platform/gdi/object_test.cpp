// GDI objects and device contexts through the API: bitmaps in every device format and their
// bits, GetObject layouts, selection rules, deletion rules, stock objects, handle checks,
// device capabilities of each driver, and the printer context factory.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "gdi/device_context.h"
#include "gdi/gdi_object.h"
#include "platform/gdi/gdi_session.h"
#include "w16/api_gdi.h"

namespace w16::gdi {
namespace {

using testing::GdiSession;

// These structures must be packed as in Win16, because programs pass them by address and GetObject
// reports their size. With natural alignment BITMAP would grow from 14 to 16 bytes, and LOGPEN and
// LOGBRUSH to 12.
static_assert(sizeof(BITMAP) == 14);
static_assert(sizeof(LOGPEN) == 10);
static_assert(sizeof(LOGBRUSH) == 8);
static_assert(sizeof(PALETTEENTRY) == 4);

// Checks the planar layout twice: through the BITMAP fields, then by setting two pixels on the
// surface and finding their bits in what GetBitmapBits returns.
TEST(Bitmaps, VgaCompatibleBitmapIsFourPlanesOfOneBit) {
    GdiSession s(DisplayKind::Vga);
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HBITMAP bm = CreateCompatibleBitmap(dc, 21, 3);
    ASSERT_NE(bm, 0);
    BITMAP info;
    // Filling with 0xAB first means a field GetObject leaves alone cannot pass for the zeros
    // expected in bmType and bmBits.
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(GetObject(bm, 14, &info), 14);
    EXPECT_EQ(info.bmType, 0);
    EXPECT_EQ(info.bmWidth, 21);
    EXPECT_EQ(info.bmHeight, 3);
    EXPECT_EQ(info.bmWidthBytes, 4); // 21 bits of one plane, padded to 16-bit words
    EXPECT_EQ(info.bmPlanes, 4);
    EXPECT_EQ(info.bmBitsPixel, 1);
    EXPECT_EQ(+info.bmBits, 0u);           // copied out: the packed field is unaligned
    EXPECT_EQ(GetObject(bm, 6, &info), 6); // a short buffer takes what fits

    // The bits: each row holds plane 0, then planes 1, 2 and 3; plane p is bit p of the index.
    auto* object = s.session().handles().find_as<BitmapObject>(bm);
    object->surface().set(0, 0, 5);  // planes 0 and 2
    object->surface().set(9, 1, 10); // planes 1 and 3
    // 4 bytes per plane row, 4 planes, 3 rows make 48. The 0xEE fill shows that zero bytes,
    // padding included, were really written.
    std::vector<uint8_t> bits(4 * 4 * 3, 0xEE);
    EXPECT_EQ(GetBitmapBits(bm, static_cast<LONG>(bits.size()), bits.data()), 48);
    // The leftmost pixel is the top bit of its byte. Row 0 has its planes at bytes 0, 4, 8 and 12,
    // so index 5 (binary 0101) sets 0x80 at 0 and 8.
    EXPECT_EQ(bits[0], 0x80);
    EXPECT_EQ(bits[4], 0x00);
    EXPECT_EQ(bits[8], 0x80);
    EXPECT_EQ(bits[12], 0x00);
    // Row 1 starts at byte 16. Pixel 9 is in the second byte of a plane row, one bit from the
    // left: 0x80 >> 1 = 0x40. Index 10 (binary 1010) puts it in plane 1 at +4 and plane 3 at +12.
    EXPECT_EQ(bits[16 + 4 + 1], 0x40);
    EXPECT_EQ(bits[16 + 12 + 1], 0x40);
    EXPECT_EQ(bits[16 + 0 + 1], 0x00);
    EXPECT_EQ(bits[3], 0x00); // padding is zero
    DeleteObject(bm);
    DeleteDC(dc);
}

// Random bytes go in through CreateBitmap and come out through GetBitmapBits; a mask computed for
// each byte says which bits must survive the trip.
TEST(Bitmaps, BitsRoundTripInEveryDeviceFormat) {
    GdiSession s;
    struct Format {
        UINT planes, bits;
        short width_bytes;
    } formats[] = {{1, 1, 4}, {4, 1, 4}, {1, 8, 18}, {1, 16, 34}, {1, 24, 52}};
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(99);
    for (const Format& f : formats) {
        const short w = 17, h = 3;
        // One scan line across its planes: 4 * 4 = 16 bytes for the planar format.
        size_t row = static_cast<size_t>(f.width_bytes) * f.planes;
        std::vector<uint8_t> in(row * h);
        for (uint8_t& b : in)
            b = static_cast<uint8_t>(rng());
        HBITMAP bm = CreateBitmap(w, h, f.planes, f.bits, in.data());
        ASSERT_NE(bm, 0) << f.planes << "x" << f.bits;
        BITMAP info;
        GetObject(bm, sizeof info, &info);
        EXPECT_EQ(info.bmWidthBytes, f.width_bytes);
        std::vector<uint8_t> out(in.size());
        EXPECT_EQ(GetBitmapBits(bm, static_cast<LONG>(out.size()), out.data()),
                  static_cast<LONG>(out.size()));
        // What comes back is what went in, but for the bits no pixel holds: the padding past
        // the last pixel of each row and the top bit of each 5-5-5 pixel.
        for (size_t i = 0; i < in.size(); ++i) {
            // Reduces the index to a byte within its scan line, then within its plane row, because
            // each plane has padding of its own.
            size_t in_row = i % row;
            size_t plane_byte = in_row % static_cast<size_t>(f.width_bytes);
            size_t used_bits = static_cast<size_t>(w) * (f.planes == 4 ? 1 : f.bits);
            uint8_t mask = 0xFF;
            // For 17 pixels of one bit, bytes 0 and 1 count in full, byte 2 keeps 0xFF << (16 + 8
            // - 17) = 0x80, the single bit of pixel 16, and byte 3 is padding with mask 0.
            if (plane_byte * 8 >= used_bits)
                mask = 0;
            else if (plane_byte * 8 + 8 > used_bits)
                mask = static_cast<uint8_t>(0xFF << (plane_byte * 8 + 8 - used_bits));
            // Pixels are stored low byte first, so the odd byte holds the unused top bit.
            if (f.bits == 16 && plane_byte % 2 == 1)
                mask &= 0x7F;
            ASSERT_EQ(out[i], in[i] & mask) << f.planes << "x" << f.bits << " byte " << i;
        }
        // A partial write changes only the bytes it gives.
        std::vector<uint8_t> zero(row + 1, 0);
        EXPECT_EQ(SetBitmapBits(bm, static_cast<DWORD>(zero.size()), zero.data()),
                  static_cast<LONG>(zero.size()));
        std::vector<uint8_t> again(in.size());
        GetBitmapBits(bm, static_cast<LONG>(again.size()), again.data());
        EXPECT_EQ(again[row], 0);
        // Compares with out rather than in, since the bits no pixel holds were already cleared
        // when out was read.
        EXPECT_EQ(std::memcmp(again.data() + row + 1, out.data() + row + 1, out.size() - row - 1),
                  0);
        DeleteObject(bm);
    }
    EXPECT_EQ(CreateBitmap(4, 4, 1, 4, nullptr), 0); // no device has that format
    EXPECT_EQ(CreateBitmap(4, 4, 3, 8, nullptr), 0);
    EXPECT_EQ(CreateBitmap(4, -4, 1, 1, nullptr), 0);
    EXPECT_EQ(CreateBitmap(32767, 32767, 1, 24, nullptr), 0); // 3 GB: more than memory holds
    // -32768 has no positive counterpart in 16 bits, so it must be refused as negative and not
    // have its sign dropped.
    EXPECT_EQ(CreateBitmap(-32768, 1, 1, 1, nullptr), 0);
}

// A bitmap takes its format from what the context draws on: the device format for a screen
// context, and for a memory context the format of the bitmap selected in it.
TEST(Bitmaps, CompatibleBitmapsTakeTheFormatOfTheContext) {
    for (DisplayKind kind : {DisplayKind::Vga, DisplayKind::Svga, DisplayKind::HiColor}) {
        GdiSession s(kind);
        HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP screen_like = CreateCompatibleBitmap(dc, 8, 8);
        HBITMAP mono = CreateCompatibleBitmap(mem, 8, 8); // the memory DC holds the 1x1 mono
        BITMAP a, b;
        GetObject(screen_like, 14, &a);
        GetObject(mono, 14, &b);
        // Planes times bits gives the depth whichever way it is split: 4 * 1 for VGA, 1 * 8 for
        // SVGA, 1 * 16 for HiColor.
        EXPECT_EQ(a.bmPlanes * a.bmBitsPixel,
                  GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL));
        EXPECT_EQ(b.bmPlanes, 1);
        EXPECT_EQ(b.bmBitsPixel, 1);
        // With the screen-like bitmap selected, the memory DC makes screen-like bitmaps.
        HGDIOBJ old = SelectObject(mem, screen_like);
        HBITMAP another = CreateDiscardableBitmap(mem, 4, 4);
        BITMAP c;
        GetObject(another, 14, &c);
        EXPECT_EQ(c.bmBitsPixel, a.bmBitsPixel);
        EXPECT_EQ(CreateCompatibleBitmap(dc, -3, 5), 0);
        EXPECT_EQ(CreateCompatibleBitmap(dc, 32767, 32767), 0);
        // The stock bitmap goes back first, because DeleteObject refuses a bitmap that is still
        // selected.
        SelectObject(mem, old);
        DeleteObject(another);
        DeleteObject(screen_like);
        DeleteObject(mono);
        DeleteDC(mem);
        DeleteDC(dc);
    }
}

// A bitmap of no pixels is the stock 1x1 monochrome bitmap a memory context starts with, from
// every call that makes bitmaps; deleting it changes nothing and it stays usable.
TEST(Bitmaps, ZeroSizesGiveTheStockMonochromeBitmap) {
    GdiSession s;
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HDC mem = CreateCompatibleDC(dc);
    // Selecting a bitmap is how the test gets the stock handle: SelectObject returns the one it
    // replaces.
    HBITMAP own = CreateBitmap(1, 1, 1, 1, nullptr);
    const HBITMAP stock = static_cast<HBITMAP>(SelectObject(mem, own));
    ASSERT_NE(stock, 0);
    struct Case {
        const char* what;
        HBITMAP made;
    } cases[] = {
        {"CreateCompatibleBitmap 0x0", CreateCompatibleBitmap(dc, 0, 0)},
        {"CreateCompatibleBitmap 0x5", CreateCompatibleBitmap(dc, 0, 5)},
        {"CreateBitmap 0x1", CreateBitmap(0, 1, 1, 1, nullptr)},
        {"CreateBitmap 8x0 of 8 bits", CreateBitmap(8, 0, 1, 8, nullptr)},
        {"CreateDiscardableBitmap 0x0", CreateDiscardableBitmap(dc, 0, 0)},
    };
    // The bitmaps were made before this loop, so from the second case on the shared handle has
    // already been through DeleteObject, and GetObject must still describe it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.made, stock);
        EXPECT_TRUE(DeleteObject(c.made));
        BITMAP bm{};
        ASSERT_EQ(GetObject(c.made, sizeof bm, &bm), static_cast<short>(sizeof bm));
        EXPECT_EQ(bm.bmWidth, 1);
        EXPECT_EQ(bm.bmHeight, 1);
        EXPECT_EQ(bm.bmPlanes * bm.bmBitsPixel, 1);
    }
    // A format no device has is refused before the size is looked at.
    EXPECT_EQ(CreateBitmap(0, 0, 3, 8, nullptr), 0);
    // Takes own out of the context so that it can be deleted.
    SelectObject(mem, stock);
    DeleteObject(own);
    DeleteDC(mem);
    DeleteDC(dc);
}

// A bitmap is tied to the context that holds it, while a pen goes into a display context; both
// refuse deletion while selected and can be deleted once released.
TEST(Objects, SelectionRulesAndDeletionOfSelectedObjects) {
    GdiSession s;
    HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HDC mem1 = CreateCompatibleDC(display);
    HDC mem2 = CreateCompatibleDC(display);
    HBITMAP bm = CreateCompatibleBitmap(display, 4, 4);
    HPEN pen = CreatePen(PS_DASH, 3, RGB(1, 2, 3));

    EXPECT_EQ(SelectObject(display, bm), 0); // only memory contexts take bitmaps
    HGDIOBJ old1 = SelectObject(mem1, bm);
    EXPECT_NE(old1, 0);
    EXPECT_EQ(SelectObject(mem2, bm), 0); // a bitmap lives in one context at a time
    EXPECT_FALSE(DeleteObject(bm));       // and is not deleted while it is there
    HBITMAP rgb = CreateBitmap(4, 4, 1, 24, nullptr);
    EXPECT_EQ(SelectObject(mem2, rgb), 0); // nor goes where the device has no such format

    HGDIOBJ old_pen = SelectObject(display, pen);
    EXPECT_EQ(old_pen, GetStockObject(BLACK_PEN));
    // Putting the old pen back returns the pen it replaces, which proves that the first selection
    // took effect.
    EXPECT_EQ(SelectObject(display, old_pen), pen);
    SelectObject(display, pen);
    EXPECT_FALSE(DeleteObject(pen));
    DeleteDC(display); // deleting the context releases its selections
    EXPECT_TRUE(DeleteObject(pen));

    // By now the display context is gone, yet the memory contexts made from it still work.
    EXPECT_EQ(SelectObject(mem1, old1), bm);
    EXPECT_NE(SelectObject(mem2, bm), 0); // free again
    // old1 came from mem1 and is selected there again, yet it also replaces bm here: the stock
    // bitmap is not bound to one context. If this selection failed, bm would stay in mem2 and its
    // deletion below would be refused.
    SelectObject(mem2, old1);
    EXPECT_TRUE(DeleteObject(bm));
    EXPECT_TRUE(DeleteObject(rgb));
    DeleteDC(mem1);
    DeleteDC(mem2);
}

// Saved states refer to objects without protecting them. The first half restores a brush that
// still exists, the second one that was deleted after the save.
TEST(Objects, SaveDcRestoresSelectionsAndFallsBackForDeletedOnes) {
    GdiSession s;
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(dc, red);
    short saved = SaveDC(dc);
    SelectObject(dc, blue);
    EXPECT_TRUE(RestoreDC(dc, saved));
    // Doubles as setup: it checks the restored brush and leaves blue selected for the next save.
    EXPECT_EQ(SelectObject(dc, blue), red); // red came back
    SaveDC(dc);
    // Moves the context itself off blue; while blue was the current brush, deleting it would be
    // refused.
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(DeleteObject(blue)); // only a saved state refers to it
    // -1 names the most recently saved state, so the number SaveDC returned is not needed.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(SelectObject(dc, red), GetStockObject(WHITE_BRUSH)); // the default instead
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
    DeleteDC(dc);
}

// Runs through the stock indices and just past both ends, then checks that the object count
// ignores stock brushes.
TEST(Objects, StockObjectsSurviveDeletionAndAreNotCounted) {
    GdiSession s;
    for (short i = 0; i <= 16; ++i) {
        HGDIOBJ h = GetStockObject(i);
        // Index 9 is a gap in the stock numbering, so it gives no handle although its neighbours
        // do.
        if (i == 9) {
            EXPECT_EQ(h, 0);
            continue;
        }
        ASSERT_NE(h, 0) << i;
        // Deletion reports success but does nothing: the index still gives the same handle, and
        // the handle is still valid.
        EXPECT_TRUE(DeleteObject(h));
        EXPECT_EQ(GetStockObject(i), h);
        EXPECT_TRUE(IsGDIObject(h));
    }
    EXPECT_EQ(GetStockObject(17), 0);
    EXPECT_EQ(GetStockObject(-1), 0);
    // Stock brushes exist at this point, so zero shows they are left out; the hatch brush made
    // next brings the count to 1.
    EXPECT_EQ(count_live_objects(s.session(), HandleKind::Brush), 0u);
    HBRUSH b = CreateHatchBrush(HS_CROSS, 0);
    EXPECT_EQ(count_live_objects(s.session(), HandleKind::Brush), 1u);
    DeleteObject(b);
}

// Reads objects back as the structures programs see, including values that were normalised when
// the object was made.
TEST(Objects, GetObjectGivesEachKindsStructure) {
    GdiSession s;
    HPEN pen = CreatePen(PS_DOT, -2, RGB(9, 8, 7));
    LOGPEN lp;
    EXPECT_EQ(GetObject(pen, sizeof lp, &lp), 10);
    EXPECT_EQ(lp.lopnStyle, PS_DOT);
    // The pen was made with width -2; its magnitude is what is kept.
    EXPECT_EQ(lp.lopnWidth.x, 2);
    EXPECT_EQ(+lp.lopnColor, RGB(9, 8, 7));
    HBRUSH hatch = CreateHatchBrush(HS_BDIAGONAL, RGB(1, 1, 1));
    LOGBRUSH lb;
    EXPECT_EQ(GetObject(hatch, sizeof lb, &lb), 8);
    EXPECT_EQ(lb.lbStyle, BS_HATCHED);
    EXPECT_EQ(lb.lbHatch, HS_BDIAGONAL);
    LOGBRUSH in = {BS_SOLID, RGB(4, 5, 6), 0};
    HBRUSH solid = CreateBrushIndirect(&in);
    GetObject(solid, sizeof lb, &lb);
    EXPECT_EQ(+lb.lbColor, RGB(4, 5, 6));
    // 50 bytes are a whole Win16 LOGFONT: 18 bytes of numeric fields (five words and eight bytes),
    // then a 32-byte face name. That is why the name is read at offset 18.
    uint8_t logfont[50];
    EXPECT_EQ(GetObject(GetStockObject(SYSTEM_FONT), 50, logfont), 50);
    EXPECT_STREQ(reinterpret_cast<char*>(logfont + 18), "System");
    int16_t height;
    // Copied out because a byte array need not be aligned for a 16-bit read.
    std::memcpy(&height, logfont, 2);
    EXPECT_EQ(height, 16);
    // Pen styles run from 0 to 6 and hatch styles from 0 to 5, so both values are one past the
    // end.
    EXPECT_EQ(CreatePen(7, 1, 0), 0);
    EXPECT_EQ(CreateHatchBrush(6, 0), 0);
    DeleteObject(pen);
    DeleteObject(hatch);
    DeleteObject(solid);
}

// Passes handles of the wrong kind and handles already deleted; the calls must answer with their
// failure value and leave the objects as they were.
TEST(Objects, WrongKindAndStaleHandlesAreRefused) {
    GdiSession s;
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    HRGN rgn = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(SelectObject(dc, dc), 0);
    EXPECT_EQ(SelectObject(pen, pen), 0);
    EXPECT_EQ(SelectObject(dc, GetStockObject(DEFAULT_PALETTE)), 0); // palettes need SelectPalette
    EXPECT_EQ(GetObject(dc, 14, nullptr), 0);
    // A context goes away through DeleteDC alone. That DeleteDC(dc) succeeds further down shows
    // that this refusal did no harm.
    EXPECT_FALSE(DeleteObject(dc));
    EXPECT_FALSE(DeleteDC(pen));
    EXPECT_FALSE(IsGDIObject(dc));
    // The result is a number for the kind of object, not a plain TRUE: 1 for a pen, 6 for a
    // region.
    EXPECT_EQ(IsGDIObject(pen), 1);
    EXPECT_EQ(IsGDIObject(rgn), 6);
    EXPECT_EQ(GetDeviceCaps(pen, HORZRES), 0);
    EXPECT_EQ(SelectPalette(dc, pen, FALSE), 0);
    EXPECT_EQ(CreatePatternBrush(pen), 0);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen)); // stale
    EXPECT_EQ(SelectObject(dc, pen), 0);
    LOGPEN lp;
    EXPECT_EQ(GetObject(pen, sizeof lp, &lp), 0);
    EXPECT_FALSE(IsGDIObject(0));
    DeleteObject(rgn);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    // A colour setter cannot use 0 for failure, since 0 is black; it returns CLR_INVALID.
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
}

TEST(DeviceCaps, EachDisplayDriverReportsItsFormat) {
    struct Case {
        DisplayKind kind;
        // raster_palette is the expected RASTERCAPS value after masking with RC_PALETTE, so it is
        // either the flag itself or 0. A colour count of -1 stands for more colours than the
        // capability reports as a number.
        short bits, planes, colors, palette, raster_palette;
    } cases[] = {{DisplayKind::Vga, 1, 4, 16, 0, 0},
                 {DisplayKind::Svga, 8, 1, 20, 256, RC_PALETTE},
                 {DisplayKind::HiColor, 16, 1, -1, 0, 0}};
    for (const Case& c : cases) {
        GdiSession s(c.kind, 800, 600);
        // Lower case here, upper case in the other tests: the driver name is matched without
        // regard to case.
        HDC dc = CreateDC("display", nullptr, nullptr, nullptr);
        ASSERT_NE(dc, 0);
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 600);
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), c.bits);
        EXPECT_EQ(GetDeviceCaps(dc, PLANES), c.planes);
        EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), c.colors);
        EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), c.palette);
        EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, c.raster_palette);
        EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_BITBLT);
        EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHBLT);
        EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
        // 800 * 25.4 / 96 = 211.7, rounded to 212; cutting off the fraction would give 211.
        EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 212); // 800 pixels at 96 per inch, in mm
        // A memory context answers for the device it is compatible with.
        HDC mem = CreateCompatibleDC(dc);
        EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), c.bits);
        DeleteDC(mem);
        DeleteDC(dc);
    }
}

TEST(DeviceContexts, DisplayDriversByNameAndSizesInRange) {
    EXPECT_EQ(display_kind_from_name("VGA"), DisplayKind::Vga);
    EXPECT_EQ(display_kind_from_name("svga"), DisplayKind::Svga);
    EXPECT_EQ(display_kind_from_name("HiColor"), DisplayKind::HiColor);
    EXPECT_FALSE(display_kind_from_name("ega"));
    // A bare Session, not GdiSession, so that the display still has its default settings when they
    // are checked.
    Session session("/nonexistent");
    Display& display = session.component<Display>();
    EXPECT_EQ(display.kind(), DisplayKind::Svga); // the default: svga at 640x480
    EXPECT_EQ(display.width(), 640);
    // A width of 0 and a height of 4097 are out of range. Neither refusal uses up the
    // configuration: the valid call that follows still succeeds.
    EXPECT_FALSE(display.configure(DisplayKind::Vga, 0, 480).ok());
    EXPECT_FALSE(display.configure(DisplayKind::Vga, 640, 4097).ok());
    ASSERT_TRUE(display.configure(DisplayKind::Vga, 1024, 768).ok());
    EXPECT_EQ(display.surface().format(), PixelFormat::Planar4);
    EXPECT_EQ(display.surface().width(), 1024);
    // Four planes of one bit give 2^4 = 16 colours.
    EXPECT_EQ(display.colors().size(), 16u);
}

// Creating a context fixes the screen's configuration. Names other than DISPLAY fail until a
// factory is registered and then go through it, with their arguments passed on.
TEST(DeviceContexts, ScreenIsConfiguredOnceAndOtherDriversGoToTheFactory) {
    GdiSession s(DisplayKind::Svga, 320, 200);
    HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    EXPECT_FALSE(s.display().configure(DisplayKind::Vga, 640, 480).ok()); // in use
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 320);
    EXPECT_EQ(CreateDC("OFFLASER", "Office Laser", "LPT1:", nullptr), 0); // no factory yet
    EXPECT_EQ(CreateDC(nullptr, nullptr, nullptr, nullptr), 0);

    std::string seen;
    // The callback records its arguments in seen, so the test can check what CreateDC and CreateIC
    // pass; the kind is what tells the two apart.
    register_printer_dc_factory([&](Session& session, DcKind kind, const char* driver,
                                    const char* device, const char* output, const void*) {
        seen = std::string(driver) + "|" + device + "|" + output +
               (kind == DcKind::Info ? "|ic" : "|dc");
        DeviceCaps caps =
            DeviceCaps::printer(240, 300, 120, 72, PixelFormat::Mono1, DeviceCaps::Banding::Yes);
        // The factory makes the context and registers it with the session; the handle it returns
        // is the one the program gets.
        return add_device_context(session,
                                  std::make_unique<DeviceContext>(session, kind, caps, nullptr));
    });
    HDC printer = CreateDC("DOTMATRX", "Dot Matrix", "LPT3:", nullptr);
    ASSERT_NE(printer, 0);
    EXPECT_EQ(seen, "DOTMATRX|Dot Matrix|LPT3:|dc");
    EXPECT_EQ(GetDeviceCaps(printer, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_TRUE(GetDeviceCaps(printer, RASTERCAPS) & RC_BANDING);
    EXPECT_EQ(GetDeviceCaps(printer, LOGPIXELSY), 72);
    HDC ic = CreateIC("DOTMATRX", "Dot Matrix", "LPT3:", nullptr);
    EXPECT_EQ(seen, "DOTMATRX|Dot Matrix|LPT3:|ic");
    // A memory context compatible with the printer makes printer-format bitmaps.
    HDC mem = CreateCompatibleDC(printer);
    // 120 is the printer's horizontal resolution, where the screen reports 96, so the memory
    // context took its capabilities from the printer.
    EXPECT_EQ(GetDeviceCaps(mem, LOGPIXELSX), 120);
    // The factory holds seen by reference, so it is removed before seen goes out of scope.
    // Contexts it has already made do not need it and are deleted afterwards.
    register_printer_dc_factory(nullptr);
    DeleteDC(mem);
    DeleteDC(ic);
    DeleteDC(printer);
    DeleteDC(dc);
}

} // namespace
} // namespace w16::gdi
