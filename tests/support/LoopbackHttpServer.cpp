/*
 * Accepts TLS connections on the loopback address, gathers each socket's bytes until a whole HTTP
 * request is there, parses and records it, then writes the answer chosen for its path. Control
 * runs from incomingConnection() through onReadyRead() to answer(), driven by socket signals, so
 * the server's thread must run an event loop. Unfinished input waits in m_buffers, keyed by
 * socket, until the rest arrives or the socket disconnects. Replies and handlers are looked up
 * once a request is complete, so they can be changed while the server is running.
 */
#include "support/LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTimer>

#include <memory>

namespace {

// A missing header and one with an empty value both come back empty; callers here treat them
// alike.
QByteArray headerValue(const QList<LoopbackHttpServer::Header> &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

QList<LoopbackHttpServer::Header> parseHeaderLines(const QByteArray &block)
{
    QList<LoopbackHttpServer::Header> headers;
    for (const QByteArray &line : block.split('\n')) {
        const QByteArray trimmed = line.endsWith('\r') ? line.left(line.size() - 1) : line;
        const int colon = trimmed.indexOf(':');
        if (colon <= 0)
            continue;
        headers.append({ trimmed.left(colon), trimmed.mid(colon + 1).trimmed() });
    }
    return headers;
}

// The value of a parameter such as name="x" in a header value; hasParam tells whether it exists.
QByteArray parameter(const QByteArray &value, const QByteArray &param, bool *hasParam)
{
    *hasParam = false;
    for (const QByteArray &piece : value.split(';')) {
        const QByteArray item = piece.trimmed();
        // The piece must begin with the name and its '=', so asking for name does not pick up
        // filename="a.txt".
        if (!item.startsWith(param + '='))
            continue;
        *hasParam = true;
        QByteArray v = item.mid(param.size() + 1);
        // The size check keeps a lone quote, which both starts and ends the value, from being cut
        // as a pair.
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return {};
}

QList<LoopbackHttpServer::Part> parseMultipart(
    const QByteArray &contentType, const QByteArray &body)
{
    QList<LoopbackHttpServer::Part> parts;
    if (!contentType.startsWith("multipart/form-data"))
        return parts;
    bool has = false;
    const QByteArray boundary = parameter(contentType, "boundary", &has);
    if (!has || boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    int pos = body.indexOf(delimiter);
    // On each pass pos stands on a delimiter. The part ends before the CRLF that precedes the next
    // delimiter, so that CRLF does not count as body; a part with no delimiter after it is
    // dropped.
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break; // closing delimiter
        pos += 2; // CRLF after the delimiter
        const int next = body.indexOf("\r\n" + delimiter, pos);
        if (next < 0)
            break;
        const QByteArray raw = body.mid(pos, next - pos);
        // The first blank line ends the part's headers and later ones belong to its body. Without
        // one, the whole part is read as headers.
        const int split = raw.indexOf("\r\n\r\n");
        LoopbackHttpServer::Part part;
        part.headers = parseHeaderLines(split < 0 ? raw : raw.left(split));
        part.body = split < 0 ? QByteArray() : raw.mid(split + 4);
        const QByteArray disposition = part.header("Content-Disposition");
        bool hasName = false;
        part.name = parameter(disposition, "name", &hasName);
        part.fileName = parameter(disposition, "filename", &part.hasFileName);
        parts.append(part);
        // Steps over the CRLF so that pos is on the delimiter again.
        pos = next + 2;
    }
    return parts;
}

// Codes not listed share one generic word: 403 goes out as "HTTP/1.1 403 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

QByteArray LoopbackHttpServer::Part::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}

QByteArray LoopbackHttpServer::Request::header(const QByteArray &name) const
{
    return headerValue(headers, name);
}

QList<QByteArray> LoopbackHttpServer::Request::partNames() const
{
    QList<QByteArray> names;
    for (const Part &part : parts)
        names.append(part.name);
    return names;
}

LoopbackHttpServer::LoopbackHttpServer(const TestCertificate &certificate, QObject *parent)
    : QTcpServer(parent)
    , m_certificate(certificate)
{ }

bool LoopbackHttpServer::start()
{
    return listen(QHostAddress::LocalHost, 0);
}

QString LoopbackHttpServer::baseUrl() const
{
    // The port is 0 until start() has succeeded, so ask for the URL after that.
    return QStringLiteral("https://127.0.0.1:%1").arg(serverPort());
}

void LoopbackHttpServer::setReply(const QByteArray &path, const Reply &reply)
{
    // A path has either a handler or a canned reply, and the last one set counts. answer() looks
    // at handlers first, so one left here would hide the new reply.
    m_handlers.remove(path);
    m_replies.insert(path, reply);
}

void LoopbackHttpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // The certificate and key have to be in place before startServerEncryption() begins the
    // handshake.
    socket->setLocalCertificate(m_certificate.certificate);
    socket->setPrivateKey(m_certificate.key);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone); // no client certificate
    connect(socket, &QSslSocket::encrypted, this, [this] { ++m_encrypted; });
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QSslSocket::disconnected, this, [this, socket] {
        // The key is a bare pointer, so the entry must go before the socket does; a later socket
        // at the same address would otherwise begin with the old one's bytes.
        m_buffers.remove(socket);
        // Deferred because the socket is still emitting this signal.
        socket->deleteLater();
    });
    // A client that refuses the certificate aborts the handshake; the socket then only closes.
    connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), socket,
        [](const QList<QSslError> &) {});
    socket->startServerEncryption();
}

