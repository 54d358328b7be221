// The user profile requests against the loopback deployment: profile jobs through the task service
// and the program's api host, replies digested into the user records, and the picture upload.

#include "ApiTestSupport.h"
#include "core/api/TovraAPICodeStrings.h"
#include "core/api/TovraProfileJobContext.h"
#include "core/api/TovraStatusStrings.h"
#include "core/api/TovraUserProfileContexts.h"
#include "core/store/TovraGlobalLists.h"
#include "core/store/TovraNotifyList.h"
#include "core/store/TovraSchema.h"
#include "support/EventLoopWait.h"
#include "support/world/World.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QSqlQuery>
#include <QtTest>

using TovraCore::TovraUser;

namespace {

// Encodes a one-colour picture as JPEG in memory. JPEG is lossy, so tests that decode the result
// compare its size, not its pixels.
QByteArray jpeg(const QColor &colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// Reads the name from the database itself, past the user record in memory, to show what was really
// saved. A failed query, a missing row and a NULL name all come back as an empty string, so only a
// non-empty result proves anything.
QString storedFirstName(qint32 id)
{
    // Declared before the query so that it is released after it: locals are destroyed in reverse
    // order, and the query must not outlive the lock.
    QMutexLocker locker(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    // A table name can't be bound as a value, so it is put in with arg(), while the id goes in
    // through the placeholder.
    if (!query.prepare(
            QStringLiteral("SELECT firstName FROM %1 WHERE _id = ?").arg(TovraSchema::User::table)))
        return QString();
    query.addBindValue(id);
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

} // namespace

// One signed-in world serves the whole run and is opened and closed around each test. Job tests go
// through runJob() and then check the user record, the job's counters or the request that the
// deployment received. The digest table skips the network and hands reply bytes straight to a
// context. Replies are sealed for alice's app id, since she is the signed-in user.
class tst_TovraUserProfileContexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void jobAppliesTheServersProfile();
    void unchangedProfileChangesNothing();
    void repliesAreDigested_data();
    void repliesAreDigested();
    void jobCompletesAfterTheLastReplyEvenWhenOthersFailed();
    void jobEndsWhenAUsersRequestCannotBeMade();
    void abortedRequestEndsTheJobWithItsReason();
    void pictureUploadReachesTheServer();
    void unencodablePictureFailsLocally();
    void refusedUploadsFail_data();
    void refusedUploadsFail();

private:
    // Posts a job for the users and waits for its one completion.
    bool runJob(TovraProfileJobContext *job);
    // The opened request of the last post to path.
    QJsonObject lastRequest(
        const QByteArray &path, tovratest::TovraLoopbackDeployment::Request *raw);

    tovratest::World m_fixture;
};

void tst_TovraUserProfileContexts::initTestCase()
{
    // The tests look these three up with knownUser() and stop when one is missing, so a test that
    // needs another user has to have the name added here.
    QVERIFY(m_fixture.setUpSignedIn(
        { QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("dave") }));
}

void tst_TovraUserProfileContexts::init()
{
    QVERIFY(m_fixture.open());
    // The digest rows depend on this value: a profile with "net-1" sets the user's networkFlag to
    // 1, one with "net-2" clears it.
    m_fixture.session->setNetworkId(QStringLiteral("net-1"));
}

void tst_TovraUserProfileContexts::cleanup()
{
    m_fixture.close();
}

// Returns true only for exactly one completion. A time-out after 15 seconds and a repeated
// completion both give false.
bool tst_TovraUserProfileContexts::runJob(TovraProfileJobContext *job)
{
    // Attached before the job is posted, so that a quick completion can't be missed.
    QSignalSpy spy(job, &TovraProfileJobContext::signalJobCompleted);
    // The false keeps the job with the caller, which still reads its counters afterwards and
    // deletes it.
    m_fixture.service->postJob(job, false);
    if (!tovratest::waitUntil([&spy] { return !spy.isEmpty(); }, 15000))
        return false;
    // Let the worker finish what it has queued, then deliver the events waiting on this thread. A
    // second completion would show up here and make the count 2, and callers see the user records
    // in their final state.
    flushWorker(*m_fixture.service);
    QCoreApplication::processEvents();
    return spy.size() == 1;
}

// Searches from the newest request back and stops at the first path that matches. If that one
// can't be opened the result is an empty object, with no fallback to an older request. raw may be
// null; otherwise it is filled even when opening fails.
QJsonObject tst_TovraUserProfileContexts::lastRequest(
    const QByteArray &path, tovratest::TovraLoopbackDeployment::Request *raw)
{
    const auto requests = m_fixture.deployment->requests();
    for (int i = requests.size() - 1; i >= 0; --i) {
        if (!requests.at(i).path.endsWith(path))
            continue;
        tovratest::TovraLoopbackDeployment::SessionRequest opened;
        if (raw)
            *raw = requests.at(i);
        return m_fixture.deployment->openSessionRequest(requests.at(i), &opened) ? opened.body
                                                                                 : QJsonObject();
    }
    return {};
}

// Full round trip for a user the client knows nothing about yet: the stamp goes from 0 to
// 1700000100, and the flag from 0 to 1 because the profile's network is the session's own.
void tst_TovraUserProfileContexts::jobAppliesTheServersProfile()
{
    tovratest::UserProfile profile;
    profile.firstName = QStringLiteral("Robert");
    profile.lastName = QStringLiteral("Bauer");
    profile.networkId = QStringLiteral("net-1");
    profile.picture = jpeg(Qt::red, 16, 16);
    profile.modified = 1700000100;
    m_fixture.deployment->accounts().setProfile(QStringLiteral("bob"), profile);
    TovraUser *bob = m_fixture.knownUser(QStringLiteral("bob"));
    QVERIFY(bob);
    // Checked first, so that the 1 found after the job is known to come from the reply.
    QCOMPARE(bob->networkFlag, 0);
    QSignalSpy changed(tovraUserList(), &TovraNotifyList::changedItem);

    auto *job = new TovraProfileJobContext(bob, true);
    QCOMPARE(job->users().size(), 1);
    QVERIFY(runJob(job));
    QVERIFY(!job->aborted);
    QCOMPARE(job->finishedCount.load(), 1);

    tovratest::TovraLoopbackDeployment::Request raw;
    const QJsonObject sent = lastRequest("/getUserProfile.php", &raw);
    // The order matters too: the next line takes the app id from part 1, which travels as plain
    // text beside the sealed part 0.
    QCOMPARE(raw.partNames(), (QList<QByteArray> { "json_secure", "json_id" }));
    QCOMPARE(QString::fromUtf8(raw.parts.at(1).body), m_fixture.alice.appId);
    QCOMPARE(sent.value(QStringLiteral("op")).toString(), QStringLiteral("getUserProfile"));
    QCOMPARE(sent.value(QStringLiteral("user")).toString(), QStringLiteral("bob"));
    // The request carries the stamp the client holds, here 0 for a profile never fetched.
    QCOMPARE(sent.value(QStringLiteral("modified")).toInt(), 0);

    QCOMPARE(bob->firstName, QStringLiteral("Robert"));
    QCOMPARE(bob->lastName, QStringLiteral("Bauer"));
    QCOMPARE(bob->profileTimeStamp, 1700000100);
    QCOMPARE(bob->networkFlag, 1);
    QVERIFY(bob->lastProfileRequestTime.load() > 0);
    // The image is loaded explicitly before it is looked at; the check then needs both a picture
    // and the 16 x 16 size given to the server.
    bob->loadSecureProfileImage();
    QVERIFY(bob->picture && bob->picture->size() == QSize(16, 16));
    QVERIFY(!changed.isEmpty());
    // The job's bulk update wrote the record.
    QCOMPARE(storedFirstName(bob->id), QStringLiteral("Robert"));
    delete job;
}

// Client and server both stand at stamp 1700000200, so the job must end normally without touching
// the record or notifying the list.
void tst_TovraUserProfileContexts::unchangedProfileChangesNothing()
{
    tovratest::UserProfile profile;
    profile.firstName = QStringLiteral("Robert");
    profile.modified = 1700000200;
    m_fixture.deployment->accounts().setProfile(QStringLiteral("bob"), profile);
    TovraUser *bob = m_fixture.knownUser(QStringLiteral("bob"));
    QVERIFY(bob);
    bob->profileTimeStamp = 1700000200; // the client has this version already
    QSignalSpy changed(tovraUserList(), &TovraNotifyList::changedItem);
    auto *job = new TovraProfileJobContext(bob, false);
    QVERIFY(runJob(job));
    QVERIFY(!job->aborted);
    // The server does have "Robert", so a name that is still empty shows that the profile was not
    // applied.
    QVERIFY(bob->firstName.isEmpty());
    QCOMPARE(bob->profileTimeStamp, 1700000200);
    QCOMPARE(changed.size(), 0);
    delete job;
}

// Each row gives bob's stamp and flag before the reply, then the expected result, codes and state
// after it. A status of 1 means that the reply could be read, not that it succeeded: code 5 has
// status 1 and still fails.
void tst_TovraUserProfileContexts::repliesAreDigested_data()
{
    QTest::addColumn<QJsonObject>("reply"); // sealed; empty = an unreadable reply
    QTest::addColumn<int>("stampBefore");
    QTest::addColumn<int>("flagBefore");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("api");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<int>("stampAfter");
    QTest::addColumn<int>("flagAfter");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<bool>("notified");

    // The profile key is added only when there is something in it, so api(0) makes a reply with a
    // success code and no profile at all.
    const auto api = [](int code, const QJsonObject &profile = {}) {
        QJsonObject reply { { QStringLiteral("api"), code } };
        if (!profile.isEmpty())
            reply.insert(QStringLiteral("profile"), profile);
        return reply;
    };
    QTest::newRow("unchanged (20)")
        << api(20) << 5 << 1 << true << 1 << 20 << QString() << 5 << 1 << QString() << false;
    // Code 2 counts as a digested answer, not a failure: the flag drops from 1 to 0 and listeners
    // are told, but the stamp stays 5.
    QTest::newRow("not a valid user (2)")
        << api(2) << 5 << 1 << true << 1 << 2 << QString() << 5 << 0 << QString() << true;
    QTest::newRow("other server code")
        << api(5) << 5 << 1 << false << 1 << 5 << TovraAPICodeStrings::codeText(5) << 5 << 1
        << QString() << false;
    // The code stays -1 because none could be read from the reply; the error text comes from the
    // status instead.
    QTest::newRow("unreadable") << QJsonObject() << 5 << 1 << false << -19 << -1
                                << TovraStatusStrings::statusText(-19) << 5 << 1 << QString()
                                << false;
    // Success without a profile is a failure with no error text, and it must leave stamp and flag
    // alone.
    QTest::newRow("empty profile")
        << api(0) << 5 << 1 << false << 1 << 0 << QString() << 5 << 1 << QString() << false;
    // A new name says nothing about membership: the flag stays as it was.
    QTest::newRow("only a first name")
        << api(0, { { QStringLiteral("modified"), 5 }, { QStringLiteral("first_name"), "Rob" } })
        << 5 << 0 << true << 1 << 0 << QString() << 5 << 0 << QStringLiteral("Rob") << true;
    // The missing stamp overwrites the old one, 5 to 0, rather than leaving it in place.
    QTest::newRow("no stamp reads as 0")
        << api(0, { { QStringLiteral("first_name"), "Rob" } }) << 5 << 1 << true << 1 << 0
        << QString() << 0 << 1 << QStringLiteral("Rob") << true;
    // The reply is accepted, but the values match what bob already has, so no notification may go
    // out.
    QTest::newRow("same stamp, empty values")
        << api(0, { { QStringLiteral("modified"), 5 }, { QStringLiteral("last_name"), "" } }) << 5
        << 1 << true << 1 << 0 << QString() << 5 << 1 << QString() << false;
    // The stamp is equal on both sides, yet the network is still compared: "net-2" is not the
    // session's "net-1", so the flag falls to 0 and that change alone notifies.
    QTest::newRow("another network")
        << api(0, { { QStringLiteral("modified"), 5 }, { QStringLiteral("network_id"), "net-2" } })
        << 5 << 1 << true << 1 << 0 << QString() << 5 << 0 << QString() << true;
    QTest::newRow("own network") << api(
        0, { { QStringLiteral("modified"), 5 }, { QStringLiteral("network_id"), "net-1" } })
                                 << 5 << 0 << true << 1 << 0 << QString() << 5 << 1 << QString()
                                 << true;
}

// Calls processResponse() directly on prepared bytes, with no service, job or server involved, so
// each row tests the digesting alone.
void tst_TovraUserProfileContexts::repliesAreDigested()
{
    QFETCH(QJsonObject, reply);
    QFETCH(int, stampBefore);
    QFETCH(int, flagBefore);
    TovraUser *bob = m_fixture.knownUser(QStringLiteral("bob"));
    QVERIFY(bob);
    bob->profileTimeStamp = stampBefore;
    bob->networkFlag = flagBefore;
    bob->dirty = true;
    bob->save();
    // Attached after the starting state is saved, so that only changes made by the reply are
    // counted.
    QSignalSpy changed(tovraUserList(), &TovraNotifyList::changedItem);

    TovraUserProfileGetContext context(bob, nullptr);
    // The context lives on the stack and must not be deleted by anyone else.
    context.autoDelete = false;
    // An empty object in the table selects 80 bytes that are no sealed reply; the other rows are
    // sealed as the server would do it.
    context.replyBody = reply.isEmpty()
        ? QByteArray(80, 'x')
        : m_fixture.deployment->accounts().sealReply(m_fixture.alice.appId, reply);
    QTEST(context.processResponse(), "ok");
    QTEST(context.status, "status");
    QTEST(context.apiStatus, "api");
    QTEST(context.errorText, "errorText");
    // QTEST fetches the column in the type of the value it is given, and these columns are int,
    // hence the casts here and below.
    QTEST(int(bob->profileTimeStamp), "stampAfter");
    QTEST(int(bob->networkFlag), "flagAfter");
    QTEST(bob->firstName, "firstName");
    QTEST(!changed.isEmpty(), "notified");
}

// A refusal that can be read still counts as a finished request, so the job reaches 3 of 3 and is
// not aborted, unlike with an HTTP error.
void tst_TovraUserProfileContexts::jobCompletesAfterTheLastReplyEvenWhenOthersFailed()
{
    QList<TovraUser *> users;
    for (const char *name : { "bob", "carol", "dave" })
        users.append(m_fixture.knownUser(QLatin1String(name)));
    QVERIFY(!users.contains(nullptr));
    // The first two answers are refusals the client can read; the third is "unchanged".
    int answered = 0;
    m_fixture.deployment->addEndpoint(
        "/getUserProfile.php", [&](const tovratest::TovraLoopbackDeployment::Request &request) {
            tovratest::TovraLoopbackDeployment::SessionRequest opened;
            // Opening the request yields the app id that the reply has to be sealed for.
            if (!m_fixture.deployment->openSessionRequest(request, &opened))
                return tovratest::TovraLoopbackDeployment::refusal();
            // The counter is raised before the comparison: requests 1 and 2 get code 5, request 3
            // gets code 20.
            const int code = ++answered < 3 ? 5 : 20;
            return m_fixture.deployment->sealed(opened.appId, { { QStringLiteral("api"), code } });
        });
    auto *job = new TovraProfileJobContext(users, false);
    QCOMPARE(job->itemCount, 3);
    QVERIFY(runJob(job));
    QCOMPARE(answered, 3);
    QCOMPARE(job->finishedCount.load(), 3);
    QVERIFY(!job->aborted);
    delete job;
}

// Without a request for carol no reply will ever arrive for her. The job must not wait for one: it
// completes once the other two are done, with a finished count of 2.
void tst_TovraUserProfileContexts::jobEndsWhenAUsersRequestCannotBeMade()
{
    QList<TovraUser *> users;
    for (const char *name : { "bob", "carol", "dave" })
        users.append(m_fixture.knownUser(QLatin1String(name)));
    QVERIFY(!users.contains(nullptr));
    TovraTestApiHost &api = TovraTestHosts::shared().api;
    api.on_makeProfileRequest = [&api, carol = users.at(1)](
                                    TovraUser *user, TovraProfileJobContext *job) {
        // The qualified call runs the base class's version directly, so bob and dave get real
        // requests and the call doesn't come back into this hook.
        return user == carol ? nullptr : api.TovraProgramApiHost::makeProfileRequest(user, job);
    };
    m_fixture.deployment->addEndpoint(
        "/getUserProfile.php", [&](const tovratest::TovraLoopbackDeployment::Request &request) {
            tovratest::TovraLoopbackDeployment::SessionRequest opened;
            if (!m_fixture.deployment->openSessionRequest(request, &opened))
                return tovratest::TovraLoopbackDeployment::refusal();
            return m_fixture.deployment->sealed(opened.appId, { { QStringLiteral("api"), 20 } });
        });
    auto *job = new TovraProfileJobContext(users, false);
    const bool completed = runJob(job);
    // Cleared before the checks, because a failing QVERIFY returns at once and the shared host
    // would carry the hook into the next test.
    api.on_makeProfileRequest = nullptr;
    QVERIFY(completed);
    QCOMPARE(job->finishedCount.load(), 2);
    QVERIFY(!job->aborted);
    delete job;
}

// An HTTP 500 aborts the request, and the job takes over both the aborted state and the error
// text. The request still counts as finished; otherwise the job would never end.
void tst_TovraUserProfileContexts::abortedRequestEndsTheJobWithItsReason()
{
    TovraUser *bob = m_fixture.knownUser(QStringLiteral("bob"));
    QVERIFY(bob);
    m_fixture.deployment->addEndpoint(
        "/getUserProfile.php", [](const tovratest::TovraLoopbackDeployment::Request &) {
            return tovratest::TovraLoopbackDeployment::Reply { 500, QByteArray() };
        });
    auto *job = new TovraProfileJobContext(bob, false);
    QVERIFY(runJob(job));
    QVERIFY(job->aborted);
    QCOMPARE(job->errorText, QStringLiteral("Network Error Encountered."));
    QCOMPARE(job->finishedCount.load(), 1);
    delete job;
}

void tst_TovraUserProfileContexts::pictureUploadReachesTheServer()
{
    QImage picture(300, 100, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    TovraUserProfileSetContext context(picture, 7);
    QVERIFY(!context.imageData.isEmpty());
    // True says that the context ran to its end, not that it succeeded, which is why succeeded()
    // is checked separately.
    QVERIFY(m_fixture.run(&context));
    QVERIFY2(context.succeeded(), qPrintable(context.errorText));

    tovratest::TovraLoopbackDeployment::Request raw;
    const QJsonObject sent = lastRequest("/setUserProfile.php", &raw);
    QCOMPARE(raw.partNames(), (QList<QByteArray> { "json_secure", "json_id", "blob" }));
    QCOMPARE(sent.value(QStringLiteral("op")).toString(), QStringLiteral("setUserProfile"));
    // The blob is sealed for the server, never the plain picture.
    QVERIFY(raw.parts.at(2).body != context.imageData);
    const tovratest::UserProfile stored
        = m_fixture.deployment->accounts().profile(QStringLiteral("alice"));
    // Compared with the encoded bytes, not the source picture: the server must get back exactly
    // what the client encoded before sealing.
    QCOMPARE(stored.picture, context.imageData);
    QImage uploaded;
    QVERIFY(uploaded.loadFromData(stored.picture, "JPG"));
    QCOMPARE(uploaded.size(), QSize(200, 200)); // aspect ratio not kept
}

// A null image encodes to nothing. The context still completes, but with the local code -100 and
// before any request is made.
void tst_TovraUserProfileContexts::unencodablePictureFailsLocally()
{
    // Requests may already be on record, so the test compares counts instead of expecting none.
    const int before = m_fixture.deployment->requests().size();
    TovraUserProfileSetContext context(QImage(), 8);
    QVERIFY(context.imageData.isEmpty());
    QVERIFY(m_fixture.run(&context));
    QCOMPARE(context.apiStatus, -100);
    QCOMPARE(context.errorText, QStringLiteral("Can't encode user profile data."));
    QCOMPARE(m_fixture.deployment->requests().size(), before); // nothing sent, no picture reset
}

void tst_TovraUserProfileContexts::refusedUploadsFail_data()
{
    QTest::addColumn<bool>("sealedRefusal");
    QTest::addColumn<int>("status");
    QTest::newRow("refusal the client can read") << true << -1;
    QTest::newRow("reply that does not open") << false << -19;
}

// Both ways of being refused end with the upload completed but not successful, and with the text
// that belongs to the status.
void tst_TovraUserProfileContexts::refusedUploadsFail()
{
    QFETCH(bool, sealedRefusal);
    m_fixture.deployment->addEndpoint(
        "/setUserProfile.php", [&](const tovratest::TovraLoopbackDeployment::Request &request) {
            tovratest::TovraLoopbackDeployment::SessionRequest opened;
            // The unreadable case is answered without opening the request. A request that fails to
            // open gets the same 60 bytes, which would give -19 and so fail the first row.
            if (!sealedRefusal || !m_fixture.deployment->openSessionRequest(request, &opened))
                return tovratest::TovraLoopbackDeployment::Reply { 200, QByteArray(60, 'z') };
            return m_fixture.deployment->sealed(opened.appId, { { QStringLiteral("api"), 9 } });
        });
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::green);
    TovraUserProfileSetContext context(picture, 9);
    QVERIFY(m_fixture.run(&context));
    QVERIFY(!context.succeeded());
    QTEST(context.status, "status");
    // The server's code 9 does not appear here, unlike in the profile replies above, where
    // apiStatus holds the code; for uploads the status tells the two cases apart.
    QCOMPARE(context.apiStatus, 0);
    QCOMPARE(context.errorText, TovraStatusStrings::statusText(context.status));
}

// A QCoreApplication is enough: QImage encodes and decodes without a GUI application, so the test
// needs no display.
QTEST_GUILESS_MAIN(tst_TovraUserProfileContexts)
#include "tst_TovraUserProfileContexts.moc"
