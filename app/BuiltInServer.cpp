/*
 * Reads the server address and certificate compiled into the program and applies the certificate
 * twice, to Qt's default TLS configuration and to the runtime's environment; a null one leaves
 * both as they are.
 */
#include "app/BuiltInServer.h"

#include "app/ServerBuildOptions.h"
#include "core/api/EnvironmentMgr.h"
#include "core/runtime/TovraRuntimeAccess.h"

#include <QSslConfiguration>

QString builtInServerUrl()
{
    return QLatin1String(kDefaultServerUrl);
}

QSslCertificate builtInServerPin(bool *unusable)
{
    *unusable = false;
    const QString text = QLatin1String(kServerPin);
    // No text gives null with *unusable false, unreadable text gives null with it true, so callers
    // must look at the flag too.
    if (text.isEmpty())
        return QSslCertificate();
    const QSslCertificate pin = EnvironmentMgr::certificateFromText(text);
    *unusable = pin.isNull();
    return pin;
}

void trustOnlyBuiltInPin(const QSslCertificate &pin)
{
    if (pin.isNull())
        return;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({ pin });
    QSslConfiguration::setDefaultConfiguration(configuration);
}

void pinBuiltInServer(const QSslCertificate &pin)
{
    if (pin.isNull())
        return;
    if (EnvironmentMgr *environment = runtimeEnvironmentMgr())
        environment->setPinnedCertificates({ pin });
}
