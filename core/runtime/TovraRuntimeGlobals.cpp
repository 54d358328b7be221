#include "core/runtime/TovraRuntimeGlobals.h"

#include <QCoreApplication>
#include <QSettings>

int productType = 0;
QString organizationName;
QString applicationName;
QString defaultServerUrl;
QString defaultDirectoryUrl;
bool guiHost = false;
int clientVariant = 1;
QString dataRootOverride;
int runtimeMode = 1;
QByteArray serverCredential;
bool profilingEnabled = false;
bool databaseEncrypted = true;
bool databaseExclusive = true;

QString serverCredentialSettingsKey(bool forGuiHost)
{
    return forGuiHost ? QStringLiteral("serverCredential/gui")
                      : QStringLiteral("serverCredential/host");
}

QByteArray readServerCredential(bool forGuiHost)
{
    // A store of its own beside the settings store: an account reset clears the user's settings,
    // but the credential is configuration of the installation and must survive it.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope,
        QCoreApplication::applicationName(), QStringLiteral("ServerCredential"));
    return store.value(serverCredentialSettingsKey(forGuiHost)).toByteArray();
}
