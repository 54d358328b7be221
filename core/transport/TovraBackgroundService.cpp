#include "core/transport/TovraBackgroundService.h"

#include "core/transport/TovraTransportLog.h"

#include <QReadLocker>
#include <QWriteLocker>

#include <utility>

TovraBackgroundService::TovraBackgroundService(const char *logName, const QString &objectName,
    TovraWorkerBase *worker, TovraWorkerBase::ThreadStart start, QObject *parent)
    : QObject(parent)
    , m_logName(logName)
{
    {
        QWriteLocker locker(&m_lock);
        m_worker = worker;
        m_worker->startOn(&m_thread, start);
    }
    setObjectName(objectName);
    qCDebug(lcTransport, "%s SERVICE: Started.", m_logName);
    m_state = STARTED;
}

TovraBackgroundService::~TovraBackgroundService()
{
    // A derived service that did not stop its worker leaves it here, without its closing step.
    stopWorker({});
}

void TovraBackgroundService::stopWorker(const std::function<void(TovraWorkerBase *)> &closing)
{
    TovraWorkerBase *worker = nullptr;
    {
        // Nobody reaches the worker once it is taken out; the lock is not held while the work in
        // progress ends, so callers on other threads are refused at once instead of waiting.
        QWriteLocker locker(&m_lock);
        worker = std::exchange(m_worker, nullptr);
        if (!worker)
            return;
        if (closing)
            closing(worker);
    }
    const QByteArray threadName = QByteArray(m_logName) + " THREAD";
    TovraWorkerBase::stopWorker(
        worker, &m_thread, threadName.constData(), TovraWorkerBase::QuitAtOnce);
    qCDebug(lcTransport, "%s SERVICE: Shutdown.", m_logName);
    m_state = SHUTDOWN;
}

QString TovraBackgroundService::stateText(ServiceState state)
{
    switch (state) {
    case UNINITIALIZED:
        return tr("Uninitialized");
    case STARTED:
        return tr("Started");
    case SHUTDOWN:
        return tr("Shutdown");
    }
    return tr("Unknown");
}

TovraWorkerBase *TovraBackgroundService::baseWorker() const
{
    QReadLocker locker(&m_lock);
    return m_worker;
}

bool TovraBackgroundService::withWorker(const std::function<bool(TovraWorkerBase *)> &use) const
{
    QReadLocker locker(&m_lock);
    return m_worker && use(m_worker);
}

bool TovraBackgroundService::startThread()
{
    QReadLocker locker(&m_lock);
    if (!m_worker)
        return false;
    m_worker->startThread();
    return true;
}
