// The signalling client against the test relay: the connection request and avatar, the relay's
// answers before and after acceptance, the end of the call from either side, a pending relay
// address, participants joining and leaving, hold, add-to-call and the screen-share negotiation.
// Message tables come from the relay's record of what it received, in order.

#include "ConnectionManagerFixture.h"

using namespace calltest;

namespace {

// The call window's root as the registry and the manager call it: every function recorded as
// "name argument".
class RecordingRoot : public QObject
{
    Q_OBJECT
public:
    // Returns a copy made under the lock, so a caller can walk the list while further calls are
    // being recorded.
    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    // Picks the entries whose whole first word is the function's name and returns the rest of
    // each, in call order: "createCallTile bob" gives "bob" when asked for createCallTile. The
    // second section runs to the end of the entry, so an argument with spaces stays whole, and an
    // empty argument comes back as an empty string.
    QStringList argumentsOf(const QString &function) const
    {
        QStringList out;
        for (const QString &call : calls())
            if (call.section(QLatin1Char(' '), 0, 0) == function)
                out << call.section(QLatin1Char(' '), 1);
        return out;
    }

    // These take a QVariant and are invokable, the form QML functions have, so they can be called
    // by name through the meta-object system. Calling a function that is not declared here would
    // leave no record.
    Q_INVOKABLE void createCallTile(const QVariant &v) { record("createCallTile", v); }
    Q_INVOKABLE void setActiveSpeaker(const QVariant &v) { record("setActiveSpeaker", v); }
    Q_INVOKABLE void setScreenSharer(const QVariant &v) { record("setScreenSharer", v); }
    Q_INVOKABLE void setScreenShareState(const QVariant &v) { record("setScreenShareState", v); }
    Q_INVOKABLE void setRemoteScreenShareState(const QVariant &v)
    {
        record("setRemoteScreenShareState", v);
    }

private:
    // A bool argument becomes the word "true" or "false" through QVariant::toString, which is why
    // the tests compare with these words.
    void record(const char *function, const QVariant &v)
    {
        QMutexLocker lock(&m_mutex);
        // Both values go through one arg() call, which replaces the markers in a single pass, so a
        // percent sign in an argument is not taken for a marker.
        m_calls << QStringLiteral("%1 %2").arg(QLatin1String(function), v.toString());
    }
    // Mutable because the const readers must lock it too.
    mutable QMutex m_mutex;
    QStringList m_calls;
};

// Builds an entry whose name and user id are the same. Hold, screen share and encrypted name stay
// unset, so a test adds just the field it is about and an absent field can be told from a false
// one.
Proto::UserStatus status(const std::string &userId, Proto::UserStatus::Action action)
{
    Proto::UserStatus s;
    s.set_action(action);
    s.set_name(userId);
    s.set_userid(userId);
    return s;
}

using IdList = QList<int>;

} // namespace

// Alice is the manager under test, bob a second participant driven by the test. Qt Test runs
// init() and cleanup() around each test function and each data row, so no row sees another's
// records. Results arrive asynchronously, so the tests poll with waitUntil; a check that something
// did not happen comes after a later event that proves the earlier input was handled.
class tst_ConnectionManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { f.initTestCase(); }
    void cleanupTestCase() { f.cleanupTestCase(); }
    void init()
    {
        // The root is made and handed over before f.init(), so the fixture is set up with this
        // row's root and not with a pointer to the last one.
        root = std::make_unique<RecordingRoot>();
        f.root = root.get();
        f.init();
    }
    void cleanup()
    {
        // The fixture goes down first because f.root is a bare pointer: deleting the root before
        // that would leave the fixture with a dangling pointer while it shuts down.
        f.cleanup();
        root.reset();
    }

    void introducesItselfWithEncryptedName();
    void withoutCallKeyTheNameGoesEmpty();
    void answersBeforeAndAfterAcceptance();
    void closeEndsTheCall_data();
    void closeEndsTheCall();
    void endCallFromTheRelayIsNotAnswered();
    void pendingAddressIsTriedWhenTheCurrentEnds();
    void connectionEndedBeforeAcceptanceIsAFailedJoin();

    void participantsJoinAndLeave();
    void userStatusEntries_data();
    void userStatusEntries();
    void joinNamesFromTheRelay_data();
    void joinNamesFromTheRelay();
    void holdBothWays();
    void addToCallBothWays();
    void screenShareAcceptedAndStopped();
    void screenShareFollowsOtherSharers();

private:
    Fixture f;
    // Owns the object f.root points to. Being declared after f it would be destroyed before it, so
    // cleanup() fixes the order by hand.
    std::unique_ptr<RecordingRoot> root;
};

