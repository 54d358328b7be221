/*
 * Keeps one process-wide host pointer and forwards the model's calls to it. Each forwarder that
 * needs the host loads the pointer once into a local, tests it and calls through it, so a removal
 * between test and call cannot turn it into a null call. Without a host it returns a fixed answer
 * or does nothing.
 */
#include "core/model/TovraModelHost.h"

#include <QDateTime>

#include <atomic>

namespace {

std::atomic<TovraModelHost *> s_host { nullptr };

} // namespace

void TovraModelHost::install(TovraModelHost *host)
{
    // Release here pairs with the acquire in current(): a thread that sees the pointer also sees
    // everything written to the host before it was installed.
    s_host.store(host, std::memory_order_release);
}

TovraModelHost *TovraModelHost::current()
{
    return s_host.load(std::memory_order_acquire);
}

namespace TovraModel {

qint64 appClockNow()
{
    TovraModelHost *host = modelHost();
    return host ? host->appClockNow() : -1;
}

bool defaultLifetime(qint32 *lifetime)
{
    TovraModelHost *host = modelHost();
    // Without a host, *lifetime is left as the caller set it.
    return host && host->defaultLifetime(lifetime);
}

qint32 maxMessageTTL()
{
    TovraModelHost *host = modelHost();
    return host ? host->maxMessageTTL() : 0;
}

qint32 maxMessageBOR()
{
    TovraModelHost *host = modelHost();
    return host ? host->maxMessageBOR() : 0;
}

TovraCore::TovraAccount *account()
{
    TovraModelHost *host = modelHost();
    return host ? host->account() : nullptr;
}

void markContactBackupNeeded()
{
    if (TovraModelHost *host = modelHost())
        host->contactBackupNeeded();
}

void clearContactBackupNeeded()
{
    if (TovraModelHost *host = modelHost())
        host->clearContactBackupNeeded();
}

qint32 accountBackupVersion()
{
    TovraModelHost *host = modelHost();
    return host ? host->accountBackupVersion() : -1;
}

void setLastMsgId(qint64 sequenceNumber)
{
    if (TovraModelHost *host = modelHost())
        host->setLastMsgId(sequenceNumber);
}

void getProfile(const QList<TovraCore::TovraUser *> &users, bool needsBackup)
{
    if (TovraModelHost *host = modelHost())
        host->getProfile(users, needsBackup);
}

qint64 nowSeconds()
{
    // Reads the system clock, not the host's app clock, and drops the fraction: 1999 ms gives 1.
    return QDateTime::currentMSecsSinceEpoch() / 1000;
}

} // namespace TovraModel
