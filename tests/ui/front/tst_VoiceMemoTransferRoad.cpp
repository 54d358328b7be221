// A voice memo from recording to playback through the storage: recorded on ALSA's null device,
// handed over as a WAV file, encrypted under a fresh file key and uploaded to the deployment's
// object store; a bubble that does not hold the file fetches it quietly with the file-transfer
// service, decrypts it and plays it to the end.

#include "NullAudioDevice.h"
#include "core/api/TovraCertificatePins.h"
#include "core/runtime/TovraDirectories.h"
#include "support/TestCertificate.h"
#include "support/deployment/TovraDeploymentStorage.h"
#include "transfer/TovraAttachmentCrypto.h"
#include "transfer/TovraFileTransferService.h"
#include "ui/front/VoiceMemoPlayback.h"
#include "ui/front/VoiceMemoRecorder.h"
#include "ui/front/WaveFile.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

using tovratest::TovraDeploymentStorage;

// One test carries a single memo along the whole road, so its steps depend on each other and run
// in sequence. The members are declared in dependency order: the store is built from the
// certificate in initTestCase(), and being declared last it is also destroyed first.
class tst_VoiceMemoTransferRoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void recordedMemoTravelsEncryptedAndPlaysAfterAFetch();

private:
    bool signIn(TovraFileTransferService &service);

    NullAudioDevice m_alsa;
    QTemporaryDir m_root;
    TestCertificate m_certificate;
    std::unique_ptr<TovraDeploymentStorage> m_store;
};

void tst_VoiceMemoTransferRoad::initTestCase()
{
    QVERIFY(m_alsa.isReady());
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_root.isValid());
    runtimeSetupDirectories(m_root.path());
    m_certificate = makeTestCertificate(QStringLiteral("localhost"), true);
    QVERIFY(m_certificate.isValid());
    // The pins have to be in place before signIn() runs, because the store is built from this same
    // self-made certificate.
    TovraCertificatePins::setPins({ m_certificate.certificate });
    m_store = std::make_unique<TovraDeploymentStorage>(m_certificate);
    QVERIFY(m_store->start());
}

bool tst_VoiceMemoTransferRoad::signIn(TovraFileTransferService &service)
{
    // The spy exists before login() so that no state change is missed. The wait ends at the first
    // state signal, and the state is then read from the service, so a sign-in that ends in another
    // state counts as a failure.
    QSignalSpy state(&service, &TovraFileTransferService::signalState);
    return service.login(
               m_store->bucket(), m_store->accessKeyId(), m_store->secret(), m_store->url())
        && state.wait(5000) && service.serviceState() == ServiceLoggedIn;
}

