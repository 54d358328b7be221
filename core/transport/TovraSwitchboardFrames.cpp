// The frames of the switchboard channel: what the worker does with each message the server sends
// and the read-mark reports it sends back.

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraApiHost.h"
#include "core/api/TovraContactContexts.h"
#include "core/api/TovraNetworkContexts.h"
#include "core/api/TovraSession.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraUser.h"
#include "core/runtime/PowerFlags.h"
#include "core/runtime/TovraAppClock.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/transport/TovraSwitchboardThread.h"
#include "core/transport/TovraTransportLog.h"
#include "platform/tovracore/TovraCoreStatus.h"
#include "proto/Switchboard.pb.h"
#include "proto/WireCodec.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <limits>

using TovraCore::TovraConvo;
using TovraCore::TovraInbox;
using TovraCore::TovraUser;

namespace {

QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

} // namespace

void TovraSwitchboardThread::slotReceiveAndDecrypt(const QByteArray &data)
{
    QByteArray plain;
    TovraApiHost *host = apiHost();
    if (!host || !host->decryptServerSessionBytes(data, &plain))
        plain.clear(); // parses as a frame without content: only the keep-alive sees it
    slotReceivedProtobufMsg(plain);
}

void TovraSwitchboardThread::slotReceivedProtobufMsg(const QByteArray &data)
{
    SwitchboardMessage message;
    if (TovraWire::fromByteArray(data, &message))
        dispatch(message);
    else
        qCDebug(lcTransport, "SWITCHBOARD THREAD: a frame that does not parse was dropped.");
    markActivity();
}

void TovraSwitchboardThread::dispatch(const SwitchboardMessage &message)
{
    switch (message.content_case()) {
    case SwitchboardMessage::kLogon:
        logonResponse(message.logon().response(), message.logon().api_version());
        break;
    case SwitchboardMessage::kDeviceSync:
        deviceSync(message);
        break;
    case SwitchboardMessage::kVinfo:
        emit userVideoUpdate(text(message.vinfo().info()));
        break;
    case SwitchboardMessage::kDeleteUser:
        emit adminDeviceSuspend();
        break;
    case SwitchboardMessage::kKickUser: {
        const QString reason = QString::fromUtf8(
            QByteArray::fromBase64(QByteArray::fromStdString(message.kick_user().reason())));
        emit adminUserSuspend(SBSessionError(message.kick_user().code()), reason);
        break;
    }
    case SwitchboardMessage::kContactSync:
        directoryUpdate();
        break;
    case SwitchboardMessage::kNewSettings:
        userSettings(text(message.new_settings().settings()));
        break;
    case SwitchboardMessage::kNewMessage:
        newMessageNotification();
        break;
    case SwitchboardMessage::kDownloadMessage:
        if (m_headless)
            headlessDownload(message);
        else
            downloadMessage(message);
        break;
    case SwitchboardMessage::kSyncEnd:
        if (m_headless)
            headlessSyncEnd();
        else
            syncEnd();
        break;
    case SwitchboardMessage::kContactBackup:
        contactBackup(QByteArray::fromStdString(message.contact_backup().blob()));
        break;
    case SwitchboardMessage::kAlert:
        emit pushNotification(text(message.alert().text()));
        break;
    case SwitchboardMessage::kNetworkUpdate:
        networkInfoRefresh();
        break;
    case SwitchboardMessage::kPostBody: // not accepted from the server
    case SwitchboardMessage::kPostResponse: // post acknowledgements are not handled
    case SwitchboardMessage::CONTENT_NOT_SET:
        break;
    }
}

void TovraSwitchboardThread::logonResponse(bool response, quint64 apiVersion)
{
    // Only the answer to our own login counts: a late one after a logout or a second one must not
    // turn a closing connection back into a live session.
    if (m_state.load() != SB_CONNECTED)
        return;
    m_loginTimer->stop();
    if (!response) {
        m_state.store(SB_LOGIN_FAILURE);
        closeSocket(QWebSocketProtocol::CloseCodeNormal, QString());
        return;
    }
    qCDebug(lcTransport, "SWITCHBOARD THREAD: Logged in, server API version %llu.",
        static_cast<unsigned long long>(apiVersion));
    const bool legacy = legacyMode();
    const qint64 stored = storedLastMsn();
    m_state.store(SB_LOGGED_IN);
    setLoginState(LoggedIn, 1, "SWITCHBOARD THREAD");
    emit stateReported(ServiceLoggedIn, SB_STATUS_LOGGED_IN, QString());
    m_statusTimer->start();
    m_lastCheckTime = 0;
    if (legacy) {
        newMessageNotification();
    } else {
        m_lastMsn = stored;
        m_loginSyncCount = 0;
        m_sessionStamp = QDateTime::currentMSecsSinceEpoch();
    }
}

