/*
 * Reacts to the call button, join requests, incoming calls and the call window, and keeps
 * TovraAudioVideoControlMgr, the two windows and DashboardData in step. Placing, answering and
 * joining follow one pattern: prepare and show the call window, ask the call service to start,
 * then mark the call as running on success or close the window on failure. The in-call flag lives
 * in DashboardData and is changed here through setInCall(), whereas the service's own state
 * decides whether a call may be placed or joined. Media and screen sharing go through the
 * KaloProxyAdapter, which may be absent.
 */
#include "ui/front/calls/CallController.h"

#include "calls/CallWindowScene.h"
#include "calls/KaloProxy.h"
#include "calls/KaloProxyAdapter.h"
#include "core/control/TovraAudioVideoControlMgr.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "ui/TovraUiLog.h"
#include "ui/front/ActiveConvoController.h"
#include "ui/front/FrontCommandRules.h"
#include "ui/front/FrontObjects.h"
#include "ui/front/MainWindowScene.h"
#include "ui/front/RootSignalConnect.h"
#include "ui/front/TovraAppControl.h"
#include "ui/front/calls/CallWindowWiring.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/DashboardData.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWindow>

using TovraCore::TovraAudioVideoControlMgr;
using TovraCore::TovraUser;

namespace {

// Stands in when the call service is gone by the time the failure is handled; being neither 0 nor
// kStartTakenOver, it leads to the message box.
constexpr int kStartFailed = 1;
constexpr int kStartTakenOver = 2;

} // namespace

CallController::CallController(FrontScene *scene, const FrontServiceSource *services,
    const FrontObjects &objects, TovraAppControl *app, QObject *parent)
    : FeatureController(scene, services, parent)
    , m_app(app)
    , m_convoActivator(objects.convoActivator)
    , m_dashboardData(objects.dashboard)
{ }

void CallController::connectMainRoot(QObject *root)
{
    // The call button starts calls only through the call client's adapter: without one it stays
    // unwired.
    if (callAdapter())
        connectRootSignal(root, MainWindowScene::sig::signalAudioVideoButtonPress, this,
            "handleAudioVideoButtonPress()");
    connectRootSignal(root, MainWindowScene::sig::requestJoinMeeting, this,
        "handleJoinMeeting(QString,QVariant,QString,QString,QString,QString,QVariant)");
}

KaloProxyAdapter *CallController::callAdapter() const
{
    // Asked for on each use and not kept, so callers have to handle null every time.
    return m_app ? m_app->callAdapter() : nullptr;
}

