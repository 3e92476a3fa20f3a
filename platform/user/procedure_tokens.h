// The 32-bit tokens that stand for host procedure pointers in the Win16 fields that hold only a
// LONG (GWL_WNDPROC, DWL_DLGPROC, GCL_WNDPROC). One table per process: a pointer keeps its token
// in every session.
#pragma once

#include <cstdint>

namespace w16::user {

class ProcedureTokens {
public:
    static uint32_t token(void* procedure);
    static void* procedure(uint32_t token);
};

} // namespace w16::user
