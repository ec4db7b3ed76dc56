/*
 * Makes a folder refuse new files by taking away the owner's write permission. On Linux it also
 * sets the immutable flag when a probe file can still be created, as it can for root. The
 * destructor lifts the flag first and then restores the owner's read, write and execute
 * permissions.
 */
#pragma once

#include "support/testhelpers.h"

#include <QFile>
#include <QString>

#if defined(__linux__)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

// A folder that takes no new file, also for root (through the immutable flag); undone on
// destruction.
class LockedFolder
{
public:
    explicit LockedFolder(const QString &path)
        : m_path(path)
    {
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
#if defined(__linux__)
        // Probed after the permission change, so the flag is set only where the mode alone did not
        // lock the folder; m_immutable lets the destructor undo only what was set.
        if (takesNewFiles())
            m_immutable = setImmutable(true);
#endif
    }
    ~LockedFolder()
    {
#if defined(__linux__)
        // An immutable folder refuses a change of its mode, so the flag must be lifted before the
        // permissions below.
        if (m_immutable)
            setImmutable(false);
#endif
        // Restores read, write and execute for the owner, not whatever mode the folder had before.
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    LockedFolder(const LockedFolder &) = delete;
    LockedFolder &operator=(const LockedFolder &) = delete;

    bool takesNewFiles() const
    {
        QFile probe(m_path + QStringLiteral("/probe"));
        const bool created = probe.open(QIODevice::WriteOnly);
        // The probe is removed at once, so it leaves nothing behind in a folder that took it.
        if (created)
            probe.remove();
        return created;
    }

private:
#if defined(__linux__)
    bool setImmutable(bool on) const
    {
        const int fd = ::open(TestHelpers::native(m_path).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        // Read, change and write back, so every other flag is kept; either ioctl failing returns
        // false.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    bool m_immutable = false;
#endif
    QString m_path;
};
