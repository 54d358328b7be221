#pragma once

#include "core/api/TovraNetworkRequest.h"
#include "core/api/TovraWorkerBase.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QSslError>
#include <QString>

class EnvironmentMgr;
class QNetworkAccessManager;
class QNetworkConfigurationManager;
class QNetworkReply;
class TovraSendContext;
class TovraUserValidateUpdate;
namespace TovraCore {
class TovraConvo;
class TovraUser;
} // namespace TovraCore

// The send worker: carries each outgoing message (a TovraSendContext) through the recipient
// validation, which the task service runs, turns the validation results into recipients of the
// message's composition and posts the encoded message on its own access manager. Every send it
// accepts ends exactly once with the context's signalRequestCompleted, on this worker's thread.
//
// Lives on a thread of its own (moveToWorkerThread); every slot runs there, reached by queued
// signals.
class TovraMessageSendThread : public TovraWorkerBase
{
    Q_OBJECT
public:
    TovraMessageSendThread();
    ~TovraMessageSendThread() override;

    // The environment whose policy the validation rules read; null (the default) takes the
    // runtime's. Set before the worker starts.
    void setEnvironment(EnvironmentMgr *environment);

    // Worker thread: posts a validated send (or ends it when nothing needs posting).
    void postSend(TovraSendContext *context);
    // Worker thread: lets the context digest the post reply it has read.
    void handlePostResult(TovraSendContext *context);

signals:
    void signalNetworkStatus(bool isConnected);
    void signalSuspendedAccount(bool deviceIsSuspended);

public slots: // worker thread
    void slotLogin();
    void slotLogout(int reason);
    void slotResetNetwork();
    void slotMessageSendRequest(TovraSendContext *context);
    void slotMessageSendValidationResponse(TovraUserValidateUpdate *validationContext);
    void slotMessageSendPostResponse(QNetworkReply *reply);
    void slotSslErrors(QNetworkReply *reply, const QList<QSslError> &errors);

private:
    bool isOnline();
    bool requireTransitiveTrust() const;
    // Ends the send with send state 5, status -1 and the text.
    void failSend(TovraSendContext *context, const QString &text);
    // The worker stops with the send accepted and not ended: it ends as failed.
    void abandonSend(TovraSendContext *context);
    // The one completion of a send this worker accepted.
    void completeSend(TovraSendContext *context);
    // A recipient whose key changed: its verification and the member keys that no longer hold.
    void resetChangedKey(TovraSendContext *context, TovraCore::TovraUser *user);
    void checkPins(QNetworkReply *reply);
    // Forgets a reply (and the body it freed) without touching its context's send.
    void releaseReply(QNetworkReply *reply);
    void releaseManager();
    // Lets a send handed over for deletion go.
    void release(TovraSendContext *context);

    QNetworkConfigurationManager *m_configManager = nullptr; // made on the worker thread
    QNetworkAccessManager *m_manager = nullptr;
    TovraNetworkRequest m_request { true };
    int m_requestCounter = 1; // the next send's request id
    QPointer<EnvironmentMgr> m_environment;
    // Sends accepted and not yet ended by this worker: a late validation result or reply of a
    // send that a network reset already ended is dropped, so no send completes twice.
    QSet<TovraSendContext *> m_inProgress;
    // Sends handed over for deletion (only this worker deletes them) until they go.
    QSet<TovraSendContext *> m_handedOver;
    // Those of them whose validation run is still on: the run clears the flag.
    QSet<TovraSendContext *> m_deleteWhenDone;
    // Posts on the wire, with their sends.
    QHash<QNetworkReply *, QPointer<TovraSendContext>> m_replies;
};
