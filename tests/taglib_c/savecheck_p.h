#pragma once

// The check of one save, shared by its sources.

#include "savecheck.h"
#include "support/tagbytes.h"

namespace SaveCheck {

class Checker
{
public:
    Checker(TagBytes::File before, TagBytes::File after, Change change);

    void compareFiles();
    void compareId3v2();
    void compareApe();
    void compareId3v1();
    void readsBackInTagLib(const ReadBack::FileTags &readBack);
    void writtenTagShowsTheOthers(const ReadBack::FileTags &readBack);

    QStringList faults() const { return m_faults; }

private:
    void fault(const char *kind, const QString &what);
    // The change empties its field.
    bool clears() const;

    bool touches(const TagBytes::Frame &frame) const;
    // The field TagLib reads a frame as ("TIT2", "COMM", "TDRC", ...); empty for other frames.
    QByteArray fieldOf(const TagBytes::Frame &frame) const;
    // The ID3v2 tag before the save held no value of that field, or there was none.
    bool lacked(const QByteArray &field) const;
    // The field of a change's kind, as fieldOf() names it.
    static QByteArray fieldNamed(Change::Kind kind);
    // A frame of a field the tags after the audio hold, which the ID3v2 tag lacked before.
    bool firstTagField(const TagBytes::Frame &frame) const;
    void matchFrames(QList<bool> &matched);
    void readsBackInId3v2();
    void textReadsBack(const QByteArray &name, const QStringList &accepted);
    void numberReadsBack(const QByteArray &name);
    void yearReadsBack();
    void commentReadsBack();
    unsigned int clearedYearAsTagLibReadsIt() const;

    QByteArray apeKey() const;
    void apeReadsBack();
    void compareId3v1Fields();
    void id3v1CommentAndTrack();

    TagBytes::File m_before;
    TagBytes::File m_after;
    Change m_change;
    QStringList m_faults;
};

// The v2.3 name of a frame of any version.
QByteArray nameOf(const QByteArray &id);
// A frame in a line of text: its name, flags and the start of its content.
QString describe(const TagBytes::Frame &frame);
// What ID3v1 holds of a text in a field of that size: its Latin-1 bytes, cut; nothing for a
// text that Latin-1 cannot hold.
QString id3v1Expected(const QString &text, int size);
// The ID3v1 genre byte of a genre name, 255 for others.
int genreByte(const QString &genre);
// The number at the start of a text ("7/30" is 7); 0 without one.
unsigned int leadingNumber(const QString &text);

} // namespace SaveCheck
