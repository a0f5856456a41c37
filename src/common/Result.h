#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <variant>

// What kind of failure an error is, set where the database's or a library's
// error is read: callers decide on the kind, never on a message text or a
// SQLSTATE.
enum class ErrorKind {
    Other,
    ConnectionLost, // the connection broke; the next use connects again
    LockTimeout, // a row or table stayed locked by another station
    ChangedElsewhere, // the row changed or went away since it was read
    RefusedByRule, // a rule of the program or a constraint of the database said no
    SchemaOutdated, // the database's schema is older than this program
    PermissionDenied, // the database role lacks a right
};

// An error that crosses layers as a value: the text the user reads and, where
// it helps, the technical detail behind it (a driver message, a path, a code).
struct Error {
    QString message;
    QString detail;
    ErrorKind kind = ErrorKind::Other;

    bool is(ErrorKind k) const { return kind == k; }

    // The message, with the detail on its own line when there is one.
    QString fullText() const { return detail.isEmpty() ? message : message + QLatin1Char('\n') + detail; }
};

// The outcome of an operation that yields a T or fails with an Error.
template <class T> class [[nodiscard]] Result {
public:
    Result(T value)
        : m_state(std::move(value))
    {
    }
    Result(Error error)
        : m_state(std::move(error))
    {
    }

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<T>(m_state); }
    T& value() & { return std::get<T>(m_state); }
    T&& value() && { return std::get<T>(std::move(m_state)); }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

    const Error& error() const { return std::get<Error>(m_state); }

private:
    std::variant<T, Error> m_state;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error)
        : m_error(std::move(error))
    {
    }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};

using Status = Result<void>;
