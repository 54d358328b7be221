#include "core/runtime/TovraRunTimeThread.h"
#include "support/TovraTestHosts.h"

#include <QtTest>

#include <memory>

using TovraCore::TovraEventProbe;
using TovraCore::TovraRunTimeThread;

// What the data model's release hook saw, in order (only the runtime thread writes it while the
// test waits on a probe).
static QVector<QPair<int, QObject *>> s_released;

static void recordRelease(int type, QObject *object)
{
    s_released.append({ type, object });
}

class tst_TovraRunTimeThread : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void handlesEventsInQueueOrder();
    void drainsMoreThanOneBulk();
    void downloadEventWithoutMessagesOnlyDeletesObject();
    void unknownTypesAreDropped();
    void stopsWhileWaitingOnEmptyQueue();

private:
    void startThread();
    void enqueue(const TovraEvent &event, int token = 0);
    qint64 waitForProbe();

    std::unique_ptr<TovraEventQueue> m_queue;
    std::unique_ptr<moodycamel::ProducerToken> m_token0;
    std::unique_ptr<moodycamel::ProducerToken> m_token1;
    std::unique_ptr<TovraRunTimeThread> m_thread;
};

void tst_TovraRunTimeThread::init()
{
    s_released.clear();
    TovraTestHosts::shared().runtime.on_releaseDownloadMessages = &recordRelease;
    m_queue = std::make_unique<TovraEventQueue>(kEventQueueCapacity, kEventQueueProducers, 0);
    m_token0 = std::make_unique<moodycamel::ProducerToken>(*m_queue);
    m_token1 = std::make_unique<moodycamel::ProducerToken>(*m_queue);
}

void tst_TovraRunTimeThread::cleanup()
{
    if (m_thread) {
        m_thread->requestStop();
        m_thread->wait();
        m_thread.reset();
    }
    m_token0.reset();
    m_token1.reset();
    m_queue.reset();
}

void tst_TovraRunTimeThread::startThread()
{
    m_thread = std::make_unique<TovraRunTimeThread>(*m_queue);
    m_thread->start();
}

void tst_TovraRunTimeThread::enqueue(const TovraEvent &event, int token)
{
    QVERIFY(m_queue->enqueue(token ? *m_token1 : *m_token0, event));
}

// Puts a report event behind everything queued so far and waits until the thread handled it.
qint64 tst_TovraRunTimeThread::waitForProbe()
{
    TovraEventProbe probe;
    TovraEvent report;
    report.type = TovraEvent::ProbeReport;
    report.count = 1;
    report.object = &probe;
    m_queue->enqueue(*m_token0, report);
    probe.waitForReport();
    return probe.reportedCount();
}

void tst_TovraRunTimeThread::handlesEventsInQueueOrder()
{
    QPointer<QObject> a = new QObject, b = new QObject, c = new QObject;
    enqueue({ TovraEvent::ProbeStart, 1, 0, nullptr });
    enqueue({ TovraEvent::DownloadContext, 1, 3, a.data() });
    enqueue({ TovraEvent::ProbeCount, 1, 0, nullptr });
    enqueue({ TovraEvent::DownloadJob, 1, 7, b.data() });
    enqueue({ TovraEvent::ProbeCount, 1, 0, nullptr });
    enqueue({ TovraEvent::DownloadContext, 1, 3, c.data() });
    startThread(); // the events wait in the queue until the consumer starts

    QCOMPARE(waitForProbe(), qint64(2));
    const QVector<QPair<int, QObject *>> expected = { { TovraEvent::DownloadContext, a.data() },
        { TovraEvent::DownloadJob, b.data() }, { TovraEvent::DownloadContext, c.data() } };
    QCOMPARE(s_released, expected);
    // Released after their messages: deleteLater, run by the event loop of their own thread.
    QTRY_VERIFY(a.isNull() && b.isNull() && c.isNull());
}

void tst_TovraRunTimeThread::drainsMoreThanOneBulk()
{
    // More than one bulk of 5000, from both producers: each producer's events stay in order.
    constexpr int kPerToken = 6000;
    QPointer<QObject> first = new QObject, last = new QObject;
    QObject *const firstAddress = first.data();
    QObject *const lastAddress = last.data();
    enqueue({ TovraEvent::DownloadJob, 1, 1, first.data() }, 1);
    for (int i = 0; i < kPerToken; ++i) {
        enqueue({ TovraEvent::ProbeCount, 1, i, nullptr }, 0);
        enqueue({ TovraEvent::ProbeCount, 1, i, nullptr }, 1);
    }
    enqueue({ TovraEvent::DownloadJob, 1, 2, last.data() }, 1);
    startThread();

    QCOMPARE(waitForProbe(), qint64(2 * kPerToken));
    QCOMPARE(s_released.size(), 2);
    QCOMPARE(s_released.at(0).second, firstAddress);
    QCOMPARE(s_released.at(1).second, lastAddress);
    QTRY_VERIFY(first.isNull() && last.isNull());
}

void tst_TovraRunTimeThread::downloadEventWithoutMessagesOnlyDeletesObject()
{
    TovraTestHosts::shared().runtime.on_releaseDownloadMessages
        = [](int, QObject *) {}; // no data model
    QPointer<QObject> context = new QObject;
    startThread();
    enqueue({ TovraEvent::DownloadContext, 1, 3, context.data() });
    waitForProbe();
    QVERIFY(context); // deleteLater: deleted by this (the owning) thread's event loop
    QTRY_VERIFY(context.isNull());
}

void tst_TovraRunTimeThread::unknownTypesAreDropped()
{
    QPointer<QObject> bystander = new QObject;
    startThread();
    enqueue({ 0, 1, 0, bystander.data() });
    enqueue({ 6, 1, 0, bystander.data() });
    enqueue({ -1, 1, 0, nullptr });
    enqueue({ TovraEvent::ProbeCount, 1, 0, nullptr });
    QCOMPARE(waitForProbe(), qint64(1));
    QVERIFY(s_released.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(bystander); // not released
    QCOMPARE(m_queue->size_approx(), size_t(0));
    delete bystander;
}

void tst_TovraRunTimeThread::stopsWhileWaitingOnEmptyQueue()
{
    startThread();
    waitForProbe(); // the thread is in its loop
    m_thread->requestStop();
    QVERIFY(m_thread->wait()); // no time limit: it must leave its bounded wait on its own
    QVERIFY(m_thread->isFinished());
}

QTEST_GUILESS_MAIN(tst_TovraRunTimeThread)
#include "tst_TovraRunTimeThread.moc"
