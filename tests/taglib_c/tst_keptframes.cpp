// A save through the binding writes back, byte for byte, every frame the caller did not change:
// described comments, frames of several values, frames of ID3v2.2 and v2.3 that v2.4 has no
// place for, the form of a track number.

#include "support/handle.h"
#include "support/mp3synth.h"
#include "support/readback.h"
#include "support/tagbytes.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"
#include "taglib_c/tag_c.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Mp3Synth::Raw::Encoding;
using TestHelpers::native;
using TestHelpers::readFile;
using TestHelpers::writeBytes;

namespace Raw = Mp3Synth::Raw;

namespace {

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QByteArray pictureBody(const QByteArray &image)
{
    return QByteArray("\0image/jpeg\0\x03\0", 14) + image;
}

QByteArray v22PictureBody(const QByteArray &image)
{
    return QByteArray("\0JPG\x03\0", 6) + image;
}

const QByteArray kImage = QByteArray("\xFF\xD8\xFF\xE0 not decoded, kept as it is \xFF\xD9", 34);

// A v2.4 tag with frames of several values and described comments.
QByteArray v24Tag()
{
    return Raw::tag(
        4,
        Raw::frame(4, "TIT2", Raw::textBody({QStringLiteral("Kapitel 3")}, Encoding::Utf8)) +
            Raw::frame(
                4, "TPE1",
                Raw::textBody({QStringLiteral("Anton"), QStringLiteral("Чехов")}, Encoding::Utf8)) +
            Raw::frame(4, "TPE3",
                       Raw::textBody({QStringLiteral("Eine"), QStringLiteral("Zweite")},
                                     Encoding::Utf16)) +
            Raw::frame(4, "TCON",
                       Raw::textBody({QStringLiteral("Hörbuch"), QStringLiteral("Krimi")})) +
            Raw::frame(4, "TRCK", Raw::textBody({QStringLiteral("3/12")})) +
            Raw::frame(4, "TDRC", Raw::textBody({QStringLiteral("2019-05-03")})) +
            Raw::frame(4, "COMM", Raw::commentBody({}, QStringLiteral("Ungekürzt"))) +
            Raw::describedComments(4, Encoding::Utf8) + Raw::frame(4, "APIC", pictureBody(kImage)),
        64);
}

// A v2.3 tag with the frames v2.4 dropped: volume, equaliser, recording dates, size.
QByteArray v23Tag()
{
    return Raw::tag(
        3,
        Raw::frame(3, "TIT2", Raw::textBody({QStringLiteral("Kapitel 3")}, Encoding::Utf16)) +
            Raw::frame(3, "TPE1",
                       Raw::textBody({QStringLiteral("Anton"), QStringLiteral("Tschechow")})) +
            Raw::frame(3, "TYER", Raw::textBody({QStringLiteral("2019")})) +
            Raw::frame(3, "TDAT", Raw::textBody({QStringLiteral("0305")})) +
            Raw::frame(3, "RVAD", QByteArray("\x03\x10\x12\x34\x56\x78\x00\x00\x00\x00", 10)) +
            Raw::frame(3, "EQUA", QByteArray("\x10\x80\x64\x01\x00", 5)) +
            Raw::frame(3, "TRDA", Raw::textBody({QStringLiteral("3rd May 2019")})) +
            Raw::frame(3, "TSIZ", Raw::textBody({QStringLiteral("123456")})) +
            Raw::frame(3, "TRCK", Raw::textBody({QStringLiteral("3/12")})) +
            Raw::frame(3, "COMM", Raw::commentBody({}, QStringLiteral("Ungekürzt"))) +
            Raw::describedComments(3, Encoding::Utf16) + Raw::frame(3, "APIC", pictureBody(kImage)),
        100);
}

// A v2.2 tag with frames TagLib does not know and those v2.4 dropped.
QByteArray v22Tag()
{
    return Raw::tag(
        2,
        Raw::frame(2, "TT2", Raw::textBody({QStringLiteral("Kapitel 3")})) +
            Raw::frame(2, "TP1", Raw::textBody({QStringLiteral("Tschechow")}, Encoding::Utf16)) +
            Raw::frame(2, "TYE", Raw::textBody({QStringLiteral("2019")})) +
            Raw::frame(2, "TDA", Raw::textBody({QStringLiteral("0305")})) +
            Raw::frame(2, "RVA", QByteArray("\x03\x10\x12\x34\x56\x78\x00\x00\x00\x00", 10)) +
            Raw::frame(2, "XYZ", QByteArray("private data", 12)) +
            Raw::frame(2, "TRK", Raw::textBody({QStringLiteral("3/12")})) +
            Raw::frame(2, "COM", Raw::commentBody({}, QStringLiteral("Ungekürzt"))) +
            Raw::describedComments(2, Encoding::Utf16) +
            Raw::frame(2, "PIC", v22PictureBody(kImage)),
        20);
}

QByteArray tagOfVersion(int version)
{
    return version == 2 ? v22Tag() : version == 3 ? v23Tag() : v24Tag();
}

// The frames of `original` that are not in `changed`, in their order.
QList<QByteArray> framesBesides(const QByteArray &original, const QList<QByteArray> &changed)
{
    QList<QByteArray> kept = Raw::framesOf(original);
    for (const QByteArray &frame : changed)
        kept.removeOne(frame);
    return kept;
}

// The first frame of the tag whose identifier is that.
QByteArray frameWithId(const QByteArray &tag, const QByteArray &id)
{
    for (const QByteArray &frame : Raw::framesOf(tag)) {
        if (frame.startsWith(id))
            return frame;
    }
    return {};
}

// A v2.4 frame's identifier and content, with the unsynchronisation its tag or its own flags
// say it has undone, and its data length indicator left out.
QByteArray v24FrameContent(const QByteArray &frame, bool tagUnsynchronised)
{
    const char formatFlags = frame.at(9);
    QByteArray body = frame.mid(10);
    if (tagUnsynchronised || (formatFlags & 0x02))
        body = TagBytes::resynchronised(body);
    if (formatFlags & 0x01)
        body = body.mid(4);
    return frame.left(4) + body;
}

// The frame with its two flag bytes set as given (their meaning differs between v2.3 and v2.4).
QByteArray flagged(const QByteArray &frame, char first, char second)
{
    QByteArray bytes = frame;
    bytes[8] = first;
    bytes[9] = second;
    return bytes;
}

// A v2.4 frame whose size is a plain number, as some writers make them.
QByteArray withPlainSize(const QByteArray &frame)
{
    QByteArray bytes = frame;
    const auto size = quint32(frame.size() - 10);
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = char((size >> (8 * (3 - i))) & 0xff);
    return bytes;
}

// A v2.4 frame whose size is given again as v2.4 asks for it.
QByteArray withSynchsafeSize(const QByteArray &frame)
{
    return Raw::frame(4, frame.left(4), frame.mid(10)).left(8) + frame.mid(8);
}

// A tag with these header flags.
QByteArray withFlags(const QByteArray &tag, char flags)
{
    QByteArray bytes = tag;
    bytes[5] = flags;
    return bytes;
}

// A v2.4 tag with a footer behind it, as the header says.
QByteArray withFooter(const QByteArray &tag)
{
    const QByteArray flagged = withFlags(tag, '\x10');
    return flagged + "3DI" + flagged.mid(3, 7);
}

QByteArray textFrame(int version, const QByteArray &id, const QString &text)
{
    return Raw::frame(version, id, Raw::textBody({text}));
}

// A picture whose frame is 3952 bytes large: written as a plain number, its size has no byte
// with the high bit set, so that it also reads as another, synchsafe size.
QByteArray largePictureFrame()
{
    const QByteArray image = QByteArray("\xFF\xD8", 2) + QByteArray(3934, 'x') + "\xFF\xD9";
    return withPlainSize(Raw::frame(4, "APIC", pictureBody(image)));
}

// Makes a change through the binding: "title=…", "year=…", "track=…" or "TXXX=…" for a frame.
void change(const Handle &handle, const QString &action)
{
    const qsizetype equals = action.indexOf(QLatin1Char('='));
    const QString what = action.left(equals);
    const QByteArray value = action.mid(equals + 1).toUtf8();
    if (what == QStringLiteral("title"))
        taglib_tag_set_title(handle.tag(), value.constData());
    else if (what == QStringLiteral("year"))
        taglib_tag_set_year(handle.tag(), value.toUInt());
    else
        taglib_tag_set_tag_value(handle.tag(), what.toLatin1().constData(), value.constData());
}

QString lastMessage()
{
    return QString::fromUtf8(taglib_last_message());
}

} // namespace

