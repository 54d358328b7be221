#include "core/runtime/TovraDirectories.h"

#include "core/runtime/TovraAppContext.h"
#include "core/runtime/TovraRuntimeLog.h"

#include <QDebug>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWriteLocker>

#include <cerrno>
#include <sys/stat.h>

namespace {

struct Directories
{
    QReadWriteLock lock;
    QString dataRoot;
    QDir attachmentsRoot;
    QDir verify;
    QDir attachments;
    QDir preview;
    QDir shredder;
};

Directories &directories()
{
    static Directories d;
    return d;
}

std::unique_ptr<TovraAppContext> s_appContext;

// A folder object that holds the wanted absolute path even when creating it failed, so that later
// file operations in it fail instead of landing elsewhere.
QDir makeSubFolder(const QDir &parent, const QString &name)
{
    const QString path = parent.absoluteFilePath(name);
    makeOwnerOnlyFolder(path);
    return QDir(path);
}

void removeOldAttachments(const QString &dataRoot)
{
    const QDir root(dataRoot);
    const QStringList files = root.entryList(QDir::Files | QDir::Hidden | QDir::System);
    bool announced = false;
    for (const QString &name : files) {
        if (!isGuidFileName(name))
            continue;
        if (!announced) {
            qCDebug(lcRuntime) << "Removing old attachments:" << dataRoot;
            announced = true;
        }
        const QString path = root.absoluteFilePath(name);
        qCDebug(lcRuntime) << "Removing file:" << path;
        QFile::remove(path); // a file that resists stays; the start goes on
    }
}

// The key file, the key caches and the device settings end in ".tvr"; "user_sid" is the device
// secret. An older build wrote them with the default mode: tighten them with their folder. A link
// is left alone (its target is not ours to change).
void tightenSecretFiles(const QString &dataRoot)
{
    const QStringList names = QDir(dataRoot).entryList(
        { QStringLiteral("*.tvr"), QStringLiteral("user_sid") }, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QByteArray native = QFile::encodeName(dataRoot + QLatin1Char('/') + name);
        struct stat st = {};
        if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if ((st.st_mode & 07777) != 0600 && ::chmod(native.constData(), 0600) != 0)
            qCDebug(lcRuntime) << "Could not make the file owner-only:" << name;
    }
}

} // namespace

bool makeOwnerOnlyFolder(const QString &path)
{
    // Keys, the database and attachments live below: other local users get no way in, also into a
    // folder an older version created with the default mode.
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st = {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if ((st.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0) {
        qCDebug(lcRuntime) << "Could not make the folder owner-only:" << path;
        return false;
    }
    return true;
}

TovraAppContext *runtimeAppContext()
{
    return s_appContext.get();
}

bool isGuidFileName(const QString &name)
{
    static const QRegularExpression guid(QStringLiteral(
        "\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    return guid.match(name).hasMatch();
}

void runtimeSetupDirectories(const QString &dataRootOverride)
{
    if (!s_appContext)
        s_appContext = std::make_unique<TovraAppContext>();

    QString root = dataRootOverride;
    if (root.isEmpty())
        root = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(root);
    root = QDir(root).absolutePath();
    if (makeOwnerOnlyFolder(root))
        tightenSecretFiles(root);
    const QDir rootDir(root);

    const QDir attachmentsRoot = makeSubFolder(rootDir, QStringLiteral("temp"));
    const bool hadAttachments
        = QDir(attachmentsRoot.absolutePath() + QStringLiteral("/attachments")).exists();
    const QDir verify = makeSubFolder(attachmentsRoot, QStringLiteral("verify"));
    const QDir attachments = makeSubFolder(attachmentsRoot, QStringLiteral("attachments"));
    const QDir preview = makeSubFolder(attachmentsRoot, QStringLiteral("preview"));
    const QDir shredder = makeSubFolder(attachmentsRoot, QStringLiteral("shredder"));
    makeSubFolder(rootDir, QStringLiteral("minidump"));

    {
        Directories &d = directories();
        QWriteLocker locker(&d.lock);
        d.dataRoot = root;
        d.attachmentsRoot = attachmentsRoot;
        d.verify = verify;
        d.attachments = attachments;
        d.preview = preview;
        d.shredder = shredder;
    }

    // First start with this layout: an older one kept attachment files in the data root.
    if (!hadAttachments)
        removeOldAttachments(root);
}

QString runtimeDataRootPath()
{
    Directories &d = directories();
    QReadLocker locker(&d.lock);
    return d.dataRoot + QLatin1Char('/');
}

QString runtimeDataFilePath(const QString &fileName)
{
    return runtimeDataRootPath() + fileName;
}

std::unique_ptr<QFile> openFileForPath(const QString &fileName)
{
    return std::make_unique<QFile>(runtimeDataFilePath(fileName));
}

QStringList runtimeDataRootFiles()
{
    QString root;
    {
        Directories &d = directories();
        QReadLocker locker(&d.lock);
        root = d.dataRoot;
    }
    if (root.isEmpty())
        return {};
    return QDir(root).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
}

namespace {
QDir readDir(QDir Directories::*member)
{
    Directories &d = directories();
    QReadLocker locker(&d.lock);
    return d.*member;
}
} // namespace

QDir runtimeAttachmentsRootDir()
{
    return readDir(&Directories::attachmentsRoot);
}

QDir runtimeVerifyDir()
{
    return readDir(&Directories::verify);
}

QDir runtimeAttachmentFilesDir()
{
    return readDir(&Directories::attachments);
}

QDir runtimePreviewDir()
{
    return readDir(&Directories::preview);
}

QDir runtimeShredderDir()
{
    return readDir(&Directories::shredder);
}