void tst_ConnectionManager::introducesItselfWithEncryptedName()
{
    // Bob joins first so that he is there to see alice's join at the end, and so that his key can
    // decode her name.
    QVERIFY(f.joinBob());
    const QString address = f.relayAddress();
    QVERIFY(f.manager->Connect(address));
    // A second Connect to the address already in use returns false and, as the record below shows,
    // adds nothing to what the relay receives.
    QVERIFY(!f.manager->Connect(address));
    f.manager->SendConnectionRequest(
        QStringLiteral("alice"), QStringLiteral("alice"), QString::fromLatin1(kEvent));
    // A picture's bytes, not text: carried as they are.
    const QByteArray jpeg = QByteArray::fromHex("ffd8ffe000104a46494600ff00c3fe80ffd9");
    // Sent straight after the request, without waiting for the relay's answer; the ordered record
    // below checks that it still arrives second.
    f.manager->SendUserAvatar(jpeg);
    // The hub address stays empty until an accepting answer arrives, so a non-empty one also means
    // that alice was let in.
    QVERIFY(waitUntil([&] { return !f.manager->HubAddress().isEmpty(); }, scaledMs(10000)));
    // The hub's "localhost" stands for the relay's host.
    QVERIFY2(f.manager->HubAddress().startsWith(QStringLiteral("127.0.0.1:")),
        qPrintable(f.manager->HubAddress()));
    QVERIFY(waitUntil([&] { return f.aliceIds().size() == 2; }, scaledMs(10000)));
    QCOMPARE(f.aliceIds(), (IdList { Proto::CONNECTION_REQUEST, Proto::USER_AVATAR }));

    Proto::ConnectionRequest request;
    QVERIFY(f.lastFromAlice(Proto::CONNECTION_REQUEST, &request));
    QCOMPARE(request.uid(), std::string("alice"));
    QCOMPARE(request.name(), std::string("alice"));
    QCOMPARE(request.userid(), std::string("alice"));
    QCOMPARE(request.info(), std::string("net-7"));
    QCOMPARE(request.eventid(), std::string(kEvent));
    // Presence is tested, not value: an optional field sent with its default value would look the
    // same in a comparison.
    QVERIFY(!request.has_role() && !request.has_sid() && !request.has_status());
    // The plain name travels in the name field, but it must not be readable inside the encrypted
    // one. The next check then shows that bob gets it back by decoding.
    QVERIFY(request.encryptedusername().find("alice") == std::string::npos);
    QCOMPARE(f.bob->decodeContactData(QByteArray::fromStdString(request.encryptedusername())),
        QByteArray("alice"));

    Proto::AvatarFrame avatar;
    QVERIFY(f.lastFromAlice(Proto::USER_AVATAR, &avatar));
    // Compared byte for byte: the sample has zero bytes and sequences that are not valid UTF-8, so
    // a detour through text or a C string would change it.
    QCOMPARE(QByteArray::fromStdString(avatar.data()), jpeg);
    QVERIFY(!avatar.has_user_name() && !avatar.has_sid() && !avatar.has_userid());

    QVERIFY(waitUntil([&] { return f.bobSaw("alice", Proto::UserStatus::JOIN); }, scaledMs(10000)));
}

void tst_ConnectionManager::withoutCallKeyTheNameGoesEmpty()
{
    // The manager was built on the callback manager's bare pointer, so it must be gone before that
    // object is replaced, and the new one must exist before the next manager is built.
    f.manager.reset();
    f.callbackManager = std::make_unique<CallbackManager>(QByteArray());
    f.manager = std::make_unique<ConnectionManager>(f.callbackManager.get());
    QVERIFY(f.joinAlice());
    Proto::ConnectionRequest request;
    QVERIFY(f.lastFromAlice(Proto::CONNECTION_REQUEST, &request));
    // The field must be sent and be empty; testing only for emptiness would also pass if it were
    // left out. The plain name is still sent.
    QVERIFY(request.has_encryptedusername());
    QVERIFY(request.encryptedusername().empty());
    QCOMPARE(request.name(), std::string("alice"));
}

