// Helpers of GDI's API entries: finding the calling session and translating handles, and the
// packed DWORDs that many entries return (x in the low word, y in the high word).
#pragma once

#include <cstdint>

#include "gdi/device_context.h"
#include "gdi/gdi_object.h"
#include "gdi/geometry.h"
#include "kernel/session.h"

namespace w16::gdi::api {

inline DeviceContext* dc_of(uint16_t hdc) {
    Session* session = Session::current();
    return session ? find_device_context(*session, hdc) : nullptr;
}

template <class T> T* object_of(uint16_t handle) {
    Session* session = Session::current();
    return session ? session->handles().find_as<T>(handle) : nullptr;
}

inline uint32_t pack_point(Point p) {
    return static_cast<uint32_t>(static_cast<uint16_t>(p.x)) |
           (static_cast<uint32_t>(static_cast<uint16_t>(p.y)) << 16);
}

// A device value as the API's 16-bit int carries it.
inline int16_t to_short(int v) {
    return static_cast<int16_t>(v);
}

} // namespace w16::gdi::api
