#pragma once

#include "foundation/texts.h"

#include <QString>

#include <functional>

// Moving a file into the user's trash, behind a seam that tests replace with a trash of their own.
namespace Trash {

CORVELLA_TEXT(Trash, kText_CannotMoveToTrash, "Cannot move '{0}' into the trash: {1}")
CORVELLA_TEXT(Trash, kText_TrashRefused, "the trash did not take it.")

// Moves the file at path into the trash; true when it is there. On false, reason may say why.
using Mover = std::function<bool(const QString &path, QString &reason)>;

// Moves the file into the trash, or throws IOException with the reason; the file then stays.
void moveToTrash(const QString &path);

// Replaces the platform's trash (QFile::moveToTrash); an empty mover puts it back.
void setMover(Mover mover);

} // namespace Trash
