#pragma once

#include "app/TovraMainFeature.h"

#include <QList>
#include <QString>

class TovraAccountInfoGetContext;
class TovraContactValidateContext;
namespace TovraCore {
class TovraUser;
}

// Device information, profiles and contacts, the contact finder and the verification videos.
class ContactActions : public TovraMainFeature
{
    Q_OBJECT
public:
    using TovraMainFeature::TovraMainFeature;

    void slotDevInfoStart();
    // The *Done handlers (and the validate ones) read a completed request; its poster deletes it.
    void slotDevInfoDone(TovraAccountInfoGetContext *c);
    void slotGetProfiles(const QList<TovraCore::TovraUser *> &users, bool needsBackup);
    void slotGetProfile(TovraCore::TovraUser *user);
    void slotFriendFinderConfigComplete(bool findContacts);
    void updateFriendFinder(bool enable);
    void updateUseMacContacts(bool enable);
    void validateEmailContact(const QString &address);
    void validatePhoneContact(const QString &number);
    void slotEmailValidate(TovraContactValidateContext *c);
    void slotPhoneValidate(TovraContactValidateContext *c);
    void slotUserVideoUpdate(const QString &vinfo);
    void slotSendVideoId(const QString &userName);
    bool sendNotNowVerification(const QString &userName);
};
