#include "core/api/TovraTaskThread.h"

#include "core/api/TovraCertificatePins.h"
#include "core/api/TovraHttpRequest.h"
#include "core/api/TovraOnlineCheck.h"
#include "core/api/TovraRequestContext.h"
#include "core/api/TovraRequestTypes.h"
#include "core/api/TovraServerKeys.h"
#include "core/api/TovraServiceState.h"
#include "core/api/TovraTaskService.h"
#include "core/runtime/PowerFlags.h"
#include "core/runtime/TovraEndpoints.h"

#include <QDebug>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QReadLocker>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QWriteLocker>

namespace {

QMutex s_handlerMutex;
QHash<int, TovraTaskThread::TypeHandler> s_typeHandlers;
TovraTaskThread::TypeHandler s_socketHandler = nullptr;

TovraTaskThread::TypeHandler typeHandler(int type)
{
    QMutexLocker lock(&s_handlerMutex);
    return s_typeHandlers.value(type, nullptr);
}

TovraTaskThread::TypeHandler socketHandler()
{
    QMutexLocker lock(&s_handlerMutex);
    return s_socketHandler;
}

QString notLoggedInText()
{
    return TovraTaskThread::tr("Task Service not logged in.");
}

} // namespace

void TovraTaskThread::registerTypeHandler(int requestType, TypeHandler handler)
{
    QMutexLocker lock(&s_handlerMutex);
    if (handler)
        s_typeHandlers.insert(requestType, handler);
    else
        s_typeHandlers.remove(requestType);
}

void TovraTaskThread::registerSocketHandler(TypeHandler handler)
{
    QMutexLocker lock(&s_handlerMutex);
    s_socketHandler = handler;
}

TovraTaskThread::TovraTaskThread(TovraTaskService *service)
    : m_service(service)
{
    setObjectName(QStringLiteral("tovraTaskWorker"));
}

TovraTaskThread::~TovraTaskThread()
{
    // Runs on the worker thread as it finishes: whatever is still on the wire ends here.
    abortInFlight(notLoggedInText());
    releaseManagers();
    qDebug("TASK THREAD: Worker Destroyed.");
}

TovraTaskThread::WorkerState TovraTaskThread::workerState() const
{
    QReadLocker lock(&m_lock);
    return m_state;
}

void TovraTaskThread::requestReset()
{
    QWriteLocker lock(&m_lock);
    m_resetPending = true;
}

bool TovraTaskThread::isOnline()
{
    return tovraNetworkIsOnline(m_configManager, this);
}

QNetworkAccessManager *TovraTaskThread::makeManager()
{
    auto *manager = new QNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::sslErrors, this, &TovraTaskThread::slotSslErrors,
            Qt::DirectConnection);
    connect(manager, &QNetworkAccessManager::finished, this, &TovraTaskThread::slotTaskResponse,
            Qt::QueuedConnection);
    return manager;
}

void TovraTaskThread::releaseManagers()
{
    for (QNetworkAccessManager **manager : { &m_managerA, &m_managerB, &m_managerC }) {
        if (*manager) {
            (*manager)->disconnect(this);
            (*manager)->deleteLater();
            *manager = nullptr;
        }
    }
}

void TovraTaskThread::resetNetwork()
{
    // The replies of the old managers die with them; their contexts must still complete.
    abortInFlight(tr("Network Error Encountered."));
    releaseManagers();
    m_managerA = makeManager();
    m_managerB = makeManager();
    m_managerC = makeManager();
}

void TovraTaskThread::abortInFlight(const QString &reason)
{
    const auto pending = m_inFlight;
    m_inFlight.clear();
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        QNetworkReply *reply = it.key();
        reply->disconnect(this);
        reply->abort();
        TovraRequestContext *context = it.value().data();
        releaseReply(reply, context);
        if (context)
            abortRequest(context, reason, reply);
    }
}

void TovraTaskThread::releaseReply(QNetworkReply *reply, TovraRequestContext *context)
{
    if (context) {
        if (context->httpRequest && context->httpRequest->parent() == reply)
            context->httpRequest = nullptr; // freed with the reply
        if (context->pendingReply == reply)
            context->pendingReply = nullptr;
    }
    reply->deleteLater();
}

