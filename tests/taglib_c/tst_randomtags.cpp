// Saves through the binding of files whose tags other programs wrote, drawn from seeds: each
// file is opened through the C API, one field is changed as the tag layer changes it (or none),
// and the save must keep every other frame, item and field and the audio, and the changed field
// must read back from every tag that holds it. A refused save must leave the file as it was and
// say why.
//
// CORVELLA_RANDOMTAGS_CASES and CORVELLA_RANDOMTAGS_SEED give the number of files and the first
// seed (default 2500 from 1); CORVELLA_RANDOMTAGS_KEEP a folder that keeps the files of failing
// cases (default: the test's temporary folder, removed at its end); CORVELLA_RANDOMTAGS_SHRINK a
// number of failing cases to make as small as their fault allows, printed as reproducers;
// CORVELLA_RANDOMTAGS_REPORTED how many failing cases are printed in full (default 25);
// CORVELLA_RANDOMTAGS_FEATURES the names of the features the files may hold (default all).

#include "tst_randomtags.h"

#include "support/handle.h"
#include "support/randomtags.h"
#include "support/readback.h"
#include "support/tagbytes.h"
#include "support/testenvironment.h"
#include "support/testhelpers.h"
#include "taglib_c/tag_c.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

using SaveCheck::Change;
using TestHelpers::readFile;
using TestHelpers::writeBytes;

