/*
 * Carries picture jobs from request to delivery. request() joins the job in flight for the same
 * guid and key or starts one; run() finds, decrypts, decodes and fits the file on a pool thread,
 * and a queued call hands the outcome to finish() on the GUI thread. finish() fills the store
 * before it calls the waiters, and sends those whose size was not made through a further job that
 * reuses the decoded picture. m_inFlight and the store are used on the GUI thread, while a pool
 * job works on its own copy of the inputs.
 */
#include "ui/models/AsyncImageLoader.h"

#include "transfer/TovraAttachmentCrypto.h"
#include "ui/models/TovraImageProvider.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QRunnable>
#include <QThreadPool>
#include <QTransform>

#include <algorithm>
#include <atomic>

namespace {

constexpr int kDisplayBox = 360;
const QString kPdfIcon = QStringLiteral(":/images/mimeicons/PDF_icon_100x100.png");

// Atomic because several pool threads may raise it while another thread reads it.
std::atomic<quint64> s_decryptions { 0 };

// Null means a type the items do not show; decode() then returns its default outcome, Failed.
const char *formatForMime(const QString &mime)
{
    if (mime == QLatin1String("image/png"))
        return "PNG";
    if (mime == QLatin1String("image/jpeg"))
        return "JPG";
    if (mime == QLatin1String("image/bmp"))
        return "BMP";
    if (mime == QLatin1String("image/gif"))
        return "GIF";
    return nullptr;
}

// The picture as the EXIF orientation says to show it: mirrored or flipped first, then turned a
// quarter clockwise where the orientation says so (Qt's reading of orientations 1 to 8; 5 and 7,
// the transposes, are a flip or a mirror and a quarter turn).
QImage upright(const QImage &image, QImageIOHandler::Transformations orientation)
{
    if (orientation == QImageIOHandler::TransformationNone)
        return image;
    // Mirror swaps left and right, flip swaps top and bottom. With all three flags set, mirror and
    // flip make a half turn and the last step adds a quarter, which gives 270 degrees clockwise.
    QImage shown = image.mirrored(orientation.testFlag(QImageIOHandler::TransformationMirror),
        orientation.testFlag(QImageIOHandler::TransformationFlip));
    if (orientation.testFlag(QImageIOHandler::TransformationRotate90))
        shown = shown.transformed(QTransform().rotate(90), Qt::FastTransformation);
    return shown;
}

// The type is judged by the decrypted bytes, not by a file name. Each early return without a state
// leaves the outcome at Failed.
PictureOutcome decode(const QByteArray &plain)
{
    PictureOutcome out;
    const QString mime = QMimeDatabase().mimeTypeForData(plain).name();
    if (mime == QLatin1String("application/pdf")) {
        out.full = QImage(kPdfIcon, "PNG");
        out.state = out.full.isNull() ? PictureOutcome::Failed : PictureOutcome::Document;
        return out;
    }
    const char *format = formatForMime(mime);
    if (!format)
        return out;

    QBuffer buffer;
    buffer.setData(plain);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The reader must not turn the picture itself: upright() applies the orientation below, and
    // doing both would turn it twice.
    reader.setAutoTransform(false);
    const QImageIOHandler::Transformations orientation = reader.transformation();
    const QImage image = reader.read();
    if (image.isNull())
        return out;

    if (mime == QLatin1String("image/gif")) {
        // A second buffer, since the first reader has already moved through its own. One frame is
        // enough to count as a movie, so a still GIF is played too.
        QBuffer frames;
        frames.setData(plain);
        frames.open(QIODevice::ReadOnly);
        QImageReader animation(&frames, format);
        if (animation.supportsAnimation() && animation.imageCount() >= 1)
            out.movie = plain;
    }
    out.full = upright(image, orientation);
    out.state = PictureOutcome::Decoded;
    return out;
}

} // namespace

AsyncImageLoader::AsyncImageLoader(QObject *parent)
    : QObject(parent)
{ }

AsyncImageLoader *AsyncImageLoader::instance()
{
    // The application owns the loader and deletes it; the QPointer then turns null, so a later
    // call makes a new loader rather than returning a dangling pointer.
    static QPointer<AsyncImageLoader> s_loader; // GUI thread only
    if (!s_loader)
        s_loader = new AsyncImageLoader(QCoreApplication::instance());
    return s_loader;
}

quint64 AsyncImageLoader::decryptions()
{
    return s_decryptions.load();
}

QImage AsyncImageLoader::fitPicture(const QImage &picture, const PictureFit &fit)
{
    if (picture.isNull())
        return picture;
    if (fit.thumbnail) {
        // Smaller pictures are enlarged: the search results line thumbnails up by width.
        if (fit.width <= 0 || picture.width() == fit.width)
            return picture;
        return picture.scaledToWidth(fit.width, Qt::SmoothTransformation);
    }
    // A bubble picture of 1000x500 becomes 720x360 by height, then 360x180 because it is still too
    // wide; 500x1000 becomes 180x360 in the first step. One of 200x100 is kept, as only thumbnails
    // are enlarged.
    if (picture.width() <= kDisplayBox && picture.height() <= kDisplayBox)
        return picture;
    QImage shown = picture.scaledToHeight(kDisplayBox, Qt::SmoothTransformation);
    if (shown.width() > kDisplayBox)
        shown = shown.scaledToWidth(kDisplayBox, Qt::SmoothTransformation);
    return shown;
}

