/*
 * Turns camera frames and microphone sound into one video by running ffmpeg over work files in a
 * single folder. record() starts the sound and then sets m_recording, which lets the filter
 * runnable save JPEGs through saveFrame(). stop() clears the flag, waits for the WAV file if it is
 * still being finished, and audioWritten() starts ffmpeg, whose end reaches assembled().
 * macTranscode() instead trims a video that already exists and ends in transcoded(). The flag and
 * the frame count are shared with the video thread under m_frameLock. A failed recording ends in
 * recordingFailed().
 */
#include "ui/front/Recorder.h"

#include "core/runtime/TovraDirectories.h"
#include "core/store/TovraLocalData.h"
#include "ui/TovraUiLog.h"
#include "ui/front/VerifyFolder.h"

#include <QAudioEncoderSettings>
#include <QAudioRecorder>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMediaRecorder>
#include <QMetaEnum>
#include <QMutexLocker>
#include <QPixelFormat>
#include <QTimer>
#include <QVideoEncoderSettings>

#include <memory>

namespace {

const QString kAllFiles = QStringLiteral("*");

// A process can leave an empty output behind, so existence alone proves nothing. QFileInfo caches
// what it reads, hence a new one for each call.
bool nonEmptyFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

} // namespace

Recorder::Recorder(QObject *parent)
    : Recorder(runtimeVerifyDir(), Hooks(), parent)
{ }

Recorder::Recorder(Hooks hooks, QObject *parent)
    : Recorder(runtimeVerifyDir(), std::move(hooks), parent)
{ }

Recorder::Recorder(const QDir &verifyDir, QObject *parent)
    : Recorder(verifyDir, Hooks(), parent)
{ }

// Members are initialised in the order the class declares them, not in the order of this list.
// m_verifyDir has to stay declared before the two video paths and m_audioLocation, because
// verifyPath() reads it.
Recorder::Recorder(const QDir &verifyDir, Hooks hooks, QObject *parent)
    : QAbstractVideoFilter(parent)
    , m_hooks(std::move(hooks))
    , m_verifyDir(verifyDir)
    , m_uncompressedVideoPath(verifyPath(QStringLiteral("video_uncompressed.wmv")))
    , m_compressedVideoPath(verifyPath(QStringLiteral("video_compressed.mp4")))
    , m_soundFinishTimer(new QTimer(this))
    , m_audioLocation(QUrl::fromLocalFile(verifyPath(QStringLiteral("audio.wav"))))
{
    m_soundFinishTimer->setSingleShot(true);
    m_soundFinishTimer->setInterval(kSoundFinishTimeoutMs);
    connect(m_soundFinishTimer, &QTimer::timeout, this, &Recorder::soundNotFinished);
    setVideoFileName(
        VerifyFolder::copyTo(m_verifyDir, m_uncompressedVideoPath, QStringLiteral("mp4")));
    VerifyFolder::removeFiles(m_verifyDir, kAllFiles);
}

Recorder::~Recorder()
{
    // The recorder is made without a parent, so nothing else would free it here.
    delete m_audioRecorder;
    if (m_ffmpeg) {
        // Disconnect before the kill, or the end of the process would call handlers on a Recorder
        // that is being destroyed. The wait gives it at most one second to go.
        m_ffmpeg->disconnect(this);
        m_ffmpeg->kill();
        m_ffmpeg->waitForFinished(1000);
    }
}

QVideoFilterRunnable *Recorder::createFilterRunnable()
{
    // Qt Multimedia asks for this object and deletes it itself, so the Recorder keeps no pointer
    // to it.
    return new RecorderFilterRunnable(this);
}

void Recorder::setVideoFileName(const QString &name)
{
    if (m_videoFileName == name)
        return;
    m_videoFileName = name;
    emit videoFileNameChanged();
}

