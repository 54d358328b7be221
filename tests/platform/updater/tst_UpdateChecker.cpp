/*
 * Runs real checks against a loopback HTTPS server and compares three records: the checker's
 * events in m_events, what the presenter was asked to show, and the requests the server received.
 * Each test sets the server's replies, builds a checker from config() or a changed copy of it,
 * starts a check and waits for the events while the event loop runs. init() gives every test and
 * data row a new server and empty records, so it has to run before config() can name the server's
 * address. The key and the certificate are made once and shared by all tests.
 */
#include "platform/updater/RecordingUpdatePresenter.h"
#include "platform/updater/UpdateChecker.h"
#include "platform/updater/UpdateFeed.h"
#include "platform/updater/UpdateFeedFixture.h"
#include "support/LoopbackHttpServer.h"

#include <QTest>

#include <memory>

// The checker against a loopback HTTPS feed: what it trusts, what it offers, what it reports.
class tst_UpdateChecker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void interactiveOutcomes_data();
    void interactiveOutcomes();
    void oversizeIsRefused_data();
    void oversizeIsRefused();
    void untrustedServerIsAnError();
    void unusableSettingsFetchNothing_data();
    void unusableSettingsFetchNothing();
    void dismissedOfferIsCancelled();
    void checkUnderWayBecomesInteractive();
    void automaticChecksRepeatAndStayQuiet();
    void receiverMayEndTheChecker_data();
    void receiverMayEndTheChecker();

private:
    std::unique_ptr<UpdateChecker> makeChecker(UpdateChecker::Config config = {});
    UpdateChecker::Config config() const;
    void serve(const QByteArray &feed, const QByteArray &signature);
    int feedRequests() const;

    TestCertificate m_certificate;
    Ed25519TestKey m_key;
    std::unique_ptr<LoopbackHttpServer> m_server;
    RecordingUpdatePresenter m_presenter;
    // Names of the events in the order they arrived, written by the callbacks that makeChecker()
    // installs.
    QStringList m_events;
};

void tst_UpdateChecker::initTestCase()
{
    // One certificate serves all the servers; config() passes it to the checker as an anchor,
    // without which the connection is refused.
    m_certificate = makeTestCertificate(QStringLiteral("localhost"), true);
    QVERIFY(m_certificate.isValid());
    QVERIFY(m_key.isValid());
}

void tst_UpdateChecker::init()
{
    // A new server drops the replies and the request log of the previous row, which the request
    // counts below depend on.
    m_server = std::make_unique<LoopbackHttpServer>(m_certificate);
    QVERIFY(m_server->start());
    // Also puts the answer back to OpenPage after a test that changed it.
    m_presenter = RecordingUpdatePresenter();
    m_events.clear();
}

UpdateChecker::Config tst_UpdateChecker::config() const
{
    UpdateChecker::Config config;
    config.feedUrl = QUrl(m_server->baseUrl() + QStringLiteral("/tovralumo/feed.xml"));
    // The checker takes the raw key bytes, not the base64 text.
    UpdateFeed::decodePublicKey(m_key.publicKeyBase64(), &config.publicKey);
    config.appName = QStringLiteral("TovraLumo");
    config.appVersion = QStringLiteral("v4.39.5 build 1");
    // The numeric form is what feed versions are compared with; appVersion above is the text shown
    // to the user.
    config.appBuildVersion = QStringLiteral("4.39.5 001");
    config.caCertificates = { m_certificate.certificate };
    return config;
}

std::unique_ptr<UpdateChecker> tst_UpdateChecker::makeChecker(UpdateChecker::Config config)
{
    // An empty feed address stands for "no config given" and replaces the whole config. A test
    // that changes a single setting must therefore start from config(), or its change is lost
    // here.
    if (config.feedUrl.isEmpty())
        config = this->config();
    UpdateChecker::Events events;
    events.notFound = [this] { m_events.append(QStringLiteral("not found")); };
    events.found = [this] { m_events.append(QStringLiteral("found")); };
    events.cancelled = [this] { m_events.append(QStringLiteral("cancelled")); };
    events.error = [this] { m_events.append(QStringLiteral("error")); };
    return std::make_unique<UpdateChecker>(config, &m_presenter, events);
}

