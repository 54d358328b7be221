// The voice-memo bubble over the real playback object on ALSA's null device: a click plays an
// encrypted memo from the attachments folder to its end, and a memo that is not there yet is first
// fetched from the loopback deployment's object store. The bubble is the one the list's file row
// loads, in a list like the message list.

#include "../../ui/front/NullAudioDevice.h"
#include "core/api/TovraCertificatePins.h"
#include "core/runtime/TovraDirectories.h"
#include "qml/support/QmlTestEnvironment.h"
#include "support/TestCertificate.h"
#include "support/TimeScale.h"
#include "support/deployment/TovraDeploymentStorage.h"
#include "transfer/TovraAttachmentCrypto.h"
#include "transfer/TovraFileTransferService.h"
#include "ui/front/VoiceMemoPlayback.h"
#include "ui/front/WaveFile.h"

#include <QAudioFormat>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtMath>
#include <QtTest>

#include <memory>

using tovratest::TovraDeploymentStorage;

namespace {

// Both tests follow one path: toneWav() and freshKey() supply the audio and its key, the encrypted
// result is stored under a fresh guid, and showMemo() builds a window whose single row carries
// that guid and key. The test then takes the player from the bubble, gives it the output device
// and a download hook, and only then calls playToTheEnd(), which clicks and records the states.
// Directories, certificate and store are set up once and shared by both tests, while window and
// engine are built by showMemo() and dropped in cleanup().
constexpr int kSampleRate = 16000;
// Used for the samples, for the row's audioDuration and for the elapsed time expected at the end,
// so the three stay in step.
constexpr int kMemoMs = 400;

// A short tone as the recorder writes memos: 16 kHz mono 16-bit PCM.
QByteArray toneWav()
{
    QAudioFormat format;
    format.setSampleRate(kSampleRate);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setSampleType(QAudioFormat::SignedInt);
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setCodec(QStringLiteral("audio/pcm"));
    // 16000 * 400 / 1000 gives 6400 samples, hence 12800 bytes of data. Multiplying first keeps
    // the integer division exact.
    const int count = kSampleRate * kMemoMs / 1000;
    QByteArray samples(count * 2, '\0');
    for (int i = 0; i < count; ++i) {
        // A 440 Hz sine with a peak of 8000, well inside the 16-bit range of 32767.
        const auto value = static_cast<qint16>(8000 * qSin(2 * M_PI * 440 * i / kSampleRate));
        // Low byte first, to match the LittleEndian format declared above: -2 (0xFFFE) is stored
        // as FE, then FF.
        samples[2 * i] = static_cast<char>(value & 0xff);
        samples[2 * i + 1] = static_cast<char>((value >> 8) & 0xff);
    }
    // The header is given the length in bytes (12800), not in samples.
    return WaveFile::header(format, static_cast<quint32>(samples.size())) + samples;
}

QByteArray freshKey()
{
    QByteArray key(32, '\0');
    // fillRange counts in quint32 elements, so 8 of them fill exactly the 32 bytes allocated
    // above; a larger count would write past the array.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), 8);
    return key;
}

} // namespace

// Members are destroyed in reverse order, so the window, with the scene it owns, goes before the
// engine that created that scene. Keep m_window declared after m_engine.
class tst_VoiceMemoBubblePlayback : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void playsAStoredMemoToTheEnd();
    void fetchesAMissingMemoFirst();

private:
    bool signIn(TovraFileTransferService &service);
    // The list with one voice-memo row of this file, shown; the bubble, or null on failure.
    QQuickItem *showMemo(const QString &guid, const QByteArray &key);
    VoiceMemoPlayback *playbackOf(QQuickItem *bubble) const;
    void clickPlay(QQuickItem *bubble);
    // States the bubble's playback passed through until it rests in Idle after playing.
    QList<VoiceMemoPlayback::State> playToTheEnd(QQuickItem *bubble, VoiceMemoPlayback *player);

    NullAudioDevice m_alsa;
    // Holds the attachments folder; QTemporaryDir removes it with all memos when the test object
    // is destroyed.
    QTemporaryDir m_root;
    TestCertificate m_certificate;
    std::unique_ptr<TovraDeploymentStorage> m_store;
    QAudioDeviceInfo m_out;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

