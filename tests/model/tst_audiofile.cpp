/*
 * Tests AudioFile's masked titles, time texts, access to properties by number, cover detection and
 * scaled thumbnails through PictureCache, and the combined album artist. Each _data function adds
 * rows whose columns the test of the same name reads with QFETCH in the same order. Cover tests
 * call PictureCache::clear first, so that decodeCount and fullDecodeCount count only that test's
 * own decodes. quitWhileDecoding runs the quit_while_decoding helper as its own process, because
 * the event it checks is the whole program ending.
 */
#include "tst_model.h"

#include "model/audiofile.h"
#include "model/picturecache.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QProcess>
#include <QtTest>

using Property = AudioFile::AudioFileProperties;

// TrackNumberDigits sets the padding by its own count of decimal digits: 9 gives 1 (no padding),
// 10 gives 2 ("07"), 100 gives 3 ("007"), and 10000000 is capped at six ("000007"). A track wider
// than the padding ("12") is never cut, and 0 gives no padding. Placeholders match in any letter
// case, and an unset year is filled as 0.
void TestModel::titleMask_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<qint64>("track");
    QTest::addColumn<qint64>("digits");
    QTest::addColumn<QString>("album");
    QTest::addColumn<QString>("expected");

    const QString book = QStringLiteral("Book");
    QTest::newRow("no mask") << "" << qint64(7) << qint64(9) << book << "Intro";
    QTest::newRow("one digit") << "{track} - {title}" << qint64(7) << qint64(9) << book
                               << "7 - Intro";
    QTest::newRow("padded") << "{track} - {title}" << qint64(7) << qint64(10) << book
                            << "07 - Intro";
    QTest::newRow("wider than padding")
        << "{track} - {title}" << qint64(12) << qint64(9) << book << "12 - Intro";
    QTest::newRow("digits 0") << "{track}" << qint64(7) << qint64(0) << book << "7";
    QTest::newRow("digits 100") << "{track}" << qint64(7) << qint64(100) << book << "007";
    QTest::newRow("at most six") << "{track}" << qint64(7) << qint64(10000000) << book << "000007";
    QTest::newRow("every occurrence")
        << "{title}/{title}" << qint64(1) << qint64(1) << book << "Intro/Intro";
    QTest::newRow("no placeholder") << "Chapter" << qint64(1) << qint64(1) << book << "Chapter";
    QTest::newRow("any letter case")
        << "{Track} - {ALBUM}" << qint64(3) << qint64(12) << book << "03 - Book";
    QTest::newRow("all placeholders") << "{track}|{album}|{artist}|{year}|{title}" << qint64(2)
                                      << qint64(5) << book << "2|Book|Jane|0|Intro";
    // A later step fills what an earlier one inserted, never the other way round.
    QTest::newRow("album brings title") << "{album}" << qint64(1) << qint64(1) << "A {title}"
                                        << "A Intro";
    // The album step runs after the track step, so a {track} that the album brings stays unfilled,
    // while the {title} in the row above is filled.
    QTest::newRow("album brings track") << "{album}" << qint64(1) << qint64(1) << "A {track}"
                                        << "A {track}";
}

// Title() applies the mask to the plain title each time it is read, so setting the fields in any
// order before the comparison gives the same result.
void TestModel::titleMask()
{
    QFETCH(QString, mask);
    QFETCH(qint64, track);
    QFETCH(qint64, digits);
    QFETCH(QString, album);
    QFETCH(QString, expected);

    AudioFile file;
    file.SetTitle(QStringLiteral("Intro"));
    file.Artist = QStringLiteral("Jane");
    file.Album = album;
    file.Track = track;
    file.TrackNumberDigits = digits;
    file.TitleMask = mask;
    QCOMPARE(file.Title(), expected);
}

// SetTitle changes only the plain title. TitleMask stays as written, and Title() keeps showing the
// masked text.
void TestModel::titleSetterKeepsMask()
{
    AudioFile file;
    file.Track = 3;
    file.TrackNumberDigits = 12;
    file.TitleMask = QStringLiteral("{track} - {title}");
    file.SetTitle(QStringLiteral("Dawn"));
    QCOMPARE(file.Title(), QStringLiteral("03 - Dawn"));
    QCOMPARE(file.TitleMask, QStringLiteral("{track} - {title}"));

    const QVariant shown = file.GetPropertyValue(Property::Title);
    QCOMPARE(shown.toString(), QStringLiteral("03 - Dawn"));
    // Writing the shown text back makes it the plain title; the mask stays.
    file.UpdateProperty(Property::Title, shown);
    QCOMPARE(file.Title(), QStringLiteral("03 - 03 - Dawn"));
    file.TitleMask.clear();
    QCOMPARE(file.Title(), QStringLiteral("03 - Dawn"));
}

