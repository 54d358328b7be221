// Voice-memo recorder: the WAV header it writes, and recording, playback and sending on ALSA's null
// device (it captures whatever its buffer holds and swallows everything played).

#include "NullAudioDevice.h"
#include "ui/front/VoiceMemoRecorder.h"
#include "ui/front/WaveFile.h"

#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

namespace {

// Checks the 44-byte WAV header field by field, then follows a VoiceMemoRecorder through
// recording, converting, playing and sending. Most device tests start from recordConverted(),
// which records at least 200 ms and leaves the recorder in Playback with a memo ready. From there
// they play it, send it or have the send refused, and compare the announced states and the
// uploadAccepted signal. The remaining tests give commands in states where they do not apply, or a
// microphone that cannot be opened, and expect the recorder back in Idle.
QAudioFormat pcm(int rate, int channels, int bits, QAudioFormat::Endian order)
{
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleSize(bits);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(order);
    // WAV stores 8-bit samples unsigned and wider ones signed.
    format.setSampleType(bits == 8 ? QAudioFormat::UnSignedInt : QAudioFormat::SignedInt);
    return format;
}

// Reads without a bounds check, so the caller must know that four bytes exist at the offset.
// wavHeader() compares the header's size before its first read.
quint32 le32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint16 le16(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// Every state the recorder announces, read at the moment of the announcement.
class StateLog : public QObject
{
public:
    explicit StateLog(VoiceMemoRecorder *recorder)
        : m_recorder(recorder)
    {
        // The recorder is read during the signal, so each entry is the state of that announcement
        // even when the next change follows at once.
        connect(recorder, &VoiceMemoRecorder::stateChanged, this,
            [this] { states << m_recorder->state(); });
    }
    QList<VoiceMemoRecorder::State> states;

private:
    VoiceMemoRecorder *m_recorder;
};

} // namespace

class tst_VoiceMemoRecorder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void wavHeader_data();
    void wavHeader();
    void recordConvertAndPlayToTheEnd();
    void sendWhilePausedHandsOverTheWholeMemo();
    void nothingConvertedSendsNothing_data();
    void nothingConvertedSendsNothing();
    void refusedSendKeepsTheMemo_data();
    void refusedSendKeepsTheMemo();
    void commandsOutOfPlaceFallBackToIdle_data();
    void commandsOutOfPlaceFallBackToIdle();
    void deviceThatCannotOpenShowsOneBox();

private:
    // A recorder on the null device whose memo has been recorded and converted (state Playback).
    void recordConverted(VoiceMemoRecorder &recorder);

    NullAudioDevice m_alsa;
    // Both devices may stay null when ALSA lists no hinted devices. Tests that record or play
    // check for this first and skip.
    QAudioDeviceInfo m_in;
    QAudioDeviceInfo m_out;
};

void tst_VoiceMemoRecorder::initTestCase()
{
    QVERIFY(m_alsa.isReady());
    m_in = NullAudioDevice::find(NullAudioDevice::kNullName, QAudio::AudioInput);
    m_out = NullAudioDevice::find(NullAudioDevice::kNullName, QAudio::AudioOutput);
}

void tst_VoiceMemoRecorder::wavHeader_data()
{
    QTest::addColumn<QAudioFormat>("format");
    // A count of bytes, not of sample frames: one second of 8 kHz 16-bit mono is 16000.
    QTest::addColumn<quint32>("samples");
    QTest::addColumn<QByteArray>("riff");
    QTest::addColumn<quint32>("byteRate");
    QTest::addColumn<quint16>("blockAlign");

    const auto le = QAudioFormat::LittleEndian;
    QTest::newRow("empty memo, preferred format")
        << pcm(8000, 1, 16, le) << 0u << QByteArray("RIFF") << 16000u << quint16(2);
    QTest::newRow("one second, preferred format")
        << pcm(8000, 1, 16, le) << 16000u << QByteArray("RIFF") << 16000u << quint16(2);
    // Two channels of 2 bytes make a block of 4, and 44100 * 4 = 176400 bytes a second. The 7 data
    // bytes are no whole number of blocks, and the header must still state them unchanged.
    QTest::newRow("nearest format of a stereo device")
        << pcm(44100, 2, 16, le) << 7u << QByteArray("RIFF") << 176400u << quint16(4);
    QTest::newRow("8-bit mono") << pcm(11025, 1, 8, le) << 3u << QByteArray("RIFF") << 11025u
                                << quint16(1);
    // A big-endian format changes the magic to RIFX, while wavHeader() goes on reading the sizes
    // and fields as little-endian. WaveFile::playbackFormat() has to follow the same rule for the
    // memo to play.
    QTest::newRow("big-endian device") << pcm(8000, 1, 16, QAudioFormat::BigEndian) << 2u
                                       << QByteArray("RIFX") << 16000u << quint16(2);
}