void tst_ConnectionManager::answersBeforeAndAfterAcceptance()
{
    // With a refusal as the first answer, alice stays unaccepted on a connection that remains
    // open, and the test can then inject answers of its own.
    f.relay->setRejectAll(true);
    QVERIFY(f.manager->Connect(f.relayAddress()));
    f.manager->SendConnectionRequest(
        QStringLiteral("alice"), QStringLiteral("alice"), QString::fromLatin1(kEvent));
    QVERIFY(waitUntil([&] { return f.manager->connectionError() == QLatin1String("rejected"); },
        scaledMs(10000)));
    QVERIFY(f.manager->HubAddress().isEmpty());
    // The relay's number for alice's connection, negative when there is none. Injecting by number
    // is needed because she has not been accepted.
    const int connection = f.connectionOf("alice");
    QVERIFY(connection >= 0);
    // For complete messages only. The two malformed answers below are passed to injectToConnection
    // as raw bytes.
    const auto inject = [&](const Proto::ConnectionResponse &r) {
        return f.relay->injectToConnection(connection, Proto::CONNECTION_RESPONSE, 0, encoded(r));
    };

    // Neither a pending answer nor ones that do not parse connect; the first accepted one does.
    Proto::ConnectionResponse pending;
    pending.set_answer(Proto::ConnectionResponse::PENDING);
    // Each answer names a different port, 1, 2 and 5000, so the address that ends up in the
    // manager tells which answer was taken.
    pending.set_hub_addr("localhost:1/pending");
    Proto::ConnectionResponse noMaxUsers;
    noMaxUsers.set_answer(Proto::ConnectionResponse::ACCEPTED);
    noMaxUsers.set_hub_addr("localhost:2/broken");
    // The info part is filled except for one required field, which makes the whole message
    // uninitialised. The check below guards the test itself: if the field became optional, this
    // answer would parse and the case would lose its meaning.
    noMaxUsers.mutable_info()->set_user_count(1);
    noMaxUsers.mutable_info()->set_session_name("s");
    QVERIFY(!noMaxUsers.IsInitialized());
    QByteArray unknownAnswer = encoded(pending);
    // Byte 0 is the tag of the answer field and byte 1 its value. A proto2 parser sets an unknown
    // enumeration value aside as an unknown field, so the answer counts as missing.
    unknownAnswer[1] = 4; // answer: a value the enumeration does not have
    Proto::ConnectionResponse accepted;
    accepted.set_answer(Proto::ConnectionResponse::ACCEPTED);
    accepted.set_hub_addr("localhost:5000/tok");
    accepted.set_error_code(-1);
    // The order matters: the accepting answer goes last, so once it takes effect the three before
    // it have been handled. Had one of them connected, the address would show port 1 or 2.
    QVERIFY(inject(pending));
    // The partial serialiser is needed because the ordinary one insists on required fields being
    // set.
    QVERIFY(f.relay->injectToConnection(connection, Proto::CONNECTION_RESPONSE, 0,
        QByteArray::fromStdString(noMaxUsers.SerializePartialAsString())));
    QVERIFY(f.relay->injectToConnection(connection, Proto::CONNECTION_RESPONSE, 0, unknownAnswer));
    QVERIFY(inject(accepted));
    QVERIFY(waitUntil([&] { return !f.manager->HubAddress().isEmpty(); }, scaledMs(10000)));
    QCOMPARE(f.manager->HubAddress(), QStringLiteral("127.0.0.1:5000/tok"));

    // Later answers of any kind leave the hub address; a rejection's error is kept.
    Proto::ConnectionResponse again = accepted;
    // Carries a different address, so an answer wrongly taken after acceptance would show in the
    // final comparison.
    again.set_hub_addr("localhost:6000/other");
    again.set_answer(Proto::ConnectionResponse::PENDING);
    Proto::ConnectionResponse rejected;
    rejected.set_answer(Proto::ConnectionResponse::REJECTED);
    rejected.set_error("last");
    QVERIFY(inject(again));
    QVERIFY(inject(rejected));
    // The rejection was injected after the pending answer, so its error text also shows that the
    // pending one has been dealt with before the address is compared.
    QVERIFY(waitUntil(
        [&] { return f.manager->connectionError() == QLatin1String("last"); }, scaledMs(10000)));
    QCOMPARE(f.manager->HubAddress(), QStringLiteral("127.0.0.1:5000/tok"));
}

void tst_ConnectionManager::closeEndsTheCall_data()
{
    QTest::addColumn<bool>("sendEndCall");
    // The complete list of records expected from alice, so a row without END_CALL also fails if
    // one is sent.
    QTest::addColumn<IdList>("ids");
    QTest::newRow("told") << true << IdList { Proto::CONNECTION_REQUEST, Proto::END_CALL };
    QTest::newRow("not told") << false << IdList { Proto::CONNECTION_REQUEST };
}

void tst_ConnectionManager::closeEndsTheCall()
{
    QFETCH(bool, sendEndCall);
    QFETCH(IdList, ids);
    QVERIFY(f.joinBob());
    QVERIFY(f.joinAlice());
    f.manager->Close(sendEndCall);
    // Passes true on purpose: in the "not told" row a second Close that still did something would
    // add an END_CALL to the record.
    f.manager->Close(true); // closed already: nothing more
    // The connection ends after what was sent on it.
    QVERIFY(
        waitUntil([&] { return f.bobSaw("alice", Proto::UserStatus::LEAVE); }, scaledMs(10000)));
    // Bob has seen alice leave, so the relay is done with her connection and the list is final.
    QCOMPARE(f.aliceIds(), ids);
    QCOMPARE(f.bob->endCallReceived(), sendEndCall);
    // Destroying the manager after Close must not send anything more either, hence the same
    // comparison again.
    f.manager.reset();
    QCOMPARE(f.aliceIds(), ids);
}

void tst_ConnectionManager::endCallFromTheRelayIsNotAnswered()
{
    QVERIFY(f.joinAlice());
    QVERIFY(f.joinBob());
    // Bob ends the call and the relay passes it on, so for alice the end comes from outside and
    // not from her own Close.
    QVERIFY(f.bob->send(Proto::END_CALL, std::string()));
    QVERIFY(waitUntil([&] { return f.manager->endCallReceived(); }, scaledMs(10000)));
    // The argument is "false" for a call ended by the other side; in the pending address test,
    // where the connection drops, it is "true". The count shows that it is reported once.
    QVERIFY(
        waitUntil([&] { return f.host->count(QStringLiteral("callConnectionEnded false")) == 1; },
            scaledMs(10000)));
    // Both share indicators are switched off at the end of the call, although nobody shared. Their
    // order is not checked.
    QVERIFY(waitUntil(
        [&] {
            return root->argumentsOf(QStringLiteral("setScreenShareState"))
                       .contains(QStringLiteral("false"))
                && root->argumentsOf(QStringLiteral("setRemoteScreenShareState"))
                       .contains(QStringLiteral("false"));
        },
        scaledMs(10000)));
    // Asks for END_CALL to be sent, yet none may go out, since the call was already ended from the
    // relay's side. The record is read after bob saw alice leave, when nothing more can be added
    // to it.
    f.manager->Close(true);
    QVERIFY(
        waitUntil([&] { return f.bobSaw("alice", Proto::UserStatus::LEAVE); }, scaledMs(10000)));
    QVERIFY(!f.aliceIds().contains(Proto::END_CALL));
}

