/*
 * Checks the order in which the runtime builds and destroys its components, what its forwarding
 * functions return and which switches it obeys. On the parent side runScenario prepares settings,
 * starts a child and splits its output, and section and value pick lines by title. On the child
 * side runChild installs a recording factory and takes the runtime through init, thread start,
 * forwarders and shutdown. The doubles append to one shared log that is printed and emptied
 * between phases, so line order is call order and each line belongs to a phase.
 */
#include "core/runtime/TovraAppClock.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/runtime/TovraRunTimeThread.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeGlobals.h"
#include "core/runtime/TovraRuntimeSwitches.h"

#include <QtTest>

#include <cstdio>
#include <functional>

// The runtime is one object per process, so every scenario runs in a child process of this test
// (this executable started with "--child <scenario> <data root> <settings dir>") that prints what
// happened, one fact per line; the test cases compare those lines.
//
// The services and managers of later libraries are stood in for by recording doubles of the same
// names; the runtime reaches them only through its factory's interfaces.

namespace {
// Has no lock, so notes must come from the child's main thread. runChild empties it after each
// phase; a forgotten clear would show old notes under the next title.
QStringList s_log;
void note(const QString &line)
{
    s_log << line;
}
// Uses existing(), which gives null when there is no runtime instead of building one, so asking
// from a double cannot create it.
TovraCore::TovraRuntime *rt()
{
    return TovraCore::TovraRuntime::existing();
}
} // namespace

// Logs creation and destruction; at destruction also whether the runtime still published the
// component, whether the started flag was still set (both are cleared first) and whether the
// runtime thread still ran.
class Recorded
{
public:
    // Takes a callback instead of a value because the answer is needed later, in the destructor,
    // when the runtime may already have cleared its pointer.
    Recorded(const QString &name, std::function<bool()> published)
        : m_name(name)
        , m_published(std::move(published))
    {
        note("create " + name);
    }
    // The plain line, such as "destroy task", means the pointer and the started flag were cleared
    // beforehand. A pointer cleared too late gives "destroy task (still published)", which fails
    // the exact comparison in shutdownOrder.
    virtual ~Recorded()
    {
        QString line = "destroy " + m_name;
        if (m_published())
            line += " (still published)";
        if (runtimeStarted())
            line += " (still started)";
        // rt() is tested for null first because the call-control double is destroyed after
        // runtimeShutdown has returned.
        if (rt() && rt()->runTimeThread())
            line += " (runtime thread)";
        note(line);
    }

private:
    QString m_name;
    std::function<bool()> m_published;
};

// The service doubles differ in their log name and in the getter they ask. The lambda turns the
// returned pointer into a bool, so null reads as "no longer published".
class TovraSwitchboardService : public Recorded
{
public:
    TovraSwitchboardService()
        : Recorded("switchboard", [] { return rt()->switchboardService(); })
    { }
};
class TovraTaskService : public Recorded
{
public:
    TovraTaskService()
        : Recorded("task", [] { return rt()->taskService(); })
    { }
};
class TovraMessageService : public Recorded
{
public:
    TovraMessageService()
        : Recorded("message", [] { return rt()->messageService(); })
    { }
};
class TovraMockService : public Recorded
{
public:
    // Name and port become part of the logged name, as in "create mock MockServer 22222", so a
    // wrong argument shows up as a different line.
    TovraMockService(const QString &name, int port)
        : Recorded(QString("mock %1 %2").arg(name).arg(port), [] { return rt()->mockService(); })
    { }
};
class TovraShredderService : public Recorded
{
public:
    // The value is logged with the name; the tests expect the runtime to pass 6, giving "create
    // shredder 6".
    explicit TovraShredderService(int value)
        : Recorded(QString("shredder %1").arg(value), [] { return rt()->shredderService(); })
    { }
};
class TovraFriendFinderService : public Recorded
{
public:
    TovraFriendFinderService()
        : Recorded("friendfinder", [] { return rt()->friendFinderService(); })
    { }
};
class TovraFileTransferService : public Recorded
{
public:
    TovraFileTransferService()
        : Recorded("filetransfer", [] { return rt()->fileTransferService(); })
    { }
};
class TovraDirSearchService : public Recorded
{
public:
    TovraDirSearchService()
        : Recorded("dirsearch", [] { return rt()->dirSearchService(); })
    { }
};
class TovraDatabaseService : public Recorded
{
public:
    TovraDatabaseService()
        : Recorded("database", [] { return rt()->databaseService(); })
    { }
};
class EnvironmentMgr : public Recorded
{
public:
    EnvironmentMgr()
        : Recorded("environment", [] { return rt()->environmentMgr(); })
    { }
};
// These argument types can stay empty because the doubles take them by pointer or reference and do
// not look inside.
class TovraRequestContext
{
};
class TovraJobContext
{
};
class TovraUserValidateUpdate
{
};
// Derives from QObject because sendCallControlMessage returns a QPointer to it, and QPointer works
// only with QObject types.
class TovraSendContext : public QObject
{
};
namespace TovraCore {
class TovraSecureRoomMgr : public Recorded
{
public:
    TovraSecureRoomMgr()
        : Recorded("room", [] { return rt()->secureRoomMgr(); })
    { }
};
class TovraOneToOneMgr : public Recorded
{
public:
    TovraOneToOneMgr()
        : Recorded("onetoone", [] { return rt()->oneToOneMgr(); })
    { }
};
class TovraKeyVerificationMgr : public Recorded
{
public:
    TovraKeyVerificationMgr()
        : Recorded("keyverification", [] { return rt()->keyVerificationMgr(); })
    { }
};
// Deleted through deleteLater, like the real call-control manager.
class TovraAudioVideoControlMgr : public QObject, public Recorded
{
public:
    // Unlike the other doubles, this one tests rt() for null: it is destroyed by a deferred delete
    // after shutdown, when the runtime object need not exist any more.
    TovraAudioVideoControlMgr()
        : Recorded("callcontrol", [] { return rt() && rt()->audioVideoControlMgr(); })
    { }
};
class TovraInbox
{
};
class TovraMessage
{
};
class TovraConvo
{
};
class FileInfo
{
};
} // namespace TovraCore

