// The cover canvas: what it paints, drops, its context menu and the double-click.

#include "tst_editor.h"

#include "editor/coverplacement.h"
#include "foundation/colors.h"
#include "model/picturecache.h"
#include "model/taglib.h"
#include "support/modalanswer.h"
#include "support/mp3synth.h"
#include "support/testhelpers.h"
#include "viewers/windowcoverimage.h"
#include "widgets/canvas.h"
#include "widgets/imagecontrol.h"
#include "widgets/listbox.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrl>
#include <QtTest>

using TestHelpers::colorsNear;

using Access = WindowMainTestAccess;

namespace {

QImage solid(int width, int height, QColor color = Qt::red)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// The canvas painted alone, on a transparent ground, at a pixel ratio.
QImage rendered(Canvas *canvas, qreal ratio)
{
    QImage image(canvas->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    canvas->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The bounding box of the pixels that are more than half opaque, in device pixels.
QRect opaqueBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 127)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// A drag over the control and its drop, as the platform delivers them; false when refused.
bool dropOn(QWidget *control, const QMimeData &mime)
{
    const QPoint at = control->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &drop);
    return drop.isAccepted();
}

void openContextMenu(QWidget *control)
{
    const QPoint at = control->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, control->mapToGlobal(at));
    QApplication::sendEvent(control, &event);
}

// Answers the image chooser with a file, or cancels it for an empty path.
// The filter the chooser opened on goes to *filter.
void answerChooser(const QString &path, QString *filter = nullptr)
{
    ModalAnswer::whenShown([path, filter](QWidget *dialog) {
        auto *chooser = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(chooser);
        QCOMPARE(chooser->objectName(), QStringLiteral("ImageFileChooser"));
        if (filter)
            *filter = chooser->selectedNameFilter();
        if (path.isEmpty()) {
            chooser->reject();
            return;
        }
        // The name typed into the chooser's own field, then its Open button, as a user does:
        // selectFile() leaves the field alone while it has the focus.
        auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *buttons = chooser->findChild<QDialogButtonBox *>();
        QVERIFY(name && buttons);
        name->setText(path);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    });
}

const QStringList kFullCoverMenu = {
    QStringLiteral("mnApplyToAll=Use this for all files/chapters"),
    QStringLiteral("mnClearImage=Bild aus allen Dateien/Kapiteln entfernen"),
    QStringLiteral("mnSelectImage=Select new image..."),
};

} // namespace

void TestEditor::coverRectangle_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRectF>("drawn");
    QTest::newRow("170 x 170") << QSize(170, 170) << QRectF(0, 0, 170, 170);
    QTest::newRow("100 x 50") << QSize(100, 50) << QRectF(35, 60, 100, 50);
    QTest::newRow("171 x 100") << QSize(171, 100) << QRectF(0, 35.5, 170, 99);
    QTest::newRow("50 x 400") << QSize(50, 400) << QRectF(74.5, 0, 21, 170);
    QTest::newRow("1000 x 999") << QSize(1000, 999) << QRectF(0, 0.5, 170, 169);
    QTest::newRow("400 x 400") << QSize(400, 400) << QRectF(0, 0, 170, 170);
}

void TestEditor::coverRectangle()
{
    QFETCH(QSize, picture);
    QFETCH(QRectF, drawn);
    QCOMPARE(CoverPlacement::pictureRect(QSizeF(170, 170), picture), drawn);

    QVERIFY(openBook());
    QCOMPARE(canvas()->size(), QSize(170, 170));
    m_window->SelectedAudioFile()->SetFirstCoverImage(solid(picture.width(), picture.height()));
    // Twice the pixels, so that half points land on whole pixels.
    const QImage image = rendered(canvas(), 2);
    const QRect bounds = opaqueBounds(image);
    QCOMPARE(
        QRectF(bounds.x() / 2.0, bounds.y() / 2.0, bounds.width() / 2.0, bounds.height() / 2.0),
        drawn);
    const QPoint middle = bounds.center();
    QCOMPARE(QColor(image.pixel(middle)), QColor(Qt::red));
}