void tst_UpdateChecker::serve(const QByteArray &feed, const QByteArray &signature)
{
    m_server->setReply("/tovralumo/feed.xml", { 200, feed });
    // Tests for null, not for empty: QByteArray("") is empty but not null, so it is served as a
    // 200 reply with no content, while QByteArray() sets no reply.
    if (!signature.isNull())
        m_server->setReply("/tovralumo/feed.xml.sig", { 200, signature });
}

int tst_UpdateChecker::feedRequests() const
{
    int count = 0;
    for (const LoopbackHttpServer::Request &request : m_server->requests())
        count += request.path == "/tovralumo/feed.xml" ? 1 : 0;
    return count;
}

void tst_UpdateChecker::interactiveOutcomes_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<QString>("signing"); // "good", "none", "other key", "flipped"
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("offeredPage");

    // The installed version comes first and the newer one second, so taking simply the first item
    // would not yield the expected page.
    const QByteArray newer = feedText({ { "4.39.5 001", "https://www.tovra.invalid/old" },
        { "4.40.0 001", "https://www.tovra.invalid/downloads", "v4.40.0 build 1" } });
    QTest::newRow("newer") << newer << "good"
                           << "found"
                           << "https://www.tovra.invalid/downloads";
    // Only the build number differs: 4, 39, 5, 2 against the installed 4, 39, 5, 1.
    QTest::newRow("newer build") << feedText({ { "4.39.5 002", "https://a.invalid/b2" } }) << "good"
                                 << "found"
                                 << "https://a.invalid/b2";
    QTest::newRow("same") << feedText({ { "4.39.5 001", "https://a.invalid/d" } }) << "good"
                          << "not found"
                          << "";
    // The third number decides, 4 against 5, before the large build number 999 is looked at.
    QTest::newRow("older") << feedText({ { "4.39.4 999", "https://a.invalid/d" } }) << "good"
                           << "not found"
                           << "";
    // A feed without items is valid when signed and means nothing newer, not an error.
    QTest::newRow("no items") << feedText({}) << "good"
                              << "not found"
                              << "";
    QTest::newRow("unsigned") << newer << "none"
                              << "error"
                              << "";
    QTest::newRow("signed by another key") << newer << "other key"
                                           << "error"
                                           << "";
    QTest::newRow("bad signature") << newer << "flipped"
                                   << "error"
                                   << "";
    QTest::newRow("empty signature") << newer << "empty"
                                     << "error"
                                     << "";
    // This row and the next are correctly signed, so the error has to come from the content and
    // not from the signature.
    QTest::newRow("http download page")
        << feedText({ { "4.40.0 001", "http://www.tovra.invalid/downloads" } }) << "good"
        << "error"
        << "";
    QTest::newRow("malformed") << QByteArray("<rss><channel><item>") << "good"
                               << "error"
                               << "";
    QTest::newRow("feed missing") << QByteArray() << "missing feed"
                                  << "error"
                                  << "";
}

