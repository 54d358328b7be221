// The key verification manager on its own: a signed-in core-library session, an encrypted
// database and the manager, with the runtime's message service replaced by one that
// only records the sends (the test completes them). Covers what each answer sends and changes,
// what received messages do to the conversation, the key of the peer's video and the word lists.

#include "core/api/TovraComposeCtx.h"
#include "core/api/TovraSendContext.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraUserValidation.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/TovraKeyVerificationMessage.h"
#include "core/control/TovraKeyVerificationMgr.h"
#include "core/model/ModelTestSupport.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"
#include "support/TovraTestHosts.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace TovraCore;
using Kvm = TovraKeyVerificationMessage;
using Mgr = TovraKeyVerificationMgr;

namespace {

// The message service as far as the manager reaches it: sends are kept for the test.
class RecordingMessages : public TovraMessageApi
{
public:
    TovraMessageService *messageService() override { return nullptr; }
    bool login() override { return false; }
    bool logout(int) override { return false; }
    bool resetNetwork() override { return false; }
    bool messageCheck(int) override { return false; }
    bool commitMessage(int, TovraInbox *, TovraUserValidateUpdate *) override { return false; }
    int downloadMessages(const QList<TovraMessage *> &) override { return 0; }
    // Returning true tells the manager that the send was accepted. Nothing completes it
    // afterwards, so the context stays pending until a test emits its completion signal or
    // clearSends deletes it.
    bool sendMessage(TovraSendContext *context, bool) override
    {
        sent.append(context);
        return true;
    }
    QPointer<TovraSendContext> sendCallControlMessage(
        TovraSendContext *, const std::function<void()> &, const std::function<void()> &) override
    {
        return {};
    }
    bool dispatchToSubscribers(TovraMessage *) override { return false; }

    // The manager releases a context once it has completed. A QPointer then turns null, where a
    // plain pointer would dangle and be deleted a second time by clearSends.
    QList<QPointer<TovraSendContext>> sent;
};

// The service factory set in initTestCase assigns this when the runtime calls it. It must not be
// used after runtimeShutdown.
RecordingMessages *g_messages = nullptr; // owned by the runtime

// The verification message a send carries.
std::unique_ptr<Kvm> sentMessage(TovraSendContext *context)
{
    // Null comes back if any link down to the outbox is missing or the stored bytes do not parse,
    // so callers check the result first. Decoding bodyData instead of looking at the composed
    // object shows the tests what would really be transmitted. The caller owns the message.
    if (!context || !context->compose || !context->compose->outbox())
        return nullptr;
    MessageBody body;
    if (!TovraWire::fromByteArray(context->compose->outbox()->bodyData, &body))
        return nullptr;
    return std::unique_ptr<Kvm>(Kvm::fromMessageBody(body));
}

} // namespace

// Runtime, server account and manager last for the whole run, while database, users and
// conversations are renewed for each data row. State inside the manager, such as the word list set
// it remembers, thus carries over from one test to the next.
class tst_TovraKeyVerificationMgr : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Qt Test runs the slots in the order of declaration. This one asserts that the account has no
    // verification data key yet, so it has to stay ahead of the tests that call giveOwnVerifyInfo.
    void requestWithoutVerifyInfoSendsNothing();
    void acceptAnswersByLastKind_data();
    void acceptAnswersByLastKind();
    void laterKeyChangeUndoesVerification();
    void requestCarriesOwnVerifyInfo_data();
    void requestCarriesOwnVerifyInfo();
    void declineAndPostpone_data();
    void declineAndPostpone();
    void sendCompletionSetsTextAndSignals_data();
    void sendCompletionSetsTextAndSignals();
    void onlyOneToOneWithOneMember_data();
    void onlyOneToOneWithOneMember();
    void receivedFromPeer_data();
    void receivedFromPeer();
    void receivedFromOwnDevice_data();
    void receivedFromOwnDevice();
    void fetchCompletions_data();
    void fetchCompletions();
    void videoKeyOfNewestRequestOrAccept();
    void wordListsStartWithTheirFirstWords();
    void wordListReloadRule();
    void userWordsOfSigningKeyHash();

private:
    // Given an id, this also builds rooms and groups; without one it makes a one-to-one
    // conversation with a fresh id.
    TovraConvo *oneToOne(const QList<TovraUser *> &members, const QString &vGroupID = {});
    TovraInbox *received(TovraConvo *convo, TovraUser *from, const MessageBody_KeyVerify &record,
        qint32 timestamp, bool bySelf = false);
    bool giveOwnVerifyInfo();
    void clearSends();

    ModelTest::Fixture m_fixture;
    QTemporaryDir m_runtimeRoot;
    Mgr *m_mgr = nullptr;
    TovraUser *m_self = nullptr;
    TovraUser *m_bob = nullptr;
    TovraUser *m_carol = nullptr;
    // Bob's signing key as read back in init. Tests compare it with the verifiedKey of outgoing
    // messages and put it into records that approve Bob.
    QByteArray m_bobKey;
};

