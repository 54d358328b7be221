/*
 * Replaces the media library under a session with a log and preset answers, so no real connection
 * or device is touched. The overrides keep no state of their own: they write their lines to a
 * Shared that the test owns, and take from it what they return. The test sets the answers there,
 * lets the session run, then compares the lines in the order they were recorded. Recording a call
 * does not alter later answers, so a change such as a lost connection has to come from the test.
 */
#pragma once

// The library calls of a media session as a test sees them: every call recorded as one line
// ("initialize <relay> <user> <id> <event> callbacks", "muteVideo 1", "close 0", ...), answers and
// device lists set by the test. Safe from any thread.

#include "calls/KaloSessionCalls.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <atomic>

// The library as the loop sees it: every call recorded as one line, answers set by the test.
class RecordingSessionCalls : public KaloSessionCalls
{
public:
    // The two atomic flags may be flipped while a session runs. The two result codes are read
    // without the mutex, so set them before another thread starts calling. The device lists and
    // camerasFail are read under the mutex; hold it to change them during a run.
    struct Shared
    {
        mutable QMutex mutex;
        QStringList calls;
        std::atomic<bool> connected { true };
        std::atomic<bool> connectFailed { false };
        int initializeResult = 0;
        int connectResult = 0;
        QStringList inputs;
        QStringList outputs;
        QStringList cameraNames;
        QStringList cameraDescriptions;
        bool camerasFail = false;
        QByteArray trust;

        // Takes the mutex itself, so a caller must not already hold it.
        void record(const QString &line)
        {
            QMutexLocker lock(&mutex);
            calls << line;
        }
        QStringList lines() const
        {
            QMutexLocker lock(&mutex);
            return calls;
        }
        int count(const QString &line) const { return lines().count(line); }
        // The calls of the passes only: what the per-pass device listing does not repeat.
        QStringList actions() const
        {
            QStringList out;
            // Works on the copy lines() returns, so the mutex is free during the loop. The prefix
            // test is case-sensitive: "audioDeviceStop" and "audioDeviceStart" have a capital S
            // and stay in. "connectFailed" is dropped as a whole line, which keeps "connect
            // <relay> <event>".
            for (const QString &line : lines())
                if (!line.startsWith(QLatin1String("audioDevices"))
                    && line != QLatin1String("cameras") && line != QLatin1String("isConnected")
                    && line != QLatin1String("connectFailed"))
                    out << line;
            return out;
        }
        // Forgets the lines but keeps the answers, so a test can check one phase at a time.
        void clear()
        {
            QMutexLocker lock(&mutex);
            calls.clear();
        }
    };

    // The pointer is kept without ownership or a null check: shared must be valid and outlive this
    // object.
    explicit RecordingSessionCalls(Shared *shared)
        : m(shared)
    { }

