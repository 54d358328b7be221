// The test relay's rules without sockets: who is admitted, what a token allows, which frames are
// forwarded, and to whom signalling goes.

#include "platform/kalo/KaloHubWire.h"
#include "proto/protocol.pb.h"
#include "support/relay/RelayCore.h"

#include <QtTest>

using namespace kalo::hubwire;

namespace {

// Builds the payload that opens a signalling connection. One user id fills uid, name and userid,
// so tests can look a participant up by the same string everywhere.
QByteArray request(const std::string &userId, const std::string &eventId)
{
    Proto::ConnectionRequest r;
    r.set_uid(userId);
    r.set_name(userId);
    r.set_userid(userId);
    r.set_eventid(eventId);
    // The length is given because the name starts with a zero byte: without it the string would
    // end up empty. leavingEndsStreams() expects the same eight bytes back.
    r.set_encryptedusername(std::string("\x00\x01secret", 8));
    return QByteArray::fromStdString(r.SerializeAsString());
}

QByteArray encoded(const google::protobuf::MessageLite &message)
{
    return QByteArray::fromStdString(message.SerializeAsString());
}

} // namespace

// Drives a RelayCore directly: a test reports opened(), received() and closed() for connection
// numbers it picks itself, then reads what the relay wants sent with takeOutputs() and what it
// wants closed with takeCloses(). A participant has a signalling connection and, mostly, a hub
// connection, tied together by the token that join() carries from one to the other. By habit ann
// has 1 and 2, ben 3 and 4, cat 5 and 6. Taking outputs empties the queue, so the helpers that do
// it also discard whatever else was waiting.
class tst_KaloRelayCore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void admission_data();
    void admission();
    void firstRecordDecidesTheConnection_data();
    void firstRecordDecidesTheConnection();
    void tokenBindsOneHubConnection();
    void subscriptionsStayWithinTheEvent_data();
    void subscriptionsStayWithinTheEvent();
    void framesOnlyFromTheirOwner();
    void publishedStreamsAnnouncedByTheirOwnerOnly();
    void leavingEndsStreams();
    void oneScreenShareInTheEvent_data();
    void addToCallGoesToTheOthersInTheEvent_data();
    void addToCallGoesToTheOthersInTheEvent();
    void streamIdsUniqueInTheEvent_data();
    void streamIdsUniqueInTheEvent();
    void delayHoldsTheNextFrames_data();
    void delayHoldsTheNextFrames();
    void rawPacketsReachTheParticipant_data();
    void rawPacketsReachTheParticipant();
    void oneScreenShareInTheEvent();

