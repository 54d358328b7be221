#pragma once

#include "ui/front/FeatureController.h"
#include "ui/front/messages/MessageIdTrail.h"

#include <QString>

class ActiveConvoController;
class ConvoModel;
class DashboardData;
class FrontObjects;
class TovraAppControl;

// Messages of the open conversation (send, resend, delete or recall, star), the progress of the
// download at sign-in, and the message services' rows to the application controller. Lives on
// the GUI thread.
class MessageController : public FeatureController
{
    Q_OBJECT

public:
    MessageController(FrontScene *scene, const FrontServiceSource *services,
        const FrontObjects &objects, TovraAppControl *app, QObject *parent);

    void connectMainRoot(QObject *root) override;
    // The switchboard, message, task and file services' rows; false (and nothing connected) without
    // the first three or without a main scene.
    bool connectServices(QObject *root);
    // "Currently can not connect to server..." under "Connection Issue".
    void showConnectionIssue();

public slots:
    void msgEntered();
    void slotMessageDeleteMessage(QString vGroupID, QString msgID, bool doRecall);
    void slotMessageStarTagMessage(QString vGroupID, QString msgID, int index, bool isStarred);
    void slotMessageDownloadStatusStart(int totalSyncMsgCount);
    void slotMessageDownloadStatusUpdate(int syncMsgCount);
    void slotMessageDownloadStatusEnd();

private:
    TovraAppControl *m_app; // not owned
    ActiveConvoController *m_convoActivator;
    DashboardData *m_dashboardData;
    ConvoModel *m_secureRoomModel;
    ConvoModel *m_oneToOneModel;
    // Own messages of the open conversation that took the server's id since they were shown.
    MessageIdTrail m_idTrail;
    int m_totalSyncMsgCount = 0;
    int m_syncedMsgCount = 0;
};
