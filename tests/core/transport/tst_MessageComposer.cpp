// The composer in front of the program's message service on the loopback deployment: what it
// refuses (and that a refusal leaves nothing behind), what it sends (trimmed, encoded once: the
// stored body and what Bob's device decodes are the text), and that quick sends each end once.

#include "MessageServiceTestSupport.h"
#include "core/api/TovraComposeCtx.h"
#include "core/model/TovraOutbox.h"
#include "core/transport/MessageComposer.h"

#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace TransportTest;
using TovraCore::TovraInbox;
using TovraCore::TovraMessage;
using tovratest::World;

namespace {

// The text a stored or received body carries; a null string when the bytes do not parse.
QString bodyText(const QByteArray &bytes)
{
    MessageBody body;
    // Bytes that parse but hold another kind of body also give the null string, so a comparison
    // with a non-empty text fails in both cases.
    if (!TovraWire::fromByteArray(bytes, &body) || !body.has_text())
        return QString();
    return QString::fromStdString(body.text().text());
}

} // namespace

// The slots share one world, message service and composer, and Qt Test runs them in the order they
// are declared. Messages sent to Bob by one test stay waiting for his device in the next, so the
// tests pick out their own by send id or message id.
class tst_MessageComposer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void refusalsLeaveNothingBehind_data();
    void refusalsLeaveNothingBehind();
    void sendsTheTrimmedTextEncodedOnce_data();
    void sendsTheTrimmedTextEncodedOnce();
    void failedSendCompletesWithItsReason();
    // Last: Bob's device takes over the session and the database.
    void twoQuickSendsEachCompleteOnceAndArrive();

private:
    // Meant to be read before and after a send: the difference is what counts, not the number
    // itself.
    static int storedMessages() { return World::count(QStringLiteral("Tovra_Message"), {}); }
    // The completion of the queued send, waited for; Queued when none came.
    MessageSendOutcome completion(QSignalSpy &spy, quint64 sendId);

    World m_world;
    DeviceAccount m_b1;
    std::unique_ptr<TovraMessageService> m_service;
    // Built on the raw pointer of m_service, so it has to be destroyed before the service.
    // Declaring it later gives that order, and cleanupTestCase keeps to it too.
    std::unique_ptr<MessageComposer> m_composer;
    TovraConvo *m_bob = nullptr;
};

void tst_MessageComposer::initTestCase()
{
    QVERIFY(m_world.setUpRuntime(QStringLiteral("tst_MessageComposer")));
    QVERIFY(m_world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), true, &m_b1));
    m_service = std::make_unique<TovraMessageService>();
    QSignalSpy state(m_service.get(), &TovraMessageService::signalState);
    QVERIFY(m_service->login());
    // The logged-in state is waited for with the event loop running, so no test sends before the
    // service is ready.
    QTRY_COMPARE(m_service->serviceState(), ServiceLoggedIn);
    m_composer = std::make_unique<MessageComposer>(m_service.get());
    m_bob = World::conversation({ World::contact(QStringLiteral("bob")) }, TovraConvo::OneToOne);
    QVERIFY(m_bob);
}

void tst_MessageComposer::cleanupTestCase()
{
    // Users go before what they use: the composer points at the service, and the service runs on
    // the world's runtime.
    m_composer.reset();
    m_service.reset();
    m_world.tearDown();
}

// The spy must exist before the send, or a quick completion could be missed. Outcomes of other
// sends are passed over, and the caller checks the total count itself.
MessageSendOutcome tst_MessageComposer::completion(QSignalSpy &spy, quint64 sendId)
{
    MessageSendOutcome found;
    // Queued doubles as "nothing found yet": it keeps the wait going, and it is what the caller
    // sees after the 20 seconds run out.
    found.status = MessageSendStatus::Queued;
    // Kept outside the lambda so that each poll goes on where the last one stopped and reads every
    // recorded signal once.
    int read = 0;
    (void)QTest::qWaitFor(
        [&] {
            for (; read < spy.count(); ++read) {
                const auto outcome = spy.at(read).at(0).value<MessageSendOutcome>();
                if (outcome.sendId == sendId)
                    found = outcome;
            }
            return found.status != MessageSendStatus::Queued;
        },
        20000);
    return found;
}

