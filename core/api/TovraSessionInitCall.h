#pragma once

// Call initiation (call convention of core/runtime/CFBridge.h).

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// "/initCall.php" for the call's other participants.
QString tovraInitCallRequestString(const QStringList &participants, int *status);
// "roomURI" and "eventID" (read from the reply's "eventId") of an accepting reply; empty otherwise,
// with *status the core status, or -1 for a reply that refused.
QMap<QString, QString> tovraInitCallResult(const QByteArray &reply, int *status);
