// The fixtures of the saving tests and the helpers they share.

#include "tst_saving.h"

#include "app/windowmain.h"
#include "foundation/colors.h"
#include "foundation/config.h"
#include "foundation/filetypes.h"
#include "saving/windowsave.h"
#include "support/modalanswer.h"
#include "support/readback.h"
#include "support/testenvironment.h"
#include "support/titlemenu.h"
#include "tracklist/trackrow.h"
#include "widgets/buttontextfield.h"
#include "widgets/footercontrol.h"
#include "widgets/listbox.h"
#include "widgets/windowmsg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>

#include <optional>
#include <sys/stat.h>

namespace {

// Builds the tags each synthesised chapter starts with; they are the values verifyChapter expects
// after a save, so a change here must also go there. Only title and track differ per chapter:
// chapter 3 gets "Kapitel 3" and track 3.
Mp3Synth::Tags chapterTags(int number)
{
    Mp3Synth::Tags tags;
    tags.title = QStringLiteral("Kapitel %1").arg(number);
    tags.artist = QStringLiteral("Varnholm");
    tags.album = kAlbum;
    tags.comment = QStringLiteral("Eine Geschichte über Tobrecki");
    tags.genre = QStringLiteral("Hörbuch");
    tags.year = 2019;
    tags.track = unsigned(number);
    tags.textFrames = {{"TPE3", QStringLiteral("Tobrecki")},
                       {"TPUB", QStringLiteral("Verlag Nord")},
                       {"TIT3", QStringLiteral("ungekürzt")}};
    // Every chapter its own cover: the saved files must all carry the selected one's.
    tags.frontCover = Mp3Synth::makeJpeg(QSize(64, 48), chapterColor(number));
    return tags;
}

} // namespace

