/*
 * Reports a failed check and ends the process, flushing first because abort need not.
 */
#include "kernel/verify.h"

#include <cstdio>
#include <cstdlib>

namespace w16 {

void verify_failed(const char* expression, const char* file, int line) {
    std::fprintf(stderr, "w16: VERIFY(%s) failed at %s:%d\n", expression, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace w16
