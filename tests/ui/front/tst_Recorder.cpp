// Identity-video recorder: frames saved from synthetic camera frames, the microphone through
// QAudioRecorder (GStreamer's default source, silent under the null ALSA default) or through a
// sound backend the test drives, assembly and trimming by Debian's ffmpeg, and ffmpeg failing
// through a fake first on PATH.

#include "NullAudioDevice.h"
#include "ui/front/Recorder.h"
#include "ui/front/VerifyFolder.h"

#include <QFile>
#include <QMediaObject>
#include <QMediaRecorder>
#include <QMediaRecorderControl>
#include <QMediaService>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVideoSurfaceFormat>
#include <QtTest>

namespace {

// Exercises the recorder by pushing synthetic frames through its filter runnable, starting and
// stopping it, and checking what is left in a temporary verify folder. Outcomes are read through
// signal spies, the message box and reset hooks, and the folder listing. The microphone is either
// real audio capture or FakeSound, whose control lets a test decide when the sound file is
// finished or the input is lost. ffmpeg is the installed one or a shell script put first on PATH,
// so init() and cleanup() renew the folder, PATH, backend and counters around each test.
constexpr int kFfmpegTimeoutMs = 60000;

// Builds a square frame with no row padding: side 16 gives a stride of 64 bytes and a buffer of
// 1024. The pixels are written only while the frame is mapped, and it is unmapped before it is
// handed out.
QVideoFrame solidFrame(int side, QRgb colour)
{
    QVideoFrame frame(side * side * 4, QSize(side, side), side * 4, QVideoFrame::Format_ARGB32);
    if (frame.map(QAbstractVideoBuffer::WriteOnly)) {
        auto *pixels = reinterpret_cast<quint32 *>(frame.bits());
        std::fill(pixels, pixels + side * side, quint32(colour));
        frame.unmap();
    }
    return frame;
}

// Rows of width pixels, the top half red and the bottom half blue, each row followed by green
// padding up to stride bytes; bytes may be less than stride x height.
QVideoFrame paddedFrame(int width, int height, int stride, int bytes)
{
    // The buffer size is passed on its own, not worked out from stride and height, so a test can
    // describe a frame whose last row is cut short.
    QVideoFrame frame(bytes, QSize(width, height), stride, QVideoFrame::Format_ARGB32);
    if (frame.map(QAbstractVideoBuffer::WriteOnly)) {
        uchar *bits = frame.bits();
        // Stops before a pixel that would not fit whole, so a short buffer is never overrun: with
        // 172 bytes the last write is at 168.
        for (int at = 0; at + 4 <= bytes; at += 4) {
            // Byte 80 with a stride of 48 is row 1, column (80 % 48) / 4 = 8; in a frame 8 pixels
            // wide that is the first padding pixel, so it turns green.
            const int row = at / stride;
            const int column = (at % stride) / 4;
            const QRgb colour = column >= width ? qRgb(0, 255, 0)
                : row < height / 2              ? qRgb(255, 0, 0)
                                                : qRgb(0, 0, 255);
            *reinterpret_cast<quint32 *>(bits + at) = quint32(colour);
        }
        frame.unmap();
    }
    return frame;
}

// Sorted by name, so a result can be compared with a literal list, and hidden files are included,
// so a leftover dot file also counts as not empty.
QStringList filesIn(const QDir &dir)
{
    return dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Asks ffprobe for the container's duration as a bare number. It gives -1 when ffprobe does not
// start or finish in time and 0 when the output is not a number, so both fail the callers' "more
// than 0.5" checks.
double probedSeconds(const QString &path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
            QStringLiteral("format=duration"), QStringLiteral("-of"),
            QStringLiteral("default=noprint_wrappers=1:nokey=1"), path });
    if (!probe.waitForFinished(30000))
        return -1;
    return probe.readAllStandardOutput().trimmed().toDouble();
}

// A sound backend the test drives, behind a plain QMediaRecorder: recording writes a file big
// enough to be assembled; after a stop the file is finished only when the test says so; and the
// input can be lost while recording.
class FakeSoundControl : public QMediaRecorderControl
{
    Q_OBJECT
public:
    QUrl outputLocation() const override { return m_location; }
    bool setOutputLocation(const QUrl &location) override
    {
        m_location = location;
        return true;
    }
    QMediaRecorder::State state() const override { return m_state; }
    QMediaRecorder::Status status() const override { return m_status; }
    // Tied to the state alone, not to a clock: 1500 ms as soon as recording starts and 0 again
    // once stopped.
    qint64 duration() const override { return m_state == QMediaRecorder::StoppedState ? 0 : 1500; }
    bool isMuted() const override { return false; }
    qreal volume() const override { return 1.0; }
    void applySettings() override { }
    void setMuted(bool) override { }
    void setVolume(qreal) override { }