void tst_MessageComposer::refusalsLeaveNothingBehind_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("convo"); // "bob", or an id no conversation has
    QTest::addColumn<bool>("session");
    QTest::addColumn<bool>("service");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");

    const QString limit(EnvironmentMgr::kMaxMessageSize, QLatin1Char('a'));
    const int tooLong = int(MessageSendStatus::TooLong);
    QTest::newRow("empty") << ""
                           << "bob" << true << true << int(MessageSendStatus::Empty) << "";
    QTest::newRow("blanks only") << " \t\n "
                                 << "bob" << true << true << int(MessageSendStatus::Empty) << "";
    // The limit itself is already refused. The longest text that passes is one character shorter,
    // which the "one under the limit after trimming" row of the sending test covers.
    QTest::newRow("exactly the limit")
        << limit << "bob" << true << true << tooLong << "Message too long";
    // Trimming takes off the two blanks but leaves kMaxMessageSize + 1 letters, still too long.
    QTest::newRow("over the limit with trailing blanks")
        << limit + QStringLiteral("a  ") << "bob" << true << true << tooLong << "Message too long";
    // One blank and kMaxMessageSize - 1 letters make exactly the limit. If leading blanks were
    // trimmed, this text would be short enough to send.
    QTest::newRow("leading blanks count") << QStringLiteral(" ") + limit.left(limit.size() - 1)
                                          << "bob" << true << true << tooLong << "Message too long";
    QTest::newRow("no session") << "hello"
                                << "bob" << false << true << int(MessageSendStatus::NoSession)
                                << MessageComposer::statusText(MessageSendStatus::NoSession);
    QTest::newRow("not a member") << "hello"
                                  << "Sno-such-room" << true << true
                                  << int(MessageSendStatus::NotMember)
                                  << MessageComposer::statusText(MessageSendStatus::NotMember);
    QTest::newRow("no message service")
        << "hello"
        << "bob" << true << false << int(MessageSendStatus::NotQueued)
        << MessageComposer::statusText(MessageSendStatus::NotQueued);
}

void tst_MessageComposer::refusalsLeaveNothingBehind()
{
    QFETCH(QString, typed);
    QFETCH(QString, convo);
    QFETCH(bool, session);
    QFETCH(bool, service);
    QFETCH(int, status);
    QFETCH(QString, text);

    MessageComposer withoutService(nullptr);
    MessageComposer &composer = service ? *m_composer : withoutService;
    QSignalSpy completed(&composer, &MessageComposer::sendCompleted);
    const int stored = storedMessages();
    // "bob" in the data stands for the real conversation's id; any other value is passed on as it
    // is.
    const QString convoId = convo == QLatin1String("bob") ? m_bob->vGroupID : convo;
    if (!session)
        setActiveSessionContext(nullptr);
    const MessageSendOutcome outcome = composer.send({ convoId, typed });
    // Puts Alice's session back before the first check: a failing QCOMPARE returns at once, and
    // the rows after "no session" would otherwise run without one.
    m_world.useAlice();

    QCOMPARE(int(outcome.status), status);
    QCOMPARE(outcome.text, text);
    QCOMPARE(outcome.convoId, convoId);
    // Zero marks a send that was never accepted; a queued one has an id other than zero.
    QCOMPARE(outcome.sendId, quint64(0));
    // No record, no send on its way, no completion to come.
    QCOMPARE(storedMessages(), stored);
    QVERIFY(TovraSendContext::pendingSendRequests().isEmpty());
    // A completion could still be on its way. Waiting for the send worker and then handling this
    // thread's events gives it the chance to arrive, so the zero count below means something.
    runOn(m_service->sendWorker(), [] {});
    QCoreApplication::processEvents();
    QCOMPARE(completed.count(), 0);
}

void tst_MessageComposer::sendsTheTrimmedTextEncodedOnce_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    const QString underLimit(EnvironmentMgr::kMaxMessageSize - 1, QLatin1Char('b'));
    QTest::newRow("plain") << "hello bob"
                           << "hello bob";
    QTest::newRow("trailing newline and tab") << "hi \n\t"
                                              << "hi";
    QTest::newRow("leading blanks and inner lines kept") << "  two\n\nlines \n"
                                                         << "  two\n\nlines";
    // Typed, this is kMaxMessageSize + 3 characters; without its four trailing blanks it is
    // kMaxMessageSize - 1. It passes only because the length is measured after trimming.
    QTest::newRow("one under the limit after trimming")
        << underLimit + QStringLiteral(" \n  ") << underLimit;
    QTest::newRow("not latin") << QStringLiteral("grüße, 你好 🙂")
                               << QStringLiteral("grüße, 你好 🙂");
}

