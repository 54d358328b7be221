/*
 * Follows an updater object through its life against a loopback HTTPS server that serves a signed
 * feed. One test environment, installed for the whole run, supplies the trusted certificate, the
 * feed's public key and a presenter that records what would be shown. The checker is shared by the
 * process, so a test builds its updater, looks at the settings, callbacks, signals or recorded
 * texts, and must have deleted the updater before the next test begins.
 */
#include "app/TovraWinSparkle.h"
#include "platform/updater/RecordingUpdatePresenter.h"
#include "platform/updater/UpdateFeedFixture.h"
#include "platform/updater/UpdaterBuildOptions.h"
#include "platform/updater/UpdaterTestHooks.h"
#include "support/LoopbackHttpServer.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

// The program's updater over the process-wide checker, against a loopback HTTPS feed.
class tst_TovraWinSparkle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void handsOverIdentityAndSchedule();
    void checkEventsReachSignals_data();
    void checkEventsReachSignals();
    void canShutdownAndShutdownRequest();
    void emptyFeedAddressMakesNoUpdater();
    void destructionStopsTheChecker();
    void quittingStopsTheChecker(); // last: runs the application's event loop to its end

private:
    // The server is remade in init(), so the address has to be asked for inside a test and not
    // carried over to the next.
    QString feedAddress() const { return m_server->baseUrl() + QStringLiteral("/lumo/feed.xml"); }

    TestCertificate m_certificate;
    Ed25519TestKey m_key;
    std::unique_ptr<LoopbackHttpServer> m_server;
    // The environment holds this member's address, so init() assigns a blank presenter over it and
    // does not build another elsewhere.
    RecordingUpdatePresenter m_presenter;
};

void tst_TovraWinSparkle::initTestCase()
{
    // The server presents this certificate and the environment lists it as an authority, which
    // lets the HTTPS connection be verified.
    m_certificate = makeTestCertificate(QStringLiteral("localhost"), true);
    QVERIFY(m_certificate.isValid());
    QVERIFY(m_key.isValid());
    UpdaterTestEnvironment environment;
    environment.caCertificates = { m_certificate.certificate };
    environment.publicKeyBase64 = m_key.publicKeyBase64();
    environment.presenter = &m_presenter;
    updaterSetTestEnvironment(&environment);
}

void tst_TovraWinSparkle::init()
{
    m_server = std::make_unique<LoopbackHttpServer>(m_certificate);
    QVERIFY(m_server->start());
    m_presenter = RecordingUpdatePresenter();
}

void tst_TovraWinSparkle::cleanup()
{
    // Runs once the test function's locals are gone, even when a failed check returned early, so
    // an updater on its stack has been destroyed by now.
    QVERIFY(!updaterSettings().running); // every test deletes its updater
}

void tst_TovraWinSparkle::cleanupTestCase()
{
    updaterSetTestEnvironment(nullptr);
}

void tst_TovraWinSparkle::handsOverIdentityAndSchedule()
{
    // Both are static and need no updater. The second form is the one handed over as the build
    // version and used for versions in the feed.
    QCOMPARE(TovraWinSparkle::humanVersion(), QStringLiteral("v4.39.5 build 1"));
    QCOMPARE(TovraWinSparkle::machineVersion(), QStringLiteral("4.39.5 001"));

    TovraWinSparkle updater(feedAddress());
    QVERIFY(updater.isUpdaterAvailable());
    QCOMPARE(updater.feedAddress(), feedAddress());
    const UpdaterSettings settings = updaterSettings();
    QCOMPARE(settings.buildVersion, QStringLiteral("4.39.5 001"));
    QCOMPARE(settings.companyName, QStringLiteral("Tovra, LLC"));
    QCOMPARE(settings.appName, QStringLiteral("TovraLumo"));
    QCOMPARE(settings.appVersion, QStringLiteral("v4.39.5 build 1"));
    QCOMPARE(settings.feedUrl, feedAddress().toUtf8());
    QVERIFY(settings.automatic);
    // In seconds: two hours between automatic checks.
    QCOMPARE(settings.intervalSeconds, 7200);
    QVERIFY(settings.running);
    const UpdaterCallbacks callbacks = updaterRegisteredCallbacks();
    QVERIFY(callbacks.didNotFindUpdate && callbacks.didFindUpdate && callbacks.updateCancelled
        && callbacks.canShutdown && callbacks.shutdownRequest && callbacks.error);
    // Automatic checks wait for their first turn: nothing was fetched at start.
    QCOMPARE(m_server->requests().size(), 0);
}

