#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QCloudFile;
class QNetworkReply;

// The body of one object fetched whole (a quiet background download): written to a local file once
// it has arrived. Worker thread. Releases its reply when it has finished.
class QCloudFileResponse : public QObject
{
    Q_OBJECT
public:
    // name: the target file; folder: the bucket, used as a folder only when one of that name
    // exists locally.
    QCloudFileResponse(QNetworkReply *reply, const QString &name, const QString &folder,
        QObject *parent = nullptr);

    QCloudFile *file() const { return m_file; }
    QByteArray data() const { return m_data; }
    int error() const { return m_error; }
    QString name() const { return m_name; } // the error text after a failure
    void setName(const QString &name) { m_name = name; }
    void setFolder(const QString &folder) { m_folder = folder; }

signals:
    void finished();
    void cloudError();

public slots:
    void replyFinished();

private:
    QPointer<QNetworkReply> m_reply;
    QCloudFile *m_file = nullptr; // child
    QByteArray m_data;
    QString m_name;
    QString m_folder;
    int m_error = 0;
};

// A bucket or object listing. Worker thread. Releases its reply when it has finished.
class QCloudListResponse : public QObject
{
    Q_OBJECT
public:
    explicit QCloudListResponse(QNetworkReply *reply, QObject *parent = nullptr);

    // The "Name" and "Key" texts of the body, in document order.
    QStringList names();
    int error() const { return m_error; }
    QString errorText() const { return m_errorText; }
    QByteArray data() const { return m_data; }

signals:
    void finished();
    void cloudError();

public slots:
    void requestFinished();

private:
    QPointer<QNetworkReply> m_reply;
    QStringList m_names;
    QString m_errorText;
    int m_error = 0;
    QByteArray m_data;
};