    // Runs entirely inside the call: when a start returns, the sound file is already written and
    // the status is Recording. Any other new state leaves the file in place and the status at
    // Finalizing.
    void setState(QMediaRecorder::State state) override
    {
        // A repeated stop or start emits nothing and, for a start, does not write the file again.
        if (state == m_state)
            return;
        // Stored before the signal goes out, so a slot that asks for state() sees the new one.
        m_state = state;
        emit stateChanged(state);
        if (state == QMediaRecorder::RecordingState) {
            // The location must have been set to a local file by now; the 4096 zero bytes only
            // give the file a size and are not real audio.
            QFile file(m_location.toLocalFile());
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(4096, '\0'));
            setStatus(QMediaRecorder::RecordingStatus);
            return;
        }
        setStatus(QMediaRecorder::FinalizingStatus); // until finish()
    }

    // Completes a stop that setState() left at Finalizing. When the status is Loaded already,
    // setStatus() drops the call and no signal goes out.
    void finish() { setStatus(QMediaRecorder::LoadedStatus); }

    // The input goes away: the backend reports an error, stops by itself, or both.
    void lose(bool reportError, bool stopItself)
    {
        // With only the error reported, the state stays Recording, so whoever listens has to stop
        // the recorder itself.
        if (reportError)
            emit error(QMediaRecorder::ResourceError, QStringLiteral("input lost"));
        if (stopItself) {
            // Set directly rather than through setState(), which would leave the status at
            // Finalizing; a backend that stops by itself goes straight to Loaded.
            m_state = QMediaRecorder::StoppedState;
            emit stateChanged(m_state);
            setStatus(QMediaRecorder::LoadedStatus);
        }
    }

private:
    // Emits only on a real change, so listeners never get the same status twice in a row.
    void setStatus(QMediaRecorder::Status status)
    {
        if (status == m_status)
            return;
        m_status = status;
        emit statusChanged(status);
    }

    QUrl m_location;
    QMediaRecorder::State m_state = QMediaRecorder::StoppedState;
    QMediaRecorder::Status m_status = QMediaRecorder::LoadedStatus;
};

// The media service that ties a stock QMediaRecorder to FakeSoundControl: the recorder is made on
// m_object, asks that object's service for the recorder control, and gets the member below. The
// service must therefore outlive the recorders made on it.
class FakeSound : public QMediaService
{
    Q_OBJECT
public:
    FakeSound()
        : QMediaService(nullptr)
        , m_object(this)
    { }

    // Only the recorder control is offered; a request for another interface gets null, which is
    // how a media service says it does not support it.
    QMediaControl *requestControl(const char *name) override
    {
        return qstrcmp(name, QMediaRecorderControl_iid) == 0 ? &control : nullptr;
    }
    // Nothing to free: the control is a member and lives as long as the service.
    void releaseControl(QMediaControl *) override { }

    // The recorder gets no parent, so the caller owns it and has to delete it before this service
    // goes.
    QMediaRecorder *makeRecorder() { return new QMediaRecorder(&m_object); }

    // Public so that tests can call finish() and lose() on it and read its state directly.
    FakeSoundControl control;

private:
    // QMediaObject's constructor is protected, so a subclass is needed just to create one for this
    // service.
    class Source : public QMediaObject
    {
    public:
        explicit Source(QMediaService *service)
            : QMediaObject(nullptr, service)
        { }
    };
    // Declared after control, so it is built after it and destroyed before it.
    Source m_object;
};

} // namespace

// Holds the fixture that tests share. Qt Test runs init() and cleanup() around each test function
// and each data row, so the members carry nothing from one row to the next except m_alsa and the
// saved PATH.
class tst_Recorder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void constructionEmptiesTheVerifyFolder();
    void frameImageReadsItsOwnStride_data();
    void frameImageReadsItsOwnStride();
    void recordingSavesEverySecondFrameAndAssembles();
    void stopWithoutRecordingDoesNothing();
    void microphoneFailures_data();
    void microphoneFailures();
    void transcodeTrimsTheCameraVideo();
    void ffmpegFailureEmptiesTheFolder_data();
    void ffmpegFailureEmptiesTheFolder();
    void recordingWithoutVideoStartsOver_data();
    void recordingWithoutVideoStartsOver();
    void soundNeverFinishedFailsOnce();
    void soundFinishedInTimeIsAssembled();
    void soundLostWhileRecording_data();
    void soundLostWhileRecording();
    void releasedRunIsKilledUnheard();
    void videoInUseKeepsTheFolder();

private:
    QString verifyFile(const QString &name) const { return m_verify.absoluteFilePath(name); }
    // Records until the microphone has ~1.2 s of audio; false (with the reason) when it cannot.
    bool recordWithAudio(Recorder &recorder, QString *reason);
    // Puts a fake ffmpeg with this shell body first on PATH; an empty body leaves PATH with no
    // ffmpeg at all.
    void fakeFfmpeg(const QByteArray &body);
    // Hooks that record into m_boxes and m_resets, and take the microphone from m_sound.
    Recorder::Hooks fakeSoundHooks();

    NullAudioDevice m_alsa;
    // Owns the folder that m_verify lies in; replacing it in init() removes the previous test's
    // folder from disk.
    std::unique_ptr<QTemporaryDir> m_dir;
    QDir m_verify;
    // PATH as it was before any test changed it; cleanup() restores it and fakeFfmpeg() appends it
    // after its own folder.
    QByteArray m_path;
    // Null in tests that do not call fakeSoundHooks(). Recorders made through the hook depend on
    // it, so it is dropped last, in cleanup().
    std::unique_ptr<FakeSound> m_sound;
    QStringList m_boxes;
    int m_resets = 0;
};

