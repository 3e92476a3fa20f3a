// The loader's failures, numbered as LoadLibrary and WinExec report them (a result of 31 or
// less is one of these instead of a handle).
#pragma once

#include <cstdint>
#include <utility>
#include <variant>

#include "kernel/verify.h"

namespace w16 {

enum class ModuleError : uint16_t {
    OutOfMemory = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    ProgramAsLibrary = 5, // LoadLibrary of a program module
    InvalidFormat = 11,   // not a module of this platform
    LibraryFailed = 20,   // a needed library is missing, lacks an entry, or refused to load
};

template <class T> class [[nodiscard]] ModuleResult {
public:
    ModuleResult(T value) : m_data(std::move(value)) {}
    ModuleResult(ModuleError error) : m_data(error) {}

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() {
        VERIFY(ok());
        return std::get<0>(m_data);
    }
    T* operator->() { return &value(); }
    T& operator*() { return value(); }
    ModuleError error() const {
        VERIFY(!ok());
        return std::get<1>(m_data);
    }

private:
    std::variant<T, ModuleError> m_data;
};

} // namespace w16
