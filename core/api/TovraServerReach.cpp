/*
 * Sorts out why a request got no answer and words the cause for the user. The API base is read
 * again on each call, so both the placeholder test and the text follow the address in force at
 * that moment.
 */
#include "core/api/TovraServerReach.h"

#include "core/api/TovraRequestContext.h"
#include "core/runtime/TovraEndpoints.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QUrl>

namespace {

QUrl apiBase()
{
    return QUrl(apiBaseUrl());
}

} // namespace

bool noServerConfigured()
{
    const QString host = apiBase().host().toLower();
    // The suffix is tested with its dot: "api.invalid" matches, "notinvalid" does not.
    return host == QLatin1String("invalid") || host.endsWith(QLatin1String(".invalid"));
}

QString noServerText()
{
    return QCoreApplication::translate("TovraServerReach",
        "No server is set up: this program was built without a server address. To try it, run "
        "\"make run\" in its source folder (a test deployment on this computer); to use a real "
        "server, build it there with \"make release SERVER_URL=https://host[:port] "
        "[SERVER_PIN=<base64>]\".");
}

bool serverUnreachable(const TovraRequestContext &context)
{
    switch (context.networkError) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
        return true;
    default:
        return false;
    }
}

QString serverUnreachableText()
{
    const QUrl base = apiBase();
    const QString server = base.port() < 0
        ? base.host()
        : base.host() + QLatin1Char(':') + QString::number(base.port());
    return QCoreApplication::translate("TovraServerReach",
        "The server %1 cannot be reached. Check this computer's network connection, or try "
        "again later.")
        .arg(server);
}
