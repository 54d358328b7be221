/*
 * Runs the program's own controller with a recording front end, signs a user in and places or
 * takes one-to-one calls through the call manager. Set-up goes in a fixed order: prepareProcess()
 * installs the hosts and message formats, then start() brings up the runtime, makes the
 * controller, connects the signals, loads the bootstrap document and begins the sign-in. Results
 * arrive later as report events, and call commands are refused until the sign-in has succeeded.
 * Conversations that carry a call are watched so that their call entries can be reported too.
 */
#include "support/callpeer/CallPeerAccount.h"

#include "app/StartupSteps.h"
#include "app/support/RecordingFrontEnd.h"
#include "app/tovraMain.h"
#include "app/wiring/TovraWiring.h"
#include "calls/KaloProxyAdapter.h"
#include "core/api/EnvironmentMgr.h"
#include "core/control/TovraAudioVideoControlMgr.h"
#include "core/control/TovraOneToOneMgr.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntime.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraNotifyList.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TovraSwitchboardService.h"
#include "proto/MessageBody.pb.h"
#include "proto/WireCodec.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

// Entries of any other type in a watched conversation are passed over.
constexpr int kCallMessageType = 7000;

// The call's length in seconds as its summary carries it; -1 without a summary.
qint64 summaryDuration(const QByteArray &body)
{
    MessageBody parsed;
    // An empty body also ends here, as it holds no summary.
    if (!parsed.ParseFromArray(body.constData(), body.size())
        || !parsed.callmessage().has_summary())
        return -1;
    return qint64(parsed.callmessage().summary().callduration());
}

// Returns the static pointer by reference, so prepareProcess() can fill it in once; the
// registration then lasts for the rest of the process.
SqlDriverRegistration *&sqlDriver()
{
    static SqlDriverRegistration *driver = nullptr;
    return driver;
}

} // namespace

// True means that account mode was asked for, not that the options are complete, so the caller
// must look at *error as well. "--deployment net.json --user ann" without "--data" returns true
// with the usage text set; without "--deployment" the result is false and *error is untouched.
bool CallPeerAccount::fromArguments(const QStringList &arguments, Options *options, QString *error)
{
    const int at = arguments.indexOf(QStringLiteral("--deployment"));
    if (at < 0)
        return false;
    auto value = [&arguments](const QString &name) {
        const int i = arguments.indexOf(name);
        // An option standing last has no value and gives an empty string, which is then reported
        // like a missing option.
        return i >= 0 && i + 1 < arguments.size() ? arguments.at(i + 1) : QString();
    };
    options->bootstrapFile = value(QStringLiteral("--deployment"));
    options->user = value(QStringLiteral("--user"));
    options->dataDir = value(QStringLiteral("--data"));
    if (options->bootstrapFile.isEmpty() || options->user.isEmpty() || options->dataDir.isEmpty())
        *error = QStringLiteral(
            "account mode: --deployment <bootstrap file> --user <name> --data <folder>");
    return true;
}

// May be called again: the driver is registered once. The hosts must be installed before
// verifyHosts() can check them, and that call gets the error pointer to explain a failure.
bool CallPeerAccount::prepareProcess(QString *error)
{
    if (!sqlDriver())
        sqlDriver() = new SqlDriverRegistration;
    installHosts();
    if (!verifyHosts(error))
        return false;
    if (!TovraWire::registerSchemas()) {
        *error = QStringLiteral("the message formats are missing");
        return false;
    }
    return true;
}

