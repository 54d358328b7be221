/*
 * Ties a worker's lifetime to its thread and applies the certificate pins to network replies, at
 * the TLS errors and on the presented chain.
 */
#include "core/transport/TovraWorkerSupport.h"

#include "core/api/TovraCertificatePins.h"
#include "core/transport/TovraTransportLog.h"

#include <QNetworkReply>
#include <QSslConfiguration>
#include <QThread>

void moveWorkerToThread(QObject *worker, QThread *thread)
{
    thread->setObjectName(worker->objectName());
    // Qt requires that the worker has no parent and that this call comes from the thread the
    // worker currently lives in.
    worker->moveToThread(thread);
    // Qt still carries out deferred deletions once a thread has finished, so the worker goes
    // although its event loop has ended.
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
}

bool keepPinnedReply(QNetworkReply *reply, const char *refusalText)
{
    if (TovraCertificatePins::validateChain(reply->sslConfiguration().peerCertificateChain()))
        return true;
    qCDebug(lcTransport, "%s", refusalText);
    reply->abort();
    return false;
}

void applyReplySslPolicy(
    QNetworkReply *reply, const QList<QSslError> &errors, const char *logPrefix)
{
    if (!reply)
        return;
    QString refusal;
    if (!TovraCertificatePins::ignoreTolerableErrors(reply, errors, &refusal))
        qCDebug(lcTransport).noquote() << QString::fromLatin1(logPrefix) + refusal;
}
