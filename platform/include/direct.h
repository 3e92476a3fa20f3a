// The C runtime's directory calls. Drives are numbered from 1 (A:); results are 0 or -1, with
// errno and _doserrno set on failure.
#pragma once

#include "w16/api_dos.h"

W16_BEGIN_DECLS
W16_API short _mkdir(const char* path);
W16_API short _rmdir(const char* path);
// Changes the current directory of the drive the path names (or of the current drive); the
// current drive stays as it is.
W16_API short _chdir(const char* path);
W16_API short _getdrive(void);
W16_API short _chdrive(short drive);
// The current directory of the current drive ("C:\WINDOWS"); with a null buffer, one of at least
// `maxlen` bytes is allocated with malloc.
W16_API char* _getcwd(char* buffer, short maxlen);
W16_END_DECLS
