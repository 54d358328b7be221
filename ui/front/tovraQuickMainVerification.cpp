// The identity-verification prompts of the open one-to-one conversation: record, send or watch a
// verification video, chosen by the conversation's key-verification state and the contact's
// verified value.
#include "core/api/EnvironmentMgr.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "ui/TovraUiLog.h"
#include "ui/front/ActiveConvoController.h"
#include "ui/front/MainWindowScene.h"
#include "ui/front/Recorder.h"
#include "ui/front/SecurityVideoHelper.h"
#include "ui/front/tovraQuickMain.h"
#include "ui/models/ConvoItem.h"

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

void tovraQuickMain::checkConvoVerificationState()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (!environment || !environment->requireTransitiveTrust())
        return;
    ConvoItem *item = m_convoActivator ? m_convoActivator->currentItem() : nullptr;
    TovraConvo *convo = item ? item->convo() : nullptr;
    if (!convo || convo->convoType != TovraConvo::OneToOne)
        return;

    const qint32 state = convo->guiVerificationState;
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
        if (contact->Verified == TovraUser::kUnknown
            || environment->verificationMode() == EnvironmentMgr::VerificationRequired)
            invokeMainRoot(MainWindowScene::fn::startSendVerificationVideoFor1to1,
                { contact->userName, state });
        return;
    }
    case 3:
    case 5:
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

void tovraQuickMain::showRecordPopup(TovraConvo *convo)
{
    TovraUser *contact = convo ? onlyMember(convo) : nullptr;
    if (!contact)
        return;
    // State 5: the contact answered already; the prompt then only offers recording.
    const bool verificationRequest = convo->guiVerificationState != 5;
    invokeMainRoot(
        MainWindowScene::fn::showRecordPopup, { contact->userName, verificationRequest });
}
