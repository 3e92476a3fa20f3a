// The API's printing: DEVMODE, escapes, the document calls, driver entries.
#pragma once

#include "w16/api_types.h"