    void setTrustedCertificates(const QByteArray &pem) override
    {
        m->record(QStringLiteral("trust ") + QString::fromLatin1(pem));
    }
    int initialize(CallbackManager *callbacks, const KaloSessionParams &params,
        const QByteArray &eventId) override
    {
        // The user name comes before the user id. The callbacks object is noted only as present or
        // null and is not called. The line is written even when initializeResult stands for a
        // failure.
        m->record(
            QStringLiteral("initialize %1 %2 %3 %4 %5")
                .arg(QString::fromUtf8(params.serverAddress), QString::fromUtf8(params.userName),
                    QString::fromUtf8(params.userId), QString::fromUtf8(eventId),
                    callbacks ? QStringLiteral("callbacks") : QStringLiteral("none")));
        return m->initializeResult;
    }
    int initVideo(int width, int height, int fps, const char *colorSpace, int bitrate, bool publish,
        QObject *, QVideoFrame *, const QByteArray &camera) override
    {
        // For example 640, 480, 30, "I420", 500, true and "cam" give "initVideo 640x480@30 I420
        // 500 1 [cam]". The camera is filled in last, so a percent sign in its name is not taken
        // for a marker.
        m->record(QStringLiteral("initVideo %1x%2@%3 %4 %5 %6 [%7]")
                      .arg(width)
                      .arg(height)
                      .arg(fps)
                      .arg(QLatin1String(colorSpace))
                      .arg(bitrate)
                      .arg(publish)
                      .arg(QString::fromUtf8(camera)));
        return 0;
    }
    int initAudio(int sampleRate, int bitsPerSample, int channels, const char *format, int bitrate,
        bool publish) override
    {
        m->record(QStringLiteral("initAudio %1 %2 %3 %4 %5 %6")
                      .arg(sampleRate)
                      .arg(bitsPerSample)
                      .arg(channels)
                      .arg(QLatin1String(format))
                      .arg(bitrate)
                      .arg(publish));
        return 0;
    }
    int connectToPipit(const KaloSessionParams &params, const QByteArray &eventId) override
    {
        // The returned code and the state that isConnected() reports are set separately. As
        // connected starts out true, a test of a slow or failing connection must clear it first.
        m->record(QStringLiteral("connect %1 %2")
                      .arg(QString::fromUtf8(params.serverAddress), QString::fromUtf8(eventId)));
        return m->connectResult;
    }
    bool isConnected() override
    {
        m->record(QStringLiteral("isConnected"));
        return m->connected.load();
    }
    bool connectFailed() override
    {
        m->record(QStringLiteral("connectFailed"));
        return m->connectFailed.load();
    }
    // A bool is written as a number here: muting gives "muteAudio 1", unmuting "muteAudio 0".
    void muteAudio(bool mute) override { m->record(QStringLiteral("muteAudio %1").arg(mute)); }
    void muteVideo(bool mute) override { m->record(QStringLiteral("muteVideo %1").arg(mute)); }
    void putCallOnHold(bool onHold) override
    {
        m->record(QStringLiteral("putCallOnHold %1").arg(onHold));
    }
    void screenSharing(bool state, bool videoMuted, int id, bool isWindow) override
    {
        m->record(QStringLiteral("screenSharing %1 %2 %3 %4")
                      .arg(state)
                      .arg(videoMuted)
                      .arg(id)
                      .arg(isWindow));
    }
    void setAudioInputDevice(const QByteArray &name) override
    {
        // The brackets keep an empty name visible, as "input []".
        m->record(QStringLiteral("input [%1]").arg(QString::fromUtf8(name)));
    }
    void setAudioOutputDevice(const QByteArray &name) override
    {
        m->record(QStringLiteral("output [%1]").arg(QString::fromUtf8(name)));
    }
    void setCameraDevice(const QByteArray &name) override
    {
        m->record(QStringLiteral("camera [%1]").arg(QString::fromUtf8(name)));
    }
    void close(bool sendEndCall) override
    {
        // Leaves the connected flag alone: isConnected() goes on giving the test's answer after a
        // close.
        m->record(QStringLiteral("close %1").arg(sendEndCall));
    }
    void audioDeviceReset() override { m->record(QStringLiteral("audioDeviceReset")); }
    void audioDeviceStop() override { m->record(QStringLiteral("audioDeviceStop")); }
    void audioDeviceStart() override { m->record(QStringLiteral("audioDeviceStart")); }
    bool cameras(QStringList *names, QStringList *descriptions) override
    {
        // Recorded before the lock below, because record() locks the same non-recursive mutex and
        // would otherwise deadlock.
        m->record(QStringLiteral("cameras"));
        QMutexLocker lock(&m->mutex);
        if (m->camerasFail) {
            // A failing layer may have filled in part; the loop must not keep it.
            names->append(QStringLiteral("half"));
            return false;
        }
        *names = m->cameraNames;
        *descriptions = m->cameraDescriptions;
        return true;
    }
    QStringList audioDevices(QAudio::Mode mode) override
    {
        QMutexLocker lock(&m->mutex);
        // Modes other than AudioInput get the output list.
        return mode == QAudio::AudioInput ? m->inputs : m->outputs;
    }

private:
    Shared *m;
};
