#pragma once

// The parts of the MP3 synthesiser, shared by its sources.

#include "support/mp3synth.h"

#include <QByteArray>
#include <QList>

namespace Mp3Synth::Detail {

// The four header bytes of a frame of the options' stream at that bit rate.
QByteArray frameHeader(const Options &options, int bitRateKbps, bool padding);

// The side information between the header and the main data: its size by version and channels.
int sideInfoSize(const Options &options);

void appendBigEndian(QByteArray &bytes, quint32 value, int count = 4);

// The options' VBR header frame for the audio frames that begin at the offsets of the audio;
// empty when the header does not fit into a frame of bitRateKbps.
QByteArray vbrHeaderFrame(const Options &options, const QList<qint64> &frameOffsets,
                          const QByteArray &audio);

} // namespace Mp3Synth::Detail
