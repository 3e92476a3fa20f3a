#include "user/procedure_tokens.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "user/window.h"

namespace w16::user {

namespace {

// Tokens start high so that they are never mistaken for small values such as a dialog's result.
constexpr uint32_t kFirstToken = 0x7FF00001;

struct Table {
    std::mutex mutex;
    std::unordered_map<void*, uint32_t> tokens;
    std::vector<void*> procedures;
};

Table& table() {
    static Table instance;
    return instance;
}

} // namespace

uint32_t ProcedureTokens::token(void* procedure) {
    if (!procedure)
        return 0;
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.tokens.find(procedure);
    if (it != t.tokens.end())
        return it->second;
    uint32_t made = kFirstToken + static_cast<uint32_t>(t.procedures.size());
    t.procedures.push_back(procedure);
    t.tokens.emplace(procedure, made);
    return made;
}

void* ProcedureTokens::procedure(uint32_t token) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    if (token < kFirstToken || token - kFirstToken >= t.procedures.size())
        return nullptr;
    return t.procedures[token - kFirstToken];
}

DWORD procedure_token(void* procedure) {
    return ProcedureTokens::token(procedure);
}

void* procedure_from_token(DWORD token) {
    return ProcedureTokens::procedure(token);
}

WNDPROCPTR resolve_window_proc(WNDPROCPTR maybe_token) {
    auto value = reinterpret_cast<uintptr_t>(maybe_token);
    if (value <= 0xFFFFFFFFu)
        if (void* procedure = ProcedureTokens::procedure(static_cast<uint32_t>(value)))
            return reinterpret_cast<WNDPROCPTR>(procedure);
    // No code lives in the first 64 KB: such a value is neither a token nor a procedure.
    if (value < 0x10000)
        return nullptr;
    return maybe_token;
}

} // namespace w16::user