private:
    // Joins userId to eventId on signalling connection c and its hub on h; returns its token.
    std::string join(int c, int h, const std::string &userId, const std::string &eventId)
    {
        // Returns an empty token when the request is refused, and then leaves the hub connection
        // unopened. A negative h gives a participant with signalling only. The outputs of the
        // signalling step are used up here, while those of the hello stay queued for the caller.
        m_core->opened(c);
        m_core->received(c, Proto::CONNECTION_REQUEST, 0, request(userId, eventId));
        std::string token;
        for (const auto &out : m_core->takeOutputs()) {
            Proto::ConnectionResponse response;
            if (out.connection == c && out.id == Proto::CONNECTION_RESPONSE
                && response.ParseFromArray(out.payload.constData(), out.payload.size())
                && response.answer() == Proto::ConnectionResponse::ACCEPTED) {
                // The token is what follows the last slash of the hub address, as in
                // "localhost:4433/0123456789abcdef".
                token = response.hub_addr().substr(response.hub_addr().rfind('/') + 1);
            }
        }
        if (h >= 0 && !token.empty()) {
            m_core->opened(h);
            m_core->received(h, Hello, kControlChannel, Writer().text(token).bytes());
        }
        return token;
    }
    // Publishes a stream of kind from hub connection h; returns its key.
    std::string publish(int h, int kind)
    {
        // The key is the tail of the stream id, kKeySize characters long. An id too short to hold
        // one, such as the empty id of a refused publish, gives an empty key instead of an
        // out-of-range substr().
        const std::string id = publishedId(h, kind);
        return id.size() < size_t(kKeySize) ? std::string() : id.substr(id.size() - kKeySize);
    }
    // The stream id the relay answers a publish with; empty when refused.
    std::string publishedId(int h, int kind)
    {
        m_core->received(h, Publish, kControlChannel, Writer().u32(7).u8(kind).bytes());
        for (const auto &out : m_core->takeOutputs()) {
            if (out.connection != h || out.id != Published)
                continue;
            Reader r(out.payload);
            // The fields must be read in wire order: number, status, id. The number is skipped
            // without a check, and complete() is asked only after the last read, so that it covers
            // all three.
            r.u32();
            const int status = r.u8();
            const std::string id = r.text();
            if (r.complete() && status == StatusOk)
                return id;
        }
        return {};
    }
    int subscribeStatus(int h, int kind, const std::string &key)
    {
        // Returns the status byte of the answer, or -1 when the relay sends none, which lets a
        // test tell silence from a refusal.
        m_core->received(h, Subscribe, kControlChannel, Writer().u32(9).u8(kind).text(key).bytes());
        for (const auto &out : m_core->takeOutputs()) {
            if (out.connection == h && out.id == Subscribed) {
                Reader r(out.payload);
                r.u32();
                return r.u8();
            }
        }
        return -1;
    }
    // Sends a share request on signalling connection c; the answer, or -1 when none came.
    int askToShare(int c)
    {
        Proto::ScreenSharingRequest share;
        share.set_width(1280);
        share.set_height(720);
        m_core->received(c, Proto::SCREEN_SHARE_REQUEST, 0, encoded(share));
        int answer = -1;
        // Kept in a member because the queue is empty afterwards: oneScreenShareInTheEvent() still
        // has to search the same outputs for the status update.
        m_lastOutputs = m_core->takeOutputs();
        for (const auto &out : m_lastOutputs) {
            Proto::ScreenSharingResponse response;
            if (out.connection == c && out.id == Proto::SCREEN_SHARE_RESPONSE
                && response.ParseFromArray(out.payload.constData(), out.payload.size())) {
                answer = response.answer();
                // The value -2 matches neither answer of the protocol that the tests expect, so a
                // refusal without an error text fails the caller's comparison.
                if (answer == Proto::ScreenSharingResponse::REJECTED && response.error().empty())
                    answer = -2; // a refusal says why
            }
        }
        return answer;
    }
    QByteArray frame(const std::string &key, int kind, uint32_t counter)
    {
        // The relay reads the header only; the 40 bytes behind it stand in for media and let a
        // test see that the payload arrives unchanged. The counter identifies the frame in
        // delayHoldsTheNextFrames().
        return encodeFrameHeader({ key, kind, counter, 0 }) + QByteArray(40, 'x');
    }

    std::unique_ptr<RelayCore> m_core;
    // The outputs of the latest askToShare(), replaced on each call.
    std::vector<RelayCore::Output> m_lastOutputs;
};

void tst_KaloRelayCore::init()
{
    // Qt Test calls init() before each test function and each data row, so connection numbers,
    // tokens and counters start afresh and rows cannot affect one another. Of the events used
    // below, only these two are admitted; "event-c" is deliberately left out.
    m_core = std::make_unique<RelayCore>(4433);
    m_core->admitEvent("event-a");
    m_core->admitEvent("event-b");
}

void tst_KaloRelayCore::admission_data()
{
    QTest::addColumn<QString>("eventId");
    QTest::addColumn<bool>("rejectAll");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("given event") << "event-a" << false << true;
    QTest::newRow("other event") << "event-c" << false << false;
    QTest::newRow("empty event") << "" << false << false;
    // Event ids must match as a whole: a comparison by prefix would let this row in.
    QTest::newRow("prefix of a given event") << "event-" << false << false;
    // The event is an admitted one, so the refusal can come only from setRejectAll().
    QTest::newRow("rejecting all") << "event-a" << true << false;
}