void tst_UpdateChecker::interactiveOutcomes()
{
    QFETCH(QByteArray, feed);
    QFETCH(QString, signing);
    QFETCH(QString, event);
    QFETCH(QString, offeredPage);

    // The good signature is the starting point; the branches below drop, replace or damage it as
    // the row asks.
    QByteArray signature = m_key.sign(feed);
    if (signing == QLatin1String("none") || signing == QLatin1String("missing feed"))
        signature = QByteArray();
    if (signing == QLatin1String("other key"))
        signature = Ed25519TestKey().sign(feed);
    if (signing == QLatin1String("flipped")) {
        QByteArray raw = QByteArray::fromBase64(signature);
        // Flips one bit of the decoded bytes and encodes them again, so the text is still valid
        // base64 of the right length and only the verification can fail.
        raw[10] = char(raw.at(10) ^ 0x40);
        signature = raw.toBase64();
    }
    if (signing == QLatin1String("empty"))
        signature = QByteArray("");
    // For the missing feed the signature is served nevertheless, and it is valid for zero bytes.
    // If the failed download were taken for an empty feed, the signature would match, so the error
    // must not depend on the signature check.
    if (signing != QLatin1String("missing feed"))
        serve(feed, signature); // a null signature: its path answers 404
    else
        m_server->setReply("/tovralumo/feed.xml.sig", { 200, m_key.sign(QByteArray()) });

    auto checker = makeChecker();
    checker->check(true);
    // Waits for the first event; the comparisons that follow then also require that exactly one
    // message was shown for it.
    QTRY_COMPARE(m_events.size(), 1);
    QCOMPARE(m_events.first(), event);
    QCOMPARE(m_presenter.shown.size(), 1);
    if (event == QLatin1String("found")) {
        // The presenter answers with OpenPage here, which is why "found" is not followed by
        // "cancelled".
        QCOMPARE(m_presenter.offers.size(), 1);
        QCOMPARE(m_presenter.offers.first().downloadPage, QUrl(offeredPage));
        QCOMPARE(m_presenter.offers.first().appName, QStringLiteral("TovraLumo"));
    } else {
        QVERIFY(m_presenter.offers.isEmpty());
        QCOMPARE(m_presenter.shown.first(),
            event == QLatin1String("error")
                ? QStringLiteral("error: TovraLumo")
                : QStringLiteral("not found: TovraLumo v4.39.5 build 1"));
    }
    // Nothing is downloaded beyond the feed and its signature.
    QCOMPARE(m_server->requests().size(), 2);
    for (const LoopbackHttpServer::Request &request : m_server->requests())
        QCOMPARE(request.method, QByteArray("GET"));
}

void tst_UpdateChecker::oversizeIsRefused_data()
{
    QTest::addColumn<bool>("bigFeed");
    QTest::newRow("feed past 256 KiB") << true;
    QTest::newRow("signature past 1 KiB") << false;
}

void tst_UpdateChecker::oversizeIsRefused()
{
    QFETCH(bool, bigFeed);
    QByteArray feed = feedText({ { "4.40.0 001", "https://www.tovra.invalid/downloads" } });
    // The description alone is as long as the limit, so with the markup around it the feed is
    // certain to exceed it.
    if (bigFeed) // still well-formed and correctly signed: only its size is wrong
        feed.replace("<channel>",
            "<channel><description>" + QByteArray(UpdateFeed::kMaxFeedBytes, 'x')
                + "</description>");
    QByteArray signature = m_key.sign(feed);
    // A signature of 64 bytes takes 88 base64 characters; the added blanks are as many as the
    // limit allows in total, so the text ends up 88 bytes too long.
    if (!bigFeed)
        signature += QByteArray(UpdateFeed::kMaxSignatureBytes, ' ');
    // Shows beforehand that feed and signature belong together even with the padding. Without
    // this, the error below could come from a bad signature and would prove nothing about the size
    // limits.
    QVERIFY(UpdateFeed::verifySignature(feed, signature, [this] {
        QByteArray raw;
        UpdateFeed::decodePublicKey(m_key.publicKeyBase64(), &raw);
        return raw;
    }()));
    serve(feed, signature);
    auto checker = makeChecker();
    checker->check(true);
    QTRY_COMPARE(m_events, QStringList { QStringLiteral("error") });
    QVERIFY(m_presenter.offers.isEmpty());
}

void tst_UpdateChecker::untrustedServerIsAnError()
{
    const QByteArray feed = feedText({ { "4.40.0 001", "https://www.tovra.invalid/downloads" } });
    serve(feed, m_key.sign(feed));
    // The feed address stays set in this copy, so makeChecker() keeps the emptied certificate list
    // instead of putting the default config in its place.
    UpdateChecker::Config settings = config();
    // The system's anchors: the loopback certificate is nobody's.
    settings.caCertificates.clear();
    auto checker = makeChecker(settings);
    checker->check(true);
    QTRY_COMPARE(m_events, QStringList { QStringLiteral("error") });
    QVERIFY(m_presenter.offers.isEmpty());
    // The TLS handshake fails before any HTTP request is sent, so the server has nothing to log
    // although the checker did connect.
    QCOMPARE(m_server->requests().size(), 0);
}

