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
class TovraMessageService;
class TovraMsgCheckContext;

// The check worker: asks the server which messages wait for this device and puts the stubs on the
// message service's download queue. Lives on its own thread; every slot runs there.
class TovraMessageCheckThread : public QObject
{
    Q_OBJECT
public:
    explicit TovraMessageCheckThread(TovraMessageService *service);
    ~TovraMessageCheckThread() override;

    // Names the thread, moves the worker onto it and lets the thread's end delete the worker.
    void moveToWorkerThread(QThread *thread);
    TovraThreadState loginState() const; // any thread

public slots:
    void slotLogin();
    void slotLogout(int reason);
    void slotResetNetwork();
    void slotMessageCheckRequest(int appContext);
    void slotSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);
    void slotMessageCheckResponse(QNetworkReply *reply);

private:
    // retry: this check repeats one that timed out or was cancelled.
    void startCheck(int reason, bool retry);
    void handleCheckResult(TovraMsgCheckContext *context);
    void checkPins(QNetworkReply *reply);
    void releaseReplies();
    // The retry mark and one recovery check, unless a check is already deferred.
    void deferRecoveryCheck(bool always);

    struct Pending
    {
        QPointer<TovraMsgCheckContext> context;
        bool retry = false;
    };

    mutable QReadWriteLock m_lock { QReadWriteLock::Recursive };
    TovraMessageService *m_service;
    TovraThreadState m_state = ThreadUninitialized; // guarded by m_lock
    QNetworkConfigurationManager *m_configManager = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
    TovraNetworkRequest m_request { true };
    int m_requestCounter = 0;
    int m_totalQueued = 0;
    bool m_retryMark = false;
    QHash<QNetworkReply *, Pending> m_replies; // checks on the wire
};
