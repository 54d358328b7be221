#pragma once

// A stress harness for a service with a worker thread: several threads ask for sign-in, sign-out
// and a network reset while they hand the service pieces of work, the completions of that work
// call back into the service, and the service is destroyed in the middle of it all. Each piece of
// work is counted by number: it must end exactly once (completed, failed or cancelled), never end
// when the service refused it, and, for a service that promises it, have ended by the time its
// destructor returns. Hangs are left to the test's time-out.
//
// An adapter describes one service:
//   using Service = ...;
//   std::unique_ptr<Service> make();               // on the test's thread
//   QList<QThread *> threadsOf(Service &);         // the threads its destructor joins
//   bool login(Service &), logout(Service &), reset(Service &);   // any thread
//   bool settle(Service &);   // test thread: signs in and waits until the service says so
//   // Hands piece id to the service; once accepted its end reaches end(id), on any thread.
//   bool start(Service &, int id, const stress::EndFn &end);
//   stress::AtDestroy atDestroy() const;           // what becomes of work the destructor meets
//   void destroy(std::unique_ptr<Service> &);      // usually reset(): the destructor runs
// and, where the work that counts is what the service starts by itself (a scan's requests, a
// pass's files) rather than the pieces handed to it:
//   bool piecesEnd() const;        // false: start() only asks, nothing reports a piece's end
//   QStringList faults();          // after each round: what the adapter counted itself
// and, where an end is heard later than the service reaches it (a report counted when a peer on
// the test's thread reads it, which it cannot while the destructor blocks that thread):
//   void drain();   // after the destructor: until every end the service reached is heard
// Everything it is asked runs through the service's public operations only.

#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QReadWriteLock>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace stress {

using EndFn = std::function<void(int id)>;

// The round's end for adapters whose service reports ends on its own threads, away from the
// piece that started them: set as each piece starts (the same for every piece of a round), read
// as an end comes in.
class RoundEnd
{
public:
    void set(const EndFn &end)
    {
        QMutexLocker lock(&m_mutex);
        m_end = end;
    }
    void report(int id) const
    {
        EndFn end;
        {
            QMutexLocker lock(&m_mutex);
            end = m_end;
        }
        if (end)
            end(id);
    }

private:
    mutable QMutex m_mutex;
    EndFn m_end;
};

// A bound on a wait, grown by the build's time factor (CTest sets it; sanitizer builds run
// several times slower), so that a slow build is not taken for a hang.
inline int scaled(int ms)
{
    return ms * qMax(1, qEnvironmentVariableIntValue("TOVRA_TIME_SCALE"));
}

// What a service promises for the work it accepted when it is destroyed.
enum class AtDestroy {
    EndsBefore, // every accepted piece has ended when the destructor returns
    EndsLater, // every accepted piece ends, some maybe after the destructor (they are the caller's)
    Drops, // what has not ended is dropped with the service and never ends afterwards
    BestEffort, // work may be dropped at any time (as Drops, and while the service runs too)
};

// The sizes of one run.
struct Plan
{
    int rounds = 2; // each round makes and destroys a service of its own
    int threads = 4;
    int opsPerThread = 120; // half of them start a piece of work
    int inFlightPerThread = 2; // a thread waits for its pieces beyond this many
    int destroyAfterPercent = 50; // of all operations; odd rounds run to the end first
    int settleMs = scaled(20000); // for the last ends after the destructor, and slow machines
    int lastBurst = 8; // pieces handed over right before the destructor, in even rounds
};

// What happened to each piece of work, by number.
class Ledger
{
public:
    enum Posting { NotPosted = 0, Posting = 1, Accepted = 2, Refused = 3 };

    explicit Ledger(int size)
        : m_posting(size_t(size))
        , m_ends(size_t(size))
        , m_endsAtDestroy(size_t(size))
    {
        for (size_t i = 0; i < m_posting.size(); ++i) {
            m_posting[i] = NotPosted;
            m_ends[i] = 0;
            m_endsAtDestroy[i] = 0;
        }
    }
    int size() const { return int(m_posting.size()); }

