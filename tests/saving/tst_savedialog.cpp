// The save dialog: its first showing, the file-name sample, its choices, the folder chooser and
// Cancel in all its forms.

#include "tst_saving.h"

#include "app/windowmain.h"
#include "foundation/colors.h"
#include "foundation/config.h"
#include "saving/windowsave.h"
#include "support/modalanswer.h"
#include "widgets/listbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

// The handler copies each value out while the dialog is up, and the comparisons run only after
// ShowModalWithin returns. A handler that meets any widget other than a WindowSave closes it, so
// the modal loop ends instead of hanging, and the comparisons below then fail.
void TestSaving::dialogFirstShowing()
{
    QVERIFY(!writeChapters(bookFolder(), kChapters).isEmpty());
    CHECKED(load(bookFolder()));
    QStringList items;
    QString current;
    QString sample;
    QList<bool> boxes;
    QString title;
    QSize size;
    ModalAnswer::whenShown([&](QWidget *dialog) {
        auto *save = qobject_cast<WindowSave *>(dialog);
        if (!save) {
            dialog->close();
            return;
        }
        for (int i = 0; i < save->cbFileMask->count(); ++i)
            items.append(save->cbFileMask->itemText(i));
        current = save->cbFileMask->currentText();
        sample = save->tbSample->text();
        boxes = {save->cbWriteImage->isChecked(), save->cbWriteInfoFile->isChecked(),
                 save->cbWriteCombinedAuthorNarrator->isChecked(),
                 save->cbWriteComposer->isChecked()};
        title = save->windowTitle();
        size = save->size();
        // Return accepts the dialog through its default button, which is why ShowModalWithin
        // reports true.
        QTest::keyClick(save, Qt::Key_Return);
    });
    WindowSave *dialog = sharedInstance<WindowSave>();
    QVERIFY(dialog->ShowModalWithin(m_window));
    // The handler was used up by this showing; nothing is left to answer a later dialog.
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(items, kMasks);
    QCOMPARE(current, QStringLiteral("Keep original names"));
    QCOMPARE(sample, chapterName(1));
    // The order is image, info file, combined author/narrator, composer: all start ticked except
    // composer.
    QCOMPARE(boxes, (QList<bool>{true, true, true, false}));
    QCOMPARE(title, QStringLiteral("Save"));
    QCOMPARE(size, QSize(600, 277));
    QCOMPARE(dialog->btnSaveToFolder->text(), QStringLiteral("Save && move to folder..."));
    // Accepting with "Keep original names" (index 0) stores an empty mask, as
    // dialogSaveWithEachMask also checks for index 0.
    QCOMPARE(dialog->FileMask, QString());
    QCOMPARE(dialog->MoveToFolder, QString());
    // The shared instance outlives the showing: it is hidden, not deleted.
    QVERIFY(dialog->isHidden());
}

// Each chosen mask refreshes the sample from the loaded track. The last step goes back to index 0,
// which shows that the sample returns to the file's own name after other masks.
void TestSaving::dialogSampleFollowsMask()
{
    QVERIFY(!writeChapters(bookFolder(), kChapters).isEmpty());
    CHECKED(load(bookFolder()));
    QStringList samples;
    ModalAnswer::whenShown([&samples](QWidget *dialog) {
        auto *save = qobject_cast<WindowSave *>(dialog);
        if (!save) {
            dialog->close();
            return;
        }
        for (int mask : {1, 5, 0}) {
            selectMask(save->cbFileMask, mask);
            samples.append(save->tbSample->text());
        }
        // Cancel ends the showing, so ShowModalWithin returns false below.
        QTest::mouseClick(save->btnCancel, Qt::LeftButton);
    });
    QVERIFY(!sharedInstance<WindowSave>()->ShowModalWithin(m_window));
    QCOMPARE(samples, (QStringList{QStringLiteral("01 - Das Buch.mp3"),
                                   QStringLiteral("Kapitel 1.mp3"), chapterName(1)}));
}

void TestSaving::dialogSaveWithEachMask_data()
{
    QTest::addColumn<int>("index");
    // There is one row per mask, named by the mask's text, so a failing row shows which mask
    // broke.
    for (int i = 0; i < kMasks.size(); ++i)
        QTest::newRow(qPrintable(kMasks.at(i))) << i;
}

