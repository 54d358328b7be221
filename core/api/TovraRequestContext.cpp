#include "core/api/TovraRequestContext.h"

#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraApiLog.h"
#include "core/api/TovraHttpRequest.h"
#include "core/api/TovraRequestTypes.h"
#include "core/api/TovraStatusStrings.h"
#include "core/api/TovraTaskService.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraCFRef.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "platform/tovracore/TovraCore.h"

#include <QDebug>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>

TovraRequestContext::TovraRequestContext(
    TovraRequestType requestType, int requestId, TovraRequestType firstFollowUpType)
    : QObject(nullptr)
    , requestType(requestType)
    , requestId(requestId)
{
    if (firstFollowUpType != RequestNone)
        followUpTypes.append(firstFollowUpType);
}

// The body belongs to the reply once sent, and a body never sent was deleted by the worker.
TovraRequestContext::~TovraRequestContext() = default;

bool TovraRequestContext::checkPreconditions()
{
    return true;
}

void TovraRequestContext::emitCompleted()
{ }

bool TovraRequestContext::processLocal()
{
    finish();
    return true;
}

bool TovraRequestContext::buildRequestJson(QJsonObject &)
{
    return true;
}

bool TovraRequestContext::parseReplyJson(const QJsonObject &)
{
    return true;
}

QString TovraRequestContext::typeName() const
{
    return requestTypeName(requestType);
}

void TovraRequestContext::adoptHttpRequest()
{
    if (httpRequest && pendingReply)
        httpRequest->setParent(pendingReply);
}

void TovraRequestContext::readReply()
{
    if (pendingReply)
        replyBody = pendingReply->readAll();
    pendingReply = nullptr;
}

void TovraRequestContext::markAborted(const QString &reason)
{
    if (!followUpTypes.isEmpty())
        requestType = followUpTypes.takeFirst();
    if (apiStatus == 0)
        apiStatus = TovraApiCode::kNoAnswer;
    if (errorText.isNull())
        errorText = reason;
}

void TovraRequestContext::abort(const QString &reason)
{
    // An ended run keeps the result its receiver was told.
    if (isFinished())
        return;
    markAborted(reason);
    finish();
}

void TovraRequestContext::beginRun(TovraTaskService *service)
{
    m_postedTo = service;
    m_ownership->fetch_and(~Ended);
    m_finished = false;
}

void TovraRequestContext::releaseOwnership()
{
    const int before = m_ownership->fetch_or(Released);
    // The run already ended, so finish() will not see the release: the context goes here.
    if ((before & (Released | Ended)) == Ended)
        deleteOnLiveThread();
}

void TovraRequestContext::deleteOnLiveThread()
{
    QThread *home = thread();
    if (home == QThread::currentThread()) {
        // Its own loop runs the delete, or the run of deferred deletes as the thread ends; a
        // worker destroyed in that run deletes what it ends there itself.
        deleteLater();
        return;
    }
    if (!home) {
        delete this; // its thread is gone with everything it would have run
        return;
    }
    // Posted first, the thread looked at after: a thread still running then has its end, which
    // runs every deferred delete posted before it, still to come. From here on the context may be
    // gone at any moment.
    const QPointer<TovraRequestContext> self(this);
    deleteLater();
    if (home->isRunning())
        return;
    // Ending or ended: once it has ended, the delete either ran in its end or never will; one
    // that never will is done here (the context's thread runs nothing any more).
    home->wait();
    delete self.data();
}

void TovraRequestContext::handOverWhenDestroyed(QObject *owner)
{
    if (!owner)
        return;
    QObject::disconnect(m_handOver);
    m_handOver = connect(
        owner, &QObject::destroyed, this, [this] { releaseOwnership(); }, Qt::DirectConnection);
}

void TovraRequestContext::keepOwnership()
{
    QObject::disconnect(m_handOver);
    m_handOver = {};
}

TovraTaskService *TovraRequestContext::taskService() const
{
    return m_postedTo.data();
}

void TovraRequestContext::finish()
{
    bool expected = false;
    if (!m_finished.compare_exchange_strong(expected, true))
        return;
    // Read before emitting: a receiver may release the context as soon as it hears of it.
    const bool deleteWhenDone = autoDelete;
    const std::shared_ptr<std::atomic<int>> ownership = m_ownership;
    emit requestFinished(this, result());
    emitCompleted();
    if (deleteWhenDone) {
        deleteOnLiveThread();
        return;
    }
    // The owner may have deleted the context by now: only the shared word is touched, and the
    // context only when the owner released it before (then nobody else deletes it).
    const int before = ownership->fetch_or(Ended);
    if ((before & (Released | Ended)) == Released)
        deleteOnLiveThread();
}

