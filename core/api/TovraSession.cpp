/*
 * Opens, runs and closes the one signed-in session of the process on top of the core library. The
 * constructor turns the account record into a core context, builds the managers and then publishes
 * the object; processLoginResponse applies the server's reply and starts the clock; closeSession
 * takes everything down again. The core context is process-wide and not a member, so the static
 * helpers work on whichever context is active. Values that several threads read are kept in
 * atomics or under m_mutex, some of them filled at first use.
 */
#include "core/api/TovraSession.h"

#include "core/api/TovraApiLog.h"
#include "core/api/TovraTaskThread.h"
#include "core/model/TovraAccount.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraKeyPair.h"
#include "core/model/TovraKeyPairFactory.h"
#include "core/model/TovraStateSyncMan.h"
#include "core/model/TovraUser.h"
#include "core/model/TovraUserKeyUpdateMan.h"
#include "core/runtime/CFBridge.h"
#include "core/runtime/TovraActiveSession.h"
#include "core/runtime/TovraAppClock.h"
#include "core/runtime/TovraAppContext.h"
#include "core/runtime/TovraCFRef.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraEndpoints.h"
#include "core/store/TovraDBAdapter.h"
#include "core/store/TovraDeviceMan.h"
#include "core/store/TovraMachineIdentity.h"
#include "platform/tovracore/TovraCore.h"

#include <QDebug>
#include <QFile>
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QThread>
#include <QVariant>

namespace {

// Does not own the session: the constructor sets it, the destructor clears it, and closeSession
// deletes the object it points to.
std::atomic<TovraCore::TovraSession *> s_activeSession { nullptr };

// The process-wide key-pair factory: made by the first clock start, deleted by closeSession.
std::unique_ptr<TovraCore::TovraKeyPairFactory> s_keyPairFactory;

// The string stays the receipt's, which releases its fields together after the copy.
QString cfText(CFStringRef text)
{
    return cfStringToQString(text, false);
}

int cfInt(CFNumberRef number)
{
    // An absent number becomes -1, which keeps it apart from a 0 the server sent.
    return number ? int(cfNumberToLongLong(number, false)) : -1;
}

// Copies each field into Qt types, so the result outlives the receipt.
void copyReceipt(const TovraLoginReceipt &r, TovraCore::TovraLoginResult *out)
{
    out->updateAvailable = r.updateAvailable != 0;
    out->upgradeRequired = r.upgradeRequired != 0;
    out->serverTime = cfInt(r.serverTime);
    out->receiptFlag4 = r.flag4 != 0;
    out->unlockState = r.unlockState;
    out->receiptNumber28 = cfInt(r.number28);
    out->loginMessage = cfText(r.loginMessage);
    out->syncList = cfArrayToQStringList(r.syncList, false);
    out->receiptInteger12 = r.integer12;
    // One account state feeds two flags, so at most one of them is set: 1 gives passwordChanged, 2
    // gives deviceSuspended, other values neither.
    out->passwordChanged = r.accountState == 1;
    out->deviceSuspended = r.accountState == 2;
    out->receiptNumber15 = cfInt(r.number15);
    out->switchboardAddress = cfText(r.switchboardAddress);
    out->switchboardToken = cfText(r.switchboardToken);
    out->fileStorage1 = cfText(r.storage21);
    out->fileStorage2 = cfText(r.storage18);
    out->fileStorage3 = cfText(r.storage19);
    out->fileStorage4 = cfText(r.storage20);
    out->messageSuppressed = r.messageSuppressed != 0;
    out->networkId = cfText(r.networkId);
    out->networkVersion = r.networkVersion;
    out->verifyInfo = cfDataToQByteArray(r.verifyInfo, false);
    out->userSettingsJson = cfText(r.userSettings);
    out->directoryServerAddress = cfText(r.directoryServerAddress);
    out->receiptText30 = cfText(r.text30);
    out->furtherStepPending = r.furtherStepPending != 0;
    out->ssoToken1 = cfText(r.ssoText32);
    out->ssoToken2 = cfText(r.ssoText33);
    out->migrationFlag = r.migrationFlag != 0;
}

} // namespace

