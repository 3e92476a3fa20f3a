// The API's menus, dialogs, controls and MessageBox.
#pragma once

#include "w16/api_types.h"