CallPeerAccount::CallPeerAccount(const Options &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
{ }

CallPeerAccount::~CallPeerAccount()
{
    // Some of these connections have no receiver object, so Qt would not drop them along with this
    // one, and their functions use this. They are cut before the controller is deleted.
    for (const QMetaObject::Connection &c : qAsConst(m_connections))
        disconnect(c);
    delete m_main;
}

// Null until start() has made the controller.
KaloProxyAdapter *CallPeerAccount::adapter() const
{
    return m_main ? m_main->callAdapter() : nullptr;
}

void CallPeerAccount::emitEvent(const QString &name, QJsonObject fields)
{
    fields.insert(QStringLiteral("event"), name);
    emit report(fields);
}

// True means that the sign-in was begun; whether it worked comes later as "signedIn" or
// "signInFailed". False comes with the reason in *error.
bool CallPeerAccount::start(QString *error)
{
    if (m_main) {
        *error = QStringLiteral("started already");
        return false;
    }
    QFile bootstrap(m_options.bootstrapFile);
    if (!QDir().mkpath(m_options.dataDir) || !bootstrap.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the bootstrap file or make the data folder");
        return false;
    }
    const QByteArray document = bootstrap.readAll();
    // The device's settings stay in its own folder, as the program's in the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_options.dataDir);
    // Qt keeps a path for each format, so both are redirected, and before the runtime starts to
    // use settings.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_options.dataDir);
    QCoreApplication::setApplicationName(QStringLiteral("TovraLumo"));
    QCoreApplication::setOrganizationName(QStringLiteral("Tovra, LLC"));
    // Static, so that the argument pointers stay valid after start() returns. The list ends in a
    // null, as main's does.
    static QByteArray name("callpeer");
    static char *argv[] = { name.data(), nullptr };
    runtimeInit(1, argv, 0, QStringLiteral("Tovra, LLC"), QStringLiteral("TovraLumo"), QString(),
        QString(), true, 0, m_options.dataDir, 1);
    // runtimeInit's outcome is judged by the two checks below.
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (!runtimeStarted() || !environment) {
        *error = QStringLiteral("the runtime did not start");
        return false;
    }

    TovraMainOptions options;
    options.frontEndFactory = [this](tovraMain *) -> TovraFrontEnd * {
        auto *front = new RecordingFrontEnd;
        // A first sign-in on a network's own server registers through it.
        front->ownSelfProvisioningHelper();
        // The controller's calls into the screens tell how the sign-in went.
        front->onCall = [this](const RecordingFrontEnd::Call &call) {
            // Once signed in, later message boxes belong to ordinary use and are not taken for a
            // failed sign-in.
            if (m_signedIn)
                return;
            if (call.name == QLatin1String("startSession")) {
                // Set at once, although the event is queued, so a message box shown during the
                // rest of the session start is not reported as a failure.
                m_signedIn = true;
                // Told once the controller's session start has run to its end (STARTED).
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        emitEvent(QStringLiteral("signedIn"),
                            { { QStringLiteral("user"), m_options.user } });
                    },
                    Qt::QueuedConnection);
            } else if (call.name == QLatin1String("showMessageBox")
                || call.name == QLatin1String("showNewMessageBox")
                || call.name == QLatin1String("showLoginScreenWithOTP")) {
                // The reason is the screen call's name and its first argument, parted by a space.
                // A request for a one-time password counts as a failure too, since this front end
                // has nobody to type one.
                emitEvent(QStringLiteral("signInFailed"),
                    { { QStringLiteral("reason"),
                        call.name + QLatin1Char(' ') + call.args.value(0).toString() } });
            }
        };
        return front;
    };
    options.listenToPowerEvents = false;
    options.useDefaultUpdateFeed = false;
    m_main = tovraMain::instance(qobject_cast<QApplication *>(qApp), true, options);
    if (!m_main) {
        *error = QStringLiteral("the application controller was not made");
        return false;
    }
    // What the program's front end connects for the controller once its scenes are loaded.
    if (TovraSwitchboardService *sb = runtimeSwitchboardService()) {
        // Connected before onStartup() and the sign-in, so the controller misses no state change
        // they cause.
        m_connections << connect(sb, &TovraSwitchboardService::signalState, m_main,
            &tovraMain::slotSwitchboardServiceState);
        m_connections << connect(sb, &TovraSwitchboardService::signalAdminUserSuspend, m_main,
            &tovraMain::slotAdminUserSuspend);
        m_connections << connect(sb, &TovraSwitchboardService::signalAdminDeviceSuspend, m_main,
            &tovraMain::slotAdminDeviceSuspend);
    }
    if (TovraMessageService *ms = runtimeMessageService()) {
        m_connections << connect(
            ms, &TovraMessageService::signalState, m_main, &tovraMain::slotMessageServiceState);
        m_connections << connect(ms, &TovraMessageService::signalDownloadAtLoginEnd, m_main,
            &tovraMain::slotOnLoginMsgSynchronizationComplete);
    }
    connectCallControl();
    m_main->onStartup();
    // As the program's "load configuration file": the deployment's address, pin and keys.
    const QJsonDocument parsed = EnvironmentMgr::bootstrapDocument(document, QString());
    // The controller stays after a refusal here, so another start() on this object answers
    // "started already".
    if (parsed.isNull() || !environment->parseBootstrap(parsed)) {
        *error = QStringLiteral("the bootstrap document was refused");
        return false;
    }
    // The parsed settings are stored before the sign-in begins, as the sign-in needs the
    // deployment's address and keys.
    environment->saveSettings(m_main->networkSettings());
    m_main->slotLoginStart(m_options.user, m_options.password, QString());
    return true;
}

