/*
 * Loads and paints a message picture from a source and a key. Once both are set, a load shows a
 * resource directly, takes a fitted picture from the shared store, or asks AsyncImageLoader, whose
 * outcome returns through apply(). Each load raises m_serial, and an outcome carrying an older
 * number is ignored, so a late result cannot replace a newer picture. While the encrypted file is
 * missing, the retry timer repeats the same load until one ends in some other way. What is painted
 * is the movie if there is one, otherwise m_image; showPicture() sets the still and drops any
 * movie first.
 */
#include "ui/models/AsyncImage.h"

#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "ui/TovraUiLog.h"
#include "ui/models/TovraImageProvider.h"

#include <QDir>
#include <QPainter>

namespace {

constexpr int kRetryMs = 500;
// A download that has not brought the file by then is asked for again.
constexpr qint64 kDownloadAgainMs = 30000;

bool isResource(const QString &path)
{
    return path.startsWith(QLatin1String(":/")) || path.startsWith(QLatin1String("qrc:/"));
}

// Decoded on the first call and then shared by the items; copying a QImage does not copy its
// pixels.
const QImage &placeholderPicture()
{
    static const QImage picture(AsyncImage::placeholderSource(), "PNG");
    return picture;
}

} // namespace

// The members are set directly, so no signal goes out and nothing is loaded. Setting the source to
// the placeholder afterwards does nothing either, because setSource() finds it equal.
AsyncImage::AsyncImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_image(placeholderPicture())
    , m_source(placeholderSource())
{
    m_retryTimer.setInterval(kRetryMs);
    connect(&m_retryTimer, &QTimer::timeout, this, &AsyncImage::retryLoadImage);
}

AsyncImage::~AsyncImage()
{
    dropMovie();
}

const QString &AsyncImage::placeholderSource()
{
    static const QString source = QStringLiteral(":/images/lightbox_loading.png");
    return source;
}

// Two dots are refused anywhere in the name, so a..b fails as well, while a1b2.bin passes.
bool AsyncImage::isPlainFileId(const QString &source)
{
    return !source.isEmpty() && !source.contains(QLatin1Char('/'))
        && !source.contains(QLatin1Char('\\')) && !source.contains(QLatin1String(".."))
        && source != QLatin1String(".") && !source.contains(QChar(0))
        && !QDir::isAbsolutePath(source);
}

void AsyncImage::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void AsyncImage::setLoaded(bool loaded)
{
    if (m_loaded == loaded)
        return;
    m_loaded = loaded;
    emit loadedChanged();
}

void AsyncImage::setSource(const QString &source)
{
    if (m_source == source)
        return;
    m_source = source;
    emit sourceChanged();
    loadIfReady();
}

void AsyncImage::setKey(const QString &key)
{
    if (m_key == key)
        return;
    m_key = key;
    emit keyChanged();
    loadIfReady();
}

// Source and key may arrive in either order. With the source first, the empty key holds the load
// back; with the key first, the source is still the placeholder, which loads as a resource until
// the real source follows.
void AsyncImage::loadIfReady()
{
    if (!m_source.isEmpty() && !m_key.isEmpty())
        startLoad();
}

void AsyncImage::retryLoadImage()
{
    if (!m_source.isEmpty())
        startLoad();
}

void AsyncImage::startLoad()
{
    // Stays empty for a source that is neither a resource nor a plain file id; loadImage() then
    // refuses it and shows the placeholder.
    QString path;
    if (isResource(m_source))
        path = m_source;
    else if (isPlainFileId(m_source))
        path = runtimeAttachmentFilesDir().absoluteFilePath(m_source);
    // The key goes on as the hexadecimal text the message carries; the crypto layer reads it.
    loadImage(path, m_source, m_key.toUtf8());
}

void AsyncImage::loadImage(const QString &filename, const QString &guid)
{
    loadImage(filename, guid, QByteArray());
}

void AsyncImage::loadImage(const QString &filename, const QString &guid, const QByteArray &key)
{
    ++m_serial; // whatever was on its way for an earlier source is no longer wanted
    if (isResource(filename)) {
        // A picture of our own resources: shown as it is; nothing to decrypt or download.
        m_retryTimer.stop();
        m_shownGuid.clear();
        QString resource = filename;
        // QImage knows resources by the colon form only, so the first three characters go:
        // qrc:/images/a.png becomes :/images/a.png.
        if (resource.startsWith(QLatin1String("qrc:/")))
            resource.remove(0, 3);
        showPicture(resource == placeholderSource() ? placeholderPicture() : QImage(resource));
        update();
        return;
    }
    // Only a file id inside the attachments folder is read: the source comes from a message.
    if (!isPlainFileId(guid) || filename != runtimeAttachmentFilesDir().absoluteFilePath(guid)) {
        if (!filename.isEmpty() || !guid.isEmpty())
            qCWarning(lcUi, "picture item: source refused, it is no attachment file id");
        m_retryTimer.stop();
        m_shownGuid.clear();
        showPlaceholder();
        setLoaded(false);
        update();
        return;
    }

    setLoading(true);
    const quint64 serial = m_serial;
    // The placeholder comes up only when the file changes. A repeated load of the same file, as
    // after a new key, keeps the present picture until the outcome is there.
    if (guid != m_shownGuid) {
        showPlaceholder();
        m_shownGuid = guid;
    }
    const PictureFit fit = pictureFit(guid);
    TovraImageProvider *store = AsyncImageLoader::instance()->pictureStore();
    // An animated GIF is stored under its plain guid without a fitted entry, so the _360 id misses
    // here and the GIF goes through the loader again to get its frames.
    if (store && store->hasImage(fit.id)) {
        m_retryTimer.stop();
        showPicture(store->image(fit.id));
        setLoaded(true);
        markReady();
        update();
        return;
    }
    AsyncImageLoader::instance()->request(guid, filename, key, fit, this,
        [this, serial, guid, filename, key](
            const PictureOutcome &outcome) { apply(serial, guid, filename, key, outcome); });
    update();
}