void tst_KaloRelayCore::admission()
{
    QFETCH(QString, eventId);
    QFETCH(bool, rejectAll);
    QFETCH(bool, accepted);
    m_core->setRejectAll(rejectAll);
    m_core->opened(1);
    m_core->received(1, Proto::CONNECTION_REQUEST, 0, request("ann", eventId.toStdString()));
    // The order of the outputs matters: the response comes first, and SESSION_JOINED follows only
    // on acceptance. A refusal is a single message with a reason and no hub address, so no token
    // leaks out with it.
    const auto outputs = m_core->takeOutputs();
    QVERIFY(!outputs.empty());
    Proto::ConnectionResponse response;
    QCOMPARE(outputs[0].id, int(Proto::CONNECTION_RESPONSE));
    QVERIFY(response.ParseFromArray(outputs[0].payload.constData(), outputs[0].payload.size()));
    QCOMPARE(response.answer() == Proto::ConnectionResponse::ACCEPTED, accepted);
    if (accepted) {
        // "localhost:<port>/<token>", then the session is joined.
        QVERIFY(QString::fromStdString(response.hub_addr())
                    .contains(QRegularExpression("^localhost:4433/[0-9a-f]{16}$")));
        QCOMPARE(outputs.size(), size_t(2));
        QCOMPARE(outputs[1].id, int(Proto::SESSION_JOINED));
    } else {
        QVERIFY(!response.has_hub_addr());
        QVERIFY(!response.error().empty());
        QCOMPARE(outputs.size(), size_t(1));
    }
}

void tst_KaloRelayCore::firstRecordDecidesTheConnection_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("closed");
    QTest::newRow("connection request") << int(Proto::CONNECTION_REQUEST) << 0 << false;
    QTest::newRow("hello (unknown token)") << int(Hello) << kControlChannel << true;
    QTest::newRow("other signalling") << int(Proto::END_CALL) << 0 << true;
    QTest::newRow("frame") << kFrameId << kMediaChannel << true;
    // The payload is the same valid request as in the first row; only channel 3 instead of 0 makes
    // the relay close the connection.
    QTest::newRow("request on another channel") << int(Proto::CONNECTION_REQUEST) << 3 << true;
}

void tst_KaloRelayCore::firstRecordDecidesTheConnection()
{
    QFETCH(int, id);
    QFETCH(int, channel);
    QFETCH(bool, closed);
    m_core->opened(5);
    // Every row but the hello carries a well-formed connection request, so a close is decided by
    // id and channel and not by a payload that fails to parse. The hello's token has the right
    // form but was never issued.
    const QByteArray payload
        = id == Hello ? Writer().text("0123456789abcdef").bytes() : request("ann", "event-a");
    m_core->received(5, id, channel, payload);
    QCOMPARE(m_core->takeCloses() == std::vector<int> { 5 }, closed);
}

void tst_KaloRelayCore::tokenBindsOneHubConnection()
{
    // The token is spent by the hello that join() sends. Connection 3 then presents it again and
    // is closed, and connection 2, already bound, is closed for repeating its own hello. Both
    // count as refused hub links, which makes 2.
    const std::string token = join(1, 2, "ann", "event-a");
    QVERIFY(!token.empty());
    QVERIFY(m_core->takeCloses().empty());
    // The same token on a second hub connection is refused; so is a second hello.
    m_core->opened(3);
    m_core->received(3, Hello, kControlChannel, Writer().text(token).bytes());
    QCOMPARE(m_core->takeCloses(), std::vector<int> { 3 });
    m_core->received(2, Hello, kControlChannel, Writer().text(token).bytes());
    QCOMPARE(m_core->takeCloses(), std::vector<int> { 2 });
    QCOMPARE(m_core->counters().refusedHubLinks, 2);
}

void tst_KaloRelayCore::subscriptionsStayWithinTheEvent_data()
{
    QTest::addColumn<QString>("subscriberEvent");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("own");
    QTest::addColumn<int>("status");
    QTest::newRow("same event") << "event-a" << 1 << false << int(StatusOk);
    QTest::newRow("other event") << "event-b" << 1 << false << int(StatusRefused);
    // The stream is published as kind 1 and asked for as kind 2, so a correct key alone is not
    // enough.
    QTest::newRow("wrong kind") << "event-a" << 2 << false << int(StatusRefused);
    // Event and kind both match here; what is refused is a publisher subscribing to itself.
    QTest::newRow("own stream") << "event-a" << 1 << true << int(StatusRefused);
}

