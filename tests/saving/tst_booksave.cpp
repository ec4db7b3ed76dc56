// The save run without a window: every track in the book's order, the steps it reports, Cancel
// and a failure part-way, and what the book knows afterwards.

#include "foundation/config.h"
#include "model/audiofile.h"
#include "model/book.h"
#include "model/taglib.h"
#include "saving/booksave.h"
#include "support/failingcalls.h"
#include "support/mp3synth.h"
#include "support/readback.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <memory>

using TestHelpers::readFile;

namespace {

// What the steps were told, in order: "progress 0", "writing 1.mp3", "cancelled?", "pause",
// "failed <message>".
struct Trace
{
    QStringList steps;
    // Cancel is answered after this many files; never when negative.
    int cancelAfter = -1;
    int written = 0;
};

BookSave::Steps stepsInto(Trace &trace)
{
    BookSave::Steps steps;
    steps.progress = [&trace](int percent) {
        trace.steps << QStringLiteral("progress %1").arg(percent);
    };
    steps.writing = [&trace](const AudioFile &track) {
        trace.steps << QStringLiteral("writing ") + QFileInfo(track.File).fileName();
    };
    steps.cancelled = [&trace] {
        trace.steps << QStringLiteral("cancelled?");
        return trace.cancelAfter >= 0 && ++trace.written > trace.cancelAfter;
    };
    steps.pause = [&trace] { trace.steps << QStringLiteral("pause"); };
    steps.failed = [&trace](const QString &message) {
        trace.steps << QStringLiteral("failed ") + message;
    };
    return steps;
}

} // namespace

class TestBookSave : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<Book> m_book;
    QList<std::shared_ptr<AudioFile>> m_told;

    QString folder() const { return m_root->filePath(QStringLiteral("book")); }

    // Three chapters read through the tag layer, in the order 3, 1, 2 (as the user sorted them),
    // every album edited; with the front covers given, in that order.
    bool loadBook(const QList<QByteArray> &covers = {});

private Q_SLOTS:
    void initTestCase() { Config::Read(); }
    void init();
    void cleanup();

    void savesEveryTrackInTheBooksOrder();
    void cancelKeepsTheRestUnsaved();
    void failureStopsAndKeepsTheChanges();
    void tracksTakeTheSavedCover_data();
    void tracksTakeTheSavedCover();
    void coverReadBackShortEndsTheSave();
    void saveFinishesAStoppedMove();
    void duplicateTrackIntoTargetFolder_data();
    void duplicateTrackIntoTargetFolder();
};

void TestBookSave::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_book = std::make_unique<Book>();
    m_told.clear();
    connect(m_book.get(), &Book::trackChanged, this,
            [this](const std::shared_ptr<AudioFile> &track, int) { m_told.append(track); });
    QVERIFY(loadBook());
}

void TestBookSave::cleanup()
{
    m_book.reset();
    m_root.reset();
}

bool TestBookSave::loadBook(const QList<QByteArray> &covers)
{
    if (!QDir().mkpath(folder()))
        return false;
    Book::Tracks tracks;
    TagLib tagLib;
    for (const int number : {3, 1, 2}) {
        Mp3Synth::Tags tags;
        tags.title = QStringLiteral("Kapitel %1").arg(number);
        tags.album = QStringLiteral("Das Buch");
        tags.track = unsigned(number);
        tags.frontCover = covers.value(tracks.size());
        Mp3Synth::Options options;
        options.frameCount = 20;
        options.id3v2 = tags;
        const QString file = QDir(folder()).filePath(QStringLiteral("%1.mp3").arg(number));
        if (!Mp3Synth::writeFile(file, options))
            return false;
        const std::shared_ptr<AudioFile> track = tagLib.ReadTags(file);
        if (!track)
            return false;
        tracks.append(track);
    }
    m_book->setTracks(tracks);
    m_book->applyToAll(AudioFile::AudioFileProperties::Album, QStringLiteral("Neues Buch"));
    m_book->HasChanges = true;
    m_told.clear();
    return true;
}

