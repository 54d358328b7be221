/*
 * Cleans in two parts behind one call: a sweep of leftovers, once per object, and a preview
 * clean-up that isDue throttles. Both clocks can be passed in, the monotonic one for the throttle
 * and the wall clock for file ages.
 */
#include "app/TemporaryFilesCleaner.h"

#include "app/TovraAppLog.h"
#include "core/runtime/TovraDirectories.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraLocalData.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>

#include <memory>

TemporaryFilesCleaner::TemporaryFilesCleaner(
    std::function<qint64()> elapsedMs, std::function<QDateTime()> now)
    : m_elapsedMs(std::move(elapsedMs))
    , m_now(std::move(now))
{
    if (!m_elapsedMs) {
        // The lambda shares ownership, so the timer lives as long as the stored function.
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_elapsedMs = [timer] { return timer->elapsed(); };
    }
    if (!m_now)
        m_now = [] { return QDateTime::currentDateTime(); };
}

bool TemporaryFilesCleaner::isDue(bool force, qint64 elapsedMs) const
{
    // After a clean at 5000 ms the next is due from 65001 ms, not at 65000.
    return force || m_lastCleanMs < 0 || elapsedMs - m_lastCleanMs > kThrottleMs;
}

bool TemporaryFilesCleaner::clean(bool force)
{
    const QStringList all = { QStringLiteral("*") };
    if (!m_startupSweepDone) {
        m_startupSweepDone = true;
        // Files only: the folders themselves belong to the runtime's layout.
        const QDateTime now = m_now();
        TovraLocalData::cleanDirectory(
            runtimeAttachmentsRootDir(), all, false, kStartupMinAgeSecs, now);
        TovraLocalData::cleanDirectory(runtimeVerifyDir(), all, false, kStartupMinAgeSecs, now);
        // Only unfinished attachments match; finished ones stay.
        TovraLocalData::cleanDirectory(runtimeAttachmentFilesDir(), { QStringLiteral("*_tmp") },
            false, kStartupMinAgeSecs, now);
    }
    const qint64 elapsed = m_elapsedMs();
    if (!isDue(force, elapsed))
        return false;

    qCInfo(lcApp, "Time to remove preview files!");
    TovraLocalData::cleanDirectory(
        runtimePreviewDir(), { QStringLiteral("Preview*") }, true, kPreviewMaxAgeSecs, m_now());
    // Files that could not be removed earlier are recorded in the database, when one is open.
    if (TovraDBAdapter::isOpen()) {
        const QStringList leftOver = TovraDBAdapter::fileNamesWithState(0);
        for (const QString &path : leftOver) {
            // A file already gone also loses its record, while one that still resists keeps it for
            // a later pass.
            if (TovraLocalData::deleteFile(path) || !QFile::exists(path))
                TovraDBAdapter::deleteFileRecord(path);
        }
    }
    m_lastCleanMs = elapsed;
    return true;
}
