#pragma once

// The program tst_keptframes: a save through the binding writes back, byte for byte, every frame
// the caller did not change. tst_keptframes.cpp: fields and comments; tst_keptframes_forms.cpp:
// tags as other programs write them and the forms of each version; tst_keptframes_chapters.cpp:
// chapter frames and the frames they hold; tst_keptframes_numbers.cpp: a track's total and a date
// in those forms; tst_keptframes_fields.cpp: the fields in every tag of a file;
// tst_keptframes_fixtures.cpp: the tags they start from and their helpers.

#include "support/handle.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace KeptFrames {

QString text(const char *utf8);

// Picture bytes that no decoder reads: they are kept as they are.
extern const QByteArray kImage;

// A v2.3 tag with the frames v2.4 dropped: volume, equaliser, recording dates, size.
QByteArray v23Tag();

// A v2.2 tag with frames TagLib does not know and those v2.4 dropped.
QByteArray v22Tag();

// The tag of that version: the two above, or one of v2.4 with frames of several values and
// described comments.
QByteArray tagOfVersion(int version);

// The frames of `original` that are not in `changed`, in their order.
QList<QByteArray> framesBesides(const QByteArray &original, const QList<QByteArray> &changed);

// The first frame of the tag whose identifier is that.
QByteArray frameWithId(const QByteArray &tag, const QByteArray &id);

// A v2.4 frame's identifier and content, with the unsynchronisation its tag or its own flags
// say it has undone, and its data length indicator left out.
QByteArray v24FrameContent(const QByteArray &frame, bool tagUnsynchronised);

// The frame with its two flag bytes set as given (their meaning differs between v2.3 and v2.4).
QByteArray flagged(const QByteArray &frame, char first, char second);

// A v2.4 frame whose size is given again as v2.4 asks for it.
QByteArray withSynchsafeSize(const QByteArray &frame);

// A tag with these header flags.
QByteArray withFlags(const QByteArray &tag, char flags);

// A v2.4 tag with a footer behind it, as the header says.
QByteArray withFooter(const QByteArray &tag);

QByteArray textFrame(int version, const QByteArray &id, const QString &text);

// A picture whose frame is 3952 bytes large: written as a plain number, its size has no byte
// with the high bit set, so that it also reads as another, synchsafe size.
QByteArray largePictureFrame();

// Makes a change through the binding: "title=…", "year=…", "track=…" or "TXXX=…" for a frame.
void change(const Handle &handle, const QString &action);

QString lastMessage();

} // namespace KeptFrames

class TestKeptFrames : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString fileWithTag(const QByteArray &tag, const QByteArray &trailer = {}) const;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // tst_keptframes.cpp: the fields and comments a save changes or keeps
    void untouchedSaveKeepsTheFile_data();
    void untouchedSaveKeepsTheFile();
    void changedFieldLeavesTheOtherFrames_data();
    void changedFieldLeavesTheOtherFrames();
    void commentIsTheFrameWithoutDescription_data();
    void commentIsTheFrameWithoutDescription();
    void commentOfItsLanguageOnce_data();
    void commentOfItsLanguageOnce();
    void describedCommentWithoutTextStays_data();
    void describedCommentWithoutTextStays();
    void emptyCommentFrameIsThePlainComment_data();
    void emptyCommentFrameIsThePlainComment();
    void changedTrackKeepsItsForm_data();
    void changedTrackKeepsItsForm();
    void changedYearReplacesTheWholeDate_data();
    void changedYearReplacesTheWholeDate();

    // tst_keptframes_forms.cpp: tags as other programs write them, the forms of each version
    void tagsOfOtherWriters_data();
    void tagsOfOtherWriters();
    void lastFrameLongerThanTheTag_data();
    void lastFrameLongerThanTheTag();
    void changedTitleAmongOddFrames_data();
    void changedTitleAmongOddFrames();
    void changedFrameInItsVersion_data();
    void changedFrameInItsVersion();
    void frameWithoutFormInItsVersion_data();
    void frameWithoutFormInItsVersion();
    void compressedV22TagIsNotSaved();
    void unsynchronisedTag_data();
    void unsynchronisedTag();
    void unsynchronisedV24Tag_data();
    void unsynchronisedV24Tag();

    // tst_keptframes_chapters.cpp: chapter frames and the frames they hold
    void chapterFramesOfUnsynchronisedTags_data();
    void chapterFramesOfUnsynchronisedTags();

    // tst_keptframes_numbers.cpp: a track's total, a date set whole
    void trackTakesTheTotalGiven_data();
    void trackTakesTheTotalGiven();
    void apeTrackTakesTheTotalGiven_data();
    void apeTrackTakesTheTotalGiven();
    void dateSetWhole_data();
    void dateSetWhole();
    void filledTrackAndDateKeepTheirForms_data();
    void filledTrackAndDateKeepTheirForms();

    // tst_keptframes_fields.cpp: the fields in every tag of a file
    void writtenTagHoldsEveryField_data();
    void writtenTagHoldsEveryField();
    void changedYearInEveryYearFrame_data();
    void changedYearInEveryYearFrame();
    void unchangedYearKeepsItsDate_data();
    void unchangedYearKeepsItsDate();
    void heldYearIsNotFilled_data();
    void heldYearIsNotFilled();
    void yearOfMoreThanFourDigitsIsRefused_data();
    void yearOfMoreThanFourDigitsIsRefused();
};
