// The window manager's screen geometry is GDI's: one point and one rectangle for the platform,
// so that window rectangles, update regions and device contexts meet without conversion.
#pragma once

#include "gdi/geometry.h"

namespace w16::user {

using gdi::Point;
using gdi::Rect;

} // namespace w16::user