void tst_TovraKeyVerificationMgr::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    // The host callbacks have to be in place before runtimeInit, which asks them for its services.
    // All the service factories return null except the one for messages.
    TovraTestRuntimeHost &runtime = TovraTestHosts::shared().runtime;
    runtime.on_setProductType = [](int) {};
    runtime.on_createSwitchboardService = [] { return nullptr; };
    // The assignment is also the return value: the runtime receives the service and the test keeps
    // a pointer to the same object.
    runtime.on_createMessageService = [] { return g_messages = new RecordingMessages; };
    runtime.on_createTaskService = [] { return nullptr; };
    runtime.on_createShredderService = [](int) { return nullptr; };
    runtime.on_createFriendFinderService = [] { return nullptr; };
    runtime.on_createFileTransferService = [] { return nullptr; };
    runtime.on_createDirSearchService = [] { return nullptr; };
    runtime.on_createDatabaseService = [] { return nullptr; };
    runtime.on_createSecureRoomMgr = [] { return nullptr; };
    runtime.on_createOneToOneMgr = [] { return nullptr; };
    runtime.on_createAudioVideoControlMgr = [] { return nullptr; };
    runtime.on_createEnvironmentMgr = [] { return nullptr; };
    // Static storage keeps the program name and the argument array valid after this function has
    // returned.
    static QByteArray program("tst_TovraKeyVerificationMgr");
    static char *argv[] = { program.data(), nullptr };
    runtimeInit(1, argv, 3, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"),
        QStringLiteral("https://127.0.0.1/117/src"), QString(), true, 0, m_runtimeRoot.path(), 1);
    QVERIFY(runtimeStarted());
    // The runtime makes its managers only beside a real message service: this one is the test's.
    QVERIFY(!runtimeKeyVerificationMgr());
    // The test object is the parent, so the manager lives through all rows and is not deleted by
    // any test.
    m_mgr = new Mgr(this);
    QVERIFY(g_messages);
    QCOMPARE(QString::fromLatin1(m_mgr->metaObject()->className()),
        QStringLiteral("TovraCore::TovraKeyVerificationMgr"));
    // Bob's account exists on the server side of the core library, so his record has a key.
    tovratest::DeviceAccount bob;
    QVERIFY(m_fixture.server().createAccount(
        QStringLiteral("bob"), QStringLiteral("pw-b"), QStringLiteral("sid-b"), &bob));
    setActiveSessionContext(m_fixture.session());
}

void tst_TovraKeyVerificationMgr::cleanupTestCase()
{
    // The runtime stops before the fixture takes the session and server away. From here on
    // g_messages points to a deleted service, which is fine because the last cleanup, the last
    // user of it, has already run.
    runtimeShutdown();
    m_fixture.tearDown();
}

void tst_TovraKeyVerificationMgr::init()
{
    QVERIFY(m_fixture.openDatabase());
    m_self = TovraUser::getSelfUser();
    QVERIFY(m_self);
    int status = 0;
    m_bob = TovraUser::createUserWithUsername(QStringLiteral("bob"), &status);
    m_carol = TovraUser::createUserWithUsername(QStringLiteral("carol"), &status);
    QVERIFY(m_bob && m_carol);
    // The custom name is what the message texts are expected to show, so "Bob B" in an expected
    // text proves that it is preferred to the user name "bob".
    m_bob->userCustomName = QStringLiteral("Bob B");
    // The key a validation would bring.
    m_bob->userSigningKey = m_fixture.server().userSigningKey(QStringLiteral("bob"));
    // The key is read through the accessor and must not be empty. With an empty key, the later
    // comparisons of verifiedKey would also pass for a message that names no key.
    m_bobKey = m_bob->signingKey();
    QVERIFY(!m_bobKey.isEmpty());
}

void tst_TovraKeyVerificationMgr::cleanup()
{
    // Pending sends go first, because their compose contexts still refer to outbox messages that
    // belong to the open database.
    clearSends();
    m_fixture.closeDatabase();
}

void tst_TovraKeyVerificationMgr::clearSends()
{
    // An entry whose context the manager has already released is null, and deleting null does
    // nothing. The const view keeps the loop from detaching the list.
    for (const QPointer<TovraSendContext> &context : qAsConst(g_messages->sent))
        delete context.data();
    g_messages->sent.clear();
}

TovraConvo *tst_TovraKeyVerificationMgr::oneToOne(
    const QList<TovraUser *> &members, const QString &vGroupID)
{
    static int n = 0;
    // The counter survives across rows, so ids do not repeat during the run. It is padded to 32
    // digits, so the first id is 31 zeros followed by 1, and its leading 0 keeps it from being
    // taken for a room or a group.
    const QString id
        = vGroupID.isEmpty() ? QStringLiteral("%1").arg(++n, 32, 10, QLatin1Char('0')) : vGroupID;
    // The type follows the first letter of the id, so that both agree. The number of members plays
    // no part: a conversation with two members and a counted id remains one-to-one.
    const qint32 type = id.startsWith(QLatin1Char('S')) ? TovraConvo::Room
        : id.startsWith(QLatin1Char('G'))               ? TovraConvo::Group
                                                        : TovraConvo::OneToOne;
    return new TovraConvo(id, QString(), members, 0, type, false, 0); // list-owned
}

TovraInbox *tst_TovraKeyVerificationMgr::received(TovraConvo *convo, TovraUser *from,
    const MessageBody_KeyVerify &record, qint32 timestamp, bool bySelf)
{
    static int n = 0;
    // The prefix and 30 padded digits make an id of 32 characters. The running number keeps two
    // messages with the same timestamp apart.
    const QString msgId = QStringLiteral("kv%1").arg(++n, 30, 10, QLatin1Char('0'));
    auto *message = new TovraInbox(TovraMessage::Downloaded, true, msgId, convo->vGroupID,
        TovraMessage::TypeKeyVerification, 0, timestamp, 0, QString(32, QLatin1Char('d')),
        from->userIdHash(), 0);
    message->msgClass = TovraMessage::ClassKeyVerification;
    message->body = std::make_unique<MessageBody>();
    *message->body->mutable_keyverify() = record;
    // The record is stored twice, as a parsed body and as its bytes, so both forms have to
    // describe the same content. Null is returned if encoding fails, and callers verify the
    // result.
    if (!TovraWire::toByteArray(*message->body, &message->bodyData))
        return nullptr;
    message->groupUsers = { from };
    // A synced message is one that this account sent from another device. For such a message the
    // caller passes the self user as sender as well.
    message->synced = bySelf;
    convo->updateFromMessage(message); // listed, as the dispatcher leaves it
    return message;
}

