// The signalling client's media against the test relay and a bare participant: camera and
// microphone published when the session is joined, each stream encrypted under its own key (the
// other side reads colour and tone with the call key), the relay's streams subscribed and
// unsubscribed, commands that name no usable stream key, and device changes during the call.

#include "ConnectionManagerFixture.h"

using namespace calltest;

namespace {

using IdList = QList<int>;

// Reads red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, and ignores the top byte.
// Each channel may be off by up to 47, as colours do not come through video exactly: against 255,
// 0, 0 a red of 208 passes and one of 207 does not.
bool near(uint32_t pixel, int r, int g, int b)
{
    const auto channel = [pixel](int shift) { return int((pixel >> shift) & 0xff); };
    return std::abs(channel(16) - r) < 48 && std::abs(channel(8) - g) < 48
        && std::abs(channel(0) - b) < 48;
}

// The keys of the streams the relay holds for this user, as a set, so comparisons do not depend on
// the order of publishing.
std::set<QString> keysOf(const TestRelay &relay, const char *userId)
{
    std::set<QString> keys;
    for (const auto &key : relay.streamKeysOf(QString::fromLatin1(userId)))
        keys.insert(QString::fromStdString(key));
    return keys;
}

// A template so that it serves the video and the audio subscription maps alike. Gives the same set
// type as keysOf, which lets the client's view be compared directly with the relay's.
template <class Map> std::set<QString> keysIn(const Map &map)
{
    std::set<QString> keys;
    for (const auto &entry : map)
        keys.insert(entry.first);
    return keys;
}

} // namespace

// Media is set up with InitVideo and InitAudio before joinAlice(), because the streams are
// published when the session is joined. Bob's own camera and microphone are chosen in joinBob().
// Picture colour, picture size and tone then tell which source a stream carries and whether it was
// decoded properly.
class tst_ConnectionManagerMedia : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { f.initTestCase(); }
    void cleanupTestCase() { f.cleanupTestCase(); }
    void init() { f.init(); }
    void cleanup() { f.cleanup(); }

    void initRefusesUnknownFormats_data();
    void initRefusesUnknownFormats();
    void publishesSubscribesAndUnsubscribes();
    void aRefusedMediumIsNotPublished();
    void commandsWithoutAUsableKey_data();
    void commandsWithoutAUsableKey();
    void speakerChangeResubscribes();
    // Replays the hub refuses before decryption count in the session's line of refused replays.
    void hubRefusedReplaysAreLogged();
    void microphoneChangeRepublishes();
    void screenShareReplacesTheCamera();

private:
    // True only if both media were taken; a refused video format leaves audio uninitialised. The
    // camera's name sets the colour of its picture, so the default is seen by bob as red.
    bool initMedia(const char *camera = "red")
    {
        return f.manager->InitVideo(360, 360, 10, QStringLiteral("I420"), 500, true, nullptr,
                   nullptr, QString::fromLatin1(camera))
            && f.manager->InitAudio(48000, 16, 1, QStringLiteral("PCM"), 64, true);
    }
    // The stream id alice announced for type, "" when none yet.
    QString published(Proto::StreamType type) const
    {
        // Goes through alice's records in order of arrival and returns the first match, so after a
        // stream has been published anew this still gives the old id.
        for (const auto &a : f.signallingOn(f.connectionOf("alice"))) {
            Proto::StreamPublished message;
            if (a.id == Proto::AV_STREAM_PUBLISHED
                && message.ParseFromArray(a.payload.constData(), a.payload.size())
                && message.type() == type)
                return QString::fromStdString(message.stream_id());
        }
        return QString();
    }

    Fixture f;
};

void tst_ConnectionManagerMedia::initRefusesUnknownFormats_data()
{
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("bits");
    // Whether the init call is expected to accept the format. The bits matter only for audio, so
    // the video rows carry 0.
    QTest::addColumn<bool>("taken");
    QTest::newRow("PCM 16 bits") << true << "PCM" << 16 << true;
    QTest::newRow("PCM 24 bits") << true << "PCM" << 24 << false;
    QTest::newRow("float 16 bits") << true << "FLOAT" << 16 << false;
    QTest::newRow("I420") << false << "I420" << 0 << true;
    QTest::newRow("YUV420P") << false << "YUV420P" << 0 << true;
    QTest::newRow("RGB32") << false << "RGB32" << 0 << false;
    QTest::newRow("empty") << false << "" << 0 << false;
}