void tst_KaloRelayCore::subscriptionsStayWithinTheEvent()
{
    QFETCH(QString, subscriberEvent);
    QFETCH(int, kind);
    QFETCH(bool, own);
    QFETCH(int, status);
    join(1, 2, "ann", "event-a");
    const std::string key = publish(2, 1);
    QCOMPARE(int(key.size()), kKeySize);
    int hub = 2;
    if (!own) {
        // Ben joins only when the subscriber is someone else. In the own-stream row Ann's hub
        // connection 2 asks for the key it has just published.
        QVERIFY(!join(3, 4, "ben", subscriberEvent.toStdString()).empty());
        hub = 4;
    }
    m_core->received(hub, Subscribe, kControlChannel, Writer().u32(9).u8(kind).text(key).bytes());
    const auto outputs = m_core->takeOutputs();
    QVERIFY(!outputs.empty());
    // The answer has to be the first output, ahead of any keyframe request, and it repeats the
    // request number 9 so that the asker can match it.
    Reader r(outputs[0].payload);
    QCOMPARE(int(r.u32()), 9);
    QCOMPARE(int(r.u8()), status);
    // An admitted subscriber makes the publisher send a keyframe.
    const bool keyframeAsked = std::any_of(outputs.begin(), outputs.end(),
        [](const RelayCore::Output &o) { return o.connection == 2 && o.id == KeyframeRequest; });
    // Checked in both directions: a refused subscriber must not be able to make the publisher
    // produce keyframes.
    QCOMPARE(keyframeAsked, status == StatusOk);
}

void tst_KaloRelayCore::framesOnlyFromTheirOwner()
{
    join(1, 2, "ann", "event-a");
    join(3, 4, "ben", "event-a");
    const std::string key = publish(2, 1);
    QCOMPARE(subscribeStatus(4, 1, key), int(StatusOk));
    // The owner's frame reaches the subscriber unchanged.
    const QByteArray good = frame(key, 1, 1);
    m_core->received(2, kFrameId, kMediaChannel, good);
    auto outputs = m_core->takeOutputs();
    // Exactly one output also shows that the frame is not echoed to its owner on connection 2.
    QCOMPARE(outputs.size(), size_t(1));
    QCOMPARE(outputs[0].connection, 4);
    QCOMPARE(outputs[0].payload, good);
    // Someone else's frame under that key, a wrong kind, a short frame, an unknown key.
    m_core->received(4, kFrameId, kMediaChannel, frame(key, 1, 2));
    m_core->received(2, kFrameId, kMediaChannel, frame(key, 2, 3));
    m_core->received(2, kFrameId, kMediaChannel, good.left(kFrameHeaderSize - 1));
    m_core->received(2, kFrameId, kMediaChannel, frame("zzzzz", 1, 4));
    // Each of the four frames breaks one rule: sender, kind, length, key. They are dropped without
    // an output and counted as refused, while the forwarded count stays at the 1 from the good
    // frame.
    QVERIFY(m_core->takeOutputs().empty());
    QCOMPARE(m_core->counters().refusedFrames, 4);
    QCOMPARE(m_core->counters().forwardedFrames, 1);
}

void tst_KaloRelayCore::publishedStreamsAnnouncedByTheirOwnerOnly()
{
    join(1, 2, "ann", "event-a");
    join(3, 4, "ben", "event-a");
    join(5, 6, "cat", "event-b");
    // Publishing happens on the hub connection, announcing on the signalling connection. The relay
    // has to link 1 and 2 as the same participant to know that Ann owns the key. Kind 2 on the hub
    // goes with type AUDIO in the announcement.
    const std::string key = publish(2, 2);
    Proto::StreamPublished published;
    published.set_stream_id("localhost:4433/stream/" + key);
    published.set_type(Proto::AUDIO);
    // Ben announcing Ann's stream, and Ann with the wrong type, are ignored.
    m_core->received(
        3, Proto::AV_STREAM_PUBLISHED, 0, QByteArray::fromStdString(published.SerializeAsString()));
    Proto::StreamPublished wrongType = published;
    wrongType.set_type(Proto::VIDEO);
    m_core->received(
        1, Proto::AV_STREAM_PUBLISHED, 0, QByteArray::fromStdString(wrongType.SerializeAsString()));
    QVERIFY(m_core->takeOutputs().empty());
    m_core->received(
        1, Proto::AV_STREAM_PUBLISHED, 0, QByteArray::fromStdString(published.SerializeAsString()));
    const auto outputs = m_core->takeOutputs();
    // Only Ben, in the same event, is told to subscribe.
    QCOMPARE(outputs.size(), size_t(1));
    // Connection 5 is in event-b and connection 1 is the announcer, so neither may appear here.
    // The command names Ann as the owner and repeats the stream id as she announced it.
    QCOMPARE(outputs[0].connection, 3);
    QCOMPARE(outputs[0].id, int(Proto::AV_SUBSCRIBE_COMMAND));
    Proto::SubscribeCommand command;
    QVERIFY(command.ParseFromArray(outputs[0].payload.constData(), outputs[0].payload.size()));
    QCOMPARE(command.stream_id(), published.stream_id());
    QCOMPARE(command.user_id(), std::string("ann"));
    QCOMPARE(command.type(), Proto::AUDIO);
    // A late joiner is told too.
    join(7, -1, "dan", "event-a");
    m_core->takeOutputs();
    // join() uses up the outputs while it looks for the token, so a subscribe command sent to the
    // joiner would be lost. Eve is therefore connected by hand and her outputs are searched
    // directly.
    m_core->opened(9);
    m_core->received(9, Proto::CONNECTION_REQUEST, 0, request("eve", "event-a"));
    bool told = false;
    for (const auto &out : m_core->takeOutputs())
        told = told || (out.connection == 9 && out.id == Proto::AV_SUBSCRIBE_COMMAND);
    QVERIFY(told);
}

