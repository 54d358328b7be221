#pragma once

#include <QString>

#include <functional>
#include <mutex>

class QObject;
class QThread;

namespace kalo {

// A named thread of the layer with an event loop and one object on it that runs posted work;
// started by the first work, stopped by stop() or at exit.
class WorkerThread
{
public:
    explicit WorkerThread(QString name);
    ~WorkerThread();
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    // Posts work, run with the worker object on the thread; false when it could not be posted.
    bool run(std::function<void(QObject *)> work);
    // Runs last with the worker on the thread and waits for it, then ends the thread; the next
    // run() starts a new one.
    void stop(const std::function<void(QObject *)> &last = {});

private:
    const QString m_name;
    std::mutex m_mutex;
    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr;
};

} // namespace kalo