// The signal fires on a change in either direction, also when record() sets the flag back to
// false. A listener has to read the property rather than take the signal as success.
void Recorder::setCompressionDone(bool done)
{
    if (m_compressionDone == done)
        return;
    m_compressionDone = done;
    emit signalCompressionDone();
}

void Recorder::setSoundFinishTimeout(int ms)
{
    // If a wait is already running, QTimer starts it afresh with the new interval.
    m_soundFinishTimer->setInterval(ms);
}

qint64 Recorder::recordedDurationMs() const
{
    return m_audioRecorder ? m_audioRecorder->duration() : 0;
}

bool Recorder::isRecording()
{
    // Asked on the video thread while the GUI thread changes the flag, hence the lock.
    QMutexLocker locker(&m_frameLock);
    return m_recording;
}

void Recorder::saveFrame(const QImage &image)
{
    const QImage copy = image.copy();
    // The lock is held until the file is written. When stop() or soundLost() has cleared the flag
    // under the same lock, no JPEG can therefore still be on its way, and the files can be counted
    // or removed.
    QMutexLocker locker(&m_frameLock);
    if (!m_recording)
        return;
    // Numbering starts at 0 and is padded to three digits, so the eighth frame becomes
    // image_007.jpg. The name has to match the image_%03d.jpg pattern given to ffmpeg in
    // audioWritten().
    const int number = m_savedFrames++;
    const QString name = QStringLiteral("image_%1.jpg").arg(number, 3, 10, QLatin1Char('0'));
    QImageWriter writer(verifyPath(name), "jpg");
    if (!writer.write(copy))
        qCWarning(lcUi) << "Recorder: frame not written:" << writer.errorString();
}

void Recorder::slotReadOutput()
{
    if (m_ffmpeg)
        qCDebug(lcUi) << "Output:" << m_ffmpeg->readAllStandardOutput();
}

// ffmpeg writes its ordinary progress and banner text to standard error, so output here does not
// mean that the run failed. Success is judged by exit code and output file.
void Recorder::slotReadErrorOutput()
{
    if (m_ffmpeg)
        qCDebug(lcUi) << "Error:" << m_ffmpeg->readAllStandardError();
}

QMediaRecorder *Recorder::makeSoundRecorder()
{
    // The hook replaces everything below, including the input chosen with setAudioInput().
    if (m_hooks.soundRecorder)
        return m_hooks.soundRecorder();
    auto *recorder = new QAudioRecorder;
    if (!m_audioInput.isEmpty())
        recorder->setAudioInput(m_audioInput);
    for (const QString &input : recorder->audioInputs())
        qCDebug(lcUi) << "Recorder: audio input" << input << recorder->audioInputDescription(input);
    qCDebug(lcUi) << "Recorder: using" << recorder->audioInput();
    return recorder;
}

// Also ends a pending wait for the sound file. deleteLater() is needed because soundLost() comes
// here from inside one of the recorder's own signals, where a direct delete would destroy the
// sender. The null pointer tells later calls that there is no recorder.
void Recorder::releaseAudioRecorder()
{
    m_soundFinishTimer->stop();
    if (!m_audioRecorder)
        return;
    m_audioRecorder->disconnect(this);
    m_audioRecorder->deleteLater();
    m_audioRecorder = nullptr;
}

void Recorder::releaseProcess()
{
    Ffmpeg::release(m_ffmpeg, this);
}

void Recorder::microphoneFailure(const QString &message)
{
    if (m_hooks.messageBox)
        m_hooks.messageBox(message, tr("Problem with microphone"));
    if (m_hooks.registrationReset)
        m_hooks.registrationReset();
    emit recordingFailed(message);
}

QString Recorder::microphoneUnusableText()
{
    return tr("There was a problem while recording your video.  Please try registering on a "
              "mobile device.");
}

QString Recorder::noSoundText()
{
    return tr("There was a problem with Windows while recording your video.  Please try "
              "registering on a mobile device.");
}