void tst_KaloRelayCore::leavingEndsStreams()
{
    join(1, 2, "ann", "event-a");
    join(3, 4, "ben", "event-a");
    const std::string key = publish(2, 1);
    QCOMPARE(subscribeStatus(4, 1, key), int(StatusOk));
    // Closing the signalling connection alone has to end everything Ann had: her hub connection 2
    // is closed, her subscriber hears on his hub that the stream ended, and Ben gets her LEAVE
    // status on signalling.
    m_core->closed(1);
    bool ended = false, unsubscribed = false, left = false;
    for (const auto &out : m_core->takeOutputs()) {
        if (out.connection == 4 && out.id == StreamState && out.channel == kControlChannel) {
            Reader r(out.payload);
            // The key is read before the state byte, as they lie in the payload; && keeps that
            // order.
            ended = r.text() == key && r.u8() == 1;
        }
        if (out.connection == 3 && out.id == Proto::USER_STATUS) {
            Proto::UserList list;
            left = list.ParseFromArray(out.payload.constData(), out.payload.size())
                && list.sessions(0).action() == Proto::UserStatus::LEAVE
                && list.sessions(0).encryptedusername() == std::string("\x00\x01secret", 8);
        }
        unsubscribed
            = unsubscribed || (out.connection == 3 && out.id == Proto::AV_UNSUBSCRIBE_COMMAND);
    }
    QVERIFY(ended);
    QVERIFY(left);
    QVERIFY(!unsubscribed); // never announced
    QCOMPARE(m_core->takeCloses(), std::vector<int> { 2 });
    QVERIFY(m_core->streamKeysOf("ann").empty());
}

// Each row is a first share, an optional step, and then the request whose answer is checked.
void tst_KaloRelayCore::oneScreenShareInTheEvent_data()
{
    QTest::addColumn<QString>("sharer"); // who shares first: ann (event-a), cat (event-b) or nobody
    QTest::addColumn<QString>("then"); // what the sharer does before the request
    QTest::addColumn<QString>("asker");
    QTest::addColumn<int>("answer");
    const int accepted = Proto::ScreenSharingResponse::ACCEPTED;
    const int rejected = Proto::ScreenSharingResponse::REJECTED;
    QTest::newRow("nobody shares") << ""
                                   << ""
                                   << "ben" << accepted;
    QTest::newRow("another shares") << "ann"
                                    << ""
                                    << "ben" << rejected;
    // A sharer is not blocked by its own share: asking again is accepted.
    QTest::newRow("sharer asks again") << "ann"
                                       << ""
                                       << "ann" << accepted;
    QTest::newRow("sharer stopped") << "ann"
                                    << "finish"
                                    << "ben" << accepted;
    QTest::newRow("sharer left") << "ann"
                                 << "leave"
                                 << "ben" << accepted;
    // Only the sharer can end the share. If Ben's message cleared it, he could take over the
    // screen while Ann is still sharing.
    QTest::newRow("stop from a non-sharer keeps the share") << "ann"
                                                            << "ben finish"
                                                            << "ben" << rejected;
    // The limit holds for one event at a time: Cat's share in event-b leaves event-a free.
    QTest::newRow("sharer in another event") << "cat"
                                             << ""
                                             << "ben" << accepted;
}