void tst_ConnectionManagerMedia::initRefusesUnknownFormats()
{
    QFETCH(bool, audio);
    QFETCH(QString, format);
    QFETCH(int, bits);
    QFETCH(bool, taken);
    // The refusal shows in the return value of the call itself, so no participant has to join.
    const bool result = audio
        ? f.manager->InitAudio(48000, bits, 1, format, 64, true)
        : f.manager->InitVideo(360, 360, 10, format, 500, true, nullptr, nullptr, "red");
    QCOMPARE(result, taken);
}

void tst_ConnectionManagerMedia::publishesSubscribesAndUnsubscribes()
{
    QVERIFY(initMedia());
    QVERIFY(f.joinAlice());
    QVERIFY(waitUntil(
        [&] { return f.aliceIds().count(Proto::AV_STREAM_PUBLISHED) == 2; }, scaledMs(15000)));
    // Video first, then audio; each id in full, with the relay's host for "localhost".
    QCOMPARE(f.aliceIds(),
        (IdList {
            Proto::CONNECTION_REQUEST, Proto::AV_STREAM_PUBLISHED, Proto::AV_STREAM_PUBLISHED }));
    const QString video = published(Proto::VIDEO), audio = published(Proto::AUDIO);
    QVERIFY2(video.startsWith(QStringLiteral("127.0.0.1:")), qPrintable(video));
    QCOMPARE(f.manager->videoStreamId(), video);
    QCOMPARE(f.manager->audioStreamId(), audio);
    // A stream's key is the last five characters of its id: "localhost:1/stream/k1234" has the key
    // "k1234".
    QCOMPARE(keysOf(*f.relay, "alice"), (std::set<QString> { video.right(5), audio.right(5) }));

    // Bob reads alice's picture and tone with the call key.
    QVERIFY(f.joinBob("blue", "880"));
    QVERIFY(waitUntil(
        [&] { return near(f.bob->from("alice", 1).centre, 255, 0, 0); }, scaledMs(15000)));
    // A tone counts as alice's when it is less than 15 away from 440. Bob's own is 880, so the two
    // cannot be mixed up.
    QVERIFY(waitUntil(
        [&] { return std::abs(f.bob->heard("alice").tone - 440) < 15; }, scaledMs(15000)));
    // Read after picture and tone have come through, so it covers frames that were really
    // received: none of the video was rejected.
    QCOMPARE(f.bob->statistics("alice", 1).rejected, int64_t(0));

    // Alice holds one subscription per stream of bob's, and decodes them.
    QVERIFY(waitUntil(
        [&] {
            return keysIn(f.manager->videoSubscriptions()).size() == 1
                && keysIn(f.manager->audioSubscriptions()).size() == 1;
        },
        scaledMs(15000)));
    // The union of both key sets must equal the keys the relay holds for bob. That rules out a
    // missing subscription and one to a foreign stream at the same time.
    std::set<QString> subscribed = keysIn(f.manager->videoSubscriptions());
    const std::set<QString> audioKeys = keysIn(f.manager->audioSubscriptions());
    subscribed.insert(audioKeys.begin(), audioKeys.end());
    QCOMPARE(subscribed, keysOf(*f.relay, "bob"));
    for (const QString &key : subscribed)
        QCOMPARE(CallbackManager::userIdForStream(key), QStringLiteral("bob"));
    // Copied by value, so it stays valid however the map changes afterwards.
    const auto audioSubscription = f.manager->audioSubscriptions().begin()->second;
    QCOMPARE(audioSubscription.userId, QStringLiteral("bob"));
    QCOMPARE(audioSubscription.streamId.right(5), audioSubscription.key);
    QVERIFY(waitUntil(
        [&] {
            // Zeroed on each poll, so if the call filled nothing in, decoded would stay 0 and the
            // wait would go on.
            KaloHubStreamStatistics s {};
            KaloHubGetStatistics(
                f.manager->videoSubscriptions().begin()->second.subscriptionId.toUtf8().constData(),
                &s);
            return s.decoded > 5 && s.rejected == 0;
        },
        scaledMs(15000)));

    // Bob goes: the relay's unsubscribe commands end both subscriptions.
    f.bob->leave();
    QVERIFY(waitUntil(
        [&] {
            return f.manager->videoSubscriptions().empty()
                && f.manager->audioSubscriptions().empty();
        },
        scaledMs(15000)));
}

