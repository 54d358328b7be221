#include "core/transport/TovraMessageShared.h"

#include "core/model/TovraDecodeContext.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraMessage.h"
#include "core/store/TovraDBAdapter.h"

#include <QMutexLocker>

using TovraCore::TovraInbox;
using TovraCore::TovraMessage;

namespace {

// Stubs wait in the queue unsaved: the job stores them once they are committed.
void holdBack(TovraMessage *message)
{
    message->saveEnabled = false;
    message->notifyEnabled = false;
}

// Nothing else points at a queued stub: its record is reaped (it stays stored in state 0).
void release(const QList<TovraMessage *> &messages)
{
    for (TovraMessage *message : messages) {
        if (message)
            message->reap();
    }
}

} // namespace

TovraMessageShared::~TovraMessageShared()
{
    release(m_queue);
}

int TovraMessageShared::append(const QList<TovraMessage *> &messages)
{
    QMutexLocker locker(&m_mutex);
    for (TovraMessage *message : messages) {
        holdBack(message);
        m_queue.append(message);
    }
    return m_queue.size();
}

QList<TovraMessage *> TovraMessageShared::take(bool *loginDownload)
{
    QMutexLocker locker(&m_mutex);
    if (loginDownload)
        *loginDownload = m_loginDownload;
    return std::exchange(m_queue, {});
}

int TovraMessageShared::size() const
{
    QMutexLocker locker(&m_mutex);
    return m_queue.size();
}

int TovraMessageShared::nextJobNumber()
{
    QMutexLocker locker(&m_mutex);
    return m_jobNumber++;
}

void TovraMessageShared::clearLoginDownload()
{
    QMutexLocker locker(&m_mutex);
    m_loginDownload = false;
}

bool TovraMessageShared::loginDownload() const
{
    QMutexLocker locker(&m_mutex);
    return m_loginDownload;
}

void TovraMessageShared::clear()
{
    QList<TovraMessage *> queued;
    {
        QMutexLocker locker(&m_mutex);
        queued.swap(m_queue);
        m_jobNumber = 0;
    }
    release(queued);
}

int TovraMessageShared::acceptCheckResults(const QList<TovraInbox *> &stubs, int reason)
{
    QList<TovraMessage *> fresh;
    QMutexLocker locker(&m_mutex);
    if (reason != 0 && !m_loginDownload) {
        // Stubs that earlier sessions left undownloaded, once per login-download mark.
        const QList<TovraInbox *> stored = TovraCore::TovraDecodeContext::loadPendingInboxStubs();
        for (TovraInbox *stub : stored) {
            holdBack(stub);
            m_queue.append(stub);
        }
        if (!stored.isEmpty())
            m_loginDownload = true;
    }
    for (TovraInbox *stub : stubs) {
        if (!stub)
            continue;
        if (TovraDBAdapter::messageExists(stub->msgID, false)) {
            // The server may list a message again; the stored one stands.
            stub->reap();
            continue;
        }
        holdBack(stub);
        fresh.append(stub);
    }
    // Stored in state 0 before the download worker can see them: a stub whose download fails
    // comes back with a later check.
    if (!fresh.isEmpty())
        TovraMessage::bulkInsert(fresh, false);
    m_queue.append(fresh);
    return m_queue.size();
}

QString TovraMessageShared::syncStatistics() const
{
    QMutexLocker locker(&m_mutex);
    return m_syncText;
}

void TovraMessageShared::setSyncStatistics(const QString &text)
{
    QMutexLocker locker(&m_mutex);
    m_syncText = text;
}
