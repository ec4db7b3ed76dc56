#pragma once

#include <QByteArray>
#include <QFile>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

// A writer at the other end of a FIFO, waiting in a blocking open while it lives: whoever opens
// the FIFO to read, however briefly and with or without O_NONBLOCK, lets it through and is
// recorded, and code that would wait for a writer goes on, so that its test fails instead of
// hanging. The writer is in its open before the constructor returns.
class FifoWatch
{
public:
    explicit FifoWatch(const QByteArray &path)
        : m_path(path)
#ifdef O_PATH
        // The FIFO itself, wherever it is renamed to: the writer is let through at the end.
        , m_fifo(::open(path.constData(), O_PATH | O_CLOEXEC))
#endif
        , m_thread([this] { run(); })
    {
        waitUntilWriterWaits();
    }
    ~FifoWatch()
    {
        m_stop = true;
        QByteArray fifo = m_path;
        if (m_fifo >= 0)
            fifo = "/proc/self/fd/" + QByteArray::number(m_fifo);
        // Lets the waiting writer through, also one that was between two opens.
        while (!m_done) {
            const int fd = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_thread.join();
        if (m_fifo >= 0)
            ::close(m_fifo);
    }
    FifoWatch(const FifoWatch &) = delete;
    FifoWatch &operator=(const FifoWatch &) = delete;

    // Whether anything opened the FIFO to read.
    bool opened() const
    {
        return m_opened;
    }

private:
    void run()
    {
#ifdef Q_OS_LINUX
        m_tid = int(::syscall(SYS_gettid));
#endif
        while (!m_stop) {
            // Blocks until a reader opens the FIFO, and returns even when that reader has
            // closed it again meanwhile.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0) {
                if (!m_stop)
                    m_opened = true;
                ::close(fd);
            } else if (errno != EINTR) {
                break;
            }
        }
        m_done = true;
    }

    // A reader's open before the writer waits would leave no trace.
    void waitUntilWriterWaits()
    {
#ifdef Q_OS_LINUX
        for (int tries = 0; tries < 5000; ++tries) {
            if (const int tid = m_tid) {
                QFile call(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
                if (call.open(QIODevice::ReadOnly)) {
                    const QByteArray number = call.readAll().split(' ').value(0).trimmed();
                    if (number == QByteArray::number(SYS_openat))
                        return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
#else
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
#endif
    }

    const QByteArray m_path;
    const int m_fifo = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_opened{false};
    std::atomic<int> m_tid{0};
    std::thread m_thread;
};