void tst_ConnectionManagerMedia::aRefusedMediumIsNotPublished()
{
    // The refused format must not spoil the audio set up after it: the session is still joined and
    // one stream is announced.
    QVERIFY(!f.manager->InitVideo(
        360, 360, 10, QStringLiteral("NV12"), 500, true, nullptr, nullptr, "red"));
    QVERIFY(f.manager->InitAudio(48000, 16, 1, QStringLiteral("PCM"), 64, true));
    QVERIFY(f.joinAlice());
    QVERIFY(waitUntil(
        [&] { return f.aliceIds().contains(Proto::AV_STREAM_PUBLISHED); }, scaledMs(15000)));
    // The full record rules out a second announcement. The two checks after it show that the one
    // stream is the audio.
    QCOMPARE(f.aliceIds(), (IdList { Proto::CONNECTION_REQUEST, Proto::AV_STREAM_PUBLISHED }));
    QVERIFY(!published(Proto::AUDIO).isEmpty());
    QVERIFY(f.manager->videoStreamId().isEmpty());
}

void tst_ConnectionManagerMedia::commandsWithoutAUsableKey_data()
{
    QTest::addColumn<QString>("streamId"); // "own": alice's own audio stream
    QTest::addColumn<int>("type"); // 0: none
    // The key that must not be tied to a user afterwards. An empty one is not looked up.
    QTest::addColumn<QString>("key");
    QTest::newRow("id under five characters") << "abcd" << int(Proto::VIDEO) << "abcd";
    QTest::newRow("empty id") << "" << int(Proto::AUDIO) << "";
    QTest::newRow("no type") << "localhost:1/stream/k1234" << 0 << "k1234";
    // The real id exists only after publishing, so the test replaces "own" in both columns when it
    // runs.
    QTest::newRow("the key of an own stream") << "own" << int(Proto::AUDIO) << "own";
}

void tst_ConnectionManagerMedia::commandsWithoutAUsableKey()
{
    QFETCH(QString, streamId);
    QFETCH(int, type);
    QFETCH(QString, key);
    // Audio alone is set up, so exactly one announcement is expected at the end.
    QVERIFY(f.manager->InitAudio(48000, 16, 1, QStringLiteral("PCM"), 64, true));
    QVERIFY(f.joinAlice());
    QVERIFY(waitUntil([&] { return !f.manager->audioStreamId().isEmpty(); }, scaledMs(15000)));
    if (streamId == QLatin1String("own")) {
        streamId = f.manager->audioStreamId();
        key = streamId.right(5);
    }
    const auto subscribe = [&](const QString &id, int t, const char *user) {
        Proto::SubscribeCommand command;
        command.set_stream_id(id.toStdString());
        command.set_name(user);
        command.set_user_id(user);
        command.set_user_name(user);
        // For 0 the type is left out of the command altogether, which differs from sending some
        // value for it.
        if (t)
            command.set_type(Proto::StreamType(t));
        return f.injectToAlice(Proto::AV_SUBSCRIBE_COMMAND, encoded(command));
    };
    QVERIFY(subscribe(streamId, type, "mallory"));
    Proto::UnsubscribeCommand unsubscribe;
    // The same id is then unsubscribed. In the row with alice's own stream this must not end her
    // publishing, which the last check confirms.
    unsubscribe.set_stream_id(streamId.toStdString());
    QVERIFY(f.injectToAlice(Proto::AV_UNSUBSCRIBE_COMMAND, encoded(unsubscribe)));
    // A stream the hub does not have: the subscription fails, the key is named all the same,
    // which marks the commands before it handled.
    QVERIFY(subscribe(QStringLiteral("localhost:1/stream/zzzzz"), Proto::VIDEO, "dave"));
    QVERIFY(waitUntil(
        [&] { return CallbackManager::userIdForStream("zzzzz") == "dave"; }, scaledMs(15000)));
    QVERIFY(f.manager->videoSubscriptions().empty());
    QVERIFY(f.manager->audioSubscriptions().empty());
    // The command named "mallory" as the user; an empty answer shows that the key was not given to
    // them, not even when it belongs to alice's own stream.
    if (!key.isEmpty())
        QCOMPARE(CallbackManager::userIdForStream(key), QString());
    // The own stream is still published and announced once.
    QCOMPARE(f.aliceIds().count(Proto::AV_STREAM_PUBLISHED), 1);
}