void tst_Recorder::initTestCase()
{
    QVERIFY(m_alsa.isReady());
    m_path = qgetenv("PATH");
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is not installed");
}

void tst_Recorder::init()
{
    // A fresh folder per data row, so files left by a failed row cannot affect the next one.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("verify")));
    m_verify = QDir(m_dir->filePath(QStringLiteral("verify")));
}

void tst_Recorder::cleanup()
{
    // Runs after a failed or skipped test too, so a fake ffmpeg does not leak into the next one.
    qputenv("PATH", m_path);
    // Released recorders go before the backend they were made on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_sound.reset();
    m_boxes.clear();
    m_resets = 0;
}

// Call it once per test and before making the recorder: it replaces m_sound, and an earlier set of
// hooks would keep a pointer to the destroyed backend.
Recorder::Hooks tst_Recorder::fakeSoundHooks()
{
    m_sound = std::make_unique<FakeSound>();
    Recorder::Hooks hooks;
    hooks.messageBox = [this](const QString &message, const QString &title) {
        // Title and message are joined into one entry, "title|message", so a single list
        // comparison checks both texts and the number of boxes.
        m_boxes << title + QLatin1Char('|') + message;
    };
    hooks.registrationReset = [this] { ++m_resets; };
    // A plain pointer is captured, so the hook follows this backend and not whatever m_sound holds
    // later; it is valid until cleanup().
    FakeSound *sound = m_sound.get();
    hooks.soundRecorder = [sound] { return sound->makeRecorder(); };
    return hooks;
}