bool TovraSwitchboardThread::acceptSequence(qint64 seqNumber)
{
    if (m_loginSyncCount == 0) { // the first message since the server accepted the login
        m_syncReason = SyncOnLoginSyncStart;
        runtimeSetTaskFlagB(true);
        runtimeSetTaskFlagA(true);
    }
    if (m_syncReason == SyncOnLoginSyncStart)
        ++m_loginSyncCount;
    if (seqNumber <= m_lastMsn) {
        m_duplicates.fetch_add(1);
        qCDebug(lcTransport).noquote()
            << TovraCore::decodeErrorText(TovraCore::DecodePipelineDuplicate);
        return false;
    }
    m_lastMsn = seqNumber;
    return true;
}

// Read times are kept as signed 32-bit seconds and 64-bit microseconds: a pushed value those cannot
// hold is no read time, and the frame carrying it is malformed.
static bool readTimeFits(qint64 readTimestamp)
{
    return readTimestamp >= std::numeric_limits<qint32>::min()
        && readTimestamp <= std::numeric_limits<qint32>::max();
}

static bool readMarkFits(const SwitchboardMessage::Vgroup &vgroup)
{
    constexpr quint64 kMax = quint64(std::numeric_limits<qint64>::max());
    return vgroup.read_time() <= quint64(std::numeric_limits<qint32>::max())
        && vgroup.micro_secs() <= kMax && vgroup.secs() <= (kMax - vgroup.micro_secs()) / 1000000;
}

static void dropMalformed()
{
    qCDebug(lcTransport, "SWITCHBOARD THREAD: a frame with a read time out of range was dropped.");
}

void TovraSwitchboardThread::downloadMessage(const SwitchboardMessage &message)
{
    // Legacy download fetches over HTTP; a download frame does not belong there.
    if (legacyMode())
        return;
    // Left undone: the last MSN stays, so the server sends it again after the next login.
    if (systemSleeping.load())
        return;
    const SwitchboardMessage::DownloadMessage &download = message.download_message();
    if (!readTimeFits(download.read_timestamp())) {
        dropMalformed();
        return;
    }
    if (!acceptSequence(download.seq_number()))
        return;

    int status = 0;
    const QString userName = text(download.from_uname());
    const QString senderUserId = TovraUser::getSecureAlias(userName, &status);
    // The server names the device by its app id hash, the form the device records and the HTTP
    // check carry; an alias of it would name no device.
    const QString senderAppId = text(download.from_appid());
    bool senderCreated = false;
    if (!TovraUser::findInList(senderUserId)) {
        int created = 0;
        senderCreated = TovraUser::createUserWithUsername(userName, &created) != nullptr
            && created == TOVRA_STATUS_OK;
    }

    const qint32 timestamp = qint32(download.timestamp());
    if (const TovraSessionHold hold {}) { // the clock goes with a closing session
        TovraAppClock *clock = hold.session()->appClock();
        TovraAppClockWorker *clockWorker = clock ? clock->worker() : nullptr;
        // Messages composed within this second must sort after the one just received.
        if (clockWorker && clockWorker->currentTime() == timestamp)
            clockWorker->setSubSecondCounter(int(download.micro_secs() / 1000));
    }

    auto *inbox = new TovraInbox(TovraCore::TovraMessage::Undownloaded, true,
        text(download.message_id()), text(download.vgroup_id()), qint32(download.message_type()),
        qint32(download.read_timestamp()), timestamp, qint32(download.micro_secs()), senderAppId,
        senderUserId, download.seq_number());
    inbox->newSender = senderCreated;
    // Still sealed: the commit worker unlocks it.
    inbox->payload = QByteArray::fromStdString(download.message_body());
    checkSenderValidation(inbox);
    commit(m_syncReason, inbox, nullptr);
}

