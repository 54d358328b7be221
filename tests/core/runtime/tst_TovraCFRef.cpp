#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraCFRef.h"
#include "platform/cflite/CFLiteTesting.h"

#include <QtTest>

#include <utility>

namespace {

CFDataRef newData(const char *text)
{
    return qByteArrayToCFData(QByteArray(text));
}

// Stands for a library call that returns a new value through an out-parameter.
int createInto(CFDataRef *out)
{
    *out = newData("written");
    return 1;
}

} // namespace

class tst_TovraCFRef : public QObject
{
    Q_OBJECT
private slots:
    // Every test must leave exactly the values it found alive.
    void init() { m_live = cfliteLiveObjectCount(); }
    void cleanup() { QCOMPARE(cfliteLiveObjectCount(), m_live); }

    void releasesOnScopeExit();
    void emptyAndNullHolders();
    void releaseHandsTheCountBack();
    void resetReplacesAndReleasesTheOld();
    void moveTransfersExactlyOneCount();
    void outParameterOwnsWhatTheCallWrites();

private:
    CFIndex m_live = 0;
};

void tst_TovraCFRef::releasesOnScopeExit()
{
    {
        auto data = cfOwn(newData("value"));
        QVERIFY(data);
        QCOMPARE(cfliteLiveObjectCount(), m_live + 1);
        QCOMPARE(cfDataToQByteArray(data.get(), false), QByteArray("value"));
    }
    QCOMPARE(cfliteLiveObjectCount(), m_live);
}

void tst_TovraCFRef::emptyAndNullHolders()
{
    TovraCFRef<CFDataRef> none;
    QVERIFY(!none);
    QCOMPARE(none.get(), nullptr);
    // An empty input converts to null; holding it and resetting it must not touch CFRelease's null.
    auto empty = cfOwn(qByteArrayToCFData(QByteArray()));
    QVERIFY(!empty);
    empty.reset();
    QCOMPARE(empty.release(), nullptr);
}

void tst_TovraCFRef::releaseHandsTheCountBack()
{
    CFDataRef raw = nullptr;
    {
        auto data = cfOwn(newData("kept"));
        raw = data.release();
        QVERIFY(!data);
    }
    // The holder went out of scope without giving the count back.
    QCOMPARE(cfliteLiveObjectCount(), m_live + 1);
    QCOMPARE(CFGetRetainCount(raw), CFIndex(1));
    QCOMPARE(cfDataToQByteArray(raw, true), QByteArray("kept"));
}

void tst_TovraCFRef::resetReplacesAndReleasesTheOld()
{
    auto data = cfOwn(newData("first"));
    data.reset(newData("second"));
    QCOMPARE(cfliteLiveObjectCount(), m_live + 1);
    QCOMPARE(cfDataToQByteArray(data.get(), false), QByteArray("second"));
    data.reset();
    QVERIFY(!data);
    QCOMPARE(cfliteLiveObjectCount(), m_live);
}

void tst_TovraCFRef::moveTransfersExactlyOneCount()
{
    auto a = cfOwn(newData("a"));
    CFDataRef raw = a.get();
    TovraCFRef<CFDataRef> b(std::move(a));
    QVERIFY(!a);
    QCOMPARE(b.get(), raw);
    QCOMPARE(CFGetRetainCount(raw), CFIndex(1));

    auto c = cfOwn(newData("c"));
    c = std::move(b); // c's own value is given back, b's moves over
    QCOMPARE(c.get(), raw);
    QCOMPARE(cfliteLiveObjectCount(), m_live + 1);

    auto &self = c;
    c = std::move(self); // moving onto itself keeps the value
    QCOMPARE(c.get(), raw);
    QCOMPARE(CFGetRetainCount(raw), CFIndex(1));
}

void tst_TovraCFRef::outParameterOwnsWhatTheCallWrites()
{
    auto out = cfOwn(newData("old"));
    QCOMPARE(createInto(out.out()), 1);
    // The old value went back before the slot was handed out; only the written one lives.
    QCOMPARE(cfliteLiveObjectCount(), m_live + 1);
    QCOMPARE(cfDataToQByteArray(out.get(), false), QByteArray("written"));
}

QTEST_GUILESS_MAIN(tst_TovraCFRef)
#include "tst_TovraCFRef.moc"
