// MP3 files and folders dropped on the window: on the overlay while no book is loaded, on the
// track table afterwards.

#include "app/app.h"
#include "app/windowmain.h"
#include "foundation/filetypes.h"
#include "foundation/stringutils.h"
#include "tracklist/folderscan.h"
#include "widgets/dropherepanel.h"
#include "widgets/edgelayout.h"
#include "widgets/filedrop.h"
#include "widgets/footercontrol.h"
#include "widgets/listbox.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>
#include <QUrl>

#include <utility>

Q_LOGGING_CATEGORY(lcTrackList, "corvella.tracklist", QtInfoMsg)

namespace {

// The first dropped item decides: an MP3 file (by its name, whatever the letter case) or a
// folder. Items without a local file stand for nothing.
bool firstItemAccepted(const QList<QUrl> &items)
{
    if (items.isEmpty() || !items.first().isLocalFile())
        return false;
    const QFileInfo first(items.first().toLocalFile());
    if (!first.exists())
        return false;
    return first.isDir() || first.fileName().toLower().endsWith(QLatin1String(".mp3"));
}

QList<QUrl> itemsOf(const QMimeData *obj)
{
    return obj ? obj->urls() : QList<QUrl>();
}

// Why a dropped item cannot be opened under the name it came by (a name that is not UTF-8, a
// path too long); empty when it can, or when a drop would refuse it anyway: a file whose name
// does not end in ".mp3".
QString unreachableDropReason(const QUrl &item)
{
    if (!item.isLocalFile())
        return {};
    const QString path = item.toLocalFile();
    const QString reason = FolderScan::unreachableReason(path);
    if (reason.isEmpty())
        return {};
    const FolderScan::UnreadableName unreadable = FolderScan::unreadableNameOf(path);
    const bool refusedFile = unreadable.isItem && unreadable.found && !unreadable.isFolder &&
                             !path.toLower().endsWith(QLatin1String(".mp3"));
    return refusedFile ? QString() : reason;
}

} // namespace

void WindowMain::DropHerePanelOverlay_Open(DropHerePanel *sender)
{
    const QSize area = m_content->size();
    m_layout->place(sender, QRect(0, 2, area.width(), area.height() - 2 - FooterStatus->height()));
    sender->SetHintText(kDropHerePanelHint());
    FileDrop::acceptFileDrop(sender, AudioFileTypes::All());
}

void WindowMain::DropHerePanelOverlay_DropObject(DropHerePanel *sender, const QMimeData *obj,
                                                 Qt::DropAction action)
{
    Q_UNUSED(action)
    if (!sender->isVisible())
        return;
    // Hidden also when the first item is refused: the table takes the next drop.
    sender->setVisible(false);
    update();
    ReadDroppedObjects(obj);
}

void WindowMain::listAudioFiles_DropObject(ListBox *sender, const QMimeData *obj,
                                           Qt::DropAction action)
{
    Q_UNUSED(action)
    if (sender->isVisible())
        ReadDroppedObjects(obj);
}

void WindowMain::ReadDroppedObjects(const QMimeData *obj)
{
    // The drag's data is gone once the drop has been handled; the loads below run the event loop.
    const QList<QUrl> items = itemsOf(obj);
    // A first item that cannot be opened is named; the book stays as it is.
    if (const QString reason = unreachableDropReason(items.value(0)); !reason.isEmpty()) {
        m_book.LoadErrors.clear();
        m_loadErrorReasons.clear();
        reportUnreachable(items.first().toLocalFile(), reason);
        return;
    }
    if (!firstItemAccepted(items))
        return;
    const YieldingMethod running(*this);
    if (!QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier)) {
        // The drop replaces the book: unsaved edits are not dropped without a question.
        if (AskHasChanges())
            return;
        m_book.CurrentParentFolder.clear();
        ResetAll();
    }
    App::DoEvents();
    OpenFolder(items.first().toLocalFile(), false);
    QList<std::pair<QString, QString>> unreachable;
    for (qsizetype i = 1; i < items.size(); ++i) {
        if (!items.at(i).isLocalFile())
            continue;
        const QString path = items.at(i).toLocalFile();
        if (QFileInfo(path).isDir())
            OpenFolder(path, false);
        else if (const QString reason = unreachableDropReason(items.at(i)); !reason.isEmpty())
            unreachable.append({path, reason});
    }
    // Named once every folder was read: each load begins its errors anew.
    for (const auto &[path, reason] : std::as_const(unreachable))
        reportUnreachable(path, reason);
    PostUsageInfo(StringUtils::Format2(QStringLiteral("LoadDroppedFiles, fileCount:{0};"),
                                       listAudioFiles->topLevelItemCount()));
}

bool WindowMain::listAudioFiles_DragRow(ListBox *sender, int row)
{
    Q_UNUSED(sender)
    qCDebug(lcTrackList).noquote() << QStringLiteral("dragrow: %1").arg(row);
    return false;
}

bool WindowMain::listAudioFiles_DragOverRow(ListBox *sender, int x, int y, const QMimeData *obj,
                                            Qt::DropAction action, int &row, int &parentRow,
                                            int &location)
{
    Q_UNUSED(obj)
    Q_UNUSED(action)
    Q_UNUSED(parentRow)
    Q_UNUSED(location)
    const int under = sender->indexAt(QPoint(x, y)).row();
    qCDebug(lcTrackList).noquote() << QStringLiteral("row: %1, r: %2").arg(row).arg(under);
    return false;
}
