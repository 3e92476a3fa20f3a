// A memory context holding a fresh bitmap of any pixel format, for tests of the raster engine
// below the API's format rules (a display memory context takes only its own format and mono).
#pragma once

#include "gdi/device_context.h"
#include "gdi/gdi_object.h"
#include "platform/gdi/gdi_session.h"
#include "w16/api_gdi.h"

namespace w16::gdi::testing {

struct MemoryDc {
    MemoryDc(GdiSession& s, PixelFormat format, int w, int h) : session(s.session()) {
        DeviceCaps caps = s.display().caps();
        caps.format = format;
        dc = add_device_context(
            session, std::make_unique<DeviceContext>(session, DcKind::Memory, caps, nullptr));
        bitmap = add_gdi_object(session, std::make_unique<BitmapObject>(w, h, format));
        old = SelectObject(dc, bitmap);
    }
    ~MemoryDc() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;

    DeviceContext& context() { return *find_device_context(session, dc); }
    Surface& surface() { return context().bitmap()->surface(); }

    Session& session;
    HDC dc = 0;
    HBITMAP bitmap = 0;
    HGDIOBJ old = 0;
};

} // namespace w16::gdi::testing
