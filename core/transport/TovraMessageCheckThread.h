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
class TovraMsgCheckContext;

// The check worker: asks the server which messages wait for this device and puts the stubs on the
// shared download queue. Lives on its own thread; every slot runs there.
class TovraMessageCheckThread : public TovraWorkerBase
{
    Q_OBJECT
public:
    TovraMessageCheckThread(
        std::shared_ptr<TovraMessageShared> shared, const TovraMessageTimings &timings);
    ~TovraMessageCheckThread() override;

signals:
    // Stubs were queued: the download worker takes them.
    void downloadRequested(int reason);
    void downloadAtLoginEnd();
    void networkStatusChanged(bool isConnected);
    void suspendedAccount(bool deviceIsSuspended);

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

    const std::shared_ptr<TovraMessageShared> m_shared;
    const TovraMessageTimings m_timings;
    QNetworkConfigurationManager *m_configManager = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
    TovraNetworkRequest m_request { true };
    int m_requestCounter = 0;
    int m_totalQueued = 0;
    bool m_retryMark = false;
    QHash<QNetworkReply *, Pending> m_replies; // checks on the wire
};
