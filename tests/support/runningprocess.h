#pragma once

#include "support/testhelpers.h"

#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// The id of a process that has ended, for the leftovers of a killed process.
inline pid_t goneProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A process that runs while this object lives, holding a lock on the file when asked, as a save
// does on its new file and a split on the file it splits. It ends by itself after a minute, so
// that a test that fails half-way leaves none behind.
class RunningProcess
{
public:
    explicit RunningProcess(const QString &lockedFile = {})
    {
        int ready[2];
        int stop[2];
        if (::pipe(ready) != 0 || ::pipe(stop) != 0)
            return;
        const QByteArray path = TestHelpers::native(lockedFile);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::alarm(60);
            ::close(ready[0]);
            ::close(stop[1]);
            const int fd = path.isEmpty() ? -1 : ::open(path.constData(), O_RDONLY);
            const char locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'l' : 'n';
            [[maybe_unused]] const auto told = ::write(ready[1], &locked, 1);
            char none = 0;
            [[maybe_unused]] const auto stopped = ::read(stop[0], &none, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(stop[0]);
        m_stop = stop[1];
        char answer = 0;
        m_locked = ::read(ready[0], &answer, 1) == 1 && answer == 'l';
        ::close(ready[0]);
    }
    ~RunningProcess() { end(); }
    RunningProcess(const RunningProcess &) = delete;
    RunningProcess &operator=(const RunningProcess &) = delete;

    pid_t pid() const { return m_pid; }
    bool locked() const { return m_locked; }

    // Lets the process end, and waits for it.
    void end()
    {
        if (m_stop >= 0)
            ::close(m_stop);
        m_stop = -1;
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_stop = -1;
    bool m_locked = false;
};
