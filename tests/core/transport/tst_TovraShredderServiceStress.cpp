// The shredder under the stress harness, on a temporary folder: the pass started, stopped and
// restarted from several threads while super-shreds are asked for (each stops the pass and brings
// it back after), and the shredder destroyed in the middle. Nothing may hang; no super-shred
// begins once the shredder is gone, and it leaves neither filler files nor its folder behind.

#include "core/runtime/TovraDirectories.h"
#include "core/transport/TovraShredderService.h"
#include "support/TovraTestHosts.h"
#include "support/stress/ServiceStress.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// The shredder has no sign-in: the pass stands for it.
class ShredderAdapter
{
public:
    using Service = TovraShredderService;
    explicit ShredderAdapter(std::atomic<bool> *gone)
        : m_gone(gone)
    { }

    std::unique_ptr<Service> make()
    {
        *m_gone = false;
        TovraShredderLimits limits;
        limits.fillerBytes = 6000;
        std::atomic<bool> *gone = m_gone;
        std::atomic<int> *late = &m_lateRuns;
        // Each super-shred measures the space once as it begins; a few files' worth.
        limits.freeBytes = [gone, late](const QString &) -> quint64 {
            if (gone->load())
                ++*late;
            return 30000;
        };
        return std::make_unique<TovraShredderService>(9, limits); // level 9: no wait between files
    }
    QList<QThread *> threadsOf(Service &s) { return { s.worker()->thread() }; }
    bool login(Service &s) { return s.startShredding(); }
    bool logout(Service &s) { return s.stopShredding(false); }
    bool reset(Service &s) { return s.stopShredding(true); }
    bool settle(Service &s)
    {
        TovraShredderThread *worker = s.worker();
        return s.startShredding() && tovratest::waitUntil([&] {
            return worker->busyState() == TovraShredderThread::Shredding;
        });
    }
    bool start(Service &s, int, const stress::EndFn &)
    {
        TovraShredderThread *worker = s.worker();
        if (!worker)
            return false;
        worker->requestSuperShred();
        return true;
    }
    bool piecesEnd() const { return false; }
    stress::AtDestroy atDestroy() const { return stress::AtDestroy::BestEffort; }
    void destroy(std::unique_ptr<Service> &service)
    {
        service.reset();
        *m_gone = true;
    }

    QStringList faults()
    {
        QStringList out;
        if (m_lateRuns.load() > 0)
            out.append(QStringLiteral("%1 super-shreds began after the shredder went")
                           .arg(m_lateRuns.load()));
        const QDir folder = runtimeShredderDir();
        if (folder.exists())
            out.append(QStringLiteral("the shredder folder is left with %1 files")
                           .arg(folder.entryList(QDir::Files | QDir::Hidden).size()));
        return out;
    }

private:
    std::atomic<bool> *m_gone;
    std::atomic<int> m_lateRuns { 0 };
};

} // namespace

class tst_TovraShredderServiceStress : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void passesAndSuperShredsThroughStopsAndDestroy();

private:
    QTemporaryDir m_root;
};

void tst_TovraShredderServiceStress::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_root.isValid());
    runtimeSetupDirectories(m_root.path());
    QCOMPARE(runtimeShredderDir().dirName(), QStringLiteral("shredder"));
    TovraTestHosts::shared().api.on_hasActiveSession = [] { return true; };
}

void tst_TovraShredderServiceStress::cleanupTestCase()
{
    TovraTestHosts::shared().reset();
}

void tst_TovraShredderServiceStress::passesAndSuperShredsThroughStopsAndDestroy()
{
    std::atomic<bool> gone { false };
    ShredderAdapter adapter(&gone);
    stress::Plan plan;
    plan.opsPerThread = 60;
    const stress::Outcome outcome = stress::run(adapter, plan);
    QVERIFY2(outcome.ok(), qPrintable(outcome.text()));
}

QTEST_GUILESS_MAIN(tst_TovraShredderServiceStress)
#include "tst_TovraShredderServiceStress.moc"