void TestEditor::placeholderCoverCountsAsNone()
{
    QVERIFY(openBook());
    m_window->SelectedAudioFile()->SetFirstCoverImage(solid(1, 500));
    const QImage image = rendered(canvas(), 1);
    QCOMPARE(QColor(image.pixel(0, 0)), Colors::ControlFrame());
    QCOMPARE(QColor(image.pixel(169, 169)), Colors::ControlFrame());
    QCOMPARE(QColor(image.pixel(20, 20)), Colors::ControlBackground());
    QCOMPARE(QColor(image.pixel(150, 150)), Colors::ControlBackground());

    QStringList offered;
    PopupAnswer::whenShown([&offered](QMenu *menu) {
        offered = PopupAnswer::describe(menu);
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    openContextMenu(canvas());
    QVERIFY(!PopupAnswer::pending());
    QCOMPARE(offered, QStringList{QStringLiteral("mnSelectImage=Select new image...")});

    // A double-click asks for a picture instead of enlarging the placeholder.
    answerChooser(QString());
    QTest::mouseDClick(canvas(), Qt::LeftButton);
    QVERIFY(!ModalAnswer::pending());
    QVERIFY(!existingInstance<WindowCoverImage>());
    QVERIFY(!hasChanges());
}

void TestEditor::droppedPicture_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("unlocked");
    for (bool unlocked : {false, true}) {
        const char *lock = unlocked ? "unlocked" : "locked";
        QTest::addRow("png file, %s", lock) << "png" << QSize(100, 50) << unlocked;
        QTest::addRow("jpg file, %s", lock) << "jpg" << QSize(60, 80) << unlocked;
        QTest::addRow("picture data, %s", lock) << "data" << QSize(30, 20) << unlocked;
        QTest::addRow("two files, %s", lock) << "png,damaged" << QSize(100, 50) << unlocked;
    }
}

void TestEditor::droppedPicture()
{
    QFETCH(QString, kind);
    QFETCH(QSize, size);
    QFETCH(bool, unlocked);
    QVERIFY(openBook());
    if (unlocked)
        clickUnlock();
    clickRow(5);

    QMimeData mime;
    if (kind == QLatin1String("data"))
        mime.setImageData(solid(30, 20, Qt::green));
    else if (kind == QLatin1String("png"))
        mime.setUrls({QUrl::fromLocalFile(m_png)});
    else if (kind == QLatin1String("jpg"))
        mime.setUrls({QUrl::fromLocalFile(m_jpg)});
    else
        mime.setUrls({QUrl::fromLocalFile(m_png), QUrl::fromLocalFile(m_damagedPng)});
    QVERIFY(dropOn(canvas(), mime));

    // A file's picture keeps the file's bytes, which saving writes unchanged.
    QByteArray bytes;
    if (kind != QLatin1String("data")) {
        QFile file(kind == QLatin1String("jpg") ? m_jpg : m_png);
        QVERIFY(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
    }
    const QList<std::shared_ptr<AudioFile>> all = tracks();
    const qint64 key = all.first()->FirstCoverImage().cacheKey();
    for (const auto &track : all) {
        QCOMPARE(track->FirstCoverImage().size(), size);
        // One picture shared by every track.
        QCOMPARE(track->FirstCoverImage().cacheKey(), key);
        QVERIFY(track->firstCoverBytes() == bytes);
    }
    QVERIFY(m_window->SelectedAudioFile()->HasCoverImage());
    QVERIFY(hasChanges());
}

void TestEditor::droppedNonPicture_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("damaged picture file") << "damaged" << true;
    QTest::newRow("damaged first, picture second") << "damaged,png" << true;
    QTest::newRow("folder named like a picture") << "folder" << false;
    QTest::newRow("missing picture file") << "missing" << true;
    QTest::newRow("MP3 file") << "mp3" << false;
    QTest::newRow("text") << "text" << false;
}

void TestEditor::droppedNonPicture()
{
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    QVERIFY(openBook());
    clickRow(3);
    const QString folder = m_files.filePath(QStringLiteral("folder.png"));
    QVERIFY(QDir().mkpath(folder));

    QMimeData mime;
    if (kind == QLatin1String("damaged"))
        mime.setUrls({QUrl::fromLocalFile(m_damagedPng)});
    else if (kind == QLatin1String("damaged,png"))
        mime.setUrls({QUrl::fromLocalFile(m_damagedPng), QUrl::fromLocalFile(m_png)});
    else if (kind == QLatin1String("folder"))
        mime.setUrls({QUrl::fromLocalFile(folder)});
    else if (kind == QLatin1String("missing"))
        mime.setUrls({QUrl::fromLocalFile(m_files.filePath(QStringLiteral("gone.png")))});
    else if (kind == QLatin1String("mp3"))
        mime.setUrls({QUrl::fromLocalFile(m_mp3Elsewhere)});
    else
        mime.setText(QStringLiteral("not a picture"));
    QCOMPARE(dropOn(canvas(), mime), accepted);

    const QList<std::shared_ptr<AudioFile>> all = tracks();
    QCOMPARE(all.first()->FirstCoverImage().size(), QSize(300, 200));
    for (int row = 1; row < kTracks; ++row)
        QVERIFY(!all.at(row)->HasCoverImage());
    QVERIFY(!hasChanges());
    QDir(folder).removeRecursively();
}

void TestEditor::coverMenuApplyAndClear()
{
    QVERIFY(openBook());
    // The lock does not matter to covers.
    clickUnlock();
    const QImage first = tracks().first()->FirstCoverImage();
    QCOMPARE(first.size(), QSize(300, 200));

    QStringList offered;
    PopupAnswer::whenShown([&offered](QMenu *menu) {
        offered = PopupAnswer::describe(menu);
        PopupAnswer::choose(menu, QStringLiteral("Use this for all files/chapters"));
    });
    openContextMenu(canvas());
    QVERIFY(!PopupAnswer::pending());
    QCOMPARE(offered, kFullCoverMenu);
    for (const auto &track : tracks())
        QCOMPARE(track->FirstCoverImage().cacheKey(), first.cacheKey());
    QVERIFY(hasChanges());

    Access::HasChanges(window()) = false;
    PopupAnswer::whenShown([](QMenu *menu) {
        PopupAnswer::choose(menu, QStringLiteral("Bild aus allen Dateien/Kapiteln entfernen"));
    });
    clickRow(7);
    openContextMenu(canvas());
    QVERIFY(!PopupAnswer::pending());
    for (const auto &track : tracks()) {
        QVERIFY(track->FirstCoverImage().isNull());
        QVERIFY(!track->HasCoverImage());
    }
    QVERIFY(hasChanges());
    const QImage image = rendered(canvas(), 1);
    QCOMPARE(QColor(image.pixel(0, 0)), Colors::ControlFrame());
    QCOMPARE(QColor(image.pixel(20, 20)), Colors::ControlBackground());
}

void TestEditor::coverMenuSelectImage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("applied");
    QTest::newRow("picture file") << "jpg" << true;
    QTest::newRow("damaged picture file") << "damaged" << false;
    QTest::newRow("cancelled") << "" << false;
}