bool tst_TovraKeyVerificationMgr::giveOwnVerifyInfo()
{
    // A key that is already there is enough, so the video is prepared once and later calls return
    // at once.
    if (!tovraContextVerifyDataKey().isEmpty())
        return true;
    // The order matters and the short circuit keeps it: the data is encrypted, then committed as
    // the default, and then the session must report a key for it. A failure at one step skips the
    // rest.
    return !tovraEncryptVerificationData(QByteArrayLiteral("ftypmp42 own video")).isEmpty()
        && !tovraCommitDefaultVerifyInfo().isEmpty() && !tovraContextVerifyDataKey().isEmpty();
}

void tst_TovraKeyVerificationMgr::requestWithoutVerifyInfoSendsNothing()
{
    QVERIFY(tovraContextVerifyDataKey().isEmpty()); // the account has recorded no video yet
    TovraConvo *convo = oneToOne({ m_bob });
    m_bob->setVerifiedState(false);
    QVERIFY(!m_mgr->requestVerification(convo));
    QVERIFY(g_messages->sent.isEmpty());
    QCOMPARE(convo->guiVerificationState, 0);
    QCOMPARE(m_bob->Verified, TovraUser::kUnverified); // marked before the send was tried

    // An accept that cannot be sent has to leave everything as it was. The last kind stays at
    // request and Bob stays pending, so the request can still be accepted once a video exists.
    convo->keyVerLastMsgType = Kvm::KindRequest;
    m_bob->setVerificationPending();
    QVERIFY(!m_mgr->acceptVerification(convo));
    QVERIFY(g_messages->sent.isEmpty());
    QCOMPARE(convo->guiVerificationState, 0);
    QCOMPARE(convo->keyVerLastMsgType, qint32(Kvm::KindRequest));
    QCOMPARE(m_bob->Verified, TovraUser::kPending);
}

void tst_TovraKeyVerificationMgr::acceptAnswersByLastKind_data()
{
    // The last kind received picks the answer. A request (1) is answered with an accept (2), and
    // the peer's accept (2) with a completion (3). After anything else there is nothing to
    // approve.
    QTest::addColumn<int>("lastKind");
    QTest::addColumn<int>("sentKind"); // 0: nothing sent
    QTest::newRow("answers the peer's request") << 1 << 2;
    QTest::newRow("approves the peer's video") << 2 << 3;
    QTest::newRow("nothing to answer") << 0 << 0;
    QTest::newRow("after a decline") << 4 << 0;
    QTest::newRow("after a completion") << 3 << 0;
}

void tst_TovraKeyVerificationMgr::acceptAnswersByLastKind()
{
    QFETCH(int, lastKind);
    QFETCH(int, sentKind);
    QVERIFY(giveOwnVerifyInfo());
    QVERIFY(!m_bobKey.isEmpty());
    TovraConvo *convo = oneToOne({ m_bob });
    convo->keyVerLastMsgType = lastKind;
    convo->setKeyVerState(Mgr::keyVerStateReviewVideo);
    m_bob->setVerificationPending();
    // The return value says whether a message went out, so it is expected to be false exactly in
    // the rows whose sentKind is 0.
    QCOMPARE(m_mgr->acceptVerification(convo), sentKind != 0);
    if (sentKind == 0) {
        QVERIFY(g_messages->sent.isEmpty());
        // The refused call must not disturb the seeded review state, the last kind or the pending
        // mark.
        QCOMPARE(convo->guiVerificationState, qint32(Mgr::keyVerStateReviewVideo));
        QCOMPARE(convo->keyVerLastMsgType, lastKind);
        QCOMPARE(m_bob->Verified, TovraUser::kPending);
        return;
    }
    QCOMPARE(g_messages->sent.size(), 1);
    TovraSendContext *context = g_messages->sent.first();
    QCOMPARE(context->messageType, 3000);
    QVERIFY(context->recipients.isEmpty()); // the peer and this account's devices
    const std::unique_ptr<Kvm> sent = sentMessage(context);
    QVERIFY(sent);
    QCOMPARE(sent->messageKind(), sentKind);
    QCOMPARE(sent->verifiedKey, m_bobKey); // the key this user approves
    if (sentKind == Kvm::KindAccept) {
        QCOMPARE(sent->key(), tovraContextVerifyDataKey()); // the peer fetches our video
        QCOMPARE(sent->videoHash, tovraContextVerifyDataHash());
    } else {
        // A completion brings no video, so it carries no data key; naming the approved signing key
        // is enough.
        QVERIFY(sent->key().isEmpty());
    }
    // These changes are made when the send is accepted, not when it completes: the recorded
    // context is still pending at this point.
    QCOMPARE(convo->guiVerificationState, qint32(Mgr::keyVerStateDone));
    // Clearing the last kind uses up the message that was answered. A second accept would find 0
    // and send nothing.
    QCOMPARE(convo->keyVerLastMsgType, 0);
    QCOMPARE(m_bob->Verified, TovraUser::kVerified);
}