void CallPeerAccount::connectCallControl()
{
    TovraCore::TovraAudioVideoControlMgr *calls = runtimeAudioVideoControlMgr();
    if (!calls)
        return;
    m_connections << connect(calls, &TovraCore::TovraAudioVideoControlMgr::signalIncomingCall, this,
        [this](QString status, QString, QString, TovraCore::TovraUser *caller,
            TovraCore::TovraConvo *convo) {
            // Watching starts before "ringing" is told, so entries already in the conversation are
            // picked up even if the call is declined straight away.
            watchConvo(convo);
            emitEvent(QStringLiteral("ringing"),
                { { QStringLiteral("from"), caller ? caller->getUserName() : QString() },
                    { QStringLiteral("status"), status } });
        });
    m_connections << connect(calls, &TovraCore::TovraAudioVideoControlMgr::signalNoMoreIncomingCall,
        this, [this] { emitEvent(QStringLiteral("ringStopped")); });
    m_connections << connect(
        calls, &TovraCore::TovraAudioVideoControlMgr::signalCallEnded, this, [this](QString error) {
            emitEvent(QStringLiteral("ended"), { { QStringLiteral("reason"), error } });
        });
    if (TovraCore::TovraOneToOneMgr *oneToOne = runtimeOneToOneMgr()) {
        // The signal tells of any one-to-one conversation that is made; placeCall() acts when a
        // call command is waiting for one.
        m_connections << connect(oneToOne, &TovraCore::TovraOneToOneMgr::oneToOneCreated, this,
            [this](const QString &vGroupId) { placeCall(vGroupId); });
        m_connections << connect(oneToOne, &TovraCore::TovraOneToOneMgr::signalCreationFailure,
            this, [this](const QString &text) {
                // A failure that no call command waits for is ignored. Clearing the name lets the
                // next call through.
                if (m_pendingCallee.isEmpty())
                    return;
                m_pendingCallee.clear();
                emitEvent(QStringLiteral("callFailed"), { { QStringLiteral("reason"), text } });
            });
    }
}

