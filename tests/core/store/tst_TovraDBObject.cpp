#include "core/store/TovraDBObject.h"
#include "support/hosts/TovraLayerHosts.h"

#include <QtTest>

namespace {

int s_destroyed = 0;

class Record : public TovraDBObject
{
public:
    ~Record() override { ++s_destroyed; }
    void emptyHook() override { }
};

} // namespace

class tst_TovraDBObject : public QObject
{
    Q_OBJECT

private slots:
    void saveCheck_data();
    void saveCheck();
    void reapDelaysDeletion();
    void reapTwiceIsOnce();

private:
    qint64 m_now = 1000;
};

void tst_TovraDBObject::saveCheck_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("dirty");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<bool>("needsSave");
    QTest::newRow("new") << -1 << false << false << true;
    QTest::newRow("stored, clean") << 5 << false << false << false;
    QTest::newRow("stored, dirty") << 5 << true << false << true;
    QTest::newRow("deleted new") << -1 << false << true << false;
    QTest::newRow("deleted dirty") << 5 << true << true << false;
}

void tst_TovraDBObject::saveCheck()
{
    QFETCH(int, id);
    QFETCH(bool, dirty);
    QFETCH(bool, deleted);
    QFETCH(bool, needsSave);
    Record r;
    QCOMPARE(r.id, -1);
    QVERIFY(r.saveEnabled && r.notifyEnabled && !r.dirty && !r.deleted);
    QCOMPARE(r.reapTime, qint64(0));
    r.id = id;
    r.dirty = dirty;
    r.deleted = deleted;
    QCOMPARE(r.Save(), needsSave);
}

void tst_TovraDBObject::reapDelaysDeletion()
{
    TovraLayerHosts::shared().store.on_reapClockSeconds = [this] { return m_now; };
    s_destroyed = 0;
    auto *first = new Record;
    // The first reap ever sweeps (nothing pending yet) and sets the next sweep to t + 60.
    first->reap();
    QVERIFY(first->deleted);
    QCOMPARE(first->reapTime, m_now + 60);
    QCOMPARE(TovraDBObject::pendingReapCount(), 1);

    // At t + 60 the gate is closed (not strictly later) and the object not yet expired.
    m_now += 60;
    (new Record)->reap();
    QCOMPARE(s_destroyed, 0);
    QCOMPARE(TovraDBObject::pendingReapCount(), 2);

    // At t + 61 the gate opens; only the first object's time is strictly past.
    m_now += 1;
    (new Record)->reap();
    QCOMPARE(s_destroyed, 1);
    QCOMPARE(TovraDBObject::pendingReapCount(), 2);

    // The gate stays closed for another 60 s even though the second object has expired by then.
    m_now += 60;
    (new Record)->reap();
    QCOMPARE(s_destroyed, 1);
    m_now += 200;
    (new Record)->reap();
    QCOMPARE(s_destroyed, 4);
    QCOMPARE(TovraDBObject::pendingReapCount(), 1);
}

void tst_TovraDBObject::reapTwiceIsOnce()
{
    TovraLayerHosts::shared().store.on_reapClockSeconds = [this] { return m_now; };
    const int pending = TovraDBObject::pendingReapCount();
    auto *r = new Record;
    r->reap();
    const qint64 time = r->reapTime;
    m_now += 5;
    r->reap();
    QCOMPARE(r->reapTime, time);
    QCOMPARE(TovraDBObject::pendingReapCount(), pending + 1);
}

QTEST_GUILESS_MAIN(tst_TovraDBObject)
#include "tst_TovraDBObject.moc"