namespace {

// Number of seeds the sweep runs when CORVELLA_RANDOMTAGS_CASES is unset or not a number; it runs
// seeds first to first + count - 1, so with both defaults seeds 1 to 2500.
constexpr int kDefaultCases = 2500;
// One cap serves two kinds of output in savesKeepWhatOthersWrote: failing cases printed with their
// faults, and refusals that carry no fault.
constexpr int kReportedCases = 25;
// Only the first 40 failing cases have their files kept, however many are reported, because keep()
// is called while fewer than 40 seeds are in the failure list.
constexpr int kKeptCases = 40;
// printReproducer tries the seeds after the failing one, up to seed + 399, for a smaller file that
// shows the same kind of fault.
constexpr quint32 kReproducerSeeds = 400;

// Files of these features alone are as plain as tags get: a save must not refuse them.
constexpr quint64 kPlainFeatures =
    RandomTags::Version22 | RandomTags::Version23 | RandomTags::Version24 | RandomTags::NoId3v2 |
    RandomTags::Padding | RandomTags::Encodings | RandomTags::SeveralValues |
    RandomTags::PlainComments | RandomTags::UserTexts | RandomTags::Popularimeter |
    RandomTags::Pictures | RandomTags::Chapters | RandomTags::Ape2 | RandomTags::ApeHeader |
    RandomTags::Id3v10 | RandomTags::Id3v11;

// toUInt fails on an unset variable (an empty string), on text and on a minus sign, and then the
// fallback is used; "0" parses and is kept, so CORVELLA_RANDOMTAGS_CASES=0 runs no seed at all.
quint32 fromEnvironment(const char *name, quint32 fallback)
{
    bool ok = false;
    const quint32 value = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? value : fallback;
}

// The binding's getters give UTF-8 because initTestCase turns on its Unicode strings, so fromUtf8
// reads them as written; the QString holds its own copy, so the binding may free its string
// afterwards.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Sets the changed field as the tag layer sets it; false when it held that value already, so
// that the binding has nothing to write.
bool apply(const Handle &handle, const Change &change)
{
    // Each branch reads the old value before it sets the new one, so the returned difference is
    // against what the file held, and the setter runs even when nothing differs.
    TagLib_Tag *tag = handle.tag();
    const QByteArray value = change.text.toUtf8();
    // Getter and setter are handed in as function pointers, so the five text fields share one
    // compare-then-set path; the comparison is of decoded text, so another encoding of the same
    // text still counts as no change.
    const auto textField = [&](auto getter, auto setter) {
        const bool differs = text(getter(tag)) != change.text;
        setter(tag, value.constData());
        return differs;
    };
    switch (change.kind) {
    case Change::Title:
        return textField(taglib_tag_title, taglib_tag_set_title);
    case Change::Artist:
        return textField(taglib_tag_artist, taglib_tag_set_artist);
    case Change::Album:
        return textField(taglib_tag_album, taglib_tag_set_album);
    case Change::Comment:
        return textField(taglib_tag_comment, taglib_tag_set_comment);
    case Change::Genre:
        return textField(taglib_tag_genre, taglib_tag_set_genre);
    case Change::Year: {
        // Year and track are compared as numbers, not text, so a stored year that reads back as
        // the same number counts as no change.
        const bool differs = taglib_tag_year(tag) != change.number;
        taglib_tag_set_year(tag, change.number);
        return differs;
    }
    case Change::Track: {
        const bool differs = taglib_tag_track(tag) != change.number;
        taglib_tag_set_track(tag, change.number);
        return differs;
    }
    case Change::Frame: {
        // A frame change goes through the Handle by frame id, not through the tag interface, so
        // fields the tag interface does not reach can be changed too.
        const bool differs = handle.value(change.frameId.constData()) != change.text;
        handle.setValue(change.frameId.constData(), change.text);
        return differs;
    }
    // No setter runs, so the function returns false and saveWithChange then requires the saved
    // file to match the original byte for byte.
    case Change::Nothing:
        break;
    }
    return false;
}

// A result with no faults is a passing case, whether refused or not; after stays empty when the
// file could not be written or opened, and message stays empty when it could not be opened.
struct Outcome
{
    bool refused = false;
    QString message; // the binding's last message
    QStringList faults;
    QByteArray after;
};

// Writes the file, saves it with the change and judges the result.
Outcome saveWithChange(const QString &path, const QByteArray &before, const Change &change)
{
    // Every case starts by writing its own bytes to the shared path, so nothing left by the
    // previous case's save is ever judged.
    Outcome outcome;
    if (!writeBytes(path, before)) {
        outcome.faults.append(QStringLiteral("test: cannot write ") + path);
        return outcome;
    }
    bool changes = false;
    bool saved = false;
    {
        // The inner scope ends the Handle's life before the file is read back, so the bytes judged
        // are those on disk once the handle is gone.
        Handle handle(path);
        if (!handle.valid()) {
            outcome.faults.append(QStringLiteral("unreadable: the binding cannot open it: ") +
                                  text(taglib_last_message()));
            return outcome;
        }
        handle.writeBackAsRead();
        changes = apply(handle, change);
        saved = handle.save();
        // The message is taken right after the save, before any other binding call could replace
        // it; an empty message on a refusal is itself a fault.
        outcome.message = text(taglib_last_message());
    }
    outcome.after = readFile(path);
    // A refused save is judged on two things only, an unchanged file and a given reason, and the
    // two faults add up when both are missing; no content check runs, since nothing was written.
    if (!saved) {
        outcome.refused = true;
        if (outcome.after != before)
            outcome.faults.append(QStringLiteral("refusal: the refused save changed the file"));
        if (outcome.message.isEmpty())
            outcome.faults.append(QStringLiteral("refusal: no reason given"));
        return outcome;
    }
    // When the change set a value the file already held, any byte difference is a fault, and only
    // then does the full check run with an empty change, to name what differs.
    if (!changes) {
        if (outcome.after != before) {
            outcome.faults.append(
                QStringLiteral("untouched: a save of no change changed the file"));
            outcome.faults += SaveCheck::faults(before, outcome.after, {}, ReadBack::read(path));
        }
        return outcome;
    }
    // With a real change the check compares old and new bytes and reads the saved file back, so
    // both lost or altered content and a stale or missing new value are caught.
    outcome.faults = SaveCheck::faults(before, outcome.after, change, ReadBack::read(path));
    return outcome;
}

// Returns on the first fault of the given kind and is false for a result without faults.
bool hasKind(const Outcome &outcome, const QString &kind)
{
    for (const QString &fault : outcome.faults) {
        if (SaveCheck::kindOf(fault) == kind)
            return true;
    }
    return false;
}

// The byte count of the tags is the file size less the audio, so it covers the ID3v2 tag and any
// tags after the audio: a 5000-byte file with 4200 bytes of audio shows "800 bytes of tags".
QString caseLine(const RandomTags::Case &drawn, const Change &change)
{
    const TagBytes::File file = TagBytes::parse(drawn.bytes);
    return QStringLiteral("seed %1 [%2], %3 bytes of tags, change %4")
        .arg(drawn.seed)
        .arg(RandomTags::names(drawn.features))
        .arg(drawn.bytes.size() - file.audio.size())
        .arg(change.describe());
}

// Counts of files, refusals and failures by feature, change and kind of fault.
struct Tally
{
    QMap<QString, QList<int>> byFeature; // files, refused, failing
    QMap<QString, QList<int>> byChange;
    QMap<QString, int> byFault;
    // Refusals are grouped by reason after the reason has been made independent of path and frame,
    // so one cause shows as one line however many seeds hit it.
    QMap<QString, QStringList> refusals; // seeds by reason