void tst_ConnectionManager::pendingAddressIsTriedWhenTheCurrentEnds()
{
    // Both reach the same relay but spell its host differently, so the host in the hub address
    // later tells which of the two was used.
    const QString first = f.relayAddress(), second = f.relayAddress("localhost");
    QVERIFY(f.manager->Connect(first));
    // False comes back both for the address in use and for a new one. The new one is kept for
    // later, as the rest of the test shows.
    QVERIFY(!f.manager->Connect(first));
    QVERIFY(!f.manager->Connect(second));
    // A first record that is not a connection request makes the relay close the connection.
    f.manager->SendUserAvatar(QByteArray("x"));
    // The drop is reported once even though another address is still to be tried.
    QVERIFY(
        waitUntil([&] { return f.host->count(QStringLiteral("callConnectionEnded true")) == 1; },
            scaledMs(10000)));
    // Waits for the log to show the connect to the second address followed by an established
    // connection. Sending the request earlier could put it on the connection that is ending.
    QVERIFY(waitUntil(
        [&] {
            return LogLines::seenAfter(
                "VV_PIPIT_CONNECT: address: " + second, "VV_PIPIT_CONNECTION_ESTABLISHED");
        },
        scaledMs(10000)));
    f.manager->SendConnectionRequest(
        QStringLiteral("alice"), QStringLiteral("alice"), QString::fromLatin1(kEvent));
    // The request went to the pending address, whose host stands in the hub address.
    QVERIFY(waitUntil([&] { return !f.manager->HubAddress().isEmpty(); }, scaledMs(10000)));
    QVERIFY2(f.manager->HubAddress().startsWith(QStringLiteral("localhost:")),
        qPrintable(f.manager->HubAddress()));
    // A sorted set of the distinct connection numbers. Taking begin() as the first connection and
    // rbegin() as the second relies on the relay numbering them upwards.
    std::set<int> connections;
    for (const auto &a : f.relay->arrivals())
        connections.insert(a.connection);
    QCOMPARE(int(connections.size()), 2);
    // The avatar sent on the first connection is not repeated on the second, which carries the
    // request alone.
    QCOMPARE(f.idsOn(*connections.begin()), IdList { Proto::USER_AVATAR });
    QCOMPARE(f.idsOn(*connections.rbegin()), IdList { Proto::CONNECTION_REQUEST });
}

void tst_ConnectionManager::connectionEndedBeforeAcceptanceIsAFailedJoin()
{
    QVERIFY(f.manager->Connect(f.relayAddress()));
    // Connecting alone is not a failure; the flag may change only once the connection ends without
    // an acceptance.
    QVERIFY(!f.manager->connectFailed());
    // A first record that is not a connection request makes the relay close the connection.
    f.manager->SendUserAvatar(QByteArray("x"));
    QVERIFY(waitUntil([&] { return f.manager->connectFailed(); }, scaledMs(10000)));
    // The session says it (once, as its join failure); call control is not told a second time.
    QVERIFY(f.manager->HubAddress().isEmpty());
    // Differs from the pending address test, where the same kind of drop is reported to call
    // control once: here no other address is waiting.
    QCOMPARE(f.host->count(QStringLiteral("callConnectionEnded true")), 0);
}

void tst_ConnectionManager::participantsJoinAndLeave()
{
    QVERIFY(f.joinAlice());
    QVERIFY(f.joinBob());
    // The tile, the join notice and the hold entry are awaited separately, so the test does not
    // depend on the order in which they appear.
    QVERIFY(waitUntil(
        [&] { return root->argumentsOf(QStringLiteral("createCallTile")).contains("bob"); },
        scaledMs(10000)));
    QVERIFY(waitUntil(
        [&] { return f.host->count(QStringLiteral("callUserJoined")) == 1; }, scaledMs(10000)));
    // The default is true, so a missing entry does not pass: the wait ends only when bob has an
    // entry and it says he is not on hold.
    QVERIFY(waitUntil(
        [&] { return CallbackManager::holdStates().value(QStringLiteral("bob"), true) == false; },
        scaledMs(10000)));
    // Nobody shares: the remote share indicator is off and the manager may ask to share.
    QCOMPARE(f.manager->screenShareState(), ConnectionManager::Idle);
    f.bob->leave();
    QVERIFY(waitUntil(
        [&] { return f.host->count(QStringLiteral("callUserLeft")) == 1; }, scaledMs(10000)));
    // Checked without waiting, so the hold entry must be gone by the time the departure is
    // announced. A later removal would make this test fail now and then.
    QVERIFY(!CallbackManager::holdStates().contains(QStringLiteral("bob")));
}

