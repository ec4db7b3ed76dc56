// Covers over a save: what the files, "cover.jpg" and "index.html" get when the book was saved
// untouched, and after the covers were removed.

#include "tst_saving.h"

#include "model/picturecache.h"
#include "support/modalanswer.h"
#include "support/readback.h"
#include "widgets/listbox.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>

namespace {

constexpr int kBook = 3;

QByteArray encoded(int chapter, const char *format)
{
    QImage picture(QSize(48, 36), QImage::Format_RGB32);
    picture.fill(chapterColor(chapter));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

bool isJpeg(const QByteArray &bytes)
{
    return bytes.startsWith("\xff\xd8\xff");
}

struct Cover
{
    QByteArray bytes; // none when empty
    QByteArray mimeType;
};

} // namespace

Q_DECLARE_METATYPE(QList<Cover>)

void TestSaving::untouchedSaveKeepsCovers_data()
{
    QTest::addColumn<QList<Cover>>("given");    // the chapters' front covers as written
    QTest::addColumn<QList<Cover>>("expected"); // and as read back after the save
    QTest::addColumn<int>("coverJpegOf");       // the chapter "cover.jpg" shows, or 0 for none

    const Cover none;
    const Cover jpeg1{encoded(1, "JPG"), "image/jpeg"};
    const Cover jpeg2{encoded(2, "JPG"), "image/jpeg"};
    const Cover jpeg3{encoded(3, "JPG"), "image/jpeg"};
    QTest::newRow("selected without cover: each keeps its own")
        << QList<Cover>{none, jpeg2, jpeg3} << QList<Cover>{none, jpeg2, jpeg3} << 0;
    QTest::newRow("no covers at all")
        << QList<Cover>{none, none, none} << QList<Cover>{none, none, none} << 0;
    QTest::newRow("the selected cover goes to every file")
        << QList<Cover>{jpeg1, none, jpeg3} << QList<Cover>{jpeg1, jpeg1, jpeg1} << 1;

    const Cover webp{encoded(1, "WEBP"), "image/webp"};
    QTest::newRow("WebP keeps its kind")
        << QList<Cover>{webp, jpeg2, none} << QList<Cover>{webp, webp, webp} << 1;
    const Cover png{encoded(1, "PNG"), "image/png"};
    QTest::newRow("PNG keeps its kind")
        << QList<Cover>{png, jpeg2, jpeg3} << QList<Cover>{png, png, png} << 1;

    // Bytes of a kind Qt cannot read: the selected file keeps its own type, the others are
    // not told it is a JPEG, and there is no "cover.jpg" to be made of it.
    const QByteArray unknown(300, '\x33');
    QTest::newRow("a kind that cannot be decoded")
        << QList<Cover>{{unknown, "image/x-unknown"}, jpeg2, none}
        << QList<Cover>{{unknown, "image/x-unknown"}, {unknown, "image/"}, {unknown, "image/"}}
        << 0;
    // A file that holds the cover already keeps its frame as it is.
    const Cover oddType{jpeg1.bytes, "image/jpg"};
    QTest::newRow("same bytes keep their MIME type")
        << QList<Cover>{oddType, oddType, jpeg3} << QList<Cover>{oddType, oddType, jpeg1} << 1;
}

// A book opened and saved without an edit: the selected track's real cover goes to every file
// in its own bytes and type; without one each file keeps its own. No placeholder is written,
// nor "cover.jpg" other than a JPEG, nor an empty picture into "index.html".
void TestSaving::untouchedSaveKeepsCovers()
{
    QFETCH(QList<Cover>, given);
    QFETCH(QList<Cover>, expected);
    QFETCH(int, coverJpegOf);
    for (const Cover &cover : given)
        QVERIFY(cover.bytes.isEmpty() || !cover.mimeType.isEmpty());
    const QStringList files =
        writeChapters(bookFolder(), kBook, [&given](int number, Mp3Synth::Tags &tags) {
            tags.frontCover.clear();
            const Cover &cover = given.at(number - 1);
            if (!cover.bytes.isEmpty())
                tags.otherPictures.append({3, cover.bytes, cover.mimeType});
        });
    QCOMPARE(files.size(), kBook);
    CHECKED(load(bookFolder()));
    QCOMPARE(m_window->SelectedAudioFile()->File, files.first());

    answerSaveDialog({0, true, true, QString()});
    CHECKED(clickSave());
    QVERIFY(!ModalAnswer::pending());
    verifyIdle(QStringLiteral("Changes saved."), false);

    for (int i = 0; i < kBook; ++i) {
        const ReadBack::FileTags tags = ReadBack::read(files.at(i));
        QVERIFY(tags.valid);
        QCOMPARE(tags.album, kAlbum);
        QCOMPARE(tags.pictureCount, expected.at(i).bytes.isEmpty() ? 0 : 1);
        QVERIFY2(tags.frontCover == expected.at(i).bytes, qPrintable(files.at(i)));
        QCOMPARE(tags.frontCoverMimeType, QString::fromLatin1(expected.at(i).mimeType));
    }
    const QString coverFile = QDir(bookFolder()).filePath(kCover);
    QCOMPARE(QFile::exists(coverFile), coverJpegOf > 0);
    if (coverJpegOf > 0) {
        const QByteArray jpeg = readFile(coverFile);
        QVERIFY(isJpeg(jpeg));
        QVERIFY(centreColorNear(QImage::fromData(jpeg), chapterColor(coverJpegOf), 15));
    }
    const QString page = QString::fromUtf8(readFile(QDir(bookFolder()).filePath(kIndex)));
    QVERIFY(page.contains(kAlbum));
    QCOMPARE(page.contains(QStringLiteral("<img")), coverJpegOf > 0);
    QVERIFY(!page.contains(QStringLiteral("base64,\"")));
    QCOMPARE(coverTemporaries(), QStringList());
}

// Removing the cover in the edit panel removes every file's front cover at the save; other
// pictures stay, and so does the audio.
void TestSaving::removedCoverLeavesNone()
{
    const QStringList files =
        writeChapters(bookFolder(), kBook, [](int number, Mp3Synth::Tags &tags) {
            if (number == 2)
                tags.otherPictures.append({0, encoded(2, "PNG"), "image/png"});
        });
    QCOMPARE(files.size(), kBook);
    QList<QByteArray> audio;
    for (const QString &file : files)
        audio.append(Mp3Synth::audioBytes(file));
    CHECKED(load(bookFolder()));

    auto *canvas = m_window->findChild<QWidget *>(QStringLiteral("canvasCoverImg"));
    QVERIFY(canvas);
    bool answered = false;
    EveryPass answer([&answered] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return false;
        QAction *remove = nullptr;
        for (QAction *item : menu->actions()) {
            if (item->objectName() == QLatin1String("mnClearImage"))
                remove = item;
        }
        if (remove)
            menu->setActiveAction(remove);
        QTest::keyClick(menu, remove ? Qt::Key_Return : Qt::Key_Escape);
        answered = true;
        return true;
    });
    const QPoint at = canvas->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas->mapToGlobal(at));
    QApplication::sendEvent(canvas, &event);
    QVERIFY(answered);
    QVERIFY(Access::HasChanges(*m_window));

    answerSaveDialog({0, true, true, QString()});
    CHECKED(clickSave());
    QVERIFY(!ModalAnswer::pending());
    verifyIdle(QStringLiteral("Changes saved."), false);
    for (int i = 0; i < kBook; ++i) {
        const ReadBack::FileTags tags = ReadBack::read(files.at(i));
        QVERIFY(tags.valid);
        QCOMPARE(tags.album, kAlbum);
        QVERIFY(tags.frontCover.isEmpty());
        QCOMPARE(tags.pictureCount, i == 1 ? 1 : 0);
        QCOMPARE(Mp3Synth::audioBytes(files.at(i)), audio.at(i));
    }
    QVERIFY(!QFile::exists(QDir(bookFolder()).filePath(kCover)));
    QVERIFY(!readFile(QDir(bookFolder()).filePath(kIndex)).contains("<img"));
}

