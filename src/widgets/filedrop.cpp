#include "widgets/filedrop.h"

#include "foundation/filetypes.h"

#include <QAbstractScrollArea>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace FileDrop {

namespace {

// Lives as a child of the control and watches the widget that receives its drags.
class DropFilter : public QObject
{
public:
    explicit DropFilter(QWidget *control)
        : QObject(control)
        , m_control(control)
    {
        setObjectName(QStringLiteral("FileDropFilter"));
        target()->installEventFilter(this);
    }

    QWidget *target() const
    {
        auto *area = qobject_cast<QAbstractScrollArea *>(m_control);
        return area ? area->viewport() : m_control;
    }

    Handler handler;
    QString fileTypes;
    bool pictures = false;

    bool accepts(const QMimeData *obj) const
    {
        if (!obj)
            return false;
        if (pictures && obj->hasImage())
            return true;
        if (fileTypes.isEmpty())
            return false;
        const QList<QUrl> urls = obj->urls();
        return std::any_of(urls.begin(), urls.end(), [this](const QUrl &url) {
            return url.isLocalFile() && FileTypes::Accepts(fileTypes, url.toLocalFile());
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_control;
};

bool DropFilter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto *drop = static_cast<QDropEvent *>(event);
    if (drop->source() && drop->source() == m_control)
        return false;
    if (!accepts(drop->mimeData())) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop && handler)
        handler(drop->mimeData(), drop->dropAction());
    return true;
}

DropFilter *filterOf(QWidget *control)
{
    auto *filter = control->findChild<DropFilter *>(QStringLiteral("FileDropFilter"),
                                                    Qt::FindDirectChildrenOnly);
    if (!filter)
        filter = new DropFilter(control);
    filter->target()->setAcceptDrops(true);
    return filter;
}

} // namespace

void SetDropHandler(QWidget *control, Handler handler)
{
    filterOf(control)->handler = std::move(handler);
}

void AcceptFileDrop(QWidget *control, const QString &fileTypes)
{
    filterOf(control)->fileTypes = fileTypes;
}

void AcceptPictureDrop(QWidget *control)
{
    filterOf(control)->pictures = true;
}

bool Accepts(const QWidget *control, const QMimeData *obj)
{
    auto *filter = control->findChild<DropFilter *>(QStringLiteral("FileDropFilter"),
                                                    Qt::FindDirectChildrenOnly);
    return filter && filter->accepts(obj);
}

} // namespace FileDrop