void tst_TovraWinSparkle::checkEventsReachSignals_data()
{
    QTest::addColumn<QString>("feedVersion");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("signedByUs");
    QTest::addColumn<bool>("dismiss");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("shown");
    // The program is 4.39.5 001, so 4.40.0 001 is newer. Taking the offer emits nothing beyond
    // "found"; dismissing it adds "cancelled".
    QTest::newRow("newer, taken") << "4.40.0 001"
                                  << "https://www.tovra.invalid/downloads" << true << false
                                  << QStringList { "found" } << "found";
    QTest::newRow("newer, dismissed") << "4.40.0 001"
                                      << "https://www.tovra.invalid/downloads" << true << true
                                      << QStringList { "found", "cancelled" } << "found";
    QTest::newRow("same") << "4.39.5 001"
                          << "https://www.tovra.invalid/downloads" << true << false
                          << QStringList { "not found" } << "not found: TovraLumo v4.39.5 build 1";
    QTest::newRow("older") << "4.39.4 001"
                           << "https://www.tovra.invalid/downloads" << true << false
                           << QStringList { "not found" } << "not found: TovraLumo v4.39.5 build 1";
    // Version and link match the accepted offer above; only the signing key differs, so the error
    // comes from the signature.
    QTest::newRow("bad signature") << "4.40.0 001"
                                   << "https://www.tovra.invalid/downloads" << false << false
                                   << QStringList { "error" } << "error: TovraLumo";
    QTest::newRow("http link") << "4.40.0 001"
                               << "http://www.tovra.invalid/downloads" << true << false
                               << QStringList { "error" } << "error: TovraLumo";
}

void tst_TovraWinSparkle::checkEventsReachSignals()
{
    QFETCH(QString, feedVersion);
    QFETCH(QString, link);
    QFETCH(bool, signedByUs);
    QFETCH(bool, dismiss);
    QFETCH(QStringList, expected);
    QFETCH(QString, shown);

    const QByteArray feed = feedText({ { feedVersion, link } });
    m_server->setReply("/lumo/feed.xml", { 200, feed });
    // The signature covers the exact bytes served as the feed. The temporary key is a foreign
    // signer, whose signature does not match the environment's public key.
    m_server->setReply(
        "/lumo/feed.xml.sig", { 200, signedByUs ? m_key.sign(feed) : Ed25519TestKey().sign(feed) });
    m_presenter.answer = dismiss ? RecordingUpdatePresenter::Answer::Dismiss
                                 : RecordingUpdatePresenter::Answer::OpenPage;

    TovraWinSparkle updater(feedAddress());
    QStringList seen;
    // Appends a name as its signal is emitted, so seen keeps the order too. The name is captured
    // as a bare pointer, which works because string literals are passed.
    const auto record = [&seen, &updater](void (TovraWinSparkle::*signal)(), const char *name) {
        QObject::connect(&updater, signal, &updater, [&seen, name] { seen.append(name); });
    };
    record(&TovraWinSparkle::signalUpdateFound, "found");
    record(&TovraWinSparkle::signalUpdateNotFound, "not found");
    record(&TovraWinSparkle::signalUpdateCancelled, "cancelled");
    record(&TovraWinSparkle::signalError, "error");
    // No row expects this one; it is recorded so that a shutdown request among the other signals
    // makes the lists differ.
    record(&TovraWinSparkle::signalShutdownRequest, "shutdown");

    updater.checkForUpdates(false); // the argument changes nothing
    // Processes events until the lists match. For a dismissed offer seen passes through { found }
    // before it becomes { found, cancelled }.
    QTRY_COMPARE(seen, expected);
    QCOMPARE(m_presenter.shown, QStringList { shown });
    // The other rows expect no offer, and first() must not be called on an empty list.
    if (expected.first() == QLatin1String("found"))
        QCOMPARE(m_presenter.offers.first().downloadPage, QUrl(link));
}

