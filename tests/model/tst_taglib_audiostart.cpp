// Files whose audio does not begin right behind a tag at their start, through the tag layer: they
// load, and a save keeps the bytes other writers left and the audio byte for byte.

#include "tst_model.h"

#include "foundation/config.h"
#include "model/audiofile.h"
#include "model/taglib.h"
#include "support/mp3synth.h"
#include "support/readback.h"
#include "support/testhelpers.h"

#include <QtTest>

using TestHelpers::readFile;
using TestHelpers::writeBytes;

namespace Raw = Mp3Synth::Raw;

void TestModel::audioBehindOtherBytesLoads_data()
{
    QTest::addColumn<QByteArray>("before");  // bytes before the tag
    QTest::addColumn<QByteArray>("between"); // bytes between the tag and the audio
    QTest::addColumn<int>("pictureSize");

    QTest::newRow("3,000 bytes between tag and audio")
        << QByteArray() << Mp3Synth::strayBytes(3000, 3) << 0;
    QTest::newRow("bytes before the tag, a picture larger than a frame")
        << Mp3Synth::strayBytes(300, 4) << QByteArray() << 8000;
}

// Such a file loads, an untouched save leaves it as it is, and a changed title keeps the other
// bytes and the audio.
void TestModel::audioBehindOtherBytesLoads()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, between);
    QFETCH(int, pictureSize);
    Config::SetWriteCombinedAuthorNarrator(false);
    QByteArray frames = Raw::frame(4, "TIT2", Raw::textBody({QStringLiteral("Kapitel")}));
    if (pictureSize > 0) {
        const QByteArray image =
            QByteArray("\xFF\xD8\xFF\xE0", 4) + Mp3Synth::strayBytes(pictureSize, 5);
        frames += Raw::frame(4, "APIC", QByteArray("\0image/jpeg\0\x03\0", 14) + image);
    }
    Mp3Synth::Options options;
    options.seconds = 2;
    const QByteArray audio = Mp3Synth::mpegStream(options);
    const QString path = tempPath(QStringLiteral("Kapitel 3.mp3"));
    QVERIFY(writeBytes(path, before + Raw::tag(4, frames, 16) + between + audio));
    const QByteArray original = readFile(path);

    const auto track = TagLib().ReadTags(path);
    QVERIFY(track);
    QCOMPARE(track->Title(), QStringLiteral("Kapitel"));
    QCOMPARE(track->SampleRateHz, qint64(44100));
    QCOMPARE(track->LengthSec, qint64(2));
    QVERIFY(TagLib().SaveTags(path, track, QString()));
    QVERIFY(readFile(path) == original);

    track->SetTitle(QStringLiteral("Neuer Titel"));
    QVERIFY(TagLib().SaveTags(path, track, QString()));
    const QByteArray saved = readFile(path);
    const qsizetype tagSize = Raw::tagOf(saved).size();
    QVERIFY(tagSize > 0);
    // A changed tag begins the file: bytes that stood before it come behind it.
    QVERIFY(saved.mid(tagSize) == before + between + audio);
    QCOMPARE(ReadBack::read(path).title, QStringLiteral("Neuer Titel"));
    const auto again = TagLib().ReadTags(path);
    QVERIFY(again);
    QCOMPARE(again->Title(), QStringLiteral("Neuer Titel"));
}