    void posting(int id) { m_posting[size_t(id)] = Posting; }
    void posted(int id, bool accepted) { m_posting[size_t(id)] = accepted ? Accepted : Refused; }
    // Any thread. An end of a number outside the ledger is a stray.
    void ended(int id)
    {
        if (id < 0 || id >= size()) {
            ++m_strays;
            return;
        }
        ++m_ends[size_t(id)];
    }
    // The service's destructor has returned: the ends so far are kept apart.
    void destroyed()
    {
        for (size_t i = 0; i < m_ends.size(); ++i)
            m_endsAtDestroy[i] = m_ends[i].load();
    }

    int accepted() const { return count(Accepted); }
    int refused() const { return count(Refused); }
    int endCount() const
    {
        int n = 0;
        for (const auto &e : m_ends)
            n += e.load();
        return n;
    }
    // Every accepted piece has ended at least once (more is reported by faults()).
    bool allEnded() const
    {
        for (size_t i = 0; i < m_ends.size(); ++i)
            if (m_posting[i] == Accepted && m_ends[i].load() == 0)
                return false;
        return true;
    }
    int ends(int id) const { return m_ends[size_t(id)].load(); }
    // Empty when every accepted piece ended exactly once (or, where the service may drop work
    // at its end, at most once and never after it) and nothing else ended.
    QStringList faults(AtDestroy atDestroy) const
    {
        QStringList out;
        QList<int> lost, twice, refusedButEnded, late;
        for (size_t i = 0; i < m_ends.size(); ++i) {
            const int ends = m_ends[i].load();
            const int posting = m_posting[i].load();
            if (posting == Accepted && ends == 0 && atDestroy != AtDestroy::Drops
                && atDestroy != AtDestroy::BestEffort)
                lost.append(int(i));
            if (ends > 1)
                twice.append(int(i));
            if ((posting == Refused || posting == NotPosted) && ends > 0)
                refusedButEnded.append(int(i));
            if (atDestroy != AtDestroy::EndsLater && posting == Accepted && ends > 0
                && m_endsAtDestroy[i].load() == 0)
                late.append(int(i));
        }
        auto list = [](const QList<int> &ids) {
            QStringList s;
            for (int id : ids.mid(0, 12))
                s.append(QString::number(id));
            return s.join(QLatin1Char(' '))
                + (ids.size() > 12 ? QStringLiteral(" ...") : QString());
        };
        if (!lost.isEmpty())
            out.append(
                QStringLiteral("%1 accepted never ended: %2").arg(lost.size()).arg(list(lost)));
        if (!twice.isEmpty())
            out.append(QStringLiteral("%1 ended twice: %2").arg(twice.size()).arg(list(twice)));
        if (!refusedButEnded.isEmpty())
            out.append(QStringLiteral("%1 ended though refused: %2")
                           .arg(refusedButEnded.size())
                           .arg(list(refusedButEnded)));
        if (!late.isEmpty())
            out.append(QStringLiteral("%1 ended after the destructor returned: %2")
                           .arg(late.size())
                           .arg(list(late)));
        if (m_strays.load() > 0)
            out.append(QStringLiteral("%1 ends of unknown pieces").arg(m_strays.load()));
        return out;
    }

private:
    int count(int state) const
    {
        int n = 0;
        for (const auto &p : m_posting)
            n += p.load() == state ? 1 : 0;
        return n;
    }

    std::vector<std::atomic<int>> m_posting;
    std::vector<std::atomic<int>> m_ends;
    std::vector<std::atomic<int>> m_endsAtDestroy;
    std::atomic<int> m_strays { 0 };
};

// The calling threads reach the service through this: destroying it first shuts the gate, so no
// caller touches the object once its destructor runs (a caller of a destroyed object is a bug of
// its own, whatever the service does).
template <class Service> class Gate
{
public:
    explicit Gate(Service *service)
        : m_service(service)
    { }
    template <typename F> bool call(F f)
    {
        QReadLocker lock(&m_lock);
        if (!m_service)
            return false;
        f(*m_service);
        return true;
    }
    void close()
    {
        QWriteLocker lock(&m_lock);
        m_service = nullptr;
    }

private:
    QReadWriteLock m_lock;
    Service *m_service;
};

template <class A, class = void> struct HasOwnFaults : std::false_type
{
};
template <class A>
struct HasOwnFaults<A, std::void_t<decltype(std::declval<A &>().faults())>> : std::true_type
{
};
template <class A, class = void> struct HasDrain : std::false_type
{
};
template <class A>
struct HasDrain<A, std::void_t<decltype(std::declval<A &>().drain())>> : std::true_type
{
};
template <class A, class = void> struct HasPiecesEnd : std::false_type
{
};
template <class A>
struct HasPiecesEnd<A, std::void_t<decltype(std::declval<const A &>().piecesEnd())>>
    : std::true_type
{
};

