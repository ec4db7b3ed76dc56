#pragma once

#include <QString>

namespace FileOps {

// Renames or moves a file or folder within one file system, never replacing what is at the
// target. Returns 0 or the platform's error code (EEXIST when the target exists). A target that
// is the same file as the source (a new letter case on a file system that ignores it) is no
// other file: the rename goes ahead.
int renameNoReplace(const QString &from, const QString &to);

} // namespace FileOps
