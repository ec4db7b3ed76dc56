/*
 * Draws test MP3 files from a seed. generate picks an ID3v2 version, then content frames,
 * chapters, frame flags and, for v2.4, plain sizes, and builds the tag. It appends an Mp3Synth
 * stream and a trailer, then parses the result with TagBytes to compare it with what was drawn. A
 * Features value carries the allowed bits and collects the used ones as each step draws, and only
 * the used ones end up in the case. When the parse disagrees and plain sizes were used, the tag is
 * rebuilt with synchsafe sizes and checked again.
 */
#include "support/randomtags.h"

#include "support/mp3synth.h"
#include "support/randomtags_p.h"

#include <QStringList>

namespace RandomTags {

namespace {

using namespace Detail;

// Entry i names the feature of bit 1 << i, so the order must follow the Feature enum; names and
// featuresNamed both index it that way.
const char *const kNames[kFeatureCount] = {"v2.2",
                                           "v2.3",
                                           "v2.4",
                                           "no-id3v2",
                                           "unsync",
                                           "extended",
                                           "crc",
                                           "restrictions",
                                           "update",
                                           "footer",
                                           "experimental",
                                           "padding",
                                           "padding-only",
                                           "preservation",
                                           "read-only",
                                           "grouping",
                                           "compression",
                                           "encryption",
                                           "frame-unsync",
                                           "data-length",
                                           "plain-sizes",
                                           "encodings",
                                           "several-values",
                                           "duplicates",
                                           "plain-comments",
                                           "described-comments",
                                           "txxx",
                                           "popm",
                                           "pictures",
                                           "unknown-frames",
                                           "dates",
                                           "dropped-frames",
                                           "ape2",
                                           "ape-header",
                                           "ape1",
                                           "ape-empty-items",
                                           "ape-131",
                                           "id3v1.0",
                                           "id3v1.1",
                                           "lyrics3",
                                           "chapters"};

// Only MPEG-1 sample rates and MPEG-1 bit rates are drawn, with 6 to 24 frames, and each option
// takes its draw in a fixed order.
QByteArray audio(quint32 seed)
{
    Draw draw(seed, 6);
    static const QList<int> bitRates = {32, 64, 96, 128, 160, 192, 256, 320};
    Mp3Synth::Options options;
    options.sampleRateHz = draw.pick(QList<int>{32000, 44100, 48000});
    options.bitRateKbps = draw.pick(bitRates);
    options.stereo = draw.chance(70);
    options.frameCount = draw.between(6, 24);
    options.xingHeader = draw.chance(30);
    options.strayHeaders = draw.chance(20);
    return Mp3Synth::mpegStream(options);
}

// Frames of 128 bytes and more, whose plain and synchsafe sizes differ, get plain sizes.
void drawPlainSizes(quint32 seed, Features &features, QList<TagBytes::Frame> &frames)
{
    Draw draw(seed, 5);
    if (!features.take(PlainSizes, draw, 25))
        return;
    bool any = false;
    for (TagBytes::Frame &frame : frames) {
        // One draw is taken for every frame before the size test, whichever frames qualify.
        const bool drawn = draw.chance(60);
        // The 10 bytes are the v2.4 frame header, so this is the body size. From 128 on, a plain
        // size differs from a synchsafe one: 128 is 00 00 00 80 plain but 00 00 01 00 synchsafe.
        // The first frame that qualifies is taken even when not drawn, so a taken feature marks at
        // least one frame.
        if (renderedFrame(frame, 4).size() - 10 >= 128 && (drawn || !any)) {
            frame.plainSize = true;
            any = true;
        }
    }
    // No frame is large enough, so the feature is not recorded as used.
    if (!any)
        features.used &= ~PlainSizes;
}

// The frames must agree in count, then one by one in order on identifier, flags, data and plain
// size. The first disagreement is named, and equal lists give an empty string.
QString differences(const QList<TagBytes::Frame> &read, const QList<TagBytes::Frame> &drawn)
{
    if (read.size() != drawn.size())
        return QStringLiteral("%1 frames read of %2").arg(read.size()).arg(drawn.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        const TagBytes::Frame &a = read[i];
        const TagBytes::Frame &b = drawn[i];
        if (a.id != b.id || !(a.flags == b.flags) || a.data != b.data || a.plainSize != b.plainSize)
            return QStringLiteral("frame %1 (%2) read otherwise").arg(i).arg(QString(b.id));
    }
    return {};
}

// Every chapter frame holds whole frames, a title at least; a table of contents may hold none.
QString chapterProblem(const QList<TagBytes::Frame> &frames, int version)
{
    for (const TagBytes::Frame &frame : frames) {
        if (frame.id != "CHAP" && frame.id != "CTOC")
            continue;
        const TagBytes::Id3v2 embedded = TagBytes::embeddedFrames(frame, version);
        if (!embedded.problem.isEmpty())
            return QString::fromLatin1(frame.id) + QStringLiteral(": ") + embedded.problem;
        if (frame.id == "CHAP" && embedded.frames.isEmpty())
            return QStringLiteral("CHAP: no frames in it");
    }
    return {};
}

// What the tests' own reading finds in the file, against what was drawn.
QString problemOf(const QByteArray &bytes, int version, const QList<TagBytes::Frame> &frames,
                  const QByteArray &stream, const Features &features)
{
    const TagBytes::File file = TagBytes::parse(bytes);
    // Version 0 stands for no tag, so presence must match as well. The checks run in order, and
    // only the first failure is reported.
    if (file.id3v2.present != (version != 0) || file.id3v2.version != version)
        return QStringLiteral("ID3v2 tag read as version %1").arg(file.id3v2.version);
    if (!file.id3v2.problem.isEmpty())
        return QStringLiteral("ID3v2: ") + file.id3v2.problem;
    if (const QString frameProblem = differences(file.id3v2.frames, frames);
        !frameProblem.isEmpty())
        return frameProblem;
    if (const QString chapters = chapterProblem(file.id3v2.frames, version); !chapters.isEmpty())
        return chapters;
    // The audio between the tags must come back byte for byte, so a tag read too long or too short
    // shows up here.
    if (file.audio != stream)
        return QStringLiteral("the audio is read otherwise");
    if (file.ape.present != features.holds(Ape1 | Ape2) || !file.ape.problem.isEmpty())
        return QStringLiteral("APE: ") + file.ape.problem;
    if (file.id3v1.present != features.holds(Id3v10 | Id3v11))
        return QStringLiteral("ID3v1 read otherwise");
    // A Lyrics3 block is expected exactly when its feature is held; an empty read counts as none.
    if (file.lyrics3.isEmpty() == features.holds(Lyrics3))
        return QStringLiteral("Lyrics3 read otherwise");
    return {};
}

int drawnVersion(quint32 seed, Features &features)
{
    Draw draw(seed, 0);
    QList<int> versions;
    for (int version = 2; version <= 4; ++version) {
        // Version22, Version23 and Version24 are consecutive bits, so version v is bit v - 2.
        if (features.allows(Version22 << (version - 2)))
            versions.append(version);
    }
    // The version index and the NoId3v2 choice are both drawn before either result is looked at,
    // so the draws keep their order whatever is allowed.
    const quint32 drawn = draw.below(3);
    const bool none = features.take(NoId3v2, draw, 8);
    if (versions.isEmpty()) {
        // With no version allowed there is no tag, and NoId3v2 is recorded only if it was allowed.
        features.used |= features.allowed & NoId3v2;
        return 0;
    }
    if (none)
        return 0;
    // The draw below 3 is folded onto the allowed versions. With v2.3 and v2.4 allowed, a draw of
    // 2 gives index 0, which is v2.3.
    const int version = versions.at(qsizetype(drawn) % versions.size());
    features.used |= Version22 << (version - 2);
    return version;
}

} // namespace

QString names(quint64 features)
{
    QStringList list;
    // Bits are listed from the lowest, so the names come in enum order, joined by spaces. Bits at
    // kFeatureCount and above are ignored.
    for (int i = 0; i < kFeatureCount; ++i) {
        if (features & (1ull << i))
            list.append(QString::fromLatin1(kNames[i]));
    }
    return list.join(QLatin1Char(' '));
}

quint64 featuresNamed(const QString &names)
{
    quint64 features = 0;
    // Empty parts from repeated spaces are skipped, unknown names add nothing and repeats change
    // nothing. featuresNamed(names(f)) therefore gives f back for bits below kFeatureCount.
    for (const QString &name : names.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        for (int i = 0; i < kFeatureCount; ++i) {
            if (name == QLatin1String(kNames[i]))
                features |= 1ull << i;
        }
    }
    return features;
}

Case generate(quint32 seed, quint64 allowed)
{
    Case result;
    result.seed = seed;
    // Nothing is used yet; each drawing step adds the features it puts into the file.
    Features features{allowed, 0};
    result.version = drawnVersion(seed, features);
    QList<TagBytes::Frame> frames;
    QByteArray tag;
    // Without a tag no frames are drawn and the tag bytes stay empty, so the file is audio and
    // trailer alone.
    if (result.version != 0) {
        frames = contentFrames(seed, features, result.version);
        addChapters(seed, features, result.version, frames);
        drawFrameFlags(seed, features, result.version, frames);
        if (result.version == 4)
            drawPlainSizes(seed, features, frames);
        tag = id3v2Tag(seed, features, result.version, frames);
    }
    // The audio and the trailer are drawn whatever the version, after the tag's steps.
    const QByteArray stream = audio(seed);
    const QByteArray trailerBytes = trailer(seed, features);
    result.bytes = tag + stream + trailerBytes;
    result.problem = problemOf(result.bytes, result.version, frames, stream, features);
    // A plain size that the reading cannot tell from a synchsafe one is written synchsafe.
    if (!result.problem.isEmpty() && features.holds(PlainSizes)) {
        for (TagBytes::Frame &frame : frames)
            frame.plainSize = false;
        features.used &= ~PlainSizes;
        // Only the sizes change: the seed and the frames are otherwise the same, and the audio and
        // trailer are reused. If the reading still disagrees, that problem stays in the case.
        tag = id3v2Tag(seed, features, result.version, frames);
        result.bytes = tag + stream + trailerBytes;
        result.problem = problemOf(result.bytes, result.version, frames, stream, features);
    }
    // The case records only the features the file holds, collected while drawing, not those
    // allowed.
    result.features = features.used;
    return result;
}

} // namespace RandomTags
