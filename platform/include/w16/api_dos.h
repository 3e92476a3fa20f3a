// The C runtime's error words of the DOS calls (dos.h, direct.h, io.h): errno and _doserrno,
// kept per task by the platform.
#pragma once

#include "w16/api_types.h"

W16_BEGIN_DECLS
W16_API short* _w16_errno(void);
W16_API unsigned short* _w16_doserrno(void);
W16_END_DECLS

// The platform's own code has the host's errno; the system's code has the task's.
#ifndef W16_PLATFORM_INTERNAL
#ifndef errno
#define errno (*_w16_errno())
#endif
#define _doserrno (*_w16_doserrno())
#endif

#ifndef ENOENT
#define ENOENT 2
#endif
#ifndef EBADF
#define EBADF 9
#endif
#ifndef ENOMEM
#define ENOMEM 12
#endif
#ifndef EACCES
#define EACCES 13
#endif
#ifndef EEXIST
#define EEXIST 17
#endif
#ifndef EINVAL
#define EINVAL 22
#endif
#ifndef EMFILE
#define EMFILE 24
#endif
#ifndef ENOSPC
#define ENOSPC 28
#endif
#ifndef ERANGE
#define ERANGE 34
#endif
