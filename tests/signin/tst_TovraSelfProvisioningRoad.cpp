// Self-registration in a company network against the loopback deployment: server replies and the
// pages they lead to, the e-mail confirmation poll, the hand-over to the controller, the identity
// video (compressed by ffmpeg and uploaded) and the network invitation after the first sign-in.

#include "SelfProvisioningTestSupport.h"
#include "core/api/ApiTestSupport.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraServerReach.h"
#include "core/api/TovraTaskService.h"
#include "core/runtime/TovraEndpoints.h"
#include "signin/UserSelfProvisioningHelper.h"
#include "support/world/World.h"

#include <QBuffer>
#include <QJsonArray>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Runs the helper through whole registrations against a loopback server. A test queues scripted
// replies or lets the server answer by its own rules, calls the helper as the screens would, and
// waits in settle() until the posted requests and their follow-ups are handled. It then compares
// the helper's page and step, the steps the server saw, and the calls recorded in m_controllers.
// The fixture is set up once and opened and closed around each test, so init() notes how many
// steps the server has already seen. Requests end on a worker thread, which is why m_finished is
// atomic.
const QString kEmail = QStringLiteral("dana@acme-works.com");
// initTestCase() makes this code known to the server. Tests that script the replies send
// "SCRIPTED" instead, because the queued reply decides and not the code.
const QString kInviteCode = QStringLiteral("ACME-7731");
using Replies = QList<QJsonObject>;

// Builds one scripted answer: api is the result code, 0 for success, and fields holds the rest.
// reply(9) gives {"api": 9, "fields": {}}.
QJsonObject reply(int api, const QJsonObject &fields = {})
{
    return { { QStringLiteral("api"), api }, { QStringLiteral("fields"), fields } };
}

// Empty when the program is not on the path; the video tests skip themselves then.
QString ffmpeg()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

// A tiny test-pattern clip, 320 x 240, one second.
bool makeClip(const QString &path)
{
    QProcess process;
    // The arguments go to ffmpeg as a list, without a shell, so a path with blanks needs no
    // quoting. -y overwrites an old clip; otherwise ffmpeg would refuse to replace it.
    process.start(ffmpeg(),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=320x240:rate=10"), QStringLiteral("-t"),
            QStringLiteral("1"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
            QStringLiteral("-y"), path });
    // The order matters: the exit code means something only after the process has finished. A
    // program that could not start or runs longer than 60 s gives false.
    return process.waitForFinished(60000) && process.exitCode() == 0 && QFile::exists(path);
}

// "codec,width,height" of the first video stream.
QString probe(const QString &path)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
            QStringLiteral("v:0"), QStringLiteral("-show_entries"),
            QStringLiteral("stream=codec_name,width,height"), QStringLiteral("-of"),
            QStringLiteral("csv=p=0"), path });
    // The result of the wait is not looked at. A run that fails prints no stream line, and the
    // caller's comparison then fails.
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A file that cannot be opened reads as empty, the same as an empty file. Callers that compare
// contents must first check that they got something.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A 4 x 4 red picture as a data URI, the form in which a network record carries its logo. The size
// is checked again once the helper has decoded it.
QString pngData()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

} // namespace

// Qt Test calls the private slots in the order they are declared, with init() and cleanup() around
// each one and around each data row.
class tst_TovraSelfProvisioningRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void repliesLeadToPages_data();
    void repliesLeadToPages();
    void emailPollStopsAfterFailure();
    void unreachableServerOffersTheAddressPageAgain_data();
    void unreachableServerOffersTheAddressPageAgain();
    void onPremRegistration_data();
    void onPremRegistration();
    void forgottenPasswordReRegisters();
    void identityVideo_data();
    void identityVideo();
    void selfProvisionedAccountGoesThroughEveryStep();
    void decliningTheNetworkStoresNothing();
    void refusedJoinStoresNothing();

private:
    std::unique_ptr<UserSelfProvisioningHelper> makeHelper();
    // Waits until every posted request completed and the helper handled it.
    bool settle();
    tovratest::TovraSelfProvisioningTestServer &server()
    {
        return m_fixture.deployment->selfProvisioning();
    }
    // The steps of the current test alone: with five steps seen before it and seven now, mid(5)
    // returns the last two.
    QList<int> newSteps() const { return server().stepsSeen().mid(m_stepsBefore); }
    tovratest::TovraSelfProvisioningTestServer &server() const
    {
        return m_fixture.deployment->selfProvisioning();
    }

    // Holds the loopback deployment, the signed-in session and the task service. server() reaches
    // through it, so it can be used only after setUpSignedIn().
    tovratest::World m_fixture;
    RecordingControllers m_controllers;
    // Place for compressed videos that must outlive the helper's tidying of the verify folder.
    QTemporaryDir m_work;
    int m_posted = 0;
    bool m_refusePosts = false; // the poster posts nothing, as with no task service
    // Raised on the worker thread and read by settle() on the test's thread.
    std::atomic<int> m_finished { 0 };
    int m_stepsBefore = 0;
};