void TestEditor::coverMenuSelectImage()
{
    QFETCH(QString, file);
    QFETCH(bool, applied);
    QVERIFY(openBook());
    const QString path = file == QLatin1String("jpg")       ? m_jpg
                         : file == QLatin1String("damaged") ? m_damagedPng
                                                            : QString();
    PopupAnswer::whenShown(
        [](QMenu *menu) { PopupAnswer::choose(menu, QStringLiteral("mnSelectImage")); });
    QString filter;
    answerChooser(path, &filter);
    openContextMenu(canvas());
    QVERIFY(!PopupAnswer::pending());
    QVERIFY(!ModalAnswer::pending());
    // The chooser opens showing PNG and JPEG files alike.
    for (const char *pattern : {"*.png", "*.jpg", "*.jpeg"})
        QVERIFY2(filter.contains(QLatin1String(pattern)), qPrintable(filter));

    const QList<std::shared_ptr<AudioFile>> all = tracks();
    if (applied) {
        QFile chosen(path);
        QVERIFY(chosen.open(QIODevice::ReadOnly));
        const QByteArray bytes = chosen.readAll();
        for (const auto &track : all) {
            QCOMPARE(track->FirstCoverImage().size(), QSize(60, 80));
            // Saving writes the chosen JPEG as it is.
            QVERIFY(track->firstCoverBytes() == bytes);
        }
        QVERIFY(hasChanges());
    } else {
        // Nothing chosen removes no cover.
        QCOMPARE(all.first()->FirstCoverImage().size(), QSize(300, 200));
        for (int row = 1; row < kTracks; ++row)
            QVERIFY(!all.at(row)->HasCoverImage());
        QVERIFY(!hasChanges());
    }
}