void TovraTaskThread::slotLogin()
{
    QWriteLocker lock(&m_lock);
    m_holdConvoBackup = true;
    if (m_state == WorkerLoggedIn)
        return;
    resetNetwork();
    m_state = WorkerLoggedIn;
    qDebug().noquote() << QStringLiteral("TASK SERVICE: %1.").arg(tr("Logged In"));
    m_service->setServiceState(ServiceLoggedIn);
    emit m_service->signalState(ServiceLoggedIn);
}

void TovraTaskThread::slotLogout()
{
    QWriteLocker lock(&m_lock);
    if (m_state != WorkerLoggedIn)
        return;
    abortInFlight(notLoggedInText());
    releaseManagers();
    m_jobRequestCounter = 0;
    m_state = WorkerLoggedOut;
    qDebug().noquote() << QStringLiteral("TASK SERVICE: %1.").arg(tr("Logged Out"));
    m_service->setServiceState(ServiceLoggedOut);
    emit m_service->signalState(ServiceLoggedOut);
}

void TovraTaskThread::slotMakeRequest(TovraRequestContext *context)
{
    QReadLocker lock(&m_lock);
    if (!context)
        return;
    if (context->delayMs > 0) {
        // The timer moves to the context's thread; its slot posts the context again with delay 0.
        QTimer::singleShot(context->delayMs, context, &TovraRequestContext::slotProcessDeferredTask);
        return;
    }
    if (context->isSocketRequest) {
        if (TypeHandler open = socketHandler())
            open(this, context);
        else
            preempt(context, tr("Failure to create http request."));
        return;
    }
    if (m_resetPending && m_state == WorkerLoggedIn) {
        qDebug("TASK SERVICE: resetting network communications.");
        resetNetwork();
        m_resetPending = false;
    }
    if (isLocalRequestType(context->requestType)) {
        if (m_state != WorkerLoggedIn) {
            qDebug().noquote() << context->typeName()
                               << QStringLiteral(": Could not complete request. Task Service not logged in.");
            preempt(context, notLoggedInText());
            return;
        }
        const bool deleteWhenDone = context->autoDelete;
        context->processLocal();
        if (deleteWhenDone)
            context->deleteLater();
        return;
    }
    if (TypeHandler handler = typeHandler(context->requestType)) {
        handler(this, context);
        return;
    }
    postNetwork(context);
}

void TovraTaskThread::postNetwork(TovraRequestContext *context)
{
    if (!context) {
        qDebug("TovraTaskThread::postNetwork(): Request Context is invalid.");
        return;
    }
    if (!context->checkPreconditions()) {
        qDebug().noquote() << context->typeName() + QStringLiteral(": Failed request preconditions, ")
                + context->errorString();
        preempt(context, context->errorString());
        return;
    }
    const bool online = isOnline();
    if (m_state == WorkerLoggedIn && online && m_managerA) {
        if (!context->makeRequest()) {
            qDebug().noquote() << context->typeName() + QStringLiteral(": Could not create http request.");
            preempt(context, tr("Failure to create http request."));
            return;
        }
        if (systemSleeping.load()) {
            preempt(context, tr("Host Sleep"));
            return;
        }
        if (context->preconnect) {
            const QUrl base(apiBaseUrl());
            m_managerA->connectToHostEncrypted(base.host(), quint16(base.port(443)),
                                               QSslConfiguration::defaultConfiguration());
        }
        // The pins may have changed since the last request: take the current default each time.
        QNetworkReply *reply = nullptr;
        TovraHttpRequest *body = context->httpRequest;
        if (body) {
            m_multipartRequest.setOriginatingObject(context);
            m_multipartRequest.setUrl(body->requestUrl);
            m_multipartRequest.setSslConfiguration(QSslConfiguration::defaultConfiguration());
            m_multipartRequest.setTransferTimeout(m_transferTimeoutMs);
            reply = body->isPost ? m_managerA->post(m_multipartRequest, body)
                                 : m_managerA->get(m_multipartRequest);
        } else {
            m_jsonRequest.setOriginatingObject(context);
            m_jsonRequest.setUrl(context->jsonUrl);
            m_jsonRequest.setRawHeader("Content-Type",
                                       QByteArray(TovraServerKeys::kJsonContentType.data()));
            m_jsonRequest.setSslConfiguration(QSslConfiguration::defaultConfiguration());
            m_jsonRequest.setTransferTimeout(m_transferTimeoutMs);
            reply = m_managerA->post(m_jsonRequest, context->jsonBody);
        }
        m_inFlight.insert(reply, context);
        connect(reply, &QNetworkReply::encrypted, this, [this, reply] { checkPins(reply); });
        context->setReply(reply);
        context->adoptHttpRequest();
        return;
    }
    if (online) {
        qDebug().noquote() << context->typeName()
                + QStringLiteral(": Could not complete request. Task Service not logged in.");
        preempt(context, notLoggedInText());
        return;
    }
    qDebug().noquote() << context->typeName()
            + QStringLiteral(": Could not complete request. No Network Connectivity.");
    preempt(context, tr("No Network Connectivity."));
}

