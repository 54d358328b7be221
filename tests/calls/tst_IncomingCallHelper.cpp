// The ringing helper: its texts per conversation kind, one ringing announcement per call however
// often the alert repeats, a null caller, and accept and decline only while ringing.

#include "RecordingCallHost.h"
#include "calls/IncomingCallHelper.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using TovraCore::TovraConvo;
using TovraCore::TovraUser;

// Runs the ringing helper through alerts, repeats and answers, and judges it by its getters and by
// how often its change signals fire. Each test builds its own helper, passes showCallAlert() users
// and conversations that exist only in memory, and counts emissions with QSignalSpy. Functions
// ending in _data supply the rows for the test of the same name, and init() and cleanup() run
// around each row. What an answer triggers is read from the recording host, which must therefore
// exist before a helper is used.
class tst_IncomingCallHelper : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void secondLine_data();
    void secondLine();
    void nullCallerChangesNothing();
    void repeatedAlertRingsOnce();
    void answers_data();
    void answers();

private:
    // A user and conversations in memory only.
    std::unique_ptr<TovraUser> user(const QString &name);
    std::unique_ptr<TovraConvo> convo(int type, const QString &title);

    // Never handed to the helper, yet answers() finds the helper's notices here.
    std::unique_ptr<RecordingCallHost> m_host;
};

void tst_IncomingCallHelper::init()
{
    // A new host per row keeps one row's notices out of the next; answers() starts by expecting an
    // empty list.
    m_host = std::make_unique<RecordingCallHost>();
}

void tst_IncomingCallHelper::cleanup()
{
    m_host.reset();
}

std::unique_ptr<TovraUser> tst_IncomingCallHelper::user(const QString &name)
{
    auto user = std::make_unique<TovraUser>(-1);
    user->userName = name;
    return user;
}

std::unique_ptr<TovraConvo> tst_IncomingCallHelper::convo(int type, const QString &title)
{
    auto convo = std::make_unique<TovraConvo>(-1);
    convo->convoType = type;
    // The title has to go into this field: the room row expects it back in the sub-status.
    convo->vGroupTag = title;
    return convo;
}

void tst_IncomingCallHelper::secondLine_data()
{
    QTest::addColumn<int>("type"); // -1: no conversation
    QTest::addColumn<QString>("subStatus");
    QTest::newRow("one-to-one: the sub-status alone")
        << int(TovraConvo::OneToOne) << QStringLiteral("From Bob");
    // This conversation also carries the title "Planning", so the row shows that a title is left
    // out for a group and not merely missing.
    QTest::newRow("group: the sub-status alone")
        << int(TovraConvo::Group) << QStringLiteral("From Bob");
    QTest::newRow("no conversation") << -1 << QStringLiteral("From Bob");
    QTest::newRow("secure room: the room's title after an en dash")
        << int(TovraConvo::Room) << QStringLiteral("From Bob \u2013 Planning");
}

void tst_IncomingCallHelper::secondLine()
{
    QFETCH(int, type);
    QFETCH(QString, subStatus);
    IncomingCallHelper helper;
    auto bob = user(QStringLiteral("bob"));
    // The -1 row still builds a conversation, with type 0, but showCallAlert() gets nullptr in its
    // place.
    auto room = convo(type < 0 ? 0 : type, QStringLiteral("Planning"));
    // A spy counts only what is emitted after its construction, so it has to be set up before the
    // alert.
    QSignalSpy ringing(&helper, &IncomingCallHelper::callRingingChanged);
    helper.showCallAlert(QStringLiteral("Incoming Call"), QStringLiteral("From Bob"), bob.get(),
        type < 0 ? nullptr : room.get());
    QCOMPARE(helper.callStatusMsg(), QStringLiteral("Incoming Call"));
    QCOMPARE(helper.callSubStatusMsg(), subStatus);
    // The helper reports the userName set by user(), not the numeric -1 the user was built with.
    QCOMPARE(helper.userId(), QStringLiteral("bob"));
    QVERIFY(helper.callRinging());
    QCOMPARE(ringing.count(), 1);
}

