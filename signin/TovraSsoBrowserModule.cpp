/*
 * Finds the browser plugin by trying each candidate folder in turn, and hands out the same
 * instance from then on. A folder without the file is passed over, while a file that fails to load
 * or has the wrong interface leaves its reason for the caller.
 */
#include "signin/TovraSsoBrowserModule.h"

#include "core/api/TovraApiLog.h"
#include "signin/TovraSsoBrowser.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>
#include <QStringList>

TovraSsoBrowser *TovraSsoBrowserModule::browser(QString *error)
{
    static TovraSsoBrowser *s_browser = nullptr;
    // Only success is remembered; after a failure the next call searches again.
    if (s_browser)
        return s_browser;

    // Qt's library paths usually include the program's folder, so duplicates are skipped.
    QStringList folders { QCoreApplication::applicationDirPath() };
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    for (const QString &path : libraryPaths) {
        if (!folders.contains(path))
            folders << path;
    }
    QString reason = QStringLiteral("%1 was not found").arg(QLatin1String(kFileName));
    for (const QString &folder : qAsConst(folders)) {
        // Without a suffix: the loader adds the platform's prefix and suffix.
        QPluginLoader loader(QDir(folder).filePath(QLatin1String(kFileName)));
        if (loader.fileName().isEmpty())
            continue; // not in this folder
        // The loader's destructor doesn't unload the plugin, so the instance outlives this loop.
        QObject *instance = loader.instance();
        if (!instance) {
            reason = loader.errorString();
            continue;
        }
        auto *found = qobject_cast<TovraSsoBrowser *>(instance);
        if (!found) {
            reason = QStringLiteral("%1 is not the browser module").arg(loader.fileName());
            continue;
        }
        qCDebug(lcApi).noquote() << QStringLiteral("SSO BROWSER: loaded ") + loader.fileName();
        s_browser = found;
        return s_browser;
    }
    qCWarning(lcApi).noquote() << QStringLiteral("SSO BROWSER: ") + reason;
    if (error)
        *error = reason;
    return nullptr;
}
