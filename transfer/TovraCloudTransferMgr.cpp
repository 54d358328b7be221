/*
 * Runs a queue of attachment transfers against an S3 connection, driven by a repeating timer and
 * by the connection's signals. A pass over the queue starts new items, retries failed uploads and
 * removes ended ones, while the slots move running items on and report each step through
 * statusChanged. Uploads send an already encrypted file and, once finished, a file message;
 * downloads fetch the encrypted object into the attachments folder and decrypt it to the target.
 * The guid ties together queue item, cloud object and local encrypted file. Credentials must be
 * set before a connection can exist, and items wait in the queue until then.
 */
#include "transfer/TovraCloudTransferMgr.h"

#include "core/api/TovraComposeCtx.h"
#include "core/api/TovraSendContext.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraSecureFileTransferMessage.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraDBAdapter.h"
#include "transfer/QCloudItem.h"
#include "transfer/QCloudResponse.h"
#include "transfer/QS3Connection.h"
#include "transfer/TovraAttachmentCrypto.h"
#include "transfer/TovraTransferLog.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUrl>

namespace TovraCore {

namespace {

// Inclusive limit: a guid of 128 characters passes and one of 129 is refused.
constexpr int kMaxGuidLength = 128;

// Expects a guid that passed isValidGuid, with at most a suffix such as "_tmp".
// QDir::absoluteFilePath returns an absolute name unchanged and keeps "../" parts, so an unchecked
// name could point outside the folder.
QString attachmentPath(const QString &name)
{
    return runtimeAttachmentFilesDir().absoluteFilePath(name);
}

// fromLocalFile builds the URL from a plain path, so a "#" or "%" in the file name stays part of
// the name instead of being parsed as URL syntax.
void openLocal(const QString &path)
{
    qCDebug(lcTransfer).noquote() << "opening " + path;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

// The timer is made a child of the manager because moveToThread takes children along; a timer left
// behind on another thread could not be started or stopped from here. It stays idle until
// something is queued.
TovraCloudTransferMgr::TovraCloudTransferMgr(QObject *parent)
    : QObject(parent)
    , m_timer(this)
{
    m_timer.setInterval(kPassIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &TovraCloudTransferMgr::updateTransferList);
}

TovraCloudTransferMgr::~TovraCloudTransferMgr()
{
    // The connection goes first, since it was handed the cloudFile pointers of running uploads,
    // which the loop below deletes.
    deleteConnection();
    for (CloudTransferItem *item : qAsConst(m_queue)) {
        delete item->cloudFile;
        delete item;
    }
    m_secret.fill(QLatin1Char('\0'));
}

// Checks the form a guid needs to be used as a file name, an object name and part of a wildcard
// pattern. "ab-1" passes; an empty string, "../x" and "a*" do not.
bool TovraCloudTransferMgr::isValidGuid(const QString &guid)
{
    // \z matches only at the very end, whereas "$" would also accept a trailing newline.
    static const QRegularExpression form(QStringLiteral("\\A[A-Za-z0-9-]+\\z"));
    return !guid.isEmpty() && guid.size() <= kMaxGuidLength && form.match(guid).hasMatch();
}

QString TovraCloudTransferMgr::statusText(int state)
{
    switch (state) {
    case CloudTransferItem::Uploading:
        return QStringLiteral("uploading");
    case CloudTransferItem::Downloading:
        return QStringLiteral("downloading");
    case CloudTransferItem::Complete:
        return QStringLiteral("complete");
    case CloudTransferItem::Canceled:
        return QStringLiteral("canceled");
    // Queued and Error both land here. The places that set Error send their own text, "error" or
    // "uploadinterrupted", instead of asking this method.
    default:
        return QStringLiteral("init");
    }
}

// Only stores the values. Key, secret and url reach a connection when initiateCloudSession creates
// it, so a connection that already exists keeps the ones it was built with; the bucket id is read
// again for each request.
void TovraCloudTransferMgr::setCredentials(
    const QString &bucketId, const QString &key, const QString &secret, const QString &url)
{
    m_bucketId = bucketId;
    m_key = key;
    m_secret = secret;
    m_url = url;
}

// Creates the connection once and does nothing when it exists or a credential is still empty, so
// callers must test m_connection afterwards. It takes the write lock and must not be called with
// the read lock held: QReadWriteLock cannot turn a read lock into a write lock, even in recursive
// mode, and would deadlock.
void TovraCloudTransferMgr::initiateCloudSession()
{
    if (m_bucketId.isEmpty() || m_key.isEmpty() || m_secret.isEmpty())
        return;
    QWriteLocker locker(&m_lock);
    if (m_connection)
        return;
    qCDebug(lcTransfer,
        "TovraCloudTransferMgr::initiateCloudSession: Creating QS3Connection "
        "instance");
    m_connection = new QS3Connection(
        new QNetworkAccessManager, m_key.toUtf8(), m_secret.toUtf8(), m_url, this);
    // Queued delivery keeps the slots from running inside a call into the connection. A direct
    // call from within putFile, for instance, would change item states in the middle of a queue
    // pass.
    connect(m_connection, &QS3Connection::uploadError, this,
        &TovraCloudTransferMgr::uploadErrorSlot, Qt::QueuedConnection);
    connect(m_connection, &QS3Connection::progressChanged, this,
        &TovraCloudTransferMgr::progressChangedSlot, Qt::QueuedConnection);
    connect(m_connection, &QS3Connection::uploadFinished, this,
        &TovraCloudTransferMgr::uploadFinishedSlot, Qt::QueuedConnection);
}

void TovraCloudTransferMgr::deleteConnection()
{
    QWriteLocker locker(&m_lock);
    if (!m_connection)
        return;
    qCDebug(lcTransfer, "DELETING QS3Connection instance!!");
    // Cuts the signals before deletion, so nothing emitted during the connection's destruction
    // reaches this object.
    disconnect(m_connection, nullptr, this, nullptr);
    delete m_connection;
    m_connection = nullptr;
}

// Queues one upload for the first cloud entry of fileInfo; further entries are not looked at, and
// without an entry nothing happens. newFileName must already hold the encrypted bytes. The convo
// pointer is kept until the upload ends, so it has to stay valid that long.
void TovraCloudTransferMgr::scheduleUpload(
    TovraConvo *convo, const QString &newFileName, const FileInfo &fileInfo)
{
    if (fileInfo.metadata.cloudEntries.isEmpty())
        return;
    const CloudFileEntry &entry = fileInfo.metadata.cloudEntries.first();
    if (!isValidGuid(entry.guid)) {
        qCDebug(lcTransfer, "TovraCloudTransferMgr::scheduleUpload: malformed file guid, dropped");
        return;
    }
    auto *item = new CloudTransferItem;
    item->direction = CloudTransferItem::Upload;
    item->localPath = newFileName;
    item->fileName = fileInfo.name;
    item->convo = convo;
    item->fileInfos = { fileInfo };
    item->guid = entry.guid;
    item->key = entry.key;
    // The starting value only; progressChangedSlot replaces it with the bytes still to go, and
    // uploadFinishedSlot accepts the end only when it is 0.
    item->remaining = fileInfo.metadata.size;
    item->filesToDelete = QStringList { entry.guid };
    m_queue.append(item);
    updateTransferList();
}

// Works in two ways. With showStatus the file becomes a queue item that is reported, decrypted and
// opened on request. Without it the request goes straight to the connection, outside the queue, so
// key and openAfterDownloading are not used and no statusChanged follows.
void TovraCloudTransferMgr::scheduleDownload(const QString &guid, const QByteArray &key,
    const QString &newFileName, bool showStatus, bool openAfterDownloading)
{
    if (!isValidGuid(guid)) {
        qCDebug(
            lcTransfer, "TovraCloudTransferMgr::scheduleDownload: malformed file guid, dropped");
        return;
    }
    if (showStatus) {
        // Opened or saved again: a fresh row, which the earlier transfer of the file (ended and
        // waiting to leave the queue, or failed) must neither report into nor end.
        dropEndedDownloads(guid);
        auto *item = new CloudTransferItem;
        item->direction = CloudTransferItem::Download;
        item->guid = guid;
        item->localPath = newFileName;
        item->fileName = QFileInfo(newFileName).fileName();
        item->key = key;
        item->openAfterDownloading = openAfterDownloading;
        m_queue.append(item);
        updateTransferList();
        return;
    }
    // A quiet download of a thumbnail or voice memo: its raw bytes land at newFileName and the
    // caller decrypts them. A guid is fetched in the background once per run.
    if (m_backgroundDownloads.contains(guid) || newFileName.isEmpty())
        return;
    // Called before the read lock is taken, because it needs the write lock itself.
    initiateCloudSession();
    QReadLocker locker(&m_lock);
    QCloudFileResponse *response
        = m_connection ? m_connection->getFileAsync(m_bucketId, newFileName, guid) : nullptr;
    if (!response) {
        qCDebug(lcTransfer, "Error with S3");
        return;
    }
    // Recorded only now that a request is on its way: a guid asked for before the credentials
    // arrived is fetched once they have.
    m_backgroundDownloads.insert(guid, newFileName);
    connect(response, &QCloudFileResponse::cloudError, this, [this, response, guid] {
        qCDebug(lcTransfer).noquote()
            << "guid: " + guid + ", qcloud response error " + QString::number(response->error());
        // Forgetting the guid lets a later call fetch it again; after a success the entry stays
        // and blocks a second fetch.
        m_backgroundDownloads.remove(guid);
        response->deleteLater();
    });
    connect(response, &QCloudFileResponse::finished, response, &QObject::deleteLater);
}

// Unlike hasEnded, this counts Error as over, because a failed download is not retried by the
// queue pass and would otherwise stay beside the new item. Uploads of the same guid and downloads
// still queued or running are kept.
void TovraCloudTransferMgr::dropEndedDownloads(const QString &guid)
{
    // The index moves on only past an item that is kept; removeAt shifts the next one into the
    // current position.
    for (int i = 0; i < m_queue.size();) {
        CloudTransferItem *item = m_queue.at(i);
        const bool over = item->state == CloudTransferItem::Complete
            || item->state == CloudTransferItem::Canceled
            || item->state == CloudTransferItem::Error;
        if (item->guid != guid || item->direction != CloudTransferItem::Download || !over) {
            ++i;
            continue;
        }
        delete item->cloudFile;
        delete item;
        m_queue.removeAt(i);
    }
}

// One pass over the queue, run by the timer and also directly after an item is queued, so that it
// need not wait for the next tick. An empty queue stops the timer and drops the connection.
// Without credentials the timer keeps running and the items stay Queued, so they start on the
// first pass after the credentials arrive.
void TovraCloudTransferMgr::updateTransferList()
{
    if (m_queue.isEmpty()) {
        m_timer.stop();
        deleteConnection();
        return;
    }
    if (!m_timer.isActive())
        m_timer.start();
    initiateCloudSession();
    if (!m_connection)
        return;
    for (int i = 0; i < m_queue.size() && m_timer.isActive();) {
        CloudTransferItem *item = m_queue.at(i);
        const bool upload = item->direction == CloudTransferItem::Upload;
        // completedNow keeps a download that was served from a local copy in the queue until a
        // later pass. startedNow leaves an upload that failed to start in this pass for a later
        // one, instead of using up a retry at once.
        bool completedNow = false;
        bool startedNow = false;
        if (item->state == CloudTransferItem::Queued) {
            startedNow = true;
            if (upload)
                startUpload(item);
            else
                startDownload(item, &completedNow);
        }
        if (item->state == CloudTransferItem::Error && upload && !startedNow)
            retryUpload(item);
        const bool done = item->state == CloudTransferItem::Complete
            || item->state == CloudTransferItem::Canceled;
        // Ended items are freed here and not in the slots or in cancelItem, which run while the
        // queue is being iterated.
        if (done && !completedNow) {
            if (item->cloudFile && item->cloudFile->device() && item->cloudFile->device()->isOpen())
                item->cloudFile->device()->close();
            delete item->cloudFile;
            delete item;
            m_queue.removeAt(i);
            continue;
        }
        ++i;
    }
}

// Error is not an end: a failed upload can still be retried, and a failed item can still be
// cancelled.
bool TovraCloudTransferMgr::hasEnded(const CloudTransferItem *item)
{
    return item->state == CloudTransferItem::Complete || item->state == CloudTransferItem::Canceled;
}

// Needs a live connection, which updateTransferList has checked. A failure leaves the item in
// Error, where later passes pick it up through retryUpload.
void TovraCloudTransferMgr::startUpload(CloudTransferItem *item)
{
    item->state = CloudTransferItem::Uploading;
    if (!QFile::exists(item->localPath)) {
        // Nothing to send: the user hears of it, and the items behind this one still move.
        item->state = CloudTransferItem::Error;
        qCDebug(lcTransfer, "TovraCloudTransferMgr: the file to upload is missing");
        emit statusChanged(
            item->guid, QStringLiteral("uploadinterrupted"), item->progress, item->fileName);
        return;
    }
    item->cloudFile = new QCloudFile(item->localPath);
    // The object is named after the guid rather than the local file, and the connection's reports
    // are matched to items by that guid.
    item->cloudFile->name() = item->guid;
    QReadLocker locker(&m_lock);
    if (!m_connection->putFile(item->cloudFile, m_bucketId)) {
        item->state = CloudTransferItem::Error;
        emit statusChanged(
            item->guid, QStringLiteral("uploadinterrupted"), item->progress, item->fileName);
    }
}

// Tries the encrypted copy in the attachments folder first. If it opens under the key, the item
// completes without any network request; if it is missing or does not open, the object is fetched
// to that same path and progressChangedSlot decrypts it on arrival.
void TovraCloudTransferMgr::startDownload(CloudTransferItem *item, bool *completedNow)
{
    item->state = CloudTransferItem::Downloading;
    item->cloudFile = nullptr;
    const QString encrypted = attachmentPath(item->guid);
    if (QFile::exists(encrypted) && decryptFileGCM(item->key, encrypted, item->localPath)) {
        item->state = CloudTransferItem::Complete;
        *completedNow = true;
        emit statusChanged(item->guid, QStringLiteral("complete"), 1.0f, item->fileName);
        if (item->openAfterDownloading)
            openLocal(item->localPath);
        return;
    }
    QReadLocker locker(&m_lock);
    m_connection->getFile(m_bucketId, item->guid, encrypted);
}

// Tries a failed upload once more per pass. While the connection or the switchboard is not ready
// it returns early, so waiting costs no retry.
void TovraCloudTransferMgr::retryUpload(CloudTransferItem *item)
{
    QReadLocker locker(&m_lock);
    if (!m_connection || !runtimeSwitchboardReady())
        return;
    // With kMaxRetries at 3, an item with retries 0, 1 or 2 gets another try. At 3 it stays in
    // Error and is only reported as interrupted, until clearRetries sets the count back to 0.
    if (item->retries < kMaxRetries) {
        // An upload whose file was missing at the start has no cloudFile yet; it gets one if the
        // file has appeared since. If not, the attempt still counts.
        if (!item->cloudFile && QFile::exists(item->localPath)) {
            item->cloudFile = new QCloudFile(item->localPath);
            item->cloudFile->name() = item->guid;
        }
        if (item->cloudFile) {
            item->state = CloudTransferItem::Uploading;
            ++item->retries;
            if (m_connection->putFile(item->cloudFile, m_bucketId))
                return;
            item->state = CloudTransferItem::Error;
        } else {
            ++item->retries;
        }
    }
    emit statusChanged(
        item->guid, QStringLiteral("uploadinterrupted"), item->progress, item->fileName);
}

bool TovraCloudTransferMgr::decryptInto(CloudTransferItem *item)
{
    return decryptFileGCM(item->key, attachmentPath(item->guid), item->localPath);
}

void TovraCloudTransferMgr::progressChangedSlot(
    QString uuid, qlonglong bytes, qlonglong bytesTotal, bool complete)
{
    // A report queued before deleteConnection can still be delivered after it.
    if (!m_connection)
        return;
    for (CloudTransferItem *item : qAsConst(m_queue)) {
        // An ended transfer reported its end once; what comes for its guid now is another's.
        if (item->guid != uuid || hasEnded(item))
            continue;
        // Also guards the division below against a total of 0. An upload set to Error here is
        // retried by the next pass.
        if (bytesTotal <= 0) {
            item->state = CloudTransferItem::Error;
            emit statusChanged(uuid, QStringLiteral("error"), -1.0f, item->fileName);
            continue;
        }
        // For 512 of 2048 bytes progress is 0.25, and an upload has 1536 remaining.
        const float progress = float(double(bytes) / double(bytesTotal));
        if (item->direction == CloudTransferItem::Upload) {
            if (item->state == CloudTransferItem::Queued)
                item->state = CloudTransferItem::Uploading;
            item->remaining = bytesTotal - bytes;
            item->progress = progress;
            if (item->convo)
                emit statusChanged(uuid, statusText(item->state), item->progress, item->fileName);
            continue;
        }
        if (item->state == CloudTransferItem::Queued)
            item->state = CloudTransferItem::Downloading;
        item->progress = progress;
        // The complete flag, not the byte count, triggers decryption. The state changes only after
        // the plain file has been written, so a "complete" status for a download means the target
        // can be opened.
        if (complete && item->state != CloudTransferItem::Complete) {
            if (!decryptInto(item)) {
                // A refused object opens nothing and leaves nothing at the target.
                item->state = CloudTransferItem::Error;
                emit statusChanged(uuid, QStringLiteral("error"), -1.0f, item->fileName);
                continue;
            }
            item->state = CloudTransferItem::Complete;
            if (item->openAfterDownloading)
                openLocal(item->localPath);
        }
        emit statusChanged(uuid, statusText(item->state), item->progress, item->fileName);
    }
}

// Only an item that is Uploading is touched, so an error arriving after a cancel does not turn
// Canceled back into Error and cause a retry.
void TovraCloudTransferMgr::uploadErrorSlot(QString uuid, QNetworkReply::NetworkError code)
{
    qCDebug(lcTransfer).noquote() << "TovraCloudTransferMgr::uploadErrorSlot error "
            + QString::number(int(code));
    for (CloudTransferItem *item : qAsConst(m_queue)) {
        if (item->guid != uuid || item->state != CloudTransferItem::Uploading)
            continue;
        item->state = CloudTransferItem::Error;
        emit statusChanged(
            uuid, QStringLiteral("uploadinterrupted"), item->progress, item->fileName);
    }
}

void TovraCloudTransferMgr::uploadFinishedSlot(QString uuid)
{
    for (CloudTransferItem *item : qAsConst(m_queue)) {
        // A cancelled upload reported "canceled" as it was cancelled.
        if (item->guid != uuid || item->direction != CloudTransferItem::Upload || hasEnded(item))
            continue;
        if (item->remaining != 0)
            continue;
        // Set before the message is sent, so a repeated finish signal is stopped by hasEnded and
        // the file message goes out once.
        item->state = CloudTransferItem::Complete;
        if (item->convo)
            sendFileMessage(item->convo, item->fileInfos);
        emit statusChanged(uuid, QStringLiteral("complete"), item->progress, item->fileName);
    }
}

// Builds the file message and hands it to the message service. The context lives until the
// completion arrives and fileMessageSent deletes it, or is deleted here when the service does not
// take it.
void TovraCloudTransferMgr::sendFileMessage(TovraConvo *convo, const QList<FileInfo> &fileInfos)
{
    qCDebug(lcTransfer, "SECURE FILE MESSAGE Start");
    TovraSecureFileTransferMessage message(fileInfos);
    if (!message.isValid()) {
        emit signalError(tr("SECURE FILE MESSAGE: Failed Invalid message"));
        return;
    }
    const QByteArray body = message.serialize(convo);
    if (body.isEmpty())
        return;
    auto *context = new TovraSendContext(6000, convo, body, QList<TovraUser *>());
    // Copied out because message is a local object and the completion runs after it is gone. The
    // connection is made before sending so that no completion can be missed.
    const QString comment = message.comment();
    const QList<FileInfo> files = message.files();
    connect(
        context, &TovraSendContext::signalRequestCompleted, this,
        [this, comment, files](TovraSendContext *done) { fileMessageSent(done, comment, files); },
        Qt::QueuedConnection);
    if (!runtimeSendMessage(context, false)) {
        // Nobody took it: no completion will come, and the user must not think it went.
        emit signalError(
            tr("SECURE FILE MESSAGE: Failed '%1'").arg(tr("the message service is not available")));
        context->deleteLater();
    }
}

void TovraCloudTransferMgr::fileMessageSent(
    TovraSendContext *context, const QString &comment, const QList<FileInfo> &files)
{
    if (context->succeeded() && context->sendState == TovraSendContext::SendDone
        && context->compose) {
        qCDebug(lcTransfer, "SECURE FILE MESSAGE: Done");
        if (TovraOutbox *outbox = context->compose->outbox()) {
            // The outbox is changed with the database mutex held, and files are set before the
            // body text.
            QMutexLocker locker(&TovraDBAdapter::databaseMutex());
            outbox->files = files;
            outbox->setBodyText(comment, true, true);
        }
    } else {
        emit signalError(tr("SECURE FILE MESSAGE: Failed '%1'").arg(context->errorText));
    }
    context->deleteLater();
}

// A file that does not exist counts as removed; only a failed removal gets marked in the database.
void TovraCloudTransferMgr::removeLocal(const QString &path)
{
    if (!QFile::exists(path) || QFile::remove(path))
        return;
    // Left for the shredder's later pass.
    TovraDBAdapter::setFileState(path, 0);
}

// Marks the item first, so queued reports caused by the abort find it ended and are ignored. The
// item stays in the queue for its caller or the next pass to free. Cancelling an upload removes
// its encrypted copy from the attachments folder; cancelling a download does not.
void TovraCloudTransferMgr::cancelItem(CloudTransferItem *item)
{
    item->state = CloudTransferItem::Canceled;
    if (m_connection) {
        if (item->direction == CloudTransferItem::Download)
            m_connection->abortDownload(item->guid);
        else
            m_connection->abortUpload(item->guid);
    }
    if (item->direction == CloudTransferItem::Upload) {
        for (const QString &name : qAsConst(item->filesToDelete)) {
            const QString path = attachmentPath(name);
            qCDebug(lcTransfer).noquote() << "deleting file " + path;
            removeLocal(path);
        }
    }
    emit statusChanged(item->guid, QStringLiteral("canceled"), 0.0f, item->fileName);
}

// Matches by guid alone, whatever the direction, which is why commandCancelUpload can simply
// forward to it.
void TovraCloudTransferMgr::commandCancelDownload(const QString &guid)
{
    QReadLocker locker(&m_lock);
    for (CloudTransferItem *item : qAsConst(m_queue)) {
        // An ended transfer waits in the queue until the next pass; a cancel that comes then is
        // too late: it must not report a second end nor delete the copy of a file sent already.
        if (item->guid == guid && !hasEnded(item))
            cancelItem(item);
    }
}

void TovraCloudTransferMgr::commandCancelUpload(const QString &guid)
{
    commandCancelDownload(guid);
}

// Starts nothing itself; an upload in Error is tried again on the next pass.
void TovraCloudTransferMgr::clearRetries(const QString &guid)
{
    for (CloudTransferItem *item : qAsConst(m_queue)) {
        if (item->guid != guid)
            continue;
        qCDebug(lcTransfer).noquote() << "clearing out retries for " + guid;
        item->retries = 0;
    }
}

// For the guid "ab-1" this removes "ab-1" and "ab-1_tmp" from the attachments folder and the files
// starting with "Preview_ab-1" from the preview folder.
void TovraCloudTransferMgr::removePreviewFiles(const QString &guid)
{
    // The guid becomes part of a file name and of a name pattern.
    if (!isValidGuid(guid))
        return;
    removeLocal(attachmentPath(guid));
    removeLocal(attachmentPath(guid + QStringLiteral("_tmp")));
    QDir preview = runtimePreviewDir();
    const QStringList previews
        = preview.entryList({ QStringLiteral("Preview_") + guid + QLatin1Char('*') },
            QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : previews) {
        const QString path = preview.absoluteFilePath(name);
        qCDebug(lcTransfer).noquote() << "message removing preview file" << path;
        removeLocal(path);
    }
}

// Empties the queue at once instead of leaving ended items to a pass. The connection is deleted
// last because cancelItem aborts through it.
void TovraCloudTransferMgr::cancelAllUploadsDownloads()
{
    qCDebug(lcTransfer, "TovraCloudTransferMgr::cancelAllUploadsDownloads: start");
    m_timer.stop();
    for (CloudTransferItem *item : qAsConst(m_queue)) {
        if (item->state != CloudTransferItem::Complete
            && item->state != CloudTransferItem::Canceled)
            cancelItem(item);
        delete item->cloudFile;
        delete item;
    }
    m_queue.clear();
    deleteConnection();
    qCDebug(lcTransfer, "TovraCloudTransferMgr::cancelAllUploadsDownloads: end");
}

// Gives the existing connection a new network manager and leaves the queue and its items as they
// are.
void TovraCloudTransferMgr::slotWakingUp()
{
    if (m_connection)
        m_connection->resetNetwork(new QNetworkAccessManager);
}

} // namespace TovraCore
