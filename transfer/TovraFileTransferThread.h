#pragma once

#include "core/api/TovraWorkerBase.h"
#include "core/model/FileInfo.h"
#include "transfer/TovraCloudTransferMgr.h"
#include "transfer/TovraFileTransferService.h"

// The file-transfer worker, on the thread "tovraFileTransferThread": holds the transfer manager
// and runs every transfer there. Reached only through the service's queued signals; reports back
// only by signal. Signed in, it keeps a closing session waiting until it signed out.
class TovraFileTransferThread : public TovraWorkerBase
{
    Q_OBJECT
public:
    TovraFileTransferThread();
    ~TovraFileTransferThread() override;

    // Worker thread only.
    TovraCore::TovraCloudTransferMgr *manager() { return &m_manager; }

signals:
    void signalNetworkStatus(bool status);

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
    TovraCore::TovraCloudTransferMgr m_manager; // its timer is its child and moves along
};