void TestEditor::coverTooLargeToReadBackIsRefused_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("applied");
    const qint64 largest = TagLib::kLargestPicture;
    QTest::newRow("dropped, at the largest size read back") << "drop" << largest << true;
    QTest::newRow("dropped, a byte larger") << "drop" << largest + 1 << false;
    QTest::newRow("chosen, a byte larger") << "chooser" << largest + 1 << false;
}

// A cover the reader skips would be replaced by the placeholder at the next save: it is refused
// when it is given, with a message.
void TestEditor::coverTooLargeToReadBackIsRefused()
{
    QFETCH(QString, how);
    QFETCH(qint64, size);
    QFETCH(bool, applied);
    QVERIFY(openBook());
    // A JPEG followed by zeros, which a decoder ignores; sparse, so no disk fills up.
    const QString large = m_files.filePath(QStringLiteral("large.jpg"));
    QVERIFY(QFile::copy(m_jpg, large));
    QVERIFY(QFile::resize(large, size));
    auto removeLarge = qScopeGuard([&large] { QFile::remove(large); });

    QString caption;
    QString message;
    if (how == QLatin1String("drop")) {
        if (!applied)
            answerMessage(caption, message);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(large)});
        QVERIFY(dropOn(canvas(), mime));
    } else {
        PopupAnswer::whenShown(
            [](QMenu *menu) { PopupAnswer::choose(menu, QStringLiteral("mnSelectImage")); });
        answerChooser(large);
        if (!applied)
            answerMessage(caption, message);
        openContextMenu(canvas());
        QVERIFY(!PopupAnswer::pending());
    }
    QVERIFY(!ModalAnswer::pending());

    const QList<std::shared_ptr<AudioFile>> all = tracks();
    if (applied) {
        for (const auto &track : all)
            QCOMPARE(track->firstCoverBytes().size(), size);
        QVERIFY(hasChanges());
        return;
    }
    QCOMPARE(caption, QStringLiteral("Cannot use this picture as the cover."));
    QVERIFY2(message.contains(QString::number(size)), qPrintable(message));
    QCOMPARE(all.first()->FirstCoverImage().size(), QSize(300, 200));
    for (int row = 1; row < kTracks; ++row)
        QVERIFY(!all.at(row)->HasCoverImage());
    QVERIFY(!hasChanges());
}

void TestEditor::coverMenuNeedsEnabledCanvas()
{
    QVERIFY(openBook());
    QMenu enabledMenu;
    QVERIFY(Access::ConstructCoverMenu(window(), &enabledMenu));
    QCOMPARE(PopupAnswer::describe(&enabledMenu), kFullCoverMenu);

    // Clear disables the panel; a disabled canvas offers nothing.
    Access::Clear(window());
    QVERIFY(!canvas()->isEnabled());
    QMenu disabledMenu;
    Access::ConstructCoverMenu(window(), &disabledMenu);
    QVERIFY(disabledMenu.actions().isEmpty());
}

void TestEditor::doubleClickOpensEnlargedCover()
{
    QVERIFY(openBook());
    QTest::mouseDClick(canvas(), Qt::LeftButton);
    WindowCoverImage *cover = existingInstance<WindowCoverImage>();
    QVERIFY(cover);
    QVERIFY(cover->isVisible());
    QVERIFY(cover->Visible);
    QCOMPARE(cover->Picture().size(), QSize(300, 200));
    QVERIFY(!hasChanges());

    // Open behind the main window, a second double-click brings it to the front.
    window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window()));
    QTest::mouseDClick(canvas(), Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowActive(cover));
    QCOMPARE(existingInstance<WindowCoverImage>(), cover);
    cover->close();

    // Without a cover the double-click asks for one and gives it to every track.
    clickRow(4);
    answerChooser(m_png);
    QTest::mouseDClick(canvas(), Qt::LeftButton);
    QVERIFY(!ModalAnswer::pending());
    for (const auto &track : tracks())
        QCOMPARE(track->FirstCoverImage().size(), QSize(100, 50));
    QVERIFY(hasChanges());
}

