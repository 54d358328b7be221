/*
 * Runs a small S3-style object store over TLS. Bytes are gathered per socket until one whole
 * request is there; handle() then checks its key, expiry and signature, works on a bucket or an
 * object, and returns an answer that send() writes before it closes the connection. Requests
 * turned away go through refuse(), which records them for the test. A bucket exists when its name
 * is in m_buckets, and its folder is made before a client can use it. start() has to succeed
 * before url() names a usable port.
 */
#include "support/deployment/TovraDeploymentStorage.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace tovratest {

namespace {

// Applies only while the blank line that ends the headers has not arrived; a body may be larger.
constexpr int kMaxHeaderBytes = 64 * 1024;

QByteArray xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// Only the message is escaped. The code goes in as it stands, so it must be plain text without
// markup characters.
QByteArray errorXml(const QByteArray &code, const QString &message)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + code + "</Code><Message>"
        + xmlEscaped(message) + "</Message></Error>";
}

// Each byte becomes two hex digits: 8 bytes give 16 characters, 20 bytes give 40.
QString randomText(int bytes)
{
    QByteArray raw(bytes, '\0');
    for (char &c : raw)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

// Compares without stopping at the first difference.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    default:
        return "Status";
    }
}

} // namespace

TovraDeploymentStorage::TovraDeploymentStorage(const TestCertificate &certificate, QObject *parent)
    : QTcpServer(parent)
    , m_certificate(certificate)
    , m_bucket(QStringLiteral("tovra-files"))
    , m_keyId(QStringLiteral("AK") + randomText(8).toUpper())
    , m_secret(randomText(20))
    , m_clock([] { return QDateTime::currentSecsSinceEpoch(); })
{
    // Only the name is entered here; start() makes the folder that belongs to it.
    m_buckets.insert(m_bucket);
}

// The folder comes before listening, so the first request already finds the bucket. Port 0 lets
// the system choose a free port, which url() then reports.
bool TovraDeploymentStorage::start()
{
    return m_dir.isValid() && QDir(m_dir.path()).mkpath(m_bucket)
        && listen(QHostAddress::LocalHost, 0);
}

QString TovraDeploymentStorage::url() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(serverPort());
}

// An object "a.txt" is stored as "612e747874". The bucket goes into the path unchanged, which is
// why handle() checks its form before it asks for a file.
QString TovraDeploymentStorage::objectFile(const QString &bucket, const QString &name) const
{
    // Object names become hex file names: nothing a client sends can name a path.
    return m_dir.path() + QLatin1Char('/') + bucket + QLatin1Char('/')
        + QString::fromLatin1(name.toUtf8().toHex());
}

// Turns the hex file names back into object names. An unknown bucket gives the same empty list as
// a bucket without objects.
QStringList TovraDeploymentStorage::objects(const QString &bucket) const
{
    QStringList names;
    if (!m_buckets.contains(bucket))
        return names;
    const QStringList files = QDir(m_dir.path() + QLatin1Char('/') + bucket).entryList(QDir::Files);
    for (const QString &file : files)
        names.append(QString::fromUtf8(QByteArray::fromHex(file.toLatin1())));
    names.sort();
    return names;
}

// An empty result can mean a missing object or one of zero bytes; objects() tells them apart.
QByteArray TovraDeploymentStorage::object(const QString &bucket, const QString &name) const
{
    QFile file(objectFile(bucket, name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TovraDeploymentStorage::tamper(const QString &bucket, const QString &name)
{
    QFile file(objectFile(bucket, name));
    if (!file.open(QIODevice::ReadWrite) || file.size() == 0)
        return false;
    // A 5-byte object is changed at offset 2, a 1-byte object at offset 0. The length stays the
    // same.
    const qint64 at = file.size() / 2;
    char c = 0;
    // Reading the byte moves the position on by one, so a second seek is needed to write over the
    // same byte.
    if (!file.seek(at) || !file.getChar(&c) || !file.seek(at))
        return false;
    return file.putChar(char(c ^ 0x01));
}

void TovraDeploymentStorage::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_certificate.certificate);
    socket->setPrivateKey(m_certificate.key);
    // Clients are not asked for a certificate; requests are told apart by their signature instead.
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QSslSocket::disconnected, this, [this, socket] {
        // The buffer is keyed by the socket's address. Left behind, it could be taken up by a
        // later socket that is given the same address.
        m_buffers.remove(socket);
        socket->deleteLater();
    });
    connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), socket,
        [](const QList<QSslError> &) {});
    // Started last, when the handlers above are already connected.
    socket->startServerEncryption();
}

