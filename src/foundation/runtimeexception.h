#pragma once

#include <QString>
#include <QStringList>

#include <exception>

// The program's error type: a message, an error number and the call stack at the moment it was
// made, so that an error that reaches the application object can still say where it came from.
class RuntimeException : public std::exception
{
public:
    explicit RuntimeException(const QString &message, int errorNumber = 0);

    const QString &Message() const { return m_message; }
    int ErrorNumber() const { return m_errorNumber; }
    const QStringList &Stack() const { return m_stack; }
    const char *what() const noexcept override { return m_utf8.constData(); }

protected:
    void setMessage(const QString &message);
    void setErrorNumber(int errorNumber) { m_errorNumber = errorNumber; }

private:
    QString m_message;
    QByteArray m_utf8;
    int m_errorNumber = 0;
    QStringList m_stack;
};

// An input/output failure; the number is the platform's error code, or one of our own.
class IOException : public RuntimeException
{
public:
    using RuntimeException::RuntimeException;
};

// Our own error number for a tag write that failed (the binding gives no platform code).
inline constexpr int kErrorTagWriteFailed = 99;

// A key that a dictionary does not hold.
class KeyNotFoundException : public RuntimeException
{
public:
    using RuntimeException::RuntimeException;
};

// Something used before it exists.
class NilObjectException : public RuntimeException
{
public:
    using RuntimeException::RuntimeException;
};

// A value of the wrong kind where an object of a given kind was expected.
class IllegalCastException : public RuntimeException
{
public:
    using RuntimeException::RuntimeException;
};
