// A book of files in every form the tag layer must not disturb, opened and saved without an
// edit: each file is afterwards as it was, byte for byte, but for the book-wide "TPE2" that the
// default settings write.

#include "tst_saving.h"

#include "foundation/config.h"
#include "support/modalanswer.h"
#include "support/readback.h"

#include <QBuffer>

namespace {

namespace Raw = Mp3Synth::Raw;
using Raw::Encoding;

constexpr int kTracks = 4;
// What the default settings write into "TPE2" of every track; the narrator's two values are
// read as one text.
const QString kAuthorAndNarrator =
    QStringLiteral("Anton Tschechow (Author), Eine Zweite (Narrator)");

QByteArray picture(const char *format)
{
    QImage image(QSize(40, 30), QImage::Format_RGB32);
    image.fill(chapterColor(3));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray pictureBody(const QByteArray &mimeType, const QByteArray &image)
{
    return QByteArray(1, '\0') + mimeType + QByteArray("\0\x03\0", 3) + image;
}

// What every track holds alike, so that the check before saving finds nothing to warn of:
// title, author, album, track, a narrator and a genre of two values each, a plain comment.
QByteArray common(int version, int track)
{
    const bool v22 = version == 2;
    const Encoding encoding = version == 4 ? Encoding::Utf8 : Encoding::Utf16;
    const auto text = [&](const char *v22Id, const char *id, const QStringList &values) {
        return Raw::frame(version, v22 ? v22Id : id, Raw::textBody(values, encoding));
    };
    return text("TT2", "TIT2", {QStringLiteral("Kapitel %1").arg(track)}) +
           text("TP1", "TPE1", {QStringLiteral("Anton Tschechow")}) +
           text("TAL", "TALB", {QStringLiteral("Die Steppe")}) +
           text("TRK", "TRCK", {QStringLiteral("%1/%2").arg(track).arg(kTracks)}) +
           text("TP3", "TPE3", {QStringLiteral("Eine"), QStringLiteral("Zweite")}) +
           text("TCO", "TCON", {QStringLiteral("Hörbuch"), QStringLiteral("Klassik")}) +
           Raw::frame(version, v22 ? "COM" : "COMM",
                      Raw::commentBody({}, QStringLiteral("Ungekürzt"), encoding));
}

// An ID3v1.0 tag, whose comment fills all 30 bytes, or an ID3v1.1 one with the track.
QByteArray id3v1(int track, bool withTrack)
{
    return Raw::id3v1(QStringLiteral("Kapitel %1").arg(track).toLatin1(), "Anton Tschechow",
                      "Die Steppe", "1888", "Thirty characters of comment!!", withTrack ? track : 0,
                      101);
}

// APE items in no order of keys, of mixed case.
QByteArray apeTag(int track, bool withHeader)
{
    return Raw::apeTag({Raw::apeItem("Title", QStringLiteral("Kapitel %1").arg(track).toUtf8()),
                        Raw::apeItem("Artist", "Anton Tschechow"),
                        Raw::apeItem("Track", QByteArray::number(track)),
                        Raw::apeItem("Album", "Die Steppe")},
                       withHeader);
}

// Track 1: v2.3 with the frames v2.4 dropped (volume, equaliser, dates, size), no cover, an
// ID3v1.0 tag. Track 2: v2.2 with a frame TagLib does not know and a JPEG, an APE tag. Track 3:
// v2.4 with described comments, a WebP cover, APE and ID3v1.1 tags. Track 4: v2.3 with
// described comments, a JPEG, and the author and narrator in "TPE2" already.
QByteArray fileBytes(int track, const QByteArray &audio)
{
    switch (track) {
    case 1:
        return Raw::tag(3,
                        common(3, 1) +
                            Raw::frame(3, "TYER", Raw::textBody({QStringLiteral("1888")})) +
                            Raw::frame(3, "TDAT", Raw::textBody({QStringLiteral("0305")})) +
                            Raw::frame(3, "RVAD", QByteArray("\x03\x10\x12\x34\x56\x78", 6)) +
                            Raw::frame(3, "EQUA", QByteArray("\x10\x80\x64\x01\x00", 5)) +
                            Raw::frame(3, "TRDA", Raw::textBody({QStringLiteral("3rd May")})) +
                            Raw::frame(3, "TSIZ", Raw::textBody({QStringLiteral("123456")})),
                        100) +
               audio + id3v1(1, false);
    case 2:
        return Raw::tag(2,
                        common(2, 2) +
                            Raw::frame(2, "TYE", Raw::textBody({QStringLiteral("1888")})) +
                            Raw::frame(2, "XYZ", QByteArray("private data", 12)) +
                            Raw::frame(2, "RVA", QByteArray("\x03\x10\x12\x34\x56\x78", 6)) +
                            Raw::describedComments(2, Encoding::Utf16) +
                            Raw::frame(2, "PIC", QByteArray("\0JPG\x03\0", 6) + picture("JPG")),
                        20) +
               audio + apeTag(2, true);
    case 3:
        return Raw::tag(4,
                        common(4, 3) +
                            Raw::frame(4, "TDRC", Raw::textBody({QStringLiteral("1888-05-03")})) +
                            Raw::describedComments(4, Encoding::Utf16) +
                            Raw::frame(4, "APIC", pictureBody("image/webp", picture("WEBP"))),
                        0) +
               audio + apeTag(3, false) + id3v1(3, true);
    default:
        return Raw::tag(3,
                        common(3, 4) +
                            Raw::frame(3, "TYER", Raw::textBody({QStringLiteral("1888")})) +
                            Raw::frame(3, "TPE2", Raw::textBody({kAuthorAndNarrator})) +
                            Raw::describedComments(3, Encoding::Utf16) +
                            Raw::frame(3, "APIC", pictureBody("image/jpeg", picture("JPG"))),
                        64) +
               audio;
    }
}

} // namespace

// Saved with the dialog's defaults and the settings' defaults. Of these, only author and
// narrator into "TPE2" write a book-wide value: tracks 1 to 3 get that frame after their own and
// may grow their tag; track 4, which holds it already, and every other frame, the tag versions,
// the trailing tags and the audio stay as they were. The first track has no cover, so no cover
// goes to every file and there is no "cover.jpg".
void TestSaving::untouchedSaveKeepsEveryFile()
{
    Config::SetWriteCombinedAuthorNarrator(true);
    Config::SetWriteComposer(false);
    Mp3Synth::Options options;
    options.seconds = 0.3;
    const QByteArray audio = Mp3Synth::mpegStream(options);
    QStringList files;
    QList<QByteArray> originals;
    for (int track = 1; track <= kTracks; ++track) {
        files.append(QDir(bookFolder()).filePath(chapterName(track)));
        originals.append(fileBytes(track, audio));
        QVERIFY(writeBytes(files.last(), originals.last()));
    }
    CHECKED(load(bookFolder()));
    QCOMPARE(m_window->SelectedAudioFile()->File, files.first());
    for (int row = 0; row < kTracks; ++row)
        QCOMPARE(trackAt(row)->AlbumArtistCombined(), kAuthorAndNarrator);

    answerSaveDialog({0, true, true, QString()});
    CHECKED(clickSave());
    QVERIFY(!ModalAnswer::pending());
    verifyIdle(QStringLiteral("Changes saved."), false);

    for (int i = 0; i < kTracks; ++i) {
        const QString &file = files.at(i);
        const QByteArray saved = readFile(file);
        const QByteArray &original = originals.at(i);
        const QByteArray tag = Raw::tagOf(saved);
        QCOMPARE(tag.left(4), Raw::tagOf(original).left(4));
        // The audio lies between the ID3v2 tag and the APE or ID3v1 tags.
        QVERIFY2(saved.mid(tag.size(), audio.size()) == audio, qPrintable(file));
        const qsizetype trailer = original.size() - Raw::tagOf(original).size() - audio.size();
        QCOMPARE(saved.right(trailer).toHex(' '), original.right(trailer).toHex(' '));
        QCOMPARE(ReadBack::read(file).textFrames.value("TPE2"), kAuthorAndNarrator);
        QList<QByteArray> frames = Raw::framesOf(tag);
        if (i < kTracks - 1) {
            QVERIFY(!frames.isEmpty());
            QVERIFY(frames.takeLast().startsWith(i == 1 ? "TP2" : "TPE2"));
            QCOMPARE(frames, Raw::framesOf(Raw::tagOf(original)));
        } else {
            QCOMPARE(frames, Raw::framesOf(Raw::tagOf(original)));
            QVERIFY2(saved == original, qPrintable(file));
        }
    }
    QCOMPARE(entriesOf(bookFolder()),
             QStringList({chapterName(1), chapterName(2), chapterName(3), chapterName(4), kIndex}));
}