void tst_ConnectionManager::userStatusEntries_data()
{
    QTest::addColumn<QByteArray>("payload");
    // Tiles expected besides the one for carol, whose join the test adds after the payload as a
    // marker.
    QTest::addColumn<QStringList>("tiles");

    // Packs the entries into one message in the given order, since several rows depend on what
    // stands before or after a bad entry.
    const auto list = [](std::initializer_list<Proto::UserStatus> entries) {
        Proto::UserList l;
        for (const auto &e : entries)
            *l.add_sessions() = e;
        return l;
    };
    // Both damaged entries still serialise normally, so these two fields are optional and the
    // client has to look for them. Bob comes last to show that the rest of the batch is still
    // handled.
    Proto::UserStatus noUserId = status("dave", Proto::UserStatus::JOIN);
    noUserId.clear_userid();
    Proto::UserStatus noAction = status("dave", Proto::UserStatus::JOIN);
    noAction.clear_action();
    QTest::newRow("entries without action or userid are skipped")
        << encoded(list({ noUserId, noAction, status("bob", Proto::UserStatus::JOIN) }))
        << QStringList { "bob" };
    // The name is a required field, so without it the list as a whole does not parse. Bob stands
    // before the bad entry and still gets no tile.
    Proto::UserStatus noName = status("dave", Proto::UserStatus::JOIN);
    noName.clear_name();
    QTest::newRow("an entry without name fails the whole batch") << QByteArray::fromStdString(
        list({ status("bob", Proto::UserStatus::JOIN), noName }).SerializePartialAsString())
                                                                 << QStringList();
    // A participant list can include alice herself, and she must not get a tile as if she were
    // someone else.
    QTest::newRow("the own join is skipped")
        << encoded(list({ status("alice", Proto::UserStatus::JOIN) })) << QStringList();
    // The plain name "zed" is set, but status() adds no encrypted name, and the plain one is not
    // enough for somebody alice does not know.
    QTest::newRow("an unknown participant without a readable name is skipped")
        << encoded(list({ status("zed", Proto::UserStatus::JOIN) })) << QStringList();
    // Two known participants with actions other than JOIN: being known is not enough for a tile.
    QTest::newRow("caps and status make no tile") << encoded(
        list({ status("bob", Proto::UserStatus::CAPS), status("dave", Proto::UserStatus::STATUS) }))
                                                  << QStringList();
}

void tst_ConnectionManager::userStatusEntries()
{
    QFETCH(QByteArray, payload);
    QFETCH(QStringList, tiles);
    QVERIFY(f.joinAlice());
    // Injected as raw bytes, so a payload that does not parse reaches the client unchanged.
    QVERIFY(f.injectToAlice(Proto::USER_STATUS, payload));
    // A known participant's join after the batch marks the end of its handling.
    Proto::UserList marker;
    *marker.add_sessions() = status("carol", Proto::UserStatus::JOIN);
    QVERIFY(f.injectToAlice(Proto::USER_STATUS, encoded(marker)));
    QVERIFY(waitUntil(
        [&] { return root->argumentsOf(QStringLiteral("createCallTile")).contains("carol"); },
        scaledMs(10000)));
    QStringList seen = root->argumentsOf(QStringLiteral("createCallTile"));
    // With the marker taken out, what remains must equal the expected tiles in number and order.
    // An empty list means something only because carol's tile has already appeared.
    seen.removeAll(QStringLiteral("carol"));
    QCOMPARE(seen, tiles);
}

void tst_ConnectionManager::joinNamesFromTheRelay_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("claimed"); // the name in encryptedUserName; empty: bytes that fail
    QTest::addColumn<QStringList>("tiles");
    // The ids differ in case, "zed" against "Zed", so the tile shows that the decoded name was
    // used and not the user id.
    QTest::newRow("unknown participant under the decoded name") << "zed"
                                                                << "Zed" << QStringList { "Zed" };
    QTest::newRow("known participant claiming their name") << "bob"
                                                           << "bob" << QStringList { "bob" };
    // A known participant must claim the name alice already has for them; any other name costs
    // them the tile.
    QTest::newRow("known participant claiming another name") << "bob"
                                                             << "mallory" << QStringList();
    // Carol has already joined when this claim arrives, so accepting it would give a second tile
    // with her name.
    QTest::newRow("unknown participant claiming a participant's name") << "zed"
                                                                       << "carol" << QStringList();
    QTest::newRow("unknown participant with a name that does not decode") << "zed"
                                                                          << "" << QStringList();
}