// After a save every track holds the cover its file took: each row and the edit panel show the
// selected track's, and a save with another row selected writes that same cover again.
void TestSaving::savedCoverShowsInEveryRow()
{
    const QByteArray coverA = encoded(1, "JPG");
    const QByteArray coverB = encoded(2, "JPG");
    const QStringList files =
        writeChapters(bookFolder(), kBook, [&](int number, Mp3Synth::Tags &tags) {
            tags.frontCover = number == 1 ? coverA : number == 2 ? coverB : QByteArray();
        });
    QCOMPARE(files.size(), kBook);
    CHECKED(load(bookFolder()));
    QCOMPARE(m_window->SelectedAudioFile()->File, files.first());
    answerSaveDialog({0, false, false, QString()});
    CHECKED(clickSave());
    verifyIdle(QStringLiteral("Changes saved."), false);

    ListBox *list = Access::list(*m_window);
    auto *canvas = m_window->findChild<QWidget *>(QStringLiteral("canvasCoverImg"));
    QVERIFY(canvas);
    const int x = list->header()->sectionViewportPosition(0) + list->header()->sectionSize(0) / 2;
    for (int row = 0; row < kBook; ++row) {
        QVERIFY2(trackAt(row)->firstCoverBytes() == coverA, qPrintable(trackAt(row)->File));
        CHECKED(clickRow(row));
        QCOMPARE(m_window->SelectedAudioFile(), trackAt(row));
        QVERIFY2(centreColorNear(canvas->grab().toImage(), chapterColor(1), 15),
                 qPrintable(QStringLiteral("panel of row %1").arg(row)));
        // The rows not selected, which the selection does not paint over.
        list->viewport()->grab();
        PictureCache::waitForThumbnails();
        const QImage painted = list->viewport()->grab().toImage();
        for (int other = 0; other < kBook; ++other) {
            if (other == row)
                continue;
            const QRect rect = list->visualItemRect(list->topLevelItem(other));
            const QColor cell = painted.pixelColor(x, rect.center().y());
            QVERIFY2(TestHelpers::colorsNear(cell, chapterColor(1), 39),
                     qPrintable(QStringLiteral("row %1: %2").arg(other).arg(cell.name())));
        }
    }

    // The row that came with cover B is selected: the files get cover A all the same.
    CHECKED(clickRow(1));
    answerSaveDialog({0, false, false, QString()});
    CHECKED(clickSave());
    verifyIdle(QStringLiteral("Changes saved."), false);
    for (const QString &file : files) {
        const ReadBack::FileTags tags = ReadBack::read(file);
        QCOMPARE(tags.pictureCount, 1);
        QVERIFY2(tags.frontCover == coverA, qPrintable(file));
    }
}
