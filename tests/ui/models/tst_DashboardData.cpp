// The dashboard's change detection, its meta-object, its link to the application controller's
// online flag, and its device probes, which wait for the first read. What the probes find depends
// on the machine.

#include "core/api/TovraSession.h"
#include "ui/models/DashboardData.h"

#include <QAudioDeviceInfo>
#include <QCameraInfo>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QtTest>

namespace {

// Stands in for the application controller: all the dashboard knows of it is this signal.
class OnlineReporter : public QObject
{
    Q_OBJECT
signals:
    // The dashboard finds this signal on the parent given to its constructor;
    // parentWithoutOnlineFlag covers a parent that lacks it.
    void signalOnlineFlag(bool online);
};

} // namespace

// Each test that needs a dashboard builds its own, so property values do not carry over. Loaded
// plugins do, as they belong to the process: the two tests ahead of devicesProbedOnFirstRead
// therefore leave cameraExists and microphoneExists unread, and a new test that reads them has to
// be declared after it.
class tst_DashboardData : public QObject
{
    Q_OBJECT
private slots:
    void metaObjectOrder();
    void initialValues();
    void devicesProbedOnFirstRead();
    void writersEmitOnlyOnChange_data();
    void writersEmitOnlyOnChange();
    void nativeWritersOfReadOnlyProperties();
    void callStateChangesTogether_data();
    void callStateChangesTogether();
    void ssoErrorAlwaysAnnounced();
    void onlineFlagFollowsTheParent();
    void parentWithoutOnlineFlag();
    void appIdNeedsASession();
};

// Pins the position of each property and method as well as its name, so inserting or moving a
// declaration in DashboardData fails here until the tables follow.
void tst_DashboardData::metaObjectOrder()
{
    const char *properties[] = { "isServerConnected", "myUserId", "online", "loginAnimation",
        "legacyUserMigrating", "loginCompleted", "brandedProdName", "myFirstName", "myLastName",
        "myDisplayName", "version", "profilePic", "joinedNetworkName", "joinedNetworkAdmin",
        "joinedNetworkImage", "microphoneExists", "cameraExists", "loginProgress", "inCall",
        "callID", "callActive", "showDebugToolTips", "ssoError" };
    // The read-only ones; the screens cannot write them.
    const QList<QByteArray> readOnly { "myUserId", "online", "microphoneExists", "cameraExists",
        "inCall", "callID", "callActive" };
    const QMetaObject &meta = DashboardData::staticMetaObject;
    // Subtracting the offset leaves out what QObject itself declares. The count is checked first
    // because the loop below uses the same 23 as its bound.
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 23);
    for (int i = 0; i < 23; ++i) {
        const QMetaProperty p = meta.property(meta.propertyOffset() + i);
        QCOMPARE(p.name(), properties[i]);
        // Seven of the 23 names are read-only, so the other 16 must have a writer.
        QCOMPARE(p.isWritable(), !readOnly.contains(p.name()));
        QVERIFY(p.hasNotifySignal());
    }
    // These three notify signals are not named after their property, so the names are checked one
    // by one. callID shares its signal with inCall, which is why setCall can report both with one
    // emission.
    QCOMPARE(meta.property(meta.indexOfProperty("online")).notifySignal().name(),
        QByteArray("sigOnlineChanged"));
    QCOMPARE(meta.property(meta.indexOfProperty("callID")).notifySignal().name(),
        QByteArray("inCallChanged"));
    QCOMPARE(meta.property(meta.indexOfProperty("legacyUserMigrating")).notifySignal().name(),
        QByteArray("loginLegacyMigrationChanged"));

    // Signatures are in Qt's normalized form, without spaces or parameter names. moc puts signals
    // first, then slots, then invokable methods, whatever their order in the class.
    const char *methods[] = { "isServerConnectedChanged()", "myUserIdChanged()",
        "sigOnlineChanged()", "loginCompletedChanged()", "brandedProdNameChanged()",
        "myFirstNameChanged()", "myLastNameChanged()", "myDisplayNameChanged()",
        "profilePicChanged()", "joinedNetworkNameChanged()", "joinedNetworkAdminChanged()",
        "joinedNetworkImageChanged()", "loginAnimationChanged()", "loginLegacyMigrationChanged()",
        "microphoneExistsChanged()", "cameraExistsChanged()", "versionChanged()",
        "loginProgressChanged()", "inCallChanged()", "callActiveChanged()",
        "showDebugToolTipsChanged()", "deviceAdded(QString,QString,QString,QString)",
        "deviceSuspended(QString,QString,bool)", "connectionAdded(QString,bool,bool)",
        "connectionDeleted(QString,bool)", "connectionVerified(QString,bool)", "ssoErrorChanged()",
        "networkJoined(QString,bool)", "deviceListFetched(bool,QString)", "slotOnlineFlag(bool)",
        "slotIsServerConnected(bool)", "getAppID()" };
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 32);
    for (int i = 0; i < 32; ++i) {
        const QMetaMethod m = meta.method(meta.methodOffset() + i);
        QCOMPARE(m.methodSignature(), QByteArray(methods[i]));
        // Indexes 0 to 28 are signals, 29 and 30 are slots, and 31, getAppID(), is an invokable
        // method. A new signal moves both borders by one.
        const QMetaMethod::MethodType kind = i < 29 ? QMetaMethod::Signal
            : i < 31                                ? QMetaMethod::Slot
                                                    : QMetaMethod::Method;
        QCOMPARE(m.methodType(), kind);
    }
}