    void addRefusal(quint32 seed, const QString &message, const QString &path)
    {
        QString reason = message;
        // The path is replaced, quotes included, so reasons from different folders group together.
        reason.replace(QStringLiteral("'") + path + QStringLiteral("'"), QStringLiteral("'…'"));
        // Where the reading stops depends on the frames in front.
        reason.replace(QRegularExpression(QStringLiteral("damaged frame [^;]*;")),
                       QStringLiteral("damaged frame …;"));
        // The reason is listed however many seeds share it, but only its first 12 seeds are kept.
        QStringList &seeds = refusals[reason];
        if (seeds.size() < 12)
            seeds.append(QString::number(seed));
    }

    // A file counts once under every feature it holds, so the feature rows add up to more than the
    // number of files; for example a file with bits 0 and 3 adds one to each of those two rows.
    void add(quint64 features, const Change &change, const Outcome &outcome)
    {
        // Each row is created as three zeros on first use; one case can count as both refused and
        // failing, since a refused plain file carries a fault.
        const auto count = [&](QList<int> &counts) {
            if (counts.isEmpty())
                counts = {0, 0, 0};
            ++counts[0];
            counts[1] += outcome.refused ? 1 : 0;
            counts[2] += outcome.faults.isEmpty() ? 0 : 1;
        };
        for (int i = 0; i < RandomTags::kFeatureCount; ++i) {
            if (features & (1ull << i))
                count(byFeature[RandomTags::names(1ull << i)]);
        }
        // The change row is the first word of describe(), so changes of one kind with different
        // values share a row.
        count(byChange[change.describe().section(QLatin1Char(' '), 0, 0)]);
        QStringList kinds;
        for (const QString &fault : outcome.faults)
            kinds.append(SaveCheck::kindOf(fault));
        // Duplicates are dropped so that byFault counts cases, not faults: a case with three lost
        // frames adds one to "lost".
        kinds.removeDuplicates();
        for (const QString &kind : kinds)
            ++byFault[kind];
    }