namespace {

// Every component, with operations that log their call and succeed.
class SwitchboardApi : public TovraSwitchboardApi
{
public:
    // The component is a member of its wrapper, so both are created and destroyed together, and
    // the address handed out is valid for as long as the wrapper lives.
    TovraSwitchboardService *switchboardService() override { return &m_object; }
    void startThreads() override { note("threads switchboard"); }
    void start(TovraMessageService *) override { note("start switchboard"); }
    bool login(const QString &a, const QString &b, const QString &c, const QString &d,
        const QString &e, bool f) override
    {
        // The first arg() call fills the first five places in one pass and the second fills the
        // last one. The bool prints as 1 or 0.
        note(QString("switchboard login %1 %2 %3 %4 %5 %6").arg(a, b, c, d, e).arg(f));
        return true;
    }
    // Succeeds without a note, so it appears among the "forward" results but not in the "forward
    // log". A note added here would also have to be added to the list in
    // forwardersForwardWhenComponentsExist.
    bool logout() override { return true; }
    bool reportDeviceSync(const QString &g, qint64 v, qint64 rd, const QString &l) override
    {
        // The test passes 5000000000 for v, which does not fit in 32 bits, so a narrowing on the
        // way here would change the line.
        note(QString("report %1 %2 %3 %4").arg(g).arg(v).arg(rd).arg(l));
        return true;
    }
    bool ready() override { return true; }

private:
    TovraSwitchboardService m_object;
};

class TaskApi : public TovraTaskApi
{
public:
    TovraTaskService *taskService() override { return &m_object; }
    void startThreads() override { note("threads task"); }
    void start() override { note("start task"); }
    bool postRequest(TovraRequestContext *, bool del, int delay) override
    {
        // The call with true and 250 gives "post request 1 250", which shows that both values
        // arrive unchanged.
        note(QString("post request %1 %2").arg(del).arg(delay));
        return true;
    }
    bool postJob(TovraJobContext *, bool) override { return true; }
    bool login() override { return true; }
    bool signalLogout() override { return true; }
    bool resetNetwork() override { return true; }
    // Reached through runtimeSetTaskFlagA, while setConvoBackupHold answers to
    // runtimeSetTaskFlagB. The tests set the first to true and the second to false, so swapping
    // them would change the log.
    bool setContactBackupHold(bool f) override
    {
        note(QString("flagA %1").arg(f));
        return true;
    }
    bool setConvoBackupHold(bool f) override
    {
        note(QString("flagB %1").arg(f));
        return true;
    }

private:
    TovraTaskService m_object;
};

class MessageApi : public TovraMessageApi
{
public:
    TovraMessageService *messageService() override { return &m_object; }
    void startThreads() override { note("threads message"); }
    bool login() override { return true; }
    // The test calls the forwarder without an argument, so the 1 in "message logout 1" is supplied
    // on the runtime's side.
    bool logout(int reason) override
    {
        note(QString("message logout %1").arg(reason));
        return true;
    }
    bool resetNetwork() override { return true; }
    bool messageCheck(int) override { return true; }
    bool commitMessage(int, TovraCore::TovraInbox *, TovraUserValidateUpdate *) override
    {
        return true;
    }
    // Returns a count where the other calls return a success flag, so the forwarder's result is
    // the list size.
    int downloadMessages(const QList<TovraCore::TovraMessage *> &list) override
    {
        return list.size();
    }
    bool sendMessage(TovraSendContext *, bool) override { return true; }
    // Returns the same context it was given; callForwarders turns the non-null pointer into 1.
    QPointer<TovraSendContext> sendCallControlMessage(TovraSendContext *context,
        const std::function<void()> &, const std::function<void()> &) override
    {
        return QPointer<TovraSendContext>(context);
    }
    bool dispatchToSubscribers(TovraCore::TovraMessage *) override { return true; }

private:
    TovraMessageService m_object;
};

class MockApi : public TovraMockApi
{
public:
    MockApi(const QString &name, int port)
        : m_object(name, port)
    { }
    TovraMockService *mockService() override { return &m_object; }
    void startThreads() override { note("threads mock"); }

private:
    TovraMockService m_object;
};

class ShredderApi : public TovraShredderApi
{
public:
    explicit ShredderApi(int value)
        : m_object(value)
    { }
    TovraShredderService *shredderService() override { return &m_object; }
    void startThreads() override { note("threads shredder"); }
    bool start() override { return true; }
    bool interruptRun() override { return true; }

private:
    TovraShredderService m_object;
};

class FriendFinderApi : public TovraFriendFinderApi
{
public:
    TovraFriendFinderService *friendFinderService() override { return &m_object; }
    void startThreads() override { note("threads friendfinder"); }
    bool start() override { return true; }
    bool interruptRun() override { return true; }

private:
    TovraFriendFinderService m_object;
};

class FileTransferApi : public TovraFileTransferApi
{
public:
    TovraFileTransferService *fileTransferService() override { return &m_object; }
    void startThreads() override { note("threads filetransfer"); }
    bool login(const QString &, const QString &, const QString &, const QString &) override
    {
        return true;
    }
    bool logout() override { return true; }
    bool scheduleUpload(
        TovraCore::TovraConvo *, const QString &, const TovraCore::FileInfo &) override
    {
        return true;
    }
    bool scheduleDownload(const QString &, const QByteArray &, const QString &, bool, bool) override
    {
        return true;
    }
    bool command(int, const QString &) override { return true; }

private:
    TovraFileTransferService m_object;
};

class DirSearchApi : public TovraDirSearchApi
{
public:
    TovraDirSearchService *dirSearchService() override { return &m_object; }
    void startThreads() override { note("threads dirsearch"); }

private:
    TovraDirSearchService m_object;
};

class DatabaseApi : public TovraDatabaseApi
{
public:
    TovraDatabaseService *databaseService() override { return &m_object; }
    void startThreads() override { note("threads database"); }
    bool markReadMessages(TovraCore::TovraConvo *, bool) override { return true; }
    // The result decides what the clock's worker reports as expiryConnected: 1 with this double, 0
    // in the "empty" scenario, which has no database component.
    bool connectClock(TovraAppClockWorker *) override
    {
        note("connect clock");
        return true;
    }

private:
    TovraDatabaseService m_object;
};

class SecureRoomApi : public TovraSecureRoomApi
{
public:
    TovraCore::TovraSecureRoomMgr *secureRoomMgr() override { return &m_object; }
    // Noted so that the init log shows each manager being subscribed straight after its creation
    // and before the next one is made.
    void subscribe(TovraMessageService *) override { note("subscribe room"); }
    void start() override { note("start room"); }
    // Logged as "room suspend", the text that the forward log expects between "flagB 0" and
    // "message logout 1".
    void deferRecoveryRequests() override { note("room suspend"); }

private:
    TovraCore::TovraSecureRoomMgr m_object;
};

class OneToOneApi : public TovraOneToOneApi
{
public:
    TovraCore::TovraOneToOneMgr *oneToOneMgr() override { return &m_object; }
    void subscribe(TovraMessageService *) override { note("subscribe onetoone"); }

private:
    TovraCore::TovraOneToOneMgr m_object;
};

class KeyVerificationApi : public TovraKeyVerificationApi
{
public:
    TovraCore::TovraKeyVerificationMgr *keyVerificationMgr() override { return &m_object; }
    void subscribe(TovraMessageService *) override { note("subscribe keyverification"); }

private:
    TovraCore::TovraKeyVerificationMgr m_object;
};

// Hands its manager to deleteLater, like the real call-control manager's.
class AudioVideoControlApi : public TovraAudioVideoControlApi
{
public:
    // deleteLater only posts an event, so the manager outlives its wrapper. Its destroy line
    // therefore appears under "event loop" and not under "shutdown".
    ~AudioVideoControlApi() override { m_object->deleteLater(); }
    TovraCore::TovraAudioVideoControlMgr *audioVideoControlMgr() override { return m_object; }
    void subscribe(TovraMessageService *) override { note("subscribe callcontrol"); }

private:
    // Has to be a heap object because deleteLater ends in a delete. Nothing else may delete it.
    TovraCore::TovraAudioVideoControlMgr *m_object = new TovraCore::TovraAudioVideoControlMgr;
};

class EnvironmentApi : public TovraEnvironmentApi
{
public:
    EnvironmentMgr *environmentMgr() override { return &m_object; }

private:
    EnvironmentMgr m_object;
};

// Each create method returns a new object and keeps no pointer to it. The destroy lines logged
// during shutdown show that the runtime deletes what it gets.
class RecordingRuntimeHost : public TovraRuntimeHost
{
public:
    TovraSwitchboardApi *createSwitchboardService() override { return new SwitchboardApi; }
    TovraMessageApi *createMessageService() override { return new MessageApi; }
    TovraTaskApi *createTaskService() override { return new TaskApi; }
    TovraMockApi *createMockService(const QString &name, int port) override
    {
        return new MockApi(name, port);
    }
    TovraShredderApi *createShredderService(int value) override { return new ShredderApi(value); }
    TovraFriendFinderApi *createFriendFinderService() override { return new FriendFinderApi; }
    TovraFileTransferApi *createFileTransferService() override { return new FileTransferApi; }
    TovraDirSearchApi *createDirSearchService() override { return new DirSearchApi; }
    TovraDatabaseApi *createDatabaseService() override { return new DatabaseApi; }
    TovraSecureRoomApi *createSecureRoomMgr() override { return new SecureRoomApi; }
    TovraOneToOneApi *createOneToOneMgr() override { return new OneToOneApi; }
    TovraKeyVerificationApi *createKeyVerificationMgr() override { return new KeyVerificationApi; }
    TovraAudioVideoControlApi *createAudioVideoControlMgr() override
    {
        return new AudioVideoControlApi;
    }
    TovraEnvironmentApi *createEnvironmentMgr() override { return new EnvironmentApi; }
    void setProductType(int type) override { note(QString("product type %1").arg(type)); }
    void setUserOverride(const QString &id) override { note("user override " + id); }
    void renameDatabaseForUser(const QString &id) override { note("database for user " + id); }
    void resetSessionForTestMode() override { note("fresh test session"); }
    // Runs on the runtime thread. It must not call note as things stand, because s_log is not
    // locked.
    void releaseDownloadMessages(int, QObject *) override { }
    TovraSettingsSources *settingsSources() override { return nullptr; }
};

// The runtime layer is tested on its own here: its factory is this recording one, not the
// program's.
void registerAll()
{
    // Static because install receives its address and the runtime calls the factory long after
    // this function has returned.
    static RecordingRuntimeHost host;
    TovraRuntimeHost::install(&host);
}

// Every forwarder with valid arguments; "name result" per line.
QStringList callForwarders()
{
    // The arguments live in this frame, so a double may use them during the call but must not keep
    // a pointer to them afterwards.
    TovraRequestContext request;
    TovraJobContext job;
    TovraCore::TovraInbox inbox;
    TovraCore::TovraMessage message;
    TovraCore::TovraConvo convo;
    TovraCore::FileInfo info;
    TovraSendContext send;
    // The same message twice still counts as 2, which tells this result apart from a plain success
    // of 1.
    QList<TovraCore::TovraMessage *> two { &message, &message };
    // Wrapping each call as int() lets flags and counts share one table: false is 0, true is 1,
    // and a download gives its count. The tests expect 30 entries, so adding a forwarder means
    // changing that number in two places.
    const QVector<QPair<QString, std::function<int()>>> calls = {
        { "runtimePostRequest", [&] { return int(runtimePostRequest(&request, true, 250)); } },
        { "runtimePostJob", [&] { return int(runtimePostJob(&job, false)); } },
        { "runtimeTaskServiceLogin", [] { return int(runtimeTaskServiceLogin()); } },
        { "runtimeTaskServiceSignalLogout", [] { return int(runtimeTaskServiceSignalLogout()); } },
        { "runtimeTaskServiceLogout", [] { return int(runtimeTaskServiceLogout()); } },
        { "runtimeSetTaskFlagA", [] { return int(runtimeSetTaskFlagA(true)); } },
        { "runtimeSetTaskFlagB", [] { return int(runtimeSetTaskFlagB(false)); } },
        { "runtimeMessageServiceLogin", [] { return int(runtimeMessageServiceLogin()); } },
        { "runtimeMessageServiceLogout", [] { return int(runtimeMessageServiceLogout()); } },
        { "runtimeResetNetwork", [] { return int(runtimeResetNetwork()); } },
        { "runtimeMessageCheck", [] { return int(runtimeMessageCheck(3)); } },
        { "runtimeCommitMessage", [&] { return int(runtimeCommitMessage(3, &inbox, nullptr)); } },
        { "runtimeDownloadMessages", [&] { return runtimeDownloadMessages(two); } },
        { "runtimeSendMessage", [&] { return int(runtimeSendMessage(&send, true)); } },
        { "runtimeSendCallControlMessage",
            [&] { return int(!runtimeSendCallControlMessage(&send, {}, {}).isNull()); } },
        { "runtimeDispatchToSubscribers",
            [&] { return int(runtimeDispatchToSubscribers(&message)); } },
        { "runtimeSwitchboardLogin",
            [] {
                return int(runtimeSwitchboardLogin("wss://sb", "uh", "ah", "tok", "net", true));
            } },
        { "runtimeSwitchboardLogout", [] { return int(runtimeSwitchboardLogout()); } },
        { "runtimeReportDeviceSync",
            [] { return int(runtimeReportDeviceSync("G1", 5000000000LL, 7, "rd")); } },
        { "runtimeSwitchboardReady", [] { return int(runtimeSwitchboardReady()); } },
        { "runtimeMarkReadMessages", [&] { return int(runtimeMarkReadMessages(&convo, true)); } },
        { "runtimeFileTransferLogin",
            [] { return int(runtimeFileTransferLogin("b", "k", "s", "u")); } },
        { "runtimeFileTransferLogout", [] { return int(runtimeFileTransferLogout()); } },
        { "runtimeScheduleUpload", [&] { return int(runtimeScheduleUpload(&convo, "n", info)); } },
        { "runtimeScheduleDownload",
            [] { return int(runtimeScheduleDownload("g", "k", "n", true, false)); } },
        { "runtimeFileCommand", [] { return int(runtimeFileCommand(4, "g")); } },
        { "runtimeStartFriendFinder", [] { return int(runtimeStartFriendFinder()); } },
        { "runtimeFriendFinderWake", [] { return int(runtimeFriendFinderWake()); } },
        { "runtimeStartShredder", [] { return int(runtimeStartShredder()); } },
        { "runtimeShredderWake", [] { return int(runtimeShredderWake()); } },
    };
    QStringList results;
    for (const auto &call : calls)
        results << QString("%1 %2").arg(call.first).arg(call.second());
    return results;
}

// Lists only the components whose getter returns non-null, in a fixed order, so the result can be
// compared as a whole. The shredder, friend finder and mock are not asked for here.
QStringList getters()
{
    QStringList present;
    if (runtimeSwitchboardService())
        present << "switchboard";
    if (runtimeMessageService())
        present << "message";
    if (runtimeTaskService())
        present << "task";
    if (runtimeFileTransferService())
        present << "filetransfer";
    if (runtimeDirSearchService())
        present << "dirsearch";
    if (runtimeDatabaseService())
        present << "database";
    if (runtimeSecureRoomMgr())
        present << "room";
    if (runtimeOneToOneMgr())
        present << "onetoone";
    if (runtimeKeyVerificationMgr())
        present << "keyverification";
    if (runtimeAudioVideoControlMgr())
        present << "callcontrol";
    if (runtimeEnvironmentMgr())
        present << "environment";
    return present;
}

// qPrintable encodes in the local 8-bit encoding, and runScenario decodes with the same one. The
// two have to stay matched.
void print(const QString &line)
{
    std::fputs(qPrintable(line + "\n"), stdout);
}

// An empty list prints nothing, so the parent sees an empty phase and a phase that was not printed
// in the same way, as an empty section.
void printSection(const QString &title, const QStringList &lines)
{
    for (const QString &line : lines)
        print(title + ": " + line);
}

// Waits until the runtime thread released a type-4 event's object (deleteLater on this thread).
bool runtimeThreadConsumes()
{
    // The object belongs to this thread, so a deleteLater from the runtime thread is carried out
    // here, and the QPointer turns null when that happens.
    QPointer<QObject> context = new QObject;
    TovraEvent event;
    event.type = TovraEvent::DownloadContext;
    event.count = 1;
    event.object = context.data();
    if (!runtimeQueueEvent(event, false))
        return false;
    QElapsedTimer guard;
    guard.start();
    // The limit of 10 seconds ends the wait if no thread takes the event; the object is then still
    // alive and the result is false.
    while (context && guard.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // The child never enters exec(), and processEvents alone leaves deferred deletes pending
        // in that case, so they are sent by type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return context.isNull();
}

// Plays one scenario and prints its phases in order: before init, init, switches and state, clock,
// service threads, forwarders, shutdown, and the state afterwards. The titles are the interface to
// the test cases, which find their lines by them, so a renamed title has to be changed on both
// sides.
int runChild(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    app.setApplicationName("TovraRuntimeTest");
    // Position 1 is "--child", so the scenario is at 2, the data root at 3 and the settings folder
    // at 4. value() gives an empty string for a missing argument instead of failing.
    const QString scenario = app.arguments().value(2);
    const QString dataRoot = app.arguments().value(3);
    // Has to come before runtimeInit so that settings are read from the temporary folder the
    // parent filled and not from the user's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, app.arguments().value(4));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, app.arguments().value(4));

    // The "empty" scenario installs no factory, which leaves the runtime without a single
    // component.
    const bool full = scenario != "empty";
    if (full)
        registerAll();
    // "mode1", "gui", "host" and "twice" all fall through to mode 1; "empty" shares mode 0 with
    // "mode0".
    const int mode = scenario == "mode0" ? 0
        : scenario == "mode2"            ? 2
        : scenario == "empty"            ? 0
                                         : 1;
    // Only the "host" scenario runs as a non-GUI host.
    const bool gui = scenario != "host";
    // The host's own switches follow the scenario's name; Qt's own arguments are already removed.
    QVector<QByteArray> hostArgs { "prog" };
    // Both scenarios get the same switches, so a difference in the outcome comes from the gui
    // flag. Keep "-cdump" last: nonGuiHostReadsSwitches expects it to have no effect in that
    // position.
    if (scenario == "host" || scenario == "gui")
        hostArgs << "-nocrypt"
                 << "-noexclusive"
                 << "-user=bob"
                 << "-cdump";
    // Holds pointers into the buffers of hostArgs, so that list must not change or go away while
    // runtimeInit can still read them.
    QVector<char *> hostArgv;
    for (QByteArray &a : hostArgs)
        hostArgv << a.data();

    // The filter keeps results that do not start with 0: "runtimePostJob 0" is dropped and
    // "runtimePostJob 1" would stay. Before init nothing should be left.
    printSection("before", callForwarders().filter(QRegularExpression(" [^0]")));
    printSection("before getters", getters());
    print(QString("service threads before init: %1").arg(runtimeStartServiceThreads()));

    // The 3 comes back as "product type 3" in the log, and the empty directory base leaves the
    // bare "/directory/search" to be printed below.
    runtimeInit(hostArgv.size(), hostArgv.data(), 3, "Tovra, LLC", "TovraLumo",
        "https://srv.example.test/117/src", QString(), gui, 0, dataRoot, mode);
    printSection("init", s_log);
    s_log.clear();
    print(QString("started: %1").arg(runtimeStarted()));
    print(QString("runtime thread: %1").arg(rt()->runTimeThread() ? "yes" : "no"));
    // Skipped in mode 1, where no thread takes events and the check could only run into its time
    // limit.
    if (rt()->runTimeThread())
        print(QString("runtime thread consumes: %1").arg(runtimeThreadConsumes()));
    print("credential: " + QString::fromLatin1(serverCredential));
    print(QString("database encrypted: %1, exclusive: %2")
              .arg(databaseEncrypted)
              .arg(databaseExclusive));
    print(QString("profiling: %1").arg(profilingEnabled));
    print(QString("cdump: %1").arg(runtimeSwitches().cDump));
    print("login url: " + endpointUrl(TovraEndpoint::DoLogin));
    print("directory search: " + directorySearchUrl());
    print(QString("directories: %1")
              .arg(QDir(dataRoot + "/temp/attachments").exists()
                  && QDir(dataRoot + "/minidump").exists()));
    printSection("getters", getters());

    // Mode, gui flag and address all differ from the first call, so any of them being taken over
    // would show in the printed line.
    if (scenario == "twice") {
        runtimeInit(hostArgv.size(), hostArgv.data(), 0, "Other", "Other",
            "https://other.example.test/117/src", "https://dir", false, 5, QString(), 2);
        print(QString("after second init: mode %1, gui %2, url %3")
                  .arg(runtimeMode)
                  .arg(guiHost)
                  .arg(endpointUrl(TovraEndpoint::DoLogin)));
        printSection("second init", s_log);
        s_log.clear();
    }

    {
        // The inner block destroys the clock before the service threads are started.
        TovraAppClock clock(100, 1, 3600000);
        print(QString("clock expiry connected: %1").arg(clock.worker()->expiryConnected()));
    }
    // Drops the "connect clock" note, which would otherwise be printed as the first line of the
    // service threads.
    s_log.clear();

    // The sign-in's start of the services' threads, once and then again (a second sign-in).
    for (const char *round : { "service threads", "service threads again" }) {
        const bool started = runtimeStartServiceThreads();
        // The append returns s_log itself, so the notes of the start are printed first and the
        // result follows as the last line.
        printSection(QString::fromLatin1(round), s_log << QString("result %1").arg(started));
        s_log.clear();
    }

    // Has to run before the "forward log" line, because these calls are what fills s_log.
    printSection("forward", callForwarders());
    printSection("forward log", s_log);
    s_log.clear();

    // Components held by value in their wrappers log their destruction during this call; the
    // call-control manager is merely scheduled for it.
    runtimeShutdown();
    printSection("shutdown", s_log);
    s_log.clear();
    // Carries out the delete posted by AudioVideoControlApi, so that "destroy callcontrol" lands
    // in a section of its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    printSection("event loop", s_log);
    s_log.clear();
    print(QString("started after shutdown: %1").arg(runtimeStarted()));
    // Repeats the calls made before init: with the components gone they must fail again instead of
    // reaching a deleted object.
    printSection("after", callForwarders().filter(QRegularExpression(" [^0]")));
    printSection("after getters", getters());
    print(QString("service threads after shutdown: %1").arg(runtimeStartServiceThreads()));
    runtimeShutdown(); // a second shutdown does nothing
    printSection("second shutdown", s_log);
    std::fflush(stdout);
    return 0;
}

} // namespace

class tst_TovraRuntime : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void modesCreateComponentsInOrder_data();
    void modesCreateComponentsInOrder();
    void shutdownOrder_data();
    void shutdownOrder();
    void forwardersForwardWhenComponentsExist();
    void forwardersFalseWhileComponentsMissing();
    void guiHostIgnoresSwitches();
    void nonGuiHostReadsSwitches();
    void secondInitChangesNothing();
    void nothingConstructedBeforeInit();
    void signInStartsEveryServicesThreads_data();
    void signInStartsEveryServicesThreads();

private:
    QStringList runScenario(const QString &scenario, const QByteArray &guiCredential = {},
        const QByteArray &hostCredential = {});
    static QStringList section(const QStringList &lines, const QString &title);
    static QString value(const QStringList &lines, const QString &key);
};