void tst_TovraSelfProvisioningRoad::initTestCase()
{
    QVERIFY(m_work.isValid());
    QVERIFY(m_fixture.setUpSignedIn({}));
    QVERIFY(runtimeVerifyDir().mkpath(QStringLiteral(".")));
    server().addInviteCode(kInviteCode);
    // An account that already exists, for the forgotten-password test.
    server().addAccount(QStringLiteral("taken@acme-works.com"));
}

void tst_TovraSelfProvisioningRoad::init()
{
    QVERIFY(m_fixture.open());
    // The application gets the public key of this very deployment, read after open(), so both
    // sides work with the same key pair.
    const QByteArray pem = m_fixture.deployment->signIns().registrationPublicKeyPem();
    QVERIFY(setServerKeys({ QString::fromLatin1(pem) }));
    m_controllers = RecordingControllers();
    // Must follow the reset above, which would wipe it, and open(), which provides the session.
    m_controllers.account = m_fixture.session->account();
    m_controllers.rawVideo = runtimeVerifyDir().absoluteFilePath("video_uncompressed.mp4");
    m_controllers.compressedVideo = runtimeVerifyDir().absoluteFilePath("video_compressed.mp4");
    // Both counters go back together, because settle() takes their equality to mean that nothing
    // is under way.
    m_posted = m_finished = 0;
    m_refusePosts = false;
    m_stepsBefore = server().stepsSeen().size();
}

void tst_TovraSelfProvisioningRoad::cleanup()
{
    // A test that stopped early can leave replies behind, and they would answer the requests of
    // the next test. Each step() call uses up one of them; its answer does not matter.
    while (server().queuedReplies() > 0)
        server().step({ { "provision", QJsonObject { { "step", 99 } } } }, {});
    m_fixture.close();
}

std::unique_ptr<UserSelfProvisioningHelper> tst_TovraSelfProvisioningRoad::makeHelper()
{
    // Requests go to the real task service here, with two counters around them for settle().
    return std::make_unique<UserSelfProvisioningHelper>(
        &m_controllers, nullptr, [this](TovraRequestContext *context) {
            // Counted on the worker, before the helper hears of the end.
            connect(
                context, &TovraRequestContext::requestFinished, context, [this] { ++m_finished; },
                Qt::DirectConnection);
            // Returns before counting, so that settle() does not wait for a request that was never
            // posted.
            if (m_refusePosts)
                return false;
            // Counted before the post: the worker may finish the request before postRequest()
            // returns, and m_finished must not run ahead of m_posted.
            ++m_posted;
            return m_fixture.service->postRequest(context, false, 0);
        });
}

// A handled reply can make the helper post the next request, for example the e-mail check after
// step 1. One round waits for equal counts, lets the worker and the queued events finish, and
// compares again. Returns false when a round waits longer than 30 s or 50 rounds do not come to
// rest.
bool tst_TovraSelfProvisioningRoad::settle()
{
    for (int round = 0; round < 50; ++round) {
        if (!QTest::qWaitFor([this] { return m_finished == m_posted; }, 30000))
            return false;
        // The count rises before the helper hears of the end, so equal counts alone do not prove
        // that the reply was handled.
        flushWorker(*m_fixture.service);
        QCoreApplication::processEvents();
        // Unequal counts mean that a handler has just posted a follow-up, which needs another
        // round.
        if (m_finished == m_posted)
            return true;
    }
    return false;
}

