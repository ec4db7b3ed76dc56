/*
 * Builds the base exception: the error number, the call stack taken at construction, and the
 * message kept both as a QString and as UTF-8 bytes for what().
 */
#include "foundation/runtimeexception.h"

#include <execinfo.h>

#include <cstdlib>

namespace {

QStringList captureStack()
{
    void *frames[64];
    // At most 64 frames are kept; a deeper stack is cut at that depth.
    const int count = backtrace(frames, 64);
    QStringList stack;
    if (char **symbols = backtrace_symbols(frames, count)) {
        // Frame 0 and 1 are this function and the constructor.
        for (int i = 2; i < count; ++i)
            stack << QString::fromLocal8Bit(symbols[i]);
        std::free(symbols);
    }
    return stack;
}

} // namespace

RuntimeException::RuntimeException(const QString &message, int errorNumber)
    : m_errorNumber(errorNumber)
    , m_stack(captureStack())
{
    setMessage(message);
}

void RuntimeException::setMessage(const QString &message)
{
    m_message = message;
    m_utf8 = message.toUtf8();
}
