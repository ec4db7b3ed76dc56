/*
 * Declares TestModel, whose test slots are defined across several source files, together with the
 * tools they share. LogCapture records log entries for the span of a scope. libraryFunction and
 * libraryCall resolve symbols from a shared library by path, and buildLibrary builds such a path
 * next to the test binary. init gives each test a fresh temporary folder and sets the tag library
 * path to the real binding; cleanup resets the log hook and the path and deletes the folder.
 */
#pragma once

#include "foundation/logging.h"

#include <QLibrary>
#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Every log entry written while it lives, as "LEVEL|category|message".
class LogCapture
{
public:
    // Installs itself as the one global Logging::LogEntryAdded hook, so a later capture replaces
    // an earlier one.
    LogCapture();
    // Clears the global hook, even when another capture installed it later.
    ~LogCapture();
    // Copying is removed, because a copy's destructor would clear the hook that the original still
    // relies on.
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &entries() const { return m_entries; }
    bool contains(const QString &entry) const { return m_entries.contains(entry); }
    // Matches on "LEVEL|" as a prefix, so "ERROR" does not also catch a level that only starts
    // with those letters.
    QStringList withLevel(const QString &level) const;

private:
    QStringList m_entries;
};

// A function of the library at that path, loaded by the tests themselves.
QFunctionPointer libraryFunction(const QString &path, const char *name);

// QLibrary::resolve gives null for a missing library or symbol, so the result must be checked
// before it is called.
template <typename Function>
Function libraryCall(const QString &path, const char *name)
{
    return reinterpret_cast<Function>(libraryFunction(path, name));
}

// "<bin>/../lib/lib<name>".
QString buildLibrary(const QString &name);

// The slots are grouped by the part under test; their bodies live in the tst_*.cpp files that
// include this header.
class TestModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // AudioFile
    void titleMask_data();
    void titleMask();
    void titleSetterKeepsMask();
    void timeTexts_data();
    void timeTexts();
    void propertyByNumber_data();
    void propertyByNumber();
    void propertyValueKinds();
    void propertyOutOfRange();
    void hasCoverImage_data();
    void hasCoverImage();
    void thumbnailsDecodeScaledOnce_data();
    void thumbnailsDecodeScaledOnce();
    void quitWhileDecoding_data();
    void quitWhileDecoding();
    void albumArtistCombined_data();
    void albumArtistCombined();

    // Helpers
    void buildFilename_data();
    void buildFilename();
    void buildFilenameWithoutTrack();
    void buildFilenameTitleMaskApplied();
    void buildFilenameShortensToBytes_data();
    void buildFilenameShortensToBytes();
    void replacePlaceholderOrder();
    void infoPageLines();
    void infoPageEscapesTagText();
    void infoPageWithoutCover_data();
    void infoPageWithoutCover();
    void infoPageEmbedsCover();
    void infoPageReplacesExisting();
    void infoPageBesideTrack();
    void infoPageWithoutTrackOrPlace();

    // TagLib over the real binding
    void roundTripKeepsEveryField();
    void readLogsInOrder();
    void readFileWithoutTags();
    void readNarratorIsConductor();
    void savedFramesFollowSettings_data();
    void savedFramesFollowSettings();
    void saveWritesExpandedTitleAndEmptyNarrator();
    void coverRules_data();
    void coverRules();
    void saveWithoutCoverKeepsFileCover_data();
    void saveWithoutCoverKeepsFileCover();
    void saveReplacesCover();
    void saveKeepsAudioBytes();
    void untouchedSaveKeepsTheFile_data();
    void untouchedSaveKeepsTheFile();
    void renumberedTrackKeepsItsForm_data();
    void renumberedTrackKeepsItsForm();
    void renumberedBookTakesItsTotal_data();
    void renumberedBookTakesItsTotal();
    void audioBehindOtherBytesLoads_data();
    void audioBehindOtherBytesLoads();
    void sharedCoverDecodedOnce();
    void invalidFiles_data();
    void invalidFiles();
    void truncatedAudioStillReads();
    void readOnlyFileIsNotSaved();
    void unreadFramesLoggedAndNotSaved();
    void missingLibrary();
    void untouchedTrailingTagsReachFirstTag_data();
    void untouchedTrailingTagsReachFirstTag();
    void unwritableYearIsNotSaved_data();
    void unwritableYearIsNotSaved();
    void storedYearIsKept_data();
    void storedYearIsKept();

    // TagLib over a scripted stand-in of the binding
    void fakeReadCallOrder();
    void fakeSaveCallOrder_data();
    void fakeSaveCallOrder();
    void fakePictureSizeBounds();
    void fakePictureChoiceAndUndecodable();
    void fakeCoverWriteFails_data();
    void fakeCoverWriteFails();
    void fakeCoverGoesIntoTheTagSave_data();
    void fakeCoverGoesIntoTheTagSave();
    void fakeTagSaveFails();
    void fakeInvalidFileReleasesHandle();
    void fakeMissingFunctionReleasesHandle();
    void fakeSaveGivesTheTrackTotal();

private:
    // A path inside this test's temporary folder, which init created fresh.
    QString tempPath(const QString &name) const;
    QString fakePath() const;
    void useFake(const QString &library);

    // Replaced in each init and reset in cleanup, so files never carry over between tests.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The real binding's path, read once in initTestCase and restored around every test that
    // changes the path.
    QString m_realLibrary;
};