// Covers the starting values that the change tests build on. The two device properties are left
// out on purpose, since reading one would probe the machine too early.
void tst_DashboardData::initialValues()
{
    OnlineReporter controller;
    // Owned by the controller, which deletes it at the end of the scope.
    auto *data = new DashboardData(&controller);
    QCOMPARE(data->parent(), &controller);
    // A new dashboard counts as connected and has a progress of -1, which keeps 0 free as a real
    // progress value.
    QVERIFY(data->isServerConnected());
    QCOMPARE(data->loginProgress(), -1);
    QVERIFY(!data->online());
    QVERIFY(!data->loginAnimation());
    QVERIFY(!data->legacyUserMigrating());
    QVERIFY(!data->loginCompleted());
    QVERIFY(!data->inCall());
    QVERIFY(!data->showDebugToolTips());
    for (const QString &text : { data->myUserId(), data->brandedProdName(), data->myFirstName(),
             data->myLastName(), data->myDisplayName(), data->version(), data->profilePic(),
             data->joinedNetworkName(), data->joinedNetworkAdmin(), data->joinedNetworkImage(),
             data->callID(), data->ssoError() })
        QVERIFY(text.isEmpty());
}

// Must run before anything else in this process probes: it watches the back ends being loaded.
void tst_DashboardData::devicesProbedOnFirstRead()
{
    const QString plugins = QLibraryInfo::location(QLibraryInfo::PluginsPath);
    // The closing slash ends the folder name, so a sibling folder whose name merely starts the
    // same way does not match.
    const QStringList backEnds { plugins + QStringLiteral("/mediaservice/"),
        plugins + QStringLiteral("/audio/") };
    // Linux lists the files mapped into a process in /proc/self/maps, so a loaded plugin shows up
    // there by its path. If the list cannot be read, the marker text makes the comparison with an
    // empty list fail instead of letting it pass unnoticed.
    const auto loadedBackEnds = [&backEnds] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        QStringList loaded;
        if (!maps.open(QIODevice::ReadOnly))
            return QStringList { QStringLiteral("<maps unreadable>") };
        const QString mapped = QString::fromLocal8Bit(maps.readAll());
        for (const QString &folder : backEnds) {
            if (mapped.contains(folder))
                loaded << folder;
        }
        return loaded;
    };

    OnlineReporter controller;
    // Declared after its parent, as in the other tests: locals are destroyed in reverse order, so
    // the dashboard leaves the parent's child list first. The other way round, the parent would
    // delete an object that lives on the stack.
    DashboardData data(&controller);
    QSignalSpy camera(&data, &DashboardData::cameraExistsChanged);
    QSignalSpy microphone(&data, &DashboardData::microphoneExistsChanged);
    // Neither constructing the dashboard nor connecting to its signals may load a back end.
    QCOMPARE(loadedBackEnds(), QStringList());

    // Read as a screen reads it: the one read probes both.
    const bool cameraFound = data.property("cameraExists").toBool();
    // A machine without plugin files has nothing to load, so the check for loaded back ends is
    // made only if one of the folders holds a file. A folder that does not exist gives an empty
    // list.
    bool installed = false;
    for (const QString &folder : backEnds)
        installed = installed || !QDir(folder).entryList(QDir::Files).isEmpty();
    if (installed)
        QVERIFY(!loadedBackEnds().isEmpty());
    const bool microphoneFound = data.microphoneExists();
    // Qt is asked directly because the right answer differs between machines. This has to come
    // after the checks on loading, since the query can load the plugins itself.
    QCOMPARE(cameraFound, !QCameraInfo::availableCameras().isEmpty());
    QCOMPARE(microphoneFound, !QAudioDeviceInfo::availableDevices(QAudio::AudioInput).isEmpty());
    QCOMPARE(data.cameraExists(), cameraFound);
    // The first read fills in both values without a change signal; a screen gets them as the
    // result of its read.
    QCOMPARE(camera.count(), 0);
    QCOMPARE(microphone.count(), 0);
}