void tst_TovraRuntime::initTestCase()
{
    QCoreApplication::setApplicationName("TovraRuntimeTest");
}

// Runs one scenario in a new process with its own temporary folders and returns the printed lines.
// Any failure, such as a timeout or a non-zero exit code, gives an empty list, which is why the
// callers check for that before comparing anything. An empty credential is not stored at all.
QStringList tst_TovraRuntime::runScenario(
    const QString &scenario, const QByteArray &guiCredential, const QByteArray &hostCredential)
{
    QTemporaryDir dataRoot;
    QTemporaryDir settingsDir;
    if (!dataRoot.isValid() || !settingsDir.isValid())
        return {};
    // Set in the parent as well, so that the store opened below writes into the folder the child
    // will read.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    {
        // The block matters: the QSettings destructor writes the values to disk, and that has to
        // happen before the child starts.
        QSettings store(
            QSettings::NativeFormat, QSettings::UserScope, "TovraRuntimeTest", "ServerCredential");
        if (!guiCredential.isEmpty())
            store.setValue(serverCredentialSettingsKey(true), guiCredential);
        if (!hostCredential.isEmpty())
            store.setValue(serverCredentialSettingsKey(false), hostCredential);
    }
    QProcess child;
    // Keeps warnings on standard error from mixing with the fact lines on standard output.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    // The "data" folder does not exist yet, so the child's runtime has to create the data root
    // too.
    child.start(QCoreApplication::applicationFilePath(),
        { "--child", scenario, dataRoot.path() + "/data", settingsDir.path() });
    if (!child.waitForFinished(60000) || child.exitCode() != 0) {
        qWarning() << "child failed" << child.exitCode() << child.readAllStandardError();
        return {};
    }
    return QString::fromLocal8Bit(child.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QStringList tst_TovraRuntime::section(const QStringList &lines, const QString &title)
{
    QStringList out;
    // The colon and space belong to the prefix, so "forward" does not also pick up the lines
    // titled "forward log".
    const QString prefix = title + ": ";
    for (const QString &line : lines) {
        if (line.startsWith(prefix))
            out << line.mid(prefix.size());
    }
    return out;
}

QString tst_TovraRuntime::value(const QStringList &lines, const QString &key)
{
    const QStringList values = section(lines, key);
    // "<missing>" tells a line that was not printed from one with no text after its title:
    // "credential: " gives an empty string.
    return values.isEmpty() ? QString("<missing>") : values.first();
}

// The order is part of the expectation, because the lists are compared as a whole and not as sets.
static const QStringList kServices
    = { "create switchboard", "create task", "create message", "create shredder 6",
          "create friendfinder", "create filetransfer", "create dirsearch", "create database" };
static const QStringList kManagers = { "create room", "subscribe room", "create onetoone",
    "subscribe onetoone", "create keyverification", "subscribe keyverification",
    "create callcontrol", "subscribe callcontrol" };
// "start room" needs the managers, so the row for mode 2 spells out its own list without it.
static const QStringList kStarts
    = { "create environment", "start room", "start task", "start switchboard" };

void tst_TovraRuntime::modesCreateComponentsInOrder_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QString>("thread");
    const QStringList product = { "product type 3" };
    // "+" binds tighter than "<<", so the joined lists form a single cell. In mode 0 the mock and
    // the fresh session come after the product type and before the other services.
    QTest::newRow("mode 0: mock, fresh session, managers, thread") << "mode0"
                                                                   << product
            + QStringList { "create mock MockServer 22222", "fresh test session" } + kServices
            + kManagers + kStarts << "yes";
    QTest::newRow("mode 1: managers, no thread")
        << "mode1" << product + kServices + kManagers + kStarts << "no";
    QTest::newRow("mode 2: thread, no managers") << "mode2"
                                                 << product + kServices
            + QStringList { "create environment", "start task", "start switchboard" }
                                                 << "yes";
}