void tst_KaloRelayCore::oneScreenShareInTheEvent()
{
    QFETCH(QString, sharer);
    QFETCH(QString, then);
    QFETCH(QString, asker);
    QFETCH(int, answer);
    // These numbers must agree with the join() calls below, where each participant's signalling
    // connection comes first.
    const std::map<QString, int> signalling { { "ann", 1 }, { "ben", 3 }, { "cat", 5 } };
    join(1, 2, "ann", "event-a");
    join(3, 4, "ben", "event-a");
    join(5, 6, "cat", "event-b");
    m_core->takeOutputs();
    if (!sharer.isEmpty()) {
        QCOMPARE(askToShare(signalling.at(sharer)), int(Proto::ScreenSharingResponse::ACCEPTED));
        // Ben sees the share of Ann, his event's, in a status update.
        bool seen = false;
        // askToShare() has already emptied the queue, so the update is looked for in its saved
        // outputs.
        for (const auto &out : m_lastOutputs) {
            Proto::UserList list;
            if (out.connection == 3 && out.id == Proto::USER_STATUS
                && list.ParseFromArray(out.payload.constData(), out.payload.size()))
                seen = list.sessions(0).screenshared()
                    && list.sessions(0).userid() == sharer.toStdString();
        }
        // With Cat as the sharer this must be false: status updates do not cross into Ben's event.
        QCOMPARE(seen, sharer == "ann");
    }
    Proto::ScreenSharingFinished finished;
    finished.set_answer(Proto::ScreenSharingFinished::DONE);
    if (then == "finish")
        m_core->received(signalling.at(sharer), Proto::SCREEN_SHARE_FINISHED, 0, encoded(finished));
    else if (then == "ben finish")
        m_core->received(3, Proto::SCREEN_SHARE_FINISHED, 0, encoded(finished));
    else if (then == "leave")
        m_core->closed(signalling.at(sharer));
    // Drops what the step before has queued, such as the status updates of a leaving sharer.
    m_core->takeOutputs();
    QCOMPARE(askToShare(signalling.at(asker)), answer);
}

void tst_KaloRelayCore::addToCallGoesToTheOthersInTheEvent_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("forwarded");
    Proto::AddToCallNotification n;
    // The literal is split because "d" and "a" are hex digits and would be read into the \x02
    // escape. The length 5 keeps the leading zero byte.
    n.add_encryptedinviteeusernames(std::string("\x00\x02"
                                                "dan",
        5));
    n.add_encryptedinviteeusernames("eve");
    // The message is encoded as the row is added, so the later changes to n affect only the rows
    // after it.
    QTest::newRow("no inviter") << encoded(n) << true;
    n.set_inviteruserid("ann");
    QTest::newRow("sender as inviter") << encoded(n) << true;
    n.set_inviteruserid("mallory");
    QTest::newRow("forged inviter") << encoded(n) << true;
    // Two bytes less leave the last string shorter than its length prefix says, so parsing fails
    // and nothing may be forwarded.
    QTest::newRow("truncated") << encoded(n).left(encoded(n).size() - 2) << false;
}

void tst_KaloRelayCore::addToCallGoesToTheOthersInTheEvent()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, forwarded);
    join(1, 2, "ann", "event-a");
    join(3, 4, "ben", "event-a");
    join(5, 6, "cat", "event-b");
    join(7, -1, "dan", "event-a");
    m_core->takeOutputs();
    m_core->received(1, Proto::ADD_TO_CALL_NOTIFICATION, 0, payload);
    std::set<int> reached;
    for (const auto &out : m_core->takeOutputs()) {
        QCOMPARE(out.id, int(Proto::ADD_TO_CALL_NOTIFICATION));
        Proto::AddToCallNotification n;
        QVERIFY(n.ParseFromArray(out.payload.constData(), out.payload.size()));
        // The inviter is Ann in every forwarded row, whether the field was unset, right or
        // "mallory": the relay fills in the sender it knows from the connection.
        QCOMPARE(n.inviteruserid(), std::string("ann"));
        QCOMPARE(n.encryptedinviteeusernames_size(), 2);
        QCOMPARE(n.encryptedinviteeusernames(0),
            std::string("\x00\x02"
                        "dan",
                5));
        reached.insert(out.connection);
    }
    // Dan on 7 is reached although he has no hub connection, since this goes over signalling. The
    // sender on 1 and Cat on 5, in event-b, are not.
    const std::set<int> expected = forwarded ? std::set<int> { 3, 7 } : std::set<int> {};
    QVERIFY(reached == expected);
}

