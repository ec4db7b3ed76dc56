// The check of the book-wide tags before a save, on tracks without a window or files.

#include "model/audiofile.h"
#include "saving/bookcheck.h"
#include "support/testenvironment.h"

#include <QtTest>

#include <memory>

using Property = AudioFile::AudioFileProperties;
using Tracks = BookCheck::Tracks;

// Registers the property enum with Qt's meta-type system, so the test tables can hold columns of
// QList<Property> and print them on a mismatch.
Q_DECLARE_METATYPE(Property)

namespace {

// One track per entry of each list; a shorter list leaves the later tracks' tag empty.
struct Book
{
    QStringList genres;
    QStringList narrators;
    QStringList albums;
    QStringList publishers;
    QList<qint64> years;
    QStringList authors;
    QList<qint64> numbers;
    // The year each file holds; a shorter list leaves the later tracks' at 0.
    QList<qint64> yearsAsRead;
};

// Makes count new tracks from the lists. QList::value(i) returns an empty string or 0 past a
// list's end, so a short list leaves the later tracks' tag blank.
Tracks tracksOf(const Book &book, int count)
{
    Tracks tracks;
    for (int i = 0; i < count; ++i) {
        auto track = std::make_shared<AudioFile>();
        track->Genre = book.genres.value(i);
        track->Narrator = book.narrators.value(i);
        track->Album = book.albums.value(i);
        track->Publisher = book.publishers.value(i);
        track->Year = book.years.value(i);
        track->Artist = book.authors.value(i);
        // With no number given, track i gets i + 1, so unset numbers run 1, 2, …, count. For
        // example, count 3 with numbers {} gives 1, 2, 3.
        track->Track = book.numbers.value(i, i + 1);
        // With yearsAsRead shorter than count, the later tracks read as holding year 0.
        track->setYearAsRead(book.yearsAsRead.value(i));
        tracks.append(track);
    }
    return tracks;
}

// Gives every one of count tracks the same six book-wide tags. numbers and yearsAsRead stay empty,
// so tracks are numbered 1..count and read as holding year 0.
Book uniform(int count)
{
    Book book;
    for (int i = 0; i < count; ++i) {
        book.genres << QStringLiteral("Hörbuch");
        book.narrators << QStringLiteral("Ann Reader");
        book.albums << QStringLiteral("Das Buch");
        book.publishers << QStringLiteral("Verlag");
        book.years << 2020;
        book.authors << QStringLiteral("Jane Doe");
    }
    return book;
}

} // namespace

class TestBookCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bookWideTagsInOrder();
    void distinctValues_data();
    void distinctValues();
    void verdict_data();
    void verdict();
};

void TestBookCheck::bookWideTagsInOrder()
{
    // The six properties are expected in exactly this order. The verdict rows below list differing
    // tags in the same order, for example Genre, Narrator, Year.
    QCOMPARE(BookCheck::bookWideTags(),
             QList<Property>({Property::Genre, Property::Narrator, Property::Album,
                              Property::Publisher, Property::Year, Property::Artist}));
}

void TestBookCheck::distinctValues_data()
{
    QTest::addColumn<QStringList>("genres");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("no tracks") << QStringList{} << QStringList{};
    QTest::newRow("all equal") << QStringList{"Krimi", "Krimi", "Krimi"} << QStringList{"Krimi"};
    QTest::newRow("order first met")
        << QStringList{"b", "a", "b", "c"} << QStringList{"b", "a", "c"};
    QTest::newRow("trailing and leading blanks")
        << QStringList{"Krimi ", " Krimi", "Krimi\t"} << QStringList{"Krimi"};
    QTest::newRow("letter case, the first spelling kept")
        << QStringList{"krimi", "KRIMI", "Krimi"} << QStringList{"krimi"};
    QTest::newRow("accented letters in either case")
        << QStringList{"Éire", "éire"} << QStringList{"Éire"};
    // "  " trims to the empty string, so it folds into the "" met before it. The empty value still
    // counts as its own entry beside "Krimi".
    QTest::newRow("an empty value is a value")
        << QStringList{"Krimi", "", "  "} << QStringList{"Krimi", ""};
}

void TestBookCheck::distinctValues()
{
    QFETCH(QStringList, genres);
    QFETCH(QStringList, expected);
    Book book;
    book.genres = genres;

    // One track per genre; every other tag stays empty on all tracks, so only the genre column
    // varies.
    QCOMPARE(BookCheck::distinctValues(tracksOf(book, int(genres.size())), Property::Genre),
             expected);
}

