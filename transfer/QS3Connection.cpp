/*
 * Signs and sends storage requests and follows each reply to its end. Requests get their signed
 * address from buildRequest and their certificate check from watched. Uploads and downloads then
 * run on signals, with their replies kept by object name in m_uploads and m_downloads, while
 * listings and bucket checks wait in a local event loop. A download passes through writeChunk for
 * arriving data and downloadDone for the rest, sharing one open file per local path in
 * m_downloadFiles. Whoever ends a transfer early must disconnect its reply before aborting it,
 * because abort emits finished at once.
 */
#include "transfer/QS3Connection.h"

#include "core/api/TovraCertificatePins.h"
#include "transfer/HmacSHA.h"
#include "transfer/QCloudItem.h"
#include "transfer/QCloudResponse.h"
#include "transfer/TovraStorageError.h"
#include "transfer/TovraStorageXml.h"
#include "transfer/TovraTransferLog.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QUrl>

#include <memory>

namespace {

// Keys of the parameter hash that callers fill and buildRequest reads; a missing bucket or
// filename changes the address, while size and content type matter only for PUT.
const QString kVerb = QStringLiteral("verb");
const QString kBucket = QStringLiteral("bucket");
const QString kFileName = QStringLiteral("filename");
const QString kFileSize = QStringLiteral("filesize");
const QString kContentType = QStringLiteral("Content-Type");

// Encodes a slash as well, so the name "a/b" becomes "a%2Fb" and stays one path segment.
QByteArray encoded(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

// Redirects count as failures too: 204 passes, 301 does not. A reply without a status reads as 0,
// so then only its error code decides.
bool httpFailed(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return reply->error() != QNetworkReply::NoError || status >= 300;
}

// A listing is read whole into memory: one that announces or grows past the cap is cut off and
// fails like any other broken reply. Checked on the announced length and on every arrival of
// data: the progress signal is throttled and can come only after a fast reply has finished.
QNetworkReply *capped(QNetworkReply *reply)
{
    if (!reply)
        return nullptr;
    // A missing length header reads as 0, leaving the second test to catch the excess. That test
    // works because listings are not read before they finish, so bytesAvailable is everything
    // received so far.
    const auto cutOffPastCap = [reply] {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > TovraStorageXml::kMaxListingBytes
            || reply->bytesAvailable() > TovraStorageXml::kMaxListingBytes) {
            qCDebug(lcTransfer, "storage: a listing past its size limit was cut off.");
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, cutOffPastCap);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, cutOffPastCap);
    return reply;
}

} // namespace

QS3Connection::QS3Connection(QNetworkAccessManager *manager, const QByteArray &key,
    const QByteArray &secret, const QString &url, QObject *parent)
    : QCloudConnection(parent)
    , m_url(url)
    , m_key(key)
    , m_secret(secret)
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch() / 1000; })
{
    // Needs a manager that is not null: resetNetwork ignores null, and get, put and head use
    // m_manager unchecked.
    resetNetwork(manager);
}

