#include "core/transport/TovraFriendFinderService.h"

TovraFriendFinderService::TovraFriendFinderService(
    int scanCap, QObject *parent, TovraWorkerBase::ThreadStart start)
    : TovraBackgroundService("FRIEND FINDER", QStringLiteral("TovraFriendFinderService"),
        new TovraFriendFinderThread(scanCap), start, parent) // the worker changes thread
{ }

TovraFriendFinderService::~TovraFriendFinderService()
{
    stopWorker([](TovraWorkerBase *worker) {
        static_cast<TovraFriendFinderThread *>(worker)->stopScan(); // the posting loop ends early
    });
}

TovraFriendFinderThread *TovraFriendFinderService::worker() const
{
    return static_cast<TovraFriendFinderThread *>(baseWorker());
}

bool TovraFriendFinderService::startScan()
{
    TovraFriendFinderThread *w = worker();
    if (w)
        w->startThread();
    return w && w->startScan();
}

bool TovraFriendFinderService::stopScan()
{
    TovraFriendFinderThread *w = worker();
    return w && w->stopScan();
}