// With *handled false the command is not one of these four and *error is left alone, so the caller
// can pass it on. With *handled true the result says whether the command was accepted; for call
// and accept the outcome follows as an event.
bool CallPeerAccount::handle(const QJsonObject &command, bool *handled, QString *error)
{
    const QString name = command.value(QStringLiteral("cmd")).toString();
    static const QStringList kOurs { QStringLiteral("call"), QStringLiteral("accept"),
        QStringLiteral("decline"), QStringLiteral("hangup") };
    *handled = kOurs.contains(name);
    if (!*handled)
        return false;
    TovraCore::TovraAudioVideoControlMgr *calls = runtimeAudioVideoControlMgr();
    if (!m_signedIn || !calls) {
        *error = QStringLiteral("not signed in");
        return false;
    }
    if (name == QLatin1String("call"))
        return call(command.value(QStringLiteral("user")).toString(), error);
    if (name == QLatin1String("accept")) {
        if (calls->state() != TovraCore::RINGING) {
            *error = QStringLiteral("nothing rings");
            return false;
        }
        // The answers may come after this object is gone, so they hold a guarded pointer.
        QPointer<CallPeerAccount> self(this);
        calls->acceptIncomingCall(
            [self] {
                if (self)
                    self->emitEvent(
                        QStringLiteral("connected"), { { QStringLiteral("outgoing"), false } });
            },
            [self] {
                if (self)
                    self->emitEvent(QStringLiteral("callFailed"),
                        { { QStringLiteral("reason"), QStringLiteral("accept") } });
            });
        return true;
    }
    if (name == QLatin1String("decline")) {
        if (calls->state() != TovraCore::RINGING) {
            *error = QStringLiteral("nothing rings");
            return false;
        }
        calls->declineIncomingCall();
        return true;
    }
    // The one name left is "hangup". READY is the manager's idle state, the same one that call()
    // requires.
    if (calls->state() == TovraCore::READY) {
        *error = QStringLiteral("no call");
        return false;
    }
    calls->endCall();
    // The reason "hangup" marks an end asked for by command, whereas signalCallEnded passes on the
    // manager's own text.
    emitEvent(QStringLiteral("ended"), { { QStringLiteral("reason"), QStringLiteral("hangup") } });
    return true;
}

// Relies on handle() having checked the call manager for null. It begins the work and returns: the
// conversation is made first, and its signal leads to placeCall(). Until then m_pendingCallee
// holds the name and blocks a second call.
bool CallPeerAccount::call(const QString &userName, QString *error)
{
    TovraCore::TovraAudioVideoControlMgr *calls = runtimeAudioVideoControlMgr();
    TovraCore::TovraOneToOneMgr *oneToOne = runtimeOneToOneMgr();
    if (userName.isEmpty() || !oneToOne || calls->state() != TovraCore::READY
        || !m_pendingCallee.isEmpty()) {
        *error = QStringLiteral("cannot call now");
        return false;
    }
    // As when the user picks the name from the directory: the user is stored, then the
    // one-to-one conversation is made (or found) after a validation at the server.
    int status = 0;
    TovraCore::TovraUser *user = TovraCore::TovraUser::findByName(userName);
    if (!user)
        user = TovraCore::TovraUser::createUserWithUsername(userName, &status);
    if (!user) {
        *error = QStringLiteral("unknown user ") + userName;
        return false;
    }
    user->save();
    // Set before the request: if the manager lives on this thread, the slot runs inside
    // invokeMethod, and its signals must already find the name.
    m_pendingCallee = userName;
    // On the manager's thread, as the screens' signal reaches it.
    QMetaObject::invokeMethod(
        oneToOne, "createOneToOne", Q_ARG(QString, userName), Q_ARG(int, 0), Q_ARG(int, 0));
    return true;
}

