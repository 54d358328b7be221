/*
 * Declares an abstract connection to bucket-based storage, from whole directories and single files
 * down to plain network requests. Some calls return their result directly, the Async ones return a
 * response object, and get, put and head return a Qt reply. A subclass must override every pure
 * virtual function before it can be instantiated. The signals carry no arguments, so a receiver
 * has to find details of the outcome elsewhere.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QNetworkRequest>
#include <QObject>
#include <QString>
#include <QStringList>

// Forward declarations are enough while these types appear only as pointers; code that uses their
// members needs the full headers.
class QCloudDir;
class QCloudFile;
class QCloudFileResponse;
class QCloudListResponse;
class QNetworkReply;

// The storage interface. Used on the thread that made the connection.
class QCloudConnection : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool getCloudDir(QCloudDir *dir) = 0;
    virtual int getFile(const QString &bucket, const QString &name, const QString &localPath) = 0;
    virtual bool putCloudDir(QCloudDir *dir) = 0;
    virtual bool putFile(QCloudFile *file, const QString &bucket) = 0;
    virtual QStringList listBuckets() = 0;
    virtual QStringList listBucket(const QString &bucket) = 0;
    virtual QStringList parseBucketNames(const QByteArray &xml) = 0;
    virtual bool bucketExists(const QString &bucket) = 0;
    virtual bool createBucket(const QString &bucket) = 0;
    virtual void setOverwriteLocal(bool overwrite) = 0;
    virtual void setOverwriteRemote(bool overwrite) = 0;
    virtual QCloudFileResponse *getFileAsync(
        const QString &bucket, const QString &name, const QString &filename)
        = 0;
    virtual QCloudListResponse *listBucketsAsync() = 0;
    virtual QCloudListResponse *listBucketAsync(const QString &bucket) = 0;
    virtual QNetworkReply *get(const QNetworkRequest &request) = 0;
    virtual QNetworkReply *put(const QNetworkRequest &request, const QByteArray &data) = 0;
    virtual QNetworkReply *head(const QNetworkRequest &request) = 0;
    virtual QNetworkRequest buildRequest(const QHash<QString, QString> &params) = 0;

signals:
    void finished();
    void cloudError();
    void getCloudDirFinished();
    void putCloudDirFinished();
};