void tst_TovraRuntime::modesCreateComponentsInOrder()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, created);
    QFETCH(QString, thread);
    const QStringList out = runScenario(scenario);
    QVERIFY(!out.isEmpty());
    QCOMPARE(section(out, "init"), created);
    QCOMPARE(value(out, "started"), QString("1"));
    QCOMPARE(value(out, "runtime thread"), thread);
    // The child prints this line only if it has a runtime thread; in mode 1 the value would be
    // "<missing>".
    if (thread == "yes")
        QCOMPARE(value(out, "runtime thread consumes"), QString("1"));
    QCOMPARE(value(out, "directories"), QString("1"));
    QCOMPARE(value(out, "login url"), QString("https://srv.example.test/117/src/doLogin.php"));
    QCOMPARE(value(out, "directory search"), QString("/directory/search"));
    QCOMPARE(value(out, "clock expiry connected"), QString("1"));
}

void tst_TovraRuntime::shutdownOrder_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("destroyed");
    // Services go in the order in which they were created, not in reverse, and the mock follows
    // them although it was created first.
    const QStringList services = { "destroy switchboard", "destroy task", "destroy message",
        "destroy shredder 6", "destroy friendfinder", "destroy filetransfer", "destroy dirsearch",
        "destroy database" };
    // The call-control manager is absent here because it is destroyed later, by the deferred
    // delete.
    const QStringList managers = { "destroy room", "destroy onetoone", "destroy keyverification" };
    // Services and managers go while the runtime thread still runs; the environment after it.
    auto withThread = [](QStringList lines) {
        // The list arrives by value, so services stays unmarked for the mode 1 row, which has no
        // runtime thread.
        for (QString &line : lines)
            line += " (runtime thread)";
        return lines;
    };
    QTest::newRow("mode 0") << "mode0"
                            << withThread(services + QStringList { "destroy mock MockServer 22222" }
                                   + managers)
            + QStringList { "destroy environment" };
    QTest::newRow("mode 1") << "mode1"
                            << services + managers + QStringList { "destroy environment" };
    QTest::newRow("mode 2") << "mode2"
                            << withThread(services) + QStringList { "destroy environment" };
}

