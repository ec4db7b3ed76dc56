#pragma once

#include <QThread>

#include <functional>

// A worker thread whose run entry point is its owner's handler.
class WorkerThread : public QThread
{
    Q_OBJECT

public:
    using QThread::QThread;

    std::function<void(WorkerThread *)> Run;

protected:
    void run() override
    {
        if (Run)
            Run(this);
    }
};