void tst_ConnectionManagerMedia::hubRefusedReplaysAreLogged()
{
    QVERIFY(initMedia());
    QVERIFY(f.joinAlice());
    QVERIFY(f.joinBob("blue", "880"));
    QVERIFY(waitUntil(
        [&] { return keysIn(f.manager->audioSubscriptions()).size() == 1; }, scaledMs(15000)));
    // Kept in a variable because statistics() passes a pointer into these bytes on every poll.
    const QByteArray subscription
        = f.manager->audioSubscriptions().begin()->second.subscriptionId.toUtf8();
    const auto statistics = [&] {
        KaloHubStreamStatistics s {};
        KaloHubGetStatistics(subscription.constData(), &s);
        return s;
    };
    // Normal decoding comes first, so the replays hit a subscription that already works.
    QVERIFY(waitUntil([&] { return statistics().decoded > 5; }, scaledMs(15000)));
    // Each audio frame, bob's and alice's alike, followed by the one before it again.
    f.relay->setFault(RelayCore::Fault::Replay, 40, 2);
    QVERIFY(waitUntil([&] { return statistics().replayed > 0; }, scaledMs(15000)));
    // A lower bound only: replays go on until the manager is gone.
    const int64_t refused = statistics().replayed;

    // The log is read after both objects have been destroyed. The manager goes first because it
    // was built on the callback manager's pointer.
    f.manager.reset();
    f.callbackManager.reset();
    const QStringList lines
        = LogLines::matching(QStringLiteral("CallbackManager: replayed media frames refused:"));
    QCOMPARE(lines.size(), 1);
    // The count is the last word of the line. It may be higher than the sampled value, hence the
    // comparison with >= and not with equality.
    const qint64 logged = lines.first().section(QLatin1Char(' '), -1).toLongLong();
    QVERIFY2(logged >= refused, qPrintable(lines.first()));
}

void tst_ConnectionManagerMedia::speakerChangeResubscribes()
{
    QVERIFY(f.joinAlice());
    QVERIFY(f.joinBob(std::string(), "880"));
    QVERIFY(
        waitUntil([&] { return f.manager->audioSubscriptions().size() == 1; }, scaledMs(15000)));
    // A copy, since the entry in the manager is about to be replaced.
    const auto before = f.manager->audioSubscriptions().begin()->second;
    f.manager->SetAudioOutputDevice(QStringLiteral("Headset"));
    // Read straight after the call without waiting, so the change of subscription must be complete
    // when SetAudioOutputDevice returns.
    const auto after = f.manager->audioSubscriptions();
    QCOMPARE(int(after.size()), 1);
    const auto &now = after.begin()->second;
    QCOMPARE(now.key, before.key);
    QCOMPARE(now.streamId, before.streamId);
    QCOMPARE(now.userId, before.userId);
    // Key, stream and user stay the same; only the subscription id is new, which proves a real
    // resubscription.
    QVERIFY(now.subscriptionId != before.subscriptionId);
    // The old subscription is gone; the new one plays bob's tone.
    KaloAVSpeakerStatistics old {};
    // The speaker must no longer know the old id. If it did, bob would be playing twice.
    QVERIFY(
        KaloAVSpeakerGetStatistics(before.subscriptionId.toUtf8().constData(), &old) != KALO_OK);
    QVERIFY(waitUntil(
        [&] {
            KaloAVSpeakerStatistics s {};
            return KaloAVSpeakerGetStatistics(now.subscriptionId.toUtf8().constData(), &s)
                == KALO_OK
                && std::abs(s.tone - 880) < 15;
        },
        scaledMs(15000)));
    // The same speaker again changes nothing.
    f.manager->SetAudioOutputDevice(QStringLiteral("Headset"));
    QCOMPARE(f.manager->audioSubscriptions().begin()->second.subscriptionId, now.subscriptionId);
}

