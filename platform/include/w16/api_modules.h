// The API's modules, the loader, resources and program start.
#pragma once

#include "w16/api_types.h"