void tst_KaloRelayCore::streamIdsUniqueInTheEvent_data()
{
    QTest::addColumn<int>("participants");
    QTest::addColumn<int>("perParticipant"); // alternately video and audio
    QTest::addColumn<int>("unpublished"); // by the first participant, before the rest publish
    QTest::newRow("one stream") << 1 << 1 << 0;
    QTest::newRow("video and audio of two") << 2 << 2 << 0;
    QTest::newRow("many in one event") << 6 << 40 << 0;
    // Three participants publish 30 streams and five are taken back, which leaves 25 live.
    QTest::newRow("after unpublishing") << 3 << 10 << 5;
}

void tst_KaloRelayCore::streamIdsUniqueInTheEvent()
{
    QFETCH(int, participants);
    QFETCH(int, perParticipant);
    QFETCH(int, unpublished);
    std::vector<std::string> ids;
    for (int p = 0; p < participants; ++p) {
        // Participant 0 gets connections 1 and 2, participant 1 gets 3 and 4, and so on, so no
        // number is used twice.
        const int hub = 2 * p + 2;
        QVERIFY(!join(hub - 1, hub, "user" + std::to_string(p), "event-a").empty());
        for (int i = 0; i < perParticipant; ++i) {
            ids.push_back(publishedId(hub, 1 + i % 2));
            QVERIFY(!ids.back().empty());
        }
        // Runs for the first participant only, and before the others publish, so their new ids are
        // made while gaps exist. The ids taken back are then erased from the list, so reusing a
        // freed key is no failure.
        for (int i = 0; p == 0 && i < unpublished; ++i) {
            const std::string &id = ids[size_t(i)];
            m_core->received(
                hub, Unpublish, kControlChannel, Writer().text(id.substr(id.size() - 5)).bytes());
        }
        if (p == 0)
            ids.erase(ids.begin(), ids.begin() + unpublished);
    }
    std::set<std::string> lastFive;
    for (const std::string &id : ids) {
        QVERIFY2(id.find("localhost") != std::string::npos, id.c_str());
        QVERIFY2(id.size() >= 16, id.c_str());
        // insert() reports false for a tail already seen. The tails have to differ, not just the
        // whole ids, because they are the keys that frames and subscriptions use.
        QVERIFY2(lastFive.insert(id.substr(id.size() - 5)).second, id.c_str());
    }
    // The live streams are exactly these: an unpublished one is gone.
    size_t live = 0;
    for (int p = 0; p < participants; ++p)
        live += m_core->streamKeysOf("user" + std::to_string(p)).size();
    QCOMPARE(live, lastFive.size());
}

void tst_KaloRelayCore::delayHoldsTheNextFrames_data()
{
    // Video frames count 1, 2, 3, audio 101 in between; which arrive at once, which later.
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("atOnce");
    QTest::addColumn<QList<int>>("later");
    // The delay counts frames of its own kind only: video 1 and 2 are held, audio 101 passes
    // between them, and video 3 overtakes both.
    QTest::newRow("two video frames") << 2 << 1 << QList<int> { 101, 3 } << QList<int> { 1, 2 };
    // Only three of the nine are used up. The rest of the count must not spill over to the audio
    // frame.
    QTest::newRow("more than sent") << 9 << 1 << QList<int> { 101 } << QList<int> { 1, 2, 3 };
    QTest::newRow("audio") << 1 << 2 << QList<int> { 1, 2, 3 } << QList<int> { 101 };
    QTest::newRow("none") << 0 << 1 << QList<int> { 1, 101, 2, 3 } << QList<int> {};
}

