#include "foundation/allocatortuning.h"

#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <unistd.h>
#define CORVELLA_CAN_TUNE_ALLOCATOR 1
#endif

namespace AllocatorTuning {

// Huge pages for the heap; blocks up to 4 MB from the heap instead of their own mappings, and up
// to 64 MB of freed heap kept for the next file instead of given back at once.
const char *const kTunables = "glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=4194304:"
                              "glibc.malloc.trim_threshold=67108864";

namespace {
const char *const kStopVariable = "CORVELLA_ALLOCATOR_TUNED";
const char *const kRestarted = "restarted";
} // namespace

QByteArray tunedValue(const QByteArray &current)
{
    if (current.contains("glibc.malloc.hugetlb"))
        return {};
    if (current.isEmpty())
        return kTunables;
    return current + ':' + kTunables;
}

QByteArray untunedValue(const QByteArray &tuned)
{
    const QByteArray ours(kTunables);
    if (tuned == ours)
        return {};
    if (tuned.endsWith(':' + ours))
        return tuned.chopped(ours.size() + 1);
    return tuned;
}

void restartTunedIfNeeded(char *argv[])
{
#if defined(CORVELLA_CAN_TUNE_ALLOCATOR) && !defined(__SANITIZE_ADDRESS__)
    const QByteArray stop = qgetenv(kStopVariable);
    const QByteArray before = qgetenv("GLIBC_TUNABLES");
    const auto restore = [](const QByteArray &value) {
        if (value.isEmpty())
            unsetenv("GLIBC_TUNABLES");
        else
            setenv("GLIBC_TUNABLES", value.constData(), 1);
    };
    if (stop == kRestarted) {
        // The allocator took the settings at this start; what the program starts in turn (the
        // player, the browser) gets the environment as the user gave it.
        unsetenv(kStopVariable);
        restore(untunedValue(before));
        return;
    }
    if (!argv || !argv[0] || !stop.isNull())
        return;
    const QByteArray tuned = tunedValue(before);
    if (tuned.isEmpty())
        return;
    if (setenv(kStopVariable, kRestarted, 1) != 0 ||
        setenv("GLIBC_TUNABLES", tuned.constData(), 1) != 0) {
        unsetenv(kStopVariable);
        restore(before);
        return;
    }
    // By its own path, not /proc/self/exe: the process keeps its name (ps, pgrep, killall).
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        execv(self, argv);
    }
    // No new start: go on as we are.
    unsetenv(kStopVariable);
    restore(before);
#else
    Q_UNUSED(argv)
#endif
}

} // namespace AllocatorTuning
