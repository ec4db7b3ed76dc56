// Why a save stopped: the message box names the file and gives its reason in words a user can act
// on (the field, or what in the file stands in the way), never a frame's identifier alone; its
// caption stays the one of every failed save.

#include "tst_saving.h"

#include "support/containers.h"
#include "support/filesizelimit.h"
#include "support/lockedfolder.h"
#include "support/modalanswer.h"
#include "support/withoutoverride.h"

#include <QFile>
#include <QRegularExpression>

#include <optional>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

namespace Raw = Mp3Synth::Raw;

const QString kNotSaved =
    QStringLiteral("Could not save changes. Please open log-window and try save again.");

// An identifier in quotes, as frames were once named to the user.
const QRegularExpression kQuotedIdentifier(QStringLiteral("'[A-Z0-9?]{3,4}'"));

QByteArray textFrame(int version, const QByteArray &id, const QString &text)
{
    return Raw::frame(version, id, Raw::textBody({text}));
}

// The first file's ID3v2 tag as another program wrote it, for the causes that lie in the tag;
// empty for the others.
QByteArray tagOfOtherWriter(const QString &cause)
{
    const auto title = [](int version) {
        return textFrame(version, version == 2 ? "TT2" : "TIT2", QStringLiteral("Kapitel 1")) +
               textFrame(version, version == 2 ? "TAL" : "TALB", kAlbum);
    };
    // Frames of no data, as some players write them: the reading of the tag stops there.
    const QByteArray emptyFrame = Raw::frame(4, "TENC", {});
    if (cause == QLatin1String("damaged frame"))
        return Raw::tag(4, title(4) + emptyFrame + textFrame(4, "TPE1", QStringLiteral("Varnholm")),
                        64);
    if (cause == QLatin1String("damaged first frame"))
        return Raw::tag(3, Raw::frame(3, "TCOP", {}) + title(3), 64);
    if (cause == QLatin1String("compressed v2.2 tag")) {
        QByteArray tag = Raw::tag(2, title(2), 64);
        tag[5] = '\x40';
        return tag;
    }
    if (cause == QLatin1String("year v2.3") || cause == QLatin1String("year below 0"))
        return Raw::tag(3, title(3) + textFrame(3, "TYER", QStringLiteral("2019")), 64);
    if (cause == QLatin1String("year v2.2"))
        return Raw::tag(2, title(2) + textFrame(2, "TYE", QStringLiteral("2019")), 64);
    if (cause == QLatin1String("large cover v2.2"))
        return Raw::tag(2, title(2), 64);
    return {};
}

} // namespace

void TestSaving::failureShowsItsReason_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("reason"); // what the message must say beside the path
    // Names the message must not hold: identifiers of the file's frames or of the change.
    QTest::addColumn<QStringList>("unknown");
    QTest::newRow("full disk") << "full disk" << QString::fromLocal8Bit(std::strerror(EFBIG))
                               << QStringList();
    QTest::newRow("read-only file") << "read-only" << QStringLiteral("read-only") << QStringList();
    QTest::newRow("write-protected folder, larger tag")
        << "locked folder" << QStringLiteral("write-protected") << QStringList();
    QTest::newRow("owner and group a new file cannot take")
        << "other owner" << QStringLiteral("owner and group") << QStringList();
    QTest::newRow("file gone") << "gone" << QString::fromLocal8Bit(std::strerror(ENOENT))
                               << QStringList();
    // Another program put a film whose sound is MPEG audio in its place.
    QTest::newRow("file replaced by an MP4 container")
        << "container" << QStringLiteral("not an MP3 file: it is an MP4 container")
        << QStringList();
    QTest::newRow("frames behind a damaged one")
        << "damaged frame"
        << QStringLiteral("an empty or damaged frame after the album; saving would lose the "
                          "frames behind it")
        << QStringList{QStringLiteral("TENC"), QStringLiteral("TALB")};
    QTest::newRow("frames behind a damaged first one")
        << "damaged first frame"
        << QStringLiteral("an empty or damaged frame at its start; saving would lose the frames "
                          "behind it")
        << QStringList{QStringLiteral("TCOP")};
    QTest::newRow("a compressed ID3v2.2 tag")
        << "compressed v2.2 tag" << QStringLiteral("its ID3v2.2 tag is marked as compressed")
        << QStringList{QStringLiteral("TagLib")};
    // The check before saving keeps such years from a save; the tag layer and the binding refuse
    // them all the same.
    QTest::newRow("a year of five digits, ID3v2.3")
        << "year v2.3" << QStringLiteral("a year of more than four digits (12345)")
        << QStringList{QStringLiteral("TDRC"), QStringLiteral("TYER")};
    QTest::newRow("a year of five digits, ID3v2.2")
        << "year v2.2" << QStringLiteral("a year of more than four digits (12345)")
        << QStringList{QStringLiteral("TDRC"), QStringLiteral("TYE")};
    QTest::newRow("a year below 0") << "year below 0" << QStringLiteral("a year below 0 (-5)")
                                    << QStringList{QStringLiteral("TDRC"), QStringLiteral("TYER")};
    QTest::newRow("a cover larger than ID3v2.2 holds")
        << "large cover v2.2"
        << QStringLiteral("the cover is larger than an ID3v2.2 tag can hold (16 MB)")
        << QStringList{QStringLiteral("APIC"), QStringLiteral("PIC")};
}

