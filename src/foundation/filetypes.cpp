/*
 * Defines the image and audio file types as function-local statics and matches paths against those
 * registered in one mutex-guarded list of pointers. registerAll must run before typeNameOf,
 * accepts or dialogNameFilters find anything; until then every lookup comes back empty. Matching
 * walks the list in registration order and returns the first type whose extension equals the
 * path's last suffix, ignoring case, while the folder type matches directories only.
 */
#include "foundation/filetypes.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Every type built here is marked imported, and its MimeType stays empty.
FileType makeType(const char *name, const char *extensions, const char *macType,
                  const char *macCreator, const char *conformsTo, const char *uti)
{
    FileType type;
    type.Name = QString::fromUtf8(name);
    type.Extensions = QString::fromUtf8(extensions);
    type.MacType = QString::fromUtf8(macType);
    type.MacCreator = QString::fromUtf8(macCreator);
    type.Imported = true;
    type.ConformsTo = QString::fromUtf8(conformsTo);
    type.UTI = QString::fromUtf8(uti);
    return type;
}

struct Registry
{
    QMutex mutex;
    // Holds pointers to the static types, so each stays valid for the whole run; registerType
    // skips a pointer already held.
    QList<const FileType *> registered;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

void registerType(const FileType &type)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    if (!r.registered.contains(&type))
        r.registered.append(&type);
}

bool isFolderType(const FileType &type)
{
    // The folder type is recognised by its name, not by its address.
    return type.Name == AudioFileTypes::SpecialFolder().Name;
}

} // namespace

namespace ImageFileTypes {

const FileType &Png()
{
    static const FileType type =
        makeType("Image (.png)", ".png", "PNGf", "ogle", "public.image, public.data", "public.png");
    return type;
}

const FileType &Jpeg()
{
    static const FileType type = makeType("Image (.jpg)", ".jfif;.jpe;.jpeg;.jpg", "JPEG", "prvw",
                                          "public.image, public.data", "public.jpeg");
    return type;
}

QString All()
{
    return QStringLiteral("Image (.png);Image (.jpg)");
}

QList<const FileType *> List()
{
    return {&Png(), &Jpeg()};
}

QString displayName()
{
    return QStringLiteral("Images");
}

} // namespace ImageFileTypes

namespace AudioFileTypes {

const FileType &Mp3()
{
    static const FileType type =
        makeType("Audio/MP3", ".mp3", "Mp3 ", "TVOD", "public.audio, public.data", "public.mp3");
    return type;
}

const FileType &SpecialFolder()
{
    // Its empty extension list never matches a file by suffix; typeNameOf tests it against
    // directories instead.
    static const FileType type =
        makeType("special/folder", "", "fold", "MACS", ", public.data", "");
    return type;
}

QString All()
{
    return QStringLiteral("Audio/MP3;special/folder");
}

QList<const FileType *> List()
{
    return {&Mp3(), &SpecialFolder()};
}

} // namespace AudioFileTypes

namespace FileTypes {

void registerAll()
{
    for (const FileType *type : ImageFileTypes::List())
        registerType(*type);
    for (const FileType *type : AudioFileTypes::List())
        registerType(*type);
}

QString typeNameOf(const QString &path)
{
    return typeNameOf(QFileInfo(path));
}

QString typeNameOf(const QFileInfo &info)
{
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    for (const FileType *type : std::as_const(r.registered)) {
        if (isFolderType(*type)) {
            if (info.isDir())
                return type->Name;
            continue;
        }
        if (info.isDir())
            continue;
        // Only the last suffix counts: "book.tar.MP3" gives ".MP3", which matches ".mp3", and a
        // name without a dot gives ".", which matches no extension.
        const QString suffix = QLatin1Char('.') + info.suffix();
        for (const QString &extension :
             type->Extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (suffix.compare(extension, Qt::CaseInsensitive) == 0)
                return type->Name;
        }
    }
    return {};
}

bool accepts(const QString &filter, const QString &path)
{
    const QString name = typeNameOf(path);
    // An unregistered path gives an empty name, which would otherwise match the empty part of a
    // filter such as "Audio/MP3;".
    return !name.isEmpty() && filter.split(QLatin1Char(';')).contains(name);
}

QStringList dialogNameFilters(const QString &filter, const QString &setName)
{
    QStringList filters;
    QStringList allPatterns;
    const QStringList names = filter.split(QLatin1Char(';'));
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    for (const FileType *type : std::as_const(r.registered)) {
        // A name in the filter that is not registered adds no filter.
        if (isFolderType(*type) || !names.contains(type->Name))
            continue;
        QStringList patterns;
        for (const QString &extension :
             type->Extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << QLatin1Char('*') + extension;
        // For example, "Image (.jpg) (*.jfif *.jpe *.jpeg *.jpg)".
        filters << QStringLiteral("%1 (%2)").arg(type->Name, patterns.join(QLatin1Char(' ')));
        allPatterns << patterns;
    }
    // A dialog opens on its first filter, which must show every file of the set.
    if (!setName.isEmpty() && filters.size() > 1)
        filters.prepend(QStringLiteral("%1 (%2)").arg(setName, allPatterns.join(QLatin1Char(' '))));
    // With ImageFileTypes::All() and "Images", the result starts with "Images (*.png *.jfif *.jpe
    // *.jpeg *.jpg)", followed by one filter per type.
    return filters;
}

} // namespace FileTypes