void tst_TovraKeyVerificationMgr::laterKeyChangeUndoesVerification()
{
    QVERIFY(giveOwnVerifyInfo());
    // The id is computed from the member and not taken from the counter. The key change below is
    // made on the user alone, and the conversation has to be reached from there to lose its state.
    TovraConvo *convo = oneToOne({ m_bob }, TovraConvo::computeVGroupID({ m_bob }, 0));
    convo->keyVerLastMsgType = Kvm::KindAccept;
    convo->setKeyVerState(Mgr::keyVerStateReviewVideo);
    m_bob->setVerificationPending();
    QVERIFY(m_mgr->acceptVerification(convo));
    QCOMPARE(m_bob->Verified, TovraUser::kVerified);
    QCOMPARE(convo->guiVerificationState, qint32(Mgr::keyVerStateDone));

    // A later look-up brings Bob with another signing key (a new identity): what was verified no
    // longer stands, and there is nothing left to accept.
    QVERIFY(!m_bob->userSigningKey.isEmpty());
    QByteArray otherKey = m_bob->userSigningKey;
    // Flipping the lowest bit of the last byte gives a key of the same length that is sure to
    // differ; a last byte of 0x41 would become 0x40. The index needs a non-empty key, which is
    // verified just before.
    otherKey[otherKey.size() - 1] = char(otherKey.at(otherKey.size() - 1) ^ 0x01);
    m_bob->updateAliasAndKey(
        m_bob->userAliasHash, m_bob->userAlias, m_bob->userNameSec, otherKey, true);
    // The peer becomes undetermined and not unverified: nothing has been decided about the new key
    // yet.
    QCOMPARE(m_bob->Verified, TovraUser::kUnknown);
    QCOMPARE(convo->guiVerificationState, qint32(Mgr::keyVerStateNone));
    // The accept sent earlier is dropped so that the final check sees just what the second call
    // sends.
    clearSends();
    convo->keyVerLastMsgType = 0;
    QVERIFY(!m_mgr->acceptVerification(convo));
    QVERIFY(g_messages->sent.isEmpty());
}

void tst_TovraKeyVerificationMgr::requestCarriesOwnVerifyInfo_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("verified peer becomes unverified") << 2 << 0;
    QTest::newRow("undetermined peer stays so") << -1 << -1;
}

void tst_TovraKeyVerificationMgr::requestCarriesOwnVerifyInfo()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QVERIFY(giveOwnVerifyInfo());
    TovraConvo *convo = oneToOne({ m_bob });
    // A leftover accept from the peer is seeded here. Starting a new request has to clear it, or a
    // later acceptVerification could answer the old exchange.
    convo->keyVerLastMsgType = Kvm::KindAccept;
    // The field is written directly so that each starting value, including -1, can be set as it
    // is.
    m_bob->Verified = before;
    QVERIFY(m_mgr->requestVerification(convo));
    QCOMPARE(g_messages->sent.size(), 1);
    QVERIFY(g_messages->sent.first()->recipients.isEmpty());
    const std::unique_ptr<Kvm> sent = sentMessage(g_messages->sent.first());
    QVERIFY(sent);
    QCOMPARE(sent->messageKind(), int(Kvm::KindRequest));
    QCOMPARE(sent->key(), tovraContextVerifyDataKey());
    QCOMPARE(sent->videoHash, tovraContextVerifyDataHash());
    // Asking for verification approves nothing, so no peer key may be named in the request.
    QVERIFY(sent->verifiedKey.isEmpty());
    QCOMPARE(convo->guiVerificationState, qint32(Mgr::keyVerStateRequestSent));
    QCOMPARE(convo->keyVerLastMsgType, 0);
    QCOMPARE(m_bob->Verified, after);
}

void tst_TovraKeyVerificationMgr::declineAndPostpone_data()
{
    // The two answers move the mark in different ways. A decline takes 2 to -1 and so withdraws an
    // earlier verification. A postponement only fills a gap, taking -1 to 0, and leaves 2 alone.
    QTest::addColumn<bool>("decline");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after");
    QTest::newRow("decline resets a verified peer") << true << 2 << -1;
    QTest::newRow("decline of an undetermined peer") << true << -1 << -1;
    QTest::newRow("not now marks an undetermined peer unverified") << false << -1 << 0;
    QTest::newRow("not now keeps a verified peer") << false << 2 << 2;
}

void tst_TovraKeyVerificationMgr::declineAndPostpone()
{
    QFETCH(bool, decline);
    QFETCH(int, before);
    QFETCH(int, after);
    TovraConvo *convo = oneToOne({ m_bob });
    convo->keyVerLastMsgType = Kvm::KindRequest;
    m_bob->Verified = before;
    QVERIFY(decline ? m_mgr->declineVerification(convo) : m_mgr->postponeVerification(convo));
    // Both answers end the exchange and clear the last kind, but a decline stays visible as a
    // state of its own while a postponement simply counts as done.
    QCOMPARE(convo->guiVerificationState,
        qint32(decline ? Mgr::keyVerStateDeclined : Mgr::keyVerStateDone));
    QCOMPARE(convo->keyVerLastMsgType, 0);
    QCOMPARE(m_bob->Verified, after);
    QCOMPARE(g_messages->sent.size(), 1);
    TovraSendContext *context = g_messages->sent.first();
    const std::unique_ptr<Kvm> sent = sentMessage(context);
    QVERIFY(sent);
    if (decline) {
        QCOMPARE(sent->messageKind(), int(Kvm::KindDecline));
        QVERIFY(context->recipients.isEmpty());
    } else {
        // The peer never hears of a postponement: only this account's other devices.
        QCOMPARE(sent->messageKind(), int(Kvm::KindNotNow));
        QCOMPARE(context->recipients, QList<TovraUser *> { m_self });
        // The recipient is this user, so the record itself has to tell the other devices which
        // peer was postponed and which key was current.
        QCOMPARE(sent->postponedIDHash, m_bob->userId());
        QCOMPARE(sent->verifiedKey, m_bobKey);
    }
}

void tst_TovraKeyVerificationMgr::sendCompletionSetsTextAndSignals_data()
{
    QTest::addColumn<bool>("success");
    QTest::newRow("sent") << true;
    QTest::newRow("failed") << false;
}