void tst_Recorder::fakeFfmpeg(const QByteArray &body)
{
    const QString bin = m_dir->filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(bin));
    if (body.isEmpty()) {
        // The folder is empty and is the whole PATH, so the installed ffmpeg cannot be found
        // either.
        qputenv("PATH", QFile::encodeName(bin)); // nothing named ffmpeg anywhere
        return;
    }
    QFile script(bin + QStringLiteral("/ffmpeg"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The interpreter is given by absolute path, so starting the script does not depend on PATH.
    script.write("#!/bin/sh\n" + body + "\n");
    script.close();
    // Without the execute permission the script would not be taken as a program and the search
    // would go on to the real ffmpeg.
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The fake's folder comes first so that it wins, while the rest of PATH stays, so that a
    // script can still call tools such as sleep.
    qputenv("PATH", QFile::encodeName(bin) + ':' + m_path);
}

// On success the recorder is still recording, and the caller has to stop it. Callers turn a false
// into a skip, because it means that the machine cannot capture audio and not that the recorder is
// wrong.
bool tst_Recorder::recordWithAudio(Recorder &recorder, QString *reason)
{
    recorder.record();
    if (!recorder.isRecording()) {
        *reason = QStringLiteral("no audio capture: QAudioRecorder reports a resource error");
        return false;
    }
    // Events are pumped by hand in slices of up to 50 ms, because the recorder works on this
    // thread and its duration would not move while the test slept. The deadline keeps a source
    // that never delivers from hanging the run.
    QDeadlineTimer deadline(10000);
    while (recorder.recordedDurationMs() < 1200 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (recorder.recordedDurationMs() < 1200) {
        *reason = QStringLiteral("no media service records from GStreamer's default source");
        return false;
    }
    return true;
}

void tst_Recorder::constructionEmptiesTheVerifyFolder()
{
    // Two names a recording leaves behind and one other file, to show that the folder is emptied
    // rather than only known names removed.
    for (const char *name : { "video_uncompressed.wmv", "image_000.jpg", "contact.wmv" }) {
        QFile file(verifyFile(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("leftover");
    }
    Recorder recorder(m_verify, nullptr);
    QCOMPARE(filesIn(m_verify), QStringList());
    QCOMPARE(
        recorder.uncompressedVideoPath(), verifyFile(QStringLiteral("video_uncompressed.wmv")));
    QCOMPARE(recorder.compressedVideoPath(), verifyFile(QStringLiteral("video_compressed.mp4")));
    // The name is chosen at construction, but the file is not there until a video has been made.
    const QString name = recorder.videoFileName();
    QVERIFY2(name.startsWith(m_verify.absolutePath() + QLatin1Char('/')) && name.endsWith(".mp4"),
        qPrintable(name));
    QVERIFY(!QFile::exists(name));
    QVERIFY(!recorder.compressionDone());
}

void tst_Recorder::frameImageReadsItsOwnStride_data()
{
    QTest::addColumn<QVideoFrame>("frame");
    QTest::addColumn<bool>("readable");

    // Eight ARGB32 pixels need 32 bytes, so each row here carries 16 bytes of green padding that
    // must not show up in the image.
    QTest::newRow("rows padded to 48 bytes") << paddedFrame(8, 4, 48, 48 * 4) << true;
    QTest::newRow("tight rows") << paddedFrame(8, 4, 32, 32 * 4) << true;
    // The last row needs only its pixels, not its padding.
    QTest::newRow("last row without padding") << paddedFrame(8, 4, 48, 48 * 3 + 32) << true;
    // The last row starts at byte 144 and its pixels end at 176; with 172 bytes mapped, its last
    // pixel is missing, so no image may be made.
    QTest::newRow("mapped bytes end inside the last row")
        << paddedFrame(8, 4, 48, 48 * 3 + 28) << false;
    // 16 bytes hold four pixels and a row needs eight, so rows would overlap.
    QTest::newRow("stride shorter than a row") << paddedFrame(8, 4, 16, 16 * 4) << false;
}

void tst_Recorder::frameImageReadsItsOwnStride()
{
    QFETCH(QVideoFrame, frame);
    QFETCH(bool, readable);

    // An unreadable layout is reported as a null image, which is what the readable column is
    // compared with.
    const QImage image = RecorderFilterRunnable::frameImage(frame);
    QCOMPARE(!image.isNull(), readable);
    if (!readable)
        return;
    QCOMPARE(image.size(), QSize(8, 4));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Rows 0 and 1 are red, 2 and 3 blue. Stepping by width instead of stride would pull
            // in green padding or shift the rows, and some pixel would differ.
            const QRgb expected = y < 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255);
            QCOMPARE(image.pixel(x, y), expected);
        }
    }
}

void tst_Recorder::recordingSavesEverySecondFrameAndAssembles()
{
    Recorder recorder(m_verify, nullptr);
    // The caller owns the runnable; declared after the recorder, it is destroyed before it.
    std::unique_ptr<QVideoFilterRunnable> runnable(recorder.createFilterRunnable());
    QVideoFrame frame = solidFrame(16, qRgb(200, 40, 40));
    const QVideoSurfaceFormat surface(QSize(16, 16), QVideoFrame::Format_ARGB32);

    // Not recording: frames pass through unchanged and nothing is saved.
    QVideoFrame passed = runnable->run(&frame, surface, {});
    // Frames compare by the buffer they share and not by pixels, so equality means the very same
    // frame came back.
    QCOMPARE(passed, frame);
    runnable->run(&frame, surface, {});
    QCOMPARE(filesIn(m_verify), QStringList());

    QString reason;
    if (!recordWithAudio(recorder, &reason))
        QSKIP(qPrintable(reason));

    for (int i = 0; i < 7; ++i)
        QCOMPARE(runnable->run(&frame, surface, {}), frame);
    // Frames 2, 4 and 6 are saved, numbered from 000, and the seventh is not: saving the odd ones
    // would give four images.
    QCOMPARE(m_verify.entryList({ QStringLiteral("*.jpg") }, QDir::Files, QDir::Name),
        (QStringList { QStringLiteral("image_000.jpg"), QStringLiteral("image_001.jpg"),
            QStringLiteral("image_002.jpg") }));

    // Past 999 the numbers grow to four digits, which ffmpeg's "image_%03d.jpg" still reads.
    while (!QFile::exists(verifyFile(QStringLiteral("image_1000.jpg"))))
        runnable->run(&frame, surface, {});
    QVERIFY(QFile::exists(verifyFile(QStringLiteral("image_999.jpg"))));
    // The loop ended on the frame that wrote image 1000, so the next image is still two frames
    // away.
    QVERIFY(!QFile::exists(verifyFile(QStringLiteral("image_1001.jpg"))));
    QImage saved(verifyFile(QStringLiteral("image_500.jpg")));
    QCOMPARE(saved.size(), QSize(16, 16));

    // The spies are set up before the stop so that no signal can slip past them.
    QSignalSpy done(&recorder, &Recorder::signalCompressionDone);
    QSignalSpy named(&recorder, &Recorder::videoFileNameChanged);
    recorder.stop();
    QVERIFY(!recorder.isRecording());
    // Two frames are just enough to save image_1001.jpg if the recorder were still taking them, so
    // one would not prove anything.
    runnable->run(&frame, surface, {});
    runnable->run(&frame, surface, {});
    QVERIFY(!QFile::exists(verifyFile(QStringLiteral("image_1001.jpg"))));

    QTRY_VERIFY_WITH_TIMEOUT(recorder.compressionDone(), kFfmpegTimeoutMs);
    QCOMPARE(done.count(), 1);
    QCOMPARE(named.count(), 1);
    const QString video = recorder.videoFileName();
    QVERIFY(QFile::exists(video));
    QVERIFY(QFile::exists(recorder.uncompressedVideoPath()));
    // The frames span the audio: 1001 frames over the recorded seconds.
    const double seconds = probedSeconds(video);
    // At least 1.2 s of audio was recorded, so half a second leaves room for rounding while still
    // catching a failed probe.
    QVERIFY2(seconds > 0.5, qPrintable(QString::number(seconds)));
    // Frames and microphone file are gone; the assembled video and its copy stay.
    QCOMPARE(m_verify.entryList({ QStringLiteral("*.jpg"), QStringLiteral("*.wav") }, QDir::Files),
        QStringList());
}

void tst_Recorder::stopWithoutRecordingDoesNothing()
{
    QStringList boxes;
    Recorder::Hooks hooks;
    hooks.messageBox = [&boxes](const QString &, const QString &title) { boxes << title; };
    Recorder recorder(m_verify, hooks, nullptr);
    QSignalSpy done(&recorder, &Recorder::signalCompressionDone);
    // A stop with no recording behind it is not a failure: the user sees no message and no
    // compression is announced.
    recorder.stop();
    QVERIFY(boxes.isEmpty());
    QCOMPARE(done.count(), 0);
}

void tst_Recorder::microphoneFailures_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");

    // This input is a device name that cannot be opened, so record() itself fails. The empty input
    // of the other row uses the default source and also selects the branch in the test that stops
    // at once.
    QTest::newRow("microphone does not open")
        << QStringLiteral("alsa:tovrabroken")
        << QStringLiteral("There was a problem while recording your video.  Please try "
                          "registering on a mobile device.");
    QTest::newRow("stopped before any audio was written")
        << QString()
        << QStringLiteral("There was a problem with Windows while recording your video.  Please "
                          "try registering on a mobile device.");
}

