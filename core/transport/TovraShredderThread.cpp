#include "core/transport/TovraShredderThread.h"

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraApiHost.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraTime.h"
#include "core/store/TovraDBAdapter.h"
#include "core/transport/TovraTransportLog.h"

#include <QFile>
#include <QMutexLocker>
#include <QSet>
#include <QStorageInfo>
#include <QThread>

#include <algorithm>

namespace {
constexpr int kBlockBytes = 4096;
constexpr int kFillersPerCleanUp = 10;
constexpr int kRemoveAttachmentCommand = 4; // the file transfer's "remove an attachment's files"
const QString kFillerPrefix = QStringLiteral("/aftemp");
const QString kPartialSuffix = QStringLiteral("_tmp");

// Before the runtime has set up its folders they read as the working directory, whose files are
// not ours to delete.
bool isFolderNamed(const QDir &folder, const char *name)
{
    return folder.dirName() == QLatin1String(name);
}
} // namespace

TovraShredderThread::TovraShredderThread(int level, const TovraShredderLimits &limits)
    : TovraWorkerBase(QStringLiteral("TovraShredderThread"), NoSessionHold)
    , m_limits(limits)
    , m_level(level)
{
    // An earlier worker removes the folder when it goes.
    const QDir shredder = runtimeShredderDir();
    if (isFolderNamed(shredder, "shredder"))
        makeOwnerOnlyFolder(shredder.absolutePath());
    m_folder = shredder;
    removeShredderFiles(false);

    m_zeroBlock = QByteArray(kBlockBytes, '\0');
    connect(
        this, &TovraShredderThread::startShredder, this, &TovraShredderThread::runShredderService);
    connect(
        this, &TovraShredderThread::startSuperShredder, this, &TovraShredderThread::runSuperShred);
    m_threadState = STARTED;
}

TovraShredderThread::~TovraShredderThread()
{
    // Deleted on its own thread once its loop ended (or never ran): no pass runs any more.
    closeDown();
    m_folder = runtimeShredderDir();
    removeShredderFiles(true);
    qCDebug(lcTransport, "SHREDDER THREAD: Worker Destroyed.");
}

QString TovraShredderThread::stateText(ThreadState state)
{
    switch (state) {
    case UNINITIALIZED:
        return tr("Uninitialized");
    case STARTED:
        return tr("Started");
    case STOPPED:
        return tr("Stopped");
    }
    return tr("Unknown");
}

bool TovraShredderThread::startShredding()
{
    // The stop flag is the running pass's: it is cleared as a pass begins, never from here, where
    // a pass may have begun since busy was read and a super-shred may be waiting for its stop.
    if (m_busy.load() != Shredding)
        emit startShredder();
    return true;
}

bool TovraShredderThread::begin(BusyState state)
{
    // Under the wait's mutex, as every stop is set: a stop asked for once the pass shows as busy
    // comes after this and is kept; one asked for before applied to the work before.
    QMutexLocker locker(&m_waitMutex);
    // A close is set under this mutex: once it is, no pass begins (its stop would be cleared).
    if (m_closing.load())
        return false;
    int idle = Idle;
    if (!m_busy.compare_exchange_strong(idle, state))
        return false;
    m_stopRequest = false;
    return true;
}

bool TovraShredderThread::stopShredding(bool restartAfter)
{
    if (m_busy.load() != Idle) {
        // Under the wait's mutex: the pass either sees the flag before it waits or is woken.
        QMutexLocker locker(&m_waitMutex);
        m_stopRequest = true;
        m_restart = restartAfter;
        m_wake.wakeAll();
    }
    return true;
}

void TovraShredderThread::requestSuperShred()
{
    if (m_busy.load() == SuperShredding)
        return;
    // Asked again while a pass shows: the one stopped may be followed by another (queued
    // earlier), which clears the flag as it begins and would otherwise never end.
    while (m_busy.load() == Shredding) {
        {
            QMutexLocker locker(&m_waitMutex);
            m_stopRequest = true;
            m_restart = true;
            m_wake.wakeAll();
        }
        QThread::yieldCurrentThread();
    }
    emit startSuperShredder();
}

void TovraShredderThread::abortSuperShred()
{
    if (m_busy.load() == SuperShredding)
        m_abort = true;
}

void TovraShredderThread::closeDown()
{
    QMutexLocker locker(&m_waitMutex);
    m_closing = true;
    m_restart = false;
    m_abort = true;
    m_stopRequest = true;
    m_wake.wakeAll();
}

void TovraShredderThread::setLevel(int level)
{
    m_level = level + 1;
}

int TovraShredderThread::waitMs() const
{
    // Levels above 9 would give a negative wait, which the wait condition reads as "forever".
    return std::max(0, 18000 - 2000 * m_level.load());
}

bool TovraShredderThread::sessionActive() const
{
    TovraApiHost *host = apiHost();
    return host && host->hasActiveSession();
}