void tst_TovraKeyVerificationMgr::sendCompletionSetsTextAndSignals()
{
    QFETCH(bool, success);
    TovraConvo *convo = oneToOne({ m_bob });
    QSignalSpy completed(m_mgr, &Mgr::signalRequestCompleted);
    QVERIFY(m_mgr->declineVerification(convo));
    QCOMPARE(g_messages->sent.size(), 1);
    // The pointer is taken out of the list as a QPointer, so the test can later see that the
    // manager released the object.
    QPointer<TovraSendContext> context = g_messages->sent.first();
    TovraOutbox *outbox = context->compose->outbox();
    QVERIFY(outbox);
    const QString before = outbox->bodyText;
    // The test plays the part of the message service: it stores the result in the context, 1 for
    // success and -1 for failure, before it emits the completion signal that the manager reads it
    // from.
    context->status = success ? 1 : -1;
    context->apiStatus = 0;
    emit context->signalRequestCompleted(context);
    // The manager's own signal is expected in both rows, so a listener hears of a failed send too.
    // The retrying checks let the event loop run, which a queued signal or a deferred deletion
    // needs.
    QTRY_COMPARE(completed.count(), 1);
    QTRY_VERIFY(!context); // released by the manager
    g_messages->sent.clear();
    // The outbox is read after its context has gone, so it must not depend on the context for its
    // life. The text is replaced on success only; after a failure it stays as it was.
    QCOMPARE(outbox->bodyText,
        success ? QStringLiteral("You declined an identity verification request") : before);
}

void tst_TovraKeyVerificationMgr::onlyOneToOneWithOneMember_data()
{
    QTest::addColumn<QString>("vGroupID");
    QTest::addColumn<int>("members");
    QTest::newRow("one-to-one without member") << QString() << 0;
    QTest::newRow("two members") << QString() << 2;
    QTest::newRow("room") << QStringLiteral("S%1").arg(QString(32, QLatin1Char('1'))) << 2;
    QTest::newRow("group") << QStringLiteral("G%1").arg(QString(32, QLatin1Char('2'))) << 2;
}

void tst_TovraKeyVerificationMgr::onlyOneToOneWithOneMember()
{
    QFETCH(QString, vGroupID);
    QFETCH(int, members);
    QVERIFY(giveOwnVerifyInfo());
    TovraConvo *convo = oneToOne(QList<TovraUser *> { m_bob, m_carol }.mid(0, members), vGroupID);
    // Non-default values are seeded everywhere, with a request waiting. A call that wrongly goes
    // ahead would then either send something or visibly change one of them.
    convo->keyVerLastMsgType = Kvm::KindRequest;
    convo->guiVerificationState = Mgr::keyVerStateReviewVideo;
    m_bob->Verified = TovraUser::kVerified;
    QVERIFY(!m_mgr->requestVerification(convo));
    QVERIFY(!m_mgr->acceptVerification(convo));
    QVERIFY(!m_mgr->declineVerification(convo));
    QVERIFY(!m_mgr->postponeVerification(convo));
    QVERIFY(m_mgr->getVideoEncryptionKey(convo).isEmpty());
    // The record is a complete and valid request, so the refusal can come only from the kind of
    // conversation or its number of members.
    MessageBody_KeyVerify request;
    request.set_reply(true);
    request.set_key("k");
    request.set_videohash("h");
    TovraInbox *message = received(convo, m_bob, request, 100);
    QVERIFY(message);
    QVERIFY(!m_mgr->onRecv(message));
    QVERIFY(g_messages->sent.isEmpty());
    QCOMPARE(convo->guiVerificationState, qint32(Mgr::keyVerStateReviewVideo));
    QCOMPARE(convo->keyVerLastMsgType, qint32(Kvm::KindRequest));
    QCOMPARE(m_bob->Verified, TovraUser::kVerified);
}

namespace {
// Says whose signing key a test record names as verified: none, this account's, some unrelated
// bytes, or Bob's. The test data holds these as int, hence the casts in the rows.
enum Names { NamesNone, NamesOurs, NamesOther, NamesPeers };
}

void tst_TovraKeyVerificationMgr::receivedFromPeer_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withKey");
    QTest::addColumn<bool>("withHash");
    QTest::addColumn<int>("names");
    QTest::addColumn<int>("before");
    // This is the return value of onRecv. It is false when the message was ignored, but also when
    // a fetch could not be started, so the request rows expect false together with changed state.
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("lastKind");
    QTest::addColumn<int>("after");
    QTest::addColumn<QString>("text");
    const QString request = QStringLiteral("Identity verification request received from Bob B");
    const QString approved = QStringLiteral("Bob B has approved your verification video");
    const QString declined = QStringLiteral("Bob B has declined your verification video");
    const QString completed = QStringLiteral("Identity verification completed successfully");
    // No task service here: a fetch that starts cannot be posted and ends in the error state.
    QTest::newRow("request: fetch starts")
        << 1 << true << true << int(NamesNone) << 0 << false << 6 << 1 << 1 << request;
    QTest::newRow("request without key")
        << 1 << false << true << int(NamesNone) << 0 << false << 6 << 1 << 1 << request;
    QTest::newRow("request without hash")
        << 1 << true << false << int(NamesNone) << 0 << false << 6 << 1 << 1 << request;
    // A peer who approved our current key leads to a fetch of their video, which ends in state 6
    // here. Bob stays at 0, because his approval of us does not verify him.
    QTest::newRow("accept naming our key")
        << 2 << true << true << int(NamesOurs) << 0 << false << 6 << 2 << 0 << approved;
    // Approval of a key that is not ours is worth nothing: no fetch is started, the state and last
    // kind go back to 0 and Bob becomes undetermined. The message text still reports the approval.
    QTest::newRow("accept naming another key")
        << 2 << true << true << int(NamesOther) << 0 << true << 0 << 0 << -1 << approved;
    QTest::newRow("accept naming no key")
        << 2 << true << true << int(NamesNone) << 2 << true << 0 << 0 << -1 << approved;
    // A completion has to name our key as well. It then brings state 4 and keeps the mark of 2
    // that Bob already had; naming another key takes that mark to -1.
    QTest::newRow("complete naming our key")
        << 3 << false << false << int(NamesOurs) << 2 << true << 4 << 3 << 2 << completed;
    QTest::newRow("complete naming another key")
        << 3 << false << false << int(NamesOther) << 2 << true << 0 << 0 << -1 << completed;
    // A decline takes a verified peer from 2 to 0, while an undetermined one stays at -1, as the
    // next row shows.
    QTest::newRow("decline") << 4 << false << false << int(NamesNone) << 2 << true << 5 << 4 << 0
                             << declined;
    QTest::newRow("decline of an undetermined peer")
        << 4 << false << false << int(NamesNone) << -1 << true << 5 << 4 << -1 << declined;
    // A postponement is meant for the sender's own devices, so one from the peer is ignored even
    // when it names our key. State 1 is the seeded request-sent state, left untouched.
    QTest::newRow("not now reaching the peer")
        << 5 << false << false << int(NamesOurs) << 2 << false << 1 << 0 << 2 << QString();
    QTest::newRow("unrecognised") << 0 << false << false << int(NamesNone) << 2 << false << 1 << 0
                                  << 2 << QString();
}

