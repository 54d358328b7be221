#pragma once

#include "core/control/TovraAudioVideoSessionManager.h"

#include <QByteArray>
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// A media session for call-control tests: records every call, starts nothing. A started session
// "runs" until the test ends it with finish() (or, with finishOnStop, until it is stopped); the
// callables given to onFinished meanwhile wait and run then, in order. One thread.
class FakeAudioVideoSession : public TovraCore::TovraAudioVideoSessionManager
{
public:
    struct Call
    {
        QString name; // "start", "stop", "waitForFinished", "onFinished", "generateSessionKey"
        QString eventId;
        QByteArray callKey;
        QString serverAddress;
        bool endCall = false;
    };

    // What start answers when no session runs (a running session always refuses).
    bool startResult = true;
    // A stop of a running session ends its loop at once.
    bool finishOnStop = false;

    bool start(
        const QString &eventId, const QByteArray &callKey, const QString &serverAddress) override
    {
        calls.append({ QStringLiteral("start"), eventId, callKey, serverAddress, false });
        if (m_running || !startResult)
            return false;
        m_running = true;
        m_stopRequested = false;
        return true;
    }

    void stop(bool endCall) override
    {
        calls.append({ QStringLiteral("stop"), {}, {}, {}, endCall });
        if (!m_running)
            return;
        m_stopRequested = true;
        if (finishOnStop)
            finish();
    }

    // The loop of a stopped session ends here. A session never asked to stop would block a real
    // caller forever: noted in waitedWithoutStop, then ended so that the test goes on.
    void waitForFinished() override
    {
        calls.append({ QStringLiteral("waitForFinished"), {}, {}, {}, false });
        if (!m_running)
            return;
        if (!m_stopRequested)
            waitedWithoutStop = true;
        finish();
    }

    void onFinished(std::function<void()> fn) override
    {
        calls.append({ QStringLiteral("onFinished"), {}, {}, {}, false });
        if (!fn)
            return;
        if (m_running)
            m_waiting.append(std::move(fn));
        else
            fn();
    }

    bool isRunning() const override { return m_running; }

    QByteArray generateSessionKey() override
    {
        QByteArray key(32, Qt::Uninitialized);
        for (char &byte : key)
            byte = char(QRandomGenerator::system()->bounded(256));
        generatedKeys.append(key);
        calls.append({ QStringLiteral("generateSessionKey"), {}, key, {}, false });
        return key;
    }

    // Test side: the running session's loop ends; the waiting callables run in order.
    void finish()
    {
        m_running = false;
        m_stopRequested = false;
        const QList<std::function<void()>> waiting = std::exchange(m_waiting, {});
        for (const std::function<void()> &fn : waiting)
            fn();
    }

    bool stopRequested() const { return m_stopRequested; }
    int waitingCallables() const { return m_waiting.size(); }

    QStringList callNames() const
    {
        QStringList names;
        for (const Call &call : calls)
            names.append(call.name);
        return names;
    }
    // The recorded calls of one name, in order.
    QList<Call> callsNamed(const QString &name) const
    {
        QList<Call> named;
        for (const Call &call : calls)
            if (call.name == name)
                named.append(call);
        return named;
    }

    QList<Call> calls;
    QList<QByteArray> generatedKeys;
    bool waitedWithoutStop = false;

private:
    bool m_running = false;
    bool m_stopRequested = false;
    QList<std::function<void()>> m_waiting;
};