void tst_TovraRuntime::shutdownOrder()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, destroyed);
    const QStringList out = runScenario(scenario);
    QVERIFY(!out.isEmpty());
    // No "(still published)" / "(still started)": each pointer and the flag were cleared first.
    QCOMPARE(section(out, "shutdown"), destroyed);
    // Mode 2 creates no managers, so it leaves nothing for the event loop to delete.
    QCOMPARE(section(out, "event loop"),
        scenario == "mode2" ? QStringList() : QStringList { "destroy callcontrol" });
    QCOMPARE(value(out, "started after shutdown"), QString("0"));
    QCOMPARE(section(out, "after"), QStringList()); // every forwarder false
    QCOMPARE(section(out, "after getters"), QStringList());
    // The child calls runtimeShutdown twice, and the second call must not destroy anything again.
    QCOMPARE(section(out, "second shutdown"), QStringList());
}

void tst_TovraRuntime::forwardersForwardWhenComponentsExist()
{
    const QStringList out = runScenario("mode1");
    QVERIFY(!out.isEmpty());
    QCOMPARE(section(out, "before"), QStringList()); // before runtimeInit: all false
    QCOMPARE(section(out, "before getters"), QStringList());
    const QStringList results = section(out, "forward");
    QCOMPARE(results.size(), 30);
    for (const QString &r : results) {
        // The list holds two entries and this forwarder returns their count, so it cannot be held
        // to the " 1" ending of the others.
        if (r.startsWith("runtimeDownloadMessages"))
            QCOMPARE(r, QString("runtimeDownloadMessages 2"));
        else
            QVERIFY2(r.endsWith(" 1"), qPrintable(r));
    }
    // An exact comparison, so an extra, lost or reordered call fails as well as a changed
    // argument.
    QCOMPARE(section(out, "forward log"),
        (QStringList { "post request 1 250", "flagA 1", "flagB 0", "room suspend",
            "message logout 1", "switchboard login wss://sb uh ah tok net 1",
            "report G1 5000000000 7 rd" }));
    QCOMPARE(section(out, "getters"),
        (QStringList { "switchboard", "message", "task", "filetransfer", "dirsearch", "database",
            "room", "onetoone", "keyverification", "callcontrol", "environment" }));
}

