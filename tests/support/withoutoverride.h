#pragma once

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Root writes into read-only files all the same, reads unreadable ones, and gives any file to
// any user; for its lifetime this thread loses one of those powers, so that tests of read-only
// or unreadable files, or of files a new file cannot stand in for, mean something when they run
// as root.
class WithoutOverride
{
public:
    enum class Power {
        WriteAnyFile,  // read-only files stay read-only
        GiveAwayFiles, // a new file cannot take another user's or group's ownership
        ReadAnyFile    // files without read permission stay unreadable
    };

    explicit WithoutOverride(Power power = Power::WriteAnyFile)
    {
        if (geteuid() != 0)
            return;
        if (syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
        lowered[0].effective &= ~droppedBits(power);
        m_lowered = syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~WithoutOverride()
    {
        if (m_lowered)
            syscall(SYS_capset, &m_header, m_saved);
    }
    WithoutOverride(const WithoutOverride &) = delete;
    WithoutOverride &operator=(const WithoutOverride &) = delete;

private:
    static __u32 droppedBits(Power power)
    {
        switch (power) {
        case Power::WriteAnyFile:
            return 1u << CAP_DAC_OVERRIDE;
        case Power::GiveAwayFiles:
            return 1u << CAP_CHOWN;
        case Power::ReadAnyFile:
            return (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        }
        return 0;
    }

    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2]{};
    bool m_lowered = false;
};
#else
class WithoutOverride
{
public:
    enum class Power { WriteAnyFile, GiveAwayFiles, ReadAnyFile };
    explicit WithoutOverride(Power = Power::WriteAnyFile) {}
};
#endif
