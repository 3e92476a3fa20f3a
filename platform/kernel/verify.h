// VERIFY stops the process with file and line when an internal invariant of the platform breaks.
// It is never used for anything a caller of the API can cause: those get the API's failure value.
#pragma once

namespace w16 {
[[noreturn]] void verify_failed(const char* expression, const char* file, int line);
}

#define VERIFY(expr)                                                                               \
    do {                                                                                           \
        if (!(expr))                                                                               \
            ::w16::verify_failed(#expr, __FILE__, __LINE__);                                       \
    } while (0)
