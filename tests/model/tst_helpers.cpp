/*
 * Checks the helpers that turn a track into text: the file name built from a mask, the placeholder
 * filler, and the information page written as index.html. Each test builds an AudioFile by hand,
 * either through track() with a number, a digit count and a title, or through book() with every
 * field the page shows. It then compares the helper's output string or the written file. The page
 * tests read the file back split on CRLF, so each line can be matched against the template line at
 * the same index. They use TestModel's fresh non-ASCII temporary folder, so each write also goes
 * through path conversion.
 */
#include "tst_model.h"

#include "foundation/runtimeexception.h"
#include "model/audiofile.h"
#include "model/bookfiles.h"
#include "support/mp3synth.h"
#include "support/testhelpers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

using TestHelpers::readFile;

namespace {

// Only number, digit count and title are set, so a row's file name depends on these and on the
// Artist and Album that buildFilename adds. TrackNumberDigits is the value whose digit count sets
// the padding: 12 has two digits, so track 7 becomes "07".
std::shared_ptr<AudioFile> track(qint64 number, qint64 digits, const QString &title)
{
    auto file = std::make_shared<AudioFile>();
    file->Track = number;
    file->TrackNumberDigits = digits;
    file->SetTitle(title);
    return file;
}

// The example book of the information page.
std::shared_ptr<AudioFile> book()
{
    // Each field feeds one placeholder of the page. The 37230 seconds show as 10:20:30, because 10
    // * 3600 + 20 * 60 + 30 = 37230.
    auto file = std::make_shared<AudioFile>();
    file->Album = QStringLiteral("My Book");
    file->Artist = QStringLiteral("A");
    file->Narrator = QStringLiteral("B");
    file->Year = 2019;
    file->Publisher = QStringLiteral("P");
    file->AlbumTotalFiles = 12;
    file->AlbumTotalLengthSec = 37230;
    file->Comment = QStringLiteral("D");
    return file;
}

// The page ends with "</html>" and no CRLF after it, so splitting gives no empty last element and
// the line count matches the template's.
QStringList pageLines(const QString &path)
{
    return QString::fromUtf8(readFile(path)).split(QStringLiteral("\r\n"));
}

} // namespace

void TestModel::buildFilename_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<qint64>("number");
    QTest::addColumn<qint64>("digits");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    // Digits 12 pads track 7 to two places, and ".mp3" is added to the filled mask.
    QTest::newRow("track and title") << "{track} - {title}" << qint64(7) << qint64(12) << "Intro"
                                     << "07 - Intro.mp3";
    // Artist "A/B" and Album "C: D" have their slash and colon turned into "_". Track 10 against
    // digits 9 keeps its own two digits, because padding never cuts a number.
    QTest::newRow("unsafe characters")
        << "{track} - {author} - {album}" << qint64(10) << qint64(9) << ""
        << "10 - A_B - C_ D.mp3";
    // Only the first "{track}" is filled; the second stays as literal text in the name.
    QTest::newRow("first occurrence only") << "{track}{track}" << qint64(1) << qint64(9) << ""
                                           << "1{track}.mp3";
    // A mask without placeholders still gets the extension.
    QTest::newRow("no placeholder") << "Kapitel" << qint64(1) << qint64(9) << ""
                                    << "Kapitel.mp3";
    // An empty title leaves the text around it, so the name ends in " - .mp3".
    QTest::newRow("empty title") << "{track} - {title}" << qint64(1) << qint64(9) << ""
                                 << "1 - .mp3";
    // Digits 1000000 would give seven places, but padding stops at six, so 7 becomes "000007".
    QTest::newRow("at most six digits") << "{track}" << qint64(7) << qint64(1000000) << ""
                                        << "000007.mp3";
    // Placeholders match in any letter case. Digits 10 has two digits, so 2 becomes "02".
    QTest::newRow("any letter case") << "{TRACK} {Title}" << qint64(2) << qint64(10) << "X"
                                     << "02 X.mp3";
    // The leading dot becomes "_", so the result is not a hidden file.
    QTest::newRow("leading dot") << ".{title}" << qint64(1) << qint64(1) << "x"
                                 << "_x.mp3";
    // A title that brings a later placeholder gets it filled.
    QTest::newRow("title brings author") << "{title}" << qint64(1) << qint64(1) << "by {author}"
                                         << "by A_B.mp3";
    // ".mp3" alone would be a hidden file without a name.
    QTest::newRow("nothing before the extension") << "{title}" << qint64(1) << qint64(1) << ""
                                                  << "_.mp3";
}