void tst_TovraSelfProvisioningRoad::repliesLeadToPages_data()
{
    QTest::addColumn<Replies>("replies");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("step");
    QTest::addColumn<QList<int>>("steps"); // asked of the server
    QTest::addColumn<QString>("error");
    // Name of the one notification expected besides the page, or empty for none.
    QTest::addColumn<QString>("signal");

    const QJsonObject tx { { "transaction_id", "t-1" } };
    // Builds a successful reply with the transaction and the next step. Entries of extra are
    // inserted last and replace fields of the same name.
    const auto next = [tx](int step, QJsonObject extra = {}) {
        QJsonObject fields = tx;
        fields.insert("next_step", step);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            fields.insert(it.key(), it.value());
        return reply(0, fields);
    };
    QTest::newRow("1 address and code again")
        << Replies { next(1) } << 0 << 1 << QList<int> { 1 } << QString() << QString();
    // The helper asks step 2 by itself as soon as it is told to wait, so two steps are seen after
    // one call. With email at 0 it stays on page 1 and keeps polling.
    QTest::newRow("2 waits for the e-mail confirmation")
        << Replies { next(2), reply(0, { { "email", 0 } }) } << 1 << 2 << QList<int> { 1, 2 }
        << QString() << QString();
    // The confirmation carries its own next step, so the helper goes straight from the check to
    // page 3.
    QTest::newRow("2 confirmed goes on")
        << Replies { next(2), reply(0, { { "email", 1 }, { "next_step", 4 } }) } << 3 << 4
        << QList<int> { 1, 2 } << QString() << QString();
    // The server already knows the number, so page 2 is left out and the helper requests the code
    // itself with step 3.
    QTest::newRow("3 with a phone number sends the code")
        << Replies { next(3, { { "cell", "+15550100" } }), reply(0, { { "next_step", 4 } }) } << 3
        << 4 << QList<int> { 1, 3 } << QString() << QString();
    QTest::newRow("3 without a phone number asks for it")
        << Replies { next(3) } << 2 << 3 << QList<int> { 1 } << QString() << QString();
    QTest::newRow("4 SMS code") << Replies { next(4) } << 3 << 4 << QList<int> { 1 } << QString()
                                << QString();
    // Step 5 needs nothing from the user: the helper sends it at once, and the answer 8 leads to
    // page 4.
    QTest::newRow("5 confirmed by a further step")
        << Replies { next(5), reply(0, { { "next_step", 8 } }) } << 4 << 8 << QList<int> { 1, 5 }
        << QString() << QString();
    // The step remains the one that was refused, and the page does not move.
    QTest::newRow("5 refused") << Replies { next(5), reply(9) } << 0 << 5 << QList<int> { 1, 5 }
                               << UserSelfProvisioningHelper::technicalErrorText() << QString();
    QTest::newRow("8 video permission")
        << Replies { next(8) } << 4 << 8 << QList<int> { 1 } << QString() << QString();
    // A successful reply without next_step leads to the password page and sets step 24.
    QTest::newRow("no next step is the password")
        << Replies { reply(0, tx) } << 6 << 24 << QList<int> { 1 } << QString() << QString();
    // The number is stored as the step, but it opens no page here and raises no error; 99 below is
    // treated alike.
    QTest::newRow("6 is not for this road")
        << Replies { next(6) } << 0 << 6 << QList<int> { 1 } << QString() << QString();
    QTest::newRow("unknown step") << Replies { next(99) } << 0 << 99 << QList<int> { 1 }
                                  << QString() << QString();
    // Code 29 sets a flag on the address page and shows no message.
    QTest::newRow("e-mail domain refused") << Replies { reply(29) } << 0 << 1 << QList<int> { 1 }
                                           << QString() << QStringLiteral("invalidEmailDomain");
    QTest::newRow("account exists") << Replies { reply(6) } << 0 << 1 << QList<int> { 1 }
                                    << TovraAPICodeStrings::codeText(6, kEmail)
            + QStringLiteral(". Invite code is no longer valid.")
                                    << QStringLiteral("usernameExists");
    // The same code 9 reads differently by step: an invalid invitation here, a technical error at
    // step 5, and wrong credentials in the e-mail check of the next test.
    QTest::newRow("invitation refused") << Replies { reply(9) } << 0 << 1 << QList<int> { 1 }
                                        << UserSelfProvisioningHelper::invalidInviteCodeText()
                                        << QStringLiteral("invalidInviteCode");
}

void tst_TovraSelfProvisioningRoad::repliesLeadToPages()
{
    QFETCH(Replies, replies);
    QFETCH(int, page);
    QFETCH(int, step);
    QFETCH(QList<int>, steps);
    QFETCH(QString, error);
    QFETCH(QString, signal);
    // Queued before the first request, since follow-ups go out without a pause in which the test
    // could add more.
    for (const QJsonObject &r : replies)
        server().queueReply(r);
    auto helper = makeHelper();
    QSignalSpy exists(helper.get(), &UserSelfProvisioningHelper::usernameExists);
    QSignalSpy refused(helper.get(), &UserSelfProvisioningHelper::invalidInviteCode);
    helper->cloudBegin(kEmail, QStringLiteral("SCRIPTED"));
    QVERIFY(settle());
    // Leftover replies would mean that the helper stopped asking too early.
    QCOMPARE(server().queuedReplies(), 0);
    QCOMPARE(newSteps(), steps);
    QCOMPARE(helper->page(), page);
    QCOMPARE(helper->step(), step);
    // An exact list: one message when an error is expected, otherwise none, and no message shown
    // twice.
    QCOMPARE(m_controllers.errors, error.isEmpty() ? QStringList() : QStringList { error });
    QCOMPARE(helper->invalidEmailDomain(), signal == QLatin1String("invalidEmailDomain"));
    QCOMPARE(exists.size(), signal == QLatin1String("usernameExists") ? 1 : 0);
    QCOMPARE(refused.size(), signal == QLatin1String("invalidInviteCode") ? 1 : 0);
    for (const QString &title : qAsConst(m_controllers.titles))
        QVERIFY(title.isEmpty());
    // Only a wait for the e-mail may leave the poll timer running.
    if (step == 2)
        QVERIFY(helper->isPollingEmail());
    QVERIFY(m_controllers.registrations.isEmpty());
}

