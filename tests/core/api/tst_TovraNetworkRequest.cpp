/*
 * Sends requests through a real TovraTaskService to a local HTTPS server and compares what
 * arrives, byte for byte where it matters. The setup publishes the credential and base URL as
 * globals, pins the server's certificate in the environment and waits for the service to report a
 * state after login. The wire tests then pass a context to send(), which posts it and returns the
 * one request the server recorded. The header tests only build request objects and read the global
 * credential. Since the tests share service, server and credential, a test that changes one of
 * them must restore it.
 */
#include "ApiTestSupport.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraNetworkRequest.h"
#include "core/api/TovraOnlineCheck.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "support/LoopbackHttpServer.h"
#include "support/TovraTestHosts.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

// What goes over the wire: the fixed headers, the multipart parts, the three ways of sending.
class tst_TovraNetworkRequest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void requestObjectCarriesFixedHeaders();
    void emptyCredentialStillGivesBasicHeader();
    void multipartPostOnTheWire();
    void getAndJsonPostOnTheWire();

private:
    // Posts one context and returns what the server saw. An empty Request means that it did not
    // complete in time or did not cause exactly one request.
    LoopbackHttpServer::Request send(TestRequestContext *context);

    // Members are destroyed in reverse order, so the service goes first, then the environment, and
    // the server it talks to after both.
    TestCertificate m_certificate;
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<EnvironmentMgr> m_env;
    std::unique_ptr<TovraTaskService> m_service;
};

namespace {
const QByteArray kCredential = QByteArrayLiteral("testuser01:0123456789ab"); // dummy values
}

void tst_TovraNetworkRequest::initTestCase()
{
    serverCredential = kCredential;
    TovraTestHosts::shared().api.setOnline(true);
    m_certificate = makeTestCertificate();
    QVERIFY(m_certificate.isValid());
    m_server = std::make_unique<LoopbackHttpServer>(m_certificate);
    QVERIFY(m_server->start());
    // The path becomes part of the endpoint URLs, which is why the multipart test expects
    // /117/src/setGroupBackup.php.
    setDefaultBaseUrls(m_server->baseUrl() + QStringLiteral("/117/src"), QString());
    m_env = std::make_unique<EnvironmentMgr>();
    // The server's certificate is made afresh by this run, so it has to be pinned before the
    // service connects.
    m_env->setPinnedCertificates({ m_certificate.certificate });
    m_service = std::make_unique<TovraTaskService>();
    // The spy must exist before login() or an early state signal would be missed.
    QSignalSpy state(m_service.get(), &TovraTaskService::signalState);
    m_service->login();
    // The state may arrive from the worker before wait() starts listening.
    QTRY_VERIFY_WITH_TIMEOUT(!state.isEmpty(), 10000);
}

// The service is destroyed before the environment is reset. Note that the second call goes through
// the arrow: it runs EnvironmentMgr's own reset() and leaves the object alive.
void tst_TovraNetworkRequest::cleanupTestCase()
{
    m_service.reset();
    m_env->reset();
    // The host object is shared and outlives this test, so the callback must not stay on it.
    TovraTestHosts::shared().api.on_networkIsOnline = nullptr;
}

LoopbackHttpServer::Request tst_TovraNetworkRequest::send(TestRequestContext *context)
{
    const int before = m_server->requests().size();
    // Attached before posting, so that a quick completion is counted too.
    CompletionCounter done(context);
    m_service->postRequest(context, false, 0);
    // A repeated request would raise the count by two and is rejected as well. The caller's
    // comparisons then fail on the empty Request.
    if (!done.waitFor(1) || m_server->requests().size() != before + 1)
        return {};
    return m_server->requests().last();
}

// The constructor's flag decides whether the credential is attached: true gives User-Agent and
// Authorization in that order, false gives User-Agent alone. The URL stays empty for the caller to
// fill in.
void tst_TovraNetworkRequest::requestObjectCarriesFixedHeaders()
{
    const TovraNetworkRequest request(true);
    QCOMPARE(request.rawHeaderList(), (QList<QByteArray> { "User-Agent", "Authorization" }));
    QCOMPARE(request.rawHeader("User-Agent"), QByteArrayLiteral("Tovra Desktop"));
    QCOMPARE(request.rawHeader("Authorization"), "Basic " + kCredential.toBase64());
    QCOMPARE(request.attribute(QNetworkRequest::HttpPipeliningAllowedAttribute).toBool(), true);
    QVERIFY(request.url().isEmpty());

    const TovraNetworkRequest bare(false);
    QCOMPARE(bare.rawHeaderList(), QList<QByteArray> { "User-Agent" });
}

void tst_TovraNetworkRequest::emptyCredentialStillGivesBasicHeader()
{
    const QByteArray saved = serverCredential;
    serverCredential.clear();
    const TovraNetworkRequest request(true);
    // Restored before the check, because a failing QCOMPARE leaves the function at once and the
    // following tests would run without a credential. The header is already fixed when the object
    // is built, so restoring does not alter it.
    serverCredential = saved;
    QCOMPARE(request.rawHeader("Authorization"), QByteArrayLiteral("Basic "));
}

