#include "foundation/appimages.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace AppImages {

QString resourcePath(const QString &name) { return QStringLiteral(":/images/%1.png").arg(name); }

QImage image(const QString &name)
{
    static QMutex mutex;
    static QHash<QString, QImage> cache;
    QMutexLocker lock(&mutex);
    const auto found = cache.constFind(name);
    if (found != cache.constEnd())
        return found.value();
    QImage loaded(resourcePath(name));
    if (!loaded.isNull())
        cache.insert(name, loaded);
    return loaded;
}

} // namespace AppImages