void tst_TovraSelfProvisioningRoad::emailPollStopsAfterFailure()
{
    server().queueReply(reply(0, { { "transaction_id", "t-2" }, { "next_step", 2 } }));
    // Answers the first check, which the helper sends by itself after being told to wait.
    server().queueReply(reply(0, { { "email", 0 } }));
    auto helper = makeHelper();
    helper->cloudBegin(kEmail, QStringLiteral("SCRIPTED"));
    QVERIFY(settle());
    QVERIFY(helper->isPollingEmail());

    // A later check that is still unconfirmed keeps the one timer going.
    server().queueReply(reply(0, { { "email", 0 } }));
    // Called directly so that the test need not sit through the timer's interval.
    helper->checkEmail();
    QVERIFY(settle());
    QVERIFY(helper->isPollingEmail());
    QVERIFY(m_controllers.errors.isEmpty());

    // A refused check: one message, and no more checks every 5 s.
    server().queueReply(reply(9));
    helper->checkEmail();
    QVERIFY(settle());
    QVERIFY(!helper->isPollingEmail());
    QCOMPARE(m_controllers.errors,
        QStringList { UserSelfProvisioningHelper::incorrectCredentialsText() });
    // The user stays on the waiting page after the failure, and the address does not count as
    // confirmed.
    QCOMPARE(helper->page(), 1);
    QVERIFY(!helper->verifiedEmail());
}

void tst_TovraSelfProvisioningRoad::unreachableServerOffersTheAddressPageAgain_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("company") << QStringLiteral("cloud");
    QTest::newRow("forgotten password") << QStringLiteral("forgot");
}

// Nothing answered, so nothing was sent: the page that asked may send again at once, its texts
// kept, and the invitation code is not called invalid.
void tst_TovraSelfProvisioningRoad::unreachableServerOffersTheAddressPageAgain()
{
    QFETCH(QString, road);
    // The address is a setting shared by the whole process. The guard puts it back even when a
    // failing check returns early, so later tests still reach the deployment.
    const QString saved = configuredApiBaseUrl();
    const auto restore = qScopeGuard([saved] { setConfiguredApiBaseUrl(saved); });
    // Port 1 on the loopback address: nobody listens, the connection is refused.
    setConfiguredApiBaseUrl(QStringLiteral("https://127.0.0.1:1"));
    auto helper = makeHelper();
    // The string form of the signal is resolved at run time, so a helper without it fails the
    // check below instead of breaking the build.
    QSignalSpy notReached(helper.get(), SIGNAL(serverNotReached()));
    QVERIFY2(notReached.isValid(), "the helper has no signal for a server it could not reach");
    QSignalSpy refused(helper.get(), &UserSelfProvisioningHelper::invalidInviteCode);
    if (road == QLatin1String("cloud"))
        helper->cloudBegin(kEmail, kInviteCode);
    else
        helper->forgotPasswordBegin(kEmail);
    // A refused connection also ends the request, so the counters meet here as they do after an
    // answer.
    QVERIFY(settle());
    QCOMPARE(m_controllers.errors, QStringList { serverUnreachableText() });
    QCOMPARE(notReached.size(), 1);
    QCOMPARE(refused.size(), 0);
    QCOMPARE(helper->page(), 0);
    QCOMPARE(helper->email(), kEmail);
}

void tst_TovraSelfProvisioningRoad::onPremRegistration_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("canChangePassword");
    QTest::addColumn<bool>("withSalt");
    QTest::addColumn<int>("page");
    // 0 where the start succeeded, 2 in the row where the registration cannot go on.
    QTest::addColumn<int>("regStatus");
    QTest::addColumn<bool>("registered");
    QTest::newRow("registers with the given password")
        << "onprem-a" << false << true << 0 << 0 << true;
    // The password page comes first, and nothing is handed to the controller until the user has
    // chosen there.
    QTest::newRow("may choose a new password") << "onprem-b" << true << true << 6 << 0 << false;
    // The reply itself is a success; it is the empty salt that ends the registration with status 2
    // and without a hand-over.
    QTest::newRow("no salt fails the registration")
        << "onprem-c" << false << false << 0 << 2 << false;
}

void tst_TovraSelfProvisioningRoad::onPremRegistration()
{
    QFETCH(QString, user);
    QFETCH(bool, canChangePassword);
    QFETCH(bool, withSalt);
    QFETCH(int, page);
    QFETCH(int, regStatus);
    QFETCH(bool, registered);
    server().addRegistrationToken(user, QStringLiteral("tok-42"), canChangePassword);
    if (!withSalt)
        server().queueReply(reply(0, { { "transaction_id", "t-3" }, { "salt", "" } }));
    auto helper = makeHelper();
    // The token is sent with blanks around it. The server knows "tok-42", so the rows that it
    // answers itself succeed only if the helper trims.
    helper->onPremBegin(user, QStringLiteral("given-pass"), QStringLiteral(" tok-42 "));
    QVERIFY(settle());
    // One request is enough on this road: step 0 brings the transaction and the salt together.
    QCOMPARE(newSteps(), QList<int> { 0 });
    QCOMPARE(helper->page(), page);
    QCOMPARE(helper->regStatus(), regStatus);
    QCOMPARE(m_controllers.registrations.size(), registered ? 1 : 0);
    if (registered) {
        const auto &r = m_controllers.registrations.first();
        QCOMPARE(r.kind, QStringLiteral("onprem"));
        QCOMPARE(r.user, user);
        QCOMPARE(r.password, QStringLiteral("given-pass"));
        // Without a choice of a new password, old and new are the same.
        QCOMPARE(r.newPassword, QStringLiteral("given-pass"));
        QVERIFY(!r.salt.isEmpty());
        // The salt must be the one the server keeps for this transaction, passed on unchanged.
        QCOMPARE(server().transaction(r.transactionId)->salt, r.salt);
        QVERIFY(r.newUser);
        QVERIFY(!r.sync);
        QCOMPARE(m_controllers.resets, 1);
    }
}