void tst_TovraNetworkRequest::multipartPostOnTheWire()
{
    m_server->setReply("/117/src/setGroupBackup.php", { 200, "ok" });
    TestRequestContext context(19); // a plain request: the backup types pass gates first
    context.url = endpointUrl(TovraEndpoint::SetGroupBackup);
    // The length is given because the data begins with a zero byte, which would otherwise end the
    // text. The 14 bytes are the 13 written ones plus the literal's closing zero. The line break
    // and dashes resemble a part boundary, so the blob must survive them unchanged.
    const QByteArray blob = QByteArray("\x00\x01\r\n--binary\xff", 14);
    context.blob = blob;
    const LoopbackHttpServer::Request request = send(&context);

    QCOMPARE(request.method, QByteArrayLiteral("POST"));
    QCOMPARE(request.path, QByteArrayLiteral("/117/src/setGroupBackup.php"));
    QCOMPARE(request.header("User-Agent"), QByteArrayLiteral("Tovra Desktop"));
    QCOMPARE(request.header("Authorization"), "Basic " + kCredential.toBase64());
    // The boundary text itself is generated, so only the start is compared.
    QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
    // Nothing of our own beyond these three; the rest is what the HTTP library adds.
    const QList<QByteArray> libraryHeaders { "host", "content-length", "connection",
        "accept-encoding", "accept-language", "mime-version" };
    for (const auto &header : request.headers) {
        // Header names are case-insensitive, so they are lowered before comparing.
        const QByteArray name = header.first.toLower();
        QVERIFY2(name == "user-agent" || name == "authorization" || name == "content-type"
                || libraryHeaders.contains(name),
            name.constData());
    }

    // Checks number and order of the parts first; the fixed indexes 0 to 2 used below rely on it.
    QCOMPARE(request.partNames(), (QList<QByteArray> { "json_secure", "json_id", "blob" }));
    const auto &secure = request.parts.at(0);
    QCOMPARE(secure.headers,
        (QList<LoopbackHttpServer::Header> { { "Content-Type", "text/plain" },
            { "Content-Disposition", "form-data; name=\"json_secure\"" } }));
    QCOMPARE(secure.body, QByteArrayLiteral("c2VjcmV0LXJlcXVlc3Q="));
    QVERIFY(!secure.hasFileName);
    QCOMPARE(request.parts.at(1).body, QByteArrayLiteral("app-id-1"));
    const auto &blobPart = request.parts.at(2);
    // The file name is the literal text null, not a missing name, and the order of the three
    // headers is compared too.
    QCOMPARE(blobPart.headers,
        (QList<LoopbackHttpServer::Header> {
            { "Content-Disposition", "form-data; name=\"blob\"; filename=\"null\"" },
            { "Content-Type", "application/octet-stream" },
            { "Content-Transfer-Encoding", "binary" } }));
    QVERIFY(blobPart.hasFileName);
    QCOMPARE(blobPart.fileName, QByteArrayLiteral("null"));
    QCOMPARE(blobPart.body, blob);
}

void tst_TovraNetworkRequest::getAndJsonPostOnTheWire()
{
    m_server->setReply("/.well-known/openid-configuration", { 200, "{}" });
    TestRequestContext get(48);
    get.body = TestRequestContext::Body::Get;
    // A complete URL is given here, so the /117/src base path plays no part.
    get.url = m_server->baseUrl() + QStringLiteral("/.well-known/openid-configuration");
    const LoopbackHttpServer::Request getRequest = send(&get);
    QCOMPARE(getRequest.method, QByteArrayLiteral("GET"));
    // A plain GET carries the credential as well.
    QCOMPARE(getRequest.header("Authorization"), "Basic " + kCredential.toBase64());

    m_server->setReply("/directory/search", { 200, "[]" });
    TestRequestContext json(46);
    json.body = TestRequestContext::Body::Json;
    json.url = m_server->baseUrl() + QStringLiteral("/directory/search");
    json.jsonPayload = QByteArrayLiteral("{\"term\":\"ali\"}");
    const LoopbackHttpServer::Request jsonRequest = send(&json);
    QCOMPARE(jsonRequest.method, QByteArrayLiteral("POST"));
    QCOMPARE(jsonRequest.header("Content-Type"), QByteArrayLiteral("application/json"));
    QCOMPARE(jsonRequest.header("User-Agent"), QByteArrayLiteral("Tovra Desktop"));
    // The payload must arrive as the raw body, unchanged and not wrapped in multipart parts.
    QCOMPARE(jsonRequest.body, json.jsonPayload);
    QVERIFY(jsonRequest.parts.isEmpty());
}

QTEST_GUILESS_MAIN(tst_TovraNetworkRequest)
#include "tst_TovraNetworkRequest.moc"