void tst_VoiceMemoRecorder::wavHeader()
{
    QFETCH(QAudioFormat, format);
    QFETCH(quint32, samples);
    QFETCH(QByteArray, riff);
    QFETCH(quint32, byteRate);
    QFETCH(quint16, blockAlign);

    const QByteArray header = WaveFile::header(format, samples);
    // Comes first because the reads below index into the header without checking its length.
    QCOMPARE(header.size(), WaveFile::kHeaderSize);
    QCOMPARE(header.left(4), riff);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 plus the data, so an empty memo
    // gives 36 and one second gives 16036.
    QCOMPARE(le32(header, 4), samples + 36);
    QCOMPARE(header.mid(8, 8), QByteArray("WAVEfmt "));
    // A fmt chunk of 16 bytes, followed by format code 1 for PCM.
    QCOMPARE(le32(header, 16), 16u);
    QCOMPARE(le16(header, 20), quint16(1));
    QCOMPARE(int(le16(header, 22)), format.channelCount());
    QCOMPARE(int(le32(header, 24)), format.sampleRate());
    QCOMPARE(le32(header, 28), byteRate);
    QCOMPARE(le16(header, 32), blockAlign);
    QCOMPARE(int(le16(header, 34)), format.sampleSize());
    QCOMPARE(header.mid(36, 4), QByteArray("data"));
    QCOMPARE(le32(header, 40), samples);
}

// Needs both devices to be present, so callers check that before. A failed check in here returns
// from this helper only: the test is marked as failed, but its caller runs on.
void tst_VoiceMemoRecorder::recordConverted(VoiceMemoRecorder &recorder)
{
    recorder.setInputDevice(m_in);
    recorder.setOutputDevice(m_out);
    recorder.record();
    QTRY_COMPARE(recorder.state(), VoiceMemoRecorder::Recording);
    // At 16000 bytes a second this gives at least 3200 bytes of samples, on which the later checks
    // of size and playing time rely.
    QTRY_VERIFY(recorder.recordingElapsedTime() >= 200);
    recorder.stop();
    QCOMPARE(recorder.state(), VoiceMemoRecorder::StoppedRecording);
    // Playback is reached by converting the stopped recording. Until then there is nothing to play
    // or send.
    recorder.convert();
    QCOMPARE(recorder.state(), VoiceMemoRecorder::Playback);
}

