#pragma once

#include "foundation/logging.h"
#include "widgets/windowbase.h"

#include <memory>

class EdgeLayout;
class QPlainTextEdit;

// The log window: while it is open it is the log's single listener and lists every new entry.
// Entries logged while it is closed are not kept.
class WindowLogging : public WindowBase
{
    Q_OBJECT

public:
    explicit WindowLogging(QWidget *parent = nullptr);
    ~WindowLogging() override;

    void NewLogEntry(const std::shared_ptr<const Logging::LogEntry> &entry);

    QPlainTextEdit *tbLog = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void stopListening();

    EdgeLayout *m_layout = nullptr;
};