void tst_VoiceMemoBubblePlayback::initTestCase()
{
    QVERIFY(m_alsa.isReady());
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_root.isValid());
    // Must come before the tests, which write their memos to runtimeAttachmentFilesDir().
    runtimeSetupDirectories(m_root.path());
    m_certificate = makeTestCertificate(QStringLiteral("localhost"), true);
    QVERIFY(m_certificate.isValid());
    // The certificate pinned here is the one handed to the store below, so client and server agree
    // on it when signIn() connects.
    TovraCertificatePins::setPins({ m_certificate.certificate });
    m_store = std::make_unique<TovraDeploymentStorage>(m_certificate);
    QVERIFY(m_store->start());
    // The program's type, not the Quick Tests' stand-in.
    qmlRegisterType<VoiceMemoPlayback>("VoiceMemoPlayback", 1, 0, "VoiceMemoPlayback");
    // Not verified here: a null device makes each playback test skip itself instead of failing the
    // whole run.
    m_out = NullAudioDevice::find(NullAudioDevice::kNullName, QAudio::AudioOutput);
}

// Qt Test runs this after each test function, also after one that failed or was skipped, so the
// order below has to hold with null pointers too.
void tst_VoiceMemoBubblePlayback::cleanup()
{
    m_window.reset();
    m_engine.reset();
}

bool tst_VoiceMemoBubblePlayback::signIn(TovraFileTransferService &service)
{
    // The spy exists before login() is called so that it is already listening when the service
    // reports its state.
    QSignalSpy state(&service, &TovraFileTransferService::signalState);
    // A refused login returns at once without waiting. Otherwise the first state signal within the
    // time limit ends the wait, and the state at that moment decides the result.
    return service.login(
               m_store->bucket(), m_store->accessKeyId(), m_store->secret(), m_store->url())
        && state.wait(tovratest::scaledMs(5000)) && service.serviceState() == ServiceLoggedIn;
}

QQuickItem *tst_VoiceMemoBubblePlayback::showMemo(const QString &guid, const QByteArray &key)
{
    m_engine = std::make_unique<QQmlEngine>();
    installQmlTestEnvironment(m_engine.get());
    QQmlComponent component(m_engine.get(),
        QUrl::fromLocalFile(QStringLiteral(TOVRA_QML_TESTS_DIR "/filemessages/FileRowScene.qml")));
    auto *scene = qobject_cast<QQuickItem *>(component.create());
    if (!scene) {
        qWarning() << component.errorString();
        return nullptr;
    }
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(1000, 700); // the scene's own size
    scene->setParentItem(m_window->contentItem());
    // setParentItem() only places the scene visually. This call makes the window its owner, so
    // resetting the window deletes it.
    scene->setParent(m_window.get());
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;

    QVariantMap row;
    row.insert(QStringLiteral("basicType"), QStringLiteral("audio"));
    row.insert(QStringLiteral("audioDuration"), kMemoMs);
    row.insert(QStringLiteral("fileName"), QStringLiteral("voice memo"));
    row.insert(QStringLiteral("cloudFileName"), guid);
    // The key travels as hex text: 32 bytes become 64 characters.
    row.insert(QStringLiteral("filekey"), QString::fromLatin1(key.toHex()));
    QMetaObject::invokeMethod(scene, "load", Q_ARG(QVariant, QVariantList { row }));
    QQuickItem *bubble = nullptr;
    // Polled because the row's content may not be there right after load(). The object name is
    // checked as well, so that another item standing in the row is not taken for the bubble.
    const auto found = [&] {
        QVariant item;
        QMetaObject::invokeMethod(
            scene, "bubble", Q_RETURN_ARG(QVariant, item), Q_ARG(QVariant, 0));
        bubble = item.value<QQuickItem *>();
        return bubble && bubble->objectName() == QLatin1String("audioFileBubble");
    };
    if (!QTest::qWaitFor(found, tovratest::scaledMs(5000)))
        return nullptr;
    return bubble;
}

VoiceMemoPlayback *tst_VoiceMemoBubblePlayback::playbackOf(QQuickItem *bubble) const
{
    // Yields null if the property is missing or holds another type, which the callers check.
    return qobject_cast<VoiceMemoPlayback *>(bubble->property("playback").value<QObject *>());
}

