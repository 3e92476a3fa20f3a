#include "w16/api_dib.h"

#include <algorithm>
#include <memory>

#include "gdi/color.h"
#include "gdi/device_context.h"
#include "gdi/display.h"
#include "gdi/gdi_object.h"
#include "gdi/icon.h"
#include "kernel/session.h"

using namespace w16;
using namespace w16::gdi;

namespace {

constexpr int kMaxIconSize = 256;

// The device format of planes x bits per pixel as CreateBitmap names them.
bool format_of(int planes, int bits, PixelFormat& out) {
    if (planes == 1 && bits == 1)
        out = PixelFormat::Mono1;
    else if (planes == 4 && bits == 1)
        out = PixelFormat::Planar4;
    else if (planes == 1 && bits == 8)
        out = PixelFormat::Index8;
    else if (planes == 1 && bits == 16)
        out = PixelFormat::Rgb16;
    else if (planes == 1 && bits == 24)
        out = PixelFormat::Rgb24;
    else
        return false;
    return true;
}

// An image from device-dependent AND and XOR bits; nothing beyond the sizes they imply is read.
std::unique_ptr<IconImage> image_from_bits(Session& session, int width, int height, int planes,
                                           int bits, const void* and_bits, const void* xor_bits,
                                           Point hot) {
    PixelFormat format;
    if (!and_bits || !xor_bits || width <= 0 || height <= 0 || width > kMaxIconSize ||
        height > kMaxIconSize || !format_of(planes, bits, format))
        return nullptr;
    BitmapObject mask(width, height, PixelFormat::Mono1);
    mask.set_bits(mask.api_bits_size(), static_cast<const uint8_t*>(and_bits));
    BitmapObject image(width, height, format);
    image.set_bits(image.api_bits_size(), static_cast<const uint8_t*>(xor_bits));
    std::span<const Rgb> colours = session.component<Display>().colors_for(format);
    Surface colour(width, height, PixelFormat::Rgb24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            colour.set(x, y, rgb_to_888(pixel_to_rgb(format, colours, image.surface().get(x, y))));
    hot.x = std::clamp(hot.x, 0, width - 1);
    hot.y = std::clamp(hot.y, 0, height - 1);
    return std::make_unique<IconImage>(std::move(colour), std::move(mask.surface()), hot);
}

} // namespace

W16_API HICON CreateIcon(HINSTANCE, short width, short height, BYTE planes, BYTE bits_pixel,
                         LPCVOID and_bits, LPCVOID xor_bits) {
    Session* session = Session::current();
    if (!session)
        return 0;
    auto image =
        image_from_bits(*session, width, height, planes, bits_pixel, and_bits, xor_bits, {0, 0});
    if (!image)
        return 0;
    return session->handles().add(std::make_unique<IconObject>(std::move(*image)));
}

W16_API HCURSOR CreateCursor(HINSTANCE, short x_hot, short y_hot, short width, short height,
                             LPCVOID and_bits, LPCVOID xor_bits) {
    Session* session = Session::current();
    if (!session)
        return 0;
    auto image = image_from_bits(*session, width, height, 1, 1, and_bits, xor_bits, {x_hot, y_hot});
    if (!image)
        return 0;
    return session->handles().add(std::make_unique<CursorObject>(std::move(*image)));
}

W16_API BOOL DestroyIcon(HICON icon) {
    Session* session = Session::current();
    return session && destroy_icon(*session, icon, IconKind::Icon);
}

W16_API BOOL DestroyCursor(HCURSOR cursor) {
    Session* session = Session::current();
    return session && destroy_icon(*session, cursor, IconKind::Cursor);
}

W16_API BOOL DrawIcon(HDC hdc, short x, short y, HICON icon) {
    Session* session = Session::current();
    if (!session)
        return FALSE;
    DeviceContext* dc = find_device_context(*session, hdc);
    const IconImage* image = find_icon_image(*session, icon);
    if (!dc || !image)
        return FALSE;
    return image->draw(*dc, dc->to_surface({x, y}));
}