void TovraRequestContext::slotProcessDeferredTask()
{
    // Ended while it waited (its service went away): the run is over.
    if (isFinished())
        return;
    TovraTaskService *service = m_postedTo ? m_postedTo.data() : runtimeTaskService();
    if (!service) {
        // The service is gone (shutdown): the waiting receiver still learns the run ended.
        abort(tr("Task Service not logged in."));
        return;
    }
    service->postRequest(this, autoDelete, 0);
}

bool TovraRequestContext::makeSessionBody(
    const QString &url, const QString &secureText, int coreStatus, const QByteArray *blob)
{
    if (secureText.isEmpty() || coreStatus != TOVRA_STATUS_OK) {
        status = coreStatus == TOVRA_STATUS_OK ? -1 : coreStatus;
        return false;
    }
    const QString appId = sessionAppId();
    if (appId.isEmpty()) {
        status = TOVRA_STATUS_NO_SESSION;
        return false;
    }
    auto *body = new TovraHttpRequest;
    body->requestUrl = QUrl(url);
    tovraAddTextFormPart(body, QStringLiteral("json_secure"), secureText);
    tovraAddTextFormPart(body, QStringLiteral("json_id"), appId);
    if (blob)
        tovraAddBlobFormPart(body, QStringLiteral("blob"), *blob);
    httpRequest = body;
    return true;
}

bool TovraRequestContext::digestReply(int coreStatus, int apiCode)
{
    status = coreStatus;
    apiStatus = apiCode;
    if (succeeded())
        return true;
    errorText = apiStatus != 0 ? TovraAPICodeStrings::codeText(apiStatus)
                               : TovraStatusStrings::statusText(status);
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request failed. Error = ")
            + errorText;
    return false;
}

bool TovraRequestContext::buildSecureJson(bool sessionMode)
{
    QJsonObject json = sessionMode ? identityHeaderJson() : QJsonObject();
    if (!buildRequestJson(json))
        return false;
    // The plain request is never logged: it may carry credentials.
    QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Indented);
    if (text.isEmpty())
        return false;
    if (!sessionMode) {
        const bool sealed = sealRegistrationEnvelope(QString::fromUtf8(text));
        text.fill('\0');
        return sealed;
    }
    const QString sealed = encryptSessionBytes(QString::fromUtf8(text));
    text.fill('\0');
    if (sealed.isEmpty())
        return false;
    secureJsonId = sessionAppId();
    secureJson = sealed;
    return !secureJsonId.isEmpty();
}

bool TovraRequestContext::sealRegistrationEnvelope(const QString &json)
{
    TovraRegistrationJson *record
        = tovraEncryptServerRegistration(cfOwn(qStringToCFString(json)).get());
    if (!record)
        return false;
    secureJson = cfStringToQString(record->jsonSecure, false);
    secureJsonId = cfStringToQString(record->jsonId, false);
    requestJsonText = cfStringToQString(record->json, false);
    registrationReplyKey = cfStringToQString(record->key, false);
    tovraDestroyRegistrationJson(record);
    return !secureJson.isEmpty() && !secureJsonId.isEmpty();
}

bool TovraRequestContext::processServerRegistrationResult()
{
    const auto reply = cfOwn(qByteArrayToCFData(replyBody));
    const auto key = cfOwn(qStringToCFString(registrationReplyKey));
    const QString text
        = cfStringToQString(tovraDecryptServerRegistration(reply.get(), key.get()), true);
    QString reason;
    if (text.isEmpty()) {
        reason = QStringLiteral("decrypted JSON response is not valid.");
    } else if (!parseReplyJson(QJsonDocument::fromJson(text.toUtf8()).object())) {
        reason = QStringLiteral("result data is not valid.");
    } else {
        return true;
    }
    apiStatus = 9;
    errorText = TovraAPICodeStrings::codeText(apiStatus);
    qCDebug(lcApi).noquote() << typeName() + QStringLiteral(": Request failed. API Status = ")
            + errorText + QStringLiteral(", ") + reason;
    return false;
}
