/*
 * Checks a book's tracks before a save. For each of six book-wide tags it gathers the distinct
 * trimmed values, ignoring letter case, and flags every tag with more than one. It also flags
 * repeated track numbers and collects the changed years that no tag can hold. check() gathers all
 * the value lists first, then judges them, and returns a Verdict; nothing is kept between calls.
 */
#include "saving/bookcheck.h"

#include "model/taglib.h"

namespace BookCheck {

QList<AudioFile::AudioFileProperties> bookWideTags()
{
    using Property = AudioFile::AudioFileProperties;
    return {Property::Genre,     Property::Narrator, Property::Album,
            Property::Publisher, Property::Year,     Property::Artist};
}

QStringList distinctValues(const Tracks &tracks, AudioFile::AudioFileProperties property)
{
    QStringList values;
    for (const std::shared_ptr<AudioFile> &track : tracks) {
        // " Fantasy" and "fantasy" count as one value, kept as "Fantasy", the trimmed spelling met
        // first.
        const QString value = track->GetPropertyValue(property).toString().trimmed();
        // Compared as the picklists compare: the spelling met first stands for all.
        if (!values.contains(value, Qt::CaseInsensitive))
            values.append(value);
    }
    return values;
}

QList<qint64> unwritableYears(const Tracks &tracks)
{
    QList<qint64> years;
    for (const std::shared_ptr<AudioFile> &track : tracks) {
        const qint64 year = track->Year;
        // A year the file holds already is written nowhere: it stops no save.
        if (year == track->yearAsRead())
            continue;
        // A changed year of -1 is collected once, however many tracks hold it; a year of 0 passes.
        if ((year < 0 || year > TagLib::kLatestYear) && !years.contains(year))
            years.append(year);
    }
    return years;
}

Verdict check(const Tracks &tracks)
{
    const QList<AudioFile::AudioFileProperties> tags = bookWideTags();
    QList<QStringList> values;
    for (const AudioFile::AudioFileProperties tag : tags)
        values.append(distinctValues(tracks, tag));

    Verdict verdict;
    for (qsizetype i = 0; i < tags.size(); ++i) {
        if (values.at(i).size() >= 2)
            verdict.differingTags.append(tags.at(i));
    }
    // Any repeat brings the distinct count below the track count: the numbers 1, 2, 2 give 2
    // distinct values for 3 tracks.
    verdict.trackNumbersInconsistent =
        distinctValues(tracks, AudioFile::AudioFileProperties::Track).size() != tracks.size();
    verdict.unwritableYears = unwritableYears(tracks);
    return verdict;
}

} // namespace BookCheck