void CallController::connectCallWindow(QObject *root)
{
    KaloProxyAdapter *adapter = callAdapter();
    wireCallWindowToAdapter(root, adapter);
    // Qt::UniqueConnection works with member functions but not with lambdas, so the receiver has
    // to remain a named method. Queued delivery brings the error over to this object's thread
    // before any window is touched.
    if (adapter) {
        // Emitted on the session loop's thread; once, however often a call window is attached.
        connect(adapter, &KaloProxyAdapter::connectionError, this,
            &CallController::closeCallWindowWithError,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    }
    connectRootSignal(root, CallWindowScene::sig::signalStartScreenShare, this,
        "handleStartScreenShare(int,bool)");
    connectRootSignal(root, CallWindowScene::sig::additionalUsersSelected, this,
        "handleAdditionalUsersSelected(QString)");
    connectRootSignal(
        root, CallWindowScene::sig::signalStopAudioVideoSession, this, "handleStopAVSession()");
}

void CallController::connectCallEvents()
{
    TovraAudioVideoControlMgr *calls = services().calls;
    // The flag takes the place of Qt::UniqueConnection, which the lambdas below cannot use. It is
    // set only once a call service exists, so a call that came too early can be repeated.
    if (!calls || m_callEventsConnected)
        return;
    m_callEventsConnected = true;
    using Mgr = TovraAudioVideoControlMgr;
    connect(calls, &Mgr::signalIncomingCall, this,
        [this](QString statusMsg, QString subStatusMsg, QString notificationMsg,
            TovraCore::TovraUser *caller, TovraCore::TovraConvo *convo) {
            onIncomingCall(statusMsg, subStatusMsg, notificationMsg, caller, convo);
        });
    connect(calls, &Mgr::signalNoMoreIncomingCall, this, [this] { onNoMoreIncomingCall(); });
    connect(calls, &Mgr::signalIncomingSimultaneousReciprocalCall, this,
        [this] { onIncomingSimultaneousReciprocalCall(); });
    connect(calls, &Mgr::signalNumParticipantsJoinedChanged, this,
        [this](int count) { onNumParticipantsJoinedChanged(count); });
    connect(calls, &Mgr::signalCallEnded, this, [this](QString error) { onCallEnded(error); });
    // Active means any state but READY, so it is already true while a call is being placed. The
    // in-call flag follows later, when the start has succeeded.
    connect(calls, &Mgr::signalStateChanged, this,
        [this, calls] { m_dashboardData->setCallActive(calls->state() != TovraCore::READY); });
}

void CallController::closeCallWindow()
{
    invokeCallRoot(CallWindowScene::fn::closeCallWindow);
}

void CallController::setCallAlert(CallAlert show, std::function<void()> stop)
{
    // Both functions are replaced together. Either may be empty: calls then do not ring, or there
    // is nothing to stop.
    m_showCallAlert = std::move(show);
    m_stopRinging = std::move(stop);
}

void CallController::stopRinging()
{
    if (m_stopRinging)
        m_stopRinging();
}

void CallController::setInCall(bool inCall)
{
    TovraAudioVideoControlMgr *calls = services().calls;
    // The call's identifier is asked for only when a call begins; ending one stores an empty
    // string with the flag.
    m_dashboardData->setCall(inCall, inCall && calls ? calls->currentCallString() : QString());
}

bool CallController::isOneToOneView() const
{
    ConvoItem *item = m_convoActivator->currentItem();
    // Without a current conversation the answer is false, so callers fall back to the meeting
    // layout and wording.
    return item && !item->isRoom() && !item->isGroup();
}

QString CallController::otherCallParty() const
{
    QStringList names = m_convoActivator->convoUsers().toStringList();
    if (TovraUser *self = TovraUser::getSelfUser())
        names.removeAll(self->getUserName());
    // A name comes back only when exactly one is left: "me" and "ann" give "ann", while three
    // members, or the user alone, give an empty string and callers then set no name.
    return names.size() == 1 ? names.first() : QString();
}

void CallController::handleAudioVideoButtonPress()
{
    TovraAudioVideoControlMgr *calls = services().calls;
    if (!calls || !callRoot())
        return;
    // While a call runs, the button just brings its window to the front.
    if (m_dashboardData->inCall()) {
        invokeCallRoot(CallWindowScene::fn::raise);
        return;
    }
    // A call that is still being placed or answered is left alone, so a second press does not
    // start another one.
    if (calls->state() != TovraCore::READY)
        return;
    ConvoItem *item = m_convoActivator->currentItem();
    if (!item || !item->convo())
        return;
    const bool oneToOne = isOneToOneView();
    if (oneToOne) {
        // The ringback starts before the request goes out and is meant for one-to-one calls. Both
        // callbacks switch it off without asking which kind of call it was.
        invokeMainRoot(MainWindowScene::fn::playRingbackSound, { true });
        const QString other = otherCallParty();
        if (!other.isEmpty())
            invokeCallRoot(CallWindowScene::fn::setOtherCallUser, { other });
    }
    invokeCallRoot(CallWindowScene::fn::setViewMode, { oneToOne });
    invokeCallRoot(CallWindowScene::fn::showAndRaise);
    callRoot()->setProperty(CallWindowScene::prop::isIncoming.name, false);

    // Cleared before each attempt, because the failure callback reads this value and would
    // otherwise see the reason of an earlier call.
    calls->setStartFailureReason(0);
    // The callbacks may run after this controller is gone; each checks the pointer before it
    // touches anything.
    QPointer<CallController> self(this);
    calls->makeMeeting(
        item->convo(), {},
        [self] {
            if (!self)
                return;
            self->setInCall(true);
            self->invokeMainRoot(MainWindowScene::fn::playRingbackSound, { false });
        },
        [self, oneToOne] {
            if (!self)
                return;
            TovraAudioVideoControlMgr *mgr = self->services().calls;
            // The code decides what the user sees: 2 leaves the window open, 0 closes it silently,
            // and any other value closes it and opens a message box.
            const int code = mgr ? mgr->startFailureReason() : kStartFailed;
            qCWarning(lcUi) << "Start meeting failed!" << code;
            self->invokeMainRoot(MainWindowScene::fn::playRingbackSound, { false });
            // The other side's simultaneous call took the start over: its window stays.
            if (code == kStartTakenOver)
                return;
            self->setInCall(false);
            self->closeCallWindow();
            if (code != 0)
                self->showMessageBox(oneToOne ? tr("There was a problem starting this call")
                                              : tr("There was a problem starting this meeting"),
                    QString());
        });
}

void CallController::answerRingingCall()
{
    stopRinging();
    TovraAudioVideoControlMgr *calls = services().calls;
    if (!calls)
        return;
    // Has to come first: otherCallParty() and isOneToOneView() below read the active conversation,
    // and would describe the one the user was looking at instead of the caller's.
    m_convoActivator->activateConvo(calls->currentCallString());
    const QString other = otherCallParty();
    if (!other.isEmpty())
        invokeCallRoot(CallWindowScene::fn::setOtherCallUser, { other });
    const bool oneToOne = isOneToOneView();
    invokeCallRoot(CallWindowScene::fn::setViewMode, { oneToOne });
    if (callRoot())
        callRoot()->setProperty(CallWindowScene::prop::isIncoming.name, true);
    invokeCallRoot(CallWindowScene::fn::showAndRaise);
    QPointer<CallController> self(this);
    // The in-call flag is set only on success, so the failure path has just the window to close
    // and the error to show.
    calls->acceptIncomingCall(
        [self] {
            if (self)
                self->setInCall(true);
        },
        [self, oneToOne] {
            if (!self)
                return;
            self->closeCallWindow();
            self->showMessageBox(oneToOne ? tr("There was a problem joining this call")
                                          : tr("There was a problem joining this meeting"),
                QString());
        });
}

void CallController::handleAcceptCall()
{
    if (!callRoot())
        return;
    // With a call already running, accepting only raises its window; the ringing call is not
    // answered here.
    if (m_dashboardData->inCall()) {
        invokeCallRoot(CallWindowScene::fn::raise);
        return;
    }
    answerRingingCall();
}

void CallController::handleDeclineCall()
{
    if (TovraAudioVideoControlMgr *calls = services().calls)
        calls->declineIncomingCall();
}

void CallController::handleJoinMeeting(QString callID, QVariant callKey, QString callURI,
    QString vGroupId, QString senderUserIdHash, QString startMsgId, QVariant participants)
{
    qCDebug(lcUi) << "CallController::handleJoinMeeting";
    TovraAudioVideoControlMgr *calls = services().calls;
    if (!calls || !callRoot())
        return;
    // Joining starts over from a clean state: a call being placed or answered would be dropped
    // without a word to the other side.
    if (calls->state() != TovraCore::READY) {
        invokeCallRoot(CallWindowScene::fn::raise);
        return;
    }
    // A joined meeting gets the meeting layout whatever conversation is open, hence the fixed
    // false.
    invokeCallRoot(CallWindowScene::fn::setViewMode, { false });
    callRoot()->setProperty(CallWindowScene::prop::isIncoming.name, true);
    invokeCallRoot(CallWindowScene::fn::showAndRaise);
    QPointer<CallController> self(this);
    calls->connectCall(
        callID, callKey.toByteArray(), callURI, vGroupId, senderUserIdHash, startMsgId,
        participants.toStringList(),
        [self] {
            if (self)
                self->setInCall(true);
        },
        [self] {
            if (!self)
                return;
            self->closeCallWindow();
            self->showMessageBox(tr("There was a problem joining this meeting"), QString());
        });
}

void CallController::handleStartScreenShare(int sharedScreenIndex, bool appSharingRequest)
{
    QVariant floating;
    invokeCallRoot(CallWindowScene::fn::getFloatingCallControlsWindow, {}, &floating);
    auto *window = qobject_cast<QWindow *>(floating.value<QObject *>());
    // Creates the native window now, so that it exists when the share target function receives it,
    // even if it has not been shown yet.
    if (window)
        window->create();
    quint64 id = 0;
    // An index beyond the offered list shares nothing: id 0 would name no screen or window the
    // user chose.
    if (!m_shareTarget
        || !m_shareTarget(
            sharedScreenIndex, appSharingRequest, appSharingRequest ? nullptr : window, &id)) {
        qCWarning(lcUi) << "screen share: nothing offered at" << sharedScreenIndex << "app"
                        << appSharingRequest;
        return;
    }
    if (KaloProxyAdapter *adapter = callAdapter())
        adapter->startScreenShare(int(id), appSharingRequest);
}

void CallController::handleAdditionalUsersSelected(QString hashes)
{
    TovraAudioVideoControlMgr *calls = services().calls;
    if (!calls)
        return;
    QStringList names;
    for (const QString &id : FrontCommandRules::splitIds(hashes)) {
        TovraUser *user = TovraUser::findByUserID(id);
        // An id without a known user is skipped and the others still go through: three ids with
        // one unknown add two people. Call control gets them one by one, the call client gets all
        // the names at once afterwards.
        if (!user)
            continue;
        names.append(user->getUserName());
        calls->addUserToVideoSession(user);
    }
    KaloProxyAddUsersToCall(names);
}

void CallController::handleStopAVSession()
{
    if (TovraAudioVideoControlMgr *calls = services().calls)
        calls->endCall();
    // Cleared here even without a call service. A call-ended signal that arrives afterwards finds
    // the flag false and does not close the window again.
    setInCall(false);
    stopRinging();
}

void CallController::closeCallWindowWithError(QString errMsg)
{
    closeCallWindow();
    showMessageBox(errMsg, QStringLiteral("Meeting connection error"));
    // The media is gone: call control ends the call, so that the summary goes to the conversation
    // and the other side stops calling or ringing.
    if (TovraAudioVideoControlMgr *calls = services().calls)
        calls->endCallOnMediaFailure();
    // The ordinary stop path then clears the in-call flag and silences any ringing.
    handleStopAVSession();
}

void CallController::showCallInviteNotificationToast(QString inviter, QStringList invitees)
{
    invokeCallRoot(CallWindowScene::fn::showInviteNotificationToast, { inviter, invitees });
}

void CallController::updateAudioMuteState(bool mute)
{
    invokeCallRoot(CallWindowScene::fn::updateAudioMuteState, { mute });
}

void CallController::updateCameraMuteState(bool mute)
{
    invokeCallRoot(CallWindowScene::fn::updateCameraMuteState, { mute });
}

void CallController::onIncomingCall(const QString &statusMsg, const QString &subStatusMsg,
    const QString &notificationMsg, TovraCore::TovraUser *caller, TovraCore::TovraConvo *convo)
{
    // Until sign-in is complete an incoming call shows neither the tray message nor the alert.
    // During a running call the tray message still appears, but nothing rings.
    if (!m_dashboardData->loginCompleted())
        return;
    if (m_app)
        m_app->showTrayMsg(notificationMsg);
    // A second call while one runs does not ring.
    if (!m_dashboardData->inCall() && m_showCallAlert)
        m_showCallAlert(statusMsg, subStatusMsg, caller, convo);
}

void CallController::onNoMoreIncomingCall()
{
    qCDebug(lcUi) << "signalNoMoreIncomingCall";
    stopRinging();
}

void CallController::onIncomingSimultaneousReciprocalCall()
{
    // Answers without waiting for the user to accept. This is the counterpart of kStartTakenOver:
    // the failed start leaves the call window open, and the answered call goes on in it.
    if (m_dashboardData->loginCompleted())
        answerRingingCall();
}

void CallController::onNumParticipantsJoinedChanged(int)
{
    TovraAudioVideoControlMgr *calls = services().calls;
    // The signal's own count is ignored and the service asked instead, so the window gets the
    // number that holds now.
    if (callRoot() && calls)
        callRoot()->setProperty(
            CallWindowScene::prop::numParticipantsJoined.name, calls->numParticipantsJoined());
}

void CallController::onCallEnded(const QString &error)
{
    // The window is closed only for a call that was running. When a caller gives up before the
    // answer, the flag is still false: the ringing stops below and an error, if there is one, is
    // still shown.
    if (m_dashboardData->inCall() && m_dashboardData->loginCompleted()) {
        setInCall(false);
        closeCallWindow();
    }
    stopRinging();
    if (!error.isEmpty())
        showMessageBox(error, QString());
}
