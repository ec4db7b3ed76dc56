/*
 * Moves a file into the trash through one replaceable mover, held in a function-local static that
 * moveToTrash calls and setMover swaps. By default the mover is QFile::moveToTrash, which reports
 * its error string as the reason. On failure, an empty reason becomes a stock text, and the
 * message is logged and then thrown as IOException.
 */
#include "splitter/trash.h"

#include "foundation/logging.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringutils.h"

#include <QFile>

#include <utility>

namespace Trash {

namespace {

const QString kCategory = QStringLiteral("Trash");

bool platformMove(const QString &path, QString &reason)
{
    QFile file(path);
    if (file.moveToTrash())
        return true;
    reason = file.errorString();
    return false;
}

Mover &currentMover()
{
    static Mover mover = platformMove;
    return mover;
}

} // namespace

void moveToTrash(const QString &path)
{
    QString reason;
    if (currentMover()(path, reason)) {
        Logging::Info(StringUtils::Format2(QStringLiteral("Moved into the trash: '{0}'"), path),
                      kCategory);
        return;
    }
    if (reason.isEmpty())
        reason = kText_TrashRefused();
    const QString message = StringUtils::Format2(kText_CannotMoveToTrash(), path, reason);
    Logging::Error(message, kCategory);
    throw IOException(message);
}

void setMover(Mover mover)
{
    // Calling an empty std::function throws std::bad_function_call, so an empty mover is replaced
    // by platformMove.
    currentMover() = mover ? std::move(mover) : Mover(platformMove);
}

} // namespace Trash
