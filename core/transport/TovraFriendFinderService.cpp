/*
 * Forwards scan starts and stops to the friend finder's worker and closes it down when the service
 * goes. The downcasts hold because the constructor gives the base a TovraFriendFinderThread.
 */
#include "core/transport/TovraFriendFinderService.h"

TovraFriendFinderService::TovraFriendFinderService(
    int scanCap, QObject *parent, TovraWorkerBase::ThreadStart start)
    : TovraBackgroundService("FRIEND FINDER", QStringLiteral("TovraFriendFinderService"),
        new TovraFriendFinderThread(scanCap), start, parent) // the worker changes thread
{ }

TovraFriendFinderService::~TovraFriendFinderService()
{
    // Closed first: the posting loop ends early, and no start still queued begins a scan.
    stopWorker([](TovraWorkerBase *worker) {
        static_cast<TovraFriendFinderThread *>(worker)->closeDown();
    });
}

TovraFriendFinderThread *TovraFriendFinderService::worker() const
{
    return static_cast<TovraFriendFinderThread *>(baseWorker());
}

bool TovraFriendFinderService::startScan()
{
    return withWorker([](TovraWorkerBase *base) {
        auto *worker = static_cast<TovraFriendFinderThread *>(base);
        // The worker's own signal begins the scan on its thread, so the thread has to be started
        // for it to arrive; stopScan needs no start, as it only sets flags.
        worker->startThread();
        return worker->startScan();
    });
}

bool TovraFriendFinderService::stopScan()
{
    return withWorker([](TovraWorkerBase *base) {
        return static_cast<TovraFriendFinderThread *>(base)->stopScan();
    });
}