void tst_ConnectionManager::joinNamesFromTheRelay()
{
    QFETCH(QString, userId);
    QFETCH(QString, claimed);
    QFETCH(QStringList, tiles);
    QVERIFY(f.joinAlice());
    // Tells null from empty: a null array leaves the encrypted name out of the entry altogether,
    // while anything else is set as given.
    const auto join = [&](const std::string &id, const QByteArray &encryptedName) {
        Proto::UserList list;
        Proto::UserStatus *s = list.add_sessions();
        *s = status(id, Proto::UserStatus::JOIN);
        if (!encryptedName.isNull())
            s->set_encryptedusername(encryptedName.toStdString());
        return f.injectToAlice(Proto::USER_STATUS, encoded(list));
    };
    QVERIFY(join("carol", QByteArray()));
    // A claimed name is encoded with the call's own key, as a genuine participant would do it, so
    // a refusal is about the name and not about the encoding. An empty claim stands for bytes that
    // fail to decode.
    const QByteArray name = claimed.isEmpty()
        ? QByteArray("not a coded name at all")
        : f.callbackManager->encodeContactData(claimed.toUtf8());
    // Guards the test: an encoding that failed and gave nothing would turn the row into a
    // different case.
    QVERIFY(!name.isEmpty());
    // The join under test stands between those of carol and dave. Once dave's tile is there it has
    // been handled, and taking the first and last tile away leaves its own result.
    QVERIFY(join(userId.toStdString(), name));
    QVERIFY(join("dave", QByteArray()));
    QVERIFY(waitUntil(
        [&] { return root->argumentsOf(QStringLiteral("createCallTile")).contains("dave"); },
        scaledMs(10000)));
    QStringList seen = root->argumentsOf(QStringLiteral("createCallTile"));
    QCOMPARE(seen.takeFirst(), QStringLiteral("carol"));
    QCOMPARE(seen.takeLast(), QStringLiteral("dave"));
    QCOMPARE(seen, tiles);
    // Carol and dave make two, plus one for an accepted join: 3 in the "Zed" row, 2 in the
    // "mallory" row. A refused join is therefore not announced either.
    QVERIFY(waitUntil(
        [&] { return f.host->count(QStringLiteral("callUserJoined")) == 2 + tiles.size(); },
        scaledMs(10000)));
}

void tst_ConnectionManager::holdBothWays()
{
    QVERIFY(f.joinAlice());
    QVERIFY(f.joinBob());
    // Bob needs an entry before his hold arrives, so that the true seen below comes from his
    // message and not from how his join was handled.
    QVERIFY(
        waitUntil([&] { return CallbackManager::holdStates().contains("bob"); }, scaledMs(10000)));
    Proto::UserOnHold hold;
    hold.set_onhold(true);
    QVERIFY(f.bob->send(Proto::USER_ON_HOLD, hold.SerializeAsString()));
    // Without a default, value() gives false for a missing entry, so only a recorded hold ends
    // this wait.
    QVERIFY(waitUntil([&] { return CallbackManager::holdStates().value("bob"); }, scaledMs(10000)));

    f.manager->SendUserOnHold(true);
    f.manager->SendUserOnHold(false);
    QVERIFY(
        waitUntil([&] { return f.aliceIds().count(Proto::USER_ON_HOLD) == 2; }, scaledMs(10000)));
    Proto::UserOnHold last;
    QVERIFY(f.lastFromAlice(Proto::USER_ON_HOLD, &last));
    // The release must be sent as an explicit false. Were the field left out, a receiver could not
    // tell it from a message that says nothing about hold.
    QVERIFY(last.has_onhold() && !last.onhold());
    // Bob hears of both, in order.
    QVERIFY(waitUntil(
        [&] {
            // Only alice's STATUS entries count, so her join does not disturb the list. Comparing
            // the whole list checks order and number at once: a repeated or swapped message fails.
            QList<bool> holds;
            for (const auto &s : f.bob->userStatus())
                if (s.userid() == "alice" && s.action() == Proto::UserStatus::STATUS)
                    holds << s.onhold();
            return holds == QList<bool> { true, false };
        },
        scaledMs(10000)));
}