// Whatever stops the first file, the message box says why, not only where: the log keeps nothing
// while its window is closed.
void TestSaving::failureShowsItsReason()
{
    QFETCH(QString, cause);
    QFETCH(QString, reason);
    QFETCH(QStringList, unknown);
    const QStringList files = writeChapters(bookFolder(), 3);
    QCOMPARE(files.size(), 3);
    if (const QByteArray tag = tagOfOtherWriter(cause); !tag.isEmpty()) {
        Mp3Synth::Options options;
        options.seconds = 0.3;
        QVERIFY(writeBytes(files.at(0), tag + Mp3Synth::mpegStream(options)));
    }
    CHECKED(load(bookFolder()));
    // A tag that no longer fits where the old one was: written in place it would move the audio.
    if (cause == QLatin1String("locked folder") || cause == QLatin1String("other owner")) {
        for (int row = 0; row < 3; ++row)
            trackAt(row)->Comment = QString(3000, QChar(0x4E2D));
    }
    if (cause.startsWith(QLatin1String("year")))
        trackAt(0)->Year = cause == QLatin1String("year below 0") ? -5 : 12345;
    // A picture whose bytes go on past what a frame of ID3v2.2 holds.
    if (cause == QLatin1String("large cover v2.2"))
        m_window->SelectedAudioFile()->SetFirstCoverImage(
            QImage(), Mp3Synth::makeJpeg(QSize(8, 8)) + QByteArray(17 << 20, '\0'));
    if (cause == QLatin1String("read-only"))
        QVERIFY(QFile::setPermissions(files.at(0), QFile::ReadOwner | QFile::ReadGroup));
    if (cause == QLatin1String("other owner") &&
        ::chown(TestHelpers::native(files.at(0)).constData(), 4321, 4321) != 0)
        QSKIP("Only the superuser can give a file to another user and group.");
    if (cause == QLatin1String("gone"))
        QVERIFY(QFile::remove(files.at(0)));
    if (cause == QLatin1String("container"))
        QVERIFY(writeBytes(files.at(0), Containers::holdingMp3(Containers::Kind::Mp4IndexLast, 2)));
    QList<QByteArray> before;
    for (const QString &file : files)
        before.append(readFile(file));
    Access::HasChanges(*m_window) = true;

    auto error = std::make_shared<MessageSeen>();
    answerMessage(error);
    {
        std::optional<WithoutOverride> notRoot;
        if (cause == QLatin1String("read-only")) {
            notRoot.emplace(WithoutOverride::Power::WriteAnyFile);
            if (QFile(files.at(0)).open(QIODevice::ReadWrite))
                QSKIP("This process may write read-only files.");
        } else if (cause == QLatin1String("other owner")) {
            notRoot.emplace(WithoutOverride::Power::GiveAwayFiles);
        }
        std::optional<LockedFolder> locked;
        if (cause == QLatin1String("locked folder")) {
            locked.emplace(bookFolder());
            if (locked->takesNewFiles())
                QSKIP("This system gives no way to lock the folder.");
        }
        std::optional<FileSizeLimit> full;
        if (cause == QLatin1String("full disk")) {
            const qint64 limit = QFileInfo(files.at(0)).size() / 2;
            QVERIFY(Mp3Synth::makeJpeg(QSize(64, 48), chapterColor(1)).size() < limit);
            full.emplace(rlim_t(limit));
            QVERIFY(full->ok());
        }
        Access::SaveFiles(*m_window, QString(), QString(), false, false);
    }
    QVERIFY(!ModalAnswer::pending());

    QVERIFY(error->shown);
    const QString where =
        QStringLiteral("Failed to save ID3 tags to ") + QDir::toNativeSeparators(files.at(0));
    QVERIFY2(error->message.startsWith(where), qPrintable(error->message));
    QVERIFY2(error->message.mid(where.size()).contains(reason), qPrintable(error->message));
    // The reason, behind the quoted path.
    const QString said = error->message.section(QStringLiteral("': "), -1);
    QVERIFY2(!said.contains(kQuotedIdentifier), qPrintable(said));
    for (const QString &name : unknown)
        QVERIFY2(!said.contains(name), qPrintable(said));
    QCOMPARE(error->caption, kNotSaved);
    QCOMPARE(error->title, QStringLiteral("Error"));
    verifyIdle(kNotSaved, true);
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(readFile(files.at(i)), before.at(i));
    QCOMPARE(QFileInfo(files.at(0)).exists(), cause != QLatin1String("gone"));
    QVERIFY(Access::HasChanges(*m_window));
    QFile::setPermissions(files.at(0), QFile::ReadOwner | QFile::WriteOwner);
}
