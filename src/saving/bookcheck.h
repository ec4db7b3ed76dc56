#pragma once

#include "model/audiofile.h"

#include <QList>
#include <QStringList>

#include <memory>

// The check before a save: the tags that should be one for the whole book, and the track numbers.
namespace BookCheck {

using Tracks = QList<std::shared_ptr<AudioFile>>;

// The book-wide tags in the order in which they are checked and named.
QList<AudioFile::AudioFileProperties> bookWideTags();

// The distinct, trimmed values of one tag over the tracks, in the order first met. Values that
// differ only in letter case are one, spelt as met first.
QStringList distinctValues(const Tracks &tracks, AudioFile::AudioFileProperties property);

// The changed years of the tracks that no tag can hold (below 0, more than four digits), each
// once, in the order first met. A book with one is not saved: the user cannot confirm it. A year
// the file holds already (AudioFile::yearAsRead) is none of them, since a save writes nothing
// for it.
QList<qint64> unwritableYears(const Tracks &tracks);

struct Verdict
{
    // The book-wide tags with more than one value, in the order of bookWideTags().
    QList<AudioFile::AudioFileProperties> differingTags;
    // Two tracks share a number (tracks without one all count as 0).
    bool trackNumbersInconsistent = false;
    // As unwritableYears() finds them.
    QList<qint64> unwritableYears;

    bool passed() const
    {
        return differingTags.isEmpty() && !trackNumbersInconsistent && unwritableYears.isEmpty();
    }
};

// All values are collected before any is judged.
Verdict check(const Tracks &tracks);

} // namespace BookCheck
