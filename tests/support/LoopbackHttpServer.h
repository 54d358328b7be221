#pragma once

#include "support/TestCertificate.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>

#include <functional>

// An HTTPS peer on 127.0.0.1 (port chosen by the system) for tests. It presents the given test
// certificate, records every request as it arrived on the wire (method, path, headers in order,
// body, multipart parts) and answers each path with its canned reply: a status and body, after a
// delay, never, slowly after its first bytes, or by dropping the connection. Lives on the
// thread that made it; one request per connection (each reply closes it).
class LoopbackHttpServer : public QTcpServer
{
    Q_OBJECT
public:
    using Header = QPair<QByteArray, QByteArray>;

    struct Part
    {
        QList<Header> headers; // in wire order
        QByteArray name; // from Content-Disposition
        QByteArray fileName; // from Content-Disposition; hasFileName tells whether it was there
        bool hasFileName = false;
        QByteArray body;
        QByteArray header(const QByteArray &name) const;
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        QList<Header> headers; // in wire order
        QByteArray body;
        QList<Part> parts; // empty unless the body is multipart/form-data
        QByteArray header(const QByteArray &name) const; // first match, case-insensitive
        QList<QByteArray> partNames() const;
    };

    struct Reply
    {
        int status = 200;
        QByteArray body;
        int delayMs = 0; // wait before answering
        bool hang = false; // never answer (the client must give up)
        bool drop = false; // close the connection without answering
        QList<Header> headers {}; // further headers; a Content-Type here replaces the default
        int trickleAfter = -1; // after this many bytes of the body, the rest comes 1 KiB per 50 ms
    };

    explicit LoopbackHttpServer(const TestCertificate &certificate, QObject *parent = nullptr);

    // Listens on 127.0.0.1, port 0.
    bool start();
    // "https://127.0.0.1:<port>"
    QString baseUrl() const;

    // The reply for a path (without query); other paths get 404.
    void setReply(const QByteArray &path, const Reply &reply);
    // Answers a path from the request as it arrived (a server that opens what it was sent).
    using Handler = std::function<Reply(const Request &request)>;
    void setHandler(const QByteArray &path, const Handler &handler);
    // The handler set for a path (empty when none), to put it back after a test replaced it.
    Handler handler(const QByteArray &path) const { return m_handlers.value(path); }

    QList<Request> requests() const { return m_requests; }
    int encryptedConnections() const { return m_encrypted; }

signals:
    void requestReceived(const QByteArray &path);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void onReadyRead(QSslSocket *socket);
    void answer(QSslSocket *socket, const QByteArray &path, const Request &request);

    TestCertificate m_certificate;
    QHash<QByteArray, Reply> m_replies;
    QHash<QByteArray, Handler> m_handlers;
    QHash<QSslSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    int m_encrypted = 0;
};
