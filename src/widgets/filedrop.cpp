/*
 * Attaches to each control one drop filter, a child found again by its object name, that judges
 * every drag enter, move and drop on the control and passes accepted drops to a handler. The three
 * setters each find or create that filter and turn drops on at its target, so they may be called
 * in any order. Pictures are taken once acceptPictures() ran; local files are taken when they
 * match the type filter text.
 */
#include "widgets/filedrop.h"

#include "foundation/fileops.h"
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

    // A scroll area's drag events arrive at its viewport, so the filter watches that and drops are
    // enabled there.
    QWidget *target() const
    {
        auto *area = qobject_cast<QAbstractScrollArea *>(m_control);
        return area ? area->viewport() : m_control;
    }

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    void setFileTypes(const QString &fileTypes) { m_fileTypes = fileTypes; }
    void acceptPictures() { m_pictures = true; }

    // An empty type text with no pictures accepts nothing; among several URLs, a single matching
    // local one is enough.
    bool accepts(const QMimeData *obj) const
    {
        if (!obj)
            return false;
        if (m_pictures && obj->hasImage())
            return true;
        if (m_fileTypes.isEmpty())
            return false;
        const QList<QUrl> urls = obj->urls();
        return std::any_of(urls.begin(), urls.end(), [this](const QUrl &url) {
            return url.isLocalFile() && (FileTypes::accepts(m_fileTypes, url.toLocalFile()) ||
                                         (takesFolders() && hasUndecodableName(url)));
        });
    }

    bool takesFolders() const
    {
        // True only when one ';'-separated entry equals the special folder's name exactly.
        return m_fileTypes.split(QLatin1Char(';')).contains(AudioFileTypes::SpecialFolder().Name);
    }

    // Qt names such an item wrongly, so its kind cannot be told here: the handler is given it,
    // to name it by its bytes (a folder or file whose name is not UTF-8).
    static bool hasUndecodableName(const QUrl &url)
    {
        return !FileOps::isDecodable(
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_control;
    Handler m_handler;
    QString m_fileTypes;
    bool m_pictures = false;
};

bool DropFilter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto *drop = static_cast<QDropEvent *>(event);
    // Returning false hands the control its own drag (a list moving its rows) as if no filter were
    // there.
    if (drop->source() && drop->source() == m_control)
        return false;
    if (!accepts(drop->mimeData())) {
        drop->ignore();
        // The event is consumed, so the control never sees a refused drag.
        return true;
    }
    drop->acceptProposedAction();
    // Enter and move only accept; the handler runs on the drop alone.
    if (type == QEvent::Drop && m_handler)
        m_handler(drop->mimeData(), drop->dropAction());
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

void setDropHandler(QWidget *control, Handler handler)
{
    filterOf(control)->setHandler(std::move(handler));
}

void acceptFileDrop(QWidget *control, const QString &fileTypes)
{
    filterOf(control)->setFileTypes(fileTypes);
}

void acceptPictureDrop(QWidget *control)
{
    filterOf(control)->acceptPictures();
}

bool accepts(const QWidget *control, const QMimeData *obj)
{
    // No filter is created here: a control that was never wired accepts nothing.
    auto *filter = control->findChild<DropFilter *>(QStringLiteral("FileDropFilter"),
                                                    Qt::FindDirectChildrenOnly);
    return filter && filter->accepts(obj);
}

} // namespace FileDrop
