#include "tst_model.h"

#include "model/audiofile.h"

#include <QtTest>

using Property = AudioFile::AudioFileProperties;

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
    QTest::newRow("album brings track") << "{album}" << qint64(1) << qint64(1) << "A {track}"
                                        << "A {track}";
}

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
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        QCOMPARE(it.value(), it.key() == field ? value : QString());
    QCOMPARE(file.Track, 0);
    QCOMPARE(file.Year, 0);
}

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

void TestModel::hasCoverImage_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("expected");
    QTest::newRow("none") << QSize() << false;
    QTest::newRow("1x1 placeholder") << QSize(1, 1) << false;
    QTest::newRow("1 wide") << QSize(1, 40) << false;
    QTest::newRow("2x2") << QSize(2, 2) << true;
}

void TestModel::hasCoverImage()
{
    QFETCH(QSize, size);
    QFETCH(bool, expected);
    AudioFile file;
    if (size.isValid()) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::red);
        file.SetFirstCoverImage(picture);
    }
    QCOMPARE(file.HasCoverImage(), expected);
}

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