void TestSaving::dialogSaveWithEachMask()
{
    QFETCH(int, index);
    QVERIFY(!writeChapters(bookFolder(), 2).isEmpty());
    CHECKED(load(bookFolder()));
    ModalAnswer::whenShown([index](QWidget *dialog) {
        auto *save = qobject_cast<WindowSave *>(dialog);
        if (!save) {
            dialog->close();
            return;
        }
        selectMask(save->cbFileMask, index);
        QTest::mouseClick(save->btnSave, Qt::LeftButton);
    });
    WindowSave *dialog = sharedInstance<WindowSave>();
    QVERIFY(dialog->ShowModalWithin(m_window));
    // Index 0 means keep names and is stored as an empty mask; every other index stores the mask
    // text as it appears in the list.
    QCOMPARE(dialog->FileMask, index == 0 ? QString() : kMasks.at(index));
    QCOMPARE(dialog->MoveToFolder, QString());
}

void TestSaving::dialogSaveAndMove()
{
    QVERIFY(!writeChapters(bookFolder(), 2).isEmpty());
    CHECKED(load(bookFolder()));
    QString startedIn;
    const QString target = targetFolder();
    // The chooser opened by the folder button answers with target and reports through startedIn
    // the folder it opened in.
    ModalAnswer::whenShown([&startedIn, target](QWidget *dialog) {
        auto *save = qobject_cast<WindowSave *>(dialog);
        if (!save) {
            dialog->close();
            return;
        }
        selectMask(save->cbFileMask, 4);
        setChecked(save->cbWriteImage, false);
        setChecked(save->cbWriteComposer, true);
        // The handler for the folder chooser is registered inside the save dialog's handler,
        // before the click that opens the chooser. A handler registered earlier would have been
        // used up by the save dialog itself.
        ModalAnswer::whenShown(
            [&startedIn, target](QWidget *chooser) { answerChooser(chooser, target, &startedIn); });
        QTest::mouseClick(save->btnSaveToFolder, Qt::LeftButton);
    });
    WindowSave *dialog = sharedInstance<WindowSave>();
    QVERIFY(dialog->ShowModalWithin(m_window));
    // Both handlers, the save dialog's and the chooser's, were used.
    QVERIFY(!ModalAnswer::pending());
    // The chooser starts in the loaded book's folder.
    QCOMPARE(startedIn, QDir(bookFolder()).absolutePath());
    QCOMPARE(QDir(dialog->MoveToFolder).absolutePath(), QDir(target).absolutePath());
    QCOMPARE(dialog->FileMask, kMasks.at(4));
    // Stored and saved in the settings file.
    Config::Read();
    // Only the image box was unticked, so only WriteCoverImage turns false. The info file box
    // stays ticked, so WriteIndexHtml stays true.
    QVERIFY(!Config::WriteCoverImage());
    QVERIFY(Config::WriteIndexHtml());
    QVERIFY(Config::WriteComposer());
}

void TestSaving::dialogChooserCancelled()
{
    QVERIFY(!writeChapters(bookFolder(), 2).isEmpty());
    CHECKED(load(bookFolder()));
    WindowSave *dialog = sharedInstance<WindowSave>();
    // The Cancel pass must run first. It leaves WriteIndexHtml true, and only then does the Save
    // pass store false. In the reverse order the Cancel pass would already find false and fail its
    // check.
    for (const bool thenSave : {false, true}) {
        bool stayedUp = false;
        ModalAnswer::whenShown([&stayedUp, thenSave](QWidget *shown) {
            auto *save = qobject_cast<WindowSave *>(shown);
            if (!save) {
                shown->close();
                return;
            }
            selectMask(save->cbFileMask, 1);
            setChecked(save->cbWriteInfoFile, false);
            // An empty answer cancels the folder chooser. The save dialog must stay up and stay
            // usable, which stayedUp records.
            ModalAnswer::whenShown([](QWidget *chooser) { answerChooser(chooser, QString()); });
            QTest::mouseClick(save->btnSaveToFolder, Qt::LeftButton);
            stayedUp = save->isVisible();
            QTest::mouseClick(thenSave ? save->btnSave : save->btnCancel, Qt::LeftButton);
        });
        QCOMPARE(dialog->ShowModalWithin(m_window), thenSave);
        QVERIFY(stayedUp);
        // A cancelled chooser leaves no folder behind, whichever button ends the dialog.
        QCOMPARE(dialog->MoveToFolder, QString());
        QCOMPARE(dialog->FileMask, thenSave ? kMasks.at(1) : QString());
        // Only Save stores the options.
        QCOMPARE(Config::WriteIndexHtml(), !thenSave);
    }
}

