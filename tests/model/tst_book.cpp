// The book's rules without a window: the lock and "apply to all", the title modes, renumbering,
// the one cover for every track, the totals after a load; and that each change is told once per
// track it changed.

#include "model/audiofile.h"
#include "model/book.h"
#include "support/testenvironment.h"

#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

using Property = AudioFile::AudioFileProperties;
using Mode = Book::TitleMenuSelectedItems;
using Track = Book::Track;

namespace {

Book::Tracks makeTracks(int count)
{
    Book::Tracks tracks;
    for (int i = 0; i < count; ++i) {
        auto track = std::make_shared<AudioFile>();
        track->File = QStringLiteral("/book/%1.mp3").arg(i + 1);
        track->Album = QStringLiteral("Album %1").arg(i + 1);
        track->SetTitle(QStringLiteral("Title %1").arg(i + 1));
        track->Track = i + 1;
        track->LengthSec = 60 * (i + 1);
        tracks.append(track);
    }
    return tracks;
}

// The tracks that trackChanged named, by their index, and whether each named its own place.
struct Told
{
    QList<int> indexes;
    bool placesRight = true;
};

} // namespace

class TestBook : public QObject
{
    Q_OBJECT

    std::unique_ptr<Book> m_book;
    Told m_told;

    Track at(int index) const { return m_book->tracks().at(index); }

private Q_SLOTS:
    void init();

    void edits_data();
    void edits();
    void titleModes();
    void manualTitleIsTheSelectedTracksAlone();
    void renumberFollowsTheBooksOrder();
    void oneCoverForEveryTrack_data();
    void oneCoverForEveryTrack();
    void totalsAfterLoad();
    void clearForgetsTheBook();
};

void TestBook::init()
{
    m_book = std::make_unique<Book>();
    m_book->setTracks(makeTracks(3));
    m_told = {};
    connect(m_book.get(), &Book::trackChanged, this, [this](const Track &track, int index) {
        m_told.indexes.append(index);
        m_told.placesRight = m_told.placesRight && m_book->tracks().value(index) == track;
    });
}

void TestBook::edits_data()
{
    QTest::addColumn<bool>("unlocked");
    QTest::addColumn<bool>("applyToAll");
    QTest::addColumn<int>("selected"); // -1: none
    QTest::addColumn<bool>("loading");
    QTest::addColumn<QList<int>>("changed");

    QTest::newRow("locked: every track") << false << false << 1 << false << QList<int>{0, 1, 2};
    QTest::newRow("locked, none selected") << false << false << -1 << false << QList<int>{0, 1, 2};
    QTest::newRow("unlocked: the selected") << true << false << 1 << false << QList<int>{1};
    QTest::newRow("unlocked, none selected") << true << false << -1 << false << QList<int>{};
    QTest::newRow("apply to all, unlocked") << true << true << 1 << false << QList<int>{0, 1, 2};
    QTest::newRow("while loading") << false << false << 1 << true << QList<int>{};
    QTest::newRow("apply to all while loading") << false << true << 1 << true << QList<int>{};
}

void TestBook::edits()
{
    QFETCH(bool, unlocked);
    QFETCH(bool, applyToAll);
    QFETCH(int, selected);
    QFETCH(bool, loading);
    QFETCH(QList<int>, changed);

    m_book->setUnlocked(unlocked);
    m_book->IsLoadingFiles = loading;
    const Track chosen = selected < 0 ? nullptr : at(selected);
    const QString album = QStringLiteral("Neues Album");
    if (applyToAll)
        m_book->applyToAll(Property::Album, album);
    else
        m_book->updateProperty(Property::Album, album, chosen);

    QCOMPARE(m_told.indexes, changed);
    QVERIFY(m_told.placesRight);
    for (int index = 0; index < 3; ++index) {
        const QString expected =
            changed.contains(index) ? album : QStringLiteral("Album %1").arg(index + 1);
        QCOMPARE(at(index)->Album, expected);
    }
}

void TestBook::titleModes()
{
    // Every track takes the mask, also unlocked; the stored titles stay underneath.
    m_book->setUnlocked(true);
    m_book->setTitleMode(Mode::SetTrackAlbum);
    QCOMPARE(m_book->TitleMenuSelectedItem, Mode::SetTrackAlbum);
    QCOMPARE(m_told.indexes, QList<int>({0, 1, 2}));
    QCOMPARE(at(1)->Title(), QStringLiteral("2 - Album 2"));

    m_book->setTitleMode(Mode::SetAlbumTrack);
    QCOMPARE(at(2)->Title(), QStringLiteral("Album 3 - 3"));
    m_book->setTitleMode(Mode::SetTrackTitle);
    QCOMPARE(at(0)->Title(), QStringLiteral("1 - Title 1"));

    m_book->setTitleMode(Mode::KeepText);
    QCOMPARE(at(0)->Title(), QStringLiteral("Title 1"));
    QVERIFY(at(0)->TitleMask.isEmpty());
    QVERIFY(Book::titleMask(Mode::EditManually).isEmpty());
}