QS3Connection::~QS3Connection()
{
    // The replies are the manager's children: stop them hearing back before they go with it.
    for (QNetworkReply *reply : qAsConst(m_uploads)) {
        // Without this, abort would run uploadDone at once, which removes entries from the map
        // this loop is walking.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
    for (QNetworkReply *reply : qAsConst(m_downloads)) {
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
    // keys() returns a copy, so entries can be erased during the loop. Passing false closes the
    // files but leaves partial downloads on disk.
    for (const QString &path : m_downloadFiles.keys())
        dropDownloadFile(path, false);
    m_secret.fill('\0');
}

// Builds the address and the text to sign side by side. With the clock at 1000, a GET of file f in
// bucket b signs the lines "GET", two blank ones, "1200" and "/b/f". The signed text takes names
// as raw UTF-8, the address takes them percent-encoded. Without a bucket both point at the root,
// which lists the buckets.
QNetworkRequest QS3Connection::buildRequest(const QHash<QString, QString> &params)
{
    const QByteArray expires = QByteArray::number(m_clock() + kSignatureLifetimeSecs);
    const QString verb = params.value(kVerb);
    QByteArray toSign = verb.toLatin1() + "\n" + "\n\n" + expires + "\n";
    const QString base
        = m_url.startsWith(QLatin1String("http")) ? m_url : QStringLiteral("https://") + m_url;
    QByteArray path;
    if (!params.contains(kBucket)) {
        toSign += '/';
        path = "/";
    } else {
        const QString bucket = params.value(kBucket);
        toSign += '/' + bucket.toUtf8() + '/';
        path = '/' + encoded(bucket) + '/';
        if (params.contains(kFileName)) {
            toSign += params.value(kFileName).toUtf8();
            path += encoded(params.value(kFileName));
        }
    }
    // The address without its query: the signature and the key id stay out of the log.
    qCDebug(lcTransfer).noquote() << "*** Cloud URL" << base + QString::fromLatin1(path);

    QString signature = HmacSHA::hash(false, toSign, m_secret);
    // The query goes through fromEncoded below, which takes it as already encoded, so these
    // characters are escaped by hand; servers commonly read a bare plus in a query as a space.
    signature.replace(QLatin1Char('/'), QLatin1String("%2F"));
    signature.replace(QLatin1Char('+'), QLatin1String("%2B"));
    QByteArray query = "AWSAccessKeyId=" + encoded(QString::fromUtf8(m_key))
        + "&Signature=" + signature.toLatin1();
    // A size of "0" leaves both fields out, which createBucket relies on; an upload of an empty
    // file takes the same path.
    if (verb == QLatin1String("PUT") && params.value(kFileSize) != QLatin1String("0")) {
        query += "&Content-Type=" + encoded(params.value(kContentType));
        query += "&Content-Length=" + encoded(params.value(kFileSize));
    }
    query += "&Expires=" + expires;
    // The path is already encoded; parsing it as plain text could encode its percent signs a
    // second time.
    return QNetworkRequest(QUrl::fromEncoded(base.toUtf8() + path + '?' + query));
}

// Adds the pin check to a fresh reply and hands the same reply back, null included. Callers may
// connect their own slots afterwards, since the handshake result only arrives through the event
// loop.
QNetworkReply *QS3Connection::watched(QNetworkReply *reply)
{
    if (!reply)
        return nullptr;
    // A handshake that got through on tolerated errors must still present a pinned certificate.
    connect(reply, &QNetworkReply::encrypted, this, [reply] {
        if (TovraCertificatePins::validateChain(reply->sslConfiguration().peerCertificateChain()))
            return;
        qCDebug(lcTransfer, "storage: certificate pin check failed, request aborted.");
        // The reply then finishes with an error, so a pin failure takes the caller's ordinary
        // failure path.
        reply->abort();
    });
    return reply;
}

QNetworkReply *QS3Connection::get(const QNetworkRequest &request)
{
    return watched(m_manager->get(request));
}

QNetworkReply *QS3Connection::put(const QNetworkRequest &request, const QByteArray &data)
{
    return watched(m_manager->put(request, data));
}

// Unlike get and put, blocks until the reply has finished; the caller still has to delete it.
QNetworkReply *QS3Connection::head(const QNetworkRequest &request)
{
    QNetworkReply *reply = watched(m_manager->head(request));
    waitFor(reply);
    return reply;
}

// Returns at once for a finished reply, whose signal has already passed and could no longer end
// the loop. Other events of this thread keep running meanwhile, so transfers may start, end or be
// cancelled during the call.
void QS3Connection::waitFor(QNetworkReply *reply)
{
    if (!reply || reply->isFinished())
        return;
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

// Starts the upload and returns; true means only that it is under way. The object's key, which
// also identifies it in the signals and in m_uploads, is name() when set and otherwise fileName().
// The file must outlive the reply, which reads from its device as it sends.
bool QS3Connection::putFile(QCloudFile *file, const QString &bucket)
{
    const QString uuid = file->name().isEmpty() ? file->fileName() : file->name();
    QHash<QString, QString> params { { kVerb, QStringLiteral("PUT") }, { kFileName, uuid },
        { kBucket, bucket }, { kContentType, QStringLiteral("text/plain") },
        { kFileSize, QString::number(file->size()) } };
    QIODevice *device = file->device();
    if (!device || (!device->isOpen() && !device->open(QIODevice::ReadOnly))) {
        qCDebug(lcTransfer, "error, could not open file");
        return false;
    }
    // The device may have been read before, by an earlier upload for instance, and sending starts
    // at its current position.
    device->seek(0);
    QNetworkReply *reply = watched(m_manager->put(buildRequest(params), device));
    if (!reply) {
        qCDebug(lcTransfer, "error, could not put file");
        return false;
    }
    connect(reply, &QNetworkReply::finished, this, &QCloudConnection::finished);
    connect(reply, &QNetworkReply::errorOccurred, this, &QCloudConnection::cloudError);
    // The network library ends an upload with a (0, 0) report; after real progress that is no
    // failure and must not read as one.
    auto reported = std::make_shared<bool>(false);
    // The flag is shared because the slot outlives this call. Reports of (50, 100), (100, 100) and
    // (0, 0) pass on the first two, whereas a lone (0, 0) for an empty file still goes out.
    connect(reply, &QNetworkReply::uploadProgress, this,
        [this, uuid, reported](qint64 sent, qint64 total) {
            if (total <= 0 && *reported)
                return;
            *reported = *reported || total > 0;
            emit progressChanged(uuid, sent, total, false);
        });
    connect(reply, &QNetworkReply::errorOccurred, this,
        [this, uuid](QNetworkReply::NetworkError code) { emit uploadError(uuid, code); });
    connect(
        reply, &QNetworkReply::finished, this, [this, reply, uuid] { uploadDone(reply, uuid); });
    m_uploads.insert(uuid, reply);
    return true;
}

// Only success is signalled here, since errorOccurred has already led to uploadError and
// cloudError.
void QS3Connection::uploadDone(QNetworkReply *reply, const QString &uuid)
{
    if (reply->error() != QNetworkReply::NoError)
        qCDebug(lcTransfer).noquote() << "Error in uploading to S3 " + storageErrorText(reply);
    else
        emit uploadFinished(uuid);
    // A later upload under the same name may have taken over the entry; it must stay there so that
    // abortUpload can find it.
    if (m_uploads.value(uuid) == reply)
        m_uploads.remove(uuid);
    reply->deleteLater();
}

// Returns 0 on every path, so the outcome shows only in the signals. Data is written as it
// arrives, and downloadDone fetches what is left once the reply finishes.
int QS3Connection::getFile(const QString &bucket, const QString &name, const QString &localPath)
{
    QNetworkReply *reply = get(buildRequest(
        { { kVerb, QStringLiteral("GET") }, { kBucket, bucket }, { kFileName, name } }));
    if (!reply) {
        qCDebug(lcTransfer, "QNetworkReply::reply error, unable to create reply");
        return 0;
    }
    connect(reply, &QNetworkReply::finished, this, &QCloudConnection::finished);
    connect(reply, &QNetworkReply::readyRead, this,
        [this, reply, name, localPath] { writeChunk(reply, name, localPath); });
    connect(reply, &QNetworkReply::finished, this,
        [this, reply, name, localPath] { downloadDone(reply, name, localPath); });
    connect(reply, &QNetworkReply::errorOccurred, this, &QCloudConnection::cloudError);
    connect(
        reply, &QNetworkReply::downloadProgress, this, [this, name](qint64 received, qint64 total) {
            emit progressChanged(name, received, total, false);
        });
    m_downloads.insert(name, reply);
    m_downloadPaths.insert(name, localPath);
    return 0;
}

// The first call for a path creates the record and truncates the file; later calls find it open
// and append. On failure the record stays in the map, and failDownload clears it away.
bool QS3Connection::writeDownload(QNetworkReply *reply, const QString &localPath, QString *reason)
{
    DownloadFile &record = m_downloadFiles[localPath];
    if (!record.file)
        record.file = new QFile(localPath);
    // Unbuffered: a write that fails (a full disk) says so here, not in a later flush.
    if (!record.file->isOpen()
        && !record.file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *reason = record.file->errorString();
        return false;
    }
    const QByteArray chunk = reply->readAll();
    // A short write fails as well: 4096 bytes offered and 1000 taken leaves the object incomplete.
    if (record.file->write(chunk) != chunk.size()) {
        *reason = record.file->errorString();
        return false;
    }
    record.count += chunk.size();
    return true;
}

void QS3Connection::failDownload(
    QNetworkReply *reply, const QString &uuid, const QString &localPath, const QString &reason)
{
    qCDebug(lcTransfer).noquote() << "download could not be written: " + reason;
    // Must come before abort, whose finished signal would otherwise run downloadDone and report
    // the same failure a second time.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    // What was written is no object: nothing of it stays for a later attempt to add to.
    dropDownloadFile(localPath, true);
    if (m_downloads.value(uuid) == reply) {
        m_downloads.remove(uuid);
        m_downloadPaths.remove(uuid);
    }
    reply->deleteLater();
    emit downloadError(uuid, reason);
    // Byte counts of -1 together with complete set to true mark a failed end; a successful one
    // carries the real count twice.
    emit progressChanged(uuid, -1, -1, true);
}

void QS3Connection::writeChunk(QNetworkReply *reply, const QString &uuid, const QString &localPath)
{
    const qint64 n = reply->bytesAvailable();
    // An error answer's body (the service's XML) is no part of the object.
    if (n <= 0 || httpFailed(reply)) {
        qCDebug(lcTransfer).noquote() << "QNetworkReply::reply error" << storageErrorText(reply);
        return;
    }
    QString reason;
    if (!writeDownload(reply, localPath, &reason))
        failDownload(reply, uuid, localPath, reason);
}

void QS3Connection::downloadDone(
    QNetworkReply *reply, const QString &uuid, const QString &localPath)
{
    if (httpFailed(reply)) {
        qCDebug(lcTransfer).noquote() << "QNetworkReply::reply error" << storageErrorText(reply);
        // A transfer that broke off leaves no partial object behind.
        dropDownloadFile(localPath, true);
        emit progressChanged(uuid, -1, -1, true);
    } else {
        QString reason;
        // Picks up bytes not yet written. It also runs when none are left, so an object of zero
        // bytes still produces an empty local file.
        if (!writeDownload(reply, localPath, &reason)) {
            failDownload(reply, uuid, localPath, reason);
            // failDownload has already cleared the maps, released the reply and sent the final
            // signals.
            return;
        }
        // Read before the next line erases the record that holds it.
        const qint64 count = m_downloadFiles.value(localPath).count;
        dropDownloadFile(localPath, false);
        qCDebug(lcTransfer, "file download complete");
        emit progressChanged(uuid, count, count, true);
    }
    if (m_downloads.value(uuid) == reply) {
        m_downloads.remove(uuid);
        m_downloadPaths.remove(uuid);
    }
    reply->deleteLater();
}

// Closes and forgets the file of a path, deleting it from disk only when remove is true. An
// unknown path is ignored, so a transfer that failed before its first write can be dropped too.
void QS3Connection::dropDownloadFile(const QString &localPath, bool remove)
{
    const auto it = m_downloadFiles.find(localPath);
    if (it == m_downloadFiles.end())
        return;
    if (it->file) {
        it->file->close();
        if (remove)
            it->file->remove();
        delete it->file;
    }
    m_downloadFiles.erase(it);
}

// Cancels silently: with the reply disconnected, neither an error nor a final progress signal goes
// out. An unknown uuid does nothing.
void QS3Connection::abortUpload(const QString &uuid)
{
    QNetworkReply *reply = m_uploads.take(uuid);
    if (!reply)
        return;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->close();
    reply->deleteLater();
}

void QS3Connection::abortDownload(const QString &uuid)
{
    QNetworkReply *reply = m_downloads.take(uuid);
    // Taken even if no reply turns up, so the two maps stay in step.
    const QString localPath = m_downloadPaths.take(uuid);
    if (!reply)
        return;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->close();
    reply->deleteLater();
    // A retry starts on an empty file, not after what this one wrote.
    dropDownloadFile(localPath, true);
}

// Here filename is the key in the bucket and name the local target. The reply is not entered in
// m_downloads, so abortDownload cannot reach it.
QCloudFileResponse *QS3Connection::getFileAsync(
    const QString &bucket, const QString &name, const QString &filename)
{
    QNetworkReply *reply = get(buildRequest(
        { { kVerb, QStringLiteral("GET") }, { kBucket, bucket }, { kFileName, filename } }));
    if (!reply)
        return nullptr;
    connect(reply, &QNetworkReply::errorOccurred, this, &QCloudConnection::cloudError);
    return new QCloudFileResponse(reply, name, bucket, this);
}

QCloudListResponse *QS3Connection::listBucketsAsync()
{
    QNetworkReply *reply = capped(get(buildRequest({ { kVerb, QStringLiteral("GET") } })));
    return reply ? new QCloudListResponse(reply, this) : nullptr;
}

QCloudListResponse *QS3Connection::listBucketAsync(const QString &bucket)
{
    QNetworkReply *reply
        = capped(get(buildRequest({ { kVerb, QStringLiteral("GET") }, { kBucket, bucket } })));
    return reply ? new QCloudListResponse(reply, this) : nullptr;
}

// An empty list can mean no buckets or a failed request; unlike listBucket, this emits no signal
// to tell them apart.
QStringList QS3Connection::listBuckets()
{
    QNetworkReply *reply = capped(get(buildRequest({ { kVerb, QStringLiteral("GET") } })));
    waitFor(reply);
    QStringList names;
    if (reply && !httpFailed(reply))
        names = parseBucketNames(reply->readAll());
    if (reply)
        reply->deleteLater();
    return names;
}

// Emits cloudError on failure and finished on success, which is how a caller can tell a failed
// listing from an empty bucket.
QStringList QS3Connection::listBucket(const QString &bucket)
{
    QNetworkReply *reply
        = capped(get(buildRequest({ { kVerb, QStringLiteral("GET") }, { kBucket, bucket } })));
    waitFor(reply);
    if (!reply || httpFailed(reply)) {
        if (reply)
            reply->deleteLater();
        emit cloudError();
        return {};
    }
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    const QStringList keys
        = TovraStorageXml::elementTexts(body, { QStringLiteral("Key") }, nullptr);
    emit finished();
    return keys;
}

QStringList QS3Connection::parseBucketNames(const QByteArray &xml)
{
    return TovraStorageXml::elementTexts(xml, { QStringLiteral("Name") }, nullptr);
}

// False means the check failed for whatever reason, network errors included, and not necessarily
// that the bucket is absent.
bool QS3Connection::bucketExists(const QString &bucket)
{
    QNetworkReply *reply
        = head(buildRequest({ { kVerb, QStringLiteral("HEAD") }, { kBucket, bucket } }));
    const bool ok = reply && !httpFailed(reply);
    if (reply)
        reply->deleteLater();
    if (!ok)
        emit cloudError();
    return ok;
}

bool QS3Connection::createBucket(const QString &bucket)
{
    QNetworkReply *reply = put(buildRequest({ { kVerb, QStringLiteral("PUT") }, { kBucket, bucket },
                                   { kFileSize, QStringLiteral("0") } }),
        QByteArray());
    waitFor(reply);
    const bool ok = reply && !httpFailed(reply);
    if (reply)
        reply->deleteLater();
    if (!ok)
        emit cloudError();
    return ok;
}

// Starts a download for each key the folder lacks, or for all keys when overwriting or when the
// folder has no files. getCloudDirFinished means the downloads were requested, not that they have
// ended. Three keys give the range 0 to 3 and the values 0, 1, 2.
bool QS3Connection::getCloudDir(QCloudDir *dir)
{
    const QStringList keys = listBucket(dir->name());
    emit setRange(0, keys.size());
    const bool all = m_overwriteLocal || dir->count() == 0;
    const QStringList present = dir->fileNames();
    for (int i = 0; i < keys.size(); ++i) {
        if (all || !present.contains(keys.at(i)))
            getFile(dir->name(), keys.at(i), QString());
        emit valueChanged(i);
    }
    emit getCloudDirFinished();
    return true;
}

bool QS3Connection::putCloudDir(QCloudDir *dir)
{
    if (!bucketExists(dir->name()))
        createBucket(dir->name());
    emit setRange(0, dir->count());
    // When overwriting, the listing is skipped because the test in the loop never looks at it.
    const QStringList keys = m_overwriteRemote ? QStringList() : listBucket(dir->name());
    for (int i = 0; i < dir->count(); ++i) {
        QCloudFile *file = dir->file(i);
        if (m_overwriteRemote || !keys.contains(file->fileName()))
            putFile(file, dir->name());
        emit valueChanged(i);
    }
    emit putCloudDirFinished();
    return true;
}

void QS3Connection::slotSSLErrors(QNetworkReply *reply, const QList<QSslError> &errors)
{
    if (!reply)
        return;
    QString refusal;
    // A refusal needs no abort here: Qt fails the reply itself unless its errors were ignored by
    // the time this slot returns.
    if (!TovraCertificatePins::ignoreTolerableErrors(reply, errors, &refusal))
        qCDebug(lcTransfer).noquote() << QStringLiteral("*** S3 ERRORS ") + refusal;
}

// Takes ownership of manager on every path but null, and may schedule it for deletion, so callers
// must not keep using it. It has to differ from the current manager, which is deleted on
// replacement. Only transfers in the two maps hold the change back.
void QS3Connection::resetNetwork(QNetworkAccessManager *manager)
{
    qCDebug(lcTransfer, "resetting QS3Connection network!");
    if (!manager)
        return;
    if (m_manager && (!m_uploads.isEmpty() || !m_downloads.isEmpty())) {
        manager->deleteLater(); // the transfers in flight keep the old one
        return;
    }
    if (m_manager)
        m_manager->deleteLater();
    m_manager = manager;
    m_manager->setParent(this);
    connect(m_manager, &QNetworkAccessManager::sslErrors, this, &QS3Connection::slotSSLErrors);
}