static MessageBody_KeyVerify recordOf(
    int kind, bool withKey, bool withHash, const QByteArray &named)
{
    // Each kind gets the fields by which it is recognised. The default case sets reply to false
    // and nothing else, which fits no kind and serves as the unrecognised record.
    MessageBody_KeyVerify r;
    switch (kind) {
    case 1:
        r.set_reply(true);
        break;
    case 2:
        r.set_reply(true);
        r.set_accept(true);
        break;
    case 3:
        r.set_reply(false);
        r.set_accept(true);
        break;
    case 4:
        r.set_reply(false);
        r.set_accept(false);
        break;
    case 5:
        // Both fields are set even when the named key is empty, since a "not now" is recognised by
        // the presence of the two.
        r.set_postponedidhash("someone");
        r.set_verifiedkey(named.toStdString());
        break;
    default:
        r.set_reply(false);
        break;
    }
    // Requests and accepts need a key on the wire to be recognised: "without key" sends it empty.
    if (kind == 1 || kind == 2)
        r.set_key(withKey ? "peer data key" : "");
    if (withHash)
        r.set_videohash("00ff");
    // For the other kinds an empty name leaves the field out altogether, so "naming no key" means
    // a missing field and not an empty one.
    if (kind != 5 && !named.isEmpty())
        r.set_verifiedkey(named.toStdString());
    return r;
}

void tst_TovraKeyVerificationMgr::receivedFromPeer()
{
    QFETCH(int, kind);
    QFETCH(bool, withKey);
    QFETCH(bool, withHash);
    QFETCH(int, names);
    QFETCH(int, before);
    QFETCH(bool, result);
    QFETCH(int, state);
    QFETCH(int, lastKind);
    QFETCH(int, after);
    QFETCH(QString, text);
    const QByteArray ours = tovraUserSigningKey();
    QVERIFY(!ours.isEmpty());
    const QByteArray named = names == NamesOurs ? ours
        : names == NamesOther                   ? QByteArray("someone else's key")
                                                : QByteArray();
    TovraConvo *convo = oneToOne({ m_bob });
    // Starting from request-sent instead of 0 makes the ignored rows distinguishable from those
    // that reset the state to 0.
    convo->setKeyVerState(Mgr::keyVerStateRequestSent);
    m_bob->Verified = before;
    TovraInbox *message = received(convo, m_bob, recordOf(kind, withKey, withHash, named), 100);
    QVERIFY(message);
    // Rows with an empty text column expect no change, so the text is copied before the manager
    // can replace it.
    const QString originalText = message->bodyText;
    QCOMPARE(m_mgr->onRecv(message), result);
    QCOMPARE(convo->guiVerificationState, state);
    QCOMPARE(convo->keyVerLastMsgType, lastKind);
    // A request makes the peer pending, whatever comes of the fetch.
    QCOMPARE(m_bob->Verified, kind == 1 ? int(TovraUser::kPending) : after);
    QCOMPARE(message->bodyText, text.isEmpty() ? originalText : text);
    QVERIFY(g_messages->sent.isEmpty()); // receiving never answers by itself
}

void tst_TovraKeyVerificationMgr::receivedFromOwnDevice_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("names");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("after");
    // A request sent from another device brings this one to state 1 as well. A verified Bob drops
    // from 2 to 1 here, whereas requestVerification on this device takes him from 2 to 0.
    QTest::newRow("request") << 1 << int(NamesNone) << 2 << 1 << 1;
    // The roles are reversed compared with a message from the peer: our own other device did the
    // approving, so the key it names is checked against Bob's. A match verifies him without any
    // action here, and a mismatch makes him undetermined.
    QTest::newRow("accept of the peer's key") << 2 << int(NamesPeers) << 1 << 4 << 2;
    QTest::newRow("complete of the peer's key") << 3 << int(NamesPeers) << 1 << 4 << 2;
    QTest::newRow("accept of another key") << 2 << int(NamesOther) << 1 << 0 << -1;
    QTest::newRow("complete of another key") << 3 << int(NamesOther) << 2 << 0 << -1;
    QTest::newRow("decline") << 4 << int(NamesNone) << 2 << 5 << 0;
    // The result equals that of postponing on this device: -1 becomes 0, and 2 stays 2.
    QTest::newRow("not now, undetermined peer") << 5 << int(NamesPeers) << -1 << 4 << 0;
    QTest::newRow("not now, verified peer") << 5 << int(NamesPeers) << 2 << 4 << 2;
}

