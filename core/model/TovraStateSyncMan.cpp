/*
 * Re-acknowledges opened messages whose needsSync flag is still set, and applies the server's
 * replies to them. syncMessageStates() reads the flagged rows, finds each message in its loaded
 * conversation, has the core library make the acknowledgement text and passes it to the model
 * host. The flag survives posting: it is cleared in applyAcknowledged(), which applyOpenAckReply()
 * reaches once a reply has been accepted. An unanswered acknowledgement is therefore picked up
 * again by the next run.
 */
#include "core/model/TovraStateSyncMan.h"

#include "core/model/TovraConvo.h"
#include "core/model/TovraDecodeContext.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraModelLog.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraCFRef.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraSchema.h"
#include "platform/tovracore/TovraCore.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QVector>

namespace TovraCore {

namespace {

// Null for a null conversation, an unlisted id or a list item of another type.
TovraMessage *findMessage(TovraConvo *convo, const QString &msgID)
{
    return convo ? dynamic_cast<TovraMessage *>(convo->messageList.findItem(msgID)) : nullptr;
}

} // namespace

TovraStateSyncMan::TovraStateSyncMan()
{
    workerThread.start(QThread::InheritPriority);
    // This changes only where queued slots and events run; direct calls stay on the calling
    // thread.
    moveToThread(&workerThread);
}

TovraStateSyncMan::~TovraStateSyncMan()
{
    workerThread.quit();
    // The thread must have ended before the QThread member is destroyed, as destroying a running
    // one aborts the program.
    workerThread.wait();
}

void TovraStateSyncMan::deleteMessages(const QStringList &msgIDs)
{
    for (const QString &id : msgIDs)
        TovraMessage::deleteByMsgID(id);
}

void TovraStateSyncMan::syncMessageStates()
{
    namespace M = TovraSchema::Message;
    // The rows are copied out first so that the database mutex is free again while messages are
    // looked up and posted.
    QVector<QPair<qint32, QString>> flagged;
    {
        QMutexLocker locker(&TovraDBAdapter::databaseMutex());
        QSqlQuery query(TovraDBAdapter::database());
        if (!query.exec(QStringLiteral("SELECT %1,%2 FROM %3 WHERE %4 = 1")
                            .arg(M::convo, M::msgID, M::table, M::needsSync))) {
            qCDebug(lcModel) << "STATE SYNC:" << query.lastError().text();
            return;
        }
        while (query.next())
            flagged.append({ query.value(0).toInt(), query.value(1).toString() });
    }
    TovraModelHost *host = modelHost();
    for (const auto &pair : qAsConst(flagged)) {
        TovraConvo *convo = TovraConvo::findConvoById(pair.first);
        TovraMessage *message = findMessage(convo, pair.second);
        // A message that is not loaded is skipped with its row unchanged, so it stays flagged.
        if (!message)
            continue;
        const QString text = openAckText(message);
        if (text.isEmpty()) {
            qCDebug(lcModel) << "STATE SYNC: no acknowledgement text, message stays flagged.";
            continue;
        }
        if (!host || !host->postStateAck(message->getMsgID(), text, message->vGroupID))
            qCDebug(lcModel) << "STATE SYNC: acknowledgement not posted.";
        QThread::yieldCurrentThread();
    }
}

QString TovraStateSyncMan::openAckText(TovraMessage *message)
{
    if (!message)
        return {};
    qCDebug(lcModel) << "OPEN ACK TTL: " << message->destructTime;
    int status = 0;
    const QString text
        = TovraDecodeContext::ackMsgOpenString(message->getMsgID(), message->destructTime, &status);
    return status == TOVRA_STATUS_OK ? text : QString();
}

qint32 TovraStateSyncMan::parseOpenAckReply(
    const QByteArray &reply, qint32 *apiCode, qint32 *status)
{
    // Starts at -1 so that a reply yielding no API code cannot pass for 0, the code that
    // applyOpenAckReply() accepts.
    int api = -1;
    int st = 0;
    // The temporary holder of the reply data lives until the end of this full expression, which
    // covers the whole call.
    CFNumberRef result = tovraOpenMsgAckResult(
        activeSessionContext(), cfOwn(qByteArrayToCFData(reply)).get(), &api, &st);
    if (apiCode)
        *apiCode = api;
    if (status)
        *status = st;
    return cfNumberToLong(result, true);
}

bool TovraStateSyncMan::applyOpenAckReply(
    const QString &vGroupID, const QString &msgID, const QByteArray &reply, QString *errorText)
{
    qint32 apiCode = -1;
    qint32 status = 0;
    const qint32 cleanup = parseOpenAckReply(reply, &apiCode, &status);
    // All three conditions must hold: a cleanup time of 0 is refused even with a good status and
    // API code 0.
    if (cleanup <= 0 || status != TOVRA_STATUS_OK || apiCode != 0) {
        if (errorText)
            *errorText = QStringLiteral("Could not process response data.");
        return false;
    }
    // The reply still counts as applied when the message is not loaded; nothing is changed then.
    applyAcknowledged(vGroupID, msgID, cleanup);
    return true;
}

void TovraStateSyncMan::applyAcknowledged(
    const QString &vGroupID, const QString &msgID, qint32 cleanup)
{
    TovraMessage *message = findMessage(TovraConvo::findConvo(vGroupID), msgID);
    if (!message)
        return;
    if (message->needsSync) {
        message->needsSync = false;
        message->dirty = true;
        message->Save();
    }
    // The time only moves earlier: with 5000 set, a reply of 4000 lowers it to 4000, while 6000
    // leaves it alone.
    if (cleanup < message->getCleanupTime())
        message->setCleanupTime(cleanup);
}

} // namespace TovraCore
