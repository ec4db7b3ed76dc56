#pragma once

#include <QByteArray>

// Reading a tag allocates a buffer of the tag's whole size, and a book keeps every distinct
// cover's bytes. With the C library's allocator as it starts, a book of large covers puts each
// file's buffers on fresh small pages, and the page faults take three times as long as reading
// the files. Transparent huge pages and larger thresholds for giving memory back remove most
// of them. The allocator reads these settings only when a process starts, so the program
// starts itself once more with them.
namespace AllocatorTuning {

// The settings as the environment variable GLIBC_TUNABLES takes them.
extern const char *const kTunables;

// The variable's value with our settings added; empty when the user set the allocator's huge
// pages already (their choice stands) or the tuned value is there.
QByteArray tunedValue(const QByteArray &current);

// The value as it was before tunedValue added our settings.
QByteArray untunedValue(const QByteArray &tuned);

// Starts the program again with the tuned allocator, unless it runs tuned already, the user set
// CORVELLA_ALLOCATOR_TUNED (debuggers and tools that do not follow a new start), or this is
// no GNU C library on Linux. Returns only when the program goes on; after the new start it
// takes our settings out of the environment again.
void restartTunedIfNeeded(char *argv[]);

} // namespace AllocatorTuning
