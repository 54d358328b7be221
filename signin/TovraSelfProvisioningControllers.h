#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace TovraCore {
class TovraAccount;
}

// What the self-registration helper needs of the application controller and of the front-end
// controller, in one interface whose implementation forwards each half to its controller (the
// helper holds one pointer; null means no controller, and the calls that need one are skipped).
// Called on the GUI thread only.
class TovraSelfProvisioningControllers
{
public:
    virtual ~TovraSelfProvisioningControllers() = default;

    // ---- Application controller ----
    // A modal message for the user; text and title as given.
    virtual void showError(const QString &text, const QString &title) = 0;
    // Clears the local account before a registration replaces it.
    virtual void slotResetAccount() = 0;
    // Registers the account on this device (cloud registration and forgotten password).
    virtual void slotRegisterEnterprise(const QString &userId, const QString &password,
        const QString &transactionId, bool newUser, bool sync, bool rekey)
        = 0;
    // Registers the account on a network run on the company's own servers.
    virtual void slotRegisterOnPrem(const QString &userName, const QString &password,
        const QString &newPassword, const QString &salt, const QString &transactionId, bool newUser,
        bool sync)
        = 0;
    // Loads the contacts of the signed-in account (the end of the registration road).
    virtual void slotContactManagementStart() = 0;
    // A new pre-registration signing key, and the nine words derived from it.
    virtual void renewPreRegistrationData() = 0;
    virtual QStringList preRegistrationKeyPhrase() = 0;
    // The signed-in account; null when no account is signed in.
    virtual TovraCore::TovraAccount *signedInAccount() = 0;

    // ---- Front-end controller ----
    // The nine words shown while the identity video is recorded (the verification-video helper's
    // randomWords).
    virtual void setRandomWords(const QStringList &words) = 0;
    virtual void resetInviteModelStatus() = 0;
    // Shows the network of the signed-in account anew.
    virtual void slotRefreshNetworkInfo() = 0;
    // Serves the image as "image://imageserver/<id>".
    virtual void addImage(const QString &id, const QImage &image) = 0;
    // The media recorder's raw identity video and the compression's output, absolute paths in the
    // verify folder.
    virtual QString uncompressedVideoPath() = 0;
    virtual QString compressedVideoPath() = 0;
    // The raw video is being compressed or sent (inUse) or no longer: while it is, the media
    // recorder starts no new recording over it.
    virtual void setRecordedVideoInUse(bool inUse) = 0;
};