class TestKeptFrames : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString fileWithTag(const QByteArray &tag, const QByteArray &trailer = {}) const
    {
        Mp3Synth::Options options;
        options.seconds = 1;
        const QString file = m_dir->path() + QStringLiteral("/Kapitel – 03.mp3");
        if (!writeBytes(file, tag + Mp3Synth::mpegStream(options) + trailer))
            qFatal("cannot write %s", qPrintable(file));
        return file;
    }

private slots:
    void initTestCase() { taglib_set_strings_unicode(1); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        taglib_tag_free_strings();
        m_dir.reset();
    }

    void untouchedSaveKeepsTheFile_data()
    {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<bool>("samePicture");

        for (const int version : {2, 3, 4}) {
            QTest::addRow("v2.%d", version) << tagOfVersion(version) << false;
            QTest::addRow("v2.%d, same picture written", version) << tagOfVersion(version) << true;
        }
        QTest::newRow("v2.4, only described comments")
            << Raw::tag(4, Raw::describedComments(4, Encoding::Utf8), 0) << false;
        QTest::newRow("v2.4, only a narrator")
            << Raw::tag(4, Raw::frame(4, "TPE3", Raw::textBody({QStringLiteral("Eine")})), 0)
            << false;
        QTest::newRow("v2.4, only padding") << Raw::tag(4, {}, 200) << false;
        QTest::newRow("v2.3, only padding") << Raw::tag(3, {}, 200) << false;
        QTest::newRow("v2.3, only frames v2.4 dropped")
            << Raw::tag(3,
                        Raw::frame(3, "RVAD", QByteArray("\x03\x10\x12\x34\x56\x78", 6)) +
                            Raw::frame(3, "TSIZ", Raw::textBody({QStringLiteral("123456")})),
                        0)
            << false;
    }

    // Every field set again to what it was, and the cover to the bytes it had: the file is as
    // it was, tag version, encodings, frame order and padding included.
    void untouchedSaveKeepsTheFile()
    {
        QFETCH(QByteArray, tag);
        QFETCH(bool, samePicture);
        const QString file = fileWithTag(tag);
        const QByteArray before = readFile(file);
        {
            Handle handle(file);
            QVERIFY(handle.valid());
            handle.writeBackAsRead();
            QVERIFY(handle.save());
        }
        if (samePicture) {
            const QString image = m_dir->path() + QStringLiteral("/cover.jpg");
            QVERIFY(writeBytes(image, kImage));
            QCOMPARE(taglib_write_picture(native(file).constData(), native(image).constData(), 3,
                                          "image/jpeg"),
                     qint64(kImage.size()));
        }
        QCOMPARE(Raw::framesOf(Raw::tagOf(readFile(file))), Raw::framesOf(tag));
        QVERIFY(readFile(file) == before);
    }

    void changedFieldLeavesTheOtherFrames_data()
    {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<QByteArray>("changedId");
        QTest::addColumn<QString>("field");

        for (const int version : {2, 3, 4}) {
            const QByteArray tag = tagOfVersion(version);
            const bool v22 = version == 2;
            QTest::addRow("v2.%d, title", version)
                << tag << QByteArray(v22 ? "TT2" : "TIT2") << QStringLiteral("title");
            QTest::addRow("v2.%d, artist of two values", version)
                << tag << QByteArray(v22 ? "TP1" : "TPE1") << QStringLiteral("artist");
            // v2.4 has a narrator of two values; the others get a new frame at the end.
            QTest::addRow("v2.%d, narrator", version)
                << tag << QByteArray(version == 4 ? "TPE3" : "") << QStringLiteral("narrator");
            QTest::addRow("v2.%d, other picture", version)
                << tag << QByteArray(v22 ? "PIC" : "APIC") << QStringLiteral("picture");
        }
    }

    // The changed frame is written in the tag's own version; every other frame keeps its bytes
    // and its order, the frames TagLib cannot write included.
    void changedFieldLeavesTheOtherFrames()
    {
        QFETCH(QByteArray, tag);
        QFETCH(QByteArray, changedId);
        QFETCH(QString, field);
        const QString file = fileWithTag(tag);
        const QByteArray audio = Mp3Synth::audioBytes(file);
        const QByteArray picture = Mp3Synth::makeJpeg(QSize(8, 8));
        if (field == QStringLiteral("picture")) {
            const QString image = m_dir->path() + QStringLiteral("/cover.jpg");
            QVERIFY(writeBytes(image, picture));
            QVERIFY(taglib_write_picture(native(file).constData(), native(image).constData(), 3,
                                         "image/jpeg") > 0);
        } else {
            Handle handle(file);
            handle.writeBackAsRead();
            if (field == QStringLiteral("title"))
                taglib_tag_set_title(handle.tag(), "Neuer Titel – 東京");
            else if (field == QStringLiteral("artist"))
                taglib_tag_set_artist(handle.tag(), "Nur einer");
            else
                taglib_tag_set_tag_value(handle.tag(), "TPE3", "Ульяна");
            QVERIFY(handle.save());
        }

        const QByteArray saved = Raw::tagOf(readFile(file));
        QCOMPARE(saved.at(3), tag.at(3));
        const QByteArray changed = changedId.isEmpty() ? QByteArray() : frameWithId(tag, changedId);
        QList<QByteArray> frames = Raw::framesOf(saved);
        const QList<QByteArray> originals = Raw::framesOf(tag);
        const qsizetype at = changed.isEmpty() ? originals.size() : originals.indexOf(changed);
        QVERIFY(at >= 0 && at < frames.size());
        const QByteArray written = frames.takeAt(at);
        QVERIFY(written.startsWith(changedId.isEmpty() ? QByteArray(tag.at(3) == 2 ? "TP3" : "TPE3")
                                                       : changedId));
        QCOMPARE(frames, framesBesides(tag, {changed}));

        const ReadBack::FileTags read = ReadBack::read(file);
        QVERIFY(read.valid);
        if (field == QStringLiteral("title"))
            QCOMPARE(read.title, QStringLiteral("Neuer Titel – 東京"));
        else if (field == QStringLiteral("artist"))
            QCOMPARE(read.artist, QStringLiteral("Nur einer"));
        else if (field == QStringLiteral("narrator"))
            QCOMPARE(read.textFrames.value("TPE3"), QStringLiteral("Ульяна"));
        else
            QVERIFY(read.frontCover == picture);
        QCOMPARE(read.track, 3u);
        QCOMPARE(read.year, 2019u);
        QVERIFY(Mp3Synth::audioBytes(file) == audio);
    }

    void commentIsTheFrameWithoutDescription_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("comment");

        for (const int version : {2, 3, 4}) {
            QTest::addRow("v2.%d, cleared", version)
                << version << QStringLiteral("Ungekürzt") << QString();
            QTest::addRow("v2.%d, changed", version)
                << version << QStringLiteral("Ungekürzt") << QStringLiteral("Gekürzt – 東京");
            QTest::addRow("v2.%d, none, one given", version)
                << version << QString() << QStringLiteral("Gekürzt");
        }
    }

    // The comment reads and writes the comment frame without a description; the described
    // ones (gapless playback, volume) stay as they were, also when the comment is cleared.
    void commentIsTheFrameWithoutDescription()
    {
        QFETCH(int, version);
        QFETCH(QString, plain);
        QFETCH(QString, comment);
        const QByteArray id = version == 2 ? "COM" : "COMM";
        const QByteArray described =
            Raw::describedComments(version, version == 4 ? Encoding::Utf8 : Encoding::Utf16);
        const QByteArray plainFrame =
            plain.isEmpty() ? QByteArray() : Raw::frame(version, id, Raw::commentBody({}, plain));
        const QByteArray title = Raw::frame(version, version == 2 ? "TT2" : "TIT2",
                                            Raw::textBody({QStringLiteral("Kapitel 3")}));
        const QString file = fileWithTag(Raw::tag(version, title + described + plainFrame, 10));
        {
            Handle handle(file);
            QCOMPARE(handle.comment(), plain);
            handle.writeBackAsRead();
            taglib_tag_set_comment(handle.tag(), comment.toUtf8().constData());
            QCOMPARE(handle.comment(), comment);
            QVERIFY(handle.save());
        }
        Handle handle(file);
        QCOMPARE(handle.comment(), comment);
        const QList<QByteArray> frames = Raw::framesOf(Raw::tagOf(readFile(file)));
        const QList<QByteArray> describedFrames = Raw::framesOf(Raw::tag(version, described));
        QCOMPARE(frames.mid(1, 2), describedFrames);
        QCOMPARE(frames.size(), comment.isEmpty() ? 3 : 4);
        if (!comment.isEmpty())
            QCOMPARE(ReadBack::read(file).comment, comment);
    }

    void commentOfItsLanguageOnce_data()
    {
        QTest::addColumn<int>("version");
        for (const int version : {2, 3, 4})
            QTest::addRow("v2.%d", version) << version;
    }

    // Two comments of one language without a description are the same field twice: a changed
    // comment takes the first one's place and the second goes, so that no reader shows the old
    // one. A comment of another language or with a description is another field and stays.
    void commentOfItsLanguageOnce()
    {
        QFETCH(int, version);
        const QByteArray id = version == 2 ? "COM" : "COMM";
        const QByteArray title = textFrame(version, version == 2 ? "TT2" : "TIT2", "Kapitel 3");
        const QByteArray first = Raw::frame(version, id, Raw::commentBody({}, "Ungekürzt"));
        const QByteArray german =
            Raw::frame(version, id, Raw::commentBody({}, "Vollständig", Encoding::Latin1, "deu"));
        const QByteArray second = Raw::frame(version, id, Raw::commentBody({}, "Alt"));
        const QByteArray described =
            Raw::frame(version, id, Raw::commentBody(QStringLiteral("Quelle"), "Archiv"));
        const QString file =
            fileWithTag(Raw::tag(version, title + first + german + described + second, 10));
        const QString comment = QStringLiteral("Gekürzt – 東京");
        {
            Handle handle(file);
            QCOMPARE(handle.comment(), QStringLiteral("Ungekürzt"));
            handle.writeBackAsRead();
            taglib_tag_set_comment(handle.tag(), comment.toUtf8().constData());
            QVERIFY2(handle.save(), qPrintable(lastMessage()));
        }
        const QList<QByteArray> frames = Raw::framesOf(Raw::tagOf(readFile(file)));
        QCOMPARE(frames.size(), 4);
        QCOMPARE(frames.at(0), title);
        QVERIFY(frames.at(1).startsWith(id));
        QCOMPARE(frames.at(2).toHex(' '), german.toHex(' '));
        QCOMPARE(frames.at(3).toHex(' '), described.toHex(' '));
        QCOMPARE(Handle(file).comment(), comment);
        QCOMPARE(ReadBack::read(file).comment, comment);
    }

    void describedCommentWithoutTextStays_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("encoding"); // of the described comment
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("comment");

        for (const int version : {2, 3, 4}) {
            for (const Encoding encoding : {Encoding::Latin1, Encoding::Utf16}) {
                const char *const name = encoding == Encoding::Latin1 ? "Latin-1" : "UTF-16";
                QTest::addRow("v2.%d, %s, plain one changed", version, name)
                    << version << int(encoding) << QStringLiteral("Ungekürzt")
                    << QStringLiteral("Gekürzt");
                QTest::addRow("v2.%d, %s, plain one cleared", version, name)
                    << version << int(encoding) << QStringLiteral("Ungekürzt") << QString();
                QTest::addRow("v2.%d, %s, no plain one, one given", version, name)
                    << version << int(encoding) << QString() << QStringLiteral("Gekürzt");
            }
        }
    }

    // A comment frame with a description and no text at all (TagLib reads neither) is no plain
    // comment: it is neither read as the comment nor changed or removed with it. A comment set
    // stands before it, where TagLib, which takes it for a comment, finds the comment first.
    void describedCommentWithoutTextStays()
    {
        QFETCH(int, version);
        QFETCH(int, encoding);
        QFETCH(QString, plain);
        QFETCH(QString, comment);
        const QByteArray id = version == 2 ? "COM" : "COMM";
        QByteArray body =
            Raw::commentBody(QStringLiteral("iTunPGAP"), {}, static_cast<Encoding>(encoding));
        if (static_cast<Encoding>(encoding) == Encoding::Utf16)
            body.chop(2); // not even the byte order mark of a text
        const QByteArray described = Raw::frame(version, id, body);
        const QByteArray plainFrame =
            plain.isEmpty() ? QByteArray() : Raw::frame(version, id, Raw::commentBody({}, plain));
        const QByteArray title = Raw::frame(version, version == 2 ? "TT2" : "TIT2",
                                            Raw::textBody({QStringLiteral("Kapitel 3")}));
        const QString file = fileWithTag(Raw::tag(version, title + described + plainFrame, 10));
        {
            Handle handle(file);
            QCOMPARE(handle.comment(), plain);
            handle.writeBackAsRead();
            taglib_tag_set_comment(handle.tag(), comment.toUtf8().constData());
            QCOMPARE(handle.comment(), comment);
            QVERIFY(handle.save());
        }
        Handle handle(file);
        QCOMPARE(handle.comment(), comment);
        const QList<QByteArray> frames = Raw::framesOf(Raw::tagOf(readFile(file)));
        QCOMPARE(frames.size(), comment.isEmpty() ? 2 : 3);
        QCOMPARE(frames.last().toHex(' '), described.toHex(' '));
        if (!comment.isEmpty())
            QCOMPARE(ReadBack::read(file).comment, comment);
    }

    void emptyCommentFrameIsThePlainComment_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("body"); // of a comment frame without description or text

        const QByteArray bom("\xFF\xFE", 2);
        const QByteArray wideEnd(2, '\0');
        for (const int version : {2, 3, 4}) {
            QTest::addRow("v2.%d, Latin-1", version) << version << QByteArray("\0eng\0", 5);
            QTest::addRow("v2.%d, Latin-1, text ended by a null", version)
                << version << QByteArray("\0eng\0\0", 6);
            QTest::addRow("v2.%d, UTF-16, byte order marks", version) << version
                                                                      << QByteArray("\x01"
                                                                                    "eng",
                                                                                    4) +
                                                                             bom + wideEnd + bom;
            QTest::addRow("v2.%d, UTF-16, no text", version) << version
                                                             << QByteArray("\x01"
                                                                           "eng",
                                                                           4) +
                                                                    bom + wideEnd;
        }
    }

    // An empty comment frame without description, however its empty texts are written, is the
    // comment: a new comment takes its place rather than following it.
    void emptyCommentFrameIsThePlainComment()
    {
        QFETCH(int, version);
        QFETCH(QByteArray, body);
        const QByteArray title = Raw::frame(version, version == 2 ? "TT2" : "TIT2",
                                            Raw::textBody({QStringLiteral("Kapitel 3")}));
        const QByteArray empty = Raw::frame(version, version == 2 ? "COM" : "COMM", body);
        const QString file = fileWithTag(Raw::tag(version, title + empty, 10));
        const QString comment = QStringLiteral("Gekürzt – 東京");
        {
            Handle handle(file);
            QCOMPARE(handle.comment(), QString());
            handle.writeBackAsRead();
            taglib_tag_set_comment(handle.tag(), comment.toUtf8().constData());
            QVERIFY(handle.save());
        }
        Handle handle(file);
        QCOMPARE(handle.comment(), comment);
        const QList<QByteArray> frames = Raw::framesOf(Raw::tagOf(readFile(file)));
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames.at(0), title);
        QCOMPARE(ReadBack::read(file).comment, comment);
    }

    void changedTrackKeepsItsForm_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("before");
        QTest::addColumn<unsigned int>("track");
        QTest::addColumn<QString>("after");

        for (const int version : {2, 3, 4}) {
            QTest::addRow("v2.%d, of a total", version)
                << version << QStringLiteral("7/30") << 8u << QStringLiteral("8/30");
            QTest::addRow("v2.%d, unchanged", version)
                << version << QStringLiteral("7/30") << 7u << QStringLiteral("7/30");
        }
        QTest::newRow("more digits")
            << 4 << QStringLiteral("9/30") << 10u << QStringLiteral("10/30");
        QTest::newRow("leading zero")
            << 4 << QStringLiteral("07/30") << 8u << QStringLiteral("08/30");
        QTest::newRow("bare") << 4 << QStringLiteral("7") << 8u << QStringLiteral("8");
        QTest::newRow("beyond the total")
            << 3 << QStringLiteral("29/30") << 31u << QStringLiteral("31/30");
        QTest::newRow("removed") << 4 << QStringLiteral("7/30") << 0u << QString();
    }

    // A renumbered track keeps the form of its frame: "7/30" becomes "8/30", not "8".
    void changedTrackKeepsItsForm()
    {
        QFETCH(int, version);
        QFETCH(QString, before);
        QFETCH(unsigned int, track);
        QFETCH(QString, after);
        const QByteArray title = Raw::frame(version, version == 2 ? "TT2" : "TIT2",
                                            Raw::textBody({QStringLiteral("Kapitel")}));
        const QByteArray number =
            Raw::frame(version, version == 2 ? "TRK" : "TRCK", Raw::textBody({before}));
        const QString file = fileWithTag(Raw::tag(version, title + number, 10));
        {
            Handle handle(file);
            handle.writeBackAsRead();
            taglib_tag_set_track(handle.tag(), track);
            QVERIFY(handle.save());
        }
        Handle handle(file);
        QCOMPARE(handle.value("TRCK"), after);
        QCOMPARE(taglib_tag_track(handle.tag()), track);
        const ReadBack::FileTags read = ReadBack::read(file);
        QCOMPARE(read.track, track);
        QCOMPARE(read.textFrames.value("TRCK"), after);
        QCOMPARE(Raw::tagOf(readFile(file)).at(3), char(version));
    }

    void changedYearReplacesTheWholeDate_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("savedAgain"); // with another change, through the same handle
        for (const int version : {2, 3}) {
            QTest::addRow("v2.%d", version) << version << false;
            QTest::addRow("v2.%d, saved again", version) << version << true;
        }
    }

    // In v2.2 and v2.3 the date is year, day and month in frames of their own: a new year
    // replaces them all, as it replaces the whole date of v2.4; the old day does not come back
    // with the next save.
    void changedYearReplacesTheWholeDate()
    {
        QFETCH(int, version);
        QFETCH(bool, savedAgain);
        const bool v22 = version == 2;
        const QByteArray title =
            Raw::frame(version, v22 ? "TT2" : "TIT2", Raw::textBody({QStringLiteral("Kapitel")}));
        const QByteArray date =
            Raw::frame(version, v22 ? "TYE" : "TYER", Raw::textBody({QStringLiteral("2019")})) +
            Raw::frame(version, v22 ? "TDA" : "TDAT", Raw::textBody({QStringLiteral("0305")}));
        const QString file = fileWithTag(Raw::tag(version, title + date, 10));
        {
            Handle handle(file);
            QCOMPARE(taglib_tag_year(handle.tag()), 2019u);
            handle.writeBackAsRead();
            taglib_tag_set_year(handle.tag(), 2020);
            QVERIFY(handle.save());
            if (savedAgain) {
                taglib_tag_set_title(handle.tag(), "Kapitel");
                taglib_tag_set_tag_value(handle.tag(), "TPE3", "Ольга");
                QVERIFY(handle.save());
            }
        }
        QList<QByteArray> frames = Raw::framesOf(Raw::tagOf(readFile(file)));
        if (savedAgain)
            QVERIFY(frames.takeLast().startsWith(v22 ? "TP3" : "TPE3"));
        QCOMPARE(frames.size(), 2);
        QCOMPARE(frames.first(), title);
        QCOMPARE(frames.last(), Raw::frame(version, v22 ? "TYE" : "TYER",
                                           Raw::textBody({QStringLiteral("2020")})));
        QCOMPARE(ReadBack::read(file).year, 2020u);
    }

    void tagsOfOtherWriters_data()
    {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<QString>("change"); // "title" or "cover"
        // The frames after the change, but for the changed one, and where that one is.
        QTest::addColumn<QList<QByteArray>>("after");
        QTest::addColumn<int>("changedAt");

        const auto frames = [](int version) {
            return QList<QByteArray>{textFrame(version, "TIT2", QStringLiteral("Titel")),
                                     textFrame(version, "TALB", QStringLiteral("Album")),
                                     textFrame(version, "TRCK", QStringLiteral("3"))};
        };
        const QByteArray v23 = frames(3).join();
        const QByteArray v24 = frames(4).join();
        const QList<QByteArray> v23After = frames(3).mid(1);
        const QList<QByteArray> v24After = frames(4).mid(1);
        // Its size leaves out its own four bytes; then flags and the size of the padding.
        const QByteArray extended("\0\0\0\x06\0\0\0\0\0\x64", 10);
        QTest::newRow("v2.3, extended header")
            << withFlags(Raw::tag(3, extended + v23, 100), '\x40') << "title" << v23After << 0;
        const QByteArray withCrc("\0\0\0\x0A\x80\0\0\0\0\x64\xDE\xAD\xBE\xEF", 14);
        QTest::newRow("v2.3, extended header with a checksum")
            << withFlags(Raw::tag(3, withCrc + v23, 100), '\x40') << "title" << v23After << 0;
        // The short track frame ends the frames, right before the footer.
        QTest::newRow("v2.4, footer") << withFooter(Raw::tag(4, v24)) << "title" << v24After << 0;
        // Its size counts its own bytes; one byte of flags, none set.
        const QByteArray extended24("\0\0\0\x06\x01\0", 6);
        QTest::newRow("v2.4, extended header, little padding")
            << withFlags(Raw::tag(4, extended24 + v24, 2), '\x40') << "title" << v24After << 0;

        // Every frame unsynchronised: a 0xFF followed by a byte of three high bits gets a zero
        // between them. Frames to keep when the tag changes, a grouped one (its group byte
        // first), a user text and a rating whose counter is five bytes long.
        const QByteArray counter("\x01\xFF\xE0\x03\x04", 5);
        QByteArray unsynchronisedCounter = counter;
        unsynchronisedCounter.insert(2, '\0');
        const QByteArray rating = QByteArray("leser@example.org\0\xC4", 19);
        const QList<QByteArray> kept = {
            flagged(textFrame(4, "TPE1", QStringLiteral("Autor")), '\x40', 0),
            flagged(Raw::frame(4, "TALB", '\x05' + Raw::textBody({QStringLiteral("Album")})), 0,
                    '\x40'),
            Raw::frame(4, "TXXX", QByteArray("\0Quelle\0Archiv", 14)),
            Raw::frame(4, "POPM", rating + counter), textFrame(4, "TRCK", QStringLiteral("3"))};
        QList<QByteArray> unsynchronised = kept;
        unsynchronised[3] = flagged(Raw::frame(4, "POPM", rating + unsynchronisedCounter), 0, 2);
        QTest::newRow("v2.4, every frame unsynchronised")
            << withFlags(
                   Raw::tag(4,
                            textFrame(4, "TIT2", QStringLiteral("Titel")) + unsynchronised.join(),
                            20),
                   '\x80')
            << "title" << kept << 0;

        const QByteArray picture = largePictureFrame();
        const QByteArray plain = v24 + picture;
        QTest::newRow("v2.4, plain frame sizes, title")
            << Raw::tag(4, plain, 50) << "title"
            << QList<QByteArray>{v24After[0], v24After[1], withSynchsafeSize(picture)} << 0;
        QTest::newRow("v2.4, plain frame sizes, cover")
            << Raw::tag(4, plain, 50) << "cover" << frames(4) << 3;
    }

    // Tags as other programs write them, with an extended header, a footer, unsynchronised or
    // with plain frame sizes: each reads whole, an untouched save keeps the file as it was, and
    // a change keeps every other frame.
    void tagsOfOtherWriters()
    {
        QFETCH(QByteArray, tag);
        QFETCH(QString, change);
        QFETCH(QList<QByteArray>, after);
        QFETCH(int, changedAt);
        const QString file = fileWithTag(tag);
        const QByteArray before = readFile(file);
        {
            Handle handle(file);
            QCOMPARE(handle.unreadFrames(), 0);
            QCOMPARE(handle.title(), QStringLiteral("Titel"));
            QCOMPARE(handle.album(), QStringLiteral("Album"));
            QCOMPARE(taglib_tag_track(handle.tag()), 3u);
            handle.writeBackAsRead();
            QVERIFY2(handle.save(), qPrintable(lastMessage()));
        }
        QVERIFY(readFile(file) == before);

        const QByteArray cover = Mp3Synth::makeJpeg(QSize(8, 8));
        {
            Handle handle(file);
            handle.writeBackAsRead();
            if (change == QStringLiteral("cover")) {
                const QString image = m_dir->path() + QStringLiteral("/cover.jpg");
                QVERIFY(writeBytes(image, cover));
                QVERIFY(taglib_file_set_picture(handle.file(), native(image).constData(), 3,
                                                "image/jpeg") > 0);
            } else {
                taglib_tag_set_title(handle.tag(), "Neuer Titel");
            }
            QVERIFY2(handle.save(), qPrintable(lastMessage()));
        }
        const QByteArray saved = Raw::tagOf(readFile(file));
        QCOMPARE(saved.left(6), tag.left(4) + QByteArray(2, '\0'));
        QList<QByteArray> frames = Raw::framesOf(saved);
        QVERIFY(changedAt < frames.size());
        QVERIFY(frames.takeAt(changedAt).startsWith(change == QStringLiteral("cover") ? "APIC"
                                                                                      : "TIT2"));
        QCOMPARE(frames, after);
        // TagLib itself takes a group's number for the data of a grouped frame, as the album.
        const ReadBack::FileTags read = ReadBack::read(file);
        QCOMPARE(read.title, change == QStringLiteral("cover") ? QStringLiteral("Titel")
                                                               : QStringLiteral("Neuer Titel"));
        QCOMPARE(read.track, 3u);
        if (change == QStringLiteral("cover"))
            QVERIFY(read.frontCover == cover);
        Handle handle(file);
        QCOMPARE(handle.album(), QStringLiteral("Album"));
    }

    void lastFrameLongerThanTheTag_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>(
            "beyond"); // how many bytes the album frame says it has beyond the tag

        for (const int version : {2, 3, 4}) {
            QTest::addRow("v2.%d, 3 bytes beyond", version) << version << 3;
            QTest::addRow("v2.%d, a frame header beyond", version)
                << version << (version == 2 ? 6 : 10);
        }
    }

    // A last frame that says it is longer than the tag reads with what there is; a save that adds
    // a frame behind it gives it the size of what there is, so that it does not take in the new
    // frame.
    void lastFrameLongerThanTheTag()
    {
        QFETCH(int, version);
        QFETCH(int, beyond);
        const bool v22 = version == 2;
        const QByteArray title = textFrame(version, v22 ? "TT2" : "TIT2", QStringLiteral("Titel"));
        const QByteArray album = textFrame(version, v22 ? "TAL" : "TALB", QStringLiteral("Album"));
        QByteArray longer = album;
        longer[v22 ? 5 : 7] = char(longer.at(v22 ? 5 : 7) + beyond);
        const QString file = fileWithTag(Raw::tag(version, title + longer));
        {
            Handle handle(file);
            QCOMPARE(handle.album(), QStringLiteral("Album"));
            taglib_tag_set_artist(handle.tag(), "Autor");
            QVERIFY2(handle.save(), qPrintable(lastMessage()));
        }
        const QList<QByteArray> frames = Raw::framesOf(Raw::tagOf(readFile(file)));
        QCOMPARE(frames.size(), 3);
        QCOMPARE(frames.mid(0, 2), (QList<QByteArray>{title, album}));
        QVERIFY(frames.at(2).startsWith(v22 ? "TP1" : "TPE1"));
        const ReadBack::FileTags read = ReadBack::read(file);
        QCOMPARE(read.album, QStringLiteral("Album"));
        QCOMPARE(read.artist, QStringLiteral("Autor"));
        Handle handle(file);
        QCOMPARE(handle.album(), QStringLiteral("Album"));
        QCOMPARE(text(taglib_tag_artist(handle.tag())), QStringLiteral("Autor"));
    }

    void changedTitleAmongOddFrames_data()
    {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<QByteArray>("trailer"); // tags after the audio
        QTest::addColumn<QList<QByteArray>>("after");

        for (const int version : {3, 4}) {
            const QByteArray title = textFrame(version, "TIT2", QStringLiteral("Titel"));
            const QByteArray author = textFrame(version, "TPE1", QStringLiteral("Autor"));
            const QList<QByteArray> after = {textFrame(version, "TIT2", QStringLiteral("Neu")),
                                             author};
            // A frame to drop when the tag changes and the frame is not known.
            QTest::addRow("v2.%d, title to drop from a changed tag", version)
                << Raw::tag(version, flagged(title, version == 3 ? '\x80' : '\x40', 0) + author, 20)
                << QByteArray() << after;
            // A grouped frame begins with its group's number.
            const QByteArray grouped = flagged(
                Raw::frame(version, "TIT2", '\x05' + Raw::textBody({QStringLiteral("Titel")})), 0,
                version == 3 ? '\x20' : '\x40');
            QTest::addRow("v2.%d, grouped title", version)
                << Raw::tag(version, grouped + author, 20) << QByteArray() << after;
            // The second is the same field again: it would show the old title to some readers.
            QTest::addRow("v2.%d, the same title twice", version)
                << Raw::tag(version, title + title + author, 20) << QByteArray() << after;
        }
        // Group 1 reads as the encoding UTF-16, of a text without byte order mark: none.
        const QByteArray author = textFrame(4, "TPE1", QStringLiteral("Autor"));
        const QByteArray trailer =
            Raw::apeTag({Raw::apeItem("Title", "Titel"), Raw::apeItem("Artist", "Autor")}) +
            Raw::id3v1("Titel", "Autor", "", "", "");
        QTest::newRow("v2.4, grouped title of group 1, APE and ID3v1 tags")
            << Raw::tag(
                   4,
                   flagged(Raw::frame(4, "TIT2", '\x01' + Raw::textBody({QStringLiteral("Titel")})),
                           0, '\x40') +
                       author,
                   20)
            << trailer << QList<QByteArray>{textFrame(4, "TIT2", QStringLiteral("Neu")), author};
        // An encrypted frame cannot be read: the title comes from the APE tag.
        QTest::newRow("v2.4, encrypted title, APE tag")
            << Raw::tag(4,
                        flagged(Raw::frame(4, "TIT2", QByteArray("\x81\x13\x57\x9B\xDF", 5)), 0,
                                '\x04') +
                            author,
                        20)
            << Raw::apeTag({Raw::apeItem("Title", "Titel")})
            << QList<QByteArray>{textFrame(4, "TIT2", QStringLiteral("Neu")), author};
    }

    // The title in frames of odd kinds reads right, is kept by an untouched save with the tags
    // after the audio, and a new title takes the place of the first title frame, without the
    // flags that no longer hold.
    void changedTitleAmongOddFrames()
    {
        QFETCH(QByteArray, tag);
        QFETCH(QByteArray, trailer);
        QFETCH(QList<QByteArray>, after);
        const QString file = fileWithTag(tag, trailer);
        const QByteArray before = readFile(file);
        {
            Handle handle(file);
            QCOMPARE(handle.title(), QStringLiteral("Titel"));
            QCOMPARE(text(taglib_tag_artist(handle.tag())), QStringLiteral("Autor"));
            handle.writeBackAsRead();
            QVERIFY2(handle.save(), qPrintable(lastMessage()));
        }
        QVERIFY(readFile(file) == before);
        {
            Handle handle(file);
            handle.writeBackAsRead();
            taglib_tag_set_title(handle.tag(), "Neu");
            QVERIFY2(handle.save(), qPrintable(lastMessage()));
        }
        const QByteArray saved = Raw::tagOf(readFile(file));
        QCOMPARE(saved.at(3), tag.at(3));
        QCOMPARE(Raw::framesOf(saved), after);
        QCOMPARE(ReadBack::read(file).title, QStringLiteral("Neu"));
        Handle handle(file);
        QCOMPARE(handle.title(), QStringLiteral("Neu"));
    }

    void changedFrameInItsVersion_data()
    {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QList<QByteArray>>("after");
        QTest::addColumn<unsigned int>("year"); // as read before the change

        const QByteArray v22 = v22Tag();
        QList<QByteArray> v22Frames = Raw::framesOf(v22);
        QTest::newRow("v2.2, original artist")
            << v22 << QStringLiteral("TOPE=Ольга")
            << v22Frames + QList<QByteArray>{Raw::frame(
                               2, "TOA", Raw::textBody({QStringLiteral("Ольга")}, Encoding::Utf16))}
            << 2019u;
        QList<QByteArray> v22Year = v22Frames;
        v22Year[2] = textFrame(2, "TYE", QStringLiteral("0999"));
        v22Year.removeAt(3);
        QTest::newRow("v2.2, a year before 1000")
            << v22 << QStringLiteral("year=999") << v22Year << 2019u;
        const QByteArray v23 = v23Tag();
        QList<QByteArray> v23Year = Raw::framesOf(v23);
        v23Year[2] = textFrame(3, "TYER", QStringLiteral("0999"));
        v23Year.removeAt(3);
        QTest::newRow("v2.3, a year before 1000")
            << v23 << QStringLiteral("year=999") << v23Year << 2019u;
        v23Year[2] = textFrame(3, "TYER", QStringLiteral("2020"));
        QTest::newRow("v2.3, the year frame by its own name")
            << v23 << QStringLiteral("TYER=2020") << v23Year << 2019u;
        // v2.2 has a frame for recording dates beside the year. TagLib reads it as the year: a
        // new year goes before it, where readers built on TagLib find the year first.
        const QList<QByteArray> dates = {textFrame(2, "TRD", QStringLiteral("3rd May 2019")),
                                         textFrame(2, "TYE", QStringLiteral("2019")),
                                         textFrame(2, "TT2", QStringLiteral("Kapitel"))};
        QTest::newRow("v2.2, recording dates before the year")
            << Raw::tag(2, dates.join(), 10) << QStringLiteral("year=2020")
            << QList<QByteArray>{textFrame(2, "TYE", QStringLiteral("2020")), dates[0], dates[2]}
            << 2019u;
        QTest::newRow("v2.2, recording dates, no year")
            << Raw::tag(2, dates[0] + dates[2], 10) << QStringLiteral("year=2020")
            << QList<QByteArray>{textFrame(2, "TYE", QStringLiteral("2020")), dates[0], dates[2]}
            << 0u;
    }

    // A changed frame is written in the form its tag's version has for it, beside every other
    // frame as it was.
    void changedFrameInItsVersion()
    {
        QFETCH(QByteArray, tag);
        QFETCH(QString, change);
        QFETCH(QList<QByteArray>, after);
        QFETCH(unsigned int, year);
        const QString file = fileWithTag(tag);
        {
            Handle handle(file);
            QCOMPARE(taglib_tag_year(handle.tag()), year);
            handle.writeBackAsRead();
            ::change(handle, change);
            QVERIFY2(handle.save(), qPrintable(lastMessage()));
        }
        const QByteArray saved = Raw::tagOf(readFile(file));
        QCOMPARE(saved.at(3), tag.at(3));
        QCOMPARE(Raw::framesOf(saved), after);
        Handle handle(file);
        const QString value = change.mid(change.indexOf(QLatin1Char('=')) + 1);
        if (change.startsWith(QStringLiteral("year")) ||
            change.startsWith(QStringLiteral("TYER"))) {
            QCOMPARE(taglib_tag_year(handle.tag()), value.toUInt());
            QCOMPARE(ReadBack::read(file).year, value.toUInt());
        } else
            QCOMPARE(handle.value(change.left(4).toLatin1().constData()), value);
    }

    void frameWithoutFormInItsVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("frameId");
        QTest::addColumn<QString>("value");

        QTest::newRow("v2.2, a frame only v2.4 has") << 2 << QByteArray("TSOA") << "Ольга";
        QTest::newRow("v2.3, a frame only v2.4 has") << 3 << QByteArray("TSOA") << "Ольга";
        QTest::newRow("v2.3, a date that is no year") << 3 << QByteArray("TDRC") << "Ольга";
        QTest::newRow("v2.3, a year and a month") << 3 << QByteArray("TDRC") << "2019-05";
        QTest::newRow("v2.3, a time with seconds")
            << 3 << QByteArray("TDRC") << "2019-05-03T10:30:15";
        QTest::newRow("v2.2, a year and a month") << 2 << QByteArray("TDRC") << "2019-05";
    }

    // A changed frame the tag's version has no form for is not saved: written as v2.4, the tag
    // would lose the frames v2.4 dropped. The file stays as it was, and the message says why.
    void frameWithoutFormInItsVersion()
    {
        QFETCH(int, version);
        QFETCH(QByteArray, frameId);
        QFETCH(QString, value);
        const QString file = fileWithTag(tagOfVersion(version));
        const QByteArray before = readFile(file);
        {
            Handle handle(file);
            handle.writeBackAsRead();
            handle.setValue(frameId.constData(), value);
            QVERIFY(!handle.save());
        }
        QVERIFY2(lastMessage().contains(QLatin1String(frameId)), qPrintable(lastMessage()));
        QVERIFY(readFile(file) == before);
    }

    // A compressed v2.2 tag is nothing TagLib reads: saving it would lose every frame. The file
    // opens, says so, and is not saved.
    void compressedV22TagIsNotSaved()
    {
        QByteArray tag = Raw::tag(2, QByteArray("\x78\x9C\x0B\xC9\xCC\x49\x55\x00\x00", 9), 10);
        tag[5] = '\x40';
        const QString file = fileWithTag(tag);
        const QByteArray before = readFile(file);
        {
            Handle handle(file);
            QVERIFY(handle.valid());
            QCOMPARE(handle.unreadFrames(), 1);
            taglib_tag_set_title(handle.tag(), "Neu");
            QVERIFY(!handle.save());
        }
        QVERIFY2(lastMessage().contains(QStringLiteral("compressed")), qPrintable(lastMessage()));
        QVERIFY(readFile(file) == before);
    }

    void unsynchronisedTag_data()
    {
        QTest::addColumn<bool>("change");
        QTest::newRow("untouched") << false;
        QTest::newRow("title changed") << true;
    }

    // A v2.3 tag unsynchronised as a whole: kept as it is, or, once a frame changed, written
    // without unsynchronisation around the same frames.
    void unsynchronisedTag()
    {
        QFETCH(bool, change);
        const QByteArray title =
            Raw::frame(3, "TIT2", Raw::textBody({QStringLiteral("Kapitel 3")}));
        const QByteArray volume = Raw::frame(3, "RVAD", QByteArray("\x03\x10\xFF\xE0\x56\x78", 6));
        // Every 0xFF followed by a byte of three high bits or a zero gets a zero after it.
        QByteArray frames = title + volume;
        frames.replace(QByteArray("\xFF\xE0", 2), QByteArray("\xFF\x00\xE0", 3));
        QByteArray tag = Raw::tag(3, frames, 10);
        tag[5] = '\x80';
        const QString file = fileWithTag(tag);
        const QByteArray before = readFile(file);
        {
            Handle handle(file);
            QCOMPARE(text(taglib_tag_title(handle.tag())), QStringLiteral("Kapitel 3"));
            handle.writeBackAsRead();
            if (change)
                taglib_tag_set_title(handle.tag(), "Kapitel drei");
            QVERIFY(handle.save());
        }
        if (!change) {
            QVERIFY(readFile(file) == before);
            return;
        }
        const QByteArray saved = Raw::tagOf(readFile(file));
        QCOMPARE(saved.left(6), QByteArray("ID3\x03\x00\x00", 6));
        const QList<QByteArray> expected = {
            Raw::frame(3, "TIT2", Raw::textBody({QStringLiteral("Kapitel drei")})), volume};
        QCOMPARE(Raw::framesOf(saved), expected);
        QCOMPARE(ReadBack::read(file).title, QStringLiteral("Kapitel drei"));
    }

    void unsynchronisedV24Tag_data()
    {
        QTest::addColumn<bool>("change");
        QTest::newRow("untouched") << false;
        QTest::newRow("title changed") << true;
    }

    // A v2.4 tag whose header says every frame is unsynchronised, with frames that hold 0xFF
    // before 0xE0, 0xFE and 0x00: kept as it is, or, once the title changed, every other frame
    // reads back with its value and its content.
    void unsynchronisedV24Tag()
    {
        QFETCH(bool, change);
        const QByteArray privateData = QByteArray("corvella.test\0\xFF\x00\xFF\xE0\x01", 19);
        const QList<QByteArray> others = {
            Raw::frame(4, "TPE1", Raw::textBody({QStringLiteral("Anton")}, Encoding::Utf16)),
            Raw::frame(4, "TALB", Raw::textBody({text("Steppe ÿà")})),
            Raw::frame(4, "PRIV", privateData)};
        const QByteArray title =
            Raw::frame(4, "TIT2", Raw::textBody({QStringLiteral("Kapitel 3")}));
        QByteArray frames;
        for (const QByteArray &frame : QList<QByteArray>{title} + others)
            frames += Raw::frame(4, frame.left(4), TagBytes::unsynchronised(frame.mid(10)));
        QByteArray tag = Raw::tag(4, frames, 10);
        tag[5] = '\x80';
        const QString file = fileWithTag(tag);
        const QByteArray before = readFile(file);
        {
            Handle handle(file);
            QCOMPARE(handle.album(), text("Steppe ÿà"));
            handle.writeBackAsRead();
            if (change)
                taglib_tag_set_title(handle.tag(), "Kapitel drei");
            QVERIFY(handle.save());
        }
        if (!change) {
            QVERIFY(readFile(file) == before);
            return;
        }
        const ReadBack::FileTags read = ReadBack::read(file);
        QCOMPARE(read.title, QStringLiteral("Kapitel drei"));
        QCOMPARE(read.textFrames.value("TPE1"), QStringLiteral("Anton"));
        QCOMPARE(read.album, text("Steppe ÿà"));
        const QByteArray saved = Raw::tagOf(readFile(file));
        const bool tagUnsynchronised = saved.at(5) & 0x80;
        QList<QByteArray> kept;
        for (const QByteArray &frame : Raw::framesOf(saved)) {
            if (!frame.startsWith("TIT2"))
                kept.append(v24FrameContent(frame, tagUnsynchronised).toHex(' '));
        }
        QList<QByteArray> expected;
        for (const QByteArray &frame : others)
            expected.append(v24FrameContent(frame, false).toHex(' '));
        QCOMPARE(kept, expected);
    }
};

CORVELLA_TEST_CORE_MAIN(TestKeptFrames)
#include "tst_keptframes.moc"
