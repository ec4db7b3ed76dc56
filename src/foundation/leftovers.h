#pragma once

#include <QByteArray>

// Files a process makes for a moment in a folder it shares with others (the temporary folder),
// which only a kill leaves behind: named by a prefix, the process's id and mkstemp's six
// characters ("corvella-cover-4711-a1B2c3"), and locked (flock) while their process uses them.
namespace Leftovers {

// The mkstemp pattern of such a file of this process: `prefix`, its id, "-XXXXXX".
QByteArray namePattern(const QByteArray &prefix);

// Removes from `folder` the regular files named as above that no process uses any more: no one
// holds their lock, and their process is gone or began after they were last written (its id is
// another's now). Whatever cannot be told (a name of another form, a link, a folder) stays.
void removeOfEndedProcesses(const QByteArray &folder, const QByteArray &prefix);

} // namespace Leftovers