    // QMap iterates in key order, so the rows print sorted by name.
    void print() const
    {
        const auto table = [](const char *title, const QMap<QString, QList<int>> &rows) {
            qInfo("%s: files / refused / failing", title);
            for (auto row = rows.begin(); row != rows.end(); ++row)
                qInfo("  %-20s %5d %5d %5d", qPrintable(row.key()), row.value()[0], row.value()[1],
                      row.value()[2]);
        };
        table("by feature", byFeature);
        table("by change", byChange);
        for (auto row = byFault.begin(); row != byFault.end(); ++row)
            qInfo("cases with %s faults: %d", qPrintable(row.key()), row.value());
        for (auto row = refusals.begin(); row != refusals.end(); ++row)
            qInfo("refused: %s (seeds %s)", qPrintable(row.key()),
                  qPrintable(row.value().join(QLatin1Char(' '))));
    }
};

// An unset or empty variable allows every feature; otherwise the named features form the mask that
// generate() may draw from.
quint64 allowedFeatures()
{
    const QString named = qEnvironmentVariable("CORVELLA_RANDOMTAGS_FEATURES");
    return named.isEmpty() ? RandomTags::kAllFeatures : RandomTags::featuresNamed(named);
}

// A sweep over seeds, as the environment sets it, and what it found.
struct Sweep
{
    // Each field is read from the environment when a Sweep is built, so the settings are fixed for
    // the whole run.
    quint32 first = fromEnvironment("CORVELLA_RANDOMTAGS_SEED", 1);
    quint32 count = fromEnvironment("CORVELLA_RANDOMTAGS_CASES", kDefaultCases);
    int toShrink = int(fromEnvironment("CORVELLA_RANDOMTAGS_SHRINK", 0));
    int reported = int(fromEnvironment("CORVELLA_RANDOMTAGS_REPORTED", kReportedCases));
    quint64 allowed = allowedFeatures();
    Tally tally;
    QStringList failures;
    // Holds fault kind plus feature names, so each such shape is reduced once, and at most
    // toShrink shapes are reduced in all.
    QSet<QString> shrunk;
    // Counts only refusals without faults, which are printed up to the reported cap; refusals with
    // faults go through the failure report.
    int refusals = 0;
};

// The save of a drawn file; a file of plain features must not be refused.
Outcome outcomeOf(const QString &path, const RandomTags::Case &drawn, const Change &change)
{
    // A non-empty problem means the generator could not make the file it was asked for, so the
    // case fails without a save.
    if (!drawn.problem.isEmpty()) {
        Outcome outcome;
        outcome.faults.append(QStringLiteral("test: the file came out otherwise: ") +
                              drawn.problem);
        return outcome;
    }
    Outcome outcome = saveWithChange(path, drawn.bytes, change);
    // The mask is zero only when every feature of the file lies in kPlainFeatures; one feature
    // outside that set is enough for a refusal to be tallied instead of failing.
    if (outcome.refused && (drawn.features & ~kPlainFeatures) == 0)
        outcome.faults.append(QStringLiteral("refusal: a plain file: ") + outcome.message);
    return outcome;
}

} // namespace

QString TestRandomTags::path() const
{
    // One path serves every case of a test function and is rewritten before each save; its name
    // gives the binding a path with a space and a non-ASCII dash.
    return m_dir->path() + QStringLiteral("/Kapitel – 03.mp3");
}

void TestRandomTags::keep(quint32 seed, const QByteArray &before, const QByteArray &after) const
{
    // Without the variable the files go inside the temporary folder, which cleanup() removes, so
    // they last only until the test function ends.
    QString folder = qEnvironmentVariable("CORVELLA_RANDOMTAGS_KEEP");
    if (folder.isEmpty())
        folder = m_dir->path() + QStringLiteral("/failing");
    QDir().mkpath(folder);
    // A seed that fails more than once in one folder overwrites its earlier pair of files.
    const QString name = folder + QStringLiteral("/seed-%1").arg(seed);
    if (!writeBytes(name + QStringLiteral("-before.mp3"), before) ||
        !writeBytes(name + QStringLiteral("-after.mp3"), after))
        qWarning("cannot keep the files of seed %u in %s", seed, qPrintable(folder));
}