void TestBookSave::savesEveryTrackInTheBooksOrder()
{
    const QString target = m_root->filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkpath(target));
    Trace trace;
    const BookSave::Request request{QStringLiteral("{track} {album}"), target, false, false};
    const BookSave::Outcome outcome =
        BookSave::run(*m_book, m_book->tracks().constFirst(), request, stepsInto(trace));
    QCOMPARE(outcome, BookSave::Outcome::Saved);

    const QStringList expected = {"progress 0",   "writing 3.mp3", "cancelled?", "pause",
                                  "progress 33",  "writing 1.mp3", "cancelled?", "pause",
                                  "progress 66",  "writing 2.mp3", "cancelled?", "pause",
                                  "progress 100", "pause",         "cancelled?"};
    QCOMPARE(trace.steps, expected);
    QCOMPARE(m_told, m_book->tracks());

    // Renamed by the mask into the target folder, the edit in every file.
    for (const std::shared_ptr<AudioFile> &track : m_book->tracks()) {
        const QString file =
            QDir(target).filePath(QStringLiteral("%1 Neues Buch.mp3").arg(track->Track));
        QCOMPARE(track->File, file);
        QCOMPARE(ReadBack::read(file).album, QStringLiteral("Neues Buch"));
    }
    QVERIFY(QDir(folder()).entryList(QDir::Files).isEmpty());
    QVERIFY(!m_book->HasChanges);
    QCOMPARE(m_book->CurrentParentFolder, QStringList{QFileInfo(target).absoluteFilePath()});
}

void TestBookSave::cancelKeepsTheRestUnsaved()
{
    Trace trace;
    trace.cancelAfter = 1;
    const BookSave::Request request{QString(), QString(), true, true};
    const BookSave::Outcome outcome =
        BookSave::run(*m_book, m_book->tracks().constFirst(), request, stepsInto(trace));
    QCOMPARE(outcome, BookSave::Outcome::Cancelled);
    QCOMPARE(trace.steps,
             QStringList({"progress 0", "writing 3.mp3", "cancelled?", "pause", "progress 33",
                          "writing 1.mp3", "cancelled?", "progress 100", "pause"}));

    QCOMPARE(ReadBack::read(QDir(folder()).filePath("3.mp3")).album, QStringLiteral("Neues Buch"));
    QCOMPARE(ReadBack::read(QDir(folder()).filePath("1.mp3")).album, QStringLiteral("Neues Buch"));
    QCOMPARE(ReadBack::read(QDir(folder()).filePath("2.mp3")).album, QStringLiteral("Das Buch"));
    // The page follows only a save that ended.
    QVERIFY(!QFile::exists(QDir(folder()).filePath("index.html")));
    QVERIFY(m_book->HasChanges);
    QVERIFY(m_book->CurrentParentFolder.isEmpty());
}