// Runs once per arriving piece, so one request may need several calls. Until headers and body are
// complete, it leaves the bytes in the buffer and returns.
void TovraDeploymentStorage::onReadyRead(QSslSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        if (buffer.size() > kMaxHeaderBytes)
            socket->abort();
        return;
    }
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    qint64 length = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    // The 4 is the blank line "\r\n\r\n": with headerEnd at 100 and a length of 20, the request is
    // complete at 124 bytes.
    if (buffer.size() < headerEnd + 4 + length)
        return; // the body is still on its way
    const QByteArray body = buffer.mid(headerEnd + 4, int(length));
    // The body was copied out above. Bytes after it are dropped, since a connection carries one
    // request.
    buffer.clear();
    ++m_requests;
    const QByteArray method = requestLine.value(0);
    Answer answer = handle(method, requestLine.value(1), body);
    // handle() builds the same answer for HEAD as for GET; this flag makes send() hold the body
    // back.
    answer.headOnly = method == "HEAD";
    send(socket, answer);
}

void TovraDeploymentStorage::send(QSslSocket *socket, const Answer &answer)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status)
        + "\r\nContent-Length: " + QByteArray::number(answer.body.size())
        + "\r\nConnection: close\r\n";
    if (!answer.body.isEmpty() && answer.status != 200)
        head += "Content-Type: application/xml\r\n";
    for (const auto &header : answer.headers)
        head += header.first + ": " + header.second + "\r\n";
    socket->write(head + "\r\n");
    if (!answer.headOnly)
        socket->write(answer.body);
    // Qt writes out what is still pending before it closes, so the answer is not cut off.
    socket->disconnectFromHost();
}

// The refusal is recorded before the signal, so a listener already finds it in refusals().
TovraDeploymentStorage::Answer TovraDeploymentStorage::refuse(const QByteArray &method,
    const QString &resource, int status, const QByteArray &code, const QString &message)
{
    m_refusals.append({ method, resource, code });
    emit refused(code);
    Answer answer;
    answer.status = status;
    answer.body = errorXml(code, message);
    return answer;
}