void tst_VoiceMemoRecorder::recordConvertAndPlayToTheEnd()
{
    if (m_in.isNull() || m_out.isNull())
        QSKIP("ALSA lists no hinted null device (no Qt ALSA audio plugin?)");
    VoiceMemoRecorder recorder;
    StateLog log(&recorder);
    recordConverted(recorder);
    // Compares the first three entries only, which leaves open what is announced while converting.
    QCOMPARE(log.states.mid(0, 3),
        (QList<VoiceMemoRecorder::State> { VoiceMemoRecorder::Initialize,
            VoiceMemoRecorder::Recording, VoiceMemoRecorder::StoppedRecording }));
    QCOMPARE(recorder.recordingFormat(), pcm(8000, 1, 16, QAudioFormat::LittleEndian));

    // Twice: the end of playback leaves the memo ready to play again from the start.
    for (int round = 0; round < 2; ++round) {
        // Drops the states from recording or from the round before, so the log holds this playback
        // alone.
        log.states.clear();
        recorder.play();
        // The state is Playback before play() as well, so this wait alone would not show that
        // anything was played. The log compared below does.
        QTRY_COMPARE(recorder.state(), VoiceMemoRecorder::Playback);
        // Straight back to Playback: an Idle on the way would tell the screen the memo is gone.
        QCOMPARE(log.states,
            (QList<VoiceMemoRecorder::State> { VoiceMemoRecorder::Playing,
                VoiceMemoRecorder::StopPlaying, VoiceMemoRecorder::Playback }));
        QVERIFY(recorder.playbackElapsedTime() >= 200);
    }

    // Stopped by the user while playing: the same, and the memo plays again.
    log.states.clear();
    recorder.play();
    QTRY_COMPARE(recorder.state(), VoiceMemoRecorder::Playing);
    // The log is compared without waiting, so stopPlayback() must announce both StopPlaying and
    // Playback before it returns.
    recorder.stopPlayback();
    QCOMPARE(log.states,
        (QList<VoiceMemoRecorder::State> { VoiceMemoRecorder::Playing,
            VoiceMemoRecorder::StopPlaying, VoiceMemoRecorder::Playback }));
    recorder.play();
    // The test ends with the output still running, so the recorder is also destroyed in the middle
    // of playback.
    QTRY_COMPARE(recorder.state(), VoiceMemoRecorder::Playing);
}

void tst_VoiceMemoRecorder::sendWhilePausedHandsOverTheWholeMemo()
{
    if (m_in.isNull() || m_out.isNull())
        QSKIP("ALSA lists no hinted null device (no Qt ALSA audio plugin?)");
    VoiceMemoRecorder recorder;
    recordConverted(recorder);
    QSignalSpy sent(&recorder, &VoiceMemoRecorder::uploadAccepted);
    // Read before sending, because the send takes the memo away and the item must carry the length
    // of the recording, not of what was played.
    const qint64 recordedMs = recorder.recordingElapsedTime();

    // A paused output has not run to its end, so the state cannot move on by itself.
    recorder.play();
    QTRY_COMPARE(recorder.state(), VoiceMemoRecorder::Playing);
    recorder.pause();
    QCOMPARE(recorder.state(), VoiceMemoRecorder::Paused);

    QVERIFY(recorder.sendVoiceMemo(QStringLiteral("vgroup-1")));
    QCOMPARE(sent.count(), 1);
    QCOMPARE(recorder.state(), VoiceMemoRecorder::Idle);

    // The signal carries the description of the item first and the WAV bytes second. The memo
    // travels in memory, which is why the item's url is empty.
    const auto item = sent.at(0).at(0).value<FileSharePrepareItem>();
    QCOMPARE(item.convo, QStringLiteral("vgroup-1"));
    QCOMPARE(item.newFileNameFile, QStringLiteral("voice memo"));
    QVERIFY(item.accepted);
    QCOMPARE(item.duration, recordedMs);
    QVERIFY(item.url.isEmpty());

    const QByteArray wav = sent.at(0).at(1).toByteArray();
    const QByteArray samples = wav.mid(WaveFile::kHeaderSize);
    QVERIFY(samples.size() >= 3200); // 200 ms of 8 kHz 16-bit mono
    // Rebuilding the header from the recorder's format and the samples received shows that the
    // sizes in it match the bytes handed over, even though playback was paused part way.
    QCOMPARE(wav.left(WaveFile::kHeaderSize),
        WaveFile::header(recorder.recordingFormat(), quint32(samples.size())));

    // Sending forgot the memo.
    QVERIFY(!recorder.sendVoiceMemo(QStringLiteral("vgroup-1")));
    // The refused second send must not emit the signal again.
    QCOMPARE(sent.count(), 1);
}

