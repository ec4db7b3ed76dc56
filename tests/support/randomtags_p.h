#pragma once

// The parts of the random tags, shared by their sources.

#include "support/randomtags.h"
#include "support/tagbytes.h"

#include <QList>
#include <QStringList>

#include <random>

namespace RandomTags::Detail {

// One stream of draws. The parts of a file draw from streams of their own, so that switching a
// feature off changes as little as possible of the rest of the file.
class Draw
{
public:
    Draw(quint32 seed, quint32 stream)
        : m_engine(seed * 2654435761u + stream * 40503u + 0x9e3779b9u)
    {
    }

    quint32 below(quint32 count) { return count == 0 ? 0 : quint32(m_engine() % count); }
    int between(int low, int high) { return low + int(below(quint32(high - low + 1))); }
    bool chance(int percent) { return int(below(100)) < percent; }
    template <typename List>
    auto pick(const List &list) -> decltype(list.at(0))
    {
        return list.at(qsizetype(below(quint32(list.size()))));
    }
    QByteArray bytes(int count)
    {
        QByteArray result(count, '\0');
        for (char &byte : result)
            byte = char(below(256));
        return result;
    }

private:
    std::mt19937 m_engine;
};

// The features a file may hold and those it holds.
struct Features
{
    quint64 allowed = 0;
    quint64 used = 0;

    bool allows(quint64 feature) const { return (allowed & feature) != 0; }
    bool holds(quint64 feature) const { return (used & feature) != 0; }
    // Drawn first, so that the draw is the same whether the feature is allowed or not.
    bool take(quint64 feature, Draw &draw, int percent)
    {
        const bool drawn = draw.chance(percent);
        if (!drawn || !allows(feature))
            return false;
        used |= feature;
        return true;
    }
};

// The frames of an ID3v2 tag of that version, with their flags; the frames are what the tests'
// own reading must find.
QList<TagBytes::Frame> contentFrames(quint32 seed, Features &features, int version);
// Chapter frames and a table of contents, put among the frames where a writer allows them.
void addChapters(quint32 seed, Features &features, int version, QList<TagBytes::Frame> &frames);
void drawFrameFlags(quint32 seed, Features &features, int version, QList<TagBytes::Frame> &frames);
// The whole tag around the frames, with the tag's own flags drawn.
// v2.4 frames take the unsynchronisation of the tag.
QByteArray id3v2Tag(quint32 seed, Features &features, int version, QList<TagBytes::Frame> &frames);
// A frame as stored in that version.
QByteArray renderedFrame(const TagBytes::Frame &frame, int version);

// APE, Lyrics3 and ID3v1 after the audio.
QByteArray trailer(quint32 seed, Features &features);

} // namespace RandomTags::Detail