void TestRandomTags::printReproducer(const RandomTags::Case &failing, const Change &change,
                                     const QString &kind) const
{
    const quint32 seed = failing.seed;
    // Features are dropped one at a time in bit order and each drop is kept if the smaller file
    // still shows the kind with the original change: from bits {1, 4, 7}, if dropping 1 keeps the
    // fault, dropping 4 loses it and dropping 7 keeps it, the mask ends as {4}.
    quint64 mask = failing.features;
    for (int i = 0; i < RandomTags::kFeatureCount; ++i) {
        const quint64 feature = 1ull << i;
        if (!(mask & feature))
            continue;
        const RandomTags::Case smaller = RandomTags::generate(seed, mask & ~feature);
        // The mask taken is the one the generator reports, not the one asked for, so later bits
        // are tested against the features the file really has.
        if (smaller.problem.isEmpty() &&
            hasKind(saveWithChange(path(), smaller.bytes, change), kind))
            mask = smaller.features;
    }
    RandomTags::Case best = RandomTags::generate(seed, mask);
    Change bestChange = change;
    Outcome shown = saveWithChange(path(), best.bytes, change);
    // Other seeds with their own changes, so that seed and features make the case again.
    for (quint32 other = seed + 1; other < seed + kReproducerSeeds; ++other) {
        const RandomTags::Case candidate = RandomTags::generate(other, mask);
        // A candidate must have exactly the reduced features and fewer bytes than the current
        // best; as the best only shrinks, each one taken is smaller than the one before.
        if (candidate.features != mask || candidate.bytes.size() >= best.bytes.size())
            continue;
        // The change is drawn from the candidate's own seed, as the sweep would draw it, so that
        // seed and feature names alone give the case again.
        const Change otherChange = SaveCheck::drawChange(other);
        const Outcome outcome = saveWithChange(path(), candidate.bytes, otherChange);
        if (hasKind(outcome, kind)) {
            best = candidate;
            bestChange = otherChange;
            shown = outcome;
        }
    }
    const TagBytes::File file = TagBytes::parse(best.bytes);
    // Takes the file as ID3v2 tag, then audio, then trailer, so the bytes after the audio are what
    // remains of the size; only the tag and the trailer are printed in hex, not the audio.
    const qsizetype trailer = best.bytes.size() - file.id3v2.size - file.audio.size();
    qInfo("reproducer of %s: %s\n  %s\n  ID3v2: %s\n  after the audio: %s", qPrintable(kind),
          qPrintable(caseLine(best, bestChange)),
          qPrintable(shown.faults.join(QStringLiteral("\n  "))),
          best.bytes.left(file.id3v2.size).toHex().constData(),
          best.bytes.right(trailer).toHex().constData());
}

void TestRandomTags::initTestCase()
{
    // Makes the binding's getters and setters use UTF-8, which text() and apply() rely on.
    taglib_set_strings_unicode(1);
}

