#pragma once

#include "ui/front/FeatureController.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class ActiveConvoController;
class DashboardData;
class FrontObjects;
class TovraAppControl;
namespace TovraCore {
class TovraConvo;
class TovraUser;
}

// Calls: starting, answering, joining and ending calls, screen sharing, adding people, the ringing
// of an incoming call, and the call's state in both scenes. Lives on the GUI thread.
class CallController : public FeatureController
{
    Q_OBJECT

public:
    // The ringing of an incoming call and its end, shown by the incoming-call helper of the call
    // client once it exists; without them a call does not ring.
    using CallAlert = std::function<void(const QString &statusMsg, const QString &subStatusMsg,
        TovraCore::TovraUser *caller, TovraCore::TovraConvo *convo)>;

    CallController(FrontScene *scene, const FrontServiceSource *services,
        const FrontObjects &objects, TovraAppControl *app, QObject *parent);

    void connectMainRoot(QObject *root) override;
    // The call window's root signals.
    void connectCallWindow(QObject *root);
    // The call-control manager's events, once; they need no scene.
    void connectCallEvents();
    void setCallAlert(CallAlert show, std::function<void()> stop);
    void closeCallWindow();

public slots:
    void handleAudioVideoButtonPress();
    void handleAcceptCall();
    void handleDeclineCall();
    void handleJoinMeeting(QString callID, QVariant callKey, QString callURI, QString vGroupId,
        QString senderUserIdHash, QString startMsgId, QVariant participants);
    void showCallInviteNotificationToast(QString inviter, QStringList invitees);
    void updateAudioMuteState(bool mute);
    void updateCameraMuteState(bool mute);
    void closeCallWindowWithError(QString errMsg);
    void handleStopAVSession();
    void handleAdditionalUsersSelected(QString hashes);
    void handleStartScreenShare(int sharedScreenIndex, bool appSharingRequest);

private:
    void stopRinging();
    void setInCall(bool inCall);
    bool isOneToOneView() const;
    // The other member of the open conversation, without the signed-in user; empty unless one.
    QString otherCallParty() const;
    // Accept of the ringing call: shared by the accept button and the simultaneous call.
    void answerRingingCall();

    // Call events from the call-control manager.
    void onIncomingCall(const QString &statusMsg, const QString &subStatusMsg,
        const QString &notificationMsg, TovraCore::TovraUser *caller, TovraCore::TovraConvo *convo);
    void onNoMoreIncomingCall();
    void onIncomingSimultaneousReciprocalCall();
    void onNumParticipantsJoinedChanged(int count);
    void onCallEnded(const QString &error);

    TovraAppControl *m_app; // not owned
    ActiveConvoController *m_convoActivator;
    DashboardData *m_dashboardData;
    CallAlert m_showCallAlert;
    std::function<void()> m_stopRinging;
    bool m_callEventsConnected = false;
};