void TestSaving::dialogCancelKeepsSettings()
{
    QVERIFY(!writeChapters(bookFolder(), 2).isEmpty());
    CHECKED(load(bookFolder()));
    WindowSave *dialog = sharedInstance<WindowSave>();
    // The cover image box is unticked and then Cancel is clicked: the setting must keep its stored
    // value.
    ModalAnswer::whenShown([](QWidget *shown) {
        auto *save = qobject_cast<WindowSave *>(shown);
        if (!save) {
            shown->close();
            return;
        }
        setChecked(save->cbWriteImage, false);
        QTest::mouseClick(save->btnCancel, Qt::LeftButton);
    });
    QVERIFY(!dialog->ShowModalWithin(m_window));
    QVERIFY(Config::WriteCoverImage());

    bool stillUnticked = false;
    // The next showing still shows the box unticked, because the widget state lives in the shared
    // instance. Save then writes it, and the write is proved by reading the settings file again.
    ModalAnswer::whenShown([&stillUnticked](QWidget *shown) {
        auto *save = qobject_cast<WindowSave *>(shown);
        if (!save) {
            shown->close();
            return;
        }
        stillUnticked = !save->cbWriteImage->isChecked();
        QTest::mouseClick(save->btnSave, Qt::LeftButton);
    });
    QVERIFY(dialog->ShowModalWithin(m_window));
    QVERIFY(stillUnticked);
    Config::Read();
    QVERIFY(!Config::WriteCoverImage());
}

void TestSaving::dialogCloseBoxAndEscapeMeanCancel_data()
{
    // Each row ends the second showing in one way: the close box or the Escape key.
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("close box") << true;
    QTest::newRow("Escape") << false;
}

void TestSaving::dialogCloseBoxAndEscapeMeanCancel()
{
    QFETCH(bool, closeBox);
    QVERIFY(!writeChapters(bookFolder(), 2).isEmpty());
    CHECKED(load(bookFolder()));
    WindowSave *dialog = sharedInstance<WindowSave>();
    const QString target = targetFolder();
    // The first showing is accepted through Save & move with mask 2. This leaves a non-empty
    // FileMask and MoveToFolder, and the Cancel-like close below must clear both.
    ModalAnswer::whenShown([target](QWidget *shown) {
        auto *save = qobject_cast<WindowSave *>(shown);
        if (!save) {
            shown->close();
            return;
        }
        selectMask(save->cbFileMask, 2);
        ModalAnswer::whenShown([target](QWidget *chooser) { answerChooser(chooser, target); });
        QTest::mouseClick(save->btnSaveToFolder, Qt::LeftButton);
    });
    QVERIFY(dialog->ShowModalWithin(m_window));
    QVERIFY(dialog->ReturnOk);

    // No cast is made here: whatever widget shows up is closed or sent Escape.
    ModalAnswer::whenShown([closeBox](QWidget *shown) {
        if (closeBox)
            shown->close();
        else
            QTest::keyClick(shown, Qt::Key_Escape);
    });
    QVERIFY(!dialog->ShowModalWithin(m_window));
    QVERIFY(!ModalAnswer::pending());
    QCOMPARE(dialog->FileMask, QString());
    QCOMPARE(dialog->MoveToFolder, QString());
    // Still the one instance, with the user's choices.
    QCOMPARE(existingInstance<WindowSave>(), dialog);
    // The mask chosen earlier stays in the widget, even though the results were cleared.
    QCOMPARE(dialog->cbFileMask->currentIndex(), 2);
}

