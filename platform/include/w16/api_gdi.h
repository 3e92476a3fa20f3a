// The API's GDI: objects, device contexts, bitmaps, raster operations, palettes, mapping modes.
#pragma once

#include "w16/api_types.h"
