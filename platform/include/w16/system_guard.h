// Forced first into every translation unit of the system's own modules (Kestra, Quillmar,
// X_Kestra). The system reaches files, programs and the network only through the platform, so
// nothing it does can leave its session's drives: the host's own functions for those are poisoned
// here, after the harmless C headers the system may use have been read once.
#pragma once

#include <ctype.h>
#include <math.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#pragma GCC poison fopen freopen fdopen tmpfile popen system fork vfork
#pragma GCC poison execv execve execvp execl execlp execle posix_spawn
#pragma GCC poison open openat creat unlink unlinkat rename renameat mkdir rmdir chdir
#pragma GCC poison opendir readdir socket connect bind listen accept dlopen dlsym getenv
