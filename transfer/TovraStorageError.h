#pragma once

#include <QNetworkReply>
#include <QString>

// The text of a failed storage reply for logs and error fields. The network library's own error
// text names the whole request address, which carries the key id and the signature: it is never
// used.
inline QString storageErrorText(const QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return QStringLiteral("network error %1, HTTP status %2").arg(int(reply->error())).arg(status);
}