void TestRandomTags::init()
{
    // Each test function gets a fresh folder, so kept files and the shared path never carry over
    // from an earlier one.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestRandomTags::cleanup()
{
    // Frees the strings the binding returned during the function; every one was copied into a
    // QString first, and the folder goes after that, kept files included.
    taglib_tag_free_strings();
    m_dir.reset();
}

// Thousands of files, each with one change: no loss, no alteration, no stale value, and a
// refusal only with a reason and an untouched file. A file of plain features is never refused,
// so that refusing everything cannot pass.
void TestRandomTags::savesKeepWhatOthersWrote()
{
    Sweep sweep;
    const auto reportFailure = [&](const RandomTags::Case &drawn, const Change &change,
                                   const Outcome &outcome) {
        // Both caps are checked before the seed is appended, so exactly the first reported
        // failures are printed.
        if (sweep.failures.size() < sweep.reported)
            qInfo("%s\n  %s", qPrintable(caseLine(drawn, change)),
                  qPrintable(outcome.faults.join(QStringLiteral("\n  "))));
        if (sweep.failures.size() < kKeptCases)
            keep(drawn.seed, drawn.bytes, outcome.after);
        // Only the first fault names the kind used for reduction, even when a case has faults of
        // several kinds.
        const QString kind = SaveCheck::kindOf(outcome.faults.first());
        const QString shape = kind + RandomTags::names(drawn.features);
        if (sweep.toShrink > 0 && !sweep.shrunk.contains(shape)) {
            sweep.shrunk.insert(shape);
            --sweep.toShrink;
            printReproducer(drawn, change, kind);
        }
        sweep.failures.append(QString::number(drawn.seed));
    };
    for (quint32 seed = sweep.first; seed < sweep.first + sweep.count; ++seed) {
        // The file and the change both come from the seed alone, so a seed, with the same allowed
        // features, makes the same case again.
        const RandomTags::Case drawn = RandomTags::generate(seed, sweep.allowed);
        const Change change = SaveCheck::drawChange(seed);
        const Outcome outcome = outcomeOf(path(), drawn, change);
        sweep.tally.add(drawn.features, change, outcome);
        if (outcome.refused)
            sweep.tally.addRefusal(seed, outcome.message, path());
        // Because of the short-circuit, the counter rises only for refusals without faults.
        if (outcome.refused && outcome.faults.isEmpty() && ++sweep.refusals <= sweep.reported)
            qInfo("%s\n  (refused: %s)", qPrintable(caseLine(drawn, change)),
                  qPrintable(outcome.message));
        if (!outcome.faults.isEmpty())
            reportFailure(drawn, change, outcome);
    }
    sweep.tally.print();
    const QString kept = qEnvironmentVariable("CORVELLA_RANDOMTAGS_KEEP");
    // The check comes after the tally is printed, so the summary is shown even when the sweep
    // fails; it lists at most the first 40 failing seeds.
    QVERIFY2(
        sweep.failures.isEmpty(),
        qPrintable(QStringLiteral("%1 of %2 saves failed, seeds %3; the first files in %4")
                       .arg(sweep.failures.size())
                       .arg(sweep.count)
                       .arg(sweep.failures.mid(0, 40).join(QLatin1Char(' ')),
                            kept.isEmpty() ? m_dir->path() + QStringLiteral("/failing") : kept)));
}

// Each row pins a seed and an exact list of feature names, and classes() checks that the generator
// still yields those names, so a changed generator shows as a mismatch instead of silently testing
// another file.
void TestRandomTags::classes_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<QString>("features");

    const auto row = [](const char *name, quint32 seed, const char *features) {
        QTest::newRow(name) << seed << QString::fromLatin1(features);
    };
    row("v2.3 extended header", 654, "v2.3 extended");
    row("v2.3 extended header with a CRC", 1330, "v2.3 extended crc");
    row("v2.4 extended header, no padding", 654, "v2.4 extended");
    row("v2.4 footer", 785, "v2.4 footer");
    row("v2.4 footer, untouched", 986, "v2.4 footer");
    row("v2.4 unsynchronised, read-only frames", 451, "v2.4 unsync read-only");
    row("v2.4 unsynchronised, user text of no description", 600, "v2.4 unsync txxx");
    row("v2.4 unsynchronised, encrypted frame", 909, "v2.4 unsync encryption");
    row("v2.4 encrypted frame with a length indicator", 411, "v2.4 encryption");
    row("v2.4 encrypted frame with a length indicator, untouched", 997, "v2.4 encryption");
    row("v2.4 encrypted frames of one kind", 2155, "v2.4 encryption plain-comments unknown-frames");
    row("v2.4 unsynchronised, popularimeter", 302, "v2.4 unsync popm");
    row("v2.4 unsynchronised, described comment", 825, "v2.4 unsync described-comments");
    row("v2.3 changed frame of tag alter preservation", 1016, "v2.3 preservation");
    row("v2.4 changed frame of tag alter preservation", 959, "v2.4 preservation");
    row("v2.3 grouped frame", 553, "v2.3 grouping");
    row("v2.4 grouped frame", 600, "v2.4 grouping");
    row("v2.3 frame twice", 529, "v2.3 duplicates");
    row("v2.4 frame twice", 728, "v2.4 duplicates");
    row("v2.2 frame twice", 1790, "v2.2 duplicates popm unknown-frames");
    row("v2.3 year twice", 982, "v2.3 duplicates plain-comments popm pictures");
    row("v2.4 track twice", 1513, "v2.4 duplicates popm dates");
    row("v2.2 comment twice", 351, "v2.2 duplicates plain-comments txxx");
    row("v2.3 comment twice", 197, "v2.3 duplicates plain-comments described-comments pictures");
    row("v2.2 described comment without text", 998, "v2.2 described-comments");
    row("v2.3 described comment without text", 998, "v2.3 described-comments");
    row("v2.4 described comment without text", 841, "v2.4 described-comments");
    row("v2.3 described comment without text before the comment", 474,
        "v2.3 plain-comments described-comments");
    row("v2.4 described comment without text before the comment", 1333,
        "v2.4 plain-comments described-comments");
    row("v2.3 grouped described comment before the comment", 868,
        "v2.3 grouping plain-comments described-comments");
    row("APEv2 empty item", 594, "no-id3v2 ape2 ape-empty-items");
    row("APEv1 empty item", 13, "no-id3v2 ape1 ape-empty-items");
    row("APE tag of 131 bytes", 4, "no-id3v2 ape2 ape-header ape-131");
    row("v2.2 tag of padding only", 46, "v2.2 padding-only");
    row("v2.3 tag of padding only", 46, "v2.3 padding-only");
    row("v2.4 tag of padding only", 913, "v2.4 padding-only");
    row("v2.2 recording dates, year cleared", 1497, "v2.2 dates");
    row("v2.2 recording dates, year changed", 338, "v2.2 dates");
    row("v2.4 plain frame sizes", 231, "v2.4 plain-sizes pictures");
    row("v2.4 unsynchronised, chapter frames", 132, "v2.4 unsync chapters");
    row("v2.4 unsynchronised, chapter frames, untouched", 1712, "v2.4 unsync chapters");
    row("v2.4 unsynchronised, chapter frames among pictures and texts of every encoding", 331,
        "v2.4 unsync encodings pictures chapters");
    row("v2.4 chapter frames unsynchronised alone", 132, "v2.4 frame-unsync chapters");
    row("v2.3 unsynchronised, chapter frames", 132, "v2.3 unsync chapters");
    // Tags without the fields the tags after the audio hold, which a save writes.
    row("v2.3 tag of padding only beside ID3v1", 221, "v2.3 padding-only id3v1.1");
    row("v2.4 tag of padding only beside APE", 86, "v2.4 padding-only ape2");
    row("v2.2 tag of padding only beside APE and ID3v1", 1047, "v2.2 padding-only ape2 id3v1.1");
    row("v2.4 tag of padding only beside APE and ID3v1", 686, "v2.4 padding-only ape2 id3v1.1");
    row("v2.3 tag lacking fields of ID3v1, year changed", 2, "v2.3 id3v1.1");
    row("v2.3 tag lacking fields of ID3v1, track changed", 9, "v2.3 id3v1.1");
    row("v2.4 tag lacking fields of APE", 18, "v2.4 ape2 ape-header");
    row("v2.4 tag lacking fields of APE and ID3v1", 23, "v2.4 ape2 id3v1.1");
}

