#include "ui/models/TovraSearchService.h"

#include "ui/TovraUiLog.h"
#include "ui/models/TovraSearchThread.h"

#include <QDebug>
#include <QReadLocker>
#include <QWriteLocker>

#include <utility>

TovraSearchService::TovraSearchService(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<SearchItem>("SearchItem");
    qRegisterMetaType<QHash<int, QByteArray>>("QHash<int,QByteArray>");
    QWriteLocker locker(&m_lock);
    m_worker = new TovraSearchThread; // no parent: it changes thread
    connect(m_worker, &TovraSearchThread::signalSearchStarting, this,
        &TovraSearchService::signalSearchStarting);
    connect(m_worker, &TovraSearchThread::signalSearchResult, this,
        &TovraSearchService::signalSearchResult);
    connect(m_worker, &TovraSearchThread::signalSearchComplete, this,
        &TovraSearchService::signalSearchComplete);
    connect(m_worker, &TovraSearchThread::signalSearchInterrupted, this,
        &TovraSearchService::signalSearchInterrupted);
    connect(
        m_worker, &TovraSearchThread::signalRoleNames, this, &TovraSearchService::signalRoleNames);
    // The thread starts with the first search: most sessions never search.
    m_worker->startOn(&m_thread, TovraWorkerBase::StartOnDemand);
    setObjectName(QStringLiteral("TovraSearchService"));
    m_state = STARTED;
}

TovraSearchService::~TovraSearchService()
{
    TovraSearchThread *worker = nullptr;
    {
        // Nobody reaches the worker once it is taken out; the thread is stopped outside the lock.
        QWriteLocker locker(&m_lock);
        m_state = SHUTDOWN;
        worker = std::exchange(m_worker, nullptr);
        // The running search notices before its next row; no waiting on a spinning worker.
        if (worker)
            worker->requestStop();
    }
    // A thread never started has its worker deleted here; queued requests go with it.
    TovraWorkerBase::stopWorker(worker, &m_thread, "SEARCH THREAD", TovraWorkerBase::QuitAtOnce);
}

TovraSearchThread *TovraSearchService::worker() const
{
    QReadLocker locker(&m_lock);
    return m_worker;
}

TovraSearchService::ServiceState TovraSearchService::state() const
{
    QReadLocker locker(&m_lock);
    return m_state;
}

bool TovraSearchService::threadStarted() const
{
    QReadLocker locker(&m_lock);
    return m_threadStarted;
}

void TovraSearchService::queue(bool active, const QString &keywords, const QString &source,
    const QString &field, int searchType, bool useNew)
{
    QWriteLocker locker(&m_lock);
    if (m_state == SHUTDOWN || !m_worker)
        return;
    if (!m_threadStarted) {
        // A stop before any search has nothing to stop.
        if (!active)
            return;
        m_threadStarted = true;
        m_worker->startThread();
    }
    auto action = std::make_unique<SearchAction>();
    action->active = active;
    action->keywords = keywords;
    action->source = source;
    action->field = field;
    action->searchType = searchType;
    action->useNewQuery = useNew;
    m_worker->enqueue(std::move(action));
}

void TovraSearchService::searchKeywords(
    const QString &keywords, const QString &source, const QString &field, bool useNew)
{
    queue(true, keywords, source, field, SearchAction::kKeywords, useNew);
}

void TovraSearchService::searchStarAndKeywords(
    const QString &keywords, const QString &source, const QString &field)
{
    queue(true, keywords, source, field, SearchAction::kStarredAndKeywords, true);
}

void TovraSearchService::searchStar()
{
    queue(true, QString(), QString(), QString(), SearchAction::kStarred, true);
}

void TovraSearchService::stopSearch()
{
    queue(false, QString(), QString(), QString(), 0, false);
}