// One run's figures, for the failure text and the log.
struct Outcome
{
    QStringList faults;
    int accepted = 0;
    int refused = 0;
    int ends = 0;
    bool ok() const { return faults.isEmpty(); }
    QString text() const
    {
        return QStringLiteral("accepted %1, refused %2, ends %3; ")
                   .arg(accepted)
                   .arg(refused)
                   .arg(ends)
            + faults.join(QStringLiteral("; "));
    }
};

template <class Adapter> class Harness
{
public:
    using Service = typename Adapter::Service;

    Harness(Adapter &adapter, Plan plan)
        : m_adapter(adapter)
        , m_plan(plan)
    { }

    Outcome run()
    {
        Outcome total;
        for (int round = 0; round < m_plan.rounds; ++round) {
            const Outcome one = runRound(round);
            total.accepted += one.accepted;
            total.refused += one.refused;
            total.ends += one.ends;
            for (const QString &fault : one.faults)
                total.faults.append(QStringLiteral("round %1: ").arg(round) + fault);
            if (!one.ok())
                break;
        }
        return total;
    }

private:
    // What the ends of one round share; held by every end, so that one arriving after the round
    // (a fault of its own) still finds it.
    struct Round
    {
        Round(int size, int threads)
            : ledger(size)
            , doneSignals(size_t(threads))
        { }
        Ledger ledger;
        std::vector<QSemaphore> doneSignals;
        std::atomic<Service *> live { nullptr };
        QThread *testThread = nullptr;
        QList<QThread *> serviceThreads; // written before the first piece starts
        // Cleared once the storm has passed: from then on no end calls into the service.
        QReadWriteLock pokeLock;
        bool poking = true;
    };

    // A completion calls back into the service the way a receiver may: on the test's thread, or
    // on a thread the destructor joins (so the service is still there, though maybe shutting
    // down). Elsewhere the service could be gone under the call.
    static void poke(Adapter &adapter, Round &round, int id)
    {
        QThread *here = QThread::currentThread();
        if (here != round.testThread && !round.serviceThreads.contains(here))
            return;
        QReadLocker lock(&round.pokeLock);
        Service *service = round.live.load();
        if (!service || !round.poking)
            return;
        adapter.reset(*service);
        if (id % 7 == 0)
            adapter.logout(*service);
        else if (id % 5 == 0)
            adapter.login(*service);
    }

    Outcome runRound(int round)
    {
        const int threads = m_plan.threads;
        const int ops = m_plan.opsPerThread;
        // After the callers' numbers: the quiet round's own piece, then the last burst.
        const int quietPiece = threads * ops;
        const int firstOfBurst = quietPiece + 1;
        auto state = std::make_shared<Round>(firstOfBurst + m_plan.lastBurst, threads);
        Ledger &ledger = state->ledger;
        state->testThread = QThread::currentThread();

        std::unique_ptr<Service> service = m_adapter.make();
        state->serviceThreads = m_adapter.threadsOf(*service);
        state->live = service.get();
        m_adapter.login(*service);
        Gate<Service> gate(service.get());
        std::atomic<bool> open { true };
        std::atomic<int> opsDone { 0 };
        Adapter *adapter = &m_adapter;
        const EndFn end = [state, adapter, ops](int id) {
            state->ledger.ended(id);
            if (id >= 0 && id / ops < int(state->doneSignals.size()))
                state->doneSignals[size_t(id / ops)].release();
            poke(*adapter, *state, id);
        };

        std::vector<std::thread> callers;
        for (int t = 0; t < threads; ++t) {
            callers.emplace_back([&, t] {
                int waitingFor = 0;
                for (int op = 0; op < ops; ++op, ++opsDone) {
                    bool gateOpen = true;
                    switch ((op + t) % 6) {
                    case 0:
                        gateOpen = gate.call([this](Service &s) { m_adapter.reset(s); });
                        break;
                    case 1:
                        gateOpen = gate.call([this](Service &s) { m_adapter.login(s); });
                        break;
                    case 3:
                        gateOpen = gate.call([this](Service &s) { m_adapter.logout(s); });
                        break;
                    default: {
                        const int id = t * ops + op;
                        // Bounded: work that waits for a sign-in nobody asks for any more must
                        // not stop the storm.
                        for (int tries = 0;
                             tries < 10 && waitingFor >= m_plan.inFlightPerThread && open;
                             ++tries) {
                            if (state->doneSignals[size_t(t)].tryAcquire(1, 20))
                                --waitingFor;
                        }
                        ledger.posting(id);
                        bool accepted = false;
                        gateOpen = gate.call([&](Service &s) {
                            accepted = m_adapter.start(s, id, end);
                            ledger.posted(id, accepted);
                        });
                        if (!gateOpen)
                            ledger.posted(id, false);
                        if (accepted)
                            ++waitingFor;
                        break;
                    }
                    }
                    if (!gateOpen)
                        return; // the service is gone
                }
            });
        }

        // Even rounds destroy the service in the middle of the storm. Odd ones let the storm
        // pass, sign in once more, wait for every accepted piece to end (unless the service may
        // drop work any time) and for one more piece: a service the storm left stuck fails here,
        // whatever it may drop at its end. This thread's loop serves what
        // lives on it (servers, contexts) meanwhile; a storm that stalls is cut short.
        const int total = threads * ops;
        const bool quietEnd = round % 2 == 1;
        const int destroyAt = quietEnd ? total : total * m_plan.destroyAfterPercent / 100;
        tovratest::waitUntil([&] { return opsDone.load() >= destroyAt; }, m_plan.settleMs);
        QStringList quietFaults;
        if (quietEnd) {
            open = false;
            for (std::thread &caller : callers)
                caller.join();
            callers.clear();
            {
                QWriteLocker lock(&state->pokeLock);
                state->poking = false;
            }
            if (!m_adapter.settle(*service))
                quietFaults.append(QStringLiteral("no sign-in after the storm passed"));
            if (m_adapter.atDestroy() != AtDestroy::BestEffort
                && !tovratest::waitUntil([&] { return ledger.allEnded(); }, m_plan.settleMs))
                quietFaults.append(QStringLiteral("work left unended after the storm passed"));
            if (piecesEnd()) {
                ledger.posting(quietPiece);
                ledger.posted(quietPiece, m_adapter.start(*service, quietPiece, end));
                if (!tovratest::waitUntil(
                        [&] { return ledger.ends(quietPiece) > 0; }, m_plan.settleMs))
                    quietFaults.append(QStringLiteral("a piece after the storm did not end"));
            }
        }
        if (!quietEnd && piecesEnd()) {
            // Work still queued when the destructor comes: it must end all the same.
            for (int id = firstOfBurst; id < firstOfBurst + m_plan.lastBurst; ++id) {
                ledger.posting(id);
                ledger.posted(id, m_adapter.start(*service, id, end));
            }
        }
        open = false;
        gate.close();
        m_adapter.destroy(service);
        state->live = nullptr;
        // Its threads are joined: whatever is heard now was reached before the destructor returned.
        if constexpr (HasDrain<Adapter>::value)
            m_adapter.drain();
        ledger.destroyed();
        for (std::thread &caller : callers)
            caller.join();

        const AtDestroy atDestroy = m_adapter.atDestroy();
        if (atDestroy == AtDestroy::EndsLater)
            tovratest::waitUntil([&] { return ledger.allEnded(); }, m_plan.settleMs);
        // Ends arriving late (a second one) get a chance to show.
        tovratest::processPosted();

        Outcome outcome;
        outcome.faults = quietFaults + ledger.faults(atDestroy);
        if constexpr (HasOwnFaults<Adapter>::value)
            outcome.faults += m_adapter.faults();
        outcome.accepted = ledger.accepted();
        outcome.refused = ledger.refused();
        outcome.ends = ledger.endCount();
        if (piecesEnd() && outcome.accepted == 0)
            outcome.faults.append(QStringLiteral("no piece of work was accepted"));
        return outcome;
    }

    bool piecesEnd() const
    {
        if constexpr (HasPiecesEnd<Adapter>::value)
            return m_adapter.piecesEnd();
        return true;
    }

    Adapter &m_adapter;
    const Plan m_plan;
};

template <class Adapter> Outcome run(Adapter &adapter, const Plan &plan = {})
{
    return Harness<Adapter>(adapter, plan).run();
}

} // namespace stress
