// The conversation editor adding a directory hit that is not yet a known user: the contact is
// created through the runtime's task service against the loopback deployment, and only a
// successful creation adds the member, once.

#include "PeopleRequestSupport.h"
#include "core/api/TovraContactContexts.h"
#include "core/model/TovraUser.h"
#include "ui/models/ConvoMembersEditHelperModel.h"
#include "ui/models/DirectoryModelWithMembershipInfo.h"
#include "ui/models/UserItem.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QtTest>

using PeopleRequests::World;
using TovraCore::TovraUser;

// Set-up runs once, while init() and cleanup() open and close the world around each test. Two of
// the tests begin with the creation of dave, so what one test creates must not carry over into the
// next.
class tst_ConvoMembersServerContact : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { m_world.tearDown(); }
    void init() { QVERIFY(m_world.open()); }
    void cleanup() { m_world.close(); }

    void createdContactIsAdded();
    void failedCreationChangesNothing();
    void hitAddedTwiceWhilePendingGivesOneRow();

private:
    // Watches the contact creations posted from now on; each ends by being released.
    void watchCreations();
    // Returns true as soon as the recorded contexts are all gone, and false after 20 seconds. An
    // empty list counts as ended at once, so the tests compare the number of creations before
    // calling this.
    bool creationsEnded();

    World m_world;
    // A QPointer turns null when its object is destroyed, which is how the end of a request is
    // noticed without owning it.
    QList<QPointer<TovraRequestContext>> m_creations;
};

void tst_ConvoMembersServerContact::initTestCase()
{
    QVERIFY(m_world.setUp("tst_ConvoMembersServerContact", { QStringLiteral("dave") }));
}

void tst_ConvoMembersServerContact::watchCreations()
{
    m_creations.clear();
    // The hook returns false for creations too: it takes note of the context, and the request
    // still runs to its real result.
    m_world.take = [this](TovraRequestContext *context) {
        if (qobject_cast<TovraContactCreateContext *>(context))
            m_creations.append(context);
        return false;
    };
}

bool tst_ConvoMembersServerContact::creationsEnded()
{
    return QTest::qWaitFor(
        [this] {
            for (const auto &context : qAsConst(m_creations))
                if (context)
                    return false;
            return true;
        },
        20000);
}

void tst_ConvoMembersServerContact::createdContactIsAdded()
{
    QVERIFY(!TovraUser::findByName(QStringLiteral("dave")));
    ConvoMembersEditHelperModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy added(&model, &ConvoMembersEditHelperModel::memberAdded);
    watchCreations();
    // The hit's id is the server's id of the user.
    model.addMember(QStringLiteral("dave"), QStringLiteral("dave"), true);
    // Compared with no waiting in between, so addMember() has to post the creation before it
    // returns.
    QCOMPARE(m_creations.size(), 1);
    // Nothing happens before the creation completes.
    QCOMPARE(model.count(), 0);
    QCOMPARE(added.size(), 0);
    QVERIFY(creationsEnded());
    // The context being gone does not prove that the signal has arrived, so this goes on waiting
    // for it.
    QTRY_COMPARE(added.size(), 1);
    QCOMPARE(added.first().at(0).toString(), QStringLiteral("dave"));
    TovraUser *dave = TovraUser::findByUserID(QStringLiteral("dave"));
    QVERIFY(dave);
    QCOMPARE(model.count(), 1);
    QCOMPARE(model.itemAt(0)->localUser(), dave);
    QVERIFY(model.itemAt(0)->participantOfCurrentRoom());
    QVERIFY(!model.itemAt(0)->masterOfCurrentRoom());
    QCOMPARE(model.getAddedUserHashs().toString(), QStringLiteral("dave"));
}

void tst_ConvoMembersServerContact::failedCreationChangesNothing()
{
    ConvoMembersEditHelperModel model;
    QSignalSpy added(&model, &ConvoMembersEditHelperModel::memberAdded);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    watchCreations();
    model.addMember(QStringLiteral("nosuchuser"), QStringLiteral("nosuchuser"), true);
    QCOMPARE(m_creations.size(), 1);
    QVERIFY(creationsEnded());
    // Queued calls still pending are delivered first; otherwise a late addition would slip past
    // the zero counts below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCOMPARE(added.size(), 0);
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(model.getAddedUserHashs().toString(), QString());
}

void tst_ConvoMembersServerContact::hitAddedTwiceWhilePendingGivesOneRow()
{
    ConvoMembersEditHelperModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    DirectoryModelWithMembershipInfo picker;
    picker.setAssociatedModel(&model);
    QSignalSpy added(&model, &ConvoMembersEditHelperModel::memberAdded);
    watchCreations();
    model.addMember(QStringLiteral("dave"), QStringLiteral("dave"), true);
    model.addMember(QStringLiteral("dave"), QStringLiteral("dave"), true);
    // A pending creation does not hold back a second one for the same user, so the duplicate has
    // to be caught when the creations complete.
    QCOMPARE(m_creations.size(), 2);
    QVERIFY(creationsEnded());
    QTRY_COMPARE(added.size(), 1);
    // The wait above ends at the first signal. Delivering what is still queued gives the second
    // completion its chance to add a row, and the count must stay at 1.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCOMPARE(added.size(), 1);
    QCOMPARE(model.count(), 1);
    QVERIFY(model.contains(QStringLiteral("dave")));
}

QTEST_MAIN(tst_ConvoMembersServerContact)
#include "tst_ConvoMembersServerContact.moc"