void TovraSwitchboardThread::syncEnd()
{
    if (m_loginSyncCount != 0)
        emit downloadAtLoginStart(int(m_loginSyncCount));
    m_syncReason = SyncOnLoginSyncEnd;
    commit(SyncOnLoginSyncEnd, nullptr, nullptr);
    m_syncReason = SyncOnNormal;
    // A later message of this session is live, not the start of a second login sync.
    if (m_loginSyncCount == 0)
        m_loginSyncCount = 1;
}

void TovraSwitchboardThread::headlessDownload(const SwitchboardMessage &message)
{
    const SwitchboardMessage::DownloadMessage &download = message.download_message();
    if (!readTimeFits(download.read_timestamp())) {
        dropMalformed();
        return;
    }
    if (!acceptSequence(download.seq_number()))
        return;
    const bool valid = download.timestamp() > 0 && download.micro_secs() >= 0
        && download.micro_secs() <= 999999 && download.read_timestamp() >= 0
        && TovraCore::TovraMessage::messageClassForType(qint32(download.message_type()))
            != TovraCore::TovraMessage::ClassUnsupported
        && !download.from_uname().empty() && !download.from_appid().empty()
        && !download.message_id().empty() && !download.vgroup_id().empty();
    if (!valid)
        qCDebug(lcTransport).noquote()
            << TovraCore::decodeErrorText(TovraCore::DecodePipelineValidation);
}

void TovraSwitchboardThread::headlessSyncEnd()
{
    if (m_loginSyncCount != 0)
        emit downloadAtLoginStart(int(m_loginSyncCount));
    m_syncReason = SyncOnLoginSyncEnd;
    if (m_loginSyncCount == 0)
        m_loginSyncCount = 1;
    if (TovraModelHost *host = modelHost())
        host->setLastMsgId(m_lastMsn);
}

void TovraSwitchboardThread::newMessageNotification()
{
    if (!legacyMode() || systemSleeping.load())
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 due = m_lastCheckTime + m_timings.checkSpacingMs;
    if (m_lastCheckTime != 0 && now <= due) {
        if (m_checkDeferred)
            return; // one deferred check covers every notification until it runs
        m_checkDeferred = true;
        QTimer::singleShot(int(due - now), this, [this] {
            if (!m_checkDeferred)
                return;
            m_checkDeferred = false;
            m_lastCheckTime = 0; // the spacing has passed
            newMessageNotification();
        });
        return;
    }
    if (!runtimeMessageCheck(m_syncReason))
        qCDebug(lcTransport, "SWITCHBOARD THREAD: no check worker for the message check.");
    m_syncReason = SyncOnNormal;
    m_checkDeferred = false;
    m_lastCheckTime = now;
}

void TovraSwitchboardThread::deviceSync(const SwitchboardMessage &message)
{
    const auto &vgroups = message.device_sync().vgroup();
    if (!std::all_of(vgroups.begin(), vgroups.end(), readMarkFits)) {
        dropMalformed(); // no mark of it is taken
        return;
    }
    for (const SwitchboardMessage::Vgroup &vgroup : message.device_sync().vgroup()) {
        const QString vGroupID = text(vgroup.vgroup_id());
        TovraConvo *convo = TovraConvo::findConvo(vGroupID);
        if (!convo)
            continue;
        const qint64 viewTime = qint32(vgroup.read_time());
        const qint64 readTime = qint64(vgroup.secs()) * 1000000 + qint64(vgroup.micro_secs());
        if (!convo->setLastReadTimestamp(viewTime, readTime)) {
            // Our own mark is newer: tell the other devices.
            slotReportDeviceSync(vGroupID, convo->lastViewTimestamp, convo->lastReadTimestamp,
                QStringLiteral("CORRECTION"));
        }
    }
    m_reportUnknownConvos = false;
}

void TovraSwitchboardThread::userSettings(const QString &base64)
{
    QJsonParseError error {};
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromBase64(base64.toLatin1()), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCDebug(lcTransport, "SWITCHBOARD THREAD: user settings that do not parse were dropped.");
        return;
    }
    if (EnvironmentMgr *environment = runtimeEnvironmentMgr())
        environment->applyUserSettings(document.object(), true);
}

