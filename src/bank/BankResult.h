#pragma once

#include <QString>
#include <optional>
#include <utility>

// Why a bank computation refused its input, in words the operator can act on.
struct BankError
{
    QString message;
};

// Either a computed value or the reason it was refused. Slip codes and
// remittance records go to the bank as they are, so a value that cannot be
// right is never handed back: the caller shows error() and stores nothing.
template <typename T> class BankResult
{
public:
    BankResult(T value) : m_value(std::move(value)) {}
    BankResult(BankError error) : m_error(std::move(error.message)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return &*m_value; }
    const QString &error() const { return m_error; }

private:
    std::optional<T> m_value;
    QString m_error;
};
