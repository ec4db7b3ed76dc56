#pragma once

#include <QStringList>

// The reference for the loading figures: the same fields and the first picture's bytes read
// straight through TagLib's C++ API, with nothing of this program in between.
namespace RawRead {

struct Result
{
    int failed = 0;
    qint64 nanoseconds = 0;
    qint64 pictureBytes = 0; // read, so that the compiler cannot drop the reading
};

// The book's files: the ".mp3" files of the folder, by name, as both benchmarks read them.
QStringList mp3Files(const QString &folder);

Result readAll(const QStringList &files);

// "raw_seconds=S raw_files_per_second=R ratio=Q", the ratio being the measured rate over the
// raw one; printed after a figure of the same files in the same run.
void report(qsizetype files, qint64 measuredNanoseconds, const Result &raw);

} // namespace RawRead
