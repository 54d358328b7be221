#pragma once

#include "core/model/FileInfo.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>
#include <QTimer>

class QCloudFile;
class QS3Connection;
class TovraSendContext;

namespace TovraCore {

class TovraConvo;

// One upload or download of an attachment's encrypted contents.
struct CloudTransferItem
{
    enum State {
        Queued = 1,
        Uploading = 2,
        Downloading = 3,
        Complete = 4,
        Canceled = 5,
        Error = 6
    };
    enum Direction { Upload = 0, Download = 1 };

    QString localPath; // upload: the encrypted file; download: where the plain file goes
    QString fileName; // shown name
    QString guid; // the cloud object
    int state = Queued;
    int direction = Upload;
    float progress = 0;
    qint64 remaining = 0; // upload: bytes not yet sent
    QCloudFile *cloudFile = nullptr; // upload: the file being sent (owned)
    QByteArray key;
    QList<FileInfo> fileInfos; // upload: the file message's one file
    TovraConvo *convo = nullptr; // upload: where the file message goes (not owned)
    bool openAfterDownloading = false;
    int retries = 0;
    QStringList filesToDelete; // upload: in the attachments folder, on cancel
};

// The queue of attachment transfers of the signed-in account: uploads are sent to the cloud store
// under their guid and announced with a file message; downloads are fetched into the attachments
// folder and decrypted into the file the user chose. Every change of a transfer is reported as
// statusChanged. Lives on the file-transfer worker thread; everything here runs there.
class TovraCloudTransferMgr : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxRetries = 3;
    static constexpr int kPassIntervalMs = 1000;

    explicit TovraCloudTransferMgr(QObject *parent = nullptr);
    ~TovraCloudTransferMgr() override;

    // A guid from outside names files and cloud objects only in this form: letters, digits and
    // "-", at most 128 characters.
    static bool isValidGuid(const QString &guid);

    void setCredentials(
        const QString &bucketId, const QString &key, const QString &secret, const QString &url);
    void scheduleUpload(TovraConvo *convo, const QString &newFileName, const FileInfo &fileInfo);
    void scheduleDownload(const QString &guid, const QByteArray &key, const QString &newFileName,
        bool showStatus, bool openAfterDownloading);
    void commandCancelDownload(const QString &guid);
    void commandCancelUpload(const QString &guid);
    void clearRetries(const QString &guid);
    void removePreviewFiles(const QString &guid);
    void cancelAllUploadsDownloads();

    int queueSize() const { return m_queue.size(); }
    bool hasConnection() const { return m_connection != nullptr; }
    bool timerActive() const { return m_timer.isActive(); }

signals:
    void signalError(QString errorMsg);
    void statusChanged(QString uuid, QString status, float progress, QString finalFileName);

public slots:
    void slotWakingUp();
    void updateTransferList();
    void progressChangedSlot(QString uuid, qlonglong bytes, qlonglong bytesTotal, bool complete);
    void uploadErrorSlot(QString uuid, QNetworkReply::NetworkError code);
    void uploadFinishedSlot(QString uuid);

private:
    static QString statusText(int state);
    // Complete or cancelled: its end was reported, once.
    static bool hasEnded(const CloudTransferItem *item);
    // Takes the ended or failed downloads of a guid out of the queue.
    void dropEndedDownloads(const QString &guid);
    void initiateCloudSession();
    void deleteConnection();
    void startUpload(CloudTransferItem *item);
    void startDownload(CloudTransferItem *item, bool *completedNow);
    void retryUpload(CloudTransferItem *item);
    bool decryptInto(CloudTransferItem *item);
    void cancelItem(CloudTransferItem *item);
    void sendFileMessage(TovraConvo *convo, const QList<FileInfo> &fileInfos);
    void fileMessageSent(
        TovraSendContext *context, const QString &comment, const QList<FileInfo> &files);
    void removeLocal(const QString &path);

    QReadWriteLock m_lock { QReadWriteLock::Recursive };
    QString m_bucketId, m_key, m_secret, m_url;
    QList<CloudTransferItem *> m_queue; // owned, in the order scheduled
    QS3Connection *m_connection = nullptr; // owned
    QTimer m_timer;
    QMap<QString, QString> m_backgroundDownloads; // guid -> target file
};

} // namespace TovraCore