void tst_ConnectionManagerMedia::microphoneChangeRepublishes()
{
    QVERIFY(f.manager->InitAudio(48000, 16, 1, QStringLiteral("PCM"), 64, true));
    QVERIFY(f.joinAlice());
    QVERIFY(f.joinBob());
    // Bob hears the first microphone before it is changed, so the old stream was in use and its
    // removal can be observed.
    QVERIFY(waitUntil(
        [&] { return std::abs(f.bob->heard("alice").tone - 440) < 15; }, scaledMs(15000)));
    const QString first = f.manager->audioStreamId();
    f.manager->SetAudioInputDevice(QStringLiteral("880"));
    // The new id is there as soon as the call returns; only the announcement to the relay is
    // awaited.
    const QString second = f.manager->audioStreamId();
    QVERIFY(!second.isEmpty() && second != first);
    QVERIFY(waitUntil(
        [&] { return f.aliceIds().count(Proto::AV_STREAM_PUBLISHED) == 2; }, scaledMs(15000)));
    // The relay holds the new key alone, so the old stream was withdrawn and not left beside the
    // new one.
    QCOMPARE(keysOf(*f.relay, "alice"), std::set<QString> { second.right(5) });
    // The relay takes the old stream from bob.
    QVERIFY(waitUntil(
        [&] {
            // Taken once into a variable, so that begin() and end() belong to the same list.
            const auto gone = f.bob->unsubscribed();
            return std::find(gone.begin(), gone.end(), first.right(5).toStdString()) != gone.end();
        },
        scaledMs(15000)));
    // The same microphone again: no new stream.
    f.manager->SetAudioInputDevice(QStringLiteral("880"));
    QCOMPARE(f.manager->audioStreamId(), second);
}

void tst_ConnectionManagerMedia::screenShareReplacesTheCamera()
{
    QVERIFY(initMedia());
    QVERIFY(f.joinAlice());
    QVERIFY(f.joinBob());
    // Camera and shared screen are told apart by size, 360 by 360 against 640 by 480. Both numbers
    // come from one reading, so a switch in between cannot mix them.
    const auto size = [&] {
        const auto r = f.bob->from("alice", 1);
        return QSize(r.width, r.height);
    };
    QVERIFY(waitUntil([&] { return size() == QSize(360, 360); }, scaledMs(15000)));
    // Shared with the camera muted: the screen goes out all the same.
    f.manager->MuteVideo(true);
    f.manager->ScreenSharing(true, true, 1, false);
    QVERIFY(waitUntil([&] { return f.manager->screenShareState() == ConnectionManager::Sharing; },
        scaledMs(15000)));
    QVERIFY(waitUntil([&] { return size() == QSize(640, 480); }, scaledMs(15000)));
    // More than three further frames are needed, since the new size alone could come from a single
    // frame sent before the mute took hold.
    const int64_t framesBefore = f.bob->from("alice", 1).frames;
    QVERIFY(waitUntil(
        [&] { return f.bob->from("alice", 1).frames > framesBefore + 3; }, scaledMs(15000)));

    // A camera change while sharing goes back to the camera; the share stands.
    f.manager->SetCameraDevice(QStringLiteral("blue"));
    QVERIFY(waitUntil([&] { return size() == QSize(360, 360); }, scaledMs(15000)));
    // The picture is the camera's again, yet the state remains Sharing until it is ended
    // explicitly.
    QCOMPARE(f.manager->screenShareState(), ConnectionManager::Sharing);

    // Stopping mutes the camera again, as it was before the share.
    f.manager->ScreenSharing(false, false, 0, false);
    QCOMPARE(f.manager->screenShareState(), ConnectionManager::Idle);
    QVERIFY(waitUntil(
        [&] {
            // The first pause comes from MuteVideo before the share and the second from stopping
            // it. Exactly two are expected, so a pause too many would fail as well.
            const auto events = f.bob->from("alice", 1).events;
            // Paused when muted before the share, and again now.
            return std::count(events.begin(), events.end(), int(KALO_AV_EVENT_PAUSED)) == 2;
        },
        scaledMs(15000)));
}

QTEST_GUILESS_MAIN(tst_ConnectionManagerMedia)
#include "tst_ConnectionManagerMedia.moc"
