#include "model/bookfiles.h"

#include "foundation/folderitemextensions.h"
#include "foundation/runtimeexception.h"
#include "foundation/stringutils.h"
#include "model/audiofile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

namespace Helpers {

namespace {

// File systems limit a name to 255 bytes.
constexpr qsizetype kMaxNameBytes = 255;
const QString kExtension = QStringLiteral(".mp3");
constexpr int kCoverSize = 150;
constexpr int kCoverJpegQuality = 80;

// Replaces the first occurrence only, whatever its letter case; later ones stay as written.
void replaceFirst(QString &text, const QString &placeholder, const QString &value)
{
    const qsizetype at = text.indexOf(placeholder, 0, Qt::CaseInsensitive);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
}

qsizetype utf8Length(char32_t codePoint)
{
    if (codePoint < 0x80)
        return 1;
    if (codePoint < 0x800)
        return 2;
    if (codePoint < 0x10000)
        return 3;
    return 4;
}

// The longest start of the text that takes at most maxBytes in UTF-8, cut between characters.
QString leftUtf8(const QString &text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype units = 1;
        char32_t codePoint = text.at(i).unicode();
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        // A lone surrogate becomes U+FFFD in UTF-8, three bytes like any other BMP character.
        bytes += utf8Length(codePoint);
        if (bytes > maxBytes)
            break;
        i += units;
    }
    return text.left(i);
}

QString coverBase64(const QImage &cover)
{
    if (cover.isNull())
        return {};
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    cover.save(&buffer, "JPG", kCoverJpegQuality);
    return QString::fromLatin1(jpeg.toBase64());
}

} // namespace

QString BuildFilename(const std::shared_ptr<AudioFile> &track, const QString &mask)
{
    if (!track)
        return {};
    QString stem = mask;
    replaceFirst(stem, QStringLiteral("{track}"), track->paddedTrack());
    replaceFirst(stem, QStringLiteral("{title}"), track->Title());
    replaceFirst(stem, QStringLiteral("{author}"), track->Artist);
    replaceFirst(stem, QStringLiteral("{album}"), track->Album);

    // The extension stays whole: only the stem is made safe and, when too long, shortened.
    QString safe = StringUtils::CreateSafeFilename(stem, QStringLiteral("_"));
    if (safe.isEmpty())
        safe = QStringLiteral("_"); // ".mp3" alone would be a hidden file
    return leftUtf8(safe, kMaxNameBytes - kExtension.size()) + kExtension;
}

QString ReplacePlaceholder(const QString &text, const std::shared_ptr<AudioFile> &track)
{
    if (!track)
        return {};
    // Tag values are text, never markup.
    const auto fill = [](QString &page, const char *placeholder, const QString &value) {
        replaceFirst(page, QString::fromLatin1(placeholder), value.toHtmlEscaped());
    };
    QString page = text;
    fill(page, "{author}", track->Artist);
    fill(page, "{album}", track->Album);
    fill(page, "{narrator}", track->Narrator);
    fill(page, "{description}", track->Comment);
    fill(page, "{year}", QString::number(track->Year));
    fill(page, "{tracks}", QString::number(track->AlbumTotalFiles));
    fill(page, "{time}", track->AlbumTotalLength());
    fill(page, "{publisher}", track->Publisher);
    fill(page, "{reading}", track->Reading);
    fill(page, "{genre}", track->Genre);
    fill(page, "{title}", track->Title());
    fill(page, "{length}", track->AlbumTotalLength());
    return page;
}

void WriteAudiobookInfoFile(const std::shared_ptr<AudioFile> &track, const QString &folder)
{
    if (!track)
        return;
    QString page = ReplacePlaceholder(kAudiobookInfoTemplate(), track);
    replaceFirst(page, QStringLiteral("{imgwidth}"), QString::number(kCoverSize));
    replaceFirst(page, QStringLiteral("{imgheight}"), QString::number(kCoverSize));
    // Without a cover that shows, the page has no picture rather than an empty or a 1-pixel one.
    const QString cover =
        track->HasCoverImage() ? coverBase64(track->FirstCoverImage()) : QString();
    if (cover.isEmpty())
        page.remove(QRegularExpression(QStringLiteral("<img[^>]*\\{imgdata64\\}[^>]*>"),
                                       QRegularExpression::CaseInsensitiveOption));
    replaceFirst(page, QStringLiteral("{imgdata64}"), cover);

    QString target;
    if (!folder.isEmpty()) {
        target = QDir(folder).filePath(QStringLiteral("index.html"));
    } else {
        if (track->File.isEmpty())
            throw NilObjectException(QStringLiteral("The track has no file beside which "
                                                    "\"index.html\" could be written."));
        target = QFileInfo(track->File).dir().filePath(QStringLiteral("index.html"));
    }
    // Written whole or not at all: a failed write leaves an older page as it was.
    FolderItemExtensions::WriteAllText(target, page);
}

} // namespace Helpers
