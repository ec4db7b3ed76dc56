/*
 * Builds log entries with a level, a category and the time they are made, and passes each at once
 * to the single listener. The level functions go through log(), which skips building an entry when
 * nobody listens, and AppendEntry passes on entries built elsewhere.
 */
#include "foundation/logging.h"

namespace Logging {

// Empty until something assigns it, so every entry is skipped until then.
Listener LogEntryAdded;

namespace {
const QString kDefaultCategory = QStringLiteral("default");

void log(const QString &message, const QString &level, const QString &category)
{
    // Nobody listening: the entry would be dropped anyway, so do not build it (loading logs
    // several entries per file).
    if (!LogEntryAdded)
        return;
    AppendEntry(std::make_shared<const LogEntry>(message, level, category));
}
} // namespace

LogEntry::LogEntry(const QString &message)
    : LogEntry(message, QStringLiteral("INFO"), kDefaultCategory)
{
}

LogEntry::LogEntry(const QString &message, const QString &level)
    : LogEntry(message, level, kDefaultCategory)
{
}

// TimeStamp is taken when the entry is made. The shorter constructors default the level to INFO
// and the category to "default".
LogEntry::LogEntry(const QString &message, const QString &level, const QString &category)
    : TimeStamp(QDateTime::currentDateTime())
{
    Category = category;
    Level = level;
    Message = message;
}

void Info(const QString &message, const QString &category)
{
    log(message, QStringLiteral("INFO"), category);
}

void Warn(const QString &message)
{
    log(message, QStringLiteral("WARN"), kDefaultCategory);
}

void Warn(const QString &message, const QString &category)
{
    log(message, QStringLiteral("WARN"), category);
}

void Error(const QString &message)
{
    log(message, QStringLiteral("ERROR"), kDefaultCategory);
}

void Error(const QString &message, const QString &category)
{
    log(message, QStringLiteral("ERROR"), category);
}

void AppendEntry(const std::shared_ptr<const LogEntry> &entry)
{
    // A null entry is dropped as well. The listener runs at once, on the caller's thread.
    if (LogEntryAdded && entry)
        LogEntryAdded(entry);
}

} // namespace Logging