void tst_TovraSelfProvisioningRoad::forgottenPasswordReRegisters()
{
    const QString email = QStringLiteral("taken@acme-works.com");
    auto helper = makeHelper();
    helper->forgotPasswordBegin(email);
    QVERIFY(settle());
    QCOMPARE(helper->page(), 1);
    QVERIFY(helper->isPollingEmail());
    // Plays the part of the user who follows the link in the mail; the check after it finds the
    // address confirmed.
    server().confirmEmail(email);
    helper->checkEmail();
    QVERIFY(settle());
    QVERIFY(helper->verifiedEmail());
    QVERIFY(!helper->isPollingEmail());
    QCOMPARE(helper->page(), 6);
    // 6 starts the road, the first 7 is the helper's own check while unconfirmed, and the second 7
    // is the check after confirmEmail().
    QCOMPARE(newSteps(), (QList<int> { 6, 7, 7 }));
    helper->registerWithPassword(QStringLiteral("new-pass-1"));
    QCOMPARE(helper->step(), 20);
    QVERIFY(!helper->inRegistrationProcess()); // never in the forgotten-password road
    QCOMPARE(m_controllers.registrations.size(), 1);
    // The account exists already, so the hand-over asks for new keys instead of a new
    // registration.
    QVERIFY(m_controllers.registrations.first().rekey);
    QCOMPARE(m_controllers.registrations.first().transactionId, server().transactionOf(email));
}

void tst_TovraSelfProvisioningRoad::identityVideo_data()
{
    QTest::addColumn<QString>("raw"); // "clip", "garbage" or "missing"
    QTest::addColumn<bool>("onPrem");
    QTest::addColumn<bool>("uploadAccepted");
    // Whether step 8 reaches the server at all. A refused upload is still sent; one that cannot be
    // posted is not.
    QTest::addColumn<bool>("sent");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("failed");
    // "post refused": the upload cannot be posted; "reset": the registration is abandoned while
    // the video is compressed; "back": Back is pressed on the password page then.
    QTest::addColumn<QString>("cut");
    QTest::newRow("compressed and uploaded")
        << "clip" << false << true << true << 6 << false << QString();
    // On a company's own servers the password was given at the start: no password page.
    QTest::newRow("on-prem keeps the recording page")
        << "clip" << true << true << true << 5 << false << QString();
    QTest::newRow("upload refused") << "clip" << false << false << true << 4 << true << QString();
    QTest::newRow("upload cannot be posted")
        << "clip" << false << false << false << 4 << true << "post refused";
    // The file is there, so ffmpeg starts and fails on its contents. In the row below there is no
    // file to start with.
    QTest::newRow("ffmpeg fails") << "garbage" << false << true << false << 4 << true << QString();
    QTest::newRow("raw video never appears")
        << "missing" << false << true << false << 4 << true << QString();
    // Abandoning is no failure: no message appears, nothing is sent, and page -1 is what clear()
    // leaves.
    QTest::newRow("reset while compressing")
        << "clip" << false << false << false << -1 << false << "reset";
    // Back does not stop the run. The upload still goes out, and its success brings page 6 up
    // again.
    QTest::newRow("back while compressing, then uploaded")
        << "clip" << false << true << true << 6 << false << "back";
    QTest::newRow("back while compressing, then ffmpeg fails")
        << "garbage" << false << true << false << 4 << true << "back";
}