void tst_UpdateChecker::unusableSettingsFetchNothing_data()
{
    QTest::addColumn<QString>("feedUrl");
    QTest::addColumn<QByteArray>("publicKey");
    QTest::addColumn<QString>("buildVersion");
    // Has the 32 bytes of a raw Ed25519 key. Each row spoils one setting and leaves the others
    // usable, so a failure points to that setting.
    const QByteArray key(32, 'k');
    QTest::newRow("http feed") << "http://127.0.0.1:1/feed.xml" << key << "4.39.5 001";
    QTest::newRow("no host") << "https:///feed.xml" << key << "4.39.5 001";
    QTest::newRow("not an address") << "feed.xml" << key << "4.39.5 001";
    QTest::newRow("no key") << "https://127.0.0.1:1/feed.xml" << QByteArray() << "4.39.5 001";
    QTest::newRow("short key") << "https://127.0.0.1:1/feed.xml" << QByteArray(31, 'k')
                               << "4.39.5 001";
    QTest::newRow("no build version") << "https://127.0.0.1:1/feed.xml" << key << "";
    // The display form starts with a letter and has words in it, so it does not parse as a version
    // and there would be nothing to compare the feed with.
    QTest::newRow("human build version")
        << "https://127.0.0.1:1/feed.xml" << key << "v4.39.5 build 1";
}

void tst_UpdateChecker::unusableSettingsFetchNothing()
{
    QFETCH(QString, feedUrl);
    QFETCH(QByteArray, publicKey);
    QFETCH(QString, buildVersion);
    UpdateChecker::Config settings = config();
    settings.feedUrl = QUrl(feedUrl);
    settings.publicKey = publicKey;
    settings.appBuildVersion = buildVersion;
    auto checker = makeChecker(settings);
    checker->check(true);
    // A plain comparison without waiting: the error must be reported before check() returns, as no
    // request is started.
    QCOMPARE(m_events, QStringList { QStringLiteral("error") });
    QCOMPARE(m_presenter.shown, QStringList { QStringLiteral("error: TovraLumo") });
    QCOMPARE(m_server->requests().size(), 0);
}

void tst_UpdateChecker::dismissedOfferIsCancelled()
{
    const QByteArray feed = feedText({ { "4.40.0 001", "https://www.tovra.invalid/downloads" } });
    serve(feed, m_key.sign(feed));
    auto checker = makeChecker();

    // An accepted offer ends with "found" alone, while a dismissed one adds "cancelled" after it.
    m_presenter.answer = RecordingUpdatePresenter::Answer::OpenPage;
    checker->check(true);
    QTRY_COMPARE(m_events, QStringList { QStringLiteral("found") });

    m_events.clear();
    m_presenter.answer = RecordingUpdatePresenter::Answer::Dismiss;
    // The same checker finds the same version again. An interactive check offers it once more,
    // unlike the repeated automatic checks, hence the two offers at the end.
    checker->check(true);
    QTRY_COMPARE(m_events, (QStringList { QStringLiteral("found"), QStringLiteral("cancelled") }));
    QCOMPARE(m_presenter.offers.size(), 2);
}

void tst_UpdateChecker::checkUnderWayBecomesInteractive()
{
    const QByteArray feed = feedText({ { "4.39.5 001", "https://a.invalid/d" } });
    m_server->setReply("/tovralumo/feed.xml", { 200, feed, 200 });
    m_server->setReply("/tovralumo/feed.xml.sig", { 200, m_key.sign(feed) });
    auto checker = makeChecker();
    checker->check(false);
    // Arrives while the quiet check is still running and joins it instead of starting another. The
    // one result is then reported as an interactive one: a single event, a message shown, and the
    // feed fetched once.
    checker->check(true);
    QTRY_COMPARE(m_events, QStringList { QStringLiteral("not found") });
    QCOMPARE(m_presenter.shown.size(), 1);
    QCOMPARE(feedRequests(), 1);
}

