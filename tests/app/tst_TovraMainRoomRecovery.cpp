// Rooms that were never synchronised, end to end: stored rooms and groups without control events
// come back with the next (not first) sign-in; when the message service has logged in, the one
// whose last recovery is 3,601 s behind the session clock is deleted from the local data, the one
// 3,600 s behind is kept. The session clock is held still for the moment of the check, so that the
// edge is exact.

#include "app/support/TovraMainWorld.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraAppClock.h"
#include "core/store/TovraDBAdapter.h"

#include <QApplication>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QTest>

#include <iterator>

using namespace TovraMainTest;

namespace {
const QString kUser = QStringLiteral("hana");
const QString kPassword = QStringLiteral("hana-pass-1");

struct RoomCase
{
    const char *id;
    const char *title;
    qint32 type;
    qint64 behind; // seconds behind the session clock at the check
    bool kept;
};

const RoomCase kRooms[] = {
    { "Sroom-kept", "Kept room", TovraCore::TovraConvo::Room, 3600, true },
    { "Sroom-expired", "Expired room", TovraCore::TovraConvo::Room, 3601, false },
    { "Ggroup-kept", "Kept group", TovraCore::TovraConvo::Group, 3600, true },
    { "Ggroup-expired", "Expired group", TovraCore::TovraConvo::Group, 3601, false },
};
} // namespace

class tst_TovraMainRoomRecovery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void unsynchronisedRoomsAtTheNextSignIn();

private:
    bool signIn()
    {
        m_world.main->slotLoginStart(kUser, kPassword, QString());
        return m_world.waitForState(STARTED);
    }
    // Rooms and groups in the local database.
    static int storedRoomsAndGroups();

    World m_world;
};

void tst_TovraMainRoomRecovery::initTestCase()
{
    QVERIFY(m_world.setUp("tst_TovraMainRoomRecovery"));
    QVERIFY(m_world.registerAccountElsewhere(kUser, kPassword));
    QVERIFY(m_world.start());
    QVERIFY2(signIn(), qPrintable(m_world.explain()));
}

void tst_TovraMainRoomRecovery::cleanupTestCase()
{
    m_world.tearDown();
}

int tst_TovraMainRoomRecovery::storedRoomsAndGroups()
{
    QMutexLocker lock(&TovraDBAdapter::databaseMutex());
    QSqlQuery query(TovraDBAdapter::database());
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM Tovra_Convo WHERE convoType IN (1, 2)"))
        || !query.next())
        return -1;
    return query.value(0).toInt();
}

void tst_TovraMainRoomRecovery::unsynchronisedRoomsAtTheNextSignIn()
{
    tovraMain *main = m_world.main;
    TovraCore::TovraUser *self = TovraCore::TovraUser::getSelfUser();
    QVERIFY(self);
    for (const RoomCase &room : kRooms) {
        auto *convo = new TovraCore::TovraConvo(QString::fromLatin1(room.id),
            QString::fromLatin1(room.title), { self }, 3600, room.type, true, 0);
        QVERIFY(TovraCore::TovraConvo::findConvo(QString::fromLatin1(room.id)) == convo);
    }
    QCOMPARE(storedRoomsAndGroups(), int(std::size(kRooms)));
    main->slotLogout(false, TovraLoginMode::LOGIN_NATIVE);
    QVERIFY2(m_world.waitForState(LOGOUT), qPrintable(m_world.explain()));

    // Seen first when the message service has logged in: the session clock is stopped and the
    // rooms' last recovery placed behind it, then the controller checks them.
    TovraMessageService *messages = runtimeMessageService();
    QVERIFY(messages);
    TovraAppClockWorker *clock = nullptr;
    qint64 clockAtCheck = -1;
    int seen = 0;
    QObject::disconnect(
        messages, &TovraMessageService::signalState, main, &tovraMain::slotMessageServiceState);
    const QMetaObject::Connection before = connect(
        messages, &TovraMessageService::signalState, this, [&](TovraServiceState state, int) {
            TovraCore::TovraSession *session = TovraCore::TovraSession::activeSession();
            if (state != ServiceLoggedIn || clockAtCheck >= 0 || !session || !session->appClock())
                return;
            clock = session->appClock()->worker();
            QMetaObject::invokeMethod(
                clock, &TovraAppClockWorker::stoptimer, Qt::BlockingQueuedConnection);
            clockAtCheck = clock->currentTime();
            for (const RoomCase &room : kRooms) {
                if (TovraCore::TovraConvo *convo
                    = TovraCore::TovraConvo::findConvo(QString::fromLatin1(room.id))) {
                    convo->lastRecoverTimestamp = clockAtCheck - room.behind;
                    ++seen;
                }
            }
        });
    connect(messages, &TovraMessageService::signalState, main, &tovraMain::slotMessageServiceState);
    World::clearLog();
    const bool signedIn = signIn();
    disconnect(before);
    if (clock)
        QMetaObject::invokeMethod(
            clock, &TovraAppClockWorker::starttimer, Qt::BlockingQueuedConnection);
    QVERIFY2(signedIn, qPrintable(m_world.explain()));
    // Loaded again from the local data.
    QCOMPARE(seen, int(std::size(kRooms)));
    for (const RoomCase &room : kRooms) {
        QCOMPARE(
            TovraCore::TovraConvo::findConvo(QString::fromLatin1(room.id)) != nullptr, room.kept);
        const QString line = QStringLiteral("UNRECOVERED ROOM : (")
            + QString::fromLatin1(room.title) + QStringLiteral("),\t Last Recover Date: ")
            + QDateTime::fromSecsSinceEpoch(clockAtCheck - room.behind).toString(Qt::ISODate)
            + QStringLiteral(", Unsynced Time: ") + tovraMain::formatDuration(room.behind);
        QCOMPARE(World::logged(line), 1);
        QCOMPARE(World::logged(line + QStringLiteral(" (EXPIRED)")), room.kept ? 0 : 1);
    }
    // Not a first sign-in: no room recovery was asked for.
    QCOMPARE(World::logged(QStringLiteral("RECOVER ROOMS")), 0);
    // The expired ones are gone from the local data as well.
    QCOMPARE(storedRoomsAndGroups(), 2);
}

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tst_TovraMainRoomRecovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TovraMainRoomRecovery.moc"
