#pragma once

#include "ui/front/FeatureController.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class ActiveConvoController;
class KaloProxyAdapter;
class QWindow;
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

    // What a share chooser's index names: the id to share, and the window a screen capture leaves
    // out (floating: the call controls window; null for a window share). False when the index
    // names nothing offered.
    using ShareTarget
        = std::function<bool(int index, bool appSharing, QWindow *floating, quint64 *id)>;

    CallController(FrontScene *scene, const FrontServiceSource *services,
        const FrontObjects &objects, TovraAppControl *app, QObject *parent);

    void connectMainRoot(QObject *root) override;
    // The call window's root signals.
    void connectCallWindow(QObject *root);
    // The call-control manager's events, once; they need no scene.
    void connectCallEvents();
    void setCallAlert(CallAlert show, std::function<void()> stop);
    // Without one no screen or window is offered, and no share starts.
    void setShareTarget(ShareTarget target) { m_shareTarget = std::move(target); }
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
    KaloProxyAdapter *callAdapter() const;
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
    ShareTarget m_shareTarget;
    bool m_callEventsConnected = false;
};
