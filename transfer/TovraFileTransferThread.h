#pragma once

#include "core/api/TovraServiceState.h"
#include "core/model/FileInfo.h"
#include "transfer/TovraCloudTransferMgr.h"
#include "transfer/TovraFileTransferService.h"

#include <QObject>
#include <QReadWriteLock>

// The file-transfer worker: holds the transfer manager and runs every transfer on its thread.
// Reached only through the service's queued signals; reports back only by signal.
class TovraFileTransferThread : public QObject
{
    Q_OBJECT
public:
    enum LoginState { LoginUninitialized = 0, LoggedIn = 1, LoggedOut = 2 };

    TovraFileTransferThread();
    ~TovraFileTransferThread() override;

    // Worker thread only.
    TovraCore::TovraCloudTransferMgr *manager() { return &m_manager; }
    int loginState() const;

signals:
    void signalNetworkStatus(bool status);
    // Signed in (2) or out (3); delivered queued to the service.
    void signalState(TovraServiceState state);

public slots:
    void slotLogin(QString bucketId, QString key, QString secret, QString url);
    void slotLogout();
    void slotScheduleUpload(
        TovraCore::TovraConvo *convo, QString newFileName, TovraCore::FileInfo fileInfo);
    void slotScheduleDownload(QString guid, QByteArray key, QString newFileName, bool showStatus,
        bool openAfterDownloading);
    void slotCommand(TovraFileTransferService::FileTransferCommand command, QString guid);
    void slotWakeup();

private:
    mutable QReadWriteLock m_lock { QReadWriteLock::Recursive };
    int m_loginState = LoginUninitialized;
    TovraCore::TovraCloudTransferMgr m_manager; // its timer is its child and moves along
};
