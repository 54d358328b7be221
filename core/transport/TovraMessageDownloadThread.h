#pragma once

#include "core/api/TovraNetworkRequest.h"
#include "core/transport/TovraThreadState.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QReadWriteLock>
#include <QSslError>

class QNetworkAccessManager;
class QNetworkConfigurationManager;
class QNetworkReply;
class QThread;
class TovraDownloadJobContext;
class TovraMessageService;
class TovraMsgDownloadContext;
class TovraUserValidateUpdate;

// The download worker: turns the message service's download queue into one job, has unknown
// sender devices validated first, and fetches every message of the job with its own request,
// spreading them over three access managers in turn. Each downloaded reply goes, undecoded, to the
// commit worker (signalMessageCommit), which then owns the context. Lives on its own thread.
//
// A job is held by its download contexts: each one counts while in flight and the job is deleted
// (on the commit worker's thread) only once it was let go and the last of them was handled.
class TovraMessageDownloadThread : public QObject
{
    Q_OBJECT
public:
    static constexpr int kManagerCount = 3;

    explicit TovraMessageDownloadThread(TovraMessageService *service);
    ~TovraMessageDownloadThread() override;

    void moveToWorkerThread(QThread *thread);
    TovraThreadState loginState() const; // any thread

signals:
    void signalMessageCommit(TovraMsgDownloadContext *context);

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
    void abortJob(TovraDownloadJobContext *job);
    void checkPins(QNetworkReply *reply);
    // Ends a download that never reaches the commit worker.
    void dropContext(TovraMsgDownloadContext *context);
    void releaseReplies();
    void releaseManagers();

    mutable QReadWriteLock m_lock { QReadWriteLock::Recursive };
    TovraMessageService *m_service;
    TovraThreadState m_state = ThreadUninitialized; // guarded by m_lock
    QNetworkConfigurationManager *m_configManager = nullptr;
    QNetworkAccessManager *m_managers[kManagerCount] = { nullptr, nullptr, nullptr };
    TovraNetworkRequest m_request { true };
    QHash<QNetworkReply *, QPointer<TovraMsgDownloadContext>> m_replies;
    // Jobs waiting for their senders' validation (not yet in the pending job queue), owned here.
    QHash<TovraUserValidateUpdate *, TovraDownloadJobContext *> m_validating;
};
