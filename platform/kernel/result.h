// A small result type for the platform's internals: a value or an error, never both. At the API
// edge an error becomes the call's documented failure value (0, FALSE, -1, an SP_ code).
#pragma once

#include <utility>
#include <variant>

#include "kernel/verify.h"

namespace w16 {

enum class ErrorCode {
    InvalidArgument,
    InvalidHandle,
    OutOfMemory,
    NotFound,
    AccessDenied,
    AlreadyExists,
    NotEmpty,
    IoError,
    DiskFull,
    BadFormat,
    Unsupported,
    Cancelled,
};

struct Error {
    ErrorCode code;
    const char* message = "";
};

// A value, or the error that kept it from being made: the body of the platform's result types,
// which differ only in their error and in how they answer for it.
template <class T, class E> class ValueOrError {
public:
    ValueOrError(T value) : m_data(std::move(value)) {}
    ValueOrError(E error) : m_data(std::move(error)) {}

    bool ok() const { return m_data.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() {
        VERIFY(ok());
        return std::get<0>(m_data);
    }
    const T& value() const {
        VERIFY(ok());
        return std::get<0>(m_data);
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }

protected:
    const E& stored_error() const {
        VERIFY(!ok());
        return std::get<1>(m_data);
    }

private:
    std::variant<T, E> m_data;
};

template <class T> class [[nodiscard]] Result : public ValueOrError<T, Error> {
public:
    using ValueOrError<T, Error>::ValueOrError;
    const Error& error() const { return this->stored_error(); }
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_ok(false), m_error(error) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const Error& error() const {
        VERIFY(!m_ok);
        return m_error;
    }

private:
    bool m_ok = true;
    Error m_error{ErrorCode::InvalidArgument};
};

} // namespace w16