QString twoDigits(int number)
{
    // Pads to at least two digits: 7 gives "07", 12 gives "12", and 100 keeps all three digits.
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

QColor chapterColor(int number)
{
    // The hue steps 33 degrees per chapter and wraps at 360, so chapters 1 to 10 get the distinct
    // hues 33 to 330, while chapter 11 gets 363 % 360 = 3.
    return QColor::fromHsv((number * 33) % 360, 220, 210);
}

QString chapterName(int number)
{
    // Uses the same padding as twoDigits, so chapter 5 is "Chapter 05.mp3".
    return QStringLiteral("Chapter %1.mp3").arg(number, 2, 10, QLatin1Char('0'));
}

QStringList writeChapters(const QString &folder, int count, const Adjust &adjust)
{
    QStringList files;
    for (int number = 1; number <= count; ++number) {
        Mp3Synth::Options options;
        options.seconds = 0.3;
        options.id3v2 = chapterTags(number);
        // Runs after the standard tags are set, so it can override any of them.
        if (adjust)
            adjust(number, *options.id3v2);
        const QString path = QDir(folder).filePath(chapterName(number));
        // One failed write returns an empty list; files already written stay on disk, but their
        // paths are dropped.
        if (!Mp3Synth::writeFile(path, options))
            return {};
        files.append(path);
    }
    return files;
}

QString expectedName(const QString &mask, int number, bool composedTitle)
{
    // Of kMasks, only "Keep original names" does not start with a brace, and it keeps the
    // chapter's own name.
    if (!mask.startsWith(QLatin1Char('{')))
        return chapterName(number);
    // With the mask "{track} - {title}" and chapter 4, this gives "04 - Kapitel 4.mp3", or "04 -
    // 04 - Neues Buch.mp3" when composedTitle is true.
    const QString title = composedTitle ? twoDigits(number) + QStringLiteral(" - ") + kEditedAlbum
                                        : QStringLiteral("Kapitel %1").arg(number);
    QString name = mask;
    name.replace(QStringLiteral("{track}"), twoDigits(number));
    name.replace(QStringLiteral("{title}"), title);
    name.replace(QStringLiteral("{author}"), QStringLiteral("Varnholm"));
    name.replace(QStringLiteral("{album}"), kEditedAlbum);
    return name + QStringLiteral(".mp3");
}

void setChecked(QCheckBox *box, bool checked)
{
    // Clicks only when the state differs, so the box never toggles away from the wanted state; the
    // click goes through the widget's mouse handling, as a user's would.
    if (box->isChecked() != checked)
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

void selectMask(QComboBox *box, int index)
{
    box->setFocus();
    // Home first, so the index counts from the first item whatever was selected before.
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

void answerChooser(QWidget *dialog, const QString &folder, QString *startedIn)
{
    auto *chooser = qobject_cast<QFileDialog *>(dialog);
    if (!chooser) {
        // Any other dialog is closed, not answered.
        dialog->close();
        return;
    }
    if (startedIn)
        *startedIn = chooser->directory().absolutePath();
    if (folder.isEmpty()) {
        chooser->reject();
        return;
    }
    chooser->setDirectory(folder);
    // Typed into the chooser's own name field: selectFile() leaves the field alone while it has
    // the focus, and then the chooser answers with the folder it shows.
    auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!name) {
        // Without its name field or its Open button, the chooser is rejected, so the test sees a
        // cancel rather than a hang.
        chooser->reject();
        return;
    }
    name->setText(folder);
    // The chooser's own action button.
    const auto *buttons = chooser->findChild<QDialogButtonBox *>();
    QPushButton *choose = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (choose)
        QTest::mouseClick(choose, Qt::LeftButton);
    else
        chooser->reject();
}

void answerSaveDialog(const DialogAnswer &answer)
{
    // The answer runs when the next modal dialog shows; any dialog other than the save dialog is
    // just closed.
    ModalAnswer::whenShown([answer](QWidget *dialog) {
        auto *save = qobject_cast<WindowSave *>(dialog);
        if (!save) {
            dialog->close();
            return;
        }
        selectMask(save->cbFileMask, answer.mask);
        setChecked(save->cbWriteImage, answer.cover);
        setChecked(save->cbWriteInfoFile, answer.index);
        if (answer.target.isEmpty()) {
            QTest::mouseClick(save->btnSave, Qt::LeftButton);
            return;
        }
        const QString target = answer.target;
        // Made before the click that opens the chooser, and alive until this answer returns; the
        // check keeps re-posting until a visible file dialog is the active modal widget.
        EveryPass chooser([target] {
            QWidget *shown = QApplication::activeModalWidget();
            if (!qobject_cast<QFileDialog *>(shown) || !shown->isVisible())
                return false;
            answerChooser(shown, target);
            return true;
        });
        QTest::mouseClick(save->btnSaveToFolder, Qt::LeftButton);
    });
}

void answerMessage(std::shared_ptr<MessageSeen> seen, bool ok)
{
    // The shared record lets the test read what the box said after this answer has run; for any
    // other dialog, shown stays false.
    ModalAnswer::whenShown([seen, ok](QWidget *dialog) {
        auto *box = qobject_cast<WindowMsg *>(dialog);
        if (!box) {
            dialog->close();
            return;
        }
        seen->shown = true;
        seen->title = box->windowTitle();
        seen->caption = box->lbCaption->text();
        seen->message = box->lbMessage->text();
        QTest::mouseClick(ok ? box->btnOk : box->btnCancel, Qt::LeftButton);
    });
}

QImage noisePicture(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    // The fixed seed gives the same picture on every run.
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            picture.setPixel(x, y, random.generate() | 0xff000000u);
    }
    return picture;
}

void TestSaving::initTestCase()
{
    // Null when TMPDIR was unset, so cleanup can tell whether to restore it or unset it.
    m_originalTmpDir = qgetenv("TMPDIR");
    FileTypes::registerAll();
    Config::Read();
}

void TestSaving::init()
{
    // Each test gets a fresh root with its own book, target and tmp folders.
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    for (const QString &folder : {bookFolder(), targetFolder(), tempFolder()})
        QVERIFY(QDir().mkpath(folder));
    // The temporary cover file goes here, where the test can see whether it is left behind.
    qputenv("TMPDIR", QFile::encodeName(tempFolder()));
    // Set before the window is made, so every test starts from the same save options whatever an
    // earlier one changed.
    Config::SetWriteCoverImage(true);
    Config::SetWriteIndexHtml(true);
    Config::SetWriteCombinedAuthorNarrator(true);
    Config::SetWriteComposer(false);
    m_window = new OfflineWindowMain();
    m_window->openWindow();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestSaving::cleanup()
{
    // Drops any answer still waiting before the window and its dialogs go away.
    ModalAnswer::cancel();
    Colors::SetDarkModeOverride(std::nullopt);
    delete m_window;
    m_window = nullptr;
    // TMPDIR is restored before the temporary root it pointed into is removed.
    if (m_originalTmpDir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_originalTmpDir);
    m_root.reset();
}

void TestSaving::load(const QString &folder)
{
    // The test fails when the folder shows no rows, has no selected track, or already counts as
    // changed after opening.
    m_window->OpenFolder(folder, false);
    QVERIFY(Access::list(*m_window)->topLevelItemCount() > 0);
    QVERIFY(m_window->SelectedAudioFile());
    QVERIFY(!Access::HasChanges(*m_window));
}

// Types the album into its field; the panel is locked, so every track takes it.
void TestSaving::editAlbum(const QString &album)
{
    QLineEdit *field = Access::tbAlbum(*m_window)->TextField1();
    field->setFocus();
    // Select all and Delete empty the field, so the typed album replaces the old one instead of
    // adding to it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, album);
    for (int row = 0; row < Access::list(*m_window)->topLevelItemCount(); ++row)
        QCOMPARE(trackAt(row)->Album, album);
    QVERIFY(Access::HasChanges(*m_window));
}

// Chooses an item of the title field's mode menu, as the user does with the keyboard.
void TestSaving::chooseTitleMode(const char *name)
{
    TitleMenu::choose(*m_window, QString::fromLatin1(name));
}

void TestSaving::clickSave()
{
    // Fails rather than clicks when the button is missing or disabled.
    QWidget *button = Access::itemButton(*m_window, "tbSave");
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestSaving::clickRow(int row)
{
    ListBox *list = Access::list(*m_window);
    QTreeWidgetItem *item = list->topLevelItem(row);
    QVERIFY(item);
    // Scrolled into view first, because an item out of view has no usable rectangle to click.
    list->scrollToItem(item);
    const QRect rect = list->visualItemRect(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(rect.left() + 60, rect.center().y()));
}

std::shared_ptr<AudioFile> TestSaving::trackAt(int row) const
{
    // A row past the end of the list gives a null item.
    return TrackRow::trackOf(Access::list(*m_window)->topLevelItem(row));
}

bool TestSaving::rowShowsFile(int row, const QString &path) const
{
    const QTreeWidgetItem *item = Access::list(*m_window)->topLevelItem(row);
    for (int column = 0; column < item->columnCount(); ++column) {
        // A match in any column counts, compared with native separators, so "a/b" matches a row
        // showing "a\b" on Windows.
        if (item->text(column) == QDir::toNativeSeparators(path))
            return true;
    }
    return false;
}

// A chapter as the save leaves it: every tag, the audio bytes unchanged.
void TestSaving::verifyChapter(const QString &path, int number, const QString &album,
                               const QByteArray &audio)
{
    const ReadBack::FileTags tags = ReadBack::read(path);
    QVERIFY2(tags.valid, qPrintable(path));
    QCOMPARE(tags.artist, QStringLiteral("Varnholm"));
    QCOMPARE(tags.album, album);
    QCOMPARE(tags.comment, QStringLiteral("Eine Geschichte über Tobrecki"));
    QCOMPARE(tags.genre, QStringLiteral("Hörbuch"));
    QCOMPARE(tags.year, 2019u);
    QCOMPARE(tags.track, unsigned(number));
    QCOMPARE(tags.textFrames.value("TPE3"), QStringLiteral("Tobrecki"));
    QCOMPARE(tags.textFrames.value("TPUB"), QStringLiteral("Verlag Nord"));
    QCOMPARE(tags.textFrames.value("TIT3"), QStringLiteral("ungekürzt"));
    // Expected because init turns on writing the combined author and narrator; TCOM is absent
    // because init turns the composer off.
    QCOMPARE(tags.textFrames.value("TPE2"),
             QStringLiteral("Varnholm (Author), Tobrecki (Narrator)"));
    QVERIFY(!tags.textFrames.contains("TCOM"));
    QCOMPARE(tags.pictureCount, 1);
    QCOMPARE(tags.frontCoverMimeType, QStringLiteral("image/jpeg"));
    QCOMPARE(Mp3Synth::audioBytes(path), audio);
}

void TestSaving::verifyIdle(const QString &status, bool isError)
{
    FooterControl *footer = Access::footer(*m_window);
    // The footer and save button as a finished save leaves them: the given status, progress back
    // at 0, not busy, and Save enabled again.
    QCOMPARE(footer->StatusText(), status);
    QCOMPARE(footer->StatusAsError, isError);
    QCOMPARE(footer->ProgressPercent(), 0);
    QVERIFY(!m_window->isBusy());
    QVERIFY(Access::itemButton(*m_window, "tbSave")->isEnabled());
}

CORVELLA_TEST_MAIN(TestSaving)
