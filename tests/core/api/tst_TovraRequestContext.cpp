/*
 * Checks what a request context does by itself, without a worker or a network: its names, its
 * state after an abort, its session-bytes calls and a deferred run that has no service. The small
 * functions below play the session and crypto callbacks of the host, and two flags steer their
 * answers. A test installs them in the shared test host, sets the flags and then calls the
 * context, which reaches them through that host. Host and flags outlive a single test, so they
 * have to be put back between tests.
 */
#include "ApiTestSupport.h"
#include "core/api/TovraRequestTypes.h"
#include "support/TovraTestHosts.h"

#include <QSignalSpy>
#include <QtTest>

// The request-context base: names, abort bookkeeping, completion, and the session-bytes operations.
class tst_TovraRequestContext : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void typeNames_data();
    void typeNames();
    void syncReasonNames();
    void followUpFromConstructor();
    void markAborted_data();
    void markAborted();
    void answersTypeQueryForServerApi();
    void sessionBytesReportTheirStatus_data();
    void sessionBytesReportTheirStatus();
    void identityHeaderNeedsASession();
    void deferredRunWithoutServiceStillCompletes();
};

namespace {
// The callbacks have no parameter through which a test could steer them, so they read these flags
// at each call.
bool s_session = false;
bool s_refuse = false;
bool hasSession()
{
    return s_session;
}
// A visible prefix takes the place of real encryption: "hello" becomes "enc:hello", which a test
// can work out for itself. On refusal the output is left untouched.
bool encrypt(const QByteArray &plain, QByteArray *cipher)
{
    if (s_refuse)
        return false;
    *cipher = "enc:" + plain;
    return true;
}
// Refuses input without the "enc:" prefix, so plain bytes never pass as decrypted ones; mid(4)
// drops just those four characters.
bool decrypt(const QByteArray &cipher, QByteArray *plain)
{
    if (s_refuse || !cipher.startsWith("enc:"))
        return false;
    *plain = cipher.mid(4);
    return true;
}
QString hash()
{
    return QStringLiteral("h");
}
QString appId()
{
    return QStringLiteral("a");
}
QString devId()
{
    return QStringLiteral("d");
}
} // namespace

void tst_TovraRequestContext::cleanup()
{
    // Runs after each data row as well. Assigning a new host drops the callbacks a row installed,
    // so the next one starts without a session.
    TovraTestHosts::shared().api = TovraTestApiHost();
    s_session = false;
    s_refuse = false;
}

// The rows sit at the edges of the name table: -1 and 60 lie outside it, and 46 is a gap between
// two named types.
void tst_TovraRequestContext::typeNames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << "Unknown";
    QTest::newRow("1") << 1 << "MESSAGE SEND";
    QTest::newRow("42") << 42 << "CONTACT CREATE";
    QTest::newRow("45") << 45 << "CONFIRM 2FA";
    QTest::newRow("46") << 46 << "Unknown";
    QTest::newRow("47") << 47 << "MIGRATE TO 117";
    QTest::newRow("59") << 59 << "GET USER STATUS";
    QTest::newRow("60") << 60 << "Unknown";
    QTest::newRow("-1") << -1 << "Unknown";
}

void tst_TovraRequestContext::typeNames()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QCOMPARE(TestRequestContext(type).typeName(), name);
}

// Reason 9 has a name of its own, "NOT AVAILABLE"; the fallback "Unknown" starts at 10 and also
// covers negative values.
void tst_TovraRequestContext::syncReasonNames()
{
    QCOMPARE(syncReasonName(0), QStringLiteral("ON NORMAL"));
    QCOMPARE(syncReasonName(8), QStringLiteral("ON SENDER VALIDATION"));
    QCOMPARE(syncReasonName(9), QStringLiteral("NOT AVAILABLE"));
    QCOMPARE(syncReasonName(10), QStringLiteral("Unknown"));
    QCOMPARE(syncReasonName(-1), QStringLiteral("Unknown"));
}

// The third constructor argument is the follow-up type: 0 leaves the list empty, 1 puts
// RequestMessageSend in it. The error text starts null, not just empty, and markAborted() depends
// on that difference.
void tst_TovraRequestContext::followUpFromConstructor()
{
    const TestRequestContext none(6, 0, 0);
    QVERIFY(none.followUpTypes.isEmpty());
    QCOMPARE(none.status, 1);
    QCOMPARE(none.apiStatus, 0);
    QVERIFY(none.errorText.isNull());
    QVERIFY(!none.parent());
    const TestRequestContext one(6, 0, 1);
    QCOMPARE(one.followUpTypes, QList<TovraRequestType> { RequestMessageSend });
}

void tst_TovraRequestContext::markAborted_data()
{
    QTest::addColumn<QList<int>>("followUps");
    QTest::addColumn<int>("apiStatus");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<int>("expectedType");
    QTest::addColumn<int>("expectedApiStatus");
    QTest::addColumn<QString>("expectedText");
    QTest::newRow("follow-up taken") << QList<int> { 1 } << 0 << QString() << 1 << -100 << "why";
    QTest::newRow("no follow-up") << QList<int>() << 0 << QString() << 6 << -100 << "why";
    QTest::newRow("own code kept") << QList<int>() << 3 << QString() << 6 << 3 << "why";
    // An empty text that is not null counts as already set, so the abort text does not replace it.
    QTest::newRow("empty text kept") << QList<int>() << 0 << QStringLiteral("") << 6 << -100 << "";
    QTest::newRow("own text kept")
        << QList<int>() << 0 << QStringLiteral("mine") << 6 << -100 << "mine";
}