void tst_TovraRuntime::forwardersFalseWhileComponentsMissing()
{
    // No later library registered anything: the runtime starts with its queue, directories and
    // endpoint table only, and every forwarder reports failure instead of reaching a missing
    // object.
    const QStringList out = runScenario("empty");
    QVERIFY(!out.isEmpty());
    // Without a factory there is nothing to create a component or write a note, yet the runtime
    // still counts as started.
    QCOMPARE(section(out, "init"), QStringList());
    QCOMPARE(value(out, "started"), QString("1"));
    QCOMPARE(section(out, "getters"), QStringList());
    const QStringList results = section(out, "forward");
    QCOMPARE(results.size(), 30);
    for (const QString &r : results)
        QVERIFY2(r.endsWith(" 0"), qPrintable(r));
    QCOMPARE(value(out, "clock expiry connected"), QString("0"));
    QCOMPARE(value(out, "runtime thread"), QString("yes")); // mode 0 without a message service
    QCOMPARE(value(out, "runtime thread consumes"), QString("1"));
    QCOMPARE(value(out, "directories"), QString("1"));
}

void tst_TovraRuntime::guiHostIgnoresSwitches()
{
    // Both credentials are stored, so the one that comes back shows which settings key the runtime
    // chose.
    const QStringList out = runScenario("gui", "guiuser:abcdefghijkl", "hostuser1:mnopqrstuvwx");
    QVERIFY(!out.isEmpty());
    QCOMPARE(value(out, "credential"), QString("guiuser:abcdefghijkl"));
    // value() cuts at the first title only, so the rest of the printed line, with the exclusive
    // flag, is compared too.
    QCOMPARE(value(out, "database encrypted"), QString("1, exclusive: 1")); // "-nocrypt" ignored
    QCOMPARE(value(out, "profiling"), QString("0"));
    QCOMPARE(value(out, "cdump"), QString("0"));
    QVERIFY(!section(out, "init").contains("user override bob"));
    QVERIFY(!section(out, "init").contains("database for user bob"));
}