void tst_IncomingCallHelper::nullCallerChangesNothing()
{
    IncomingCallHelper helper;
    QSignalSpy status(&helper, &IncomingCallHelper::callStatusMsgChanged);
    QSignalSpy sub(&helper, &IncomingCallHelper::callSubStatusMsgChanged);
    QSignalSpy ringing(&helper, &IncomingCallHelper::callRingingChanged);
    QSignalSpy id(&helper, &IncomingCallHelper::userIdChanged);
    helper.showCallAlert(
        QStringLiteral("Incoming Call"), QStringLiteral("From Bob"), nullptr, nullptr);
    QVERIFY(!helper.callRinging());
    QVERIFY(helper.callStatusMsg().isEmpty());
    // Counts cannot be negative, so a sum of 0 proves that none of the four signals fired.
    QCOMPARE(status.count() + sub.count() + ringing.count() + id.count(), 0);
}

void tst_IncomingCallHelper::repeatedAlertRingsOnce()
{
    IncomingCallHelper helper;
    auto bob = user(QStringLiteral("bob"));
    auto carol = user(QStringLiteral("carol"));
    QSignalSpy ringing(&helper, &IncomingCallHelper::callRingingChanged);
    QSignalSpy status(&helper, &IncomingCallHelper::callStatusMsgChanged);
    QSignalSpy id(&helper, &IncomingCallHelper::userIdChanged);
    helper.showCallAlert(
        QStringLiteral("Incoming Call"), QStringLiteral("From Bob"), bob.get(), nullptr);
    // The same texts again announce nothing.
    helper.showCallAlert(
        QStringLiteral("Incoming Call"), QStringLiteral("From Bob"), bob.get(), nullptr);
    QCOMPARE(status.count(), 1);
    QCOMPARE(id.count(), 1);
    helper.showCallAlert(
        QStringLiteral("Meeting Invitation"), QStringLiteral("From Carol"), carol.get(), nullptr);
    QCOMPARE(helper.callStatusMsg(), QStringLiteral("Meeting Invitation"));
    QCOMPARE(helper.userId(), QStringLiteral("carol"));
    // A different caller during the same ringing replaces texts and id, so both counts go from 1
    // to 2, while ringing stays at 1 because its state did not change.
    QCOMPARE(status.count(), 2);
    QCOMPARE(id.count(), 2);
    QCOMPARE(ringing.count(), 1);

    // Call control's "no more incoming call": the texts stay for the next alert to overwrite.
    helper.setCallRinging(false);
    // The signal reports both directions: 1 for the start of the ringing, 2 for its end.
    QCOMPARE(ringing.count(), 2);
    QCOMPARE(helper.callStatusMsg(), QStringLiteral("Meeting Invitation"));
}

void tst_IncomingCallHelper::answers_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("notice");
    QTest::newRow("accept") << true << QStringLiteral("acceptIncomingCall");
    QTest::newRow("decline") << false << QStringLiteral("declineIncomingCall");
}

// Presses the button before, during and after the ringing. The middle press goes through
// invokeMethod() by name, which returns false unless the method is known to the meta-object
// system, so it also guards what QML relies on.
void tst_IncomingCallHelper::answers()
{
    QFETCH(bool, accept);
    QFETCH(QString, notice);
    IncomingCallHelper helper;
    QSignalSpy ringing(&helper, &IncomingCallHelper::callRingingChanged);
    // Not ringing: no front end is reached.
    accept ? helper.callAccepted() : helper.callDeclined();
    QVERIFY(m_host->notices().isEmpty());
    QCOMPARE(ringing.count(), 0);

    auto bob = user(QStringLiteral("bob"));
    helper.showCallAlert(
        QStringLiteral("Incoming Call"), QStringLiteral("From Bob"), bob.get(), nullptr);
    // From QML, as the pop-down's buttons call it.
    QVERIFY(QMetaObject::invokeMethod(&helper, accept ? "callAccepted" : "callDeclined"));
    QCOMPARE(m_host->notices(), QStringList { notice });
    QVERIFY(!helper.callRinging());
    // One emission from the alert and one from the answer, which ends the ringing itself.
    QCOMPARE(ringing.count(), 2);

    // A second press after the ringing stopped does nothing.
    accept ? helper.callAccepted() : helper.callDeclined();
    QCOMPARE(m_host->notices().size(), 1);
}

// Runs without a GUI application. The .moc include below is needed because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(tst_IncomingCallHelper)
#include "tst_IncomingCallHelper.moc"