void tst_TovraKeyVerificationMgr::receivedFromOwnDevice()
{
    QFETCH(int, kind);
    QFETCH(int, names);
    QFETCH(int, before);
    QFETCH(int, state);
    QFETCH(int, after);
    const QByteArray named = names == NamesPeers ? m_bobKey
        : names == NamesOther                    ? QByteArray("someone else's key")
                                                 : QByteArray();
    TovraConvo *convo = oneToOne({ m_bob });
    convo->keyVerLastMsgType = Kvm::KindAccept;
    m_bob->Verified = before;
    TovraInbox *message = received(convo, m_self, recordOf(kind, true, true, named), 100, true);
    QVERIFY(message);
    // Every kind in these rows is handled, including the "not now" that is refused when it comes
    // from the peer.
    QVERIFY(m_mgr->onRecv(message));
    QCOMPARE(convo->guiVerificationState, state);
    // An own request leaves the peer's earlier accept in place. Each of the other kinds means that
    // the exchange was answered elsewhere, so nothing may be left to answer on this device.
    QCOMPARE(convo->keyVerLastMsgType, kind == 1 ? qint32(Kvm::KindAccept) : 0);
    QCOMPARE(m_bob->Verified, after);
    QVERIFY(g_messages->sent.isEmpty());
}

void tst_TovraKeyVerificationMgr::fetchCompletions_data()
{
    QTest::addColumn<bool>("video"); // the video fetch completes, else the record lookup
    // State 7 is the one in which a finished lookup is still awaited, and success takes it to 3.
    // In states 4 and 5 a late success changes nothing. A failure leads to 6 from each of the
    // states tried here, late or not.
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("after");
    QTest::newRow("record fetched: ready for review") << false << 7 << true << 3;
    QTest::newRow("record lookup failed") << false << 7 << false << 6;
    QTest::newRow("late record lookup ignored") << false << 4 << true << 4;
    QTest::newRow("late failed record lookup") << false << 4 << false << 6;
    QTest::newRow("video fetch failed") << true << 7 << false << 6;
    QTest::newRow("late video ignored") << true << 5 << true << 5;
    QTest::newRow("late failed video") << true << 5 << false << 6;
}

void tst_TovraKeyVerificationMgr::fetchCompletions()
{
    QFETCH(bool, video);
    QFETCH(int, before);
    QFETCH(bool, success);
    QFETCH(int, after);
    TovraConvo *convo = oneToOne({ m_bob });
    convo->setKeyVerState(before);
    QPointer<TovraRequestContext> context;
    if (video) {
        auto *fetch = new TovraVerificationDataGetContext(m_bob->userId(), "key", true);
        context = fetch;
        // The slot gets just the context, so it has to find the conversation through the id stored
        // under argument 1.
        fetch->arguments.insert(1, convo->vGroupId());
        fetch->status = success ? 1 : -1;
        // The slot is called directly with a finished context, so the outcome is under the test's
        // control and no network request is made.
        m_mgr->slotVideoUploadDone(fetch);
    } else {
        auto *search = new TovraUserValidateSearch(0, m_bob->getUserName(), 0);
        context = search;
        search->arguments.insert(1, convo->vGroupId());
        search->status = success ? 1 : -1;
        m_mgr->slotUserValidationDone(search);
    }
    QCOMPARE(convo->guiVerificationState, after);
    // The slot takes over the context, even when it ignores the result. The retry lets the event
    // loop carry out a deferred deletion.
    QTRY_VERIFY(!context); // released in every case
}

void tst_TovraKeyVerificationMgr::videoKeyOfNewestRequestOrAccept()
{
    TovraConvo *convo = oneToOne({ m_bob });
    const auto keyed = [](int kind, const char *key) {
        MessageBody_KeyVerify r = recordOf(kind, true, true, QByteArray());
        // Requests and accepts get the given key in place of the fixed one from recordOf. A
        // decline is left without a key field, so the argument has no effect for it.
        if (kind == 1 || kind == 2)
            r.set_key(key);
        return r;
    };
    // The search compares timestamps among requests and accepts. The request at 100 gives way to
    // the accept at 200, the second accept at 200 is not later, the message at 0 is older than
    // both, and the decline at 300 does not take part. "accept key" is left.
    QVERIFY(received(convo, m_bob, keyed(1, "request key"), 100));
    QVERIFY(received(convo, m_bob, keyed(2, "accept key"), 200));
    QVERIFY(received(convo, m_bob, keyed(2, "same second"), 200)); // not strictly newer
    QVERIFY(received(convo, m_bob, keyed(1, "no time"), 0));
    QVERIFY(received(convo, m_bob, keyed(4, ""), 300)); // the newest is a decline
    QCOMPARE(m_mgr->getVideoEncryptionKey(convo), QByteArray("accept key"));
    QVERIFY(m_mgr->getVideoEncryptionKey(nullptr).isEmpty());
    // The conversation must have exactly one member; with two, the key stays empty just as it does
    // for a null conversation.
    QVERIFY(m_mgr->getVideoEncryptionKey(oneToOne({ m_bob, m_carol })).isEmpty());
    QVERIFY(m_mgr->getVideoEncryptionKey(oneToOne({ m_carol })).isEmpty()); // nothing received
}

namespace {

QStringList readList(const QString &path, bool *crlf)
{
    QFile file(path);
    // On failure the flag is left alone, so callers start it at false; an unreadable list then
    // fails their checks.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The flag demands a line break at the end and no line feed without a carriage return before
    // it. A single bare line feed makes the two counts differ.
    const QByteArray all = file.readAll();
    *crlf = all.endsWith("\r\n") && all.count('\n') == all.count("\r\n");
    QStringList words = QString::fromLatin1(all).split(QStringLiteral("\r\n"));
    // Splitting text that ends in a line break yields one empty string too many. Without this step
    // a list of 16384 words would count 16385.
    if (!words.isEmpty() && words.last().isEmpty())
        words.removeLast();
    return words;
}

} // namespace