void TestModel::buildFilename()
{
    QFETCH(QString, mask);
    QFETCH(qint64, number);
    QFETCH(qint64, digits);
    QFETCH(QString, title);
    QFETCH(QString, expected);

    // Artist and Album are the same for every row, so only rows whose mask names author or album
    // show them.
    auto file = track(number, digits, title);
    file->Artist = QStringLiteral("A/B");
    file->Album = QStringLiteral("C: D");
    QCOMPARE(Helpers::BuildFilename(file, mask), expected);
}

void TestModel::buildFilenameWithoutTrack()
{
    // A null track gives an empty name instead of a name built from the mask alone.
    QCOMPARE(Helpers::BuildFilename(nullptr, QStringLiteral("{track} - {title}")), QString());
}

// The title mask takes the place of the stored title "Plain" inside "{title}". Digits 20 pads
// track 4 to "04", giving "Book 04".
void TestModel::buildFilenameTitleMaskApplied()
{
    // The digit count 20 has two digits, which is the padding width used for track 4.
    auto file = track(4, 20, QStringLiteral("Plain"));
    file->Album = QStringLiteral("Book");
    file->TitleMask = QStringLiteral("{album} {track}");
    QCOMPARE(Helpers::BuildFilename(file, QStringLiteral("{title}")),
             QStringLiteral("Book 04.mp3"));
}

// The stem may take at most 251 UTF-8 bytes, so that with ".mp3" the name stays within 255 bytes.
// It is cut at a whole character.
void TestModel::buildFilenameShortensToBytes_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expectedStem");

    // These three characters take 3, 2 and 4 UTF-8 bytes in turn; the last one is a surrogate pair
    // in QString.
    const QString euro(QChar(0x20AC));
    const QString umlaut(QChar(0xE4));
    const QString headphones = QString::fromUcs4(U"\U0001F3A7");
    // 251 bytes plus ".mp3" is exactly 255, so nothing is cut.
    QTest::newRow("fits exactly") << QString(251, QLatin1Char('a'))
                                  << QString(251, QLatin1Char('a'));
    // 300 ASCII letters are cut to the first 251.
    QTest::newRow("ascii") << QString(300, QLatin1Char('a')) << QString(251, QLatin1Char('a'));
    // 2-byte characters: 125 of them take 250 bytes, a 126th would pass 251.
    QTest::newRow("two-byte") << umlaut.repeated(200) << umlaut.repeated(125);
    // 3-byte characters after one ASCII letter: 1 + 83 * 3 = 250 bytes.
    QTest::newRow("three-byte") << QLatin1Char('x') + euro.repeated(100)
                                << QLatin1Char('x') + euro.repeated(83);
    // Surrogate pairs are never split: 62 * 4 = 248 bytes.
    QTest::newRow("four-byte") << headphones.repeated(100) << headphones.repeated(62);
    // 2 ASCII bytes plus 62 * 4 = 250 bytes; a 63rd pair would reach 254, past 251.
    QTest::newRow("mixed") << QStringLiteral("ab") + headphones.repeated(70)
                           << QStringLiteral("ab") + headphones.repeated(62);
}

void TestModel::buildFilenameShortensToBytes()
{
    QFETCH(QString, title);
    QFETCH(QString, expectedStem);

    // Digits 1 keeps any padding out of the way, so the stem is the title alone.
    const QString name = Helpers::BuildFilename(track(1, 1, title), QStringLiteral("{title}"));
    QCOMPARE(name, expectedStem + QStringLiteral(".mp3"));
    // 255 bytes is the limit the shortening keeps for the whole name, extension included.
    QVERIFY(name.toUtf8().size() <= 255);
    // The text converts to UTF-8 and back unchanged: no half character is left.
    QCOMPARE(QString::fromUtf8(name.toUtf8()), name);
}

void TestModel::replacePlaceholderOrder()
{
    // A null track gives an empty result, even for a text with a placeholder.
    QCOMPARE(Helpers::ReplacePlaceholder(QStringLiteral("{author}"), nullptr), QString());

    // The album, year, publisher and totals come from book(); genre, reading and title are added
    // here, so every placeholder in the list has a value.
    auto file = book();
    file->Genre = QStringLiteral("G");
    file->Reading = QStringLiteral("R");
    file->SetTitle(QStringLiteral("T"));
    // Twelve placeholders are each filled once, in this order; the second "{author}" stays literal
    // because only the first one is replaced. Both "{time}" and "{length}" show 37230 seconds as
    // 10:20:30.
    QCOMPARE(Helpers::ReplacePlaceholder(
                 QStringLiteral("{AUTHOR}|{album}|{narrator}|{description}|{year}|{tracks}|{time}|"
                                "{publisher}|{reading}|{genre}|{title}|{length}|{author}"),
                 file),
             QStringLiteral("A|My Book|B|D|2019|12|10:20:30|P|R|G|T|10:20:30|{author}"));

    // A value is filled further only by placeholders that come after it.
    const QString line = QStringLiteral("{album} {author}, read by {narrator}");
    // "{author}" is filled before "{narrator}". Trace: "My Book {author}, read by {narrator}",
    // then "My Book A {narrator}, read by {narrator}", then the first "{narrator}" becomes "B" and
    // the line's own one is left.
    file->Artist = QStringLiteral("A {narrator}");
    QCOMPARE(Helpers::ReplacePlaceholder(line, file),
             QStringLiteral("My Book A B, read by {narrator}"));
    // "{album}" is filled before "{author}" brings it in, so the inserted "{album}" stays literal,
    // and the line's "{narrator}" is still the first one and gets filled.
    file->Artist = QStringLiteral("A {album}");
    QCOMPARE(Helpers::ReplacePlaceholder(line, file),
             QStringLiteral("My Book A {album}, read by B"));
}