void tst_TovraWinSparkle::canShutdownAndShutdownRequest()
{
    TovraWinSparkle updater(feedAddress());
    const UpdaterCallbacks callbacks = updaterRegisteredCallbacks();
    QCOMPARE(callbacks.canShutdown(), 1);

    // The program connects the request to its quit; here a receiver stands in for it.
    QObject receiver;
    int quits = 0;
    QObject::connect(
        &updater, &TovraWinSparkle::signalShutdownRequest, &receiver, [&quits] { ++quits; });
    QSignalSpy others(&updater, &TovraWinSparkle::signalUpdateFound);
    // Sender and receiver live in the same thread, so the lambda has run by the time this call
    // returns and no event loop is needed.
    callbacks.shutdownRequest();
    QCOMPARE(quits, 1);
    QCOMPARE(others.count(), 0);
}

void tst_TovraWinSparkle::emptyFeedAddressMakesNoUpdater()
{
    QCOMPARE(createUpdater(QString()), nullptr);
    QVERIFY(!updaterSettings().running);

    std::unique_ptr<TovraWinSparkle> updater(createUpdater(feedAddress()));
    QVERIFY(updater);
    QVERIFY(updaterSettings().running);
    // Deleted here and not left to the next reset(): its argument is evaluated first, so the
    // second updater would be built while the first still existed.
    updater.reset();

    // The built-in address (a build option) gives an updater exactly when the build sets one.
    const QString builtIn = QString::fromUtf8(kUpdateFeedUrl);
    updater.reset(createUpdater(builtIn));
    QCOMPARE(updater == nullptr, builtIn.isEmpty());
}

void tst_TovraWinSparkle::destructionStopsTheChecker()
{
    const QByteArray feed = feedText({ { "4.40.0 001", "https://www.tovra.invalid/downloads" } });
    m_server->setReply("/lumo/feed.xml", { 200, feed, 300 });
    m_server->setReply("/lumo/feed.xml.sig", { 200, m_key.sign(feed) });
    auto updater = std::make_unique<TovraWinSparkle>(feedAddress());
    updater->checkForUpdates(true);
    // Two requests mean that the feed and its signature have both been asked for; the updater is
    // then deleted without waiting for a result.
    QTRY_COMPARE(m_server->requests().size(), 2);
    updater.reset();
    QVERIFY(!updaterSettings().running);
    // The callbacks go with the updater; one left registered could be called after its object is
    // gone.
    QVERIFY(!updaterRegisteredCallbacks().didFindUpdate);
    QVERIFY(m_presenter.closed > 0);
    // A check without an updater does nothing.
    win_sparkle_check_update_with_ui();
    QCOMPARE(m_presenter.shown, QStringList());
    QCOMPARE(m_server->requests().size(), 2);
}

void tst_TovraWinSparkle::quittingStopsTheChecker()
{
    auto updater = std::make_unique<TovraWinSparkle>(feedAddress());
    QVERIFY(updaterSettings().running);
    // quit() has no effect before exec() is running, so a zero timer defers it until the loop
    // turns.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    // The updater object still exists here, so the stop came from the application quitting and not
    // from the destructor.
    QVERIFY(!updaterSettings().running);
    QVERIFY(!updaterRegisteredCallbacks().shutdownRequest);
    updater.reset(); // a second clean-up is harmless
    QVERIFY(!updaterSettings().running);
}

QTEST_GUILESS_MAIN(tst_TovraWinSparkle)
#include "tst_TovraWinSparkle.moc"