// Below 3600 seconds the text is mm:ss. From 3600 on it is hh:mm:ss, with hours never wrapped at a
// day or capped at two digits: 360000 s gives "100:00:00".
void TestModel::timeTexts_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << qint64(0) << "00:00";
    QTest::newRow("59 s") << qint64(59) << "00:59";
    QTest::newRow("65 s") << qint64(65) << "01:05";
    QTest::newRow("below an hour") << qint64(3599) << "59:59";
    QTest::newRow("one hour") << qint64(3600) << "01:00:00";
    QTest::newRow("3725 s") << qint64(3725) << "01:02:05";
    QTest::newRow("a day and more") << qint64(24 * 3600 + 30 * 60) << "24:30:00";
    QTest::newRow("100 hours") << qint64(100 * 3600) << "100:00:00";
}

void TestModel::timeTexts()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, expected);
    AudioFile file;
    file.LengthSec = seconds;
    file.AlbumTotalLengthSec = seconds;
    QCOMPARE(file.LengthTime(), expected);
    QCOMPARE(file.AlbumTotalLength(), expected);
}

// Property numbers 0 to 8 name these fields in this order; a reordered enum breaks these rows.
void TestModel::propertyByNumber_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("field");
    QTest::newRow("0 Artist") << 0 << "Artist";
    QTest::newRow("1 Album") << 1 << "Album";
    QTest::newRow("2 AlbumArtist") << 2 << "AlbumArtist";
    QTest::newRow("3 Comment") << 3 << "Comment";
    QTest::newRow("4 Narrator") << 4 << "Narrator";
    QTest::newRow("5 Genre") << 5 << "Genre";
    QTest::newRow("6 Publisher") << 6 << "Publisher";
    QTest::newRow("7 Reading") << 7 << "Reading";
    QTest::newRow("8 Title") << 8 << "Title";
}

void TestModel::propertyByNumber()
{
    QFETCH(int, number);
    QFETCH(QString, field);

    AudioFile file;
    const QString value = QStringLiteral("Wert für ") + field;
    file.UpdateProperty(Property(number), value);
    QCOMPARE(file.GetPropertyValue(Property(number)).toString(), value);

    // The number names exactly that field and no other.
    const QHash<QString, QString> fields{{QStringLiteral("Artist"), file.Artist},
                                         {QStringLiteral("Album"), file.Album},
                                         {QStringLiteral("AlbumArtist"), file.AlbumArtist},
                                         {QStringLiteral("Comment"), file.Comment},
                                         {QStringLiteral("Narrator"), file.Narrator},
                                         {QStringLiteral("Genre"), file.Genre},
                                         {QStringLiteral("Publisher"), file.Publisher},
                                         {QStringLiteral("Reading"), file.Reading},
                                         {QStringLiteral("Title"), file.Title()}};
    // Each field other than the one named must still be empty, so a number mapped to two fields or
    // to the wrong one fails here.
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        QCOMPARE(it.value(), it.key() == field ? value : QString());
    // A text property written by number leaves the numeric fields at 0.
    QCOMPARE(file.Track, 0);
    QCOMPARE(file.Year, 0);
}

// Year and Track come back as qint64 whatever type went in. Texts are read from their leading
// digits after spaces (" 4th" gives 4, "none" gives 0), a double is truncated (2020.9 gives 2020),
// and a number written to a text field becomes its decimal text.
void TestModel::propertyValueKinds()
{
    AudioFile file;
    file.UpdateProperty(Property::Year, QStringLiteral("2019"));
    QCOMPARE(file.Year, 2019);
    const QVariant year = file.GetPropertyValue(Property::Year);
    QCOMPARE(year.typeId(), QMetaType::LongLong);
    QCOMPARE(year.toLongLong(), 2019);

    file.UpdateProperty(Property::Album, 5);
    QCOMPARE(file.Album, QStringLiteral("5"));

    file.UpdateProperty(Property::Track, QVariant::fromValue<qint64>(12));
    QCOMPARE(file.GetPropertyValue(Property::Track).typeId(), QMetaType::LongLong);
    QCOMPARE(file.Track, 12);
    // A fraction typed into the year field is cut.
    file.UpdateProperty(Property::Year, 2020.9);
    QCOMPARE(file.Year, 2020);
    file.UpdateProperty(Property::Track, QStringLiteral(" 4th"));
    QCOMPARE(file.Track, 4);
    file.UpdateProperty(Property::Year, QStringLiteral("none"));
    QCOMPARE(file.Year, 0);
}

