#pragma once

#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

// A file type the application accepts; the classic codes and the UTI only mean something on
// macOS, the name is what filters and the folder scan compare with.
struct FileType
{
    QString Name;
    QString Extensions; // ".jpg;.jpeg", each with its full stop
    QString MacType;
    QString MacCreator;
    QString MimeType;
    bool Imported = true;
    QString ConformsTo;
    QString UTI;
};

// PNG and JPEG pictures, for the cover image.
namespace ImageFileTypes {
const FileType &Png();
const FileType &Jpeg();
QString All();
QList<const FileType *> List();
// The name of the file dialog's filter for all of them.
QString displayName();
} // namespace ImageFileTypes

// MP3 files and folders, for loading an audiobook.
namespace AudioFileTypes {
const FileType &Mp3();
const FileType &SpecialFolder();
QString All();
QList<const FileType *> List();
} // namespace AudioFileTypes

// The registry that matches files to the registered types.
namespace FileTypes {

// Registers both sets, images first; a second call does nothing.
void registerAll();

// The name of the registered type of a path ("Audio/MP3", "special/folder"), or empty.
// Extensions match whatever their letter case.
QString typeNameOf(const QString &path);
// The same for an entry already looked at (a folder listing's): asks the disk nothing more.
QString typeNameOf(const QFileInfo &info);

// Whether a path belongs to one of the types a filter text (";"-separated names) names.
bool accepts(const QString &filter, const QString &path);

// Name filters for a file dialog ("Audio/MP3 (*.mp3)"); the folder type adds none. With a set
// name and more than one type, one filter of that name for all their extensions comes first.
QStringList dialogNameFilters(const QString &filter, const QString &setName = QString());

} // namespace FileTypes
