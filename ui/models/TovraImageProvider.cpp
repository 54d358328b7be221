/*
 * Keeps pictures in one map under text ids and answers lookups with the stored picture or a
 * default. All writes pass through store, which takes the lock itself, so its callers must not
 * hold it; files are read with the lock free.
 */
#include "ui/models/TovraImageProvider.h"

#include "core/runtime/TovraDirectories.h"
#include "ui/TovraUiLog.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace {

const QString kDefaultId = QStringLiteral("_default");

} // namespace

TovraImageProvider::TovraImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{ }

QImage TovraImageProvider::store(const QString &id, const QImage &image, bool onlyIfAbsent)
{
    std::lock_guard<std::mutex> locker(m_lock);
    auto it = m_pictures.find(id);
    // When two threads load the same id, the first store wins and both callers get that picture.
    // The generation stays as it was, because nothing was replaced.
    if (it != m_pictures.end() && onlyIfAbsent)
        return it.value();
    m_pictures.insert(id, image);
    ++m_generations[id];
    return image;
}

void TovraImageProvider::addImage(const QString &id, const QImage &image)
{
    store(id, image, false);
}

void TovraImageProvider::addImageFromFile(const QString &id, const QString &path)
{
    // Only saves a needless load. Another thread may store the id after this check, so store
    // checks again under its own lock.
    if (hasImage(id))
        return;
    // Loaded outside the lock: a picture can be large and the loader threads wait meanwhile.
    store(id, QImage(path), true);
}

bool TovraImageProvider::hasImage(const QString &id) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    return m_pictures.contains(id);
}

QImage TovraImageProvider::image(const QString &id) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    auto it = m_pictures.constFind(id);
    if (it != m_pictures.constEnd())
        return it.value();
    return m_pictures.value(kDefaultId);
}

void TovraImageProvider::setDefaultImage(const QString &path)
{
    QString resolved = path;
    // QImage opens resources by the ":/" form: "qrc:/a.png" becomes ":/a.png".
    if (resolved.startsWith(QLatin1String("qrc:/")))
        resolved.replace(QLatin1String("qrc:/"), QLatin1String(":/"));
    {
        // The block ends before store is called: std::mutex is not recursive, and locking it twice
        // on one thread would hang.
        std::lock_guard<std::mutex> locker(m_lock);
        m_defaultImagePath = resolved;
    }
    store(kDefaultId, QImage(resolved), false);
}

QString TovraImageProvider::defaultImagePath() const
{
    std::lock_guard<std::mutex> locker(m_lock);
    return m_defaultImagePath;
}

quint64 TovraImageProvider::imageGeneration(const QString &id) const
{
    std::lock_guard<std::mutex> locker(m_lock);
    return m_generations.value(id);
}

bool TovraImageProvider::isReadablePath(const QString &path)
{
    if (path.startsWith(QLatin1String(":/")))
        return true;
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QString root = QFileInfo(runtimeDataRootPath()).canonicalFilePath();
    // Before the folders are set up the root reads as "/": nothing on disk is the program's then.
    if (root.isEmpty() || QDir(root).isRoot())
        return false;
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    // The added slash keeps sibling folders out: with root "/data/app", "/data/app2/x.png" does
    // not pass. A missing file has an empty canonical path.
    return file.isFile() && !canonical.isEmpty() && canonical.startsWith(root + QLatin1Char('/'));
}

QImage TovraImageProvider::requestImage(
    const QString &id, QSize * /*size*/, const QSize & /*requestedSize*/)
{
    // Screens add "?" and a changing tail to force a reload.
    const QString key = id.left(id.indexOf(QLatin1Char('?')));
    {
        // Released before the disk is read, so other requests go on meanwhile.
        std::lock_guard<std::mutex> locker(m_lock);
        auto it = m_pictures.constFind(key);
        if (it != m_pictures.constEnd())
            return it.value();
    }
    if (isReadablePath(key) && QFile::exists(key))
        return store(key, QImage(key, "PNG"), true);

    std::lock_guard<std::mutex> locker(m_lock);
    auto it = m_pictures.constFind(kDefaultId);
    if (it != m_pictures.constEnd())
        return it.value();
    qCWarning(lcUi, "default image in the image provider does not exist");
    return QImage();
}
