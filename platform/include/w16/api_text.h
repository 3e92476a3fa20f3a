// The API's text, fonts, drawing primitives and regions.
#pragma once

#include "w16/api_types.h"