void tst_TovraRuntime::nonGuiHostReadsSwitches()
{
    const QStringList out = runScenario("host", "guiuser:abcdefghijkl", "hostuser1:mnopqrstuvwx");
    QVERIFY(!out.isEmpty());
    // The same two credentials are stored as in the GUI case; with the gui flag off the host's
    // entry is read.
    QCOMPARE(value(out, "credential"), QString("hostuser1:mnopqrstuvwx"));
    QCOMPARE(value(out, "database encrypted"), QString("0, exclusive: 0"));
    QCOMPARE(value(out, "profiling"), QString("1"));
    QCOMPARE(value(out, "cdump"), QString("0")); // "-cdump" as the last argument has no effect
    const QStringList init = section(out, "init");
    QVERIFY(init.indexOf("user override bob") >= 0);
    // indexOf gives -1 for a missing line. As the first position is at least 0, these two
    // comparisons also prove that the later lines are present.
    QVERIFY(init.indexOf("database for user bob") > init.indexOf("user override bob"));
    QVERIFY(init.indexOf("database for user bob") < init.indexOf("create switchboard"));
}

void tst_TovraRuntime::secondInitChangesNothing()
{
    const QStringList out = runScenario("twice");
    QVERIFY(!out.isEmpty());
    QCOMPARE(value(out, "credential"), QString()); // no built-in credential: empty when unset
    // The second call asked for mode 2, gui 0 and another address, and none of these shows here.
    QCOMPARE(value(out, "after second init"),
        QString("mode 1, gui 1, url https://srv.example.test/117/src/doLogin.php"));
    QCOMPARE(section(out, "second init"), QStringList());
}

