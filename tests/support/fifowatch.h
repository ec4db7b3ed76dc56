#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

// Stands at the other end of a FIFO while it lives: whoever opens it to read is let through at
// once (a writer comes and goes) and recorded, so that code that would wait for a writer for
// ever goes on, and its test fails instead of hanging.
class FifoWatch
{
public:
    explicit FifoWatch(const QByteArray &path)
        : m_thread([this, path] {
            while (!m_stop) {
                // Opens only while a reader has the FIFO open or waits to.
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_opened = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        })
    {
    }
    ~FifoWatch()
    {
        m_stop = true;
        m_thread.join();
    }
    FifoWatch(const FifoWatch &) = delete;
    FifoWatch &operator=(const FifoWatch &) = delete;

    // Whether anything opened the FIFO to read.
    bool opened() const { return m_opened; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};