void tst_VoiceMemoRecorder::nothingConvertedSendsNothing_data()
{
    // Names the slot to call on a converted memo. An empty string means a recorder never used, and
    // "stopped" is a marker for a recording left unconverted, not a slot.
    QTest::addColumn<QString>("before");
    QTest::newRow("fresh recorder") << QString();
    QTest::newRow("converted, then reset") << QStringLiteral("reset");
    QTest::newRow("converted, then discarded") << QStringLiteral("stopNoSave");
    QTest::newRow("recorded, not converted") << QStringLiteral("stopped");
}

void tst_VoiceMemoRecorder::nothingConvertedSendsNothing()
{
    QFETCH(QString, before);
    VoiceMemoRecorder recorder;
    if (!before.isEmpty()) {
        if (m_in.isNull() || m_out.isNull())
            QSKIP("ALSA lists no hinted null device (no Qt ALSA audio plugin?)");
        if (before == QLatin1String("stopped")) {
            recorder.setInputDevice(m_in);
            recorder.record();
            QTRY_COMPARE(recorder.state(), VoiceMemoRecorder::Recording);
            recorder.stop();
            QCOMPARE(recorder.state(), VoiceMemoRecorder::StoppedRecording);
        } else {
            recordConverted(recorder);
            // Calls the slot by its name and fails if the recorder has none of that name, so a
            // renamed slot cannot pass unnoticed.
            QVERIFY(QMetaObject::invokeMethod(&recorder, before.toLatin1().constData()));
            QCOMPARE(recorder.state(), VoiceMemoRecorder::Idle);
        }
    }
    // Created after the preparation, so it counts only what the send below emits.
    QSignalSpy sent(&recorder, &VoiceMemoRecorder::uploadAccepted);
    QVERIFY(!recorder.sendVoiceMemo(QStringLiteral("vgroup-1")));
    QCOMPARE(sent.count(), 0);
}

void tst_VoiceMemoRecorder::refusedSendKeepsTheMemo_data()
{
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QString>("convo");
    QTest::addColumn<bool>("allowed"); // what the controller's check answers
    QTest::newRow("no conversation") << false << QString() << true;
    QTest::newRow("no conversation, paused") << true << QString() << true;
    QTest::newRow("refused by the controller") << false << QStringLiteral("vgroup-1") << false;
    QTest::newRow("refused by the controller, paused")
        << true << QStringLiteral("vgroup-1") << false;
}

void tst_VoiceMemoRecorder::refusedSendKeepsTheMemo()
{
    QFETCH(bool, paused);
    QFETCH(QString, convo);
    QFETCH(bool, allowed);
    if (m_in.isNull() || m_out.isNull())
        QSKIP("ALSA lists no hinted null device (no Qt ALSA audio plugin?)");
    QStringList asked;
    bool allow = allowed;
    VoiceMemoRecorder::Hooks hooks;
    // Captures by reference, so changing allow later changes the answer of the same recorder.
    // asked and allow are declared before the recorder and so outlive it.
    hooks.sendCheck = [&](const QString &vgroupid) {
        asked << vgroupid;
        return allow;
    };
    VoiceMemoRecorder recorder(hooks, nullptr);
    recordConverted(recorder);
    if (paused) {
        recorder.play();
        QTRY_COMPARE(recorder.state(), VoiceMemoRecorder::Playing);
        recorder.pause();
        QCOMPARE(recorder.state(), VoiceMemoRecorder::Paused);
    }
    // Paused or Playback depending on the row. A refused send must leave either of them as it was.
    const VoiceMemoRecorder::State before = recorder.state();
    QSignalSpy sent(&recorder, &VoiceMemoRecorder::uploadAccepted);

    QVERIFY(!recorder.sendVoiceMemo(convo));
    QCOMPARE(sent.count(), 0);
    QCOMPARE(recorder.state(), before);
    // With no conversation the send is refused before the hook is asked. Otherwise the hook is
    // asked exactly once, with the id that was passed in.
    QCOMPARE(asked, convo.isEmpty() ? QStringList() : QStringList { convo });

    // The memo is still there once the conversation can take it.
    allow = true;
    QVERIFY(recorder.sendVoiceMemo(QStringLiteral("vgroup-2")));
    QTRY_COMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).value<FileSharePrepareItem>().convo, QStringLiteral("vgroup-2"));
    // The preferred recording format is little-endian, so the memo kept through the refusal starts
    // with RIFF.
    QVERIFY(sent.at(0).at(1).toByteArray().startsWith("RIFF"));
    QCOMPARE(recorder.state(), VoiceMemoRecorder::Idle);
}

