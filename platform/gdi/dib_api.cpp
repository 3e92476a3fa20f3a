/*
 * Entry points that let 16-bit programs move device-independent bitmaps to and from bitmaps and
 * device contexts. A call turns its usage code into a DibUsage, resolves its handles through the
 * current session, passes plain objects to the matching function in w16::gdi, and narrows the scan
 * line count to short. Bad arguments or unknown handles give 0. The two calls that draw on a
 * device first ask whether the handle belongs to a metafile recorder, and if so record the call
 * instead of drawing.
 */
#include "w16/api_dib.h"

#include "gdi/metafile_recorder.h"
#include "gdi/device_context.h"
#include "gdi/dib_device.h"
#include "gdi/gdi_object.h"
#include "kernel/session.h"

using namespace w16;
using namespace w16::gdi;

namespace {

// Leaves out unset on failure, so callers test this last in a short-circuit chain and read the
// result only after it succeeds.
bool usage_of(UINT usage, DibUsage& out) {
    if (usage == DIB_RGB_COLORS)
        out = DibUsage::RgbColors;
    else if (usage == DIB_PAL_COLORS)
        out = DibUsage::PaletteIndices;
    else
        return false;
    return true;
}

} // namespace

W16_API short GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits,
                        BITMAPINFO* info, UINT usage) {
    Session* session = Session::current();
    DibUsage dib_usage;
    // A null bits pointer is accepted here, because get_dib_bits takes it as a question about size
    // and colour table.
    if (!session || !info || !usage_of(usage, dib_usage))
        return 0;
    DeviceContext* dc = find_device_context(*session, hdc);
    auto* object = session->handles().find_as<BitmapObject>(bitmap);
    if (!dc || !object)
        return 0;
    return static_cast<short>(get_dib_bits(*dc, *object, {start, lines}, bits, info, dib_usage));
}

W16_API short SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPCVOID bits,
                        const BITMAPINFO* info, UINT usage) {
    Session* session = Session::current();
    DibUsage dib_usage;
    if (!session || !info || !bits || !usage_of(usage, dib_usage))
        return 0;
    // A null hdc is allowed and reaches set_dib_bits as a null context, which then refuses
    // palette-index usage. A non-null handle that resolves to nothing fails the call.
    DeviceContext* dc = hdc ? find_device_context(*session, hdc) : nullptr;
    auto* object = session->handles().find_as<BitmapObject>(bitmap);
    if ((hdc && !dc) || !object)
        return 0;
    return static_cast<short>(
        set_dib_bits(dc, *session, *object, {start, lines}, bits, info, dib_usage));
}

W16_API short SetDIBitsToDevice(HDC hdc, short x, short y, short cx, short cy, short x_src,
                                short y_src, UINT start_scan, UINT scan_lines, LPCVOID bits,
                                const BITMAPINFO* info, UINT usage) {
    // This comes before the argument checks, so the recorder receives the raw usage code and
    // pointers unchecked.
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->set_dib_to_device(x, y, cx, cy, x_src, y_src, start_scan, scan_lines, bits, info,
                                     usage);
    Session* session = Session::current();
    DibUsage dib_usage;
    if (!session || !info || !bits || !usage_of(usage, dib_usage))
        return 0;
    DeviceContext* dc = find_device_context(*session, hdc);
    if (!dc)
        return 0;
    return static_cast<short>(set_dib_bits_to_device(
        *dc, {x, y, cx, cy, x_src, y_src}, {start_scan, scan_lines}, bits, info, dib_usage));
}

W16_API short StretchDIBits(HDC hdc, short x, short y, short cx, short cy, short x_src, short y_src,
                            short cx_src, short cy_src, LPCVOID bits, const BITMAPINFO* info,
                            UINT usage, DWORD rop) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->stretch_dib(x, y, cx, cy, x_src, y_src, cx_src, cy_src, bits, info, usage, rop);
    Session* session = Session::current();
    DibUsage dib_usage;
    if (!session || !info || !bits || !usage_of(usage, dib_usage))
        return 0;
    DeviceContext* dc = find_device_context(*session, hdc);
    if (!dc)
        return 0;
    // A pending fault becomes the return value and nothing is drawn.
    if (DcExtension* extension = dc->extension())
        if (std::optional<int> fault = extension->take_drawing_fault("StretchDIBits"))
            return static_cast<short>(*fault);
    return static_cast<short>(stretch_dib_bits(*dc, {x, y, cx, cy, x_src, y_src, cx_src, cy_src},
                                               bits, info, dib_usage, rop));
}

W16_API HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, LPCVOID bits,
                               const BITMAPINFO* info, UINT usage) {
    Session* session = Session::current();
    DibUsage dib_usage;
    // Neither bits nor info is tested, since create_dib_bitmap needs them only when init asks for
    // initial pixels.
    if (!session || !header || !usage_of(usage, dib_usage))
        return 0;
    DeviceContext* dc = find_device_context(*session, hdc);
    if (!dc)
        return 0;
    return create_dib_bitmap(*dc, header, init, bits, info, dib_usage);
}
