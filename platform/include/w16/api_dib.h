// The API's device-independent bitmaps and their functions, icons as GDI draws them.
#pragma once

#include "w16/api_types.h"