void tst_VoiceMemoBubblePlayback::clickPlay(QQuickItem *bubble)
{
    auto *button = bubble->property("playButton").value<QQuickItem *>();
    // A failure here returns only from this method: the test is marked failed, yet playToTheEnd()
    // still waits out its limit.
    QVERIFY(button && button->isVisible());
    // mouseClick() expects window coordinates, hence the mapping from the button's own.
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

QList<VoiceMemoPlayback::State> tst_VoiceMemoBubblePlayback::playToTheEnd(
    QQuickItem *bubble, VoiceMemoPlayback *player)
{
    // Read after the bubble's own handler has run, which may move the state on (Playback calls
    // play()): a state can show twice and one in between not at all.
    QList<VoiceMemoPlayback::State> states;
    bool sawRing = false;
    auto *ring = bubble->property("playButtonProgress").value<QQuickItem *>();
    // Direct connections run in the order they were made, so this one follows those the bubble
    // made when it was created. Both connections must precede the click, or the first changes
    // would be missed.
    connect(player, &VoiceMemoPlayback::stateChanged, this, [&] { states << player->state(); });
    const QMetaObject::Connection shown
        = connect(ring, &QQuickItem::visibleChanged, this, [&] { sawRing |= ring->isVisible(); });
    clickPlay(bubble);
    // Played through: Idle after Playing. A run that does not end leaves the caller's checks to
    // fail on the states seen so far.
    (void)QTest::qWaitFor(
        [&] {
            // Idle alone would not do: on a second run the player already rests in Idle before the
            // click takes effect.
            return states.contains(VoiceMemoPlayback::Playing)
                && player->state() == VoiceMemoPlayback::Idle;
        },
        tovratest::scaledMs(15000));
    // Both handlers write to locals of this method through references, so they must be gone before
    // it returns; a later run would otherwise write to dead variables.
    disconnect(shown);
    player->disconnect(this);
    // An empty list fails the callers' check for Playing, which comes before their last(), a call
    // that needs a non-empty list.
    if (!sawRing)
        states.clear(); // the ring never showed: report no run
    return states;
}

void tst_VoiceMemoBubblePlayback::playsAStoredMemoToTheEnd()
{
    if (m_out.isNull())
        QSKIP("ALSA lists no hinted null device (no Qt ALSA audio plugin?)");
    const QByteArray wav = toneWav();
    const QByteArray key = freshKey();
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString local = runtimeAttachmentFilesDir().absoluteFilePath(guid);
    QVERIFY(!encryptBytesToFileGCM(key, wav, local).isEmpty());

    QQuickItem *bubble = showMemo(guid, key);
    QVERIFY(bubble);
    VoiceMemoPlayback *player = playbackOf(bubble);
    QVERIFY(player);
    player->setOutputDevice(m_out);
    int fetches = 0;
    // The memo is already on disk, so this hook only counts calls, and the test expects none.
    player->setDownloadRequest([&fetches](const QString &, const QByteArray &, const QString &) {
        ++fetches;
        return false;
    });
    QCOMPARE(player->state(), VoiceMemoPlayback::NotLoaded);
    auto *timer = bubble->property("timer").value<QObject *>();
    // 400 ms is less than a second, so the text shows no full second.
    QCOMPARE(timer->property("text").toString(), QStringLiteral("0:00"));

    const QList<VoiceMemoPlayback::State> states = playToTheEnd(bubble, player);
    QCOMPARE(states.value(0), VoiceMemoPlayback::Loading);
    // Greater than 0 demands that Playing was seen and was not the first state; a missing state
    // gives -1 and fails.
    QVERIFY(states.indexOf(VoiceMemoPlayback::Playing) > 0);
    QVERIFY(states.indexOf(VoiceMemoPlayback::StopPlaying)
        > states.indexOf(VoiceMemoPlayback::Playing));
    QCOMPARE(states.last(), VoiceMemoPlayback::Idle);
    QVERIFY(!states.contains(VoiceMemoPlayback::NotLoaded));
    QCOMPARE(fetches, 0);
    // 6400 samples at 16000 per second are exactly 400 ms, so no tolerance is needed.
    QCOMPARE(player->playbackElapsedTime(), qlonglong(kMemoMs));
    // At rest again: the full length, no ring, no ticks.
    QCOMPARE(timer->property("text").toString(), QStringLiteral("0:00"));
    auto *ring = bubble->property("playButtonProgress").value<QQuickItem *>();
    QVERIFY(!ring->isVisible());
    QCOMPARE(ring->property("arcEnd").toReal(), 0.0);
    QVERIFY(!bubble->property("playbackTimer").value<QObject *>()->property("running").toBool());

    // A second click plays it again from memory.
    const QList<VoiceMemoPlayback::State> again = playToTheEnd(bubble, player);
    QVERIFY(again.contains(VoiceMemoPlayback::Playing));
    QCOMPARE(again.last(), VoiceMemoPlayback::Idle);
    QVERIFY(!again.contains(VoiceMemoPlayback::Loading));
    QCOMPARE(fetches, 0);
}

void tst_VoiceMemoBubblePlayback::fetchesAMissingMemoFirst()
{
    if (m_out.isNull())
        QSKIP("ALSA lists no hinted null device (no Qt ALSA audio plugin?)");
    const QByteArray wav = toneWav();
    const QByteArray key = freshKey();
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString local = runtimeAttachmentFilesDir().absoluteFilePath(guid);
    TovraCore::FileInfo info;
    info.name = QStringLiteral("voice memo");
    // The size of the plain WAV, whereas the hash below comes from the encryption step, which
    // returns an empty value on failure.
    info.metadata.size = wav.size();
    TovraCore::CloudFileEntry entry;
    entry.guid = guid;
    entry.key = key;
    info.metadata.fileHash = encryptBytesToFileGCM(key, wav, local);
    QVERIFY(!info.metadata.fileHash.isEmpty());
    info.metadata.cloudEntries.append(entry);
    {
        // The uploader lives only in this block, so the wait for the object in the bucket must
        // finish before the block ends.
        TovraFileTransferService uploader;
        QVERIFY(signIn(uploader));
        QVERIFY(uploader.scheduleUpload(nullptr, local, info));
        QTRY_VERIFY_WITH_TIMEOUT(
            m_store->objects(m_store->bucket()).contains(guid), tovratest::scaledMs(10000));
    }
    QVERIFY(QFile::remove(local)); // this device holds nothing yet

    TovraFileTransferService service;
    QVERIFY(signIn(service));
    QQuickItem *bubble = showMemo(guid, key);
    QVERIFY(bubble);
    VoiceMemoPlayback *player = playbackOf(bubble);
    QVERIFY(player);
    player->setOutputDevice(m_out);
    // Passes the request on to the signed-in service; its return value tells the player whether
    // the download was scheduled.
    player->setDownloadRequest(
        [&service](const QString &id, const QByteArray &bytes, const QString &path) {
            return service.scheduleDownload(id, bytes, path, false, false);
        });
    auto *spinner = bubble->property("loadingSpinner").value<QQuickItem *>();
    bool spun = false;
    // Connected before the click, because the spinner may be hidden again by the time playback
    // ends.
    connect(spinner, &QQuickItem::visibleChanged, this, [&] { spun |= spinner->isVisible(); });

    const QList<VoiceMemoPlayback::State> states = playToTheEnd(bubble, player);
    QVERIFY(spun);
    QCOMPARE(states.value(0), VoiceMemoPlayback::Loading);
    QVERIFY(states.indexOf(VoiceMemoPlayback::Playing) > 0);
    QVERIFY(states.indexOf(VoiceMemoPlayback::StopPlaying)
        > states.indexOf(VoiceMemoPlayback::Playing));
    QCOMPARE(states.last(), VoiceMemoPlayback::Idle);
    QVERIFY(QFile::exists(local));
    QFile fetched(local);
    QVERIFY(fetched.open(QIODevice::ReadOnly));
    // A plain WAV file starts with RIFF, so finding that text would mean the decrypted audio had
    // been written to disk.
    QVERIFY(!fetched.readAll().contains("RIFF")); // kept encrypted
    QCOMPARE(player->playbackElapsedTime(), qlonglong(kMemoMs));
}

QTEST_MAIN(tst_VoiceMemoBubblePlayback)
#include "tst_VoiceMemoBubblePlayback.moc"
