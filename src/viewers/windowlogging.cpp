#include "viewers/windowlogging.h"

#include "widgets/edgelayout.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPointer>

WindowLogging::WindowLogging(QWidget *parent)
    : WindowBase(parent)
{
    setObjectName(QStringLiteral("WindowLogging"));
    setWindowTitle(QStringLiteral("Logging"));
    setWindowFlags(Qt::Window);
    m_layout = new EdgeLayout(this, QSize(700, 400));
    tbLog = new QPlainTextEdit(this);
    tbLog->setReadOnly(true);
    tbLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    tbLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_layout->add(tbLog, QRect(0, 0, 700, 400), EdgeLayout::AllEdges);
}

WindowLogging::~WindowLogging()
{
    stopListening();
}

void WindowLogging::NewLogEntry(const std::shared_ptr<const Logging::LogEntry> &entry)
{
    tbLog->appendPlainText(entry->TimeStamp.toString(QStringLiteral("HH:mm:ss")) +
                           QLatin1Char('\t') + entry->Level + QLatin1Char('\t') + entry->Category +
                           QLatin1Char('\t') + entry->Message);
}

void WindowLogging::showEvent(QShowEvent *event)
{
    WindowBase::showEvent(event);
    QPointer<WindowLogging> self(this);
    Logging::LogEntryAdded = [self](const std::shared_ptr<const Logging::LogEntry> &entry) {
        // Entries may come from a worker thread; the window is only touched on its own.
        QMetaObject::invokeMethod(
            self.data(),
            [self, entry] {
                if (self)
                    self->NewLogEntry(entry);
            },
            Qt::AutoConnection);
    };
}

void WindowLogging::closeEvent(QCloseEvent *event)
{
    WindowBase::closeEvent(event);
    if (event->isAccepted())
        stopListening();
}

void WindowLogging::stopListening()
{
    Logging::LogEntryAdded = nullptr;
}