void tst_TovraRuntime::signInStartsEveryServicesThreads_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("started");
    const QStringList services = { "threads switchboard", "threads task", "threads message" };
    const QStringList rest = { "threads shredder", "threads friendfinder", "threads filetransfer",
        "threads dirsearch", "threads database", "result 1" };
    // The mock's threads start after the message service's, unlike its creation, which comes
    // before the other services.
    QTest::newRow("mode 0: the mock too")
        << "mode0" << services + QStringList { "threads mock" } + rest;
    QTest::newRow("mode 1") << "mode1" << services + rest;
    // With nothing to start, the call still reports success as long as the runtime is started.
    QTest::newRow("no components") << "empty" << QStringList { "result 1" };
}

void tst_TovraRuntime::signInStartsEveryServicesThreads()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, started);
    const QStringList out = runScenario(scenario);
    QVERIFY(!out.isEmpty());
    QCOMPARE(value(out, "service threads before init"), QString("0"));
    QCOMPARE(section(out, "service threads"), started);
    // Each component keeps a second start from starting anything twice; it is asked again.
    QCOMPARE(section(out, "service threads again"), started);
    QCOMPARE(value(out, "service threads after shutdown"), QString("0"));
}

void tst_TovraRuntime::nothingConstructedBeforeInit()
{
    // In this process no runtime was ever started: access functions must not build one.
    QVERIFY(!runtimeStarted());
    QVERIFY(!runtimeTaskService());
    QVERIFY(!runtimeEnvironmentMgr());
    QVERIFY(!runtimePostRequest(nullptr, true, 0));
    TovraEvent event;
    event.type = TovraEvent::ProbeCount;
    // There is no queue yet, so the event is refused, and the check after it shows that the
    // attempt built no runtime.
    QVERIFY(!runtimeQueueEvent(event, false));
    QVERIFY(!TovraCore::TovraRuntime::existing());
    runtimeShutdown(); // nothing to stop
    QVERIFY(!TovraCore::TovraRuntime::existing());
}

// Written by hand instead of with a QTEST macro, because the choice between child and test run has
// to be made before a QCoreApplication exists; runChild creates its own.
int main(int argc, char **argv)
{
    // The count is checked first so that argv[1] exists. Other arguments go on to qExec, so the
    // usual Qt Test options still work.
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    tst_TovraRuntime test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TovraRuntime.moc"