// Numbers past the last property and below 0 read as an empty QString, and writing one changes no
// field.
void TestModel::propertyOutOfRange()
{
    AudioFile file;
    file.Artist = QStringLiteral("A");
    file.Track = 3;
    for (const int number : {11, -1}) {
        const QVariant value = file.GetPropertyValue(Property(number));
        QCOMPARE(value.typeId(), QMetaType::QString);
        QVERIFY(value.toString().isEmpty());
    }
    file.UpdateProperty(Property(11), QStringLiteral("x"));
    QCOMPARE(file.Artist, QStringLiteral("A"));
    QCOMPARE(file.Track, 3);
    QVERIFY(file.Title().isEmpty());
}

// Each size is tried as a QImage handed over directly and as JPG and PNG file bytes. A side of 1
// counts as the placeholder, not a cover, while 2x2 and larger count.
void TestModel::hasCoverImage_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("format"); // empty: a picture made here, else its file's bytes
    QTest::addColumn<bool>("expected");
    for (const QByteArray &format : {QByteArray(), QByteArray("JPG"), QByteArray("PNG")}) {
        const char *kind = format.isEmpty() ? "picture" : format.constData();
        QTest::addRow("none, %s", kind) << QSize() << format << false;
        QTest::addRow("1x1 placeholder, %s", kind) << QSize(1, 1) << format << false;
        QTest::addRow("1 wide, %s", kind) << QSize(1, 40) << format << false;
        QTest::addRow("2x2, %s", kind) << QSize(2, 2) << format << true;
        QTest::addRow("3000x3000, %s", kind) << QSize(3000, 3000) << format << true;
    }
}

// A cover kept as its bytes is told from the placeholder by its header: nothing is decoded.
void TestModel::hasCoverImage()
{
    QFETCH(QSize, size);
    QFETCH(QByteArray, format);
    QFETCH(bool, expected);
    AudioFile file;
    PictureCache::clear();
    if (size.isValid()) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::red);
        if (format.isEmpty()) {
            file.SetFirstCoverImage(picture);
        } else {
            QBuffer buffer;
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QVERIFY(picture.save(&buffer, format.constData()));
            file.SetFirstCoverImage(QImage(), buffer.data());
            // The cache is cleared again after the bytes are set, so the decodeCount of 0 below
            // covers only HasCoverImage and firstCoverSize.
            PictureCache::clear();
        }
    }
    QCOMPARE(file.HasCoverImage(), expected);
    // With no cover the size is QSize(0, 0), not an invalid QSize.
    QCOMPARE(file.firstCoverSize(), size.isValid() ? size : QSize(0, 0));
    QCOMPARE(PictureCache::decodeCount(), 0);
    // FirstCoverImage is checked after the decode count, since it is the call allowed to decode.
    QCOMPARE(file.FirstCoverImage().size(), size.isValid() ? size : QSize(0, 0));
}

void TestModel::thumbnailsDecodeScaledOnce_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("JPEG") << QByteArray("JPG");
    QTest::newRow("PNG") << QByteArray("PNG");
}

// A thumbnail is decoded at its size once for the bytes that tracks share, never whole; bytes
// that are no picture give none and keep the track's cover as it is.
void TestModel::thumbnailsDecodeScaledOnce()
{
    QFETCH(QByteArray, format);
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(picture.save(&buffer, format.constData()));
    PictureCache::clear();
    AudioFile first;
    AudioFile second;
    first.SetFirstCoverImage(QImage(), buffer.data());
    // The second track gets its own copy of the bytes, yet the next line expects the same data
    // pointer: the cache hands equal bytes to both tracks as one buffer.
    second.SetFirstCoverImage(QImage(), QByteArray(buffer.data().constData(), buffer.size()));
    QCOMPARE(second.firstCoverBytes().constData(), first.firstCoverBytes().constData());

    const QImage small = first.firstCoverThumbnail(QSize(40, 30));
    QCOMPARE(small.size(), QSize(40, 30));
    const QRgb middle = small.pixel(20, 15);
    QVERIFY(qBlue(middle) > 240 && qRed(middle) < 16 && qGreen(middle) < 16);
    // An equal cacheKey means the second track got the very image decoded for the first, so the
    // count stays at one decode.
    QCOMPARE(second.firstCoverThumbnail(QSize(40, 30)).cacheKey(), small.cacheKey());
    QCOMPARE(PictureCache::decodeCount(), 1);
    // Another size is a second scaled decode. fullDecodeCount staying 0 shows that neither decode
    // made the 800x600 image.
    QCOMPARE(second.firstCoverThumbnail(QSize(20, 15)).size(), QSize(20, 15));
    QCOMPARE(PictureCache::decodeCount(), 2);
    QCOMPARE(PictureCache::fullDecodeCount(), 0);

    AudioFile broken;
    // A valid file header followed by filler bytes, so the cover is counted as present from its
    // header while its pixels cannot be decoded.
    const QByteArray garbage = buffer.data().left(30) + QByteArray(500, '\x5a');
    broken.SetFirstCoverImage(QImage(), garbage);
    QVERIFY(broken.firstCoverThumbnail(QSize(40, 30)).isNull());
    QVERIFY(broken.FirstCoverImage().isNull());
    // HasCoverImage still holds and the bytes stay unchanged, even though the thumbnail and the
    // full image are null.
    QVERIFY(broken.HasCoverImage());
    QVERIFY(broken.firstCoverBytes() == garbage);
}

