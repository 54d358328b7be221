#pragma once

#include "signin/TovraSelfProvisioningControllers.h"

class TovraFrontEnd;
class tovraMain;

// The self-registration helper's way to the application controller and to the front end the
// controller holds. The controller makes it once its front end exists and clears it from the helper
// before either goes. GUI thread only.
class SelfProvisioningControllers : public TovraSelfProvisioningControllers
{
public:
    explicit SelfProvisioningControllers(tovraMain *controller);

    // The application controller's half.
    void showError(const QString &text, const QString &title) override;
    void slotResetAccount() override;
    void slotRegisterEnterprise(const QString &userId, const QString &password,
        const QString &transactionId, bool newUser, bool sync, bool rekey) override;
    void slotRegisterOnPrem(const QString &userName, const QString &password,
        const QString &newPassword, const QString &salt, const QString &transactionId, bool newUser,
        bool sync) override;
    void slotContactManagementStart() override;
    void renewPreRegistrationData() override;
    QStringList preRegistrationKeyPhrase() override;
    TovraCore::TovraAccount *signedInAccount() override;

    // The front end's half: nothing happens (empty paths) while the controller has no front end.
    void setRandomWords(const QStringList &words) override;
    void resetInviteModelStatus() override;
    void slotRefreshNetworkInfo() override;
    void addImage(const QString &id, const QImage &image) override;
    QString uncompressedVideoPath() override;
    QString compressedVideoPath() override;
    void setRecordedVideoInUse(bool inUse) override;

private:
    TovraFrontEnd *frontEnd() const;

    tovraMain *m_controller; // not owned
};