void Recorder::soundLost()
{
    {
        // One loss can arrive twice, as an error and as a change to StoppedState. The first call
        // clears the flag and the second returns above. The block ends the lock before the hooks
        // run, so that they may call back into the Recorder.
        QMutexLocker locker(&m_frameLock);
        if (!m_recording)
            return; // our own stop, or a loss already handled
        m_recording = false;
        m_savedFrames = 0;
    }
    // Kept in a local because releaseAudioRecorder() clears the member. The object itself lives
    // until the event loop runs its deferred deletion, so stop() below can still use it.
    QMediaRecorder *sound = m_audioRecorder;
    qCWarning(lcUi,
        "Error: %s, code(%d)\nThe microphone stopped while recording the security video, so it "
        "can not be made.",
        qUtf8Printable(sound->errorString()), int(sound->error()));
    // Its later signals are not ours: the recording is over whatever it reports next.
    releaseAudioRecorder();
    sound->stop();
    VerifyFolder::removeFiles(m_verifyDir, kAllFiles);
    microphoneFailure(microphoneUnusableText());
}

void Recorder::soundNotFinished()
{
    qCWarning(lcUi,
        "Error: the microphone did not finish %s within %d ms of the stop, so the video can not "
        "be created",
        qUtf8Printable(m_audioLocation.toLocalFile()), m_soundFinishTimer->interval());
    // Dropping the recorder first means that a late statusChanged cannot start audioWritten()
    // after the failure has been reported.
    releaseAudioRecorder();
    VerifyFolder::removeFiles(m_verifyDir, kAllFiles);
    microphoneFailure(noSoundText());
}

void Recorder::assemblyFailure()
{
    VerifyFolder::removeFiles(m_verifyDir, kAllFiles);
    const QString message
        = tr("There was a problem while making your video.  Please record it again.");
    if (m_hooks.messageBox)
        m_hooks.messageBox(message, tr("Problem with video"));
    emit recordingFailed(message);
}

void Recorder::setVideoInUse(const void *user, bool inUse)
{
    // Users are kept in a set, so one that takes the video twice still lets go with a single call.
    // If A and B take it and A lets go, it stays in use; the signal comes with A's arrival and B's
    // departure only.
    const bool before = videoInUse();
    if (inUse)
        m_videoUsers.insert(user);
    else
        m_videoUsers.remove(user);
    if (videoInUse() != before)
        emit videoInUseChanged();
}

void Recorder::record()
{
    if (videoInUse()) {
        qCWarning(lcUi, "record: the last video is still being compressed or sent; not recording");
        return;
    }
    VerifyFolder::removeFiles(m_verifyDir, QStringLiteral("*.jpg"));
    VerifyFolder::removeFiles(m_verifyDir, QStringLiteral("*.wav"));
    if (QFile::exists(m_uncompressedVideoPath))
        TovraLocalData::deleteFile(m_uncompressedVideoPath);
    setCompressionDone(false);

    // The old recorder goes before the new one is made, so that its signals cannot be taken for
    // those of the new recording.
    releaseAudioRecorder();
    m_audioRecorder = makeSoundRecorder();
    // A microphone that fails once the recording runs ends it there; at the start only the check
    // below counts, as the recording flag is not yet set.
    connect(m_audioRecorder, QOverload<QMediaRecorder::Error>::of(&QMediaRecorder::error), this,
        [this](QMediaRecorder::Error error) {
            if (error != QMediaRecorder::NoError)
                soundLost();
        });
    connect(
        m_audioRecorder, &QMediaRecorder::stateChanged, this, [this](QMediaRecorder::State state) {
            if (state == QMediaRecorder::StoppedState)
                soundLost();
        });

    QAudioEncoderSettings audio;
    audio.setQuality(QMultimedia::HighQuality);
    m_audioRecorder->setEncodingSettings(audio, QVideoEncoderSettings(), QString());
    m_audioRecorder->setOutputLocation(m_audioLocation);
    m_audioRecorder->record();

    const QMediaRecorder::Error error = m_audioRecorder->error();
    // Only a ResourceError ends the attempt here. Other errors found at this point are logged and
    // the recording goes on; a later one reaches soundLost() through the handlers above.
    if (error == QMediaRecorder::ResourceError) {
        m_audioRecorder->stop();
        qCWarning(lcUi,
            "Error: %s, code(%d)\nCan not record audio from microphone so unable to record "
            "security video.",
            qUtf8Printable(m_audioRecorder->errorString()), int(error));
        microphoneFailure(microphoneUnusableText());
        return;
    }
    if (error != QMediaRecorder::NoError) {
        const QMetaObject &meta = QMediaRecorder::staticMetaObject;
        const QMetaEnum errors = meta.enumerator(meta.indexOfEnumerator("Error"));
        qCWarning(lcUi) << "error check=" << m_audioRecorder->errorString()
                        << ",code=" << errors.valueToKey(error);
    }

    // Set last: from here on frames are saved and a failing microphone counts as a loss. The count
    // restarts under the same lock, so the first frame of the recording is image_000.jpg.
    QMutexLocker locker(&m_frameLock);
    m_recording = true;
    m_savedFrames = 0;
}