void TestModel::infoPageLines()
{
    auto file = book();
    // With a folder given, the page goes into that folder as index.html.
    Helpers::WriteAudiobookInfoFile(file, m_dir->path());
    const QString path = tempPath(QStringLiteral("index.html"));
    const QByteArray bytes = readFile(path);
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("</html>"));

    const QStringList lines = pageLines(path);
    const QStringList templateLines =
        Helpers::kAudiobookInfoTemplate().split(QStringLiteral("\r\n"));
    // Page and template have the same 37 lines, so line i of the page comes from line i of the
    // template.
    QCOMPARE(lines.size(), 37);
    QCOMPARE(templateLines.size(), 37);
    QCOMPARE(lines.at(0), QStringLiteral("<!DOCTYPE html>"));
    QCOMPARE(lines.at(3), QStringLiteral("\t<meta charset=\"utf-8\" />"));
    QCOMPARE(lines.at(4), QStringLiteral("    <style>"));
    QCOMPARE(lines.at(9),
             QStringLiteral("\t\t#cover { width: 150px; height: 150px; margin: 20px; }"));
    // No cover: no picture, where an empty one stood.
    QCOMPARE(lines.at(22), QStringLiteral("\t\t\t\t<td></td>"));
    // The info lines sit six tabs deep, as in the template.
    const QString indent = QStringLiteral("\t\t\t\t\t\t");
    QCOMPARE(lines.at(25),
             indent + QStringLiteral("<div class=\"size-large paragraph\">My Book</div>"));
    // Author and narrator share one line.
    QCOMPARE(lines.at(26),
             indent + QStringLiteral("<div class=\"size-normal paragraph\">Written by A, "
                                     "read by B</div>"));
    // Year and publisher are joined by a space.
    QCOMPARE(lines.at(27),
             indent + QStringLiteral("<div class=\"size-small paragraph\">2019 P</div>"));
    // "{tracks}" is AlbumTotalFiles and the length is AlbumTotalLengthSec as h:m:s.
    QCOMPARE(lines.at(28),
             indent + QStringLiteral("<div class=\"size-small paragraph\">12 chapters, "
                                     "total length 10:20:30 [h:m:s]</div>"));
    QCOMPARE(lines.at(29), indent + QStringLiteral("<div class=\"size-normal paragraph\">D</div>"));
    QCOMPARE(lines.at(36), QStringLiteral("</html>"));
    // Every line without a placeholder is the template's line as it stands.
    for (int i = 0; i < 37; ++i) {
        // A template line counts as fixed when it holds no lowercase or digit placeholder in
        // braces. Those lines must come through unchanged.
        static const QRegularExpression placeholder(QStringLiteral("\\{[a-z0-9]+\\}"));
        if (!templateLines.at(i).contains(placeholder))
            QCOMPARE(lines.at(i), templateLines.at(i));
    }

    // Year 0 is not left out: the line shows "0 P".
    file->Year = 0;
    Helpers::WriteAudiobookInfoFile(file, m_dir->path());
    QCOMPARE(pageLines(path).at(27),
             indent + QStringLiteral("<div class=\"size-small paragraph\">0 P</div>"));
}

// Tag text goes into HTML with &, <, > and double quotes escaped. Apostrophes and non-ASCII
// letters stay as they are.
void TestModel::infoPageEscapesTagText()
{
    auto file = book();
    file->Comment = QStringLiteral("Tom & Jerry <script>alert(1)</script>");
    file->Album = QStringLiteral("\"Quoted\" Book");
    file->Artist = QStringLiteral("Zoë 'Z' <b>");
    Helpers::WriteAudiobookInfoFile(file, m_dir->path());
    const QStringList lines = pageLines(tempPath(QStringLiteral("index.html")));
    QVERIFY(lines.at(29).contains(
        QStringLiteral(">Tom &amp; Jerry &lt;script&gt;alert(1)&lt;/script&gt;</div>")));
    QVERIFY(lines.at(25).contains(QStringLiteral(">&quot;Quoted&quot; Book</div>")));
    QVERIFY(lines.at(26).contains(QStringLiteral("Written by Zoë 'Z' &lt;b&gt;, read by B")));
}

