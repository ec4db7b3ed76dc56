#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>

// The in-process log: every entry goes at once to the single listener (the log window while it
// is open) and is otherwise gone. There is no buffer and no log file.
namespace Logging {

class LogEntry
{
public:
    explicit LogEntry(const QString &message);
    LogEntry(const QString &message, const QString &level);
    LogEntry(const QString &message, const QString &level, const QString &category);

    QString Category;
    QString Level;
    QString Message;
    QDateTime TimeStamp;
};

using Listener = std::function<void(const std::shared_ptr<const LogEntry> &)>;

// The one listener; assign to register, assign nullptr to remove.
extern Listener LogEntryAdded;

void Info(const QString &message, const QString &category);
void Warn(const QString &message);
void Warn(const QString &message, const QString &category);
void Error(const QString &message);
void Error(const QString &message, const QString &category);
void AppendEntry(const std::shared_ptr<const LogEntry> &entry);

// For messages that cost something to build (a load logs several per file): the message is
// made only while somebody listens.
template <typename MakeMessage>
requires std::is_invocable_r_v<QString, MakeMessage>
void Info(MakeMessage &&makeMessage, const QString &category)
{
    if (LogEntryAdded)
        Info(makeMessage(), category);
}

} // namespace Logging