void TestRandomTags::classes()
{
    QFETCH(quint32, seed);
    QFETCH(QString, features);
    // Names go to a mask and back and must match the row's text exactly, so each row lists its
    // features in the order names() prints them.
    const RandomTags::Case drawn = RandomTags::generate(seed, RandomTags::featuresNamed(features));
    QVERIFY2(drawn.problem.isEmpty(), qPrintable(drawn.problem));
    QCOMPARE(RandomTags::names(drawn.features), features);
    const Change change = SaveCheck::drawChange(seed);
    const Outcome outcome = saveWithChange(path(), drawn.bytes, change);
    const QString line = caseLine(drawn, change);
    // Refused cases are kept too, since here any refusal fails the row.
    if (outcome.refused || !outcome.faults.isEmpty())
        keep(seed, drawn.bytes, outcome.after);
    // Every row must save without a refusal, plain features or not, which asks more than the sweep
    // does.
    QVERIFY2(!outcome.refused, qPrintable(line + QStringLiteral(": refused: ") + outcome.message));
    QVERIFY2(outcome.faults.isEmpty(), qPrintable(line + QStringLiteral("\n  ") +
                                                  outcome.faults.join(QStringLiteral("\n  "))));
}

CORVELLA_TEST_CORE_MAIN(TestRandomTags)