void TestSaving::dialogKeepsStateBetweenShowings()
{
    QVERIFY(!writeChapters(bookFolder(), kChapters).isEmpty());
    CHECKED(load(bookFolder()));
    WindowSave *dialog = sharedInstance<WindowSave>();
    // Mask 6 is saved, so the next showing starts on it.
    ModalAnswer::whenShown([](QWidget *shown) {
        auto *save = qobject_cast<WindowSave *>(shown);
        if (!save) {
            shown->close();
            return;
        }
        selectMask(save->cbFileMask, 6);
        QTest::mouseClick(save->btnSave, Qt::LeftButton);
    });
    QVERIFY(dialog->ShowModalWithin(m_window));

    // Another track selected by the user.
    ListBox *list = Access::list(*m_window);
    QTreeWidgetItem *third = list->topLevelItem(2);
    // Rows are wider than the view: clicked near their left end.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(60, list->visualItemRect(third).center().y()));
    QCOMPARE(m_window->SelectedAudioFile(), trackAt(2));

    // On the next showing the sample is worked out again for the track that is now selected. With
    // that mask, the third track gives "03 - Kapitel 3.mp3".
    QString current;
    QString sample;
    ModalAnswer::whenShown([&current, &sample](QWidget *shown) {
        auto *save = qobject_cast<WindowSave *>(shown);
        if (!save) {
            shown->close();
            return;
        }
        current = save->cbFileMask->currentText();
        sample = save->tbSample->text();
        QTest::mouseClick(save->btnCancel, Qt::LeftButton);
    });
    QVERIFY(!dialog->ShowModalWithin(m_window));
    QCOMPARE(current, QStringLiteral("{track} - {title}"));
    QCOMPARE(sample, QStringLiteral("03 - Kapitel 3.mp3"));
}

// Nothing is loaded, so no track is selected. The sample must stay empty even with a naming mask,
// and the "unread" starting value shows that the handler really ran.
void TestSaving::dialogWithoutSelectedTrack()
{
    QString sample = QStringLiteral("unread");
    ModalAnswer::whenShown([&sample](QWidget *shown) {
        auto *save = qobject_cast<WindowSave *>(shown);
        if (!save) {
            shown->close();
            return;
        }
        selectMask(save->cbFileMask, 1);
        sample = save->tbSample->text();
        QTest::mouseClick(save->btnCancel, Qt::LeftButton);
    });
    QVERIFY(!sharedInstance<WindowSave>()->ShowModalWithin(m_window));
    QCOMPARE(sample, QString());
}

void TestSaving::dialogDarkColours()
{
    // The override is set before the showing, and the colours are read after it ends.
    Colors::SetDarkModeOverride(true);
    ModalAnswer::whenShown([](QWidget *shown) { shown->close(); });
    WindowSave *dialog = sharedInstance<WindowSave>();
    QVERIFY(!dialog->ShowModalWithin(m_window));
    QCOMPARE(dialog->palette().color(QPalette::Window), QColor(0x333333));
    QCOMPARE(dialog->Rectangle1->palette().color(QPalette::Window), QColor(0x333333));
    QVERIFY(dialog->Rectangle1->autoFillBackground());
    QCOMPARE(dialog->tbSample->palette().color(QPalette::Disabled, QPalette::Base),
             QColor(0x363636));
    QCOMPARE(dialog->tbSample->palette().color(QPalette::Disabled, QPalette::Text),
             QColor(0xE6E6E6));
}

void TestSaving::mainWindowClosesDialog()
{
    // The dialog is created and shown once, so that the shared instance exists before the main
    // window closes.
    ModalAnswer::whenShown([](QWidget *shown) { shown->close(); });
    QPointer<WindowSave> dialog = sharedInstance<WindowSave>();
    QVERIFY(!dialog->ShowModalWithin(m_window));
    QVERIFY(existingInstance<WindowSave>());
    QPointer<WindowMain> window = m_window;
    // Closing the main window makes the shared dialog unreachable at once. Deletion of both
    // objects may come later, so the QPointer checks retry until each turns null.
    QVERIFY(m_window->close());
    // The window deletes itself once closed.
    m_window = nullptr;
    QVERIFY(!existingInstance<WindowSave>());
    QTRY_VERIFY(!dialog);
    QTRY_VERIFY(!window);
}