void tst_Recorder::microphoneFailures()
{
    QFETCH(QString, input);
    QFETCH(QString, message);

    // Declared before the recorder, because the hooks hold references to these locals and must not
    // outlive them.
    QStringList boxes;
    int resets = 0;
    Recorder::Hooks hooks;
    hooks.messageBox
        = [&boxes](const QString &text, const QString &title) { boxes << title << text; };
    hooks.registrationReset = [&resets] { ++resets; };
    Recorder recorder(m_verify, hooks, nullptr);
    recorder.setAudioInput(input);
    QSignalSpy failed(&recorder, &Recorder::recordingFailed);
    // A file that is not part of this recording, there to show that the failure clears the whole
    // folder.
    QFile stale(verifyFile(QStringLiteral("contact.wmv")));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("x");
    stale.close();

    recorder.record();
    if (input.isEmpty()) {
        if (!recorder.isRecording())
            QSKIP("no audio capture: QAudioRecorder reports a resource error");
        recorder.stop(); // before the microphone wrote anything worth a video
        // This failure arrives through the event loop after stop(), so it is waited for; a
        // microphone that does not open is reported before record() returns.
        QTRY_COMPARE(resets, 1);
        QCOMPARE(filesIn(m_verify), QStringList());
    } else {
        QVERIFY(!recorder.isRecording());
        QCOMPARE(resets, 1);
    }
    // One box adds two entries, title then text, so a second box would make the list four long and
    // fail here.
    QCOMPARE(boxes, (QStringList { QStringLiteral("Problem with microphone"), message }));
    QVERIFY(!recorder.compressionDone());
    // Told once, the screen is asked to start over: it must not wait for a video that never comes.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), message);
}

void tst_Recorder::transcodeTrimsTheCameraVideo()
{
    Recorder::Hooks hooks;
    hooks.timeUnit = [] { return 1000; }; // the first 2 s are cut
    Recorder recorder(m_verify, hooks, nullptr);
    const QString camera = verifyFile(QStringLiteral("camera.mp4"));
    QProcess make;
    // Makes a real 3 s clip, 30 blue frames at 10 a second, for ffmpeg to trim.
    make.start(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=c=blue:s=32x32:d=3:r=10"), QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"), camera });
    QVERIFY(make.waitForFinished(kFfmpegTimeoutMs));
    QCOMPARE(make.exitCode(), 0);
    // A leftover output would make ffmpeg ask whether to overwrite it.
    QFile leftover(verifyFile(QStringLiteral("video_uncompressed.mp4")));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.write("old");
    leftover.close();

    // The name is given as a file URL, so the recorder has to turn it into a plain path before
    // ffmpeg can use it.
    recorder.setVideoFileName(QStringLiteral("file://") + camera);
    QSignalSpy done(&recorder, &Recorder::signalCompressionDone);
    recorder.macTranscode();
    QVERIFY(!recorder.compressionDone()); // the trim runs without blocking the screens
    QTRY_VERIFY_WITH_TIMEOUT(recorder.compressionDone(), kFfmpegTimeoutMs);
    QCOMPARE(done.count(), 1);
    QCOMPARE(
        recorder.uncompressedVideoPath(), verifyFile(QStringLiteral("video_uncompressed.mp4")));
    const QString copy = recorder.videoFileName();
    // After the trim the name points at the finished copy and no longer at what the camera wrote.
    QVERIFY(copy != QStringLiteral("file://") + camera);
    const double seconds = probedSeconds(copy);
    // With a time unit of 1000 ms, 2 s are cut from the 3 s clip and about 1 s remains; an
    // untrimmed copy would be near 3 and fail.
    QVERIFY2(seconds > 0.5 && seconds < 1.5, qPrintable(QString::number(seconds)));
}