// Four rows, each pairing an application kind (core or gui) with a time to quit (now or loop),
// both passed to the helper as its arguments.
void TestModel::quitWhileDecoding_data()
{
    QTest::addColumn<QString>("application"); // quit_while_decoding's kind of application object
    QTest::addColumn<QString>("when");        // at once, or after its event loop
    for (const char *application : {"core", "gui"}) {
        for (const char *when : {"now", "loop"})
            QTest::addRow("%s, %s", application, when)
                << QString::fromLatin1(application) << QString::fromLatin1(when);
    }
}

// The application object goes while thumbnails are decoded and queued, each decoder held back
// a little: every run ends cleanly instead of decoding into the thread pool that Qt took down
// with the application, or waiting for such a decoder at exit.
void TestModel::quitWhileDecoding()
{
    QFETCH(QString, application);
    QFETCH(QString, when);
    // Large enough that scaling its thumbnail down uses Qt's thread pool.
    QImage picture(3000, 3000, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString cover = tempPath(QStringLiteral("cover.jpg"));
    QVERIFY(picture.save(cover, "JPG"));
    const QString helper =
        QCoreApplication::applicationDirPath() + QStringLiteral("/quit_while_decoding");
    // A failure here depends on timing, so each row runs the helper three times.
    constexpr int kRuns = 3;
    constexpr int kBoundMs = 60000; // a bound for a hang, far above a run on a loaded machine
    for (int run = 1; run <= kRuns; ++run) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(helper, {application, when, cover});
        QVERIFY2(process.waitForStarted(kBoundMs), qPrintable(process.errorString()));
        const bool ended = process.waitForFinished(kBoundMs);
        // A hung helper is killed and awaited so that it does not outlive the test, and the
        // verdict then reads "hung".
        if (!ended) {
            process.kill();
            process.waitForFinished(kBoundMs);
        }
        const QString output = QString::fromLocal8Bit(process.readAll());
        const QString state = ended ? QStringLiteral("status %1, code %2")
                                          .arg(process.exitStatus())
                                          .arg(process.exitCode())
                                    : QStringLiteral("hung");
        const QString verdict = QStringLiteral("run %1: %2\n%3").arg(run).arg(state, output);
        // Passing needs a normal exit with code 0. The helper returns 1 when a thumbnail exists
        // before its decode and 2 when its arguments or cover file are wrong.
        QVERIFY2(ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 qPrintable(verdict));
    }
}

// The text is "<artist> (Author), <narrator> (Narrator)" with an empty part left blank, so a
// missing name leaves two spaces or a leading space.
void TestModel::albumArtistCombined_data()
{
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("narrator");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both") << "Jane Doe"
                          << "John Roe"
                          << "Jane Doe (Author), John Roe (Narrator)";
    QTest::newRow("no narrator") << "Jane Doe"
                                 << ""
                                 << "Jane Doe (Author),  (Narrator)";
    QTest::newRow("no author") << ""
                               << "John Roe"
                               << " (Author), John Roe (Narrator)";
}

void TestModel::albumArtistCombined()
{
    QFETCH(QString, artist);
    QFETCH(QString, narrator);
    QFETCH(QString, expected);
    AudioFile file;
    file.Artist = artist;
    file.Narrator = narrator;
    QCOMPARE(file.AlbumArtistCombined(), expected);
}