// Every writable property but the single-sign-on error, written as the screens write them.
void tst_DashboardData::writersEmitOnlyOnChange_data()
{
    // The 15 rows are the 16 writable properties less ssoError, which signals even when the value
    // stays the same. Each value must differ from the initial one, or the expected emission would
    // not come: isServerConnected starts true, so its row writes false, and loginProgress starts
    // at -1, so its row writes 0.
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("isServerConnected") << QByteArray("isServerConnected") << QVariant(false);
    QTest::newRow("loginAnimation") << QByteArray("loginAnimation") << QVariant(true);
    QTest::newRow("legacyUserMigrating") << QByteArray("legacyUserMigrating") << QVariant(true);
    QTest::newRow("loginCompleted") << QByteArray("loginCompleted") << QVariant(true);
    QTest::newRow("loginProgress") << QByteArray("loginProgress") << QVariant(0);
    QTest::newRow("showDebugToolTips") << QByteArray("showDebugToolTips") << QVariant(true);
    for (const char *text :
        { "brandedProdName", "myFirstName", "myLastName", "myDisplayName", "version", "profilePic",
            "joinedNetworkName", "joinedNetworkAdmin", "joinedNetworkImage" })
        QTest::newRow(text) << QByteArray(text) << QVariant(QStringLiteral("Zoë"));
}

void tst_DashboardData::writersEmitOnlyOnChange()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    OnlineReporter controller;
    DashboardData data(&controller);
    // Looked up by name, so one test body serves all rows and the write goes through the
    // meta-object instead of a direct call to the setter.
    const QMetaProperty p
        = data.metaObject()->property(data.metaObject()->indexOfProperty(property));
    const QVariant initial = p.read(&data);
    // Taking the signal from the property also proves that the notify signal it declares is the
    // one its writer emits.
    QSignalSpy spy(&data, p.notifySignal());
    QVERIFY(p.write(&data, initial)); // the value it has: nothing
    QCOMPARE(spy.count(), 0);
    QVERIFY(p.write(&data, value));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(p.read(&data), value);
    QVERIFY(p.write(&data, value));
    QCOMPARE(spy.count(), 1);
    // Going back to the initial value is a change too, so the count runs 0, 1, 1, 2 over the four
    // writes.
    QVERIFY(p.write(&data, initial));
    QCOMPARE(spy.count(), 2);
}

// The meta-object offers no writer for myUserId, so C++ callers use the setter. For the connection
// flag the slot is tested here, as the property writer has its own row above.
void tst_DashboardData::nativeWritersOfReadOnlyProperties()
{
    OnlineReporter controller;
    DashboardData data(&controller);
    QSignalSpy userId(&data, &DashboardData::myUserIdChanged);
    QSignalSpy connected(&data, &DashboardData::isServerConnectedChanged);
    data.setMyUserId(QStringLiteral("alice"));
    data.setMyUserId(QStringLiteral("alice"));
    data.setMyUserId(QString()); // sign-out
    // Setting "alice" and clearing it count; the repeated "alice" does not.
    QCOMPARE(userId.count(), 2);
    data.slotIsServerConnected(true); // as it starts: no change
    data.slotIsServerConnected(false);
    data.slotIsServerConnected(false);
    QCOMPARE(connected.count(), 1);
    QVERIFY(!data.isServerConnected());
}