void TovraShredderThread::runShredderService()
{
    if (m_closing.load() || !sessionActive())
        return;
    if (!begin(Shredding))
        return; // a pass or a super-shred runs already
    if (isFolderNamed(m_folder, "shredder")) // it may have gone since this worker was made
        makeOwnerOnlyFolder(m_folder.absolutePath());
    while (!m_stopRequest.load()) {
        shredOnce();
        QMutexLocker locker(&m_waitMutex);
        if (m_stopRequest.load())
            break;
        m_wake.wait(&m_waitMutex, ulong(waitMs()));
    }
    m_busy = Idle;
    m_stopRequest = false;
}

void TovraShredderThread::shredOnce()
{
    removeOrphanedAttachments();
    writeFillerFile();
    if (m_fillerCount >= kFillersPerCleanUp) {
        removeShredderFiles(false);
        m_fillerCount = 0;
    }
}

QString TovraShredderThread::fillerPath(int number) const
{
    return m_folder.absolutePath() + kFillerPrefix + QString::number(number);
}

qint64 TovraShredderThread::writeFillerFile()
{
    if (!isFolderNamed(m_folder, "shredder"))
        return -1;
    QFile file(fillerPath(m_fillerCount));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    qint64 written = 0;
    while (written < m_limits.fillerBytes && !m_abort.load() && !m_stopRequest.load()) {
        const qint64 chunk = std::min<qint64>(kBlockBytes, m_limits.fillerBytes - written);
        const qint64 n = file.write(m_zeroBlock.constData(), chunk);
        if (n > 0)
            written += n;
        if (n != chunk || !file.flush())
            break; // the disk is full
    }
    file.close();
    ++m_fillerCount;
    return written;
}

void TovraShredderThread::removeShredderFiles(bool removeFolder)
{
    if (!isFolderNamed(m_folder, "shredder"))
        return;
    const QStringList names = m_folder.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QString &name : names) {
        if (!m_folder.remove(name))
            qCDebug(lcTransport).noquote()
                << QStringLiteral("SHREDDER SERVICE: Error, could not delete file : ") + name;
    }
    if (removeFolder)
        m_folder.rmdir(m_folder.absolutePath());
}

void TovraShredderThread::removeOrphanedAttachments()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (!environment || !environment->enableCleanAttachments())
        return;
    const qint64 now = tovraMonotonicMs();
    if (m_orphansChecked && now - m_lastOrphanCheck < m_limits.orphanIntervalMs)
        return;
    // Without the database every attachment would look orphaned.
    if (!TovraDBAdapter::isOpen())
        return;
    m_orphansChecked = true;
    m_lastOrphanCheck = now;

    const QDir attachments = runtimeAttachmentFilesDir();
    if (!isFolderNamed(attachments, "attachments"))
        return;
    QStringList names;
    for (const QString &name : attachments.entryList(
             { QStringLiteral("*") }, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        if (!name.endsWith(kPartialSuffix)) // still being transferred
            names.append(name);
    }
    if (names.isEmpty())
        return;
    const QStringList guids = TovraDBAdapter::storedFileGuids();
    const QSet<QString> named(guids.cbegin(), guids.cend());
    for (const QString &name : qAsConst(names)) {
        if (named.contains(name))
            continue;
        runtimeFileCommand(kRemoveAttachmentCommand, name);
        if (QFile::remove(attachments.absoluteFilePath(name)))
            qCDebug(lcTransport).noquote()
                << QStringLiteral("Removed attachment with which has no associated message: ")
                    + name;
        else
            qCDebug(lcTransport).noquote()
                << QStringLiteral("Failed to remove attachment with which has no associated "
                                  "message: ")
                    + name;
    }
}

quint64 TovraShredderThread::freeSpace() const
{
    const QString folder = m_folder.absolutePath();
    if (m_limits.freeBytes)
        return m_limits.freeBytes(folder);
    const QStorageInfo volume(folder);
    return volume.isValid() && volume.bytesAvailable() > 0 ? quint64(volume.bytesAvailable()) : 0;
}

void TovraShredderThread::runSuperShred()
{
    if (m_closing.load())
        return;
    if (!begin(SuperShredding))
        return; // a super-shred runs (or a pass, which requestSuperShred stops first)
    if (isFolderNamed(m_folder, "shredder"))
        makeOwnerOnlyFolder(m_folder.absolutePath());
    m_freeSpace = freeSpace();
    if (m_freeSpace != 0) {
        // Ends once the measured free space is written over, a file comes out short (the volume is
        // full: empty files could still be made for ever), or on abort or stop.
        quint64 total = 0;
        while (!m_abort.load() && !m_stopRequest.load() && total < m_freeSpace) {
            const qint64 written = writeFillerFile();
            if (written < 0)
                break;
            total += quint64(written);
            if (written < m_limits.fillerBytes)
                break;
        }
        removeShredderFiles(false);
        m_folder = runtimeShredderDir();
    }
    m_fillerCount = 0;
    m_abort = false;
    m_busy = Idle;
    if (m_restart.load() && !m_stopRequest.load()) {
        m_stopRequest = false;
        emit startShredder();
    }
}
