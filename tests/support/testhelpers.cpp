#include "support/testhelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <ftw.h>
#include <sys/stat.h>

namespace TestHelpers {

namespace {
int removeEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return ::remove(path);
}
} // namespace

void removeTree(const QString &folder)
{
    ::nftw(QFile::encodeName(folder).constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

QByteArray readFile(const QString &path, const QByteArray &unreadable)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : unreadable;
}

bool onOtherFileSystems(const QString &a, const QString &b)
{
    struct stat first;
    struct stat second;
    return ::stat(QFile::encodeName(a), &first) == 0 &&
           ::stat(QFile::encodeName(b), &second) == 0 && first.st_dev != second.st_dev;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

bool colorsNear(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

bool centreColorNear(const QImage &picture, QColor expected, int tolerance)
{
    return !picture.isNull() &&
           colorsNear(picture.pixelColor(picture.width() / 2, picture.height() / 2), expected,
                      tolerance);
}

} // namespace TestHelpers
