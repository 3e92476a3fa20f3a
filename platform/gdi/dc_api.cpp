// GDI's API: device contexts and their drawing state.
#include <cctype>
#include <cstring>
#include <type_traits>
#include <utility>

#include "gdi/metafile_recorder.h"
#include "gdi/device_context.h"
#include "gdi/display.h"
#include "gdi/gdi_api_support.h"
#include "gdi/gdi_object.h"
#include "gdi/stock_objects.h"
#include "kernel/session.h"
#include "w16/api_gdi.h"

using namespace w16;
using namespace w16::gdi;
using namespace w16::gdi::api;

namespace {

// The calls that read one field of a context's drawing state: 0 without a context.
template <class T> T state_field(HDC hdc, T DcState::*field) {
    // `T{}` is 0 for the fields read through here, so a missing context looks the same as a field
    // that holds 0, such as black text.
    DeviceContext* dc = dc_of(hdc);
    return dc ? dc->state().*field : T{};
}

// The calls that set one: the value it held, `refused` without a context.
template <class T>
T replace_state_field(HDC hdc, T DcState::*field, std::type_identity_t<T> value,
                      std::type_identity_t<T> refused = T{}) {
    // T is deduced from the field pointer alone: type_identity_t keeps `value` and `refused` out
    // of deduction, so they convert to the field's type. The value is stored unchecked; a caller
    // that has a range must test it first, as set_mode does.
    DeviceContext* dc = dc_of(hdc);
    return dc ? std::exchange(dc->state().*field, value) : refused;
}

bool is_display_driver(LPCSTR driver) {
    static const char kDisplay[] = "DISPLAY";
    // The terminator is compared too: "Display" matches when both strings end at index 7, while
    // "DISPLAYS" fails there and "DISP" fails at index 4. Reading stops at the first difference,
    // so nothing past the end of a shorter name is read.
    for (size_t i = 0; i < sizeof kDisplay; ++i) {
        // toupper needs a value in unsigned char's range, and a plain char may be negative.
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(driver[i])));
        if (c != kDisplay[i])
            return false;
        if (c == 0)
            return true;
    }
    return false;
}

HDC create_dc(DcKind kind, LPCSTR driver, LPCSTR device, LPCSTR output, const void* init) {
    Session* session = Session::current();
    if (!session || !driver)
        return 0;
    // Any other name goes to the printing code: Info passes through, while CreateDC's Display
    // becomes Printer.
    if (!is_display_driver(driver))
        return make_printer_dc(*session, kind == DcKind::Info ? DcKind::Info : DcKind::Printer,
                               driver, device, output, init);
    Display& display = session->component<Display>();
    // An information context gets no surface, so its clip is empty and its pixel format comes from
    // the caps.
    Surface* surface = kind == DcKind::Info ? nullptr : &display.surface();
    return add_device_context(
        *session, std::make_unique<DeviceContext>(*session, kind, display.caps(), surface));
}

} // namespace

HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init) {
    return create_dc(DcKind::Display, driver, device, output, init);
}

HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR output, const void* init) {
    return create_dc(DcKind::Info, driver, device, output, init);
}

HDC CreateCompatibleDC(HDC hdc) {
    Session* session = Session::current();
    if (!session)
        return 0;
    DeviceCaps caps;
    // Handle 0 stands for the screen. Otherwise the caps are copied from the given context, and
    // their format later decides which colour bitmaps select accepts.
    if (hdc == 0) {
        caps = session->component<Display>().caps();
    } else {
        DeviceContext* dc = find_device_context(*session, hdc);
        if (!dc)
            return 0;
        caps = dc->caps();
    }
    StockObjects& stock = StockObjects::of(*session);
    // add_device_context selects this same shared stock bitmap, so the surface passed here and the
    // handle in the state agree from the start.
    auto* bitmap = session->handles().find_as<BitmapObject>(stock.default_bitmap());
    return add_device_context(*session, std::make_unique<DeviceContext>(*session, DcKind::Memory,
                                                                        caps, &bitmap->surface()));
}

BOOL DeleteDC(HDC hdc) {
    Session* session = Session::current();
    return session && delete_device_context(*session, hdc) ? TRUE : FALSE;
}

short GetDeviceCaps(HDC hdc, short index) {
    DeviceContext* dc = dc_of(hdc);
    return dc ? dc->caps().get(index) : 0;
}