void tst_Recorder::ffmpegFailureEmptiesTheFolder_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("assemble");

    const QByteArray exit1 = "exit 1";
    const QByteArray nothing = "exit 0";
    // The loop walks through the arguments and leaves the last one, the output path, in the
    // variable; the redirect then creates that file with no content. Success with an empty file
    // must count as a failure.
    const QByteArray empty = "for last; do :; done\n: > \"$last\"\nexit 0";
    // Four ways to fail for each of the two steps, trim and assembly, make eight rows.
    for (const bool assemble : { false, true }) {
        const char *step = assemble ? "assembly" : "trim";
        QTest::addRow("%s: exit 1", step) << exit1 << assemble;
        QTest::addRow("%s: exit 0, no output", step) << nothing << assemble;
        QTest::addRow("%s: exit 0, empty output", step) << empty << assemble;
        // An empty script tells fakeFfmpeg() to leave PATH without an ffmpeg.
        QTest::addRow("%s: no ffmpeg", step) << QByteArray() << assemble;
    }
}

void tst_Recorder::ffmpegFailureEmptiesTheFolder()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, assemble);

    QStringList boxes;
    Recorder::Hooks hooks;
    hooks.messageBox = [&boxes](const QString &message, const QString &title) {
        boxes << title + QLatin1Char('|') + message;
    };
    int resets = 0;
    hooks.registrationReset = [&resets] { ++resets; };
    Recorder recorder(m_verify, hooks, nullptr);
    QSignalSpy done(&recorder, &Recorder::signalCompressionDone);
    QSignalSpy failed(&recorder, &Recorder::recordingFailed);
    if (assemble) {
        std::unique_ptr<QVideoFilterRunnable> runnable(recorder.createFilterRunnable());
        QVideoFrame frame = solidFrame(16, qRgb(0, 0, 0));
        QString reason;
        if (!recordWithAudio(recorder, &reason))
            QSKIP(qPrintable(reason));
        // Ten frames give five saved images, so the assembly has pictures and only ffmpeg can be
        // what fails.
        for (int i = 0; i < 10; ++i)
            runnable->run(&frame, QVideoSurfaceFormat(), {});
        // Installed just before the stop, which is what starts the assembly.
        fakeFfmpeg(script);
        recorder.stop();
    } else {
        QFile video(verifyFile(QStringLiteral("camera.mp4")));
        QVERIFY(video.open(QIODevice::WriteOnly));
        video.write("camera video");
        video.close();
        recorder.setVideoFileName(QStringLiteral("file://") + video.fileName());
        fakeFfmpeg(script);
        recorder.macTranscode();
    }
    // The camera's own file has to go as well, not just what the recorder made.
    QTRY_COMPARE_WITH_TIMEOUT(filesIn(m_verify), QStringList(), kFfmpegTimeoutMs);
    QVERIFY(!recorder.compressionDone());
    QCOMPARE(done.count(), 0);
    // The user is told, and the screen is asked to start over; the registration stays.
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kFfmpegTimeoutMs);
    QCOMPARE(boxes,
        QStringList { QStringLiteral("Problem with video|") + failed.at(0).at(0).toString() });
    QCOMPARE(failed.at(0).at(0).toString(),
        QStringLiteral("There was a problem while making your video.  Please record it again."));
    // Unlike a microphone failure, which resets the registration once, a failed video only asks
    // for another recording.
    QCOMPARE(resets, 0);
}

void tst_Recorder::recordingWithoutVideoStartsOver_data()
{
    QTest::addColumn<bool>("assemble");
    QTest::newRow("camera gave no frame before the stop") << true;
    QTest::newRow("camera made no file") << false;
}

// The real ffmpeg; what is missing is the picture.
void tst_Recorder::recordingWithoutVideoStartsOver()
{
    QFETCH(bool, assemble);

    QStringList boxes;
    Recorder::Hooks hooks;
    hooks.messageBox = [&boxes](const QString &message, const QString &title) {
        boxes << title + QLatin1Char('|') + message;
    };
    Recorder recorder(m_verify, hooks, nullptr);
    QSignalSpy done(&recorder, &Recorder::signalCompressionDone);
    QSignalSpy failed(&recorder, &Recorder::recordingFailed);
    if (assemble) {
        QString reason;
        if (!recordWithAudio(recorder, &reason))
            QSKIP(qPrintable(reason));
        // There is sound but no saved image, so there is nothing to make a picture track from.
        recorder.stop();
    } else {
        // Where the camera was told to write, nothing was written.
        recorder.setVideoFileName(
            QStringLiteral("file://") + verifyFile(QStringLiteral("recorded-by-camera.mp4")));
        recorder.macTranscode();
    }
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, kFfmpegTimeoutMs);
    QCOMPARE(boxes,
        QStringList { QStringLiteral("Problem with video|") + failed.at(0).at(0).toString() });
    QCOMPARE(failed.at(0).at(0).toString(),
        QStringLiteral("There was a problem while making your video.  Please record it again."));
    QVERIFY(!recorder.compressionDone());
    QCOMPARE(done.count(), 0);
    QCOMPARE(filesIn(m_verify), QStringList());
}

