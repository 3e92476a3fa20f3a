// The C runtime's file calls the system uses: deleting a file and testing access. The system's
// code never sees the host's stdio.h, so remove names the platform's deletion here.
#pragma once

#include "w16/api_dos.h"

W16_BEGIN_DECLS
W16_API short _unlink(const char* path);
W16_API short w16_remove(const char* path);
// Modes: 0 exists, 2 writable, 4 readable, 6 both.
W16_API short _access(const char* path, short mode);
W16_END_DECLS

#ifndef W16_PLATFORM_INTERNAL
#define remove w16_remove
#endif
