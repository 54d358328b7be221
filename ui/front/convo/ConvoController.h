#pragma once

#include "ui/front/FeatureController.h"

#include <QString>

class ActiveConvoController;
class ConvoModel;
class FrontObjects;
class SortedFilteredConvoModel;
class TovraUserValidateUpdate;
namespace TovraCore {
class TovraConvo;
}

// Conversations and rooms: group conversations and rooms created and edited (their members checked
// first), their message lifetime, burn-on-read and notification settings, removed conversations,
// the filters of the two conversation lists, and the room and one-to-one managers' rows. Lives on
// the GUI thread.
class ConvoController : public FeatureController
{
    Q_OBJECT

public:
    ConvoController(FrontScene *scene, const FrontServiceSource *services,
        const FrontObjects &objects, QObject *parent);

    void connectMainRoot(QObject *root) override;
    // The room and one-to-one managers' answers and the scene rows they take; with a main scene.
    void connectManagers(QObject *root);

public slots:
    void slotConvoDeleted(TovraCore::TovraConvo *convo, bool isActiveConvo);
    void slotChangeTTL(QString vgroupID, int destructionTime);
    void slotChangeBOR(QString vgroupID, int selectedBOR);
    void slotSetConvoNotification(QString vgroupID, bool meOnly);
    void slotCreationFailure(QString msg);
    void slotEditConvoFailure(QString msg);
    void slotCreateGroupConvo(QString members, int destructionTime, int burnOnRead);
    void slotCreateGroupConvoUserCheckComplete(TovraUserValidateUpdate *context);
    void slotEditGroupConvo(
        QString vgroupID, QString members, bool configMembers, QString addedUsersHash);
    void slotEditGroupConvoUserCheckComplete(TovraUserValidateUpdate *context);
    void continueEditGroupConvo(
        QString vgroupID, QString members, bool configMembers, QString addedUsersHash);
    void slotCreateSecureRoom(QString members, QString masters, int destructionTime,
        QString roomTitle, QString roomDescription, int burnOnRead);
    void slotEditSecureRoom(QString vgroupID, bool configMembers, QString addedUsersHash,
        QString deletedUsersHash, int destructionTime, QString roomTitle, QString roomDescription,
        QString masters, int burnOnRead, bool notifyMe);
    void slotBeginCreateRoom();
    void slotBeginCreateConvo();

private:
    void connectRoomMgr(QObject *root);
    void connectOneToOneMgr(QObject *root);
    void onRoomCreated(const QString &vgroupID);
    void onOneToOneCreated(const QString &vgroupID);

    ActiveConvoController *m_convoActivator;
    SortedFilteredConvoModel *m_sortedSecureRoomModel;
    SortedFilteredConvoModel *m_sortedOneToOneModel;
};