void Recorder::stop()
{
    if (!m_audioRecorder || !isRecording())
        return;
    {
        // The flag has to be clear before the recorder is stopped. Its change to StoppedState
        // would otherwise reach soundLost(), which would delete the files of a good recording.
        QMutexLocker locker(&m_frameLock);
        m_recording = false;
    }
    // No frame is counted once the flag is clear, so the count is read without the lock.
    const qint64 durationMs = m_audioRecorder->duration();
    m_audioRecorder->stop();
    // This backend finishes the file after stop() returns: wait until it is written, but not for
    // ever, or the screen would wait in "finishing" with nothing to press.
    if (m_audioRecorder->status() == QMediaRecorder::FinalizingStatus) {
        // The handler compares this pointer with the member, so a recorder replaced in the
        // meantime is ignored. The connection handle is shared because the lambda has to hold it
        // before connect() has returned it; cutting the connection keeps audioWritten() to one run
        // per stop.
        QMediaRecorder *recorder = m_audioRecorder;
        auto waiting = std::make_shared<QMetaObject::Connection>();
        *waiting = connect(recorder, &QMediaRecorder::statusChanged, this,
            [this, recorder, durationMs, waiting](QMediaRecorder::Status status) {
                if (status == QMediaRecorder::FinalizingStatus || recorder != m_audioRecorder)
                    return;
                disconnect(*waiting);
                m_soundFinishTimer->stop();
                audioWritten(durationMs);
            });
        m_soundFinishTimer->start();
        return;
    }
    audioWritten(durationMs);
}

void Recorder::audioWritten(qint64 durationMs)
{
    const QString audioPath = m_audioLocation.toLocalFile();
    const QFileInfo audio(audioPath);
    // A WAV file with nothing but its usual 44-byte header exists but holds no sound, so a file
    // under 1024 bytes counts as missing.
    if (!audio.isFile() || audio.size() < kMinAudioBytes) {
        qCWarning(lcUi,
            "Error: %s, code(%d)\nAudiofile(%s), does not exist so video can not be created and "
            "registration fails!",
            qUtf8Printable(m_audioRecorder->errorString()), int(m_audioRecorder->error()),
            qUtf8Printable(audioPath));
        microphoneFailure(noSoundText());
        VerifyFolder::removeFiles(m_verifyDir, kAllFiles);
        return;
    }

    // The picture rate is worked out from what was really saved, so that the pictures last as long
    // as the sound: 45 frames in 3000 ms give 45 / 3.0 = 15 per second. A duration of 0 is taken
    // as 0.1 s to avoid dividing by zero.
    const float seconds = durationMs > 0 ? float(durationMs) / 1000.0f : 0.1f;
    const QString rate = QString::number(double(float(m_savedFrames) / seconds), 'g', 6);
    // Set before the start, because the finished handler checks this path. The rate stands before
    // the second input, so it applies to reading the images, and "-y" lets ffmpeg overwrite an
    // older output.
    m_processOutput = m_uncompressedVideoPath;
    runFfmpeg({ QStringLiteral("-i"), audioPath, QStringLiteral("-f"), QStringLiteral("image2"),
                  QStringLiteral("-r"), rate, QStringLiteral("-i"),
                  verifyPath(QStringLiteral("image_%03d.jpg")), QStringLiteral("-vf"),
                  QStringLiteral("transpose=2,transpose=3"), QStringLiteral("-y"),
                  m_uncompressedVideoPath },
        &Recorder::assembled);
    m_savedFrames = 0;
}

