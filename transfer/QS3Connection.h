#pragma once

#include "transfer/QCloudConnection.h"

#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QSslError>

#include <functional>

class QFile;
class QNetworkAccessManager;

// The S3-style storage client: every request is signed in its query string (signature version 2,
// HMAC-SHA-1, valid for 200 seconds), uploads stream from a file, downloads stream to one, and the
// transfers in flight are kept by object name so that they can be cancelled. Lives on the
// file-transfer worker thread. The storage endpoint's certificate is checked like every other
// server's: only pinned certificates may stand in for the system's trust.
class QS3Connection : public QCloudConnection
{
    Q_OBJECT
public:
    static constexpr int kSignatureLifetimeSecs = 200;

    // Becomes the parent of manager.
    QS3Connection(QNetworkAccessManager *manager, const QByteArray &key, const QByteArray &secret,
        const QString &url, QObject *parent = nullptr);
    ~QS3Connection() override;

    bool getCloudDir(QCloudDir *dir) override;
    int getFile(const QString &bucket, const QString &name, const QString &localPath) override;
    bool putCloudDir(QCloudDir *dir) override;
    bool putFile(QCloudFile *file, const QString &bucket) override;
    QStringList listBuckets() override;
    QStringList listBucket(const QString &bucket) override;
    QStringList parseBucketNames(const QByteArray &xml) override;
    bool bucketExists(const QString &bucket) override;
    bool createBucket(const QString &bucket) override;
    void setOverwriteLocal(bool overwrite) override { m_overwriteLocal = overwrite; }
    void setOverwriteRemote(bool overwrite) override { m_overwriteRemote = overwrite; }
    QCloudFileResponse *getFileAsync(
        const QString &bucket, const QString &name, const QString &filename) override;
    QCloudListResponse *listBucketsAsync() override;
    QCloudListResponse *listBucketAsync(const QString &bucket) override;
    QNetworkReply *get(const QNetworkRequest &request) override;
    QNetworkReply *put(const QNetworkRequest &request, const QByteArray &data) override;
    QNetworkReply *head(const QNetworkRequest &request) override;
    QNetworkRequest buildRequest(const QHash<QString, QString> &params) override;

    void abortUpload(const QString &uuid);
    void abortDownload(const QString &uuid);
    // Takes manager unless transfers are in flight (then manager is deleted and the old one kept).
    void resetNetwork(QNetworkAccessManager *manager);

    bool hasUpload(const QString &uuid) const { return m_uploads.contains(uuid); }
    bool hasDownload(const QString &uuid) const { return m_downloads.contains(uuid); }
    // Seconds since 1970 for the expiry; the system clock unless a test sets another.
    void setClock(const std::function<qint64()> &clock) { m_clock = clock; }

signals:
    void progressChanged(QString uuid, qlonglong bytes, qlonglong bytesTotal, bool complete);
    void valueChanged(int value);
    void setRange(int minimum, int maximum);
    void downloadFinished(QString uuid);
    // A download that could not be written (a full disk): its reason; progressChanged then ends it
    // as failed and the partial file is gone.
    void downloadError(QString uuid, QString reason);
    void uploadError(QString uuid, QNetworkReply::NetworkError code);
    void uploadFinished(QString uuid);

public slots:
    void slotSSLErrors(QNetworkReply *reply, const QList<QSslError> &errors);

private:
    struct DownloadFile
    {
        QFile *file = nullptr; // owned
        qint64 count = 0;
    };

    QNetworkReply *watched(QNetworkReply *reply);
    // Waits for the reply to finish (a local event loop).
    static void waitFor(QNetworkReply *reply);
    // Appends what the reply has to the download's file (opened on the first chunk); false with
    // the file's reason when that fails.
    bool writeDownload(QNetworkReply *reply, const QString &localPath, QString *reason);
    void failDownload(
        QNetworkReply *reply, const QString &uuid, const QString &localPath, const QString &reason);
    void writeChunk(QNetworkReply *reply, const QString &uuid, const QString &localPath);
    void downloadDone(QNetworkReply *reply, const QString &uuid, const QString &localPath);
    void uploadDone(QNetworkReply *reply, const QString &uuid);
    void dropDownloadFile(const QString &localPath, bool remove);

    QNetworkAccessManager *m_manager = nullptr; // child
    QString m_url;
    QByteArray m_key;
    QByteArray m_secret;
    bool m_overwriteLocal = false;
    bool m_overwriteRemote = false;
    // Per connection: the replies are children of this connection's manager and die with it.
    QMap<QString, QNetworkReply *> m_uploads;
    QMap<QString, QNetworkReply *> m_downloads;
    QHash<QString, DownloadFile> m_downloadFiles;
    QHash<QString, QString> m_downloadPaths; // uuid -> local path, while in flight
    std::function<qint64()> m_clock;
};