void TovraSwitchboardThread::directoryUpdate()
{
    qCDebug(lcTransport, "SWITCHBOARD THREAD: Directory Update.");
    // Refreshes the profiles of every known user; the users it changes are saved and announced by
    // the user list. It deletes itself once done, on the application's thread, so that a sign-out
    // ending this worker meanwhile does not leave it behind.
    auto *management = new TovraContactManagementContext(0);
    if (QCoreApplication *app = QCoreApplication::instance())
        management->moveToThread(app->thread());
    if (!runtimePostRequest(management, true, 0)) {
        qCDebug(lcTransport, "SWITCHBOARD THREAD: directory update not posted.");
        delete management; // never ran, no event waits for it
    }
}

void TovraSwitchboardThread::contactBackup(const QByteArray &blob)
{
    if (!blob.isEmpty()) {
        // The users it changes are saved and announced by the user list.
        const int code = restoreContactsFromBackup(blob);
        if (code != 0)
            qCDebug(
                lcTransport, "SWITCHBOARD THREAD: contact restore from backup failed (%d).", code);
        return;
    }
    const TovraSessionHold hold; // a closing session's manager is not posted to
    TovraCore::TovraContactMan *manager = hold ? hold.session()->contactMan() : nullptr;
    if (!manager)
        return;
    // The manager runs on a thread of its own.
    QMetaObject::invokeMethod(
        manager, [manager] { manager->startContactRestore(); }, Qt::QueuedConnection);
}

void TovraSwitchboardThread::networkInfoRefresh()
{
    auto *context = new TovraNetworkInfoGetContext;
    connect(context, &TovraNetworkInfoGetContext::signalRequestCompleted, this,
        &TovraSwitchboardThread::slotNetworkInfoComplete);
    m_networkInfoRequests.insert(context);
    if (!runtimePostRequest(context, false, 0)) {
        qCDebug(lcTransport, "SWITCHBOARD THREAD: network info request not posted.");
        m_networkInfoRequests.remove(context);
        delete context;
    }
}

void TovraSwitchboardThread::slotNetworkInfoComplete(TovraNetworkInfoGetContext *context)
{
    if (!context || !m_networkInfoRequests.remove(context))
        return; // not one of ours
    // The request stored the network on the account; the front end shows it from there.
    if (context->succeeded())
        emit networkInfoUpdate();
    else
        qCDebug(lcTransport).noquote()
            << QStringLiteral("SWITCHBOARD THREAD: network info request failed, ")
                + context->errorText;
    context->deleteLater();
}

void TovraSwitchboardThread::releaseNetworkInfoRequests()
{
    // As releaseTickets: the application's thread frees them once their run has ended.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    for (TovraNetworkInfoGetContext *context : qAsConst(m_networkInfoRequests)) {
        context->moveToThread(app->thread());
        connect(context, &TovraNetworkInfoGetContext::signalRequestCompleted, context,
            &QObject::deleteLater);
        // Tested after the connection: a run that ends in between is caught by one or the other.
        if (context->isFinished())
            context->deleteLater();
    }
    m_networkInfoRequests.clear();
}

void TovraSwitchboardThread::slotReportDeviceSync(const QString &vgroupID, qlonglong lastViewTime,
    qlonglong lastReadTime, const QString &reportLabel)
{
    if (m_state.load() != SB_LOGGED_IN || !m_socket)
        return;
    SwitchboardMessage message;
    SwitchboardMessage::Vgroup *vgroup = message.mutable_device_sync()->add_vgroup();
    vgroup->set_vgroup_id(vgroupID.toStdString());
    vgroup->set_read_time(quint64(lastViewTime));
    const qint64 secs = lastReadTime / 1000000;
    vgroup->set_secs(quint64(secs));
    vgroup->set_micro_secs(quint64(lastReadTime - secs * 1000000));
    QByteArray plain;
    QByteArray cipher;
    TovraApiHost *host = apiHost();
    // A report that cannot be built or sealed is not sent: an empty frame means nothing.
    if (!TovraWire::toByteArray(message, &plain) || plain.isEmpty() || !host
        || !host->encryptServerSessionBytes(plain, &cipher) || cipher.isEmpty()) {
        qCDebug(lcTransport).noquote()
            << QStringLiteral("SWITCHBOARD THREAD: device sync report not sent, ") + reportLabel;
        return;
    }
    qCDebug(lcTransport).noquote()
        << QStringLiteral("SWITCHBOARD THREAD: device sync report ") + reportLabel;
    m_socket->sendBinaryMessage(cipher);
}