void tst_TovraSelfProvisioningRoad::identityVideo()
{
    QFETCH(QString, raw);
    QFETCH(bool, onPrem);
    QFETCH(bool, uploadAccepted);
    QFETCH(bool, sent);
    QFETCH(int, page);
    QFETCH(bool, failed);
    QFETCH(QString, cut);
    if (ffmpeg().isEmpty())
        QSKIP("ffmpeg is not installed");
    // The output outside the verify folder, so that the test can look at it afterwards.
    m_controllers.compressedVideo = m_work.filePath(QStringLiteral("out.mp4"));
    // Files left by an earlier row would spoil this one; the "missing" row in particular would
    // find an old recording.
    QFile::remove(m_controllers.compressedVideo);
    QFile::remove(m_controllers.rawVideo);
    if (raw == QLatin1String("clip")) {
        QVERIFY(makeClip(m_controllers.rawVideo));
    } else if (raw == QLatin1String("garbage")) {
        QFile file(m_controllers.rawVideo);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'z'));
    }
    // Answers the begin on either road and leads straight to page 4. The salt is there for the
    // on-prem rows, which register after the upload.
    server().queueReply(
        reply(0, { { "transaction_id", "t-video" }, { "salt", "5a17" }, { "next_step", 8 } }));
    auto helper = makeHelper();
    if (onPrem)
        helper->onPremBegin(QStringLiteral("victor"), QStringLiteral("given-pass"), "tok");
    else
        helper->cloudBegin(kEmail, QStringLiteral("SCRIPTED"));
    QVERIFY(settle());
    QCOMPARE(helper->page(), 4);
    helper->beginRecording();
    // The transaction is the server's own only in the scripted reply: the upload is answered
    // from the script, or refused as an unknown transaction.
    if (uploadAccepted)
        server().queueReply(reply(0));
    QList<bool> compressingAtHold;
    // Notes, at the moment the helper claims the video, whether an ffmpeg process already hangs
    // below it as a child. The claim has to come first, or a new recording could overwrite the
    // file while it is being read.
    m_controllers.onVideoInUse = [&compressingAtHold, &helper](bool inUse) {
        if (inUse)
            compressingAtHold << !helper->findChildren<QProcess *>().isEmpty();
    };
    // Set only now, because the begin above had to be posted normally.
    m_refusePosts = cut == QLatin1String("post refused");
    helper->uploadVideo();
    // From the upload's start until its answer the recorder keeps the video: no new recording.
    QCOMPARE(m_controllers.videoInUse, QList<bool> { true });
    if (cut == QLatin1String("reset")) {
        // Waits for the ffmpeg child process, so that clear() really falls into the running
        // compression.
        QTRY_VERIFY_WITH_TIMEOUT(!helper->findChildren<QProcess *>().isEmpty(), 60000);
        helper->clear();
        // clear() gives the video back within the call and does not wait for the process to end.
        QCOMPARE(m_controllers.videoInUse, (QList<bool> { true, false }));
    }
    if (cut == QLatin1String("back")) {
        QTRY_VERIFY_WITH_TIMEOUT(!helper->findChildren<QProcess *>().isEmpty(), 60000);
        // The password page is shown while ffmpeg still works, so the user can press Back during
        // the compression.
        QCOMPARE(helper->page(), 6);
        // Kept for a comparison after Back, which normally deletes the recorder's files. The check
        // for emptiness matters because an unreadable file would also give an empty result.
        const QByteArray recording = readAll(m_controllers.rawVideo);
        QVERIFY(!recording.isEmpty());
        helper->goBackOneStep();
        QCOMPARE(helper->page(), 5);
        // The recording being compressed is left as it is.
        QCOMPARE(readAll(m_controllers.rawVideo), recording);
    }
    // Whatever the end, Record is free again once the run is over.
    QTRY_COMPARE_WITH_TIMEOUT(m_controllers.videoInUse, (QList<bool> { true, false }), 60000);
    QVERIFY(settle());
    // Still two entries after everything has settled: the video is not released a second time.
    QCOMPARE(m_controllers.videoInUse, (QList<bool> { true, false }));
    // Taken before the compression could read the recording.
    QCOMPARE(compressingAtHold, QList<bool> { false });
    QCOMPARE(newSteps().contains(8), sent);
    // Sending is not enough; the flag is set only when the server accepted the upload.
    QCOMPARE(helper->videoUploaded(), sent && uploadAccepted);
    QCOMPARE(helper->page(), page);
    QCOMPARE(m_controllers.errors.isEmpty(), !failed);
    // After the upload the on-prem road registers with the password given at the start.
    QCOMPARE(m_controllers.registrations.size(), onPrem && !failed ? 1 : 0);
    if (!m_controllers.errors.isEmpty())
        QCOMPARE(
            m_controllers.errors, QStringList { UserSelfProvisioningHelper::reRecordVideoText() });
    // What Back would have removed goes once the video is no longer in use.
    if (cut == QLatin1String("back"))
        QVERIFY(!QFile::exists(m_controllers.rawVideo));
    if (sent) {
        // The upload is the compressed clip: 160 x 160 H.264, sealed (a little larger).
        QCOMPARE(probe(m_controllers.compressedVideo), QStringLiteral("h264,160,160"));
        QVERIFY(!QFile::exists(m_controllers.rawVideo));
        // The upload is the last request of the run, so its form parts can be read from the end of
        // the log.
        const LoopbackHttpServer::Request last = m_fixture.deployment->requests().constLast();
        QVERIFY(last.path.endsWith("/provisionUser.php"));
        QByteArray blob;
        for (const auto &part : last.parts) {
            if (part.name == "blob")
                blob = part.body;
        }
        QFile out(m_controllers.compressedVideo);
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray video = out.readAll();
        // Sealing adds something, but fewer than 256 bytes.
        QVERIFY(blob.size() > video.size());
        QVERIFY(blob.size() < video.size() + 256);
        // The first 64 bytes of the clip must not appear in the blob, which shows that it was not
        // sent in the clear.
        QVERIFY(!blob.contains(video.left(64)));
    }
}

