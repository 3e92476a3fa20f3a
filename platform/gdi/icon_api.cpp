/*
 * The exported entry points for making, destroying and drawing icons and cursors. Each works on
 * the current session and fails with 0 or FALSE when there is none. Creation turns the caller's
 * bits into an IconImage and adds it to the handle table; the other calls look the handle up
 * there.
 */
#include "w16/api_dib.h"

#include <memory>

#include "gdi/device_context.h"
#include "gdi/icon.h"
#include "kernel/session.h"

using namespace w16;
using namespace w16::gdi;

W16_API HICON CreateIcon(HINSTANCE instance, short width, short height, BYTE planes,
                         BYTE bits_pixel, LPCVOID and_bits, LPCVOID xor_bits) {
    Session* session = Session::current();
    if (!session)
        return 0;
    Result<IconImage> image = IconImage::from_device_bits(*session, width, height, planes,
                                                          bits_pixel, and_bits, xor_bits, {0, 0});
    if (!image)
        return 0;
    // The instance becomes the owner, which lets destroy_icons_of remove the icon along with it.
    return session->handles().add(
        std::make_unique<IconObject>(IconKind::Icon, std::move(*image), false, instance));
}

W16_API HCURSOR CreateCursor(HINSTANCE instance, short x_hot, short y_hot, short width,
                             short height, LPCVOID and_bits, LPCVOID xor_bits) {
    Session* session = Session::current();
    if (!session)
        return 0;
    // Cursors are one plane of one bit, so AND 1 with XOR 1 inverts the screen. The hot spot is
    // clamped into the image by from_device_bits.
    Result<IconImage> image = IconImage::from_device_bits(*session, width, height, 1, 1, and_bits,
                                                          xor_bits, {x_hot, y_hot});
    if (!image)
        return 0;
    return session->handles().add(
        std::make_unique<IconObject>(IconKind::Cursor, std::move(*image), false, instance));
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
    // This lookup accepts cursor handles as well as icon handles.
    const IconImage* image = find_icon_image(*session, icon);
    if (!dc || !image)
        return FALSE;
    // The position goes through the DC's conversion to a surface point, but the image keeps its
    // size in pixels.
    return image->draw(*dc, dc->to_surface({x, y}));
}