void tst_DashboardData::callStateChangesTogether_data()
{
    // Each row starts from a running "call-1" and gives the next state with the number of signals
    // expected. "ended" changes both the flag and the id and still expects one signal. "flag only"
    // keeps the id although the call is over, so setCall has to store the pair as given.
    QTest::addColumn<bool>("inCall");
    QTest::addColumn<QString>("callID");
    QTest::addColumn<int>("emissions");
    QTest::newRow("same") << true << QStringLiteral("call-1") << 0;
    QTest::newRow("other call") << true << QStringLiteral("call-2") << 1;
    QTest::newRow("ended") << false << QString() << 1;
    QTest::newRow("flag only") << false << QStringLiteral("call-1") << 1;
}

void tst_DashboardData::callStateChangesTogether()
{
    QFETCH(bool, inCall);
    QFETCH(QString, callID);
    QFETCH(int, emissions);
    OnlineReporter controller;
    DashboardData data(&controller);
    data.setCall(true, QStringLiteral("call-1"));
    // Created after the first setCall, so that the starting state is not counted.
    QSignalSpy spy(&data, &DashboardData::inCallChanged);
    data.setCall(inCall, callID);
    QCOMPARE(spy.count(), emissions);
    QCOMPARE(data.inCall(), inCall);
    QCOMPARE(data.callID(), callID);
}

// No comparison with the old value here: the empty text a new dashboard already holds counts, and
// so does the second "denied", which makes three. A sign-in that fails twice for the same reason
// is thus reported twice.
void tst_DashboardData::ssoErrorAlwaysAnnounced()
{
    OnlineReporter controller;
    DashboardData data(&controller);
    QSignalSpy spy(&data, &DashboardData::ssoErrorChanged);
    data.setSsoError(QString());
    data.setSsoError(QStringLiteral("denied"));
    data.setSsoError(QStringLiteral("denied"));
    QCOMPARE(spy.count(), 3);
    QCOMPARE(data.ssoError(), QStringLiteral("denied"));
}

void tst_DashboardData::onlineFlagFollowsTheParent()
{
    OnlineReporter controller;
    DashboardData data(&controller);
    QSignalSpy spy(&data, &DashboardData::sigOnlineChanged);
    // The dashboard is not called directly; the signal arrives through the connection made in its
    // constructor.
    emit controller.signalOnlineFlag(false);
    emit controller.signalOnlineFlag(false); // announced again: each reply counts
    QCOMPARE(spy.count(), 2);
    QVERIFY(!data.online());
    emit controller.signalOnlineFlag(true);
    QCOMPARE(spy.count(), 3);
    QVERIFY(data.online());
    // A direct call behaves like the signal and also announces an unchanged value.
    data.slotOnlineFlag(true);
    QCOMPARE(spy.count(), 4);
}

void tst_DashboardData::parentWithoutOnlineFlag()
{
    // This parent has no signalOnlineFlag and the orphan below has no parent at all. Both must
    // still construct, and the slot must work when called directly.
    QObject plain;
    DashboardData child(&plain);
    DashboardData orphan(nullptr);
    QSignalSpy spy(&child, &DashboardData::sigOnlineChanged);
    child.slotOnlineFlag(true);
    QCOMPARE(spy.count(), 1);
    QVERIFY(child.online());
    QVERIFY(!orphan.online());
}

void tst_DashboardData::appIdNeedsASession()
{
    // A precondition rather than a result: a session left active in this process would make the
    // check below meaningless.
    QVERIFY(!TovraCore::TovraSession::activeSession());
    OnlineReporter controller;
    DashboardData data(&controller);
    QCOMPARE(data.getAppID(), QString());
}

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(tst_DashboardData)
#include "tst_DashboardData.moc"
