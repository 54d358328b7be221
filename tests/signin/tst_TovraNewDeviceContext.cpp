// A second device for an account through the new-device socket: the signed-in device pushes the
// account's root keys sealed for the new device, the new device receives them, registers itself
// with them and signs in.

#include "core/api/ApiTestSupport.h"
#include "core/api/TovraSessionProvisioning.h"
#include "crypto/DeviceLinkCrypto.h"
#include "crypto/TovraBase32.h"
#include "proto/DeviceToDevice.pb.h"
#include "proto/WireCodec.h"
#include "signin/TovraAccountDeviceContexts.h"
#include "signin/TovraAccountDevicePayloads.h"
#include "signin/TovraNewDeviceContext.h"
#include "signin/TovraRegistrationContext.h"
#include "support/world/ProgramLoginContext.h"
#include "support/world/World.h"

#include <QtTest>

namespace {

QByteArray newDeviceFrame(const QByteArray &publicKey, const QByteArray &cipherText)
{
    DeviceToDevice message;
    message.mutable_newdevice()->set_pubkey(publicKey.toStdString());
    message.mutable_newdevice()->set_ciphertext(cipherText.toStdString());
    QByteArray bytes;
    TovraWire::toByteArray(message, &bytes);
    return bytes;
}

} // namespace

class tst_TovraNewDeviceContext : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void secondDeviceReceivesKeysAndSignsIn();
    void frames_data();
    void frames();
    void unknownTransactionIsRefused();

private:
    // The new device's wait, posted; null when it did not connect.
    std::unique_ptr<TovraRequestNewDeviceContext> waitForPayload(
        qint64 transaction, DeviceLinkCrypto *link, int attempts = 4);
    bool push(const QByteArray &payload);

    tovratest::World m_fixture;
};

void tst_TovraNewDeviceContext::initTestCase()
{
    QVERIFY(m_fixture.setUpSignedIn({}));
    QVERIFY(!m_fixture.deployment->socketBaseUrl().isEmpty());
}

void tst_TovraNewDeviceContext::init()
{
    // Alice's device settings (a test may have left another device's).
    QFile settings(runtimeDataFilePath(QStringLiteral("ds.tvr")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(m_fixture.alice.deviceSettings);
    settings.close();
    QVERIFY(m_fixture.open());
    // A signed-in session owns its key-update queue.
    QVERIFY(m_fixture.session->userKeyUpdateMan());
    // The account record of a signed-in device holds the root keys.
    m_fixture.session->account()->rootKeys = m_fixture.alice.rootKeys;
}

void tst_TovraNewDeviceContext::cleanup()
{
    if (m_fixture.environment)
        m_fixture.close();
}

std::unique_ptr<TovraRequestNewDeviceContext> tst_TovraNewDeviceContext::waitForPayload(
    qint64 transaction, DeviceLinkCrypto *link, int attempts)
{
    auto context
        = std::make_unique<TovraRequestNewDeviceContext>(m_fixture.deployment->socketBaseUrl(),
            QStringLiteral("Alice"), transaction, QStringLiteral("5.0.0"), link);
    context->retriesRemaining = attempts;
    context->retryDelayMs = 50;
    m_fixture.service->postRequest(context.get(), false, 0);
    if (!QTest::qWaitFor(
            [&] {
                return context->socketState == TovraSocketRequestContext::Connected
                    || context->isFinished();
            },
            15000))
        return nullptr;
    return context;
}

bool tst_TovraNewDeviceContext::push(const QByteArray &payload)
{
    TovraPushNewDeviceContext context;
    context.devicePayload = payload;
    return m_fixture.run(&context) && context.succeeded();
}

void tst_TovraNewDeviceContext::secondDeviceReceivesKeysAndSignsIn()
{
    const qint64 transaction
        = m_fixture.deployment->provisioning().issueTransaction(QStringLiteral("alice"));
    DeviceLinkCrypto newDeviceLink(QStringLiteral("alice"));
    auto wait = waitForPayload(transaction, &newDeviceLink);
    QVERIFY(wait);
    QVERIFY(!wait->isFinished());
    QSignalSpy completed(wait.get(), &TovraRequestNewDeviceContext::signalRequestCompleted);

    // The signed-in device scans the new device's code and pushes the keys of its open session.
    DeviceLinkCrypto signedInLink(QStringLiteral("alice"), tovraOpenSessionRootKeys());
    const TovraCryptoSealed sealed
        = signedInLink.exportRootKeys(base32Decode(newDeviceLink.exportTransferData()));
    QCOMPARE(signedInLink.resultCode(), 0);
    QVERIFY(push(newDeviceFrame(sealed.key, sealed.cipherData)));

    QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 1, 15000);
    QCOMPARE(wait->status, 1);
    QCOMPARE(wait->cipherText, sealed.cipherData);
    TovraRootKeysPtr received = wait->decodeRootKeys();
    QVERIFY(received);
    const TovraCryptoRootKeys rootKeys(received.release());

    // The new device, somewhere else: its own folder state, registered with the received keys.
    m_fixture.close();
    for (const QString &name : { TovraSchema::databaseFileName, QStringLiteral("skc.tvr"),
             QStringLiteral("skd.tvr"), QStringLiteral("ds.tvr") })
        QFile::remove(runtimeDataFilePath(name));
    TovraTestHosts::shared().api.setOnline(true);
    setDefaultBaseUrls(
        m_fixture.deployment->apiBaseUrl(), m_fixture.deployment->directoryBaseUrl());
    m_fixture.environment = std::make_unique<EnvironmentMgr>();
    m_fixture.environment->setPinnedCertificates({ m_fixture.certificate.certificate });
    m_fixture.service = std::make_unique<TovraTaskService>();
    m_fixture.service->login();
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture.service->serviceState(), ServiceLoggedIn, 15000);
    // The environment in force decides the server keys: set them after it was made.
    setServerKeys(
        { QString::fromLatin1(m_fixture.deployment->signIns().registrationPublicKeyPem()) });

    TovraRegistrationContext registration(QStringLiteral("alice"), QString::number(transaction));
    registration.deviceLinkData = &rootKeys;
    QVERIFY(registration.createDeviceInfo(TovraMachineIdentity::userSid(), QByteArray()));
    QVERIFY(registration.generateKeys(true));
    // The same account: the root signing key the first device registered.
    QCOMPARE(registration.signingPublicKey(),
        m_fixture.deployment->accounts().userSigningKey(QStringLiteral("alice")));
    QVERIFY(registration.appIdText() != m_fixture.alice.appId);
    TovraRegistrationDevice device(registration);
    const int devicesBefore
        = m_fixture.deployment->provisioning().devices(QStringLiteral("alice")).size();
    TovraAddDeviceContext add;
    add.registration = &registration;
    add.device = &device;
    QVERIFY(m_fixture.run(&add));
    QVERIFY2(add.succeeded(), qPrintable(add.errorString()));
    QCOMPARE(m_fixture.deployment->provisioning().devices(QStringLiteral("alice")).size(),
        devicesBefore + 1);

    QFile settings(runtimeDataFilePath(QStringLiteral("ds.tvr")));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(registration.deviceSettingsBytes());
    settings.close();
    TovraDBAdapter::closeDatabase();
    bool lockFailed = false;
    StoreTest::RecordingListener listener;
    QVERIFY(TovraDBAdapter::initializeDB(
        0, TovraCore::TovraSession::databaseKeyFromCache(), &lockFailed, &listener));
    auto *session = new TovraCore::TovraSession(
        new TovraCore::TovraAccount(1), QString(), TovraMachineIdentity::userSid());
    QVERIFY(session->isActive());
    QCOMPARE(session->appId(), registration.appIdText());
    QCOMPARE(session->userName(), QStringLiteral("alice"));
    tovratest::ProgramLoginContext login(session);
    QSignalSpy finished(&login, &TovraRequestContext::requestFinished);
    m_fixture.service->postRequest(&login, false, 0);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
    // The worker is still inside the run's end when the spy hears of it: let it leave first.
    flushWorker(*m_fixture.service);
    QVERIFY2(login.succeeded(), qPrintable(login.errorString()));
}

