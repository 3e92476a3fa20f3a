// The DOS error codes that the file calls report (OFSTRUCT's nErrCode, _doserrno, the result of
// _dos_findfirst), and a result type that carries one of them upward from the file system.
#pragma once

#include <cstdint>
#include <utility>

#include "kernel/result.h"
#include "kernel/verify.h"

namespace w16 {

enum class DosError : uint16_t {
    None = 0,
    InvalidFunction = 1,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidHandle = 6,
    InvalidAccess = 12,
    InvalidDrive = 15,
    CurrentDirectory = 16,
    NoMoreFiles = 18,
    WriteFault = 29,
    ReadFault = 30,
    GeneralFailure = 31,
    SharingViolation = 32,
    DiskFull = 39,
    FileExists = 80,
};

// The C runtime's errno values that the DOS calls set beside the DOS error.
enum class CrtErrno : int16_t {
    None = 0,
    NoEntry = 2,       // ENOENT
    BadHandle = 9,     // EBADF
    NoMemory = 12,     // ENOMEM
    AccessDenied = 13, // EACCES
    Exists = 17,       // EEXIST
    Invalid = 22,      // EINVAL
    TooManyFiles = 24, // EMFILE
    NoSpace = 28,      // ENOSPC
    Range = 34,        // ERANGE
};

// The errno that the C runtime set beside a DOS error.
inline CrtErrno crt_errno_for(DosError error) {
    switch (error) {
    case DosError::None:
        return CrtErrno::None;
    case DosError::FileNotFound:
    case DosError::PathNotFound:
    case DosError::NoMoreFiles:
    case DosError::InvalidDrive:
        return CrtErrno::NoEntry;
    case DosError::TooManyOpenFiles:
        return CrtErrno::TooManyFiles;
    case DosError::InvalidHandle:
        return CrtErrno::BadHandle;
    case DosError::FileExists:
        return CrtErrno::Exists;
    case DosError::DiskFull:
        return CrtErrno::NoSpace;
    case DosError::InvalidFunction:
        return CrtErrno::Invalid;
    default:
        return CrtErrno::AccessDenied;
    }
}

template <class T> class [[nodiscard]] DosResult : public ValueOrError<T, DosError> {
public:
    DosResult(T value) : ValueOrError<T, DosError>(std::move(value)) {}
    DosResult(DosError error) : ValueOrError<T, DosError>(error) {
        VERIFY(error != DosError::None);
    }

    // DosError::None while it holds a value.
    DosError error() const { return this->ok() ? DosError::None : this->stored_error(); }
};

template <> class [[nodiscard]] DosResult<void> {
public:
    DosResult() = default;
    DosResult(DosError error) : m_error(error) {}

    bool ok() const { return m_error == DosError::None; }
    explicit operator bool() const { return ok(); }
    DosError error() const { return m_error; }

private:
    DosError m_error = DosError::None;
};

} // namespace w16
