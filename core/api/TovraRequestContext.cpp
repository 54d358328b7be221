#include "core/api/TovraRequestContext.h"

#include "core/api/TovraHttpRequest.h"
#include "core/api/TovraRequestTypes.h"
#include "core/api/TovraTaskService.h"
#include "core/runtime/TovraRuntimeAccess.h"

#include <QDebug>
#include <QNetworkReply>

TovraRequestContext::TovraRequestContext(int requestType, int requestId, int firstFollowUpType)
    : QObject(nullptr)
    , requestType(requestType)
    , requestId(requestId)
{
    if (firstFollowUpType != 0)
        followUpTypes.append(firstFollowUpType);
}

// The body belongs to the reply once sent, and a body never sent was deleted by the worker.
TovraRequestContext::~TovraRequestContext() = default;

bool TovraRequestContext::checkPreconditions()
{
    return true;
}

void TovraRequestContext::emitCompleted() { }

bool TovraRequestContext::processLocal()
{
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

TovraHttpRequest *TovraRequestContext::jsonBodyMarker()
{
    static char marker;
    return reinterpret_cast<TovraHttpRequest *>(&marker);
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

QVariant TovraRequestContext::getArgument(int id) const
{
    const auto it = argumentMap.constFind(id);
    if (it == argumentMap.cend()) {
        qDebug().noquote() << QStringLiteral("ERROR: Argument does not exist ( id = %1 ).").arg(id);
        return {};
    }
    return it.value();
}

void TovraRequestContext::markAborted(const QString &reason)
{
    if (!followUpTypes.isEmpty())
        requestType = followUpTypes.takeFirst();
    if (apiStatus == 0)
        apiStatus = -100;
    if (errorText.isNull())
        errorText = reason;
}

void TovraRequestContext::setPostedTo(TovraTaskService *service)
{
    m_postedTo = service;
}

void TovraRequestContext::slotProcessDeferredTask()
{
    TovraTaskService *service = m_postedTo ? m_postedTo.data() : runtimeTaskService();
    if (!service) {
        // The service is gone (shutdown): the waiting receiver still learns the run ended.
        const bool deleteWhenDone = autoDelete;
        markAborted(tr("Task Service not logged in."));
        emitCompleted();
        if (deleteWhenDone)
            deleteLater();
        return;
    }
    service->postRequest(this, autoDelete, 0);
}
