#include "ui/models/TovraSearchService.h"

#include "ui/models/TovraSearchThread.h"

#include <memory>
#include <utility>

TovraSearchService::TovraSearchService(QObject *parent)
    // The thread starts with the first search: most sessions never search.
    : TovraBackgroundService("SEARCH", QStringLiteral("TovraSearchService"), new TovraSearchThread,
        TovraWorkerBase::StartOnDemand, parent) // the worker changes thread
{
    qRegisterMetaType<SearchItem>("SearchItem");
    qRegisterMetaType<QHash<int, QByteArray>>("QHash<int,QByteArray>");
    TovraSearchThread *searcher = worker();
    connect(searcher, &TovraSearchThread::signalSearchStarting, this,
        &TovraSearchService::signalSearchStarting);
    connect(searcher, &TovraSearchThread::signalSearchResult, this,
        &TovraSearchService::signalSearchResult);
    connect(searcher, &TovraSearchThread::signalSearchComplete, this,
        &TovraSearchService::signalSearchComplete);
    connect(searcher, &TovraSearchThread::signalSearchInterrupted, this,
        &TovraSearchService::signalSearchInterrupted);
    connect(
        searcher, &TovraSearchThread::signalRoleNames, this, &TovraSearchService::signalRoleNames);
}

TovraSearchService::~TovraSearchService()
{
    // The running search notices before its next row, and queued ones never run: no waiting on a
    // spinning worker. A thread never started has its worker deleted with what was queued.
    stopWorker(
        [](TovraWorkerBase *worker) { static_cast<TovraSearchThread *>(worker)->requestStop(); });
}

TovraSearchThread *TovraSearchService::worker() const
{
    return static_cast<TovraSearchThread *>(baseWorker());
}

void TovraSearchService::queue(bool active, const QString &keywords, const QString &source,
    const QString &field, int searchType, bool useNew)
{
    auto action = std::make_unique<SearchAction>();
    action->active = active;
    action->keywords = keywords;
    action->source = source;
    action->field = field;
    action->searchType = searchType;
    action->useNewQuery = useNew;
    withWorker([&action](TovraWorkerBase *base) {
        auto *searcher = static_cast<TovraSearchThread *>(base);
        if (!searcher->threadStarted()) {
            // A stop before any search has nothing to stop.
            if (!action->active)
                return false;
            searcher->startThread();
        }
        searcher->enqueue(std::move(action));
        return true;
    });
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
