#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>

namespace TovraCore {

class TovraConvo;
class TovraGroupControlSyncRecoveryRsp;
class TovraMessage;

// Room recovery between members: asks a room's members for their log of control events, answers
// such requests with this device's log (held back while this device is not yet in step with the
// server), and turns the events of a response back into message records for the commit queue.
// Requests and responses arrive on the commit worker's thread, the queue is answered on the GUI
// thread: the queue, its deferral and the held records are guarded by the mutex here.
class TovraRoomRecovery
{
public:
    TovraRoomRecovery() = default;
    ~TovraRoomRecovery();
    TovraRoomRecovery(const TovraRoomRecovery &) = delete;
    TovraRoomRecovery &operator=(const TovraRoomRecovery &) = delete;

    // Asks the room's members for their control-event log, with an empty reference.
    void sendRequest(TovraConvo *convo);
    // A received request: queued while answers are deferred, else answered at once.
    void receiveRequest(TovraMessage *message);
    // Sends this device's log of the room to one device of the user (every device for an empty
    // app id). Nothing when the user is unknown here.
    void sendResponse(TovraConvo *convo, const QString &userName, const QString &appId);
    // Stops deferring and answers the queued requests.
    void answerQueued();
    // Queues received requests again until answerQueued.
    void defer();
    bool isDeferring() const;
    int pendingCount() const;

    // Turns the logged events of a response back into message records and hands them to the
    // commit queue. True when at least one message was restored.
    bool receiveResponse(const QString &vGroupID, const TovraGroupControlSyncRecoveryRsp *response);
    // Hands over the held records of the room whose sender is known by now.
    void releaseHeld(const QString &vGroupID);
    // Recovered records of the room held back because their sender was not known yet.
    int heldCount(const QString &vGroupID) const;

private:
    static void handOver(const QList<TovraMessage *> &records);

    // (vGroupID, requesting app id) -> requesting user's name
    QMap<QPair<QString, QString>, QString> m_pendingRequests;
    bool m_defer = true;
    mutable QMutex m_mutex;
    // vGroupID -> recovered records whose sender this device did not know yet (owned)
    QHash<QString, QList<TovraMessage *>> m_held;
};

} // namespace TovraCore
