// The database service under the stress harness: requests handed over with and without a delay
// from several threads while read marks are queued, the completions calling back into the
// service, and the service destroyed in the middle. Without a task service each request ends as
// not posted, on the worker's thread or, after its delay, on its own.

#include "core/api/TovraRequestContext.h"
#include "core/transport/TovraDatabaseService.h"
#include "core/transport/TovraDatabaseThread.h"
#include "support/stress/ServiceStress.h"

#include <QMutex>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

class PieceContext : public TovraRequestContext
{
public:
    PieceContext(int id, stress::EndFn end)
        : TovraRequestContext(RequestNone, id, RequestNone)
        , m_end(std::move(end))
    { }
    bool makeRequest() override { return false; }
    bool processResponse() override
    {
        finish();
        return true;
    }
    void emitCompleted() override { m_end(requestId); }

private:
    stress::EndFn m_end;
};

// The service has no sign-in of its own: its read marks (of no conversation, which the worker
// ignores) stand in for the commands that come from everywhere.
class DatabaseAdapter
{
public:
    using Service = TovraDatabaseService;
    ~DatabaseAdapter() { clear(); }

    std::unique_ptr<Service> make()
    {
        clear();
        return std::make_unique<TovraDatabaseService>();
    }
    QList<QThread *> threadsOf(Service &s) { return { s.worker()->thread() }; }
    bool login(Service &s) { return s.markReadMsgs(nullptr, true); }
    bool logout(Service &s) { return s.markReadMsgs(nullptr, false); }
    bool reset(Service &s) { return s.worker() && s.serviceState() == ServiceStarted; }
    bool settle(Service &s) { return s.serviceState() == ServiceStarted; }
    bool start(Service &s, int id, const stress::EndFn &end)
    {
        auto *context = new PieceContext(id, end);
        // A delayed request waits on a timer of its own thread: one with a loop.
        context->moveToThread(QCoreApplication::instance()->thread());
        {
            QMutexLocker lock(&m_mutex);
            m_owned.emplace_back(context);
        }
        return s.makeRequest(context, false, id % 3 == 0 ? 5 : 0);
    }
    // A delayed request is the caller's: it may end after the service went.
    stress::AtDestroy atDestroy() const { return stress::AtDestroy::EndsLater; }
    void destroy(std::unique_ptr<Service> &service) { service.reset(); }

private:
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_owned.clear();
    }
    QMutex m_mutex;
    std::vector<std::unique_ptr<PieceContext>> m_owned;
};

} // namespace

class tst_TovraDatabaseServiceStress : public QObject
{
    Q_OBJECT
private slots:
    void requestsEndOnceThroughResetsAndDestroy();
};

void tst_TovraDatabaseServiceStress::requestsEndOnceThroughResetsAndDestroy()
{
    DatabaseAdapter adapter;
    const stress::Outcome outcome = stress::run(adapter);
    QVERIFY2(outcome.ok(), qPrintable(outcome.text()));
}

QTEST_GUILESS_MAIN(tst_TovraDatabaseServiceStress)
#include "tst_TovraDatabaseServiceStress.moc"