void TestModel::infoPageWithoutCover_data()
{
    // Three cases that all must give a page without an image: no bytes, a 1x1 JPEG, and bytes that
    // do not decode.
    QTest::addColumn<QByteArray>("cover"); // the track's cover bytes, or none
    QTest::newRow("no cover") << QByteArray();
    QTest::newRow("the 1x1 placeholder") << Mp3Synth::makeJpeg(QSize(1, 1));
    QTest::newRow("bytes that cannot be decoded") << QByteArray(300, '\x33');
}

// Without a cover that shows, the page holds no picture: neither an empty one nor the 1x1
// placeholder.
void TestModel::infoPageWithoutCover()
{
    QFETCH(QByteArray, cover);
    auto file = book();
    // A null image with bytes sets the cover from bytes alone, as a file read would.
    if (!cover.isEmpty())
        file->SetFirstCoverImage(QImage(), cover);
    Helpers::WriteAudiobookInfoFile(file, m_dir->path());
    const QString page = QString::fromUtf8(readFile(tempPath(QStringLiteral("index.html"))));
    QVERIFY(page.contains(file->Album));
    QVERIFY(!page.contains(QStringLiteral("<img")));
    // The image placeholder of the template is not left unfilled either.
    QVERIFY(!page.contains(QStringLiteral("{imgdata64}")));
}

void TestModel::infoPageEmbedsCover()
{
    auto file = book();
    QImage cover(40, 30, QImage::Format_RGB32);
    cover.fill(QColor(200, 30, 30));
    file->SetFirstCoverImage(cover);
    Helpers::WriteAudiobookInfoFile(file, m_dir->path());

    const QString line = pageLines(tempPath(QStringLiteral("index.html"))).at(22);
    const QString prefix = QStringLiteral("data:image/jpeg;base64,");
    // The data runs from after the prefix to the next double quote, which closes the attribute.
    const qsizetype start = line.indexOf(prefix) + prefix.size();
    const QString data = line.mid(start, line.indexOf(QLatin1Char('"'), start) - start);
    QVERIFY(!data.isEmpty());
    const auto decoded =
        QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    QVERIFY(decoded);
    QVERIFY(decoded.decoded.startsWith("\xFF\xD8")); // JPEG
    const QImage embedded = QImage::fromData(decoded.decoded);
    QCOMPARE(embedded.size(), cover.size());
    // The test allows a small tolerance because JPEG is lossy; 200 red must come back within 12.
    QVERIFY(qAbs(embedded.pixelColor(20, 15).red() - 200) < 12);
}

// A larger page already at the path is replaced as a whole: no tail of the old 100000 bytes stays
// behind the new end.
void TestModel::infoPageReplacesExisting()
{
    const QString path = tempPath(QStringLiteral("index.html"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
    }
    Helpers::WriteAudiobookInfoFile(book(), m_dir->path());
    const QByteArray bytes = readFile(path);
    QVERIFY(bytes.startsWith("<!DOCTYPE html>\r\n"));
    QVERIFY(bytes.endsWith("</html>"));
    QVERIFY(!bytes.contains("xxx"));
}

void TestModel::infoPageBesideTrack()
{
    // With an empty folder argument, the page goes into the folder of the track's file. The
    // folder's non-ASCII name checks that path conversion holds there too.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Kapitel ä")));
    auto file = book();
    file->File = tempPath(QStringLiteral("Kapitel ä/01.mp3"));
    Helpers::WriteAudiobookInfoFile(file, QString());
    QVERIFY(QFile::exists(tempPath(QStringLiteral("Kapitel ä/index.html"))));
    QVERIFY(!QFile::exists(tempPath(QStringLiteral("index.html"))));
}

void TestModel::infoPageWithoutTrackOrPlace()
{
    // A null track writes nothing and throws nothing, so the folder stays empty.
    Helpers::WriteAudiobookInfoFile(nullptr, m_dir->path());
    QVERIFY(QDir(m_dir->path()).isEmpty());

    // Nowhere to put it: no folder and a track without a file.
    QVERIFY_THROWS_EXCEPTION(NilObjectException,
                             Helpers::WriteAudiobookInfoFile(book(), QString()));
    // A folder that does not exist is an input/output error for the caller.
    QVERIFY_THROWS_EXCEPTION(
        IOException, Helpers::WriteAudiobookInfoFile(book(), tempPath(QStringLiteral("gone"))));
}
