/*
 * Derives the socket and lock file names from the application id, or from the program's path when
 * there is no id. Changing a step changes the names, and processes using the old rule would no
 * longer find those using the new one.
 */
#include "app/InstanceNames.h"

#include <QByteArray>

QString instanceEffectiveId(const QString &appId, const QString &programPath)
{
    return appId.isEmpty() ? programPath.toLower() : appId;
}

QString instanceSocketName(
    const QString &appId, const QString &programPath, std::optional<quint32> logonNumber)
{
    const QString id = instanceEffectiveId(appId, programPath);
    // With no id, "/opt/Demo/app1" becomes "/opt/demo/app1", its last part "app1", and the prefix
    // "app".
    const QString base = appId.isEmpty() ? id.section(QLatin1Char('/'), -1) : id;

    QString prefix;
    for (const QChar c : base) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            prefix += c;
    }
    prefix.truncate(6);

    // The checksum covers the whole id, so ids that share their first six letters still usually
    // get different names.
    const QByteArray utf8 = id.toUtf8();
    const quint16 checksum = qChecksum(utf8.constData(), uint(utf8.size()), Qt::ChecksumIso3309);

    QString name = QStringLiteral("qtsingleapp-") + prefix + QLatin1Char('-')
        + QString::number(checksum, 16);
    // Logon number 255 appends "-ff", which gives each logon session its own socket name.
    if (logonNumber)
        name += QLatin1Char('-') + QString::number(*logonNumber, 16);
    return name;
}

QString instanceLockFileName(const QString &folder, const QString &appId)
{
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + appId + QStringLiteral(".lock");
}
