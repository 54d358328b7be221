#pragma once

#include <QAudio>
#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QQuickItem>
#include <QString>
#include <QTimer>

#include <functional>

class QAudioOutput;

// Plays a voice memo inside a message bubble: fetches the encrypted file when it is missing,
// decrypts it into memory and plays its samples. One per audio bubble. Lives on the GUI thread.
class VoiceMemoPlayback : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(State state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)

public:
    // The numbers are part of the QML interface.
    enum State {
        NotLoaded = 0,
        Loading = 1,
        Idle = 2,
        Playback = 3,
        Playing = 4,
        StopPlaying = 5,
        ErrorState = 6,
        Paused = 7,
    };
    Q_ENUM(State)

    // Asks for the encrypted file guid to be fetched to path; the default is the file-transfer
    // service's quiet download.
    using DownloadRequest
        = std::function<bool(const QString &guid, const QByteArray &key, const QString &path)>;

    static constexpr int kRetryIntervalMs = 500;

    explicit VoiceMemoPlayback(QQuickItem *parent = nullptr);
    ~VoiceMemoPlayback() override;

    State state() const { return m_state; }
    void setState(State state);
    QString source() const { return m_source; }
    void setSource(const QString &source);
    QString key() const { return m_key; }
    void setKey(const QString &key);
    int duration() const { return m_duration; }
    void setDuration(int duration);

    void setDownloadRequest(DownloadRequest request) { m_download = std::move(request); }
    // Where encrypted memos are kept; default the runtime's attachments folder.
    void setAttachmentsDir(const QDir &dir) { m_attachmentsPath = dir.absolutePath(); }
    // The device of the next play(); a null device means the system default.
    void setOutputDevice(const QAudioDeviceInfo &device) { m_outputDevice = device; }

    QAudioFormat playbackFormat() const { return m_format; }

signals:
    void stateChanged();
    void sourceChanged();
    void durationChanged();
    void keyChanged();

public slots:
    void loaded();
    void play();
    void loadAudioFile();
    void handleAudioOutputStateChanged(QAudio::State audioState);

public:
    Q_INVOKABLE void load(QString guid, QString key, QString defaultName);
    Q_INVOKABLE void reset();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    Q_INVOKABLE qlonglong playbackElapsedTime();

private:
    void enter(State state) { setState(state); }
    void dropOutput();
    QByteArray keyBytes() const;

    QAudioOutput *m_output = nullptr;
    QAudioFormat m_format;
    State m_state = Idle;
    QString m_source;
    QString m_filePath;
    QString m_key;
    QTimer m_retryTimer;
    int m_duration = 0;
    QBuffer m_samples;
    QByteArray m_header;
    int m_headerLength = 0;
    QAudioDeviceInfo m_outputDevice;
    QString m_attachmentsPath; // empty: the runtime's, read at each load
    DownloadRequest m_download;
};