void tst_MessageComposer::sendsTheTrimmedTextEncodedOnce()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QSignalSpy completed(m_composer.get(), &MessageComposer::sendCompleted);

    const MessageSendOutcome queued = m_composer->send({ m_bob->vGroupID, typed });
    QCOMPARE(int(queued.status), int(MessageSendStatus::Queued));
    QVERIFY(queued.text.isEmpty());
    QVERIFY(queued.sendId != 0);

    const MessageSendOutcome done = completion(completed, queued.sendId);
    QVERIFY2(done.status == MessageSendStatus::Sent, qPrintable(done.text));
    QCOMPARE(done.convoId, m_bob->vGroupID);
    QVERIFY(!done.msgId.isEmpty());
    // Checked after the wait, so a second completion already delivered for the same send would
    // show here.
    QCOMPARE(completed.count(), 1);

    // The conversation's record holds the one encoded body, and it is the trimmed text.
    TovraMessage *record = m_bob->findMessage(done.msgId);
    QVERIFY(record);
    QCOMPARE(record->state, qint32(TovraMessage::Sent));
    QCOMPARE(bodyText(record->bodyData), sent);
    // Bob's device has not signed in yet, so the server still holds the message for it.
    QVERIFY(m_world.deployment->waiting(m_b1.appId).contains(done.msgId));
}

void tst_MessageComposer::failedSendCompletesWithItsReason()
{
    // Nobody of this name exists on the server: the recipients' validation fails.
    TovraUser *nobody = World::contact(QStringLiteral("nobody"));
    QVERIFY(nobody);
    TovraConvo *convo = World::conversation({ nobody }, TovraConvo::OneToOne);
    QSignalSpy completed(m_composer.get(), &MessageComposer::sendCompleted);
    const MessageSendOutcome queued = m_composer->send({ convo->vGroupID, QStringLiteral("hi?") });
    // The composer accepts the send, since the conversation exists; the failure comes later,
    // through sendCompleted.
    QCOMPARE(int(queued.status), int(MessageSendStatus::Queued));

    const MessageSendOutcome done = completion(completed, queued.sendId);
    QCOMPARE(int(done.status), int(MessageSendStatus::Failed));
    QVERIFY(!done.text.isEmpty());
    QCOMPARE(done.convoId, convo->vGroupID);
    QCOMPARE(completed.count(), 1);
}

void tst_MessageComposer::twoQuickSendsEachCompleteOnceAndArrive()
{
    QSignalSpy completed(m_composer.get(), &MessageComposer::sendCompleted);
    const QStringList texts { QStringLiteral("first, written quickly"), QStringLiteral("second") };
    // The received texts are sorted before the comparison at the end, so the expected list must be
    // in sorted order already.
    QVERIFY(std::is_sorted(texts.begin(), texts.end()));
    QList<quint64> sendIds;
    for (const QString &text : texts) {
        const MessageSendOutcome queued = m_composer->send({ m_bob->vGroupID, text });
        QCOMPARE(int(queued.status), int(MessageSendStatus::Queued));
        sendIds.append(queued.sendId);
    }
    QTRY_COMPARE_WITH_TIMEOUT(completed.count(), 2, 20000);
    QList<quint64> completedIds;
    QStringList ids;
    for (const QList<QVariant> &args : qAsConst(completed)) {
        const auto outcome = args.at(0).value<MessageSendOutcome>();
        QVERIFY2(outcome.status == MessageSendStatus::Sent, qPrintable(outcome.text));
        completedIds.append(outcome.sendId);
        ids.append(outcome.msgId);
    }
    // The recipients' validations run on the task service side by side: the two may end in
    // either order, but each ends once.
    std::sort(completedIds.begin(), completedIds.end());
    // Send ids are expected to rise in the order of sending, so only the completed ones are
    // sorted. One send completing twice would give a repeated id and fail here.
    QCOMPARE(completedIds, sendIds);
    const QStringList waiting = m_world.deployment->waiting(m_b1.appId);
    QVERIFY(waiting.contains(ids.at(0)) && waiting.contains(ids.at(1)));
    // Must come before the change of device: work still running for Alice would be lost or go on
    // with Bob's session and database.
    QVERIFY(deviceSettled(m_service.get()));

    // Bob's device opens both, in order, as the texts typed.
    TovraDBAdapter::closeDatabase();
    QVERIFY(
        m_world.signInAgain(m_b1.appId) && m_world.openDatabase() && m_world.storeKeys(m_b1.appId));
    QStringList received;
    for (const std::unique_ptr<TovraInbox> &inbox : receiveAllThroughRuntime()) {
        // Bob's device also receives what the earlier tests sent him; only the two messages of
        // this test count.
        if (ids.contains(inbox->msgID))
            received.append(inbox->bodyText);
    }
    // Makes the comparison independent of the order of arrival: it proves that both texts came
    // through unchanged, not which came first.
    received.sort();
    QCOMPARE(received, texts);
}

QTEST_MAIN(tst_MessageComposer)
#include "tst_MessageComposer.moc"
