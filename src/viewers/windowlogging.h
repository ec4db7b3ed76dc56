#pragma once

#include "foundation/logging.h"
#include "widgets/windowbase.h"

#include <memory>

class EdgeLayout;
class QPainter;
class QTreeWidget;

// The log window: while it is open it is the log's single listener and lists every new entry,
// one row each (time, level, category, message). Entries logged while it is closed are not kept,
// so every opening starts with an empty list.
class WindowLogging : public WindowBase
{
    Q_OBJECT

public:
    explicit WindowLogging(QWidget *parent = nullptr);
    ~WindowLogging() override;

    // Appends the entry's row and selects it.
    void NewLogEntry(const std::shared_ptr<const Logging::LogEntry> &entry);

    QTreeWidget *Listbox1() const { return m_listbox; }

    // Fills one cell's background with the stripe of its row; false: the list still draws its
    // own selection over it.
    bool Listbox1_CellBackgroundPaint(QPainter *g, const QRect &cell, qint64 row, qint64 column);

    // "hh:mm:ss" of the entry's local time, two digits each.
    static QString timeText(const QDateTime &timeStamp);
    // The stripe colour of a row: the alternative colour first (row 0), then the list colour.
    static QColor rowColor(qint64 row);

    // The log window takes no palette colours: the list covers it.
    void SetColors() override {}

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Event_Close();
    void startListening();
    void stopListening();

    QTreeWidget *m_listbox = nullptr;
    EdgeLayout *m_layout = nullptr;
};
