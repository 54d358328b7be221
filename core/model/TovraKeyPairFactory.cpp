/*
 * Turns a demand for keys into a rotate-key request. requestKeys settles the number on the
 * caller's thread and emits a signal; as the object lives on its worker thread, makerequest runs
 * there and hands the request to the host. The reply's outcome comes back through
 * retireFallbackKey, which dates the fallback pair held since the request.
 */
#include "core/model/TovraKeyPairFactory.h"

#include "core/model/TovraKeyPair.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraModelLog.h"

#include <QDebug>
#include <QMutexLocker>

#include <atomic>

namespace TovraCore {

namespace {

std::atomic<TovraKeyPairFactory *> s_factory { nullptr };

} // namespace

TovraKeyPairFactory::TovraKeyPairFactory()
{
    workerThread.start(QThread::InheritPriority);
    moveToThread(&workerThread);
    connect(this, &TovraKeyPairFactory::acceptkeyrequests, this, &TovraKeyPairFactory::makerequest);
    TovraKeyPairFactory *none = nullptr;
    // Only the first factory registers; a later one leaves the pointer alone, and the destructor
    // clears it only if it is its own.
    s_factory.compare_exchange_strong(none, this);
}

TovraKeyPairFactory::~TovraKeyPairFactory()
{
    workerThread.quit();
    workerThread.wait();
    TovraKeyPairFactory *self = this;
    s_factory.compare_exchange_strong(self, nullptr);
    QMutexLocker locker(&m_heldMutex);
    delete heldFallbackKey;
    heldFallbackKey = nullptr;
}

TovraKeyPairFactory *TovraKeyPairFactory::keyPairFactory()
{
    return s_factory.load();
}

void TovraKeyPairFactory::requestKeys(qint32 count)
{
    if (count == 0) {
        const int stored = TovraKeyPair::storedCount();
        qCDebug(lcModel) << "Key database has" << stored << "records";
        if (stored >= kPoolMinimum)
            return;
        // Asks for the full minimum, not the shortfall: with 5 stored, 20 more are requested.
        count = kPoolMinimum;
    }
    const bool fallback = TovraKeyPair::fallbackKeyNeeded();
    if (fallback && count < kPoolMinimum)
        count = kPoolMinimum;
    if (count > kMaxPerRequest)
        count = kMaxPerRequest;
    if (count < 1)
        return;
    {
        // Lock order is this mutex, then the database mutex inside newestFallbackKey;
        // retireFallbackKey follows the same order, and reversing it anywhere could deadlock.
        QMutexLocker locker(&m_heldMutex);
        if (heldFallbackKey) {
            heldFallbackKey->reap();
            heldFallbackKey = nullptr;
        }
        if (fallback)
            heldFallbackKey = TovraKeyPair::newestFallbackKey();
    }
    emit acceptkeyrequests(count, fallback);
}

void TovraKeyPairFactory::makerequest(int number, bool fallback)
{
    TovraModelHost *host = modelHost();
    if (!host || !host->postRotateKeys(number, fallback))
        qCDebug(lcModel) << "KEYPAIR FACTORY: rotate-key request not posted.";
}

void TovraKeyPairFactory::retireFallbackKey(bool uploadSucceeded)
{
    if (!uploadSucceeded || !TovraKeyPair::fallbackKeyNeeded())
        return;
    QMutexLocker locker(&m_heldMutex);
    // With no earlier fallback pair there is nothing to retire, but the flag is still cleared.
    if (heldFallbackKey)
        heldFallbackKey->retire();
    TovraKeyPair::setFallbackKeyNeeded(false);
}

} // namespace TovraCore
