#include "core/transport/TovraShredderService.h"

TovraShredderService::TovraShredderService(int level, const TovraShredderLimits &limits,
    QObject *parent, TovraWorkerBase::ThreadStart start)
    : TovraBackgroundService("SHREDDER", QStringLiteral("TovraShredderService"),
        new TovraShredderThread(level, limits), start, parent) // the worker changes thread
{ }

TovraShredderService::~TovraShredderService()
{
    // Closed first: a running pass stops at its next check, and no start still queued can begin
    // another; the thread's end waits for the pass.
    stopWorker(
        [](TovraWorkerBase *worker) { static_cast<TovraShredderThread *>(worker)->closeDown(); });
}

TovraShredderThread *TovraShredderService::worker() const
{
    return static_cast<TovraShredderThread *>(baseWorker());
}

bool TovraShredderService::startShredding()
{
    return withWorker([](TovraWorkerBase *base) {
        auto *worker = static_cast<TovraShredderThread *>(base);
        worker->startThread();
        return worker->startShredding();
    });
}

bool TovraShredderService::stopShredding(bool restartAfter)
{
    return withWorker([restartAfter](TovraWorkerBase *base) {
        return static_cast<TovraShredderThread *>(base)->stopShredding(restartAfter);
    });
}
