#pragma once

// The save command, the save dialog and the save loop, driven through the real main window on
// books of synthesised MP3 files; every file is read back with TagLib's own C++ API. One program
// in several files: this header, the fixtures and shared helpers (tst_saving.cpp), and one file
// per group of tests.

#include "model/audiofile.h"
#include "support/mp3synth.h"
#include "support/offlinewindowmain.h"
#include "support/testhelpers.h"
#include "support/windowmaintestaccess.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QWidget;

using TestHelpers::centreColorNear;
using TestHelpers::entriesOf;
using TestHelpers::onOtherFileSystems;
using TestHelpers::readFile;
using TestHelpers::writeBytes;

using Access = WindowMainTestAccess;

// Runs a helper that checks with QVERIFY/QCOMPARE and ends the test when it failed.
#define CHECKED(call)                                                                              \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)
using Property = AudioFile::AudioFileProperties;

inline constexpr int kChapters = 10;
inline const QString kAlbum = QStringLiteral("Das Buch");
inline const QString kEditedAlbum = QStringLiteral("Neues Buch");
inline const QString kCover = QStringLiteral("cover.jpg");
inline const QString kIndex = QStringLiteral("index.html");

inline const QStringList kMasks = {
    QStringLiteral("Keep original names"),
    QStringLiteral("{track} - {album}"),
    QStringLiteral("{track} - {author} - {album}"),
    QStringLiteral("{title} - {album}"),
    QStringLiteral("{title} - {author} - {album}"),
    QStringLiteral("{title}"),
    QStringLiteral("{track} - {title}"),
    QStringLiteral("{track} - {title} - {album}"),
    QStringLiteral("{track} - {album} - {title}"),
};

QColor chapterColor(int number);
QString chapterName(int number);
QString twoDigits(int number);

using Adjust = std::function<void(int number, Mp3Synth::Tags &tags)>;

// Writes chapters 1..count into the folder, each with its own tags and cover; the paths, or
// none when a file could not be written.
QStringList writeChapters(const QString &folder, int count, const Adjust &adjust = {});

// The name a chapter gets from a mask, after the album edit, in a book of ten (two digits).
QString expectedName(const QString &mask, int number, bool composedTitle);

void setChecked(QCheckBox *box, bool checked);
void selectMask(QComboBox *box, int index);

// Answers the folder chooser with a folder, or cancels it for an empty one.
void answerChooser(QWidget *dialog, const QString &folder, QString *startedIn = nullptr);

// Runs a check once per pass of the event loop (a posted call re-posts itself, and Qt handles a
// call posted during a pass in the next one) until it returns true.
class EveryPass : public QObject
{
public:
    explicit EveryPass(std::function<bool()> check)
        : m_check(std::move(check))
    {
        post();
    }

private:
    void post()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_check())
                    post();
            },
            Qt::QueuedConnection);
    }

    std::function<bool()> m_check;
};

struct DialogAnswer
{
    int mask = 0;
    bool cover = true;
    bool index = true;
    QString target; // empty: Save; else Save and move into it
};

// Sets the dialog as asked and presses Save, or Save and move with the chooser answered. The
// chooser is answered from the event loop: the modal answer that runs this one is still busy
// while the chooser is up.
void answerSaveDialog(const DialogAnswer &answer);

struct MessageSeen
{
    bool shown = false;
    QString title;
    QString caption;
    QString message;
};

// Answers the next message box with OK or Cancel and keeps what it said.
void answerMessage(std::shared_ptr<MessageSeen> seen, bool ok = true);

// A picture of coloured noise, which JPEG cannot make small.
QImage noisePicture(QSize size);

class TestSaving : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // The save dialog.
    void dialogFirstShowing();
    void dialogSampleFollowsMask();
    void dialogSaveWithEachMask_data();
    void dialogSaveWithEachMask();
    void dialogSaveAndMove();
    void dialogChooserCancelled();
    void dialogCancelKeepsSettings();
    void dialogCloseBoxAndEscapeMeanCancel_data();
    void dialogCloseBoxAndEscapeMeanCancel();
    void dialogKeepsStateBetweenShowings();
    void dialogWithoutSelectedTrack();
    void dialogDarkColours();
    void mainWindowClosesDialog();

    // The check of the book-wide tags.
    void validation_data();
    void validation();
    void warningConfirmedThenDialogCancelled();

    // The year in every tag version (tst_years.cpp).
    void typedYearInEveryVersion_data();
    void typedYearInEveryVersion();
    void storedYearStopsNoSave_data();
    void storedYearStopsNoSave();

    // Saving end to end.
    void saveEndToEnd_data();
    void saveEndToEnd();
    void linkInBookIsRenamedNotItsTarget_data();
    void linkInBookIsRenamedNotItsTarget();
    void saveAgainWhereFilesNowLie();
    void saveAndMoveNamesWhatStayed();
    void reloadReadsTargetFolder_data();
    void reloadReadsTargetFolder();
    void saveAcrossFileSystems();
    void coverBytesStayOverSaves_data();
    void coverBytesStayOverSaves();
    void untouchedSaveKeepsCovers_data();
    void untouchedSaveKeepsCovers();
    void removedCoverLeavesNone();
    void savedCoverShowsInEveryRow();
    void untouchedSaveKeepsEveryFile();
    void progressAndUsage_data();
    void progressAndUsage();
    void emptyTable();

    // Failures and Cancel.
    void readOnlyFileInTheMiddle_data();
    void readOnlyFileInTheMiddle();
    void coverThatDoesNotFitFailsTheFile();
    void nameClashInMask();
    void twoFilesSwapNames();
    void existingFileInTargetFolder();
    void targetFolderVanishes();
    void cancelAfterSecondFile_data();
    void cancelAfterSecondFile();
    void coverFileFails_data();
    void coverFileFails();
    void indexHtmlSymbolicLink_data();
    void indexHtmlSymbolicLink();

    // Why a save stopped, in the user's words.
    void failureShowsItsReason_data();
    void failureShowsItsReason();

private:
    QString bookFolder() const { return m_root->filePath(QStringLiteral("book")); }
    QString targetFolder() const { return m_root->filePath(QStringLiteral("target")); }
    QString tempFolder() const { return m_root->filePath(QStringLiteral("tmp")); }
    QStringList coverTemporaries() const
    {
        return QDir(tempFolder()).entryList({QStringLiteral("corvella-cover-*")}, QDir::Files);
    }

    void load(const QString &folder);
    void editAlbum(const QString &album);
    void chooseTitleMode(const char *name);
    void clickSave();
    void clickRow(int row);
    std::shared_ptr<AudioFile> trackAt(int row) const;
    bool rowShowsFile(int row, const QString &path) const;
    void verifyChapter(const QString &path, int number, const QString &album,
                       const QByteArray &audio);
    void verifyIdle(const QString &status, bool isError);

    QByteArray m_originalTmpDir;
    std::unique_ptr<QTemporaryDir> m_root;
    OfflineWindowMain *m_window = nullptr;
};