namespace TovraCore {

// Failure is not thrown: the caller can tell success by activeSession() returning this object. A
// failed open clears m_account again, so the destructor does not reap an account that was never in
// use here.
TovraSession::TovraSession(
    TovraAccount *account, const QString &password, const QString &userSid, int buildNumber)
{
    if (activeSession())
        return; // one session at a time: this one stays inert
    // Without a password the cached storage keys are the credential; with one, the raw key blob
    // goes along with it.
    const QByteArray keyMaterial = password.isEmpty() ? TovraSessionKeyFiles::loadStorageKeyCache()
                                                      : TovraDBAdapter::readRawKeyBlob();
    m_account = account;
    int status = openCoreSession(password, keyMaterial, userSid, buildNumber);
    // A typed password gets a second try with the other stored form of the key blob, and only when
    // the first was turned down as wrong. Any other status ends the sign-in at once.
    if (status == TOVRA_STATUS_WRONG_PASSWORD && !password.isEmpty())
        status = openCoreSession(password, TovraDBAdapter::readKeyBlob(1), userSid, buildNumber);
    // Comes after the second try, so a first failure that the second try mended is not reported.
    setRegistrationContext(&status);
    if (status != TOVRA_STATUS_OK) {
        m_account = nullptr;
        qCDebug(lcApi).noquote() << QStringLiteral("login failed with status %1").arg(status);
        return;
    }
    m_deviceMan = std::make_unique<TovraDeviceMan>();
    m_contactMan = std::make_unique<TovraContactMan>();
    m_userKeyUpdateMan = std::make_unique<TovraUserKeyUpdateMan>();
    m_stateSyncMan = std::make_unique<TovraStateSyncMan>();
    // Published only when whole: other threads reach the managers as soon as they see the session.
    s_activeSession.store(this);
    setSessionClosing(false);
    qCDebug(lcApi, "TovraSession::TovraSession: activeSession=%p", static_cast<void *>(this));
}

TovraSession::~TovraSession()
{
    // Withdrawn before anything of it goes, so no thread finds a session being taken apart.
    TovraSession *self = this;
    // The exchange happens only if the pointer still names this object: destroying an inert second
    // session must not withdraw the real one.
    s_activeSession.compare_exchange_strong(self, nullptr);
    // The clock goes first, then the managers in the reverse order of their making.
    m_appClock.reset();
    m_stateSyncMan.reset();
    m_userKeyUpdateMan.reset();
    m_contactMan.reset();
    m_deviceMan.reset();
    // Null here after a failed open.
    if (m_account)
        m_account->reap();
}

// Works in two stages: the account record becomes a saved context, and that becomes a live session
// context, which is made the active one. The constructor may call it twice, so each failing path
// frees what it made.
int TovraSession::openCoreSession(
    const QString &password, const QByteArray &keyMaterial, const QString &userSid, int buildNumber)
{
    TovraAccount *a = m_account;
    // A missing account, a missing SID or no credential at all ends with -1 before the record or
    // the core library is touched.
    if (!a || userSid.isEmpty() || (password.isEmpty() && keyMaterial.isEmpty()))
        return -1;
    // The key-pair table is the model's: asked through it, not by SQL of our own.
    const qint64 highest = TovraKeyPair::highestIdentifier();
    // The record may lag behind the key-pair table. It is raised before lastAPID goes to the core
    // below, so the core is not told a number under one already stored: record 40 and table 45
    // give 45, while record 40 and table 30 stay at 40.
    if (a->lastAPID < highest) {
        a->lastAPID = highest;
        a->dirty = true;
        a->save();
    }
    TovraSavedCtx *saved = nullptr;
    int status = 0;
    {
        // The block drops this function's references to the key data as soon as the call has
        // returned.
        const auto userName = cfOwn(qByteArrayToCFData(a->userName));
        const auto appID = cfOwn(qByteArrayToCFData(a->appID));
        const auto refresh = cfOwn(qByteArrayToCFData(a->refreshKey));
        const auto ePrivate = cfOwn(qByteArrayToCFData(a->ePrivateKey));
        const auto signing = cfOwn(qByteArrayToCFData(a->userSigningKey));
        const auto verify = cfOwn(qByteArrayToCFData(a->verifyInfo));
        const auto lastApid = cfOwn(cfNumberFromLongLong(a->lastAPID));
        status = initSavedCtxDisk(&saved, userName.get(), appID.get(), refresh.get(),
            ePrivate.get(), signing.get(), lastApid.get(), verify.get(), nullptr);
    }
    if (status != TOVRA_STATUS_OK || !saved) {
        freeSavedCtx(saved);
        // A success without a context is reported as unknown, so the caller cannot take it for an
        // open session.
        return status == TOVRA_STATUS_OK ? TOVRA_STATUS_UNKNOWN : status;
    }
    TovraSessionCtx *handle = nullptr;
    status = 0;
    {
        const auto build = cfOwn(cfNumberFromLong(buildNumber));
        const auto sid = cfOwn(qStringToCFString(userSid));
        const auto settings = cfOwn(qByteArrayToCFData(TovraSessionKeyFiles::deviceSettings()));
        const auto keys = cfOwn(qByteArrayToCFData(keyMaterial));
        // keyMaterial differs by branch: the key blob that accompanies the password, or the
        // storage keys that stand in for it.
        if (!password.isEmpty()) {
            const auto pw = cfOwn(qStringToCFString(password));
            handle = initSessionWithSavedCtxGenNewContext(saved, build.get(), sid.get(),
                settings.get(), pw.get(), nullptr, keys.get(), &status);
        } else {
            handle = initSessionWithStorageKeys(
                saved, build.get(), sid.get(), settings.get(), keys.get(), &status);
        }
    }
    // Needed only to make the session context, so it goes whether or not that worked.
    freeSavedCtx(saved);
    // A handle can come together with an error. It is then logged out here, since no one else will
    // hold it, and the context that was active before stays in place.
    if (handle && !tovraIsError(status))
        setActiveContext(handle);
    else if (handle)
        logoutActiveSession(handle);
    return status;
}

TovraSession *TovraSession::activeSession()
{
    return s_activeSession.load();
}

// Logs the previous context out before replacing it. Passing the context that is already active
// leaves it signed in; null signs out and leaves none.
void TovraSession::setActiveContext(TovraSessionCtx *context)
{
    TovraSessionCtx *previous = activeSessionContext();
    if (previous && previous != context)
        logoutActiveSession(previous);
    setActiveSessionContext(context);
}

void TovraSession::logout()
{
    setActiveContext(nullptr);
}

// Marks the session as closing, lets other threads finish, takes the model and the managers down,
// and drops the core context last. force skips the wait for busy services but not the wait for
// holds. Returns false when there was no session to close.
bool TovraSession::closeSession(bool force)
{
    setSessionClosing(true);
    // Workers sign out on their own threads and drop their busy entries there: the wait needs no
    // event of this thread, and runs none (a slot run here would meet a half-closed session).
    if (!force && !tovraWaitForIdleServices(tovraCloseSessionWaitMs())) {
        qCDebug(lcApi).noquote() << QStringLiteral(
            "TovraSession::closeSession(): busy services did not stop in time, closing anyway: %1")
                                        .arg(tovraBusyServices().join(QStringLiteral(", ")));
    }
    // Work on other threads that reached into the session (a contact lookup being read) ends
    // before anything of the session goes.
    refuseTovraSessionHoldsAndWait();
    TovraSession *session = activeSession();
    if (!session) {
        // Nothing to close; a flag left set would refuse every later sign-in.
        allowTovraSessionHolds();
        setSessionClosing(false);
        return false;
    }
    // The next session's first clock start makes a new factory.
    s_keyPairFactory.reset();
    if (session->userKeyUpdateMan())
        session->userKeyUpdateMan()->clearQueue();
    // This only queues the stop on the clock's thread; the clock object itself goes with the
    // session below.
    session->stopAppClock();
    TovraConvo::deleteAllConvos();
    // The next account must not find this one's users, nor its own record as the signed-in user.
    TovraDBAdapter::clearUserCache();
    TovraUser::resetSelfUser();
    delete session; // clears the active pointer, the clock and the managers
    qCDebug(lcApi, "TovraSession::closeSession(): Closing session");
    // The core context outlives the session object, so it is still active while the managers are
    // destroyed and the account is reaped.
    setActiveContext(nullptr);
    // Holds are allowed again only now that the old session can no longer be reached.
    allowTovraSessionHolds();
    setSessionClosing(false);
    return true;
}

// The result is never null; a failure shows in apiCode. The clock, the message deletions and the
// directory address are touched only when the code is 0 and a receipt came back.
std::unique_ptr<TovraLoginResult> TovraSession::processLoginResponse(const QByteArray &reply)
{
    auto result = std::make_unique<TovraLoginResult>();
    int apiCode = 0;
    TovraLoginReceipt *receipt = tovraLoginProcessResult(
        activeSessionContext(), cfOwn(qByteArrayToCFData(reply)).get(), &apiCode);
    // Copied whatever the code is, so fields such as upgradeRequired or loginMessage also reach
    // the caller of a refused login.
    if (receipt)
        copyReceipt(*receipt, result.get());
    // From here on values must be read from result, as the receipt's fields are gone.
    freeTovraLoginReceipt(receipt);
    result->apiCode = apiCode;
    if (apiCode == 0 && receipt) {
        // keepTime is false, so a clock that is already running is set to the server's time as
        // well.
        startAppClock(result->serverTime, false);
        if (m_stateSyncMan && !result->syncList.isEmpty())
            m_stateSyncMan->deleteMessages(result->syncList);
        // A reply without an address leaves the configured one in force.
        if (!result->directoryServerAddress.isEmpty())
            setConfiguredDirectoryBaseUrl(result->directoryServerAddress);
    }
    return result;
}

// Without a clock one is made at serverTime, whatever keepTime says. An existing clock is
// restarted, and set to serverTime first unless keepTime is true. The worker lives on another
// thread, hence the queued calls.
void TovraSession::startAppClock(qint64 serverTime, bool keepTime)
{
    const bool made = !m_appClock;
    if (made) // the clock queues its own first "starttimer"
        m_appClock = std::make_unique<TovraAppClock>(serverTime, 1, 1000);
    else if (!keepTime)
        QMetaObject::invokeMethod(
            m_appClock->worker(),
            [worker = m_appClock->worker(), serverTime] { worker->setcurrenttime(serverTime); },
            Qt::QueuedConnection);
    // Made once and kept over later clock starts; a factory that exists elsewhere is used as it
    // is.
    if (!s_keyPairFactory && !TovraKeyPairFactory::keyPairFactory())
        s_keyPairFactory = std::make_unique<TovraKeyPairFactory>();
    // Queued after the time was set above, and calls queued to one object run in order, so the
    // timer starts with the new time.
    if (!made)
        QMetaObject::invokeMethod(
            m_appClock->worker(), &TovraAppClockWorker::starttimer, Qt::QueuedConnection);
}

// Returns before the timer has stopped, as the call runs later on the worker's thread. Does
// nothing without a clock.
void TovraSession::stopAppClock()
{
    if (m_appClock)
        QMetaObject::invokeMethod(
            m_appClock->worker(), &TovraAppClockWorker::stoptimer, Qt::QueuedConnection);
}

QString TovraSession::loginRequestString(const QString &userId, bool flagA, quint8 flagB,
    const QString &text1, const QString &text2, const QString &text3)
{
    const auto user = cfOwn(qStringToCFString(userId));
    const auto t1 = cfOwn(qStringToCFString(text1));
    const auto t2 = cfOwn(qStringToCFString(text2));
    const auto t3 = cfOwn(qStringToCFString(text3));
    int status = 0;
    CFStringRef text = activeSessionLoginString(
        activeSessionContext(), &status, user.get(), flagA, flagB, t1.get(), t2.get(), t3.get());
    setRegistrationContext(&status);
    // Converted before the status is looked at, because the conversion also releases the core's
    // string; an error then yields an empty text.
    const QString result = cfStringToQString(text, true);
    return tovraIsError(status) ? QString() : result;
}

// Tries the raw key blob only, without the constructor's second attempt, and returns the core's
// answer unchanged.
int TovraSession::unlockWithPassword(const QString &password)
{
    const auto pw = cfOwn(qStringToCFString(password));
    const auto blob = cfOwn(qByteArrayToCFData(TovraDBAdapter::readRawKeyBlob()));
    return unlockSessionWithPassword(pw.get(), blob.get());
}

QString TovraSession::appId()
{
    // Held across the core call, so two threads asking at once do not both fetch the id.
    QMutexLocker lock(&m_mutex);
    // Only a non-empty answer is kept; after a failure the next call asks the core again.
    if (m_appId.isEmpty()) {
        int status = 0;
        m_appId = cfStringToQString(activeSessionGetAppID(activeSessionContext(), &status), true);
        setRegistrationContext(&status);
    }
    return m_appId;
}

QString TovraSession::userName()
{
    QMutexLocker lock(&m_mutex);
    // Cached by the same rule as the app id.
    if (m_userName.isEmpty()) {
        int status = 0;
        m_userName
            = cfStringToQString(activeSessionGetUsername(activeSessionContext(), &status), true);
        setRegistrationContext(&status);
    }
    return m_userName;
}

QString TovraSession::networkId() const
{
    // The copy is made under the lock, so a reader does not meet the string while another thread
    // replaces it. The switchboard getters do the same.
    QMutexLocker lock(&m_mutex);
    return m_networkId;
}

void TovraSession::setNetworkId(const QString &id)
{
    QMutexLocker lock(&m_mutex);
    m_networkId = id;
}

QString TovraSession::switchboardAddress() const
{
    QMutexLocker lock(&m_mutex);
    return m_switchboardAddress;
}

void TovraSession::setSwitchboardAddress(const QString &address)
{
    QMutexLocker lock(&m_mutex);
    m_switchboardAddress = address;
}

QString TovraSession::switchboardToken() const
{
    QMutexLocker lock(&m_mutex);
    return m_switchboardToken;
}

void TovraSession::setSwitchboardToken(const QString &token)
{
    QMutexLocker lock(&m_mutex);
    // Unlike the address, an empty token is ignored: the last one stays usable and cannot be
    // cleared this way.
    if (!token.isEmpty())
        m_switchboardToken = token;
}

void TovraSession::readTimeoutCache()
{
    // 0 stands for "not read yet", so a stored value that decrypts to 0 is decrypted again on each
    // call.
    if (m_sessionTimeout.load() != 0 || !m_account)
        return;
    int status = 0;
    const long value
        = TovraAppContext::activeSessionDecryptNumber(m_account->sessionTimeout, 3600, &status);
    m_sessionTimeout.store(int(value));
}

int TovraSession::sessionTimeout()
{
    readTimeoutCache();
    return m_sessionTimeout.load();
}

// Encrypts the new value first and changes the record and the cached copy only when no status is
// recorded and there is an account. Otherwise the old timeout stays in both.
int TovraSession::setSessionTimeout(int seconds)
{
    readTimeoutCache();
    // Worked out before the store below overwrites the old value. Setting the cached mode again
    // does not count as leaving it.
    const bool leavingCachedMode = !hasStatus() && m_sessionTimeout.load() == kCachedModeTimeout
        && seconds != kCachedModeTimeout;
    int status = 0;
    const QByteArray encrypted = TovraAppContext::activeSessionEncryptNumber(seconds, &status);
    setRegistrationContext(&status);
    if (!hasStatus() && m_account) {
        m_account->sessionTimeout = encrypted;
        m_account->dirty = true;
        m_account->save();
        m_sessionTimeout.store(seconds);
        // The constructor accepts the storage key cache in place of a password, so leaving the
        // cached mode has to remove it.
        if (leavingCachedMode) {
            // The remembered-password files are never written here; remove them should they exist.
            QFile::remove(runtimeDataFilePath(QStringLiteral("pcc.tvr")));
            QFile::remove(runtimeDataFilePath(QStringLiteral("pcd.tvr")));
            removeStorageKeyCache();
        }
    }
    return status;
}

// Falls back to one hour through setSessionTimeout, which also removes the cached keys. A session
// in any other mode keeps its timeout.
void TovraSession::leaveCachedKeyMode()
{
    readTimeoutCache();
    if (!hasStatus() && m_sessionTimeout.load() == kCachedModeTimeout)
        setSessionTimeout(3600);
}

// Decrypts the account's value at first use and keeps it. lifetime may be null, and it is written
// even when the result is false.
bool TovraSession::defaultLifetime(int *lifetime)
{
    if (m_defaultTTL.load() == 0 && m_account) {
        int status = 0;
        const long value
            = TovraAppContext::activeSessionDecryptNumber(m_account->defaultTTL, 86400, &status);
        m_defaultTTL.store(int(value));
    }
    if (lifetime)
        *lifetime = m_defaultTTL.load();
    // Speaks of the recorded status alone, not of whether a value was read in this call.
    return !hasStatus();
}

void TovraSession::setHighE(qint64 value)
{
    if (!m_account)
        return;
    // A lower value is logged but still stored.
    if (value < m_account->highE)
        qCDebug(lcApi, "WARNING i am setting high ecid from a higher to a lower number");
    m_account->highE = value;
    m_account->dirty = true;
    m_account->save();
}

QString TovraSession::gcmId() const
{
    return m_account ? m_account->gcmID : QString();
}

void TovraSession::setBootTime(qint64 value)
{
    // Without an account the value is dropped; with one it is saved at once.
    if (!m_account)
        return;
    m_account->bootTime = value;
    m_account->dirty = true;
    m_account->save();
}

// ---- The active context, for the api host ----

bool TovraSession::hasActiveContext()
{
    // Can be true while activeSession() is still null: the context is set before the constructor
    // publishes the session.
    return activeSessionContext() != nullptr;
}

// cipher must not be null: it is written on a refusal too, so callers go by the return value.
bool TovraSession::encryptServerSessionBytes(const QByteArray &plain, QByteArray *cipher)
{
    // Owns the data the core hands out, so the conversion below must not release it as well.
    TovraCFRef<CFDataRef> out;
    const int ok = tovraContextEncServerSessionBytes(
        activeSessionContext(), cfOwn(qByteArrayToCFData(plain)).get(), out.out());
    *cipher = cfDataToQByteArray(out.get(), false);
    return ok != 0;
}

// The counterpart of the encryption above, with the same rules for plain.
bool TovraSession::decryptServerSessionBytes(const QByteArray &cipher, QByteArray *plain)
{
    TovraCFRef<CFDataRef> out;
    const int ok = tovraContextDecServerSessionBytes(
        activeSessionContext(), cfOwn(qByteArrayToCFData(cipher)).get(), out.out());
    *plain = cfDataToQByteArray(out.get(), false);
    return ok != 0;
}

QString TovraSession::contextUserNameHash()
{
    // The core hands this string over to the caller, so the conversion releases it, unlike the
    // receipt's fields. The two ids below work alike.
    return cfStringToQString(tovraContextGetUserNameHash(activeSessionContext()), true);
}

QString TovraSession::contextAppId()
{
    return cfStringToQString(tovraContextGetAppID(activeSessionContext()), true);
}

QString TovraSession::contextDevId()
{
    return cfStringToQString(tovraContextGetDevID(activeSessionContext()), true);
}

} // namespace TovraCore
