#pragma once

#include "foundation/runtimeexception.h"
#include "foundation/texts.h"

#include <QString>

// A function of the tag binding that cannot be found, because the library is missing or lacks it.
class FunctionNotFoundException : public RuntimeException
{
public:
    CORVELLA_TEXT(FunctionNotFoundException, kText_FunctionNotFound,
                  "Function '{0}' not found in library '{1}': {2}")

    FunctionNotFoundException(const QString &functionName, const QString &libraryPath,
                              const QString &reason);

    const QString &FunctionName() const { return m_functionName; }
    const QString &LibraryPath() const { return m_libraryPath; }

private:
    QString m_functionName;
    QString m_libraryPath;
};
