#pragma once

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariantList>

// The voice-memo bubble's playback object for the Quick Tests, under the real type's module and
// name: the same states and calls, but nothing is fetched or played. A test sets `state` and
// `elapsed` as the real object would move them, and reads what the bubble asked for in `calls`
// ([name, arguments...] per call, in order). Lives on the GUI thread.
class VoiceMemoPlaybackStandIn : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(State state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(qlonglong elapsed READ elapsed WRITE setElapsed NOTIFY elapsedChanged)
    Q_PROPERTY(QVariantList calls READ calls NOTIFY callsChanged)

public:
    // The real type's numbers.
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

    explicit VoiceMemoPlaybackStandIn(QQuickItem *parent = nullptr)
        : QQuickItem(parent)
    { }

    State state() const { return m_state; }
    // Like the real object: every write announces itself, an equal value too.
    void setState(State state)
    {
        m_state = state;
        emit stateChanged();
    }
    int duration() const { return m_duration; }
    void setDuration(int duration)
    {
        m_duration = duration;
        emit durationChanged();
    }
    QString source() const { return m_source; }
    void setSource(const QString &source)
    {
        m_source = source;
        emit sourceChanged();
    }
    QString key() const { return m_key; }
    void setKey(const QString &key)
    {
        m_key = key;
        emit keyChanged();
    }
    qlonglong elapsed() const { return m_elapsed; }
    void setElapsed(qlonglong elapsed)
    {
        m_elapsed = elapsed;
        emit elapsedChanged();
    }
    QVariantList calls() const { return m_calls; }

    Q_INVOKABLE void load(const QString &guid, const QString &key, const QString &defaultName)
    {
        record({ QStringLiteral("load"), guid, key, defaultName });
    }
    Q_INVOKABLE void pause() { record({ QStringLiteral("pause") }); }
    Q_INVOKABLE void resume() { record({ QStringLiteral("resume") }); }
    Q_INVOKABLE void reset() { record({ QStringLiteral("reset") }); }
    Q_INVOKABLE qlonglong playbackElapsedTime() const { return m_elapsed; }
    Q_INVOKABLE void clearCalls()
    {
        m_calls.clear();
        emit callsChanged();
    }

public slots:
    void play() { record({ QStringLiteral("play") }); }

signals:
    void stateChanged();
    void durationChanged();
    void sourceChanged();
    void keyChanged();
    void elapsedChanged();
    void callsChanged();

private:
    void record(const QVariantList &call)
    {
        m_calls.append(QVariant(call));
        emit callsChanged();
    }

    State m_state = Idle;
    int m_duration = 0;
    QString m_source;
    QString m_key;
    qlonglong m_elapsed = 0;
    QVariantList m_calls;
};

// Registers the stand-ins of the Quick Tests and the gallery under the real module names. Not a
// start-up function: other programs that link the test support register the real types.
void registerQuickTestStandIns();