void tst_KaloRelayCore::delayHoldsTheNextFrames()
{
    QFETCH(int, frames);
    QFETCH(int, kind);
    QFETCH(QList<int>, atOnce);
    QFETCH(QList<int>, later);
    join(1, 2, "ann", "event-a");
    join(3, 4, "ben", "event-a");
    const std::string video = publish(2, 1);
    const std::string audio = publish(2, 2);
    QCOMPARE(subscribeStatus(4, 1, video), int(StatusOk));
    QCOMPARE(subscribeStatus(4, 2, audio), int(StatusOk));
    m_core->setDelay(frames, 60000, kind);
    // Taken before the first frame, so every held frame is due at least 60 seconds after it. Time
    // is handed to releaseHeld() as an argument, which lets the test pass the delay without
    // waiting.
    const auto sent = RelayCore::Clock::now();
    m_core->received(2, kFrameId, kMediaChannel, frame(video, 1, 1));
    m_core->received(2, kFrameId, kMediaChannel, frame(audio, 2, 101));
    m_core->received(2, kFrameId, kMediaChannel, frame(video, 1, 2));
    m_core->received(2, kFrameId, kMediaChannel, frame(video, 1, 3));
    // Lists the counters of the frames sent to Ben's hub connection in output order, so the
    // comparisons check sequence as well as content.
    const auto counters = [](const std::vector<RelayCore::Output> &outputs) {
        QList<int> list;
        for (const auto &out : outputs) {
            FrameHeader header;
            if (out.connection == 4 && parseFrameHeader(out.payload, header))
                list << int(header.counter);
        }
        return list;
    };
    QCOMPARE(counters(m_core->takeOutputs()), atOnce);
    // Nothing is due before the delay has passed; all of it after.
    RelayCore::Clock::time_point due;
    // The result tells whether frames are still held, and due is when the next one may go. Asking
    // at the time of sending must release nothing.
    QCOMPARE(m_core->releaseHeld(sent, &due), !later.isEmpty());
    QVERIFY(m_core->takeOutputs().empty());
    if (!later.isEmpty())
        QVERIFY(due >= sent + std::chrono::seconds(60));
    // The extra second covers the time between taking sent and the arrival of the last frame.
    // Everything is out by then, so the call returns false.
    QVERIFY(!m_core->releaseHeld(sent + std::chrono::seconds(61)));
    QCOMPARE(counters(m_core->takeOutputs()), later);
    QCOMPARE(m_core->counters().delayedFrames, later.size());
    // All four frames count as forwarded in every row, held or not.
    QCOMPARE(m_core->counters().forwardedFrames, 4);
}

void tst_KaloRelayCore::rawPacketsReachTheParticipant_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<bool>("toHub");
    QTest::addColumn<int>("connection"); // -1: nowhere to send it
    QTest::newRow("hub") << "ann" << true << 2;
    QTest::newRow("signalling") << "ann" << false << 1;
    // Dan never opened a hub connection. The packet must not fall back to his signalling
    // connection, which the next row shows to be reachable.
    QTest::newRow("no hub connection") << "dan" << true << -1;
    QTest::newRow("signalling without hub") << "dan" << false << 7;
    QTest::newRow("unknown participant") << "zed" << false << -1;
    QTest::newRow("left") << "ben" << false << -1;
}

void tst_KaloRelayCore::rawPacketsReachTheParticipant()
{
    QFETCH(QString, userId);
    QFETCH(bool, toHub);
    QFETCH(int, connection);
    join(1, 2, "ann", "event-a");
    join(3, 4, "ben", "event-a");
    join(7, -1, "dan", "event-a");
    // Ben's signalling connection goes, and with it the participant, so the "left" row must find
    // nobody although he had joined.
    m_core->closed(3);
    m_core->takeOutputs();
    // Bytes no reader would accept, sent as they stand.
    const QByteArray bytes("\xff\x00\x7fnot a message", 16);
    // The result says whether a connection was found. Id 77, channel 5 and the bytes must come out
    // untouched; the length 16 is three raw bytes and 13 of text, given because the second byte is
    // zero.
    QCOMPARE(m_core->injectPacket(userId.toStdString(), toHub, 77, 5, bytes), connection >= 0);
    const auto outputs = m_core->takeOutputs();
    QCOMPARE(int(outputs.size()), connection >= 0 ? 1 : 0);
    if (connection >= 0) {
        QCOMPARE(outputs[0].connection, connection);
        QCOMPARE(outputs[0].id, 77);
        QCOMPARE(outputs[0].channel, 5);
        QCOMPARE(outputs[0].payload, bytes);
    }
}

QTEST_GUILESS_MAIN(tst_KaloRelayCore)
#include "tst_KaloRelayCore.moc"