// A stopped microphone that never finishes its file must not hold the screen in "finishing":
// the wait ends, the user is told once, and a finish that comes after that changes nothing.
void tst_Recorder::soundNeverFinishedFailsOnce()
{
    Recorder recorder(m_verify, fakeSoundHooks(), nullptr);
    // 20 ms keeps the test short; the fake never finishes on its own, so this bound is what ends
    // the wait.
    recorder.setSoundFinishTimeout(20);
    std::unique_ptr<QVideoFilterRunnable> runnable(recorder.createFilterRunnable());
    QVideoFrame frame = solidFrame(16, qRgb(0, 0, 0));
    QSignalSpy failed(&recorder, &Recorder::recordingFailed);
    QSignalSpy done(&recorder, &Recorder::signalCompressionDone);
    recorder.record();
    QVERIFY(recorder.isRecording());
    for (int i = 0; i < 10; ++i)
        runnable->run(&frame, QVideoSurfaceFormat(), {});
    recorder.stop();
    // Confirms the starting point: the sound is stopped but its file is not finished.
    QCOMPARE(m_sound->control.status(), QMediaRecorder::FinalizingStatus);

    // Waits for a signal sent from now on, so this also shows that stop() returned before the
    // failure was reported.
    QVERIFY(failed.wait(kFfmpegTimeoutMs));
    const QString message = QStringLiteral("There was a problem with Windows while recording your "
                                           "video.  Please try registering on a mobile device.");
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), message);
    QCOMPARE(m_boxes, QStringList { QStringLiteral("Problem with microphone|") + message });
    QCOMPARE(m_resets, 1);
    QCOMPARE(filesIn(m_verify), QStringList());

    // The file is finished after all: no second failure, no assembly, no video.
    m_sound->control.finish();
    // Delivers queued calls, so that a late reaction to finish() would have happened before the
    // checks below.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(failed.count(), 1);
    // Looks for an ffmpeg run through the recorder's QProcess children; an empty list means none
    // was started under it.
    QCOMPARE(recorder.findChildren<QProcess *>(), QList<QProcess *>());
    QCOMPARE(filesIn(m_verify), QStringList());
    QVERIFY(!recorder.compressionDone());
    QCOMPARE(done.count(), 0);
    QCOMPARE(m_boxes.size(), 1);
}

// The bound is on the wait only: a finish in time is assembled, and the bound passing while
// ffmpeg still runs does not fail the recording.
void tst_Recorder::soundFinishedInTimeIsAssembled()
{
    Recorder recorder(m_verify, fakeSoundHooks(), nullptr);
    // The script sleeps for 1000 ms, fifty times this bound, so the bound surely passes while the
    // run is still going.
    recorder.setSoundFinishTimeout(20);
    std::unique_ptr<QVideoFilterRunnable> runnable(recorder.createFilterRunnable());
    QVideoFrame frame = solidFrame(16, qRgb(0, 0, 0));
    QSignalSpy failed(&recorder, &Recorder::recordingFailed);
    recorder.record();
    for (int i = 0; i < 10; ++i)
        runnable->run(&frame, QVideoSurfaceFormat(), {});
    // Writes its last argument, the video, well after the bound.
    fakeFfmpeg("sleep 1\nfor last; do :; done\necho video > \"$last\"\nexit 0");
    recorder.stop();
    // No events are handled between the stop and this call, so the 20 ms timer cannot fire first.
    m_sound->control.finish();

    QTRY_VERIFY_WITH_TIMEOUT(recorder.compressionDone(), kFfmpegTimeoutMs);
    QCOMPARE(failed.count(), 0);
    QVERIFY(m_boxes.isEmpty());
    // The few bytes the script echoes are enough here, whereas an empty output counts as a
    // failure.
    QVERIFY(QFile::exists(recorder.videoFileName()));
}

void tst_Recorder::soundLostWhileRecording_data()
{
    QTest::addColumn<bool>("reportError");
    QTest::addColumn<bool>("stopItself");

    // A backend may show a lost input by the error alone, the stop alone or both; the third row
    // checks that two signs still give one failure.
    QTest::newRow("error, still recording") << true << false;
    QTest::newRow("stopped without an error") << false << true;
    QTest::newRow("error, then stopped") << true << true;
}