// Each row holds the name of a slot, which the test calls through the meta-object.
void tst_VoiceMemoRecorder::commandsOutOfPlaceFallBackToIdle_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("stop") << QStringLiteral("stop");
    QTest::newRow("pause") << QStringLiteral("pause");
    QTest::newRow("resume") << QStringLiteral("resume");
    QTest::newRow("play") << QStringLiteral("play");
    QTest::newRow("stopPlayback") << QStringLiteral("stopPlayback");
    QTest::newRow("convert") << QStringLiteral("convert");
}

void tst_VoiceMemoRecorder::commandsOutOfPlaceFallBackToIdle()
{
    QFETCH(QString, command);
    // No device is set, so these rows need no sound hardware and are never skipped.
    VoiceMemoRecorder recorder;
    recorder.setState(VoiceMemoRecorder::Initialize); // a state none of them applies to
    QSignalSpy changed(&recorder, &VoiceMemoRecorder::stateChanged);
    QVERIFY(QMetaObject::invokeMethod(&recorder, command.toLatin1().constData()));
    QCOMPARE(recorder.state(), VoiceMemoRecorder::Idle);
    // One announcement means the recorder goes straight to Idle, with no state in between.
    QCOMPARE(changed.count(), 1);

    // record() outside Idle changes nothing and says nothing.
    recorder.setState(VoiceMemoRecorder::Playback);
    // setState() has just been announced too. Without this the count below would include it.
    changed.clear();
    recorder.record();
    QCOMPARE(recorder.state(), VoiceMemoRecorder::Playback);
    QCOMPARE(changed.count(), 0);
}

// Opening the microphone must fail within record() itself: the recorder is back in Idle and the
// box has been shown by the time the call returns.
void tst_VoiceMemoRecorder::deviceThatCannotOpenShowsOneBox()
{
    const QAudioDeviceInfo broken
        = NullAudioDevice::find(NullAudioDevice::kBrokenName, QAudio::AudioInput);
    if (broken.isNull())
        QSKIP("ALSA lists no hinted device (no Qt ALSA audio plugin?)");
    QStringList boxes;
    VoiceMemoRecorder::Hooks hooks;
    // Stores the title before the message, the reverse of the hook's arguments. Two entries in the
    // list therefore stand for one box.
    hooks.messageBox
        = [&boxes](const QString &message, const QString &title) { boxes << title << message; };
    VoiceMemoRecorder recorder(hooks, nullptr);
    recorder.setInputDevice(broken);
    recorder.record();
    QCOMPARE(recorder.state(), VoiceMemoRecorder::Idle);
    QCOMPARE(boxes,
        (QStringList { QStringLiteral("We cannot Detect a Microphone"),
            QStringLiteral("Access to and the use of your microphone is required to record a "
                           "voice memo.") }));
    // The recorder is usable again on a device that works.
    if (!m_in.isNull()) {
        recorder.setInputDevice(m_in);
        recorder.record();
        QTRY_COMPARE(recorder.state(), VoiceMemoRecorder::Recording);
        // Resetting in the middle of a recording must also end in Idle, without stop() being
        // called first.
        recorder.reset();
        QCOMPARE(recorder.state(), VoiceMemoRecorder::Idle);
    }
}

// A core application without a GUI is enough here: the waits need an event loop but no window.
QTEST_GUILESS_MAIN(tst_VoiceMemoRecorder)
#include "tst_VoiceMemoRecorder.moc"