void tst_TovraKeyVerificationMgr::wordListsStartWithTheirFirstWords()
{
    bool crlf1 = false, crlf2 = false;
    const QStringList one = readList(QStringLiteral(":/etc/wordlist.txt"), &crlf1);
    const QStringList two = readList(QStringLiteral(":/etc/wordlist.2.txt"), &crlf2);
    QVERIFY(crlf1 && crlf2);
    QCOMPARE(one.size(), 16384);
    QCOMPARE(two.size(), 16384);
    // The first words tell the two files apart, so an exchange of the lists would be noticed even
    // though their sizes are equal.
    QCOMPARE(one.mid(0, 3), (QStringList { "ab", "abdomen", "abdomens" }));
    QCOMPARE(two.mid(0, 3), (QStringList { "aback", "abacus", "abandon" }));
    // The pattern also rejects a stray space or control character left in a word.
    const QRegularExpression lower(QStringLiteral("^[a-z]+$"));
    for (const QStringList *list : { &one, &two }) {
        for (int i = 0; i < list->size(); ++i) {
            QVERIFY2(lower.match(list->at(i)).hasMatch(), qPrintable(list->at(i)));
            if (i > 0) // sorted, no word twice
                QVERIFY2(list->at(i - 1) < list->at(i), qPrintable(list->at(i)));
        }
    }
    // No word may occur in both lists. The reload test below relies on this to tell from a phrase
    // alone which list produced it.
    QVERIFY(
        !QSet<QString>(one.begin(), one.end()).intersects(QSet<QString>(two.begin(), two.end())));
}

void tst_TovraKeyVerificationMgr::wordListReloadRule()
{
    bool crlf = false;
    const QStringList one = readList(QStringLiteral(":/etc/wordlist.txt"), &crlf);
    const QStringList two = readList(QStringLiteral(":/etc/wordlist.2.txt"), &crlf);
    const QSet<QString> listOne(one.begin(), one.end());
    const QSet<QString> listTwo(two.begin(), two.end());
    // Which list a phrase came from: the lists share no word.
    const auto from = [&](const QStringList &phrase) {
        // An empty phrase gives 0, a phrase wholly from one list gives that list's number, and a
        // mixture gives -1. The empty case is taken out first because the loop would otherwise
        // leave both flags true and report list 1.
        if (phrase.isEmpty())
            return 0;
        bool inOne = true, inTwo = true;
        for (const QString &w : phrase) {
            inOne = inOne && listOne.contains(w);
            inTwo = inTwo && listTwo.contains(w);
        }
        return inOne ? 1 : inTwo ? 2 : -1;
    };
    // The same bytes are used throughout, so a difference between two phrases comes from the
    // loaded list and not from the data.
    const QByteArray data("signing key hash");
    // The core layer's list is swapped behind the manager's back: only a reload brings the
    // manager's list back.
    const auto swapBehind = [](int list) {
        return tovraLoadWordList(list == 1 ? QStringLiteral(":/etc/wordlist.txt")
                                           : QStringLiteral(":/etc/wordlist.2.txt"));
    };
    QCOMPARE(from(m_mgr->wordList(data, 1)), 1);
    QCOMPARE(m_mgr->wordList(data, 1).size(), 9);
    QCOMPARE(from(m_mgr->wordList(data, 3)), 2);
    // List 2 is active and the manager remembers set 2 after being asked for 3. This puts list 1
    // into the core layer without the manager knowing.
    QVERIFY(swapBehind(1));
    QCOMPARE(from(m_mgr->wordList(data, 2)), 1); // set 2 is the remembered set: no reload
    QCOMPARE(from(m_mgr->wordList(data, 3)), 2); // 3 is never the remembered set
    QVERIFY(swapBehind(1));
    // Set 0 brings the second list back as well, so it too causes a reload. The repeat below shows
    // that asking for 0 twice in a row reloads both times.
    QCOMPARE(from(m_mgr->wordList(data, 0)), 2);
    QVERIFY(swapBehind(1));
    QCOMPARE(from(m_mgr->wordList(data, 0)), 2);
    // The remembered set is not 1 at this point, so the first list is loaded again and 1 is
    // remembered.
    QCOMPARE(from(m_mgr->wordList(data, 1)), 1);
    QVERIFY(swapBehind(2));
    QCOMPARE(from(m_mgr->wordList(data, 1)), 2); // set 1 after set 1: no reload
    // Without data there is nothing to turn into words, and the phrase is empty instead of being
    // filled from the list.
    QVERIFY(m_mgr->wordList(QByteArray(), 1).isEmpty());
}

void tst_TovraKeyVerificationMgr::userWordsOfSigningKeyHash()
{
    // A null user stands for the account itself, so its words must equal those made from its own
    // signing key hash.
    const QStringList own = m_mgr->userWords(nullptr, 1);
    QCOMPARE(own.size(), 9);
    QCOMPARE(own, m_mgr->wordList(tovraUserSigningKeyHash(), 1));
    int status = 0;
    const QByteArray bobHash = TovraUser::signingKeyHashFromCore(m_bob, &status);
    QVERIFY(!bobHash.isEmpty());
    // Both sides ask for the same set, so the comparison depends on the hash alone. The core hash
    // is verified as non-empty first, since two empty phrases would also be equal.
    QCOMPARE(m_mgr->userWords(m_bob, 2), m_mgr->wordList(bobHash, 2));
    // The sets use lists without a common word, so the phrases differ for the same key. Changing
    // the set forces a reload, which makes the result independent of which side is evaluated
    // first.
    QVERIFY(m_mgr->userWords(m_bob, 2) != m_mgr->userWords(m_bob, 1));
}

QTEST_GUILESS_MAIN(tst_TovraKeyVerificationMgr)
#include "tst_TovraKeyVerificationMgr.moc"