void Recorder::runFfmpeg(const QStringList &arguments, void (Recorder::*onFinished)(int, bool))
{
    // One process at a time: the handlers below compare their own process with m_ffmpeg and ignore
    // signals from an earlier one. The callback gets -1 when the process failed to start, crashed
    // or broke off, and otherwise ffmpeg's exit code.
    releaseProcess();
    QString program = Ffmpeg::program();
    if (program.isEmpty())
        program = QStringLiteral("ffmpeg"); // fails to start: reported like any process error
    m_ffmpeg = new QProcess(this);
    QProcess *process = m_ffmpeg;
    // A process that cannot start or crashes ends here; its finished() is not heard once released.
    connect(process, &QProcess::errorOccurred, this,
        [this, process, onFinished](QProcess::ProcessError error) {
            if (process != m_ffmpeg)
                return;
            qCWarning(lcUi) << "ffmpeg process finished with error: error=" << error;
            releaseProcess();
            (this->*onFinished)(-1, false);
        });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
        [this, process, onFinished](int exitCode, QProcess::ExitStatus status) {
            if (process != m_ffmpeg)
                return;
            qCDebug(
                lcUi, "ffmpeg process finished: exitCode=%d exitStatus=%d", exitCode, int(status));
            const bool written = nonEmptyFile(m_processOutput);
            releaseProcess();
            (this->*onFinished)(status == QProcess::NormalExit ? exitCode : -1, written);
        });
    connect(process, &QProcess::readyReadStandardOutput, this, &Recorder::slotReadOutput);
    connect(process, &QProcess::readyReadStandardError, this, &Recorder::slotReadErrorOutput);
    qCDebug(lcUi).noquote() << Ffmpeg::commandLine(program, arguments);
    process->start(program, arguments, QIODevice::ReadWrite);
    // ffmpeg reads its keyboard commands from standard input; it never gets any from us.
    process->closeWriteChannel();
}

void Recorder::assembled(int exitCode, bool outputWritten)
{
    // Exit code 0 without a video is a failure too: the screen must not offer a missing file.
    if (exitCode != 0 || !outputWritten) {
        assemblyFailure();
        return;
    }
    // The sound and images are removed only now that the video made from them exists.
    TovraLocalData::deleteFile(m_audioLocation.toLocalFile());
    VerifyFolder::removeFiles(m_verifyDir, QStringLiteral("*.jpg"));
    setVideoFileName(
        VerifyFolder::copyTo(m_verifyDir, m_uncompressedVideoPath, QStringLiteral("mp4")));
    // Comes after the new name is set, so a screen that reacts to the signal already reads the
    // right file.
    setCompressionDone(true);
}

void Recorder::deleteVideoFiles2()
{
    if (videoInUse())
        return;
    VerifyFolder::removeFiles(m_verifyDir, kAllFiles);
}

