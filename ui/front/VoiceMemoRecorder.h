#pragma once

#include "ui/models/FileSharePrepareItem.h"

#include <QAudio>
#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QBuffer>
#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QAudioInput;
class QAudioOutput;

// Records a voice memo from the microphone into memory, plays it back and hands it over as a WAV
// file for sending. One instance, published to the screens. Lives on the GUI thread.
class VoiceMemoRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(State state READ state WRITE setState NOTIFY stateChanged)

public:
    // The numbers are part of the QML interface.
    enum State {
        Idle = 0,
        Initialize = 1,
        Recording = 2,
        StopRecording = 3,
        StoppedRecording = 4,
        Converting = 5,
        Converted = 6,
        Playback = 7,
        Playing = 8,
        StopPlaying = 9,
        ErrorState = 10,
        Paused = 11,
    };
    Q_ENUM(State)

    // What the recorder asks of the front end, given once at construction.
    struct Hooks
    {
        // Shows a failure to the user (message, title) in the main scene's message box. Unset:
        // the failure is only logged.
        std::function<void(const QString &message, const QString &title)> messageBox;
        // Whether a memo can leave for that conversation now (connected, the conversation
        // known). Unset: any conversation id that is not empty.
        std::function<bool(const QString &vgroupid)> sendCheck;
    };

    explicit VoiceMemoRecorder(QObject *parent = nullptr);
    VoiceMemoRecorder(Hooks hooks, QObject *parent);
    ~VoiceMemoRecorder() override;

    State state() const { return m_state; }
    void setState(State state);

    bool canSendTo(const QString &vgroupid) const;
    // The devices used from the next record() or play(); a null device means the system default.
    void setInputDevice(const QAudioDeviceInfo &device) { m_inputDevice = device; }
    void setOutputDevice(const QAudioDeviceInfo &device) { m_outputDevice = device; }

    QAudioFormat recordingFormat() const { return m_recordingFormat; }

signals:
    void stateChanged();
    void uploadAccepted(FileSharePrepareItem item, QByteArray wavFile);

public slots:
    void handleAudioOutputStateChanged(QAudio::State audioState);
    void handleAudioInputStateChanged(QAudio::State audioState);

public:
    Q_INVOKABLE void record();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void stopNoSave();
    Q_INVOKABLE void play();
    Q_INVOKABLE void stopPlayback();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void convert();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    Q_INVOKABLE bool sendVoiceMemo(QString vgroupid);
    Q_INVOKABLE qlonglong playbackElapsedTime();
    Q_INVOKABLE qlonglong recordingElapsedTime();

private:
    void enter(State state);
    void releaseAudio();
    void forgetRecording();
    bool send(const QString &vgroupid);
    void showFailure(const QString &message, const QString &title);

    QAudioInput *m_input = nullptr;
    QAudioOutput *m_output = nullptr;
    QAudioFormat m_recordingFormat;
    QAudioFormat m_preferredFormat;
    QAudioDeviceInfo m_inputDevice;
    QAudioDeviceInfo m_outputDevice;
    qint64 m_recordedMs = 0;
    State m_state = Idle;
    bool m_sendAfterStop = false;
    QString m_pendingConvo;
    QBuffer m_recordBuffer;
    QBuffer m_playbackBuffer;
    bool m_converted = false; // a recording was converted and not forgotten since
    bool m_starting = false; // inside QAudioInput::start(): its failure is handled by record()
    const Hooks m_hooks;
};
