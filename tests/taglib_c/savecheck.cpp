/*
 * Draws one random change per seed and judges a save of it. faults() parses the bytes before and
 * after the save, then runs a Checker through its comparisons in a fixed order: the file as a
 * whole, then ID3v2, APE and ID3v1, then TagLib's reading and the written tag against the other
 * tags. Each step appends "kind: what" lines to one shared list, which is returned at the end.
 * Change::describe() names the change inside those lines.
 */
#include "savecheck.h"

#include "savecheck_p.h"

#include <random>

namespace SaveCheck {

namespace {

// The last, empty entry lets a drawn change clear its field; one entry is longer than ID3v1's 30
// bytes, and several are not Latin-1.
const QStringList kTexts = {
    QStringLiteral("Neuer Titel"),
    QStringLiteral("Kapitel 12 – Ende"),
    QStringLiteral("Ülkü Öztürk"),
    QStringLiteral("Ёлка"),
    QStringLiteral("東京の夜"),
    QStringLiteral("🎧 Hörspiel"),
    QStringLiteral("Ein Titel, der weit länger ist als die dreißig Bytes von ID3v1"),
    QString(),
};
// "Blues" and "Speech" have ID3v1 genre bytes, the other names do not, and the empty name clears
// the genre.
const QStringList kGenres = {QStringLiteral("Speech"),           QStringLiteral("Blues"),
                             QStringLiteral("Hörspiel"),         QStringLiteral("Аудиокнига"),
                             QStringLiteral("Krimi & Thriller"), QString()};
const QList<QByteArray> kFrames = {"TPE3", "TPUB", "TIT3", "TMED", "TPE2", "TCOM"};

} // namespace

QString Change::describe() const
{
    // Indexed by Kind, so the order must follow the enum from Nothing to Frame.
    static const char *const names[] = {"nothing", "title", "artist", "album", "comment",
                                        "genre",   "year",  "track",  "frame"};
    QString field = QString::fromLatin1(names[kind]);
    if (kind == Frame)
        field = QString::fromLatin1(frameId);
    if (kind == Nothing)
        return field;
    if (kind == Year || kind == Track)
        return field + QStringLiteral(" = %1").arg(number);
    return field + QStringLiteral(" = \"%1\"").arg(text);
}

Change drawChange(quint32 seed)
{
    // The product wraps modulo 2^32 in quint32, so every seed gives a valid engine seed.
    std::mt19937 engine(seed * 2246822519u + 0x85ebca6bu);
    // Returns a value in 0..count-1, so count must not be zero.
    const auto below = [&engine](quint32 count) { return quint32(engine() % count); };
    // Title, Comment and Frame appear twice, so each is drawn in 2 of 12 cases and the other kinds
    // in 1.
    static const Change::Kind kinds[] = {Change::Nothing, Change::Title, Change::Title,
                                         Change::Artist,  Change::Album, Change::Comment,
                                         Change::Comment, Change::Genre, Change::Year,
                                         Change::Track,   Change::Frame, Change::Frame};
    Change change;
    change.kind = kinds[below(std::size(kinds))];
    change.frameId = kFrames.at(below(quint32(kFrames.size())));
    change.text =
        (change.kind == Change::Genre ? kGenres : kTexts)
            .at(below(quint32(change.kind == Change::Genre ? kGenres.size() : kTexts.size())));
    // For a Year, draws 0–9 clear it, 10–79 give 2020+draw%10 (47 gives 2027), and 80–99 give
    // 1850+draw%30 (85 gives 1875).
    const quint32 numberDraw = below(100);
    if (change.kind == Change::Year)
        change.number = numberDraw < 10   ? 0
                        : numberDraw < 80 ? 2020 + numberDraw % 10
                                          : 1850 + numberDraw % 30;
    if (change.kind == Change::Track)
        change.number = numberDraw < 10 ? 0 : numberDraw < 92 ? 41 + below(215) : 256 + below(700);
    return change;
}

QString kindOf(const QString &fault)
{
    // "lost: the ID3v1 tag" gives "lost".
    return fault.section(QLatin1Char(':'), 0, 0);
}

QStringList faults(const QByteArray &before, const QByteArray &after, const Change &change,
                   const ReadBack::FileTags &readBack)
{
    // Each comparison adds to the same fault list, and the order of the calls sets the order of
    // the lines.
    Checker checker(TagBytes::parse(before), TagBytes::parse(after), change);
    checker.compareFiles();
    checker.compareId3v2();
    checker.compareApe();
    checker.compareId3v1();
    checker.readsBackInTagLib(readBack);
    checker.writtenTagShowsTheOthers(readBack);
    return checker.faults();
}

Checker::Checker(TagBytes::File before, TagBytes::File after, Change change)
    : m_before(std::move(before))
    , m_after(std::move(after))
    , m_change(std::move(change))
{
}

void Checker::fault(const char *kind, const QString &what)
{
    m_faults.append(QString::fromLatin1(kind) + QStringLiteral(": ") + what);
}

bool Checker::clears() const
{
    if (m_change.kind == Change::Year || m_change.kind == Change::Track)
        return m_change.number == 0;
    return m_change.text.isEmpty();
}

void Checker::compareFiles()
{
    if (!m_after.id3v2.problem.isEmpty())
        fault("invalid", QStringLiteral("the saved ID3v2 tag: ") + m_after.id3v2.problem);
    if (!m_after.ape.problem.isEmpty())
        fault("invalid", QStringLiteral("the saved APE tag: ") + m_after.ape.problem);
    // Any audio byte that differs counts as a fault, even when the sizes are equal.
    if (m_after.audio != m_before.audio)
        fault("audio", QStringLiteral("%1 audio bytes became %2 others")
                           .arg(m_before.audio.size())
                           .arg(m_after.audio.size()));
    if (m_after.lyrics3 != m_before.lyrics3)
        fault("lost", QStringLiteral("the Lyrics3 tag"));
}

} // namespace SaveCheck
