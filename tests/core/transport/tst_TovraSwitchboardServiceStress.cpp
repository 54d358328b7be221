// The switchboard service under the stress harness, against a push server of the test's own:
// device-sync reports handed over from several threads while sign-ins (each a new connection),
// sign-outs and forced re-logins come from everywhere, each report the server receives calling back
// into the service, and the service destroyed in the middle. A report goes out at most once, only
// while the connection is logged in; one still waiting when the service goes is dropped with it.
// A report ends when the server reads it: after each destructor the server reads everything the
// service's connections carried, and each report names its service, so that one read late is
// never counted against the next.

#include "SwitchboardTestSupport.h"
#include "core/transport/TovraSwitchboardThread.h"
#include "support/stress/ServiceStress.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <utility>

using namespace SwitchboardTest;

namespace {

class SwitchboardAdapter
{
public:
    using Service = TovraSwitchboardService;
    explicit SwitchboardAdapter(LoopbackWebSocketServer &server)
        : m_server(server)
    {
        // On this thread, where the server lives: the report's number is its conversation id.
        QObject::connect(&m_server, &LoopbackWebSocketServer::frameReceived, &m_server,
            [this](const QByteArray &bytes) {
                SwitchboardMessage message;
                if (!TovraWire::fromByteArray(bytes, &message) || !message.has_device_sync())
                    return;
                for (const auto &vgroup : message.device_sync().vgroup()) {
                    const QString id = QString::fromStdString(vgroup.vgroup_id());
                    const QStringList parts = id.split(QLatin1Char('-'));
                    if (parts.size() != 3 || parts[0] != QLatin1String("piece"))
                        continue;
                    if (parts[1].toInt() == m_generation.load())
                        m_end.report(parts[2].toInt());
                    else
                        ++m_earlierReports;
                }
            });
    }

    std::unique_ptr<Service> make()
    {
        m_server.setGreeting(logonFrame(true));
        ++m_generation;
        return std::make_unique<TovraSwitchboardService>(fastTimings());
    }
    // Its worker is not public: the reports' ends come on this thread anyway.
    QList<QThread *> threadsOf(Service &) { return {}; }
    bool login(Service &s) { return signIn(s, false); }
    bool logout(Service &s) { return s.logout(); }
    bool reset(Service &s) { return signIn(s, true); }
    bool settle(Service &s)
    {
        return signIn(s, false) && tovratest::waitUntil([&] { return s.isLoggedIn(); }, 10000);
    }
    bool start(Service &s, int id, const stress::EndFn &end)
    {
        m_end.set(end);
        return s.reportDeviceSync(QStringLiteral("piece-%1-%2").arg(m_generation.load()).arg(id),
            1700000000, qint64(1700000000) * 1000000, QStringLiteral("UPDATE"));
    }
    stress::AtDestroy atDestroy() const { return stress::AtDestroy::BestEffort; }
    void destroy(std::unique_ptr<Service> &service) { service.reset(); }
    // The worker's end closed its connections: once the server has seen every one close, it has
    // read every report they carried.
    void drain()
    {
        if (!tovratest::waitUntil(
                [this] { return m_server.closes().size() >= m_server.connections(); },
                stress::scaled(20000)))
            m_undrained.append(
                QStringLiteral("%1 of %2 connections still open after the service went")
                    .arg(m_server.connections() - m_server.closes().size())
                    .arg(m_server.connections()));
    }
    QStringList faults()
    {
        QStringList out = std::exchange(m_undrained, {});
        if (const int earlier = m_earlierReports.exchange(0))
            out.append(QStringLiteral("%1 reports of an earlier service heard after it was drained")
                           .arg(earlier));
        return out;
    }

private:
    bool signIn(Service &s, bool relogin)
    {
        return s.login(m_server.url(), QStringLiteral("user-hash"), QStringLiteral("app-hash"),
            QStringLiteral("token"), QStringLiteral("net-1"), relogin);
    }
    LoopbackWebSocketServer &m_server;
    // Set by the callers' threads, read where the ends are reported.
    stress::RoundEnd m_end;
    std::atomic<int> m_generation { 0 }; // the live service's number, in each report it carries
    std::atomic<int> m_earlierReports { 0 };
    QStringList m_undrained;
};

} // namespace

class tst_TovraSwitchboardServiceStress : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void reportsGoOutAtMostOnceThroughReloginsAndDestroy();

private:
    World m_world;
};

void tst_TovraSwitchboardServiceStress::initTestCase()
{
    QVERIFY(m_world.setUp(QStringLiteral("tst_TovraSwitchboardServiceStress")));
}

void tst_TovraSwitchboardServiceStress::cleanupTestCase()
{
    m_world.tearDown();
}

void tst_TovraSwitchboardServiceStress::reportsGoOutAtMostOnceThroughReloginsAndDestroy()
{
    LoopbackWebSocketServer server(m_world.certificate);
    QVERIFY(server.start());
    SwitchboardAdapter adapter(server);
    stress::Plan plan;
    plan.opsPerThread = 60;
    const stress::Outcome outcome = stress::run(adapter, plan);
    QVERIFY2(outcome.ok(), qPrintable(outcome.text()));
    qInfo("%s", qPrintable(outcome.text()));
    QVERIFY(outcome.ends > 0); // reports did go out
}

QTEST_GUILESS_MAIN(tst_TovraSwitchboardServiceStress)
#include "tst_TovraSwitchboardServiceStress.moc"
