/*
 * Keeps the main window's identity-verification prompts in step with the open conversation. A
 * change of conversation, message activity in either list, or a signal from the root object leads
 * to a fresh look at the current item; no conversation is remembered between calls. Rooms have
 * their members checked through the unverified-users helper, while one-to-one conversations get a
 * prompt to send, watch or record a video, chosen from the verification state. Both paths do
 * nothing unless the environment requires transitive trust.
 */
#include "ui/front/verification/VerificationController.h"

#include "core/api/EnvironmentMgr.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "signin/UserSelfProvisioningHelper.h"
#include "ui/TovraUiLog.h"
#include "ui/front/ActiveConvoController.h"
#include "ui/front/FrontObjects.h"
#include "ui/front/MainWindowScene.h"
#include "ui/front/Recorder.h"
#include "ui/front/RootSignalConnect.h"
#include "ui/front/SecurityVideoHelper.h"
#include "ui/front/TovraAppControl.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/Settings.h"
#include "ui/models/UnverifiedUsersHelper.h"

#include <QPointer>

using TovraCore::TovraConvo;
using TovraCore::TovraUser;

namespace {

// The one member of a one-to-one conversation; null when it has none or more.
TovraUser *onlyMember(TovraConvo *convo)
{
    const QList<TovraUser *> users = convo->users();
    return users.size() == 1 ? users.first() : nullptr;
}

} // namespace

// The conversation models and the activator must exist already, since their signals are connected
// here. Using this object as context ends the connections when it is destroyed.
VerificationController::VerificationController(
    FrontScene *scene, const FrontObjects &objects, TovraAppControl *app, QObject *parent)
    : FeatureController(scene, nullptr, parent)
    , m_app(app)
    , m_convoActivator(objects.convoActivator)
    , m_securityVideoHelper(objects.securityVideoHelper)
    , m_unverifiedUsersHelper(objects.unverifiedUsersHelper)
{
    // Both lists are connected to the same check. Activity in a background conversation also
    // triggers it, but it evaluates only the open one.
    for (ConvoModel *model : { objects.roomModel, objects.oneToOneModel })
        connect(model, &ConvoModel::messageActivity, this,
            &VerificationController::checkConvoVerificationState);
    connect(m_convoActivator, &ActiveConvoController::currentConvoChanged, this,
        [this] { onCurrentConvoChanged(); });
}

// Signals and slots are matched by text at run time, so renaming a slot or changing its parameters
// must be repeated here. The video id goes straight to the app control, not through this
// controller.
void VerificationController::connectMainRoot(QObject *root)
{
    connectRootSignal(root, MainWindowScene::sig::sendVideoId, m_app, "slotSendVideoId(QString)");
    connectRootSignal(root, MainWindowScene::sig::checkConvoVerificationState, this,
        "checkConvoVerificationState()");
}

// Handles both kinds of conversation: the room check runs first and also clears old results, then
// the one-to-one check follows if it applies. The trust test is repeated in
// checkConvoVerificationState because that method is also reached by signals.
void VerificationController::onCurrentConvoChanged()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (!environment || !environment->requireTransitiveTrust())
        return;
    checkForUnverified();
    ConvoItem *item = m_convoActivator->currentItem();
    if (item && item->convo() && item->convo()->convoType == TovraCore::TovraConvo::OneToOne)
        checkConvoVerificationState();
}

void VerificationController::checkForUnverified()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (!environment || !environment->requireTransitiveTrust())
        return;
    // Cleared before the conversation is examined, so moving from a room to a one-to-one
    // conversation, or to none, leaves no members of the old room listed.
    m_unverifiedUsersHelper->clear();
    ConvoItem *item = m_convoActivator->currentItem();
    TovraConvo *convo = item ? item->convo() : nullptr;
    // A room whose sync log has no message events yet is not checked, and its list stays empty.
    if (!convo || convo->convoType != TovraConvo::Room || !convo->syncLog.hasMsgEvents())
        return;
    m_unverifiedUsersHelper->checkConvoUsers(convo, convo->users(), convo->masterOfRoom);
}

void VerificationController::checkConvoVerificationState()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (!environment || !environment->requireTransitiveTrust())
        return;
    ConvoItem *item = m_convoActivator ? m_convoActivator->currentItem() : nullptr;
    TovraConvo *convo = item ? item->convo() : nullptr;
    if (!convo || convo->convoType != TovraConvo::OneToOne)
        return;

    const qint32 state = convo->guiVerificationState;
    // States 0 and 1 may ask the user to send a video, 3 and 5 lead to watching or recording one,
    // and any other value, such as 2 or 4, hides the send prompt.
    switch (state) {
    case 0:
    case 1: {
        TovraUser *contact = onlyMember(convo);
        if (!contact) {
            qCDebug(lcUi) << "initiateSecurityVideoPopup convo has no users";
            return;
        }
        if (contact->Verified == TovraUser::kVerified)
            return;
        // A contact whose value is kUnknown is prompted for in every mode. One that is neither
        // kVerified nor kUnknown is prompted for only when the mode is VerificationRequired.
        if (contact->Verified == TovraUser::kUnknown
            || environment->verificationMode() == EnvironmentMgr::VerificationRequired)
            invokeMainRoot(MainWindowScene::fn::startSendVerificationVideoFor1to1,
                { contact->userName, state });
        return;
    }
    case 3:
    case 5:
        // The popup opens directly if verification is off or the user already has a video.
        // Otherwise recording comes first: state 3 then passes true to the record prompt, state 5
        // false.
        if (environment->verificationMode() == EnvironmentMgr::VerificationNone
            || m_securityVideoHelper->hasSelfVideo())
            m_securityVideoHelper->initiateSecurityVideoPopup(convo);
        else
            showRecordPopup(convo);
        return;
    default:
        invokeMainRoot(MainWindowScene::fn::hideSendVerificationVideoFor1to1);
    }
}

void VerificationController::showRecordPopup(TovraConvo *convo)
{
    // Accepts a null conversation. Without exactly one member there is no name to show, so no
    // prompt appears.
    TovraUser *contact = convo ? onlyMember(convo) : nullptr;
    if (!contact)
        return;
    // State 5: the contact answered already; the prompt then only offers recording.
    const bool verificationRequest = convo->guiVerificationState != 5;
    invokeMainRoot(
        MainWindowScene::fn::showRecordPopup, { contact->userName, verificationRequest });
}