void tst_ConnectionManager::addToCallBothWays()
{
    QVERIFY(f.joinAlice());
    QVERIFY(f.joinBob());
    f.manager->SendAddToCallNotification({ QStringLiteral("carol"), QStringLiteral("dave") });
    // An empty list still sends a notification, which is why two are awaited.
    f.manager->SendAddToCallNotification({});
    QVERIFY(waitUntil(
        [&] { return f.aliceIds().count(Proto::ADD_TO_CALL_NOTIFICATION) == 2; }, scaledMs(10000)));
    Proto::AddToCallNotification sent;
    const auto records = f.signallingOn(f.connectionOf("alice"));
    // Walks from the start and stops at the first match, because lastFromAlice would return the
    // second notification, the empty one.
    for (const auto &a : records)
        if (a.id == Proto::ADD_TO_CALL_NOTIFICATION) {
            QVERIFY(sent.ParseFromArray(a.payload.constData(), a.payload.size()));
            break;
        }
    // The inviter's id is sent in the clear and the invitees' names only encrypted. Their order
    // must survive, as each is compared by position.
    QCOMPARE(sent.inviteruserid(), std::string("alice"));
    QCOMPARE(sent.encryptedinviteeusernames_size(), 2);
    QCOMPARE(f.bob->decodeContactData(QByteArray::fromStdString(sent.encryptedinviteeusernames(0))),
        QByteArray("carol"));
    QCOMPARE(f.bob->decodeContactData(QByteArray::fromStdString(sent.encryptedinviteeusernames(1))),
        QByteArray("dave"));
    Proto::AddToCallNotification none;
    QVERIFY(f.lastFromAlice(Proto::ADD_TO_CALL_NOTIFICATION, &none));
    QCOMPARE(none.encryptedinviteeusernames_size(), 0);

    // From bob: the relay names him the inviter; alice shows his name and the decoded invitees.
    Proto::AddToCallNotification fromBob;
    fromBob.set_inviteruserid("someone-else");
    fromBob.add_encryptedinviteeusernames(
        f.callbackManager->encodeContactData("erin").toStdString());
    // An invitee whose name does not decode is kept as an empty text, which gives the "(erin, )"
    // in the toasts below.
    fromBob.add_encryptedinviteeusernames("not coded");
    QVERIFY(f.bob->send(Proto::ADD_TO_CALL_NOTIFICATION, fromBob.SerializeAsString()));
    QVERIFY(waitUntil(
        [&] { return f.host->notices().filter("showCallInviteNotificationToast").size() == 1; },
        scaledMs(10000)));
    // An inviter alice does not know is not shown.
    fromBob.set_inviteruserid("stranger");
    // Injected directly at alice, so the inviter's id reaches her as it is written here. Dave's
    // notification follows as a marker: two toasts, with dave's as the second, show that the
    // stranger's was handled and dropped. Dave has not joined; being known is enough.
    QVERIFY(f.injectToAlice(Proto::ADD_TO_CALL_NOTIFICATION, encoded(fromBob)));
    fromBob.set_inviteruserid("dave");
    QVERIFY(f.injectToAlice(Proto::ADD_TO_CALL_NOTIFICATION, encoded(fromBob)));
    QVERIFY(waitUntil(
        [&] { return f.host->notices().filter("showCallInviteNotificationToast").size() == 2; },
        scaledMs(10000)));
    QCOMPARE(f.host->notices().filter("showCallInviteNotificationToast"),
        (QStringList { "showCallInviteNotificationToast bob (erin, )",
            "showCallInviteNotificationToast dave (erin, )" }));
}

void tst_ConnectionManager::screenShareAcceptedAndStopped()
{
    QVERIFY(f.joinAlice());
    QVERIFY(f.joinBob());
    // The answer waits at the relay until the client has been asked twice.
    f.relay->holdReplies(Proto::SCREEN_SHARE_RESPONSE);
    // The state changes to Requested within the call itself, before the relay has answered.
    f.manager->ScreenSharing(true, false, 1, false);
    QCOMPARE(f.manager->screenShareState(), ConnectionManager::Requested);
    f.manager->ScreenSharing(true, false, 1, false); // waiting for the answer: nothing more
    QVERIFY(waitUntil(
        [&] { return f.aliceIds().contains(Proto::SCREEN_SHARE_REQUEST); }, scaledMs(10000)));
    // The relay has the request by now, but its reply is held back, so the state can be checked
    // without racing the answer.
    QCOMPARE(f.manager->screenShareState(), ConnectionManager::Requested);
    f.relay->releaseReplies();
    QVERIFY(waitUntil([&] { return f.manager->screenShareState() == ConnectionManager::Sharing; },
        scaledMs(10000)));
    // Compares the whole list, so the window must be told once, and nothing before the answer.
    QVERIFY(waitUntil(
        [&] { return root->argumentsOf("setScreenShareState") == QStringList { "true" }; },
        scaledMs(10000)));
    Proto::ScreenSharingRequest request;
    QVERIFY(f.lastFromAlice(Proto::SCREEN_SHARE_REQUEST, &request));
    QCOMPARE(request.width(), 360u);
    QCOMPARE(request.height(), 360u);
    // The others learn of the share from alice's status entry, so this checks the relay's side of
    // the acceptance too.
    QVERIFY(waitUntil(
        [&] {
            for (const auto &s : f.bob->userStatus())
                if (s.userid() == "alice" && s.screenshared())
                    return true;
            return false;
        },
        scaledMs(10000)));

    f.manager->ScreenSharing(false, false, 0, false);
    // Stopping takes effect at once and does not wait for the relay.
    QCOMPARE(f.manager->screenShareState(), ConnectionManager::Idle);
    QVERIFY(waitUntil(
        [&] { return f.aliceIds().contains(Proto::SCREEN_SHARE_FINISHED); }, scaledMs(10000)));
    // A single request in the full record proves that the second ScreenSharing call, made while
    // waiting, sent nothing.
    QCOMPARE(f.aliceIds(),
        (IdList { Proto::CONNECTION_REQUEST, Proto::SCREEN_SHARE_REQUEST,
            Proto::SCREEN_SHARE_FINISHED }));
    Proto::ScreenSharingFinished finished;
    QVERIFY(f.lastFromAlice(Proto::SCREEN_SHARE_FINISHED, &finished));
    // DONE marks a share that alice ended herself; the next test gets FAILURE for one that never
    // was.
    QCOMPARE(finished.answer(), Proto::ScreenSharingFinished::DONE);
    QVERIFY(waitUntil(
        [&] {
            return root->argumentsOf("setScreenShareState") == QStringList { "true", "false" };
        },
        scaledMs(10000)));
    // An answer nobody waits for changes nothing.
    Proto::ScreenSharingResponse late;
    late.set_answer(Proto::ScreenSharingResponse::ACCEPTED);
    QVERIFY(f.injectToAlice(Proto::SCREEN_SHARE_RESPONSE, encoded(late)));
    // Dave's join is sent after the late answer, so his tile shows that the answer has been
    // handled and the Idle below is not just read too early.
    Proto::UserList marker;
    *marker.add_sessions() = status("dave", Proto::UserStatus::JOIN);
    QVERIFY(f.injectToAlice(Proto::USER_STATUS, encoded(marker)));
    QVERIFY(waitUntil(
        [&] { return root->argumentsOf(QStringLiteral("createCallTile")).contains("dave"); },
        scaledMs(10000)));
    QCOMPARE(f.manager->screenShareState(), ConnectionManager::Idle);
}