void CallPeerAccount::placeCall(const QString &vGroupId)
{
    if (m_pendingCallee.isEmpty())
        return;
    // Cleared before anything can fail, so a missing conversation does not block later calls.
    m_pendingCallee.clear();
    TovraCore::TovraAudioVideoControlMgr *calls = runtimeAudioVideoControlMgr();
    TovraCore::TovraConvo *convo = TovraCore::TovraConvo::findConvo(vGroupId);
    if (!calls || !convo) {
        emitEvent(QStringLiteral("callFailed"),
            { { QStringLiteral("reason"), QStringLiteral("no conversation") } });
        return;
    }
    // Before the call is made, so that its entry is seen from the first change on.
    watchConvo(convo);
    // Reset, so the code read in the failure callback does not stem from an earlier call.
    calls->setStartFailureReason(0);
    QPointer<CallPeerAccount> self(this);
    calls->makeMeeting(
        convo, {},
        [self] {
            if (self)
                self->emitEvent(
                    QStringLiteral("connected"), { { QStringLiteral("outgoing"), true } });
        },
        [self] {
            // Looked up again, because the callback may run much later; with the manager gone the
            // reason reads "start -1".
            TovraCore::TovraAudioVideoControlMgr *mgr = runtimeAudioVideoControlMgr();
            if (self)
                self->emitEvent(QStringLiteral("callFailed"),
                    { { QStringLiteral("reason"),
                        QStringLiteral("start %1").arg(mgr ? mgr->startFailureReason() : -1) } });
        });
    emitEvent(QStringLiteral("calling"), { { QStringLiteral("vGroupId"), vGroupId } });
}

void CallPeerAccount::watchConvo(TovraCore::TovraConvo *convo)
{
    // A further call in the conversation watched last adds no second set of connections, which
    // would report its changes twice.
    if (!convo || convo->vGroupId() == m_watchedConvo)
        return;
    m_watchedConvo = convo->vGroupId();
    // Announced from whichever thread changed the entry: its values are read there, the report
    // is made here.
    auto announce = [this](TovraDBObject *item) {
        // The cast is unchecked: the list's items are taken to be messages, and the type test then
        // picks out the call entries.
        auto *message = static_cast<TovraCore::TovraMessage *>(item);
        if (!message || message->type != kCallMessageType)
            return;
        const QString msgId = message->getMsgID();
        const QString text = message->bodyText;
        const QByteArray body = message->bodyData;
        QMetaObject::invokeMethod(
            this, [this, msgId, text, body] { reportSummary(msgId, text, body); },
            Qt::QueuedConnection);
    };
    // Runs directly in the deleting thread, so the id is read during the signal and not later,
    // when the item may be gone. The event carries just the copied id.
    m_connections << connect(
        &convo->messageList, &TovraNotifyList::deletedItem, this,
        [this](TovraDBObject *item) {
            auto *message = static_cast<TovraCore::TovraMessage *>(item);
            if (!message || message->type != kCallMessageType)
                return;
            const QString msgId = message->getMsgID();
            QMetaObject::invokeMethod(
                this,
                [this, msgId] {
                    emitEvent(
                        QStringLiteral("entryRemoved"), { { QStringLiteral("msgId"), msgId } });
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    // With no receiver object given, the function runs in the thread that emits the signal.
    m_connections << connect(&convo->messageList, &TovraNotifyList::addedItem, announce);
    m_connections << connect(&convo->messageList, &TovraNotifyList::changedItem, announce);
    // Existing entries are gone through after connecting, so none slips between the two steps. One
    // announced both ways is filtered out by reportSummary().
    for (TovraDBObject *item : convo->messageList.getItems(true))
        announce(item);
}

// An entry is announced on every change, but reported when its text or duration differs from the
// last report. Text "Call" with no summary gives the key "Call/-1"; a summary of 42 seconds makes
// it "Call/42" and is reported, and a repeat of that is dropped. The key always holds a slash, so
// it never equals the empty default of an entry not seen before.
void CallPeerAccount::reportSummary(
    const QString &msgId, const QString &text, const QByteArray &body)
{
    const qint64 duration = summaryDuration(body);
    const QString key = text + QLatin1Char('/') + QString::number(duration);
    if (m_lastSummary.value(msgId) == key)
        return;
    m_lastSummary.insert(msgId, key);
    emitEvent(QStringLiteral("summary"),
        { { QStringLiteral("msgId"), msgId }, { QStringLiteral("text"), text },
            { QStringLiteral("duration"), double(duration) } });
}