void TestBook::manualTitleIsTheSelectedTracksAlone()
{
    // Locked, a manual title is still the selected track's only.
    m_book->setTitleMode(Mode::EditManually);
    m_told = {};
    m_book->editTitle(QStringLiteral("Vorwort"), at(1));
    QCOMPARE(m_told.indexes, QList<int>{1});
    QCOMPARE(at(1)->Title(), QStringLiteral("Vorwort"));
    QCOMPARE(at(0)->Title(), QStringLiteral("Title 1"));

    // In another mode a title is an edit like any other: locked, every track's.
    m_book->setTitleMode(Mode::KeepText);
    m_told = {};
    m_book->editTitle(QStringLiteral("Kapitel"), at(1));
    QCOMPARE(m_told.indexes, QList<int>({0, 1, 2}));
    QCOMPARE(at(2)->Title(), QStringLiteral("Kapitel"));
}

void TestBook::renumberFollowsTheBooksOrder()
{
    // The user sorted the table the other way round.
    Book::Tracks reversed = m_book->tracks();
    std::reverse(reversed.begin(), reversed.end());
    const Track last = reversed.constFirst();
    m_book->setTracks(reversed);
    QVERIFY(m_told.indexes.isEmpty());

    m_book->renumber(8);
    QCOMPARE(last->Track, 8);
    QCOMPARE(at(2)->Track, 10);
    // The highest number sets the padding: "08" .. "10", and is the total a save gives.
    QCOMPARE(at(0)->paddedTrack(), QStringLiteral("08"));
    for (int index = 0; index < 3; ++index)
        QCOMPARE(at(index)->trackTotal(), 10);
    QCOMPARE(m_told.indexes, QList<int>({0, 1, 2}));

    // Below 1 starts at 1; a removed track leaves no gap.
    m_book->setTracks({at(0), at(2)});
    m_book->renumber(0);
    QCOMPARE(at(0)->Track, 1);
    QCOMPARE(at(1)->Track, 2);
    QCOMPARE(at(1)->paddedTrack(), QStringLiteral("2"));
    QCOMPARE(at(1)->trackTotal(), 2);

    m_told = {};
    m_book->IsLoadingFiles = true;
    m_book->renumber(5);
    QCOMPARE(at(0)->Track, 1);
    QVERIFY(m_told.indexes.isEmpty());
}

void TestBook::oneCoverForEveryTrack_data()
{
    QTest::addColumn<QImage>("picture");
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QTest::newRow("picture and its bytes") << picture;
    // Bytes Qt cannot decode are still a cover: no track may take them for a removal, or the
    // next save would take every file's front cover away.
    QTest::newRow("bytes alone") << QImage();
}

void TestBook::oneCoverForEveryTrack()
{
    QFETCH(QImage, picture);
    const QByteArray bytes("not decoded here");
    // The selected track takes it also when it is no longer listed.
    const auto unlisted = std::make_shared<AudioFile>();
    m_book->setUnlocked(true);
    m_book->setCover(picture, bytes, unlisted);
    QCOMPARE(m_told.indexes, QList<int>({0, 1, 2}));
    for (const Track &track : {at(0), at(1), at(2), unlisted}) {
        QVERIFY(track->HasCoverImage());
        QCOMPARE(track->firstCoverBytes(), bytes);
        QVERIFY(!track->firstCoverRemoved());
    }

    // None is a removal that a save carries into the files.
    m_book->setCover(QImage(), QByteArray(), nullptr);
    for (const Track &track : m_book->tracks()) {
        QVERIFY(!track->HasCoverImage());
        QVERIFY(track->firstCoverRemoved());
    }
    QVERIFY(!unlisted->firstCoverRemoved());
}

void TestBook::totalsAfterLoad()
{
    m_book->appendTracks(makeTracks(9));
    m_book->finishLoad();
    QCOMPARE(m_told.indexes.size(), 12);
    QVERIFY(m_told.placesRight);
    for (const Track &track : m_book->tracks()) {
        QCOMPARE(track->AlbumTotalFiles, 12);
        QCOMPARE(track->AlbumTotalLengthSec, 60 * (1 + 2 + 3) + 60 * 45);
        QCOMPARE(track->TrackNumberDigits, 12);
    }
    QCOMPARE(at(0)->paddedTrack(), QStringLiteral("01"));
}

void TestBook::clearForgetsTheBook()
{
    m_book->CurrentParentFolder = QStringList{QStringLiteral("/book")};
    m_book->HasChanges = true;
    m_book->setTitleMode(Mode::SetTrackAlbum);
    m_book->forget();
    QVERIFY(!m_book->hasTracks());
    QVERIFY(m_book->CurrentParentFolder.isEmpty());
    QVERIFY(!m_book->HasChanges);
    QCOMPARE(m_book->TitleMenuSelectedItem, Mode::KeepText);
}

CORVELLA_TEST_CORE_MAIN(TestBook)
#include "tst_book.moc"
