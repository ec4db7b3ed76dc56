#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

// Small helpers that many test programs need: files read and written whole, folders listed,
// colours compared with a tolerance.
namespace TestHelpers {

// The whole file; `unreadable` when it cannot be read (by default empty: a test that must tell a
// missing file from an empty one passes a marker).
QByteArray readFile(const QString &path, const QByteArray &unreadable = {});

// Writes a fixture whole, making its folder first and replacing what was there. False when any
// step fails.
bool writeBytes(const QString &path, const QByteArray &bytes);

// Every entry of a folder, hidden ones and symbolic links included, sorted by name.
QStringList entriesOf(const QString &folder);

// The path as the system calls (and the tag binding) take it.
QByteArray native(const QString &path);

// Removes a folder and all it holds, also entries whose names Qt cannot decode (and so cannot
// remove). Links are removed, not followed.
void removeTree(const QString &folder);

// A chain of folders in `root` whose path is longer than `length` bytes, made one level at a time
// (no call takes a path that long); its path, or an empty one when it cannot be made. A `carried`
// file or folder is moved into its last level.
QString makeDeepFolder(const QString &root, qsizetype length, const QString &carried = {});

// Removes the folder `name` in `root` with all it holds, level by level, so that paths longer
// than the system takes (makeDeepFolder) go too.
void removeDeepTree(const QString &root, const QString &name);

// The two paths lie on different file systems (both must exist).
bool onOtherFileSystems(const QString &a, const QString &b);

// Every channel of `a` differs from `b`'s by at most `tolerance` (alpha not counted): pictures
// that pass through JPEG, scaling or smoothing come back near, not equal.
bool colorsNear(QColor a, QColor b, int tolerance);

// The picture's centre pixel is near `expected` (see colorsNear); false for a null picture.
bool centreColorNear(const QImage &picture, QColor expected, int tolerance);

} // namespace TestHelpers