void tst_ConnectionManager::screenShareFollowsOtherSharers()
{
    QVERIFY(f.joinAlice());
    QVERIFY(f.joinBob());
    // Alice must know bob before he shares, since the window is then told who the sharer is.
    QVERIFY(
        waitUntil([&] { return CallbackManager::holdStates().contains("bob"); }, scaledMs(10000)));
    // Bob shares: alice is blocked and shows the remote share.
    Proto::ScreenSharingRequest request;
    request.set_width(360);
    request.set_height(360);
    QVERIFY(f.bob->send(Proto::SCREEN_SHARE_REQUEST, request.SerializeAsString()));
    QVERIFY(waitUntil([&] { return f.manager->screenShareState() == ConnectionManager::Blocked; },
        scaledMs(10000)));
    QVERIFY(
        waitUntil([&] { return root->argumentsOf("setRemoteScreenShareState").contains("true"); },
            scaledMs(10000)));
    QVERIFY(root->argumentsOf("setScreenSharer").contains("bob"));
    // Asking while somebody else shares leaves the state at Blocked and does not move it to
    // Requested.
    f.manager->ScreenSharing(true, false, 1, false);
    QCOMPARE(f.manager->screenShareState(), ConnectionManager::Blocked);

    // A stale report that bob stopped lets alice ask; the relay, which knows better, refuses.
    Proto::UserList stale;
    Proto::UserStatus *s = stale.add_sessions();
    *s = status("bob", Proto::UserStatus::STATUS);
    s->set_screenshared(false);
    // Injected at alice only: the relay's own idea of who shares is not changed, and this is what
    // makes it refuse her request afterwards.
    QVERIFY(f.injectToAlice(Proto::USER_STATUS, encoded(stale)));
    QVERIFY(waitUntil(
        [&] { return f.manager->screenShareState() == ConnectionManager::Idle; }, scaledMs(10000)));
    // An empty argument to setScreenSharer means that nobody shares now.
    QVERIFY(waitUntil(
        [&] { return root->argumentsOf("setScreenSharer").last().isEmpty(); }, scaledMs(10000)));
    f.manager->ScreenSharing(true, false, 1, false);
    QVERIFY(waitUntil([&] { return f.manager->screenShareState() == ConnectionManager::Blocked; },
        scaledMs(10000)));
    // Covers the whole test so far: neither the blocked attempt nor the refused one may have shown
    // alice as sharing.
    QVERIFY(!root->argumentsOf("setScreenShareState").contains("true"));

    // The relay reporting alice as sharing while she is not: she says she is not.
    Proto::UserList self;
    s = self.add_sessions();
    *s = status("alice", Proto::UserStatus::STATUS);
    s->set_screenshared(true);
    QVERIFY(f.injectToAlice(Proto::USER_STATUS, encoded(self)));
    QVERIFY(waitUntil(
        [&] { return f.aliceIds().contains(Proto::SCREEN_SHARE_FINISHED); }, scaledMs(10000)));
    Proto::ScreenSharingFinished finished;
    QVERIFY(f.lastFromAlice(Proto::SCREEN_SHARE_FINISHED, &finished));
    QCOMPARE(finished.answer(), Proto::ScreenSharingFinished::FAILURE);
    // Nobody else shares by the stale report: free again.
    QVERIFY(waitUntil(
        [&] { return f.manager->screenShareState() == ConnectionManager::Idle; }, scaledMs(10000)));

    // Bob, sharing still, leaves: alice may share again.
    Proto::UserList again;
    // One message with two entries: the first takes back the false report about alice, the second
    // names bob as sharer again, so the block that follows comes from bob alone.
    s = again.add_sessions();
    *s = status("alice", Proto::UserStatus::STATUS);
    s->set_screenshared(false);
    s = again.add_sessions();
    *s = status("bob", Proto::UserStatus::STATUS);
    s->set_screenshared(true);
    QVERIFY(f.injectToAlice(Proto::USER_STATUS, encoded(again)));
    QVERIFY(waitUntil([&] { return f.manager->screenShareState() == ConnectionManager::Blocked; },
        scaledMs(10000)));
    // Bob sends no end of his share; his departure alone has to lift the block.
    f.bob->leave();
    QVERIFY(waitUntil(
        [&] { return f.manager->screenShareState() == ConnectionManager::Idle; }, scaledMs(10000)));
}

// Runs on a QCoreApplication, so no display is needed. The generated moc code is included after it
// because the Q_OBJECT classes are declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ConnectionManager)
#include "tst_ConnectionManager.moc"