void tst_VoiceMemoTransferRoad::recordedMemoTravelsEncryptedAndPlaysAfterAFetch()
{
    const QAudioDeviceInfo in
        = NullAudioDevice::find(NullAudioDevice::kNullName, QAudio::AudioInput);
    const QAudioDeviceInfo out
        = NullAudioDevice::find(NullAudioDevice::kNullName, QAudio::AudioOutput);
    if (in.isNull() || out.isNull())
        QSKIP("ALSA lists no hinted null device (no Qt ALSA audio plugin?)");

    // Recorded, converted and sent while playing.
    VoiceMemoRecorder recorder;
    recorder.setInputDevice(in);
    recorder.setOutputDevice(out);
    QSignalSpy accepted(&recorder, &VoiceMemoRecorder::uploadAccepted);
    recorder.record();
    // The elapsed time grows while QTRY_VERIFY runs the event loop. 300 ms at 16000 bytes per
    // second is 4800 bytes, the minimum expected of the samples below.
    QTRY_VERIFY(recorder.recordingElapsedTime() >= 300);
    recorder.stop();
    recorder.convert();
    recorder.play();
    QCOMPARE(recorder.state(), VoiceMemoRecorder::Playing);
    QVERIFY(recorder.sendVoiceMemo(QStringLiteral("vgroup-memo")));
    // The count is compared without waiting, so sendVoiceMemo() must emit uploadAccepted before it
    // returns, and it must also end the playback started above.
    QCOMPARE(accepted.count(), 1);
    QCOMPARE(recorder.state(), VoiceMemoRecorder::Idle);
    const QByteArray wav = accepted.at(0).at(1).toByteArray();
    const int sampleBytes = wav.size() - WaveFile::kHeaderSize;
    QVERIFY(sampleBytes >= 4800);

    // Encrypted under a fresh file key into the attachments folder and uploaded.
    QByteArray key(32, '\0');
    // Eight 32-bit words fill the 32 bytes of the key exactly; changing one number without the
    // other would overrun the array or leave zero bytes.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(key.data()), 8);
    // The same identifier names the local encrypted file, the cloud entry and the object that the
    // store is asked for later.
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString local = runtimeAttachmentFilesDir().absoluteFilePath(guid);
    TovraCore::FileInfo info;
    info.name = QStringLiteral("voice memo");
    info.metadata.size = wav.size();
    TovraCore::CloudFileEntry entry;
    entry.guid = guid;
    entry.key = key;
    info.metadata.fileHash = encryptBytesToFileGCM(key, wav, local);
    QVERIFY(!info.metadata.fileHash.isEmpty());
    info.metadata.cloudEntries.append(entry);
    {
        // The uploader lives in its own scope, so the download below starts from a new service
        // with its own sign-in.
        TovraFileTransferService uploader;
        QVERIFY(signIn(uploader));
        QVERIFY(uploader.scheduleUpload(nullptr, local, info));
        // scheduleUpload() merely accepts the work, so the object's arrival in the store is what
        // proves the upload.
        QTRY_VERIFY_WITH_TIMEOUT(m_store->objects(m_store->bucket()).contains(guid), 10000);
    }
    QVERIFY(QFile::remove(local)); // the receiving device holds nothing yet

    // The bubble fetches it through the transfer service, quietly, and plays it.
    TovraFileTransferService service;
    QVERIFY(signIn(service));
    QSignalSpy status(&service, &TovraFileTransferService::statusChanged);
    VoiceMemoPlayback player;
    player.setOutputDevice(out);
    // The lambda holds the service by reference; the service is declared before the player and
    // therefore outlives it.
    player.setDownloadRequest(
        [&service](const QString &id, const QByteArray &bytes, const QString &path) {
            return service.scheduleDownload(id, bytes, path, false, false);
        });
    player.setState(VoiceMemoPlayback::NotLoaded);
    player.load(guid, QString::fromLatin1(key.toHex()), QStringLiteral("voice memo"));
    QCOMPARE(player.state(), VoiceMemoPlayback::Loading);
    QTRY_COMPARE_WITH_TIMEOUT(player.state(), VoiceMemoPlayback::Playback, 10000);
    QFile fetched(local);
    QVERIFY(fetched.open(QIODevice::ReadOnly));
    const QByteArray stored = fetched.readAll();
    QVERIFY(stored.size() >= wav.size() && !stored.contains("RIFF")); // kept encrypted

    QList<VoiceMemoPlayback::State> states;
    // The state is read at the moment of the signal, so the list keeps the sequence, including the
    // second Idle notification.
    connect(&player, &VoiceMemoPlayback::stateChanged, this,
        [&states, &player] { states << player.state(); });
    player.play();
    QTRY_COMPARE(states.size(), 4);
    QCOMPARE(states,
        (QList<VoiceMemoPlayback::State> { VoiceMemoPlayback::Playing,
            VoiceMemoPlayback::StopPlaying, VoiceMemoPlayback::Idle, VoiceMemoPlayback::Idle }));
    // The header is not counted: 4800 sample bytes give 4800 * 1000 / 16000 = 300 ms.
    QCOMPARE(player.playbackElapsedTime(), qlonglong(sampleBytes) * 1000 / 16000);
    // This is what "quietly" means here: the whole download emitted no statusChanged.
    QVERIFY(status.isEmpty());
}

QTEST_MAIN(tst_VoiceMemoTransferRoad)
#include "tst_VoiceMemoTransferRoad.moc"
