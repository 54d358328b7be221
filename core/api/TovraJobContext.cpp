#include "core/api/TovraJobContext.h"

#include <QWriteLocker>

TovraJobContext::TovraJobContext(int jobType, int jobNumber, int itemCount)
    : jobType(jobType)
    , jobNumber(jobNumber)
    , itemCount(itemCount)
{ }

TovraJobContext::~TovraJobContext() = default;

void TovraJobContext::finish(const QString &reason)
{
    bool expected = false;
    if (!m_finished.compare_exchange_strong(expected, true))
        return;
    {
        QWriteLocker locker(&lock);
        if (!reason.isNull()) {
            aborted = true;
            errorText = reason;
        }
    }
    // Read before emitting: a receiver may release the job as soon as it hears of it.
    const bool release = deleteWhenDone.load();
    emit jobFinished(this);
    emitJobCompleted();
    if (release)
        deleteLater();
}

void TovraJobContext::emitJobCompleted()
{ }
