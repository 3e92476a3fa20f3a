// GDI's API: device-dependent bitmaps.
#include <cstring>

#include "gdi/device_context.h"
#include "gdi/gdi_api_support.h"
#include "gdi/gdi_object.h"
#include "gdi/stock_objects.h"
#include "kernel/session.h"
#include "w16/api_gdi.h"

using namespace w16;
using namespace w16::gdi;
using namespace w16::gdi::api;

namespace {

// The device formats by planes and bits per plane.
std::optional<PixelFormat> format_of(UINT planes, UINT bits) {
    if (planes == 1 && bits == 1)
        return PixelFormat::Mono1;
    if (planes == 4 && bits == 1)
        return PixelFormat::Planar4;
    if (planes == 1 && bits == 8)
        return PixelFormat::Index8;
    if (planes == 1 && bits == 16)
        return PixelFormat::Rgb16;
    if (planes == 1 && bits == 24)
        return PixelFormat::Rgb24;
    return std::nullopt;
}

// Bitmaps are refused beyond 256 MB of pixels, a size no device of the system needs.
constexpr uint64_t kMaxBitmapBytes = 256u << 20;

HBITMAP make_bitmap(int width, int height, PixelFormat format) {
    Session* session = Session::current();
    if (!session || width < 0 || height < 0)
        return 0;
    // A bitmap without pixels is the stock 1x1 monochrome bitmap, which every memory context
    // starts with and DeleteObject leaves alone, so a capture of an empty rectangle still has a
    // bitmap to select and free.
    if (width == 0 || height == 0)
        return StockObjects::of(*session).default_bitmap();
    uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
                     static_cast<uint64_t>(bits_per_pixel(format) + 7) / 8;
    if (bytes > kMaxBitmapBytes)
        return 0;
    return add_gdi_object(*session, std::make_unique<BitmapObject>(width, height, format));
}

} // namespace

HBITMAP CreateBitmap(short width, short height, UINT planes, UINT bits, const void* data) {
    std::optional<PixelFormat> format = format_of(planes, bits);
    if (!format)
        return 0;
    HBITMAP h = make_bitmap(width, height, *format);
    if (h && data) {
        auto* bm = object_of<BitmapObject>(h);
        (void)bm->set_bits(bm->api_bits_size(), static_cast<const uint8_t*>(data));
    }
    return h;
}

HBITMAP CreateBitmapIndirect(const BITMAP* bitmap) {
    if (!bitmap)
        return 0;
    // bmBits is a 32-bit slot that no host pointer fits in: the bitmap starts blank.
    return CreateBitmap(bitmap->bmWidth, bitmap->bmHeight, bitmap->bmPlanes, bitmap->bmBitsPixel,
                        nullptr);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, short width, short height) {
    DeviceContext* dc = dc_of(hdc);
    if (!dc)
        return 0;
    // A memory context makes bitmaps of its selected bitmap's format: the default 1x1
    // monochrome bitmap gives monochrome ones.
    return make_bitmap(width, height, dc->format());
}

// Memory is never so short that a bitmap would be discarded, so a discardable bitmap is an
// ordinary one.
HBITMAP CreateDiscardableBitmap(HDC hdc, short width, short height) {
    return CreateCompatibleBitmap(hdc, width, height);
}

LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits) {
    auto* bm = object_of<BitmapObject>(bitmap);
    if (!bm || count <= 0 || !bits)
        return 0;
    return static_cast<LONG>(bm->get_bits(static_cast<size_t>(count), static_cast<uint8_t*>(bits)));
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits) {
    auto* bm = object_of<BitmapObject>(bitmap);
    if (!bm || count == 0 || !bits)
        return 0;
    return static_cast<LONG>(bm->set_bits(count, static_cast<const uint8_t*>(bits)));
}

DWORD SetBitmapDimension(HBITMAP bitmap, short x, short y) {
    auto* bm = object_of<BitmapObject>(bitmap);
    if (!bm)
        return 0;
    DWORD old = pack_point(bm->dimension());
    bm->set_dimension({x, y});
    return old;
}

DWORD GetBitmapDimension(HBITMAP bitmap) {
    auto* bm = object_of<BitmapObject>(bitmap);
    return bm ? pack_point(bm->dimension()) : 0;
}