void tst_TovraSelfProvisioningRoad::selfProvisionedAccountGoesThroughEveryStep()
{
    if (ffmpeg().isEmpty())
        QSKIP("ffmpeg is not installed");
    const QDir verify = runtimeVerifyDir();
    // A base name of 64 characters marks a contact's video, which the tidying after the upload has
    // to leave alone.
    const QString contactVideo = verify.absoluteFilePath(QString(64, QLatin1Char('c')) + ".wmv");
    {
        QFile file(contactVideo);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a contact's cached video");
    }
    tovratest::NetworkRecord network { QStringLiteral("net-acme"), QStringLiteral("Acme Works"), 1,
        pngData(), { QStringLiteral("it@acme-works.com") } };
    m_fixture.deployment->accountSecurity().addNetwork(network);
    // The signed-in account of the fixture stands for the account just registered.
    m_fixture.deployment->accountSecurity().invite(QStringLiteral("alice"), network.id);

    auto helper = makeHelper();
    helper->cloudBegin(kEmail, kInviteCode);
    QVERIFY(settle());
    // Here the server answers by its own rules, so the transaction is a real one and can be looked
    // up by address.
    const QString tx = server().transactionOf(kEmail);
    QVERIFY(!tx.isEmpty());
    QCOMPARE(helper->transactionId(), tx);
    QCOMPARE(helper->page(), 1);
    QVERIFY(helper->isPollingEmail());

    // The user follows the mail's link; the next poll sees it.
    server().confirmEmail(kEmail);
    helper->checkEmail();
    QVERIFY(settle());
    QVERIFY(helper->verifiedEmail());
    // The server has no number for this person yet, so the phone page comes up.
    QCOMPARE(helper->page(), 2);

    helper->setCellphone(QStringLiteral("+15550123"));
    helper->sendPhoneVerification();
    // The page changes before the answer arrives, hence the check ahead of settle().
    QCOMPARE(helper->page(), 3);
    QVERIFY(settle());
    const QString code = server().transaction(tx)->smsCode;
    QVERIFY(!code.isEmpty());
    // Picks a code that is certainly wrong, even if the server happened to draw 111111.
    helper->setVerificationCodeCell(code == QLatin1String("111111") ? "222222" : "111111");
    helper->testEnteredSMSCode();
    QVERIFY(settle());
    QVERIFY(helper->invalidSmsCode());
    QCOMPARE(helper->page(), 3);
    // Read again from the transaction, so the test does not rely on the wrong try having left the
    // code as it was.
    helper->setVerificationCodeCell(server().transaction(tx)->smsCode);
    helper->testEnteredSMSCode();
    QVERIFY(settle());
    QVERIFY(!helper->invalidSmsCode());
    QCOMPARE(helper->page(), 4); // through the confirmation step to the video

    helper->beginRecording();
    QCOMPARE(helper->page(), 5);
    QVERIFY(makeClip(m_controllers.rawVideo));
    helper->uploadVideo();
    // Also ends on an error message, so a failed upload shows up at once in the checks below and
    // not after the full minute.
    QTRY_VERIFY_WITH_TIMEOUT(helper->videoUploaded() || !m_controllers.errors.isEmpty(), 60000);
    QVERIFY(settle());
    QVERIFY(m_controllers.errors.isEmpty());
    QVERIFY(!server().transaction(tx)->video.isEmpty());
    QCOMPARE(helper->page(), 6);
    // Only the recorder's files left the verify folder.
    QVERIFY(!QFile::exists(m_controllers.rawVideo));
    // The compressed file lies in the verify folder here, unlike in identityVideo(), and is
    // removed with the rest.
    QVERIFY(!QFile::exists(m_controllers.compressedVideo));
    QVERIFY(QFile::exists(contactVideo));

    helper->registerWithPassword(QStringLiteral("chosen-pass-9"));
    QCOMPARE(m_controllers.registrations.size(), 1);
    const auto registration = m_controllers.registrations.first();
    // The company road hands over as "enterprise", the road with a registration token as "onprem".
    QCOMPARE(registration.kind, QStringLiteral("enterprise"));
    QCOMPARE(registration.user, kEmail);
    QCOMPARE(registration.password, QStringLiteral("chosen-pass-9"));
    QCOMPARE(registration.transactionId, tx);
    QVERIFY(registration.newUser && !registration.sync && !registration.rekey);
    QVERIFY(helper->inRegistrationProcess());
    helper->goBackOneStep(); // no way back once handed over
    QCOMPARE(helper->page(), 6);
    // 1 begins, 2 is the check before and after the confirmation, 3 sends the code, 4 is the wrong
    // and then the right code, 5 confirms, and 8 uploads the video.
    QCOMPARE(server().transaction(tx)->steps, (QList<int> { 1, 2, 2, 3, 4, 4, 5, 8 }));

    // After the first sign-in: address book, then the invitation.
    helper->beginContactFinderStep();
    QCOMPARE(helper->page(), 7);
    helper->askForContactsYes();
    QVERIFY(settle());
    // Agreeing to the address book resets the invites once; the declining test expects none.
    QCOMPARE(m_controllers.inviteResets, 1);
    QCOMPARE(helper->page(), 8);
    // The picture's key is "invite_" and the network's id. The address for the screen puts the
    // image provider in front, while the store below uses the bare key.
    QCOMPARE(helper->networkLogo(), QStringLiteral("image://imageserver/invite_net-acme"));
    QCOMPARE(helper->networkName(), network.name);
    QCOMPARE(helper->networkAdminEmail(), QStringLiteral("it@acme-works.com"));
    QVERIFY(m_controllers.images.contains(QStringLiteral("invite_net-acme")));
    QCOMPARE(m_controllers.images.value(QStringLiteral("invite_net-acme")).size(), QSize(4, 4));

    helper->joinAvailableNetwork();
    QVERIFY(settle());
    QCOMPARE(helper->step(), 24);
    QCOMPARE(m_controllers.contactStarts, 1);
    // The join has to show on both sides: first at the server, then in the local account.
    QCOMPARE(
        m_fixture.deployment->accountSecurity().networkOf(QStringLiteral("alice")), network.id);
    TovraCore::TovraAccount *account = m_fixture.session->account();
    QCOMPARE(account->networkId, network.id);
    QCOMPARE(account->networkName, network.name);
    QVERIFY(account->networkImage && !account->networkImage->isNull());
    // The screens are told once, after the account has taken over the new network.
    QCOMPARE(m_controllers.networkRefreshes, 1);
}

