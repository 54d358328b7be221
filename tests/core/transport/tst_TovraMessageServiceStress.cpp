// The message service under the stress harness, against the loopback deployment: text messages
// to Bob handed to the send worker from several threads (their recipients validated by the
// runtime's task service, then posted) while sign-in, sign-out and network resets come from
// everywhere, message checks and commit markers keep the other three workers busy, completions
// call back into the service, and the service is destroyed in the middle. Every send the service
// accepts ends exactly once, before its destructor returns, and every send handed over for
// deletion is freed, also one whose maker's thread ended before the service went.

#include "TransportTestSupport.h"
#include "core/model/TovraMessage.h"
#include "core/transport/TovraMessageCheckThread.h"
#include "core/transport/TovraMessageCommitThread.h"
#include "core/transport/TovraMessageDownloadThread.h"
#include "core/transport/TovraMessageSendThread.h"
#include "support/stress/ServiceStress.h"
#include "support/world/World.h"

#include <QtTest>

#include <memory>
#include <vector>

using namespace TransportTest;
using tovratest::World;

namespace {

constexpr int kThreads = 4;
constexpr int kOpsPerThread = 30;
constexpr int kFlushNoAck = 7; // the switchboard's flush marker without acknowledgement

class MessageAdapter
{
public:
    using Service = TovraMessageService;
    MessageAdapter(TovraConvo *convo, int pieces)
        : m_convo(convo)
        , m_pieces(pieces)
    { }
    ~MessageAdapter() { clear(); }

    std::unique_ptr<Service> make()
    {
        clear();
        // Made here, where the conversation and the database live; handed out by number.
        const QByteArray body
            = TovraCore::TovraMessage::encodeTextBody(QStringLiteral("hi"), m_convo);
        m_sends.resize(size_t(m_pieces));
        m_handed = std::vector<std::atomic<bool>>(size_t(m_pieces));
        m_freed = std::make_shared<std::vector<std::atomic<bool>>>(size_t(m_pieces));
        // Every other send lives on a thread of its own maker, which ends before the service.
        m_maker = std::make_unique<QThread>();
        m_maker->start();
        for (int id = 0; id < m_pieces; ++id) {
            auto *context = new TovraSendContext(1000, m_convo, body, QList<TovraUser *>());
            m_sends[size_t(id)] = context;
            m_handed[size_t(id)] = false;
            (*m_freed)[size_t(id)] = false;
            QObject::connect(
                context, &QObject::destroyed, context,
                [freed = m_freed, id] { (*freed)[size_t(id)] = true; }, Qt::DirectConnection);
            if (id % 4 == 1)
                context->moveToThread(m_maker.get());
        }
        TovraMessageTimings timings;
        timings.deferredCheckMs = 20;
        timings.clearJobsMs = 200;
        timings.keyTickMs = 200;
        return std::make_unique<TovraMessageService>(timings);
    }
    QList<QThread *> threadsOf(Service &s)
    {
        return { s.sendWorker()->thread(), s.checkWorker()->thread(), s.downloadWorker()->thread(),
            s.commitWorker()->thread() };
    }
    bool login(Service &s) { return s.login(); }
    bool logout(Service &s) { return s.logout(1); }
    bool reset(Service &s) { return s.resetNetwork(); }
    bool settle(Service &s)
    {
        return s.login()
            && tovratest::waitUntil([&] { return s.serviceState() == ServiceLoggedIn; }, 10000);
    }
    bool start(Service &s, int id, const stress::EndFn &end)
    {
        TovraSendContext *context = m_sends[size_t(id)];
        // Work for the other workers beside the send: a check, or a flush marker (without a
        // message) for the commit worker.
        if (id % 4 == 0)
            s.requestCheck(0);
        else if (id % 4 == 2)
            s.commitMessage(kFlushNoAck, nullptr, nullptr);
        QObject::connect(
            context, &TovraSendContext::signalRequestCompleted, context,
            [end, id](TovraSendContext *) { end(id); }, Qt::DirectConnection);
        const bool autoDelete = id % 2 == 1; // the worker deletes it once it ended
        m_handed[size_t(id)] = autoDelete;
        if (s.queueSend(context, autoDelete))
            return true;
        m_handed[size_t(id)] = false;
        return false;
    }
    stress::AtDestroy atDestroy() const { return stress::AtDestroy::EndsBefore; }
    void destroy(std::unique_ptr<Service> &service)
    {
        m_maker->quit();
        m_maker->wait();
        service.reset();
    }
    // Sends handed over for deletion are freed, once their validation runs have ended too.
    QStringList faults()
    {
        TovraTaskService *tasks = runtimeTaskService();
        tovratest::waitUntil(
            [tasks] { return !tasks || tasks->unfinishedCount() == 0; }, stress::scaled(20000));
        const auto leaked = [this] {
            QStringList ids;
            for (size_t i = 0; i < m_sends.size(); ++i) {
                if (m_handed[i] && !(*m_freed)[i])
                    ids.append(QString::number(i));
            }
            return ids;
        };
        tovratest::waitUntil([&] { return leaked().isEmpty(); }, stress::scaled(20000));
        const QStringList ids = leaked();
        if (ids.isEmpty())
            return {};
        return { QStringLiteral("sends handed over for deletion never freed: ") + ids.join(',') };
    }

private:
    void clear()
    {
        // The validations still running on the task service hold their sends.
        TovraTaskService *tasks = runtimeTaskService();
        tovratest::waitUntil([tasks] { return !tasks || tasks->unfinishedCount() == 0; }, 20000);
        tovratest::processPosted();
        for (size_t i = 0; i < m_sends.size(); ++i)
            if (!m_handed[i])
                delete m_sends[i];
        m_sends.clear();
        m_maker.reset();
    }
    TovraConvo *m_convo;
    const int m_pieces;
    std::vector<TovraSendContext *> m_sends;
    std::vector<std::atomic<bool>> m_handed;
    // Set as each send is destroyed, on whatever thread; shared, as a late delete may come after
    // the round.
    std::shared_ptr<std::vector<std::atomic<bool>>> m_freed;
    std::unique_ptr<QThread> m_maker;
};

} // namespace

class tst_TovraMessageServiceStress : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sendsEndOnceThroughResetsAndDestroy();

private:
    World m_world;
};

void tst_TovraMessageServiceStress::initTestCase()
{
    QVERIFY(m_world.setUpRuntime(QStringLiteral("tst_TovraMessageServiceStress")));
    DeviceAccount bob;
    QVERIFY(m_world.addDevice(QStringLiteral("bob"), QStringLiteral("sid-b1"), true, &bob));
}

void tst_TovraMessageServiceStress::cleanupTestCase()
{
    m_world.tearDown();
}

void tst_TovraMessageServiceStress::sendsEndOnceThroughResetsAndDestroy()
{
    TovraUser *bob = World::contact(QStringLiteral("bob"));
    QVERIFY(bob);
    TovraConvo *convo = World::conversation({ bob }, TovraConvo::OneToOne);
    QVERIFY(convo);
    stress::Plan plan;
    plan.threads = kThreads;
    plan.opsPerThread = kOpsPerThread;
    // Numbers past the callers': the quiet piece and the last burst.
    MessageAdapter adapter(convo, kThreads * kOpsPerThread + 1 + plan.lastBurst);
    const stress::Outcome outcome = stress::run(adapter, plan);
    QVERIFY2(outcome.ok(), qPrintable(outcome.text()));
    qInfo("%s", qPrintable(outcome.text()));
}

QTEST_GUILESS_MAIN(tst_TovraMessageServiceStress)
#include "tst_TovraMessageServiceStress.moc"