// The order of checks decides which error a test sees: key id, presence of Expires, signature,
// expiry time, and only then bucket and object. A request with a wrong signature therefore learns
// nothing about which buckets or objects exist.
TovraDeploymentStorage::Answer TovraDeploymentStorage::handle(
    const QByteArray &method, const QByteArray &target, const QByteArray &body)
{
    const int q = target.indexOf('?');
    const QByteArray rawPath = q < 0 ? target : target.left(q);
    const QByteArray rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
    if (!rawPath.startsWith('/'))
        return refuse(method, QString(), 400, "InvalidURI", QStringLiteral("bad request target"));

    // "/", "/bucket/" (or "/bucket") and "/bucket/name"; each part percent-decoded.
    const QByteArray rest = rawPath.mid(1);
    const int slash = rest.indexOf('/');
    const QString bucket
        = QString::fromUtf8(QByteArray::fromPercentEncoding(slash < 0 ? rest : rest.left(slash)));
    const QString name = slash < 0
        ? QString()
        : QString::fromUtf8(QByteArray::fromPercentEncoding(rest.mid(slash + 1)));
    // The resource as it is signed, in decoded form. "/b" and "/b/" both become "/b/", so a client
    // has to sign a bucket with the closing slash.
    QString resource = QStringLiteral("/");
    if (!bucket.isEmpty())
        resource += bucket + QLatin1Char('/') + name;

    QHash<QByteArray, QByteArray> query;
    for (const QByteArray &item : rawQuery.split('&')) {
        const int eq = item.indexOf('=');
        // Items without "=" or without a name are left out; the parameters checked below all need
        // a value.
        if (eq > 0)
            query.insert(item.left(eq), QByteArray::fromPercentEncoding(item.mid(eq + 1)));
    }
    if (query.value("AWSAccessKeyId") != m_keyId.toUtf8())
        return refuse(method, resource, 403, "InvalidAccessKeyId",
            QStringLiteral("The access key id is not known."));
    // A missing parameter is an empty array, which does not convert, so it is refused just like
    // text that is no number.
    bool numeric = false;
    const qint64 expires = query.value("Expires").toLongLong(&numeric);
    if (!numeric)
        return refuse(method, resource, 403, "AccessDenied", QStringLiteral("Expires is missing."));
    // In signature version 2 the two empty lines are the places of Content-MD5 and Content-Type.
    // They are always empty here, so a client that signs a value for either does not match.
    const QByteArray toSign
        = method + "\n\n\n" + QByteArray::number(expires) + "\n" + resource.toUtf8();
    const QByteArray expected
        = QMessageAuthenticationCode::hash(toSign, m_secret.toUtf8(), QCryptographicHash::Sha1)
              .toBase64();
    if (!sameBytes(query.value("Signature"), expected))
        return refuse(method, resource, 403, "SignatureDoesNotMatch",
            QStringLiteral("The request signature we calculated does not match."));
    // The expiry second itself still counts: with Expires=1000 a request passes at 1000 and is
    // refused at 1001. Since the signature was checked first, a changed Expires shows up as a
    // signature mismatch.
    if (m_clock() > expires)
        return refuse(method, resource, 403, "AccessDenied", QStringLiteral("Request has expired"));

    // One to 63 characters. The first must be a letter or digit and a slash is not allowed, so a
    // bucket such as ".." cannot lead out of the temporary folder. \z also turns away a trailing
    // line break.
    static const QRegularExpression bucketForm(QStringLiteral("\\A[a-z0-9][a-z0-9.-]{0,62}\\z"));
    Answer answer;
    if (bucket.isEmpty()) {
        if (method != "GET")
            return refuse(method, resource, 405, "MethodNotAllowed", QStringLiteral("not here"));
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ListAllMyBucketsResult>"
                         "<Owner><ID>loopback</ID></Owner><Buckets>";
        QStringList buckets = m_buckets.values();
        buckets.sort();
        for (const QString &b : qAsConst(buckets))
            xml += "<Bucket><Name>" + xmlEscaped(b) + "</Name></Bucket>";
        answer.body = xml + "</Buckets></ListAllMyBucketsResult>";
        return answer;
    }
    if (!bucketForm.match(bucket).hasMatch())
        return refuse(method, resource, 400, "InvalidBucketName", QStringLiteral("bad bucket"));
    if (name.isEmpty()) {
        // Comes before the check for an unknown bucket because PUT is what creates one. Repeating
        // it succeeds and leaves the stored objects alone.
        if (method == "PUT") {
            if (!QDir(m_dir.path()).mkpath(bucket))
                return refuse(method, resource, 500, "InternalError", QStringLiteral("no room"));
            m_buckets.insert(bucket);
            return answer;
        }
        if (!m_buckets.contains(bucket))
            return refuse(method, resource, 404, "NoSuchBucket", QStringLiteral("no bucket"));
        if (method == "HEAD")
            return answer;
        if (method != "GET")
            return refuse(method, resource, 405, "MethodNotAllowed", QStringLiteral("not here"));
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ListBucketResult>"
                         "<IsTruncated>false</IsTruncated>";
        // objects() has sorted the names already. The list is sent whole, which is why IsTruncated
        // is fixed to false.
        for (const QString &key : objects(bucket))
            xml += "<Contents><Key>" + xmlEscaped(key) + "</Key></Contents>";
        answer.body = xml + "</ListBucketResult>";
        return answer;
    }
    if (!m_buckets.contains(bucket))
        return refuse(method, resource, 404, "NoSuchBucket", QStringLiteral("no bucket"));
    // Storing under an existing name replaces the old content.
    if (method == "PUT") {
        QFile file(objectFile(bucket, name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(body) != body.size())
            return refuse(method, resource, 500, "InternalError", QStringLiteral("not stored"));
        // Closed before the signal, so a listener that reads the object gets all of its bytes.
        file.close();
        // The ETag is the MD5 of the body in hex, inside double quotes that belong to the value.
        answer.headers.append({ "ETag",
            '"' + QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex() + '"' });
        emit objectStored(bucket, name);
        return answer;
    }
    if (method == "GET" || method == "HEAD") {
        QFile file(objectFile(bucket, name));
        if (!file.open(QIODevice::ReadOnly))
            return refuse(method, resource, 404, "NoSuchKey", QStringLiteral("no such key"));
        answer.body = file.readAll();
        return answer;
    }
    return refuse(method, resource, 405, "MethodNotAllowed", QStringLiteral("not offered"));
}

} // namespace tovratest