void tst_UpdateChecker::automaticChecksRepeatAndStayQuiet()
{
    // Newer twice, then an error, then nothing newer: only the first offer is shown. The n-th
    // feed and the n-th signature belong to the n-th check, as checks do not overlap.
    int feeds = 0;
    // Feed and signature are counted apart, so each reply depends only on its own count and not on
    // which of the two requests comes first.
    int signatures = 0;
    const QByteArray newer = feedText({ { "4.40.0 001", "https://www.tovra.invalid/downloads" } });
    const QByteArray same = feedText({ { "4.39.5 001", "https://www.tovra.invalid/downloads" } });
    m_server->setHandler("/tovralumo/feed.xml", [&](const LoopbackHttpServer::Request &) {
        ++feeds;
        // Feeds 1 and 2 are newer, and from the third on they match the installed version.
        return LoopbackHttpServer::Reply { 200, feeds <= 2 ? newer : same };
    });
    m_server->setHandler("/tovralumo/feed.xml.sig", [&](const LoopbackHttpServer::Request &) {
        ++signatures;
        // The third check fails for lack of a signature, and the fourth gets the same feed with a
        // good one. The order is thus found, found, error, not found, which also shows that an
        // error does not stop the repetition.
        if (signatures == 3)
            return LoopbackHttpServer::Reply { 404, QByteArray() };
        return LoopbackHttpServer::Reply { 200, m_key.sign(signatures <= 2 ? newer : same) };
    });
    UpdateChecker::Config settings = config();
    settings.automatic = true;
    // Short times let four checks finish well within the default five seconds that QTRY waits.
    settings.interval = std::chrono::milliseconds(50);
    settings.firstCheckDelay = std::chrono::milliseconds(0);
    auto checker = makeChecker(settings);
    checker->start();
    // At least four, since another check may finish between two looks at the list; the comparison
    // below takes only the first four for the same reason.
    QTRY_VERIFY(m_events.size() >= 4);
    // Ends the repetition before the records are compared, so no later check can reach the
    // handlers, which refer to local variables of this function.
    checker.reset();
    QCOMPARE(m_events.mid(0, 4),
        (QStringList { QStringLiteral("found"), QStringLiteral("found"), QStringLiteral("error"),
            QStringLiteral("not found") }));
    // The same newer version is offered once; errors and "nothing newer" are not shown at all.
    QCOMPARE(m_presenter.shown, QStringList { QStringLiteral("found") });
}

void tst_UpdateChecker::receiverMayEndTheChecker_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("signedByUs");
    // One row for each way a check can end, as each calls a different event and could use the
    // checker afterwards.
    QTest::newRow("found") << "4.40.0 001" << true;
    QTest::newRow("not found") << "4.39.5 001" << true;
    QTest::newRow("error") << "4.40.0 001" << false;
}

void tst_UpdateChecker::receiverMayEndTheChecker()
{
    QFETCH(QString, version);
    QFETCH(bool, signedByUs);
    const QByteArray feed = feedText({ { version, "https://www.tovra.invalid/downloads" } });
    // A key made on the spot gives a well-formed signature that does not match the configured key,
    // which leads to the error event.
    serve(feed, signedByUs ? m_key.sign(feed) : Ed25519TestKey().sign(feed));
    // Declared empty first, because the callback has to refer to it before the checker exists.
    std::unique_ptr<UpdateChecker> checker;
    int ended = 0;
    // Destroys the checker from within its own event, so the checker must not touch its members
    // once an event has returned without finding out whether it still exists.
    const auto end = [&checker, &ended] {
        checker.reset();
        ++ended;
    };
    // Built directly rather than with makeChecker(), whose events only record; here all four
    // events end the checker, whichever comes.
    checker = std::make_unique<UpdateChecker>(
        config(), &m_presenter, UpdateChecker::Events { end, end, end, end });
    checker->check(true);
    // The count must be exactly one: after ending the checker no further event may follow. The
    // event therefore comes before the presenter is called, as the empty list below confirms.
    QTRY_COMPARE(ended, 1);
    QVERIFY(!checker);
    // Ended before its turn to show anything.
    QVERIFY(m_presenter.shown.isEmpty());
}

// The recording presenter opens no windows, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(tst_UpdateChecker)
#include "tst_UpdateChecker.moc"
