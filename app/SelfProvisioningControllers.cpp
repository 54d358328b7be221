/*
 * Passes the self-registration helper's calls on at once and keeps no state but the controller
 * pointer. One group of calls goes to the controller, which is used unchecked and so must outlive
 * this object. The other group reaches the front end, which is looked up through the controller
 * for each call and may be absent. The signed-in account comes from neither, but from the active
 * session.
 */
#include "app/SelfProvisioningControllers.h"

#include "app/tovraMain.h"
#include "core/api/TovraSession.h"
#include "ui/front/TovraFrontEnd.h"

SelfProvisioningControllers::SelfProvisioningControllers(tovraMain *controller)
    : m_controller(controller)
{ }

TovraFrontEnd *SelfProvisioningControllers::frontEnd() const
{
    return m_controller->frontEnd();
}

void SelfProvisioningControllers::showError(const QString &text, const QString &title)
{
    m_controller->showError(text, title);
}

void SelfProvisioningControllers::slotResetAccount()
{
    m_controller->slotResetAccount();
}

void SelfProvisioningControllers::slotRegisterEnterprise(const QString &userId,
    const QString &password, const QString &transactionId, bool newUser, bool sync, bool rekey)
{
    m_controller->slotRegisterEnterprise(userId, password, transactionId, newUser, sync, rekey);
}

void SelfProvisioningControllers::slotRegisterOnPrem(const QString &userName,
    const QString &password, const QString &newPassword, const QString &salt,
    const QString &transactionId, bool newUser, bool sync)
{
    m_controller->slotRegisterOnPrem(
        userName, password, newPassword, salt, transactionId, newUser, sync);
}

void SelfProvisioningControllers::slotContactManagementStart()
{
    m_controller->slotContactManagementStart();
}

void SelfProvisioningControllers::renewPreRegistrationData()
{
    m_controller->renewPreRegistrationData();
}

QStringList SelfProvisioningControllers::preRegistrationKeyPhrase()
{
    return m_controller->preRegistrationKeyPhrase();
}

// Null both without an active session and when the session has no account, so callers have to test
// the result.
TovraCore::TovraAccount *SelfProvisioningControllers::signedInAccount()
{
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    return active ? active->account() : nullptr;
}

void SelfProvisioningControllers::setRandomWords(const QStringList &words)
{
    // The pointer is fetched for this call and not kept, so a front end that has since gone is not
    // used. The methods below follow the same pattern.
    if (TovraFrontEnd *front = frontEnd())
        front->setRandomWords(words);
}

void SelfProvisioningControllers::resetInviteModelStatus()
{
    if (TovraFrontEnd *front = frontEnd())
        front->resetInviteModelStatus();
}

void SelfProvisioningControllers::slotRefreshNetworkInfo()
{
    if (TovraFrontEnd *front = frontEnd())
        front->slotRefreshNetworkInfo();
}

void SelfProvisioningControllers::addImage(const QString &id, const QImage &image)
{
    if (TovraFrontEnd *front = frontEnd())
        front->storeImage(id, image);
}

QString SelfProvisioningControllers::uncompressedVideoPath()
{
    TovraFrontEnd *front = frontEnd();
    return front ? front->uncompressedVideoPath() : QString();
}

QString SelfProvisioningControllers::compressedVideoPath()
{
    TovraFrontEnd *front = frontEnd();
    return front ? front->compressedVideoPath() : QString();
}

// The mark that ReloginController::slotResetAccount reads to decide whether the verification files
// stay. It has to be set before a registration resets the account, or the video is removed with
// the other files; without a front end it is not recorded.
void SelfProvisioningControllers::setRecordedVideoInUse(bool inUse)
{
    if (TovraFrontEnd *front = frontEnd())
        front->setRecordedVideoInUse(inUse);
}
