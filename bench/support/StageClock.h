#pragma once

// Wall and CPU time of a benchmark's stages. The process's CPU time is split into the client's and
// that of one server thread beside it (a loopback deployment serving from a thread of its own), so
// that each stage's wall time reads as client work, server work, waits for a core (the time the
// process's threads were runnable but not running: a loaded machine) and what none of them explains
// (idle waits: the harness, timers). Linux clocks and /proc/self/task/*/schedstat.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTextStream>
#include <QVector>

#include <optional>
#include <pthread.h>
#include <time.h>

namespace Bench {

inline qint64 clockNs(clockid_t clock)
{
    timespec t {};
    clock_gettime(clock, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The CPU clock of the calling thread, readable from other threads while it runs.
inline clockid_t currentThreadClock()
{
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    pthread_getcpuclockid(pthread_self(), &clock);
    return clock;
}

// The time the process's threads have spent runnable but waiting for a core (the second field of
// each thread's schedstat); threads that ended are no longer counted.
inline qint64 coreWaitNs()
{
    qint64 sum = 0;
    const QStringList tasks
        = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile file(QStringLiteral("/proc/self/task/%1/schedstat").arg(task));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = file.readAll().simplified().split(' ');
        if (fields.size() >= 2)
            sum += fields[1].toLongLong();
    }
    return sum;
}

// "/proc/loadavg"'s three averages, as uptime prints them.
inline QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 3 ? QString::fromLatin1(fields[0] + ", " + fields[1] + ", " + fields[2])
                              : QStringLiteral("unknown");
}

class StageClock
{
public:
    struct Sample
    {
        qint64 wall = 0, process = 0, server = 0, coreWait = 0;
    };

    StageClock() { m_run.start(); }

    void setServerClock(clockid_t clock) { m_serverClock = clock; }

    Sample now() const
    {
        return { m_run.nsecsElapsed(), clockNs(CLOCK_PROCESS_CPUTIME_ID),
            m_serverClock ? clockNs(*m_serverClock) : 0, coreWaitNs() };
    }

    // Charges the time from `from` until now to the stage (stages may be charged many times).
    void charge(const QString &stage, const Sample &from)
    {
        const Sample to = now();
        Stage *s = find(stage);
        s->time.wall += to.wall - from.wall;
        s->time.process += to.process - from.process;
        s->time.server += to.server - from.server;
        s->time.coreWait += to.coreWait - from.coreWait;
    }

    // The measured run: the spans between begin() and end() (set-up between them is left out).
    void begin() { m_spanStart = m_run.nsecsElapsed(); }
    void end() { m_runWall += m_run.nsecsElapsed() - m_spanStart; }
    qint64 runWallNs() const { return m_runWall; }

    // The stages in the order first charged, then their sum against the run's wall time.
    void print(QTextStream &out) const
    {
        const qint64 runWall = m_runWall;
        Sample sum;
        for (const Stage &s : m_stages) {
            sum.wall += s.time.wall;
            sum.process += s.time.process;
            sum.server += s.time.server;
            sum.coreWait += s.time.coreWait;
        }
        row(out, QStringLiteral("stage"), QStringLiteral("wall s"), QStringLiteral("share"),
            QStringLiteral("client CPU s"), QStringLiteral("server CPU s"),
            QStringLiteral("core wait s"), QStringLiteral("CPU/wall"),
            QStringLiteral("+wait/wall"));
        for (const Stage &s : m_stages)
            line(out, s.name, s.time, runWall);
        line(out, QStringLiteral("all stages"), sum, runWall);
        out << "the stages take " << percent(sum.wall, runWall) << " of the run's "
            << seconds(runWall) << " s wall time; their CPU time explains "
            << percent(sum.process, sum.wall) << " of their wall time, with the waits for a core "
            << percent(sum.process + sum.coreWait, sum.wall) << "\n";
    }

private:
    struct Stage
    {
        QString name;
        Sample time;
    };

    static QString seconds(qint64 ns) { return QString::number(double(ns) / 1e9, 'f', 3); }
    static QString percent(qint64 part, qint64 whole)
    {
        return QString::number(whole > 0 ? 100.0 * double(part) / double(whole) : 0.0, 'f', 1)
            + QStringLiteral(" %");
    }
    static void line(QTextStream &out, const QString &name, const Sample &t, qint64 runWall)
    {
        row(out, name, seconds(t.wall), percent(t.wall, runWall), seconds(t.process - t.server),
            seconds(t.server), seconds(t.coreWait), percent(t.process, t.wall),
            percent(t.process + t.coreWait, t.wall));
    }
    static void row(QTextStream &out, const QString &name, const QString &wall,
        const QString &share, const QString &client, const QString &server, const QString &coreWait,
        const QString &cpu, const QString &explained)
    {
        out << name.leftJustified(26) << wall.rightJustified(8) << share.rightJustified(8)
            << client.rightJustified(13) << server.rightJustified(13) << coreWait.rightJustified(12)
            << cpu.rightJustified(9) << explained.rightJustified(11) << '\n';
    }

    Stage *find(const QString &name)
    {
        for (Stage &s : m_stages)
            if (s.name == name)
                return &s;
        m_stages.append({ name, {} });
        return &m_stages.last();
    }

    QElapsedTimer m_run;
    qint64 m_spanStart = 0;
    qint64 m_runWall = 0;
    std::optional<clockid_t> m_serverClock;
    QVector<Stage> m_stages;
};

} // namespace Bench
