#include "viewers/windowlogging.h"

#include "foundation/colors.h"
#include "widgets/edgelayout.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace {

// The window whose listener the log's slot holds, so that a window that goes away later than a
// newer one opened does not take the newer one's listener with it.
QPointer<WindowLogging> g_listening;

// Paints the row stripes under each cell and gives every row the height of one text line plus
// 4 points.
class StripeDelegate : public QStyledItemDelegate
{
public:
    explicit StripeDelegate(WindowLogging *window)
        : QStyledItemDelegate(window)
        , m_window(window)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        m_window->Listbox1_CellBackgroundPaint(painter, option.rect, index.row(), index.column());
        QStyledItemDelegate::paint(painter, option, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(int(QFontMetricsF(option.font).height() + 4));
        return size;
    }

private:
    WindowLogging *m_window;
};

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

WindowLogging::WindowLogging(QWidget *parent)
    : WindowBase(parent)
{
    setObjectName(QStringLiteral("WindowLogging"));
    setWindowTitle(QStringLiteral("Logging"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    m_layout = new EdgeLayout(this, QSize(784, 200));
    m_listbox = new QTreeWidget(this);
    m_listbox->setObjectName(QStringLiteral("Listbox1"));
    m_listbox->setColumnCount(4);
    m_listbox->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Level"),
                                QStringLiteral("Category"), QStringLiteral("Message")});
    const int widths[] = {100, 60, 120, 1000};
    for (int column = 0; column < 4; ++column)
        m_listbox->header()->resizeSection(column, widths[column]);
    m_listbox->header()->setStretchLastSection(false);
    m_listbox->header()->setSectionsClickable(false);
    m_listbox->setRootIsDecorated(false);
    m_listbox->setItemsExpandable(false);
    m_listbox->setUniformRowHeights(true);
    m_listbox->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_listbox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont font = m_listbox->font();
    font.setPointSize(11);
    m_listbox->setFont(font);
    m_listbox->setItemDelegate(new StripeDelegate(this));
    m_layout->add(m_listbox, QRect(0, 0, 784, 200), EdgeLayout::AllEdges);
    startListening();
}

WindowLogging::~WindowLogging()
{
    stopListening();
}

QString WindowLogging::timeText(const QDateTime &timeStamp)
{
    const QTime time = timeStamp.time();
    return twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute()) + QLatin1Char(':') +
           twoDigits(time.second());
}

QColor WindowLogging::rowColor(qint64 row)
{
    return row % 2 == 1 ? Colors::ListRow() : Colors::ListRowAlternative();
}

void WindowLogging::NewLogEntry(const std::shared_ptr<const Logging::LogEntry> &entry)
{
    // QTreeWidget shows item texts as plain text, so a message with markup stays as written.
    auto *row = new QTreeWidgetItem(
        {timeText(entry->TimeStamp), entry->Level, entry->Category, entry->Message});
    m_listbox->addTopLevelItem(row);
    m_listbox->setCurrentItem(row);
    m_listbox->viewport()->update();
}

bool WindowLogging::Listbox1_CellBackgroundPaint(QPainter *g, const QRect &cell, qint64 row,
                                                 qint64 column)
{
    Q_UNUSED(column)
    // Fetched at every paint, so the stripes follow a change of appearance.
    g->fillRect(cell, rowColor(row));
    return false;
}

void WindowLogging::closeEvent(QCloseEvent *event)
{
    WindowBase::closeEvent(event);
    if (event->isAccepted())
        Event_Close();
}

void WindowLogging::Event_Close()
{
    stopListening();
}

void WindowLogging::startListening()
{
    g_listening = this;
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

void WindowLogging::stopListening()
{
    if (g_listening != this)
        return;
    Logging::LogEntryAdded = nullptr;
    g_listening = nullptr;
}