short SaveDC(HDC hdc) {
    // With a recorder, the call goes to it and returns its result, and the context's state is not
    // touched here. The setters below that ask recorder_of keep the same order.
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_SAVEDC, {});
    DeviceContext* dc = dc_of(hdc);
    return dc ? to_short(dc->save()) : 0;
}

BOOL RestoreDC(HDC hdc, short level) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_RESTOREDC, {level});
    DeviceContext* dc = dc_of(hdc);
    return dc && dc->restore(level) ? TRUE : FALSE;
}

DWORD GetDCOrg(HDC hdc) {
    DeviceContext* dc = dc_of(hdc);
    return dc ? pack_point(dc->origin()) : 0;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record_color(META_SETTEXTCOLOR, color);
    // CLR_INVALID marks failure because 0 would read as a previous colour of black.
    return replace_state_field(hdc, &DcState::text_color, color, CLR_INVALID);
}

COLORREF GetTextColor(HDC hdc) {
    return state_field(hdc, &DcState::text_color);
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record_color(META_SETBKCOLOR, color);
    return replace_state_field(hdc, &DcState::bk_color, color, CLR_INVALID);
}

COLORREF GetBkColor(HDC hdc) {
    return state_field(hdc, &DcState::bk_color);
}

short SetBkMode(HDC hdc, short mode) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_SETBKMODE, {mode});
    DeviceContext* dc = dc_of(hdc);
    // The check comes before the cast, so this call stores no value outside BkMode's two. The
    // field's enum type also keeps it from going through set_mode, which takes a pointer to an
    // int16_t field.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    short old = static_cast<short>(dc->state().bk_mode);
    dc->state().bk_mode = static_cast<BkMode>(mode);
    return old;
}

short GetBkMode(HDC hdc) {
    DeviceContext* dc = dc_of(hdc);
    return dc ? static_cast<short>(dc->state().bk_mode) : 0;
}

namespace {

// The setters of small numbered modes: a value outside [low, high] changes nothing.
short set_mode(HDC hdc, int16_t DcState::*field, short value, short low, short high) {
    // A refused value returns 0, which lies below the ranges passed here, so it can't be mistaken
    // for a previous mode. With ALTERNATE 1 and WINDING 2, a fill mode of 3 returns 0 and leaves
    // the field as it was.
    return value < low || value > high ? 0 : replace_state_field(hdc, field, value);
}

} // namespace

short SetROP2(HDC hdc, short rop2) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_SETROP2, {rop2});
    return set_mode(hdc, &DcState::rop2, rop2, R2_BLACK, R2_WHITE);
}
short GetROP2(HDC hdc) {
    return state_field(hdc, &DcState::rop2);
}
short SetStretchBltMode(HDC hdc, short mode) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_SETSTRETCHBLTMODE, {mode});
    return set_mode(hdc, &DcState::stretch_mode, mode, BLACKONWHITE, COLORONCOLOR);
}
short GetStretchBltMode(HDC hdc) {
    return state_field(hdc, &DcState::stretch_mode);
}
short SetPolyFillMode(HDC hdc, short mode) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_SETPOLYFILLMODE, {mode});
    return set_mode(hdc, &DcState::poly_fill_mode, mode, ALTERNATE, WINDING);
}
short GetPolyFillMode(HDC hdc) {
    return state_field(hdc, &DcState::poly_fill_mode);
}

UINT SetTextAlign(HDC hdc, UINT flags) {
    if (MetaFileRecorder* mf = recorder_of(hdc))
        return mf->record(META_SETTEXTALIGN, {flags});
    // The flags are cut to 16 bits and stored without a check. A result of 0 is also a valid
    // previous value, the default alignment.
    return replace_state_field(hdc, &DcState::text_align, static_cast<uint16_t>(flags));
}

UINT GetTextAlign(HDC hdc) {
    return state_field(hdc, &DcState::text_align);
}

DWORD SetBrushOrg(HDC hdc, short x, short y) {
    DeviceContext* dc = dc_of(hdc);
    if (!dc)
        return 0;
    DWORD old = pack_point(dc->state().brush_org);
    dc->state().brush_org = {x, y};
    return old;
}

DWORD GetBrushOrg(HDC hdc) {
    DeviceContext* dc = dc_of(hdc);
    return dc ? pack_point(dc->state().brush_org) : 0;
}

DWORD GetCurrentPosition(HDC hdc) {
    DeviceContext* dc = dc_of(hdc);
    return dc ? pack_point(dc->state().current_position) : 0;
}