void AsyncImageLoader::request(const QString &guid, const QString &cipherPath,
    const QByteArray &key, const PictureFit &fit, QObject *receiver, const Delivery &deliver)
{
    // Keyed by the key too: an item with a wrong key must not hand its failure to the right one.
    const QString jobKey = guid + QLatin1Char('\n') + QString::fromLatin1(key.toHex());
    Waiter waiter { receiver, fit, deliver };
    auto it = m_inFlight.find(jobKey);
    if (it != m_inFlight.end()) {
        // The running job has its own copy of the fits and will not learn of this one; finish()
        // notices a size that was not made.
        it->append(waiter);
        return;
    }
    Job job;
    job.guid = guid;
    job.cipherPath = cipherPath;
    job.key = key;
    job.fits.append(fit);
    start(jobKey, job, { waiter });
}

void AsyncImageLoader::start(const QString &jobKey, const Job &job, const QList<Waiter> &waiters)
{
    auto it = m_inFlight.find(jobKey);
    if (it != m_inFlight.end()) {
        // A newer job for the file runs already; these wait for it.
        it->append(waiters);
        return;
    }
    m_inFlight.insert(jobKey, waiters);
    ++m_jobsStarted;
    // The pool thread only carries this pointer along. It is tested in the queued call on the GUI
    // thread, where the loader lives.
    QPointer<AsyncImageLoader> self(this);
    QThreadPool::globalInstance()->start(QRunnable::create([self, jobKey, job] {
        const PictureOutcome outcome = run(job);
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        const QString guid = job.guid;
        // Posted to the application rather than the loader, which may be gone by the time the job
        // ends.
        QMetaObject::invokeMethod(
            app,
            [self, jobKey, guid, outcome] {
                if (self)
                    self->finish(jobKey, guid, outcome);
            },
            Qt::QueuedConnection);
    }));
}

PictureOutcome AsyncImageLoader::run(const Job &job)
{
    PictureOutcome out;
    if (job.predecoded) {
        out.state = job.decoded.state;
        out.full = job.decoded.full;
    } else {
        // Checked before decrypting so that a file still to be downloaded is told apart from one
        // that fails: Missing makes the items retry, Failed does not.
        if (!QFileInfo::exists(job.cipherPath)) {
            out.state = PictureOutcome::Missing;
            return out;
        }
        ++s_decryptions;
        QByteArray plain;
        if (!decryptFileToBytesGCM(job.key, job.cipherPath, plain))
            return out;
        out = decode(plain);
        // Overwrites the clear bytes before the buffer is released. A movie that shares them is
        // unaffected, because Qt detaches shared data before writing.
        plain.fill('\0');
    }
    if (!out.movie.isEmpty())
        return out; // a movie is played as it is
    // A document gets entries for thumbnails only, so its icon never reaches the store under a
    // bubble's id.
    for (const PictureFit &fit : job.fits) {
        if (out.state == PictureOutcome::Decoded
            || (out.state == PictureOutcome::Document && fit.thumbnail))
            out.fitted.insert(fit.id, fitPicture(out.full, fit));
    }
    return out;
}

void AsyncImageLoader::finish(
    const QString &jobKey, const QString &guid, const PictureOutcome &outcome)
{
    // Taken out before anyone is called: a waiter that requests the same file again from its
    // delivery starts a new job instead of joining a list that is already being worked off.
    const QList<Waiter> waiters = m_inFlight.take(jobKey);
    // Stored even when every requester is gone: the next item needs no decryption. Failures are
    // not stored, so that a later item tries again.
    if (TovraImageProvider *store = m_store) {
        if (outcome.state == PictureOutcome::Decoded)
            store->addImage(guid, outcome.full);
        for (auto it = outcome.fitted.constBegin(); it != outcome.fitted.constEnd(); ++it)
            store->addImage(it.key(), it.value());
    }

    QList<Waiter> unmet;
    Job followUp;
    followUp.guid = guid;
    followUp.predecoded = true;
    followUp.decoded.state = outcome.state;
    followUp.decoded.full = outcome.full;
    for (const Waiter &waiter : waiters) {
        if (!waiter.receiver)
            continue;
        const bool shows = outcome.state == PictureOutcome::Decoded
            || (outcome.state == PictureOutcome::Document && waiter.fit.thumbnail);
        // Missing, Failed and movies go to every living waiter at once, as no fitted picture is to
        // be expected for them.
        if (shows && outcome.movie.isEmpty() && !outcome.fitted.contains(waiter.fit.id)) {
            // Joined with another size than the job made: fitted by a job of its own.
            unmet.append(waiter);
            // Two waiters with the same id need one fit; both find it in the follow-up's outcome.
            const bool known = std::any_of(followUp.fits.cbegin(), followUp.fits.cend(),
                [&](const PictureFit &f) { return f.id == waiter.fit.id; });
            if (!known)
                followUp.fits.append(waiter.fit);
            continue;
        }
        waiter.deliver(outcome);
    }
    // The follow-up holds the fits of all unmet waiters, so its outcome serves each of them
    // without another decryption. If a delivery above has started a new job for this key, they
    // join that one and come through here again if it lacks their size.
    if (!unmet.isEmpty())
        start(jobKey, followUp, unmet);
}