namespace {

// A colour of its own for each chapter's cover.
QColor chapterColor(int chapter)
{
    return QColor::fromHsv((chapter * 37) % 360, 255, 230);
}

// Writes chapters 1..count into folder, each with its own cover from makeCover.
bool writeChapters(const QString &folder, int count,
                   const std::function<QByteArray(int chapter)> &makeCover)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int chapter = 1; chapter <= count; ++chapter) {
        Mp3Synth::Options options;
        options.seconds = 0.1;
        Mp3Synth::Tags tags;
        tags.title = QStringLiteral("Chapter %1").arg(chapter);
        tags.track = unsigned(chapter);
        tags.frontCover = makeCover(chapter);
        options.id3v2 = tags;
        if (!Mp3Synth::writeFile(
                folder + QStringLiteral("/%1.mp3").arg(chapter, 3, 10, QLatin1Char('0')), options))
            return false;
    }
    return true;
}

} // namespace

// Each chapter with a cover of its own: loading decodes none of them; the table decodes small
// pictures for the rows it shows only, and the edit panel one at its own size.
void TestEditor::distinctCoversDecodeWhenShown()
{
    constexpr int kChapters = 60;
    const QString folder = m_files.filePath(QStringLiteral("distinct"));
    QVERIFY(writeChapters(folder, kChapters, [](int chapter) {
        return Mp3Synth::makeJpeg(QSize(300 + chapter, 300), chapterColor(chapter));
    }));
    PictureCache::clear();
    QVERIFY(openFolder(folder, kChapters));
    for (const auto &track : tracks())
        QVERIFY(track->HasCoverImage());
    QCOMPARE(PictureCache::fullDecodeCount(), 0);

    ListBox *box = list();
    // A paint asks for the thumbnails of the rows in view, which are decoded on a worker.
    box->viewport()->grab();
    PictureCache::waitForThumbnails();
    const QImage painted = box->viewport()->grab().toImage();
    int shown = 0;
    for (int row = 0; row < kChapters; ++row) {
        const QRect rect = box->visualItemRect(box->topLevelItem(row));
        if (!rect.intersects(box->viewport()->rect()))
            continue;
        ++shown;
        // The selected row is drawn over; the others show their own cover.
        if (row == 0 || rect.bottom() >= painted.height())
            continue;
        const int x = box->header()->sectionViewportPosition(0) + box->header()->sectionSize(0) / 2;
        const QColor cell = painted.pixelColor(x, rect.center().y());
        QVERIFY2(colorsNear(cell, chapterColor(row + 1), 39), qPrintable(cell.name()));
    }
    QVERIFY(shown > 1);
    QVERIFY2(shown < kChapters, "every row is in view: the window is too tall for this test");
    // One small picture for each row in view and the selected track's in the edit panel.
    QVERIFY(PictureCache::decodeCount() <= shown + 1);
    QCOMPARE(PictureCache::fullDecodeCount(), 0);

    // A paint does not wait for the decoder: the rows in view are painted again once their
    // thumbnails are there.
    struct PaintCount : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } count;
    box->viewport()->installEventFilter(&count);
    PictureCache::clear();
    box->viewport()->repaint();
    const int paintsBefore = count.paints;
    PictureCache::waitForThumbnails();
    QVERIFY(PictureCache::decodeCount() >= shown - 1);
    QTRY_VERIFY_WITH_TIMEOUT(count.paints > paintsBefore, 5000);
    box->viewport()->removeEventFilter(&count);

    clickRow(kChapters - 1);
    const QImage panel = rendered(canvas(), 1);
    QVERIFY(colorsNear(panel.pixelColor(panel.rect().center()), chapterColor(kChapters), 39));
    QCOMPARE(PictureCache::fullDecodeCount(), 0);
    // The enlarged cover is the whole picture.
    QCOMPARE(m_window->SelectedAudioFile()->FirstCoverImage().size(), QSize(300 + kChapters, 300));
    QCOMPARE(PictureCache::fullDecodeCount(), 1);
    QDir(folder).removeRecursively();
}