void Recorder::macTranscode()
{
    setCompressionDone(false);
    QString input = m_videoFileName;
    input.remove(QStringLiteral("file://"));
    // The camera recorded nothing: there is no video to review, so the screen must start over.
    if (!QFile::exists(input)) {
        qCWarning(lcUi) << "macTranscode(): the camera wrote no video";
        assemblyFailure();
        return;
    }

    const QString output = verifyPath(QStringLiteral("video_uncompressed.mp4"));
    // Without "-y" ffmpeg would ask whether to overwrite a leftover output, and wait for ever.
    if (QFile::exists(output) && QFileInfo(output) != QFileInfo(input))
        TovraLocalData::deleteFile(output);
    const int unitMs = m_hooks.timeUnit ? m_hooks.timeUnit() : kDefaultTimeUnitMs;
    // Two time units are cut from the start of the video: with the default of 1200 ms, 1200 * 2 /
    // 1000 = 2.4 seconds. As "-ss" follows the input, ffmpeg reads that part and throws it away.
    const float seconds = float(unitMs) * 2.0f / 1000.0f;
    m_processOutput = output;
    runFfmpeg({ QStringLiteral("-i"), input, QStringLiteral("-ss"),
                  QString::number(double(seconds), 'g', 6), output },
        &Recorder::transcoded);
}

void Recorder::transcoded(int exitCode, bool outputWritten)
{
    qCDebug(lcUi, "macTranscode(): ffmpeg finished");
    if (exitCode != 0 || !outputWritten) {
        assemblyFailure();
        return;
    }
    // From now on the trimmed file counts as the uncompressed video, so the next record() deletes
    // this one.
    m_uncompressedVideoPath = m_processOutput;
    setVideoFileName(VerifyFolder::copyTo(m_verifyDir, m_processOutput, QStringLiteral("mp4")));
    setCompressionDone(true);
}

QImage RecorderFilterRunnable::frameImage(const QVideoFrame &source)
{
    // map() is not const, so it needs a handle of its own; the copy shares the same buffer.
    QVideoFrame frame(source);
    const QImage::Format format = QVideoFrame::imageFormatFromPixelFormat(frame.pixelFormat());
    if (format == QImage::Format_Invalid)
        return frame.image(); // planar and YUV frames: Qt converts them with their own strides
    if (!frame.map(QAbstractVideoBuffer::ReadOnly))
        return QImage();
    QImage image;
    const qint64 width = frame.width();
    const qint64 height = frame.height();
    const qint64 stride = frame.bytesPerLine();
    // Bits are rounded up to whole bytes. Five pixels of 24 bits need 15 bytes; with a stride of
    // 16 and two rows, 16 * 1 + 15 = 31 mapped bytes are enough.
    const qint64 rowBytes = (width * QImage::toPixelFormat(format).bitsPerPixel() + 7) / 8;
    // The last row needs only its pixels, not the padding after them.
    if (width > 0 && height > 0 && stride >= rowBytes
        && stride * (height - 1) + rowBytes <= qint64(frame.mappedBytes())) {
        // The outer QImage only points into the mapped buffer. copy() takes the pixels out before
        // unmap() makes that memory invalid.
        image = QImage(frame.bits(), int(width), int(height), int(stride), format).copy();
    }
    frame.unmap();
    return image;
}

// Frames 2, 4, 6 and so on are examined and the odd ones just pass through. A null input is not
// counted and gives an empty frame.
QVideoFrame RecorderFilterRunnable::run(
    QVideoFrame *input, const QVideoSurfaceFormat &surfaceFormat, RunFlags flags)
{
    Q_UNUSED(surfaceFormat)
    Q_UNUSED(flags)
    if (!input || (++m_frames % 2) != 0)
        return input ? *input : QVideoFrame();
    // Asked before the conversion to spare its cost when idle. saveFrame() checks again, since the
    // recording may end in between.
    if (!m_recorder->isRecording())
        return *input;
    const QImage image = frameImage(*input);
    if (!image.isNull())
        m_recorder->saveFrame(image);
    return *input;
}
