#pragma once
// The S3-style object store of the loopback deployment, on 127.0.0.1 over TLS with the test
// certificate. It checks every request's query-string signature (version 2: HMAC-SHA-1 over the
// verb, the expiry and the resource) and its expiry against its own clock, keeps objects in a
// temporary folder and answers with the XML forms of such a store. Lives on the thread that made
// it; one request per connection.

#include "support/TestCertificate.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSslSocket>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <functional>

namespace tovratest {

class TovraDeploymentStorage : public QTcpServer
{
    Q_OBJECT
public:
    // A request the store turned away, with the error code it answered.
    struct Refusal
    {
        QByteArray method;
        QString resource; // "/bucket/name", decoded
        QByteArray code; // "SignatureDoesNotMatch", "AccessDenied", "InvalidAccessKeyId", ...
    };

    explicit TovraDeploymentStorage(const TestCertificate &certificate, QObject *parent = nullptr);

    bool start(); // 127.0.0.1, port 0
    // "https://127.0.0.1:<port>"
    QString url() const;
    // The credentials handed out at sign-in: one bucket, made at start, and one key pair.
    QString bucket() const { return m_bucket; }
    QString accessKeyId() const { return m_keyId; }
    QString secret() const { return m_secret; }

    // Seconds since 1970 (the system clock unless a test sets another).
    void setClock(const std::function<qint64()> &clock) { m_clock = clock; }

    QStringList objects(const QString &bucket) const;
    QByteArray object(const QString &bucket, const QString &name) const;
    // Flips one byte in the middle of a stored object; false when there is none (or it is empty).
    bool tamper(const QString &bucket, const QString &name);
    QList<Refusal> refusals() const { return m_refusals; }
    // Requests answered, refused ones included.
    int requestCount() const { return m_requests; }

signals:
    void refused(const QByteArray &code);
    void objectStored(const QString &bucket, const QString &name);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool headOnly = false;
    };

    void onReadyRead(QSslSocket *socket);
    Answer handle(const QByteArray &method, const QByteArray &target, const QByteArray &body);
    Answer refuse(const QByteArray &method, const QString &resource, int status,
        const QByteArray &code, const QString &message);
    QString objectFile(const QString &bucket, const QString &name) const;
    void send(QSslSocket *socket, const Answer &answer);

    TestCertificate m_certificate;
    QTemporaryDir m_dir;
    QString m_bucket;
    QString m_keyId;
    QString m_secret;
    QSet<QString> m_buckets;
    std::function<qint64()> m_clock;
    QHash<QSslSocket *, QByteArray> m_buffers;
    QList<Refusal> m_refusals;
    int m_requests = 0;
};

} // namespace tovratest