void TestBookSave::failureStopsAndKeepsTheChanges()
{
    // The second file's new name is taken: the first is renamed, the third never reached.
    const QString taken = QDir(folder()).filePath(QStringLiteral("1 Neues Buch.mp3"));
    QVERIFY(QFile::copy(QDir(folder()).filePath("2.mp3"), taken));
    const QByteArray third = [this] {
        QFile file(QDir(folder()).filePath("2.mp3"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(!third.isEmpty());

    Trace trace;
    const BookSave::Request request{QStringLiteral("{track} {album}"), QString(), false, false};
    const BookSave::Outcome outcome =
        BookSave::run(*m_book, m_book->tracks().constFirst(), request, stepsInto(trace));
    QCOMPARE(outcome, BookSave::Outcome::Failed);
    QCOMPARE(trace.steps.constLast(), QStringLiteral("failed ") + BookSave::kFileAlreadyExist());
    QVERIFY(!trace.steps.contains(QStringLiteral("writing 2.mp3")));

    const Book::Tracks &tracks = m_book->tracks();
    QCOMPARE(tracks.at(0)->File, QDir(folder()).filePath(QStringLiteral("3 Neues Buch.mp3")));
    // The failed track keeps its name, and its row is told of whatever it now holds.
    QCOMPARE(tracks.at(1)->File, QDir(folder()).filePath(QStringLiteral("1.mp3")));
    QCOMPARE(m_told, Book::Tracks({tracks.at(0), tracks.at(1)}));
    QFile untouched(tracks.at(2)->File);
    QVERIFY(untouched.open(QIODevice::ReadOnly));
    QCOMPARE(untouched.readAll(), third);
    QVERIFY(m_book->HasChanges);
}

void TestBookSave::tracksTakeTheSavedCover_data()
{
    QTest::addColumn<QString>("selected"); // the selected track's cover: "A", "none", "made here"
    QTest::addColumn<bool>("secondFails");
    // Per track: "A", "B" or "-" for the cover each came with, "*" for the one the save wrote.
    QTest::addColumn<QString>("expected");
    QTest::newRow("the selected cover") << "A" << false << "AAA";
    QTest::newRow("no selected cover") << "none" << false << "AB-";
    QTest::newRow("a picture made here") << "made here" << false << "***";
    QTest::newRow("the second file fails") << "A" << true << "AB-";
}

// A track whose file took the book's cover holds that cover, its very bytes; a file that kept its
// own (no cover selected, a failed save, a file never reached) leaves its track as it was.
void TestBookSave::tracksTakeTheSavedCover()
{
    QFETCH(QString, selected);
    QFETCH(bool, secondFails);
    QFETCH(QString, expected);
    const QByteArray coverA = Mp3Synth::makeJpeg(QSize(30, 20), Qt::darkBlue);
    const QByteArray coverB = Mp3Synth::makeJpeg(QSize(20, 30), Qt::darkRed);
    QVERIFY(loadBook({coverA, coverB, QByteArray()}));
    const Book::Tracks tracks = m_book->tracks();
    std::shared_ptr<AudioFile> chosen = tracks.at(0);
    if (selected == QLatin1String("none"))
        chosen = tracks.at(2);
    if (selected == QLatin1String("made here")) {
        QImage picture(QSize(24, 24), QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        m_book->setCover(picture, QByteArray(), chosen);
    }
    if (secondFails)
        QVERIFY(QFile::remove(tracks.at(1)->File));

    Trace trace;
    const BookSave::Request request{QString(), QString(), false, false};
    const BookSave::Outcome outcome = BookSave::run(*m_book, chosen, request, stepsInto(trace));
    QCOMPARE(outcome, secondFails ? BookSave::Outcome::Failed : BookSave::Outcome::Saved);

    const QByteArray saved = ReadBack::read(tracks.at(0)->File).frontCover;
    QVERIFY(!saved.isEmpty());
    for (int i = 0; i < tracks.size(); ++i) {
        const QChar which = expected.at(i);
        const QByteArray wanted = which == QLatin1Char('A')   ? coverA
                                  : which == QLatin1Char('B') ? coverB
                                  : which == QLatin1Char('*') ? saved
                                                              : QByteArray();
        QVERIFY2(tracks.at(i)->firstCoverBytes() == wanted, qPrintable(QString(which)));
        QCOMPARE(tracks.at(i)->HasCoverImage(), !wanted.isEmpty());
        if (which == QLatin1Char('*'))
            QCOMPARE(tracks.at(i)->FirstCoverImage().size(), QSize(24, 24));
    }
}

// The tracks take the book's cover as it is read back from its temporary file. A read-back that
// fails or stops short ends the save before its first file: no file is written and no track
// takes bytes that are not the cover.
void TestBookSave::coverReadBackShortEndsTheSave()
{
    const QByteArray cover = Mp3Synth::makeJpeg(QSize(40, 40), Qt::darkGreen);
    QVERIFY(cover.size() > FailingCalls::kShortReadBytes);
    QVERIFY(loadBook({cover, QByteArray(), QByteArray()}));
    const Book::Tracks tracks = m_book->tracks();
    QList<QByteArray> files;
    for (const std::shared_ptr<AudioFile> &track : tracks)
        files << readFile(track->File);

    Trace trace;
    const BookSave::Request request{QString(), QString(), false, false};
    BookSave::Outcome outcome = BookSave::Outcome::Saved;
    {
        FailingCalls shortRead(FailingCalls::Call::ShortRead);
        outcome = BookSave::run(*m_book, tracks.at(0), request, stepsInto(trace));
        QVERIFY(shortRead.failures() > 0);
    }

    QCOMPARE(outcome, BookSave::Outcome::Failed);
    QCOMPARE(trace.steps,
             QStringList{QStringLiteral("failed Cannot save coverimage. ") + qt_error_string(EIO)});
    for (int i = 0; i < tracks.size(); ++i) {
        QCOMPARE(readFile(tracks.at(i)->File), files.at(i));
        QCOMPARE(tracks.at(i)->firstCoverBytes(), i == 0 ? cover : QByteArray());
    }
    QVERIFY(m_book->HasChanges);
}

// A move into the target folder that was stopped (killed) once its copy stood complete there,
// before the source went, left a track in both folders. The next save of the book finishes that
// move instead of stopping at a name that is taken.
void TestBookSave::saveFinishesAStoppedMove()
{
    Trace first;
    const BookSave::Request inPlace{QString(), QString(), false, false};
    QCOMPARE(BookSave::run(*m_book, m_book->tracks().constFirst(), inPlace, stepsInto(first)),
             BookSave::Outcome::Saved);
    const QString target = m_root->filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkpath(target));
    const QString stopped = m_book->tracks().at(1)->File;
    const QByteArray bytes = readFile(stopped);
    QVERIFY(!bytes.isEmpty());
    QVERIFY(QFile::copy(stopped, QDir(target).filePath(QFileInfo(stopped).fileName())));

    Trace trace;
    const BookSave::Request request{QString(), target, false, false};
    const BookSave::Outcome outcome =
        BookSave::run(*m_book, m_book->tracks().constFirst(), request, stepsInto(trace));
    QCOMPARE(outcome, BookSave::Outcome::Saved);

    for (const std::shared_ptr<AudioFile> &track : m_book->tracks()) {
        QCOMPARE(QFileInfo(track->File).absolutePath(), QFileInfo(target).absoluteFilePath());
        QCOMPARE(ReadBack::read(track->File).album, QStringLiteral("Neues Buch"));
    }
    QCOMPARE(readFile(m_book->tracks().at(1)->File), bytes);
    QVERIFY(QDir(folder()).entryList(QDir::Files).isEmpty());
    QCOMPARE(QDir(target).entryList(QDir::Files).size(), 3);
}

void TestBookSave::duplicateTrackIntoTargetFolder_data()
{
    QTest::addColumn<bool>("otherFileSystem");
    QTest::newRow("same file system") << false;
    QTest::newRow("another file system") << true;
}

// Two tracks of the same bytes, as a file manager's copy makes them, get one name by the mask.
// In the target folder the second finds the first one's new file, its very bytes: that is no
// move a killed save stopped, since this save wrote it. The save stops at the clash, as it does
// without a target folder, and both files stay.
void TestBookSave::duplicateTrackIntoTargetFolder()
{
    QFETCH(bool, otherFileSystem);
    const QString copies = m_root->filePath(QStringLiteral("copies"));
    const QString target = m_root->filePath(QStringLiteral("target"));
    QVERIFY(QDir().mkpath(copies));
    QVERIFY(QDir().mkpath(target));
    const QString first = QDir(copies).filePath(QStringLiteral("01.mp3"));
    const QString second = QDir(copies).filePath(QStringLiteral("01 (1).mp3"));
    Mp3Synth::Tags tags;
    tags.title = QStringLiteral("Kapitel 1");
    tags.album = QStringLiteral("Das Buch");
    tags.track = 1;
    Mp3Synth::Options options;
    options.frameCount = 20;
    options.id3v2 = tags;
    QVERIFY(Mp3Synth::writeFile(first, options));
    QVERIFY(QFile::copy(first, second));
    TagLib tagLib;
    const std::shared_ptr<AudioFile> one = tagLib.ReadTags(first);
    const std::shared_ptr<AudioFile> two = tagLib.ReadTags(second);
    QVERIFY(one && two);
    m_book->setTracks({one, two});

    const QString named = QStringLiteral("1 Das Buch.mp3");
    Trace trace;
    const BookSave::Request request{QStringLiteral("{track} {album}"), target, false, false};
    BookSave::Outcome outcome = BookSave::Outcome::Saved;
    {
        FailingCalls calls(FailingCalls::Call::None);
        // Both tracks leave the book's folder under that name.
        if (otherFileSystem)
            calls.moveAcrossFileSystems(QDir(copies).filePath(named));
        outcome = BookSave::run(*m_book, one, request, stepsInto(trace));
    }

    QCOMPARE(outcome, BookSave::Outcome::Failed);
    QCOMPARE(trace.steps.constLast(), QStringLiteral("failed ") + BookSave::kFileAlreadyExist());
    QCOMPARE(one->File, QDir(target).filePath(named));
    QCOMPARE(two->File, QDir(copies).filePath(named));
    QCOMPARE(TestHelpers::entriesOf(target), QStringList{named});
    QCOMPARE(TestHelpers::entriesOf(copies), QStringList{named});
    QCOMPARE(readFile(one->File), readFile(two->File));
    QCOMPARE(ReadBack::read(two->File).title, QStringLiteral("Kapitel 1"));
}

CORVELLA_TEST_CORE_MAIN(TestBookSave)
#include "tst_booksave.moc"