void tst_TovraSelfProvisioningRoad::decliningTheNetworkStoresNothing()
{
    // An id of its own, so that a network joined or refused in another test cannot affect this
    // one. The empty text is the missing logo.
    tovratest::NetworkRecord network { QStringLiteral("net-other"), QStringLiteral("Other Works"),
        1, QString(), { QStringLiteral("boss@other-works.com") } };
    m_fixture.deployment->accountSecurity().addNetwork(network);
    m_fixture.deployment->accountSecurity().invite(QStringLiteral("alice"), network.id);
    TovraCore::TovraAccount *account = m_fixture.session->account();
    account->networkName = QStringLiteral("before");
    auto helper = makeHelper();
    helper->beginContactFinderStep();
    // Saying no to the address book still leads to the invitation page.
    helper->askForContactsDecline();
    QVERIFY(settle());
    QCOMPARE(helper->page(), 8);
    QCOMPARE(m_controllers.inviteResets, 0);
    QVERIFY(m_controllers.images.isEmpty()); // the invitation had no picture
    helper->joinIndy();
    QVERIFY(settle());
    // Declining also takes the invitation off the server's list, so it will not be offered again.
    QVERIFY(!m_fixture.deployment->accountSecurity()
                 .invitesOf(QStringLiteral("alice"))
                 .contains(network.id));
    QVERIFY(
        m_fixture.deployment->accountSecurity().networkOf(QStringLiteral("alice")) != network.id);
    QVERIFY(account->networkId != network.id);
    // The road ends as it does after a join: step 24, and the contacts are started once.
    QCOMPARE(helper->step(), 24);
    QCOMPARE(m_controllers.contactStarts, 1);
}

void tst_TovraSelfProvisioningRoad::refusedJoinStoresNothing()
{
    tovratest::NetworkRecord network { QStringLiteral("net-gone"), QStringLiteral("Gone Works"), 1,
        QString(), { QStringLiteral("boss@gone-works.com") } };
    m_fixture.deployment->accountSecurity().addNetwork(network);
    m_fixture.deployment->accountSecurity().invite(QStringLiteral("alice"), network.id);
    auto helper = makeHelper();
    helper->beginContactFinderStep();
    helper->askForContactsDecline();
    QVERIFY(settle());
    QCOMPARE(helper->page(), 8);
    // The invitation is withdrawn while the page is shown: the join is refused.
    m_fixture.deployment->accountSecurity().handle(QStringLiteral("alice"), QString(), {},
        { { "op", "refuseNetwork" }, { "ids", QJsonArray { network.id } } });
    // The helper still shows the invitation it fetched earlier and learns of the withdrawal only
    // from this answer.
    helper->joinAvailableNetwork();
    QVERIFY(settle());
    TovraCore::TovraAccount *account = m_fixture.session->account();
    // Name and id must be stored only after the server agreed, so neither may have changed to the
    // refused network.
    QVERIFY(account->networkId != network.id);
    QVERIFY(account->networkName != network.name);
    QCOMPARE(m_controllers.networkRefreshes, 0);
    // The road still ends: the contacts are loaded.
    QCOMPARE(helper->step(), 24);
    QCOMPARE(m_controllers.contactStarts, 1);
}

QTEST_MAIN(tst_TovraSelfProvisioningRoad)
#include "tst_TovraSelfProvisioningRoad.moc"