void LoopbackHttpServer::onReadyRead(QSslSocket *socket)
{
    // Runs for each chunk that arrives and parses from the start of the buffer again until headers
    // and body are both complete.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QByteArray head = buffer.left(headerEnd);
    const int firstLineEnd = head.indexOf("\r\n");
    const QList<QByteArray> requestLine
        = head.left(firstLineEnd < 0 ? head.size() : firstLineEnd).split(' ');
    Request request;
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    request.headers
        = parseHeaderLines(firstLineEnd < 0 ? QByteArray() : head.mid(firstLineEnd + 2));
    // A missing or unreadable length gives 0, so such a request is taken to have no body.
    const int length = request.header("Content-Length").toInt();
    // With the blank line at offset 100 and a length of 50, the request is complete at 154 bytes.
    if (buffer.size() < headerEnd + 4 + length)
        return; // the body is still on its way
    request.body = buffer.mid(headerEnd + 4, length);
    // Emptied before the signal and answer(): a dropped connection runs the disconnect handler,
    // which removes this entry, so the reference must not be used after that.
    buffer.clear();
    request.parts = parseMultipart(request.header("Content-Type"), request.body);
    const int query = request.path.indexOf('?');
    const QByteArray path = query < 0 ? request.path : request.path.left(query);
    // Stored before the signal, so a slot already finds it in requests(). The stored path keeps
    // its query; the signal and the lookup go without it.
    m_requests.append(request);
    emit requestReceived(path);
    answer(socket, path, request);
}

void LoopbackHttpServer::answer(QSslSocket *socket, const QByteArray &path, const Request &request)
{
    Reply reply;
    if (m_handlers.contains(path))
        reply = m_handlers.value(path)(request);
    else if (m_replies.contains(path))
        reply = m_replies.value(path);
    else
        reply.status = 404;
    // Tested first, so hang wins over drop. Neither waits for delayMs.
    if (reply.hang)
        return;
    if (reply.drop) {
        socket->abort();
        return;
    }
    // The send may run after a delay, when the socket may already be deleted; the guarded pointer
    // is null then.
    QPointer<QSslSocket> guarded(socket);
    auto send = [guarded, reply] {
        if (!guarded)
            return;
        QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
            + reasonPhrase(reply.status) + "\r\n";
        bool typed = false;
        for (const Header &header : reply.headers) {
            typed = typed || header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
            response += header.first + ": " + header.second + "\r\n";
        }
        if (!typed)
            response += "Content-Type: application/octet-stream\r\n";
        // Gives the full body size even when the body is trickled, so the client knows that more
        // is to come.
        response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        response += "Connection: close\r\n\r\n";
        if (reply.trickleAfter >= 0) {
            guarded->write(response + reply.body.left(reply.trickleAfter));
            auto *trickle = new QTimer(guarded);
            // Shared so that the offset lasts from tick to tick. With a body of 3000 bytes and
            // trickleAfter 1000, the first tick sends 1024 bytes, the second the last 976, and the
            // offset of 3048 then ends the connection.
            auto sent = std::make_shared<int>(reply.trickleAfter);
            QObject::connect(trickle, &QTimer::timeout, guarded, [guarded, trickle, sent, reply] {
                guarded->write(reply.body.mid(*sent, 1024));
                *sent += 1024;
                if (*sent >= reply.body.size()) {
                    trickle->stop();
                    guarded->disconnectFromHost();
                }
            });
            trickle->start(50);
            return;
        }
        response += reply.body;
        guarded->write(response);
        // Closes after the pending bytes are written, unlike abort(), which discards them.
        guarded->disconnectFromHost();
    };
    // With the socket as context, the timer does not fire once the socket is destroyed.
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, socket, send);
    else
        send();
}

void LoopbackHttpServer::setHandler(const QByteArray &path, const Handler &handler)
{
    // The counterpart of setReply(): the canned reply goes, so the path keeps a single source.
    m_replies.remove(path);
    m_handlers.insert(path, handler);
}
