#include "core/transport/TovraShredderService.h"

TovraShredderService::TovraShredderService(int level, const TovraShredderLimits &limits,
    QObject *parent, TovraWorkerBase::ThreadStart start)
    : TovraBackgroundService("SHREDDER", QStringLiteral("TovraShredderService"),
        new TovraShredderThread(level, limits), start, parent) // the worker changes thread
{ }

TovraShredderService::~TovraShredderService()
{
    stopWorker([](TovraWorkerBase *worker) {
        auto *shredder = static_cast<TovraShredderThread *>(worker);
        // Closed first, so that a start still queued cannot begin a pass that never ends.
        shredder->closeDown();
        while (shredder->busyState() != TovraShredderThread::Idle) {
            shredder->closeDown();
            QThread::yieldCurrentThread();
        }
    });
}

TovraShredderThread *TovraShredderService::worker() const
{
    return static_cast<TovraShredderThread *>(baseWorker());
}

bool TovraShredderService::startShredding()
{
    TovraShredderThread *w = worker();
    if (w)
        w->startThread();
    return w && w->startShredding();
}

bool TovraShredderService::stopShredding(bool restartAfter)
{
    TovraShredderThread *w = worker();
    return w && w->stopShredding(restartAfter);
}
