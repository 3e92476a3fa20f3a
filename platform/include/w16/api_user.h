// The API's USER: windows, messages, painting, input, hooks, timers, clipboard, DDE.
#pragma once

#include "w16/api_types.h"
