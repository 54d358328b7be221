#pragma once

#include "core/api/TovraNetworkRequest.h"
#include "core/api/TovraWorkerBase.h"
#include "core/transport/TovraMessageShared.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSslError>

#include <memory>

class QNetworkAccessManager;
class QNetworkConfigurationManager;
class QNetworkReply;
class QThread;
class TovraDownloadJobContext;
class TovraMsgDownloadContext;
class TovraUserValidateUpdate;

// The download worker: turns the shared download queue into one job, has unknown
// sender devices validated first, and fetches every message of the job with its own request,
// spreading them over three access managers in turn. Each downloaded reply goes, undecoded, to the
// commit worker (signalMessageCommit), which then owns the context. Lives on its own thread.
//
// A job is held by its download contexts: each one counts while in flight and the job is deleted
// (on the commit worker's thread) only once it was let go and the last of them was handled.
class TovraMessageDownloadThread : public TovraWorkerBase
{
    Q_OBJECT
public:
    static constexpr int kManagerCount = 3;

    // commitThread: the commit worker's, where each job is handed (and deleted); it outlives
    // this worker.
    TovraMessageDownloadThread(std::shared_ptr<TovraMessageShared> shared,
        const TovraMessageTimings &timings, QThread *commitThread);
    ~TovraMessageDownloadThread() override;

signals:
    void signalMessageCommit(TovraMsgDownloadContext *context);
    // A recovery check is due (reason 5).
    void checkRequested(int reason);
    void networkStatusChanged(bool isConnected);

public slots:
    void slotLogin();
    void slotLogout(int reason);
    void slotResetNetwork();
    void slotMessageDownloadRequest(int appContext);
    void slotSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);
    void slotMessageDownloadResponse(QNetworkReply *reply);
    void slotCheckJobComplete(TovraUserValidateUpdate *context);

private:
    // True when a validation of the job's unknown senders was started.
    bool validateJobSenders(TovraDownloadJobContext *job);
    void postJobDownloads(TovraDownloadJobContext *job);
    void checkPins(QNetworkReply *reply);
    // Ends a download that never reaches the commit worker.
    void dropContext(TovraMsgDownloadContext *context);
    void releaseReplies();
    void releaseManagers();

    // Drops the job's login-download mark along with it.
    void abortRecovery(TovraDownloadJobContext *job);

    const std::shared_ptr<TovraMessageShared> m_shared;
    const TovraMessageTimings m_timings;
    QThread *const m_commitThread;
    QNetworkConfigurationManager *m_configManager = nullptr;
    QNetworkAccessManager *m_managers[kManagerCount] = { nullptr, nullptr, nullptr };
    TovraNetworkRequest m_request { true };
    QHash<QNetworkReply *, QPointer<TovraMsgDownloadContext>> m_replies;
    // Jobs waiting for their senders' validation (not yet in the pending job queue), owned here.
    QHash<TovraUserValidateUpdate *, TovraDownloadJobContext *> m_validating;
};