void AsyncImage::apply(quint64 serial, const QString &guid, const QString &cipherPath,
    const QByteArray &key, const PictureOutcome &outcome)
{
    if (serial != m_serial)
        return;
    if (outcome.state == PictureOutcome::Missing) {
        // Left alone when it runs already, since start() would begin the interval anew.
        if (!m_retryTimer.isActive())
            m_retryTimer.start();
        requestDownload(guid, key, cipherPath);
        showPlaceholder();
        update();
        return;
    }
    m_retryTimer.stop();
    const bool shows = outcome.state == PictureOutcome::Decoded
        || (outcome.state == PictureOutcome::Document && showsDocumentIcon());
    if (!shows) {
        showPlaceholder();
        setLoaded(false);
    } else if (!outcome.movie.isEmpty()) {
        // Must come before the new movie is made, because showPicture() drops whatever movie
        // exists. The still remains available through image() while the movie plays.
        showPicture(outcome.full);
        m_movieBytes = std::make_unique<QBuffer>();
        m_movieBytes->setData(outcome.movie);
        m_movieBytes->open(QIODevice::ReadOnly);
        m_movie = std::make_unique<QMovie>(m_movieBytes.get());
        m_movie->setCacheMode(QMovie::CacheAll);
        connect(m_movie.get(), &QMovie::frameChanged, this, [this] { update(); });
        m_movie->start();
        setLoaded(true);
    } else {
        // value() yields a null image if the outcome has no entry for this item's fit; loaded then
        // becomes false.
        const QImage picture = outcome.fitted.value(pictureFit(guid).id);
        showPicture(picture);
        setLoaded(!picture.isNull());
    }
    markReady();
    update();
}

// The clock restarts only when a request goes out, so for a file that stays missing about 60 looks
// (30000 / 500) fall between two requests. A different guid is asked for at once.
void AsyncImage::requestDownload(
    const QString &guid, const QByteArray &key, const QString &cipherPath)
{
    // The retry looks every 500 ms; one request per item is enough for the transfer service.
    if (m_downloadGuid == guid && m_downloadClock.isValid()
        && m_downloadClock.elapsed() < kDownloadAgainMs)
        return;
    m_downloadGuid = guid;
    m_downloadClock.start();
    runtimeScheduleDownload(guid, key, cipherPath, false, false);
}

void AsyncImage::showPlaceholder()
{
    showPicture(placeholderPicture());
}

void AsyncImage::showPicture(const QImage &picture)
{
    dropMovie();
    m_image = picture;
}

// Also runs after a failure: status 1 says that a load has ended, loaded whether it brought a
// picture. The signal goes out even if status was 1 before.
void AsyncImage::markReady()
{
    m_status = 1;
    emit statusChanged();
}

void AsyncImage::dropMovie()
{
    // The movie reads from the buffer, so it is stopped and destroyed first.
    if (m_movie)
        m_movie->stop();
    m_movie.reset();
    m_movieBytes.reset();
}

// For guid ab12 the id is ab12_360. thumbnail stays false, which makes the loader shrink the
// picture into its display box.
PictureFit AsyncImage::pictureFit(const QString &guid) const
{
    PictureFit fit;
    fit.id = guid + QStringLiteral("_360");
    return fit;
}

void AsyncImage::geometryChanged(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickPaintedItem::geometryChanged(newGeometry, oldGeometry);
    // Followed here rather than in paint(), which may run on the render thread.
    const int height = int(newGeometry.height());
    // Compared in whole pixels: going from 120.2 to 120.9 sends no signal.
    if (height == m_paintHeight)
        return;
    m_paintHeight = height;
    emit paintHeightChanged();
    emit statusChanged();
}

void AsyncImage::paint(QPainter *painter)
{
    const QRectF area(0, 0, width(), height());
    if (m_movie) {
        painter->save();
        painter->drawImage(area, m_movie->currentImage());
        painter->restore();
        return;
    }
    painter->fillRect(area, QColor(Qt::lightGray));
    // Stills are centred without scaling: a 360 wide picture starts at 20 in an item 400 wide, and
    // at -30 in one 300 wide, losing 30 on each side. Movie frames are stretched to the item
    // instead.
    const int x = int(width() / 2 - m_image.width() / 2);
    const int y = int(height() / 2 - m_image.height() / 2);
    painter->drawImage(QPoint(x, y), m_image);
}