// An abort moves a waiting follow-up type into requestType and fills in only what is unset. In the
// first row type 6 with follow-up 1 ends as type 1, code 0 becomes -100 and the null text becomes
// "why"; a code of 3 would stay 3.
void tst_TovraRequestContext::markAborted()
{
    QFETCH(QList<int>, followUps);
    QFETCH(int, apiStatus);
    QFETCH(QString, errorText);
    QFETCH(int, expectedType);
    QFETCH(int, expectedApiStatus);
    QFETCH(QString, expectedText);
    TestRequestContext context(6);
    for (int type : followUps)
        context.followUpTypes.append(TovraRequestType(type));
    context.apiStatus = apiStatus;
    context.errorText = errorText;
    context.markAborted(QStringLiteral("why"));
    QCOMPARE(int(context.requestType), expectedType);
    QVERIFY(context.followUpTypes.isEmpty());
    QCOMPARE(context.apiStatus, expectedApiStatus);
    QCOMPARE(context.errorText, expectedText);
    // QCOMPARE treats a null and an empty string as equal, so the row with the empty text needs
    // this separate check.
    QVERIFY(!context.errorText.isNull());
}

void tst_TovraRequestContext::answersTypeQueryForServerApi()
{
    TestRequestContext context;
    QObject *object = &context;
    // A cast by class name has to return the address of the TovraServerAPI part, which under
    // multiple inheritance can differ from the address of the QObject.
    void *part = object->qt_metacast("TovraServerAPI");
    QCOMPARE(part, static_cast<void *>(static_cast<TovraServerAPI *>(&context)));
}

void tst_TovraRequestContext::sessionBytesReportTheirStatus_data()
{
    QTest::addColumn<bool>("session");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("cryptoStatus");
    QTest::addColumn<int>("apiCode");
    QTest::newRow("success") << true << false << "hello" << 0 << 0;
    QTest::newRow("refused") << true << true << "hello" << 1 << 9;
    // Empty input and a missing session share the API code -2; only cryptoStatus, 2 or 3, tells
    // them apart.
    QTest::newRow("empty input") << true << false << "" << 2 << -2;
    QTest::newRow("no session") << false << false << "hello" << 3 << -2;
}

void tst_TovraRequestContext::sessionBytesReportTheirStatus()
{
    QFETCH(bool, session);
    QFETCH(bool, refuse);
    QFETCH(QString, input);
    QFETCH(int, cryptoStatus);
    QFETCH(int, apiCode);
    TovraTestApiHost &bridge = TovraTestHosts::shared().api;
    bridge.on_hasActiveSession = hasSession;
    bridge.on_encryptServerSessionBytes = encrypt;
    bridge.on_decryptServerSessionBytes = decrypt;
    s_session = session;
    s_refuse = refuse;

    TestRequestContext context;
    const QString cipher = context.encryptSessionBytes(input);
    QCOMPARE(context.cryptoStatus, cryptoStatus);
    QCOMPARE(context.cryptoApiStatus(), apiCode);
    if (cryptoStatus == 0) {
        // Encryption returns base64 text while decryption takes raw bytes, so the result is
        // decoded before it goes back in.
        QCOMPARE(cipher, QString::fromLatin1(QByteArray("enc:" + input.toUtf8()).toBase64()));
        QCOMPARE(context.decryptSessionBytes(QByteArray::fromBase64(cipher.toLatin1())), input);
        QCOMPARE(context.cryptoStatus, 0);
    } else {
        QVERIFY(cipher.isEmpty());
        // The cause of the failure still holds, so decryption has to report the same status as
        // encryption did.
        QVERIFY(context.decryptSessionBytes(input.toUtf8()).isEmpty());
        QCOMPARE(context.cryptoStatus, cryptoStatus);
    }
}

void tst_TovraRequestContext::identityHeaderNeedsASession()
{
    TestRequestContext context;
    // Has to come before the callbacks are installed: with no session the header is an empty
    // object.
    QVERIFY(context.identityHeaderJson().isEmpty());
    TovraTestApiHost &bridge = TovraTestHosts::shared().api;
    bridge.on_hasActiveSession = hasSession;
    bridge.on_userNameHash = hash;
    bridge.on_contextAppId = appId;
    bridge.on_contextDevId = devId;
    s_session = true;
    const QJsonObject identity = context.identityHeaderJson();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical.
    QCOMPARE(identity.keys(), (QStringList { "appid", "devid", "uname" }));
    QCOMPARE(identity.value(QStringLiteral("uname")).toString(), QStringLiteral("h"));
}

void tst_TovraRequestContext::deferredRunWithoutServiceStillCompletes()
{
    TestRequestContext context(9, 4, 0);
    QSignalSpy done(&context, &TestRequestContext::signalRequestCompleted);
    // Called directly on a context that was never posted. The run ends inside this call, so the
    // spy has its signal without an event loop.
    context.slotProcessDeferredTask();
    QCOMPARE(done.count(), 1);
    QCOMPARE(context.apiStatus, -100);
    QCOMPARE(context.errorText, QStringLiteral("Task Service not logged in."));
}

QTEST_GUILESS_MAIN(tst_TovraRequestContext)
#include "tst_TovraRequestContext.moc"
