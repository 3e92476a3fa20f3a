// The API's global and local memory, atoms, strings and wsprintf, tasks and time.
#pragma once

#include "w16/api_types.h"