void tst_TovraNewDeviceContext::frames_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errorText");
    // Present but empty fields parse: the failure shows only when the keys are decoded.
    QTest::newRow("new device, empty fields")
        << newDeviceFrame(QByteArray(), QByteArray()) << 1 << QString();
    QTest::newRow("not a record") << QByteArray("\xff\xff\xff", 3) << -1
                                  << QStringLiteral("Protocol Buffer Parsing Error.");
    QTest::newRow("record without content")
        << QByteArray() << -1 << QStringLiteral("Protocol Buffer Unknown Message Type.");
}

void tst_TovraNewDeviceContext::frames()
{
    QFETCH(QByteArray, frame);
    QFETCH(int, status);
    QFETCH(QString, errorText);
    const qint64 transaction
        = m_fixture.deployment->provisioning().issueTransaction(QStringLiteral("alice"));
    DeviceLinkCrypto link(QStringLiteral("alice"));
    auto wait = waitForPayload(transaction, &link);
    QVERIFY(wait);
    QSignalSpy completed(wait.get(), &TovraRequestNewDeviceContext::signalRequestCompleted);
    // A record without content serialises to an empty frame, which no push carries (the push
    // refuses an empty payload): it is handed to the socket's frame slot as the socket would.
    if (frame.isEmpty())
        wait->slotReceivedMsg(QByteArray());
    else
        QVERIFY(push(frame));
    QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 1, 15000);
    QCOMPARE(wait->status, status);
    QCOMPARE(wait->errorString(), errorText);
    QVERIFY(wait->cipherText.isEmpty());
    QVERIFY(!wait->decodeRootKeys());
    QCOMPARE(wait->linkResult(), qMakePair(qint32(6), QStringLiteral("Invalid cipher data.")));
}

void tst_TovraNewDeviceContext::unknownTransactionIsRefused()
{
    DeviceLinkCrypto link(QStringLiteral("alice"));
    // A transaction never issued: the server closes the socket at once; no payload ever comes.
    auto wait = waitForPayload(42, &link, 0);
    QVERIFY(wait);
    QTRY_VERIFY_WITH_TIMEOUT(wait->isFinished(), 15000);
    QCOMPARE(wait->status, -1);
    QVERIFY(wait->cipherText.isEmpty());
}

QTEST_GUILESS_MAIN(tst_TovraNewDeviceContext)
#include "tst_TovraNewDeviceContext.moc"