void TestEditor::undecodableCoverShowsNothing_data()
{
    QTest::addColumn<QByteArray>("cover");
    QByteArray brokenJpeg = Mp3Synth::makeJpeg(QSize(64, 48));
    brokenJpeg.truncate(40);
    brokenJpeg.append(QByteArray(400, '\x5a'));
    QTest::newRow("JPEG header, broken data") << brokenJpeg;
    QTest::newRow("no picture at all") << QByteArray(300, '\x33');
    QTest::newRow("PNG header only") << QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(200, 'x');
}

// A cover that cannot be decoded paints nothing in the table or the edit panel, stays the
// track's cover, and leaves the other tracks' covers as they are.
void TestEditor::undecodableCoverShowsNothing()
{
    QFETCH(QByteArray, cover);
    const QString folder = m_files.filePath(QStringLiteral("undecodable"));
    QVERIFY(writeChapters(folder, 3, [&cover](int chapter) {
        return chapter == 2 ? cover : Mp3Synth::makeJpeg(QSize(50, 50), chapterColor(chapter));
    }));
    QVERIFY(openFolder(folder, 3));
    const QList<std::shared_ptr<AudioFile>> all = tracks();
    QVERIFY(all.at(1)->HasCoverImage());
    QVERIFY(all.at(1)->firstCoverBytes() == cover);

    ListBox *box = list();
    box->viewport()->grab();
    PictureCache::waitForThumbnails();
    const QImage painted = box->viewport()->grab().toImage();
    const int x = box->header()->sectionViewportPosition(0) + box->header()->sectionSize(0) / 2;
    const QRect second = box->visualItemRect(box->topLevelItem(1));
    const QRect third = box->visualItemRect(box->topLevelItem(2));
    QVERIFY(!colorsNear(painted.pixelColor(x, second.center().y()), chapterColor(2), 39));
    QVERIFY(colorsNear(painted.pixelColor(x, third.center().y()), chapterColor(3), 39));

    clickRow(1);
    QCOMPARE(m_window->SelectedAudioFile(), all.at(1));
    const QImage panel = rendered(canvas(), 1);
    QCOMPARE(QColor(panel.pixel(20, 20)), Colors::ControlBackground());
    QVERIFY(all.at(1)->FirstCoverImage().isNull());
    clickRow(2);
    const QImage next = rendered(canvas(), 1);
    QVERIFY(colorsNear(next.pixelColor(next.rect().center()), chapterColor(3), 39));
    QVERIFY(!hasChanges());
    QDir(folder).removeRecursively();
}

void TestEditor::undecodableCoverIsACover_data()
{
    undecodableCoverShowsNothing_data();
}

// The edit panel treats a cover that cannot be decoded as the cover it is: it offers to give it
// to every track or to remove it, and does not call it "No Image"; a double-click, with nothing
// to enlarge, asks for a new picture instead of opening an empty window.
void TestEditor::undecodableCoverIsACover()
{
    QFETCH(QByteArray, cover);
    const QString folder = m_files.filePath(QStringLiteral("undecodable menu"));
    QVERIFY(writeChapters(folder, 3, [&cover](int chapter) {
        return chapter == 1 ? cover : Mp3Synth::makeJpeg(QSize(50, 50), chapterColor(chapter));
    }));
    QVERIFY(openFolder(folder, 3));
    clickRow(0);
    const std::shared_ptr<AudioFile> track = m_window->SelectedAudioFile();
    QVERIFY(track->firstCoverBytes() == cover);

    QStringList offered;
    PopupAnswer::whenShown([&offered](QMenu *menu) {
        offered = PopupAnswer::describe(menu);
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    openContextMenu(canvas());
    QVERIFY(!PopupAnswer::pending());
    QCOMPARE(offered, kFullCoverMenu);

    const QImage shown = rendered(canvas(), 1);
    QCOMPARE(QColor(shown.pixel(20, 20)), Colors::ControlBackground());
    track->SetFirstCoverImage(QImage());
    const QImage none = rendered(canvas(), 1);
    track->SetFirstCoverImage(QImage(), cover);
    QVERIFY(shown != none);

    answerChooser(QString());
    QTest::mouseDClick(canvas(), Qt::LeftButton);
    QVERIFY(!ModalAnswer::pending());
    QVERIFY(!existingInstance<WindowCoverImage>());
    QVERIFY(track->firstCoverBytes() == cover);
    QVERIFY(!hasChanges());
    QDir(folder).removeRecursively();
}