// The microphone going away in the middle ends the recording there: the user is told once, the
// frames stop, and nothing of the recording is left for a stop to assemble.
void tst_Recorder::soundLostWhileRecording()
{
    QFETCH(bool, reportError);
    QFETCH(bool, stopItself);

    Recorder recorder(m_verify, fakeSoundHooks(), nullptr);
    std::unique_ptr<QVideoFilterRunnable> runnable(recorder.createFilterRunnable());
    QVideoFrame frame = solidFrame(16, qRgb(0, 0, 0));
    QSignalSpy failed(&recorder, &Recorder::recordingFailed);
    recorder.record();
    QVERIFY(recorder.isRecording());
    for (int i = 0; i < 4; ++i)
        runnable->run(&frame, QVideoSurfaceFormat(), {});
    // Frames 2 and 4 were saved, so there are images that the failure has to remove.
    QCOMPARE(m_verify.entryList({ QStringLiteral("*.jpg") }, QDir::Files).size(), 2);

    m_sound->control.lose(reportError, stopItself);
    QTRY_COMPARE(failed.count(), 1);
    const QString message = QStringLiteral("There was a problem while recording your video.  "
                                           "Please try registering on a mobile device.");
    QCOMPARE(failed.at(0).at(0).toString(), message);
    QCOMPARE(m_boxes, QStringList { QStringLiteral("Problem with microphone|") + message });
    QCOMPARE(m_resets, 1);
    QVERIFY(!recorder.isRecording());
    // In the row with only an error the fake keeps recording until it is told to stop, so this
    // shows that the recorder stopped it.
    QCOMPARE(m_sound->control.state(), QMediaRecorder::StoppedState);
    // Four more frames would bring two new images if the filter were still saving.
    for (int i = 0; i < 4; ++i)
        runnable->run(&frame, QVideoSurfaceFormat(), {});
    QCOMPARE(filesIn(m_verify), QStringList());

    // The screen's stop comes later: there is nothing left to stop or assemble.
    recorder.stop();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(failed.count(), 1);
    // The late stop must not start ffmpeg on an emptied folder.
    QCOMPARE(recorder.findChildren<QProcess *>(), QList<QProcess *>());
    QVERIFY(!recorder.compressionDone());
    QCOMPARE(m_boxes.size(), 1);
}

void tst_Recorder::releasedRunIsKilledUnheard()
{
    // A run let go while it still goes: killed, its end never reaches the one that let it go,
    // and the object goes with the next deferred delete.
    QObject listener;
    QProcess *run = new QProcess(&listener);
    int heard = 0;
    connect(run, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &listener,
        [&heard] { ++heard; });
    connect(run, &QProcess::errorOccurred, &listener, [&heard] { ++heard; });
    // Long enough to be still running at the release, so the end can only come from being killed.
    run->start(QStringLiteral("sleep"), { QStringLiteral("30") });
    QVERIFY(run->waitForStarted());
    // release() sets the caller's pointer to null, so a second, tracking pointer is needed to see
    // when the object is really deleted.
    const QPointer<QProcess> watched(run);
    Ffmpeg::release(run, &listener);
    QVERIFY(!run);
    QVERIFY(watched);
    // Already stopped when release() returns, although the object itself is still there.
    QCOMPARE(watched->state(), QProcess::NotRunning);
    // Deferred deletes are not handled without a running event loop, so they are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!watched);
    // Killing a QProcess normally raises both a crash error and finished; neither may reach the
    // listener.
    QCOMPARE(heard, 0);
    Ffmpeg::release(run, &listener); // nothing left to let go
    QVERIFY(!run);
}

// A video still being compressed or sent holds the folder: no recording starts over it and
// nothing there is deleted until the last user lets it go.
void tst_Recorder::videoInUseKeepsTheFolder()
{
    Recorder recorder(m_verify, fakeSoundHooks(), nullptr);
    // Listed in name order, because filesIn() sorts and the lists are compared directly.
    const QStringList kept { QStringLiteral("audio.wav"), QStringLiteral("image_000.jpg"),
        QStringLiteral("video_uncompressed.wmv") };
    for (const QString &name : kept) {
        QFile file(verifyFile(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("in use");
    }
    QSignalSpy inUse(&recorder, &Recorder::videoInUseChanged);
    // Plain objects that serve only as two different users of the video.
    QObject compressing;
    QObject sending;
    recorder.setVideoInUse(&compressing, true);
    recorder.setVideoInUse(&sending, true);
    // The same user twice counts once: a single release further down is enough to let it go.
    recorder.setVideoInUse(&sending, true);
    QVERIFY(recorder.videoInUse());
    // The signal reports the change from unused to used, not each user, so three calls give one.
    QCOMPARE(inUse.count(), 1);

    recorder.record();
    QVERIFY(!recorder.isRecording());
    recorder.deleteVideoFiles2();
    QCOMPARE(filesIn(m_verify), kept);

    // One of the two users is left, so the folder is still held and a recording is still refused.
    recorder.setVideoInUse(&compressing, false);
    QVERIFY(recorder.videoInUse());
    recorder.record();
    QVERIFY(!recorder.isRecording());
    QCOMPARE(filesIn(m_verify), kept);

    recorder.setVideoInUse(&sending, false);
    QVERIFY(!recorder.videoInUse());
    // One signal when the first user came and one when the last left; the release in between added
    // none.
    QCOMPARE(inUse.count(), 2);
    recorder.record();
    QVERIFY(recorder.isRecording());
    // The new recording clears the old pictures and video before it starts, which is why it had to
    // be refused earlier.
    QVERIFY(!QFile::exists(verifyFile(QStringLiteral("image_000.jpg"))));
    QVERIFY(!QFile::exists(verifyFile(QStringLiteral("video_uncompressed.wmv"))));
}

// Supplies main(). The moc output is included below because classes with Q_OBJECT are defined in
// this source file and not in a header.
QTEST_MAIN(tst_Recorder)
#include "tst_Recorder.moc"