void TestBookCheck::verdict_data()
{
    QTest::addColumn<Tracks>("tracks");
    QTest::addColumn<QList<Property>>("differing");
    QTest::addColumn<bool>("numbersInconsistent");
    QTest::addColumn<QList<qint64>>("unwritableYears");

    // With no tracks, nothing differs, no number clashes and no year is reported, so the verdict
    // passes.
    QTest::newRow("no tracks") << Tracks{} << QList<Property>{} << false << QList<qint64>{};
    QTest::newRow("one book, numbered 1 to n")
        << tracksOf(uniform(4), 4) << QList<Property>{} << false << QList<qint64>{};
    {
        Book book = uniform(3);
        // Numbers need not be consecutive. Only a number shared by two tracks, 0 included, marks
        // them inconsistent.
        book.numbers = {1, 2, 5};
        QTest::newRow("gaps in the numbers pass")
            << tracksOf(book, 3) << QList<Property>{} << false << QList<qint64>{};
        book.numbers = {1, 2, 2};
        QTest::newRow("two tracks numbered 2")
            << tracksOf(book, 3) << QList<Property>{} << true << QList<qint64>{};
        // Two tracks at 0 clash just like two tracks at 2.
        book.numbers = {0, 0, 3};
        QTest::newRow("two tracks without a number")
            << tracksOf(book, 3) << QList<Property>{} << true << QList<qint64>{};
    }
    {
        Book book = uniform(3);
        book.genres[1] = QStringLiteral("Krimi");
        // An empty narrator on one track differs from "Ann Reader" on the others; an empty value
        // is not ignored.
        book.narrators[2] = QString();
        book.years[0] = 1999;
        // The duplicate 1 sets trackNumbersInconsistent even though the tags are what differ in
        // this row's name.
        book.numbers = {1, 1, 2};
        QTest::newRow("genre, narrator and year differ, numbers shared")
            << tracksOf(book, 3)
            << QList<Property>{Property::Genre, Property::Narrator, Property::Year} << true
            << QList<qint64>{};
    }
    {
        Book book = uniform(2);
        book.authors[1] = QStringLiteral("John Doe");
        book.albums[0] = QStringLiteral("Teil 1");
        book.publishers[1] = QStringLiteral("Anderer Verlag");
        QTest::newRow("album, publisher and author differ")
            << tracksOf(book, 2)
            << QList<Property>{Property::Album, Property::Publisher, Property::Artist} << false
            << QList<qint64>{};
    }
    {
        Book book = uniform(2);
        // "krimi  " trims and case-folds to "Krimi", so the genre counts as one value.
        book.genres = QStringList{"Krimi", "krimi  "};
        QTest::newRow("genres differing in case and blanks pass")
            << tracksOf(book, 2) << QList<Property>{} << false << QList<qint64>{};
    }
    {
        Book book = uniform(4);
        // The year appears on two tracks but is reported once. Years that differ also put Year
        // into differingTags.
        book.years = {2019, 20190501, 2019, 20190501};
        QTest::newRow("a year of eight digits")
            << tracksOf(book, 4) << QList<Property>{Property::Year} << false
            << QList<qint64>{20190501};
        // Every track shares -5, so Year does not differ, yet -5 falls outside 0..9999 and is
        // listed.
        book.years = {-5, -5, -5, -5};
        QTest::newRow("a year below 0 on every track")
            << tracksOf(book, 4) << QList<Property>{} << false << QList<qint64>{-5};
        book.years = {12345, 0, -1, 10000};
        // Unwritable years come out once each, in the order first met: 12345, -1, 10000. The 0 is
        // not reported.
        QTest::newRow("years of five digits and below 0, each once")
            << tracksOf(book, 4) << QList<Property>{Property::Year} << false
            << QList<qint64>{12345, -1, 10000};
        book.years = {9999, 0, 1, 9999};
        QTest::newRow("0 and 9999 are years")
            << tracksOf(book, 4) << QList<Property>{Property::Year} << false << QList<qint64>{};
    }
    {
        // A year the file holds is written nowhere, so it stops no save; a changed one does.
        Book book = uniform(3);
        book.years = {-5, -5, -5};
        book.yearsAsRead = {-5, -5, -5};
        // Each track's year equals the year its file already holds. No write would change it, so
        // nothing is reported.
        QTest::newRow("a stored year below 0 on every track, untouched")
            << tracksOf(book, 3) << QList<Property>{} << false << QList<qint64>{};
        book.years = {12345, 2020, 2020};
        book.yearsAsRead = {12345, 2020, 2020};
        QTest::newRow("a stored year of five digits on one track, untouched")
            << tracksOf(book, 3) << QList<Property>{Property::Year} << false << QList<qint64>{};
        book.years = {12345, -5, 2020};
        book.yearsAsRead = {-5, 12345, 2020};
        // Each track's year differs from its own stored year, so both out-of-range values are new
        // writes and are reported.
        QTest::newRow("stored years changed into each other")
            << tracksOf(book, 3) << QList<Property>{Property::Year} << false
            << QList<qint64>{12345, -5};
        book.years = {12345, 12345, 12345};
        book.yearsAsRead = {12345, 2020, 2020};
        // Track 0 keeps its stored 12345, but tracks 1 and 2 change to it. 12345 is therefore
        // written and is listed once.
        QTest::newRow("a stored year typed into the other tracks")
            << tracksOf(book, 3) << QList<Property>{} << false << QList<qint64>{12345};
        book.years = {2019, 2019, 2019};
        book.yearsAsRead = {-5, 12345, 2020};
        // Every track changes to 2019, which is in range. Stored out-of-range years that are being
        // replaced never count.
        QTest::newRow("stored years changed into one that a tag holds")
            << tracksOf(book, 3) << QList<Property>{} << false << QList<qint64>{};
    }
}

void TestBookCheck::verdict()
{
    QFETCH(Tracks, tracks);
    QFETCH(QList<Property>, differing);
    QFETCH(bool, numbersInconsistent);
    QFETCH(QList<qint64>, unwritableYears);

    const BookCheck::Verdict verdict = BookCheck::check(tracks);

    QCOMPARE(verdict.differingTags, differing);
    QCOMPARE(verdict.trackNumbersInconsistent, numbersInconsistent);
    QCOMPARE(verdict.unwritableYears, unwritableYears);
    // The standalone unwritableYears call must agree with the field that check fills.
    QCOMPARE(BookCheck::unwritableYears(tracks), unwritableYears);
    // passed() must hold exactly when no tag differs, the numbers are consistent and no year is
    // unwritable.
    QCOMPARE(verdict.passed(),
             differing.isEmpty() && !numbersInconsistent && unwritableYears.isEmpty());
}

CORVELLA_TEST_CORE_MAIN(TestBookCheck)
#include "tst_bookcheck.moc"
