#pragma once

#include <QAbstractVideoFilter>
#include <QDir>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVideoFilterRunnable>

#include <functional>

class QImage;
class QMediaRecorder;
class QTimer;

// Records the identity video: the camera screen's frames pass through the filter runnable, which
// saves every second one as a numbered JPEG while recording; the microphone goes to a WAV file;
// ffmpeg joins both when recording stops. All work files live in the verify folder. One instance,
// published to the screens. Lives on the GUI thread; only the runnable runs on the video thread.
class Recorder : public QAbstractVideoFilter
{
    Q_OBJECT
    Q_PROPERTY(
        QString videoFileName READ videoFileName WRITE setVideoFileName NOTIFY videoFileNameChanged)
    Q_PROPERTY(bool compressionDone READ compressionDone WRITE setCompressionDone NOTIFY
            signalCompressionDone)
    // A recorded video is still being compressed or sent: no new recording may start, as it
    // would delete the files in use.
    Q_PROPERTY(bool videoInUse READ videoInUse NOTIFY videoInUseChanged)

public:
    // What the recorder asks of the front end, given once at construction.
    struct Hooks
    {
        // Shows a failure (message, title) in the main scene's message box. Unset: only logged.
        std::function<void(const QString &message, const QString &title)> messageBox;
        // Clears the self-registration pages after a microphone failure has been shown.
        std::function<void()> registrationReset;
        // The settings' verification-video time unit (ms), read at each macTranscode; unset: 1200.
        std::function<int()> timeUnit;
        // Makes the parentless recorder each record() takes the microphone with; the Recorder
        // owns it. Unset: a QAudioRecorder on the chosen input.
        std::function<QMediaRecorder *()> soundRecorder;
    };

    static constexpr qint64 kMinAudioBytes = 1024;
    static constexpr int kDefaultTimeUnitMs = 1200;
    // How long a stopped microphone may take to finish its file before the recording fails.
    static constexpr int kSoundFinishTimeoutMs = 5000;

    // The runtime's verify folder.
    explicit Recorder(QObject *parent = nullptr);
    Recorder(Hooks hooks, QObject *parent);
    Recorder(const QDir &verifyDir, QObject *parent);
    Recorder(const QDir &verifyDir, Hooks hooks, QObject *parent);
    ~Recorder() override;

    QVideoFilterRunnable *createFilterRunnable() override;

    QString videoFileName() const { return m_videoFileName; }
    void setVideoFileName(const QString &name);
    bool compressionDone() const { return m_compressionDone; }
    void setCompressionDone(bool done);

    bool videoInUse() const { return !m_videoUsers.isEmpty(); }
    // user takes (inUse) or lets go of the recorded video; it stays in use until every user has
    // let it go. While it is, record() and deleteVideoFiles2() do nothing.
    void setVideoInUse(const void *user, bool inUse);

    QDir verifyWorkDir() const { return m_verifyDir; }
    QString uncompressedVideoPath() const { return m_uncompressedVideoPath; }
    QString compressedVideoPath() const { return m_compressedVideoPath; }

    // The microphone QAudioRecorder records from; empty: the system default.
    void setAudioInput(const QString &name) { m_audioInput = name; }
    // Bounds the wait for the microphone's file after a stop; kSoundFinishTimeoutMs by default.
    void setSoundFinishTimeout(int ms);

    // How long the microphone has recorded so far (ms); 0 when it does not record.
    qint64 recordedDurationMs() const;

    // Called by the runnable for each examined frame; thread-safe.
    bool isRecording();
    void saveFrame(const QImage &image);

signals:
    void finished(QObject *result);
    void videoFileNameChanged();
    void signalCompressionDone();
    void videoInUseChanged();
    // The recording left no video (the microphone failed, the camera wrote nothing, the assembly
    // or trim failed): the user has been told (message is the box's text) and the screen starts
    // over. Emitted once per failed recording, after the message box.
    void recordingFailed(const QString &message);

private slots:
    void slotReadOutput();
    void slotReadErrorOutput();

public:
    Q_INVOKABLE void record();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void deleteVideoFiles2();
    Q_INVOKABLE void macTranscode();

private:
    QString verifyPath(const QString &name) const { return m_verifyDir.absoluteFilePath(name); }
    QMediaRecorder *makeSoundRecorder();
    void releaseAudioRecorder();
    void releaseProcess();
    void runFfmpeg(const QStringList &arguments, void (Recorder::*onFinished)(int, bool));
    static QString microphoneUnusableText();
    static QString noSoundText();
    void microphoneFailure(const QString &message);
    void soundLost();
    void soundNotFinished();
    void assemblyFailure();
    void audioWritten(qint64 durationMs);
    void assembled(int exitCode, bool outputWritten);
    void transcoded(int exitCode, bool outputWritten);

    const Hooks m_hooks;
    QDir m_verifyDir;
    QString m_uncompressedVideoPath;
    QString m_compressedVideoPath;
    QString m_processOutput; // the file the running ffmpeg writes

    QMediaRecorder *m_audioRecorder = nullptr;
    QTimer *m_soundFinishTimer;
    QMutex m_frameLock;
    bool m_recording = false; // guarded by m_frameLock
    int m_savedFrames = 0; // guarded by m_frameLock
    QString m_videoFileName;
    bool m_compressionDone = false;
    QUrl m_audioLocation;
    QProcess *m_ffmpeg = nullptr;
    QSet<const void *> m_videoUsers;

    QString m_audioInput;
};

// Saves every second frame while the recorder records; the frame itself passes on unchanged.
class RecorderFilterRunnable : public QVideoFilterRunnable
{
public:
    explicit RecorderFilterRunnable(Recorder *recorder)
        : m_recorder(recorder)
    { }

    QVideoFrame run(
        QVideoFrame *input, const QVideoSurfaceFormat &surfaceFormat, RunFlags flags) override;

    // The frame as an image read with its own row stride; null when it cannot be read within its
    // mapped bytes.
    static QImage frameImage(const QVideoFrame &frame);

private:
    Recorder *m_recorder;
    int m_frames = 0;
};
