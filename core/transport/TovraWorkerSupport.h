#pragma once

#include <QList>
#include <QSslError>

class QNetworkReply;
class QObject;
class QThread;

// What the message workers share: how a worker joins its thread and how its replies meet TLS.

// Names the thread after the worker (its object name), moves the worker there and deletes the
// worker when the thread finishes.
void moveWorkerToThread(QObject *worker, QThread *thread);

// Aborts a reply whose presented chain the certificate pins refuse (it then finishes with
// OperationCanceledError) and logs refusalText. True when the chain passed.
bool keepPinnedReply(QNetworkReply *reply, const char *refusalText);

// Applies the handshake policy of the pins to a reply's TLS errors; a refusal is logged after
// logPrefix (e.g. "MESSAGE SEND: SSL errors ").
void applyReplySslPolicy(
    QNetworkReply *reply, const QList<QSslError> &errors, const char *logPrefix);