void TovraTaskThread::preempt(TovraRequestContext *context, const QString &reason)
{
    qDebug().noquote() << QStringLiteral("TASK SERVICE (%1): Processing premption of Task Request(%2), %3")
                              .arg(context->typeName())
                              .arg(context->requestId)
                              .arg(reason);
    abortRequest(context, reason, nullptr);
}

void TovraTaskThread::abortRequest(TovraRequestContext *context, const QString &reason,
                                   QNetworkReply *reply)
{
    if (!context)
        return;
    if (reply) {
        qDebug().noquote() << QStringLiteral("TASK SERVICE (%1): Processing abort of Task Request(%2), %3, ERROR = %4")
                                  .arg(context->typeName())
                                  .arg(context->requestId)
                                  .arg(reason)
                                  .arg(int(reply->error()));
    }
    // A body built but never handed to the network belongs to nobody else.
    if (context->httpRequest && !context->httpRequest->parent()) {
        delete context->httpRequest;
        context->httpRequest = nullptr;
    }
    context->markAborted(reason);
    // Read before emitting: the receiver may release the context as soon as it hears of it.
    const bool deleteWhenDone = context->autoDelete;
    context->emitCompleted();
    if (deleteWhenDone)
        context->deleteLater();
}

void TovraTaskThread::checkPins(QNetworkReply *reply)
{
    const auto it = m_inFlight.constFind(reply);
    if (it == m_inFlight.cend())
        return;
    if (TovraCertificatePins::validateChain(reply->sslConfiguration().peerCertificateChain()))
        return;
    const TovraRequestContext *context = it.value().data();
    if (context && context->skipPinning)
        return;
    qDebug("TASK SERVICE: certificate pin check failed, request aborted.");
    reply->abort(); // finishes with OperationCanceledError
}

void TovraTaskThread::slotSslErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    if (!reply)
        return;
    QSslCertificate leaf = reply->sslConfiguration().peerCertificate();
    if (leaf.isNull() && !errors.isEmpty())
        leaf = errors.first().certificate();
    const QList<QSslError> tolerable = TovraCertificatePins::tolerableErrors(errors, leaf);
    if (tolerable.isEmpty()) {
        QStringList texts;
        for (const QSslError &error : errors)
            texts << error.errorString();
        qDebug().noquote() << QStringLiteral("*** SSL ERRORS ") + texts.join(QStringLiteral("; "));
        return;
    }
    reply->ignoreSslErrors(tolerable);
}

void TovraTaskThread::slotTaskResponse(QNetworkReply *reply)
{
    if (!reply) {
        qDebug("TASK SERVICE: Error, Invalid network reply.");
        return;
    }
    // Only replies still on the wire are ours to touch; others were ended by a logout or reset.
    const auto it = m_inFlight.find(reply);
    if (it == m_inFlight.end())
        return;
    TovraRequestContext *context = it.value().data();
    m_inFlight.erase(it);
    reply->disconnect(this);
    if (!context) {
        reply->deleteLater();
        return;
    }
    if (m_state != WorkerLoggedIn) {
        releaseReply(reply, context);
        abortRequest(context, notLoggedInText(), reply);
        return;
    }
    context->httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError) {
        context->readReply();
        releaseReply(reply, context);
        const bool deleteWhenDone = context->autoDelete;
        context->processResponse();
        emit signalNetworkStatus(true);
        if (deleteWhenDone)
            context->deleteLater();
        return;
    }
    if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
        releaseReply(reply, context);
        abortRequest(context, tr("Server Timeout Encountered."), reply);
        return;
    }
    context->readReply();
    releaseReply(reply, context);
    abortRequest(context, tr("Network Error Encountered."), reply);
    resetNetwork();
    emit signalNetworkStatus(false);
}
