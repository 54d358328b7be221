/*
 * Empties and fills a folder of media files, and finds, logs and ends the ffmpeg runs. The two
 * groups of functions share no state; callers pass in the folder or the process pointer.
 */
#include "ui/front/VerifyFolder.h"

#include "core/store/TovraLocalData.h"
#include "ui/TovraUiLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

namespace VerifyFolder {

void removeFiles(const QDir &folder, const QString &nameFilter)
{
    // A folder never set (before the runtime made its folders) is the working directory: never
    // empty that.
    if (folder.path() == QLatin1String(".") || !folder.exists())
        return;
    const QStringList names
        = folder.entryList(QStringList { nameFilter }, QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QString &name : names) {
        const QString path = folder.absoluteFilePath(name);
        if (!TovraLocalData::deleteFile(path))
            qCWarning(lcUi) << "Error removing file=" << path;
    }
}

QString copyTo(const QDir &folder, const QString &source, const QString &extension)
{
    const QString fresh = folder.absoluteFilePath(
        QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.') + extension);
    if (QFile::exists(source)) {
        // QFile::copy() refuses to overwrite, so a file already at the target has to go first.
        if (QFile::exists(fresh))
            TovraLocalData::deleteFile(fresh);
        if (!QFile::copy(source, fresh))
            qCWarning(lcUi) << "copyToVerifyFolder: copy failed" << fresh;
    }
    // No "file:" scheme is added: folder /tmp/verify and extension mp4 give
    // "/tmp/verify/<uuid>.mp4".
    return QUrl(fresh, QUrl::TolerantMode).toString();
}

} // namespace VerifyFolder

namespace Ffmpeg {

QString program()
{
    const QString name = QStringLiteral("ffmpeg");
    const QString beside = QStandardPaths::findExecutable(
        name, QStringList { QCoreApplication::applicationDirPath() });
    return beside.isEmpty() ? QStandardPaths::findExecutable(name) : beside;
}

QString commandLine(const QString &program, const QStringList &arguments)
{
    // Both values are filled in one pass, so a "%2" inside the program path is not replaced.
    return QStringLiteral("Running %1 %2").arg(program, arguments.join(QLatin1Char(' ')));
}

void release(QProcess *&process, QObject *listener)
{
    if (!process)
        return;
    QProcess *going = process;
    process = nullptr;
    // Cut off before the kill, or waitForFinished() would deliver the finished signal to the
    // listener.
    going->disconnect(listener);
    if (going->state() != QProcess::NotRunning) {
        going->kill();
        going->waitForFinished(1000);
    }
    // Deferred, since the caller may be inside a signal of this very process.
    going->deleteLater();
}

} // namespace Ffmpeg
