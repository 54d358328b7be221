#pragma once

#include "core/control/TovraCallEntries.h"
#include "core/control/TovraMsgSubscriber.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class TovraInitCallContext;
class TovraSendContext;

namespace TovraCore {

class TovraAudioVideoControlMessage;
class TovraAudioVideoSessionManager;
class TovraConvo;
class TovraMessage;
class TovraUser;

enum TovraCallState : qint32 {
    READY = 0,
    CONNECTING = 1,
    CALLING = 2,
    CONNECTED_OUTGOING = 3,
    RINGING = 4,
    CONNECTED_INCOMING = 5,
    ENDING = 6
};

// The one call (one-to-one call or meeting) this client takes part in: its state machine, the call
// messages it exchanges with the other participants and the user's own devices, and the media
// session it starts and stops. Lives on the GUI thread: operations, timers, send completions and
// the queued slots all run there; onRecv runs on the commit worker's thread and reaches the state
// only through the queued recvCallMessage.
class TovraAudioVideoControlMgr : public TovraMsgSubscriber
{
    Q_OBJECT
public:
    static constexpr int kCallTimeoutMs = 30000;
    static constexpr int kRingTimeoutMs = 30000;

    explicit TovraAudioVideoControlMgr(QObject *parent = nullptr);
    // Releases the members only: neither stops the media session nor sends anything.
    ~TovraAudioVideoControlMgr() override;

    bool acceptsMessage(int convoType, int msgType, bool sentBySelf) override;
    bool onRecv(TovraCore::TovraMessage *message) override;

    // The conferencing client's interface (not owned); null refuses every call operation.
    void setSessionManager(TovraAudioVideoSessionManager *sessionMgr);
    TovraAudioVideoSessionManager *sessionManager() const { return m_sessionMgr; }
    // The call and ring limits; tests shorten them.
    void setTimerIntervals(int callTimerMs, int ringTimerMs);

    TovraCallState state() const { return m_state; }
    int numParticipantsJoined() const { return m_numParticipantsJoined; }
    // 0 nothing recorded, 1 the start failed, 2 superseded by the peer's simultaneous call.
    int startFailureReason() const { return m_startFailureReason; }
    void setStartFailureReason(int reason) { m_startFailureReason = reason; }
    bool isMeeting() const { return m_isMeeting; }
    QString startMsgId() const { return m_startMsgId; }
    QString eventId() const { return m_eventId; }

    // Operations of the front end (GUI thread). Of each pair of callbacks exactly one runs.
    void makeMeeting(TovraCore::TovraConvo *convo, QList<TovraCore::TovraUser *> invitees,
        std::function<void()> onStarted, std::function<void()> onFailed);
    void connectCall(QString callId, QByteArray callKey, QString callUri, QString vGroupId,
        QString senderUserIdHash, QString startMsgId, QStringList participants,
        std::function<void()> onJoined, std::function<void()> onFailed);
    void acceptIncomingCall(std::function<void()> onAccepted, std::function<void()> onFailed);
    void declineIncomingCall();
    void endCall();
    // The media session could not join the call (the front end shows its error): a one-to-one
    // call answered here whose caller was never seen ends with a failed-call summary, so that the
    // caller stops calling at once; any other call ends as by endCall.
    void endCallOnMediaFailure();
    // The session ends and its user and conversation records go with it: a call in any state is
    // ended on this device only (no call message, the session's sends would not finish) and the
    // manager keeps none of those records. The application controller calls it before the session
    // closes, and again after, for a call that rang meanwhile.
    void endCallAtSessionEnd();
    void addUserToVideoSession(TovraCore::TovraUser *user);
    QString currentCallString() const { return m_vGroupId; }

    // Sending (GUI thread). Null when nothing was queued; then neither callback runs unless the
    // message could not be built, which runs onFailed.
    QPointer<TovraSendContext> sendCallMessageToConvo(
        const TovraCore::TovraAudioVideoControlMessage &msg,
        std::function<void(TovraSendContext *)> onSent, std::function<void()> onFailed);
    QPointer<TovraSendContext> sendCallMessageToUser(TovraCore::TovraUser *user,
        const TovraCore::TovraAudioVideoControlMessage &msg,
        std::function<void(TovraSendContext *)> onSent, std::function<void()> onFailed);

    // For the conferencing client, from any thread: queue the matching slot on this thread.
    void invokeHandleConnectionEnded(bool connectionLost, QString error);
    void invokeHandleUserJoined();
    void invokeHandleUserLeft();

signals:
    void signalIncomingCall(QString statusMsg, QString subStatusMsg, QString notificationMsg,
        TovraCore::TovraUser *caller, TovraCore::TovraConvo *convo);
    void signalIncomingSimultaneousReciprocalCall();
    void signalNoMoreIncomingCall();
    void signalNumParticipantsJoinedChanged(int numParticipantsJoined);
    void signalCallEnded(QString error = QString());
    // state() changed.
    void signalStateChanged();

public slots:
    void recvCallMessage(QByteArray msgData, QString vGroupId, QString callerUserIdHash,
        long msgTimeStamp, QString startMsgId);
    void handleUserJoined();
    void handleUserLeft();
    void handleConnectionEnded(bool connectionLost, QString error);

private:
    void setState(TovraCallState newState);
    void resetCall();
    void reset();
    void onRingTimer();
    void onCallTimer();
    void onInitCallCompleted(
        TovraInitCallContext *context, QStringList participants, std::function<void()> onStarted);
    void onStartMessageSent(
        TovraSendContext *context, std::function<void()> onStarted, std::function<void()> onFailed);
    void startFailed();
    void detachPendingRequests();
    void sendSummary(int msgType, qint64 duration);
    // A one-to-one call answered here whose media has not yet shown the caller.
    bool answeredWithoutMedia() const;
    void sendSilentRing();
    // The sender takes part in the current call (a remote participant, an added user or the
    // host): only such a sender's summary ends or cancels it.
    bool isCallParticipant(const TovraCore::TovraUser *sender) const;
    // Repeats an operation on this thread once the running media session has ended.
    void afterSessionFinished(std::function<void()> repeat);

    TovraAudioVideoSessionManager *m_sessionMgr = nullptr; // not owned
    TovraCallState m_state = READY;
    std::function<void()> m_onCallAnswered;
    std::function<void()> m_onCallNotAnswered;
    QTimer m_callTimer;
    std::function<void()> m_onStartFailed;
    QPointer<TovraInitCallContext> m_pendingInitCall;
    QPointer<TovraSendContext> m_pendingStartSend;
    QTimer m_ringTimer;
    QElapsedTimer m_callElapsed;
    QString m_eventId;
    QByteArray m_callKey;
    QString m_callUri;
    QString m_vGroupId;
    bool m_isMeeting = false;
    QString m_startMsgId;
    // Borrowed from the global user list; never freed here.
    QList<TovraCore::TovraUser *> m_remoteUsers;
    QList<TovraCore::TovraUser *> m_addedUsers;
    QMap<TovraCore::TovraUser *, QString> m_inviteMsgIds;
    qint32 m_numParticipantsJoined = 0;
    qint32 m_startFailureReason = 0;
    // Composes and sends the call messages and keeps their entries in the conversations.
    TovraCallEntries m_entries;
};

} // namespace TovraCore
