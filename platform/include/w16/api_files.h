// The API's files, drives, DOS calls and profiles.
#pragma once

#include "w16/api_types.h"
