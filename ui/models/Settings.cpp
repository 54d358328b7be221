/*
 * Serves the settings screens from three places: members that live as long as the object, the
 * TovraSettings store, and the environment manager, which is looked up afresh for each use. Reads
 * that find no store or no environment fall back to false or an empty string. Two-factor sign-in
 * works through requests: set2FAEnabled(true) fetches a QR code and marks the feature enabled,
 * then set2FAActive(true, code) confirms it and marks it active. set2FAActive(false, code) undoes
 * both once its request succeeds. Signals carry the outcome of these steps to the screens.
 */
#include "ui/models/Settings.h"

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraAccountContexts.h"
#include "core/api/TovraRequestCompletion.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/model/TovraConvo.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraSettings.h"
#include "ui/TovraUiLog.h"

#include <QSysInfo>

namespace {

const QString kAlwaysReauthDisplay = QStringLiteral("always_reauth_display");

// The screens tell the failures of the two-factor requests apart by these tags.
const QString kTagEqual = QStringLiteral("EQUAL");
const QString kTagQRCode = QStringLiteral("GetQRCode");

EnvironmentMgr *environment()
{
    return runtimeEnvironmentMgr();
}

} // namespace

Settings::Settings(QSettings *store, QObject *parent, const SettingsEdition &edition)
    : QObject(parent)
    , m_edition(edition)
    , m_settings(qobject_cast<TovraSettings *>(store))
{
    // Read from the store once; later changes come through setEnableChangePW, which leaves the
    // store as it is.
    m_enableChangePW = m_settings && m_settings->changePwEnabled();
    // The alpha switches start off; the environment follows their initial state. The directory
    // switch is the user's opt-out: the server's permission stays the server's.
    if (EnvironmentMgr *env = environment()) {
        env->setDirectorySearchDisabled(false);
        env->setEnableCleanAttachments(false);
    }
}

Settings::~Settings() = default;

// ---- Members ------------------------------------------------------------------------------------

void Settings::setAutoLogoutTime(int value)
{
    // Assigning the present value is silent, as in the setters up to setEnableChangePW, so a
    // two-way QML binding settles instead of signalling back and forth. The value stays in the
    // member and is not written to the store.
    if (m_autoLogoutTime == value)
        return;
    m_autoLogoutTime = value;
    emit autoLogoutTimeChanged();
}

void Settings::setVisualNotification(bool value)
{
    if (m_visualNotification == value)
        return;
    m_visualNotification = value;
    qCDebug(lcUi) << "visual notifications are set to " << value;
    emit visualNotificationChanged();
}

void Settings::setAudioNotification(bool value)
{
    if (m_audioNotification == value)
        return;
    m_audioNotification = value;
    qCDebug(lcUi) << "audio notifications are set to " << value;
    emit audioNotificationChanged();
}

void Settings::setFileTransfer(bool value)
{
    if (m_fileTransfer == value)
        return;
    m_fileTransfer = value;
    emit fileTransferChanged();
}

void Settings::setIsDebug(bool value)
{
    if (m_isDebug == value)
        return;
    m_isDebug = value;
    emit isDebugChanged();
}

void Settings::setVerificationVideoTimeUnit(int value)
{
    if (m_verificationVideoTimeUnit == value)
        return;
    m_verificationVideoTimeUnit = value;
    qCDebug(lcUi) << "setting m_verificationVideoTimeUnit to " << value;
    emit verificationVideoTimeUnitChanged();
}

void Settings::setEnableChangePW(bool value)
{
    if (m_enableChangePW == value)
        return;
    m_enableChangePW = value;
    emit enableChangePWChanged();
}

void Settings::setIsPasswordConfigured(bool)
{
    emit isPasswordConfiguredChanged();
}

// ---- Build constants ----------------------------------------------------------------------------

bool Settings::isAutoUpdate() const
{
    // Only a build that configures the updater offers the update check.
#ifdef TOVRA_HAS_UPDATER
    return true;
#else
    return false;
#endif
}

bool Settings::isMac() const
{
#ifdef Q_OS_MACOS
    return true;
#else
    return false;
#endif
}

bool Settings::isWindows() const
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

bool Settings::isLinux() const
{
#ifdef Q_OS_LINUX
    return true;
#else
    return false;
#endif
}

bool Settings::isWindows7() const
{
    return isWindows7System(QSysInfo::productType(), QSysInfo::productVersion());
}

bool Settings::isWindows7System(const QString &productType, const QString &productVersion)
{
    // A prefix test, so "7" and "7sp1" both pass while "10" and "8.1" fail.
    return productType == QLatin1String("windows") && productVersion.startsWith(QLatin1Char('7'));
}

int Settings::minTTL() const
{
    return TovraCore::TovraConvo::kMinimumLifetime;
}

// ---- Store and environment reads ----------------------------------------------------------------

bool Settings::storeBool(const QString &key) const
{
    return m_settings && m_settings->value(key, false).toBool();
}

bool Settings::ssoEnabled() const
{
    return m_settings && m_settings->hasSsoNetworkId();
}

QString Settings::ssoNetworkId() const
{
    return m_settings ? m_settings->ssoNetworkId() : QString();
}

void Settings::setSsoNetworkId(const QString &id)
{
    if (!m_settings)
        return;
    m_settings->setSsoNetworkId(id);
    emit ssoEnabledChanged();
    emit isPasswordConfiguredChanged();
}

bool Settings::isFriendFinderEnabled() const
{
    const bool on = m_settings && m_settings->friendFinder();
    qCDebug(lcUi) << "Friend finder is " << on;
    return on;
}

bool Settings::isMacContactsEnabled() const
{
    const bool on = m_settings && m_settings->contactsPermission();
    qCDebug(lcUi) << "Mac Contact permissions is " << on;
    return on;
}

bool Settings::is2FAEnabled() const
{
    EnvironmentMgr *env = environment();
    return env && env->is2FAEnabled();
}

bool Settings::is2FAActive() const
{
    EnvironmentMgr *env = environment();
    return env && env->is2FAActive();
}

bool Settings::isAutoLoginEnabled() const
{
    return m_settings && m_settings->autoLogin();
}

bool Settings::isAutoUnlockMessages() const
{
    return m_settings && m_settings->autoUnlockMessages();
}

bool Settings::alwaysReauthenticate() const
{
    EnvironmentMgr *env = environment();
    return env && env->alwaysReauthenticate();
}

bool Settings::isAlwaysReauthDisplayEnabled() const
{
    return storeBool(kAlwaysReauthDisplay);
}

bool Settings::rememberPassword() const
{
    return m_settings && m_settings->rememberPassword();
}

QString Settings::getLastLoggedInUser()
{
    return m_settings ? m_settings->lastSuccessfulUser() : QString();
}

QString Settings::getPassword()
{
    return m_settings ? m_settings->password() : QString();
}

// ---- Two-factor authentication ------------------------------------------------------------------

void Settings::set2FAEnabled(bool flag)
{
    EnvironmentMgr *env = environment();
    // Without an environment is2FAEnabled gives false, so switching off ends here with the EQUAL
    // tag, while switching on goes on to the request and is refused in onQRCodeCompleted at the
    // latest.
    if (flag == is2FAEnabled()) {
        emit is2FAEnabledChanged(true, kTagEqual);
        return;
    }
    // Switching off needs no request here. Cancelling a confirmed setup starts in
    // set2FAActive(false, code), which leads back to this branch after its request succeeds.
    if (!flag) {
        if (env)
            env->set2FAEnabled(false, true);
        emit is2FAEnabledChanged(false, QString());
        return;
    }
    auto *context = new TovraGetQRCode(0);
    // The completion handler is attached before the request is posted, so a quick reply can't
    // arrive unheard. From here the context has one of two ends: the handler releases it after a
    // reply, or the branch below deletes it when posting fails.
    deliverCompletion(
        context, this,
        [this](TovraGetQRCode *done) {
            onQRCodeCompleted(done);
            // Deletion is deferred because this handler may be running from within the context's
            // own notification.
            done->deleteLater();
        },
        Qt::AutoConnection);
    if (!runtimePostRequest(context, false, 0)) {
        // Never sent: the screen hears of the failure instead of waiting for ever.
        delete context;
        emit is2FAEnabledChanged(true, kTagQRCode);
    }
}

void Settings::onQRCodeCompleted(TovraGetQRCode *context)
{
    EnvironmentMgr *env = environment();
    // A reply that succeeds but carries no QR text counts as a failure too, since the user would
    // have nothing to scan. All three cases leave the environment's flag as it was.
    if (!context->succeeded() || context->qrCode.isEmpty() || !env) {
        emit is2FAEnabledChanged(true, kTagQRCode);
        return;
    }
    env->set2FAEnabled(true, true);
    emit is2FAEnabledChanged(false, context->qrCode);
}

void Settings::set2FAActive(bool flag, const QString &code)
{
    if (flag == is2FAActive()) {
        emit is2FAActiveChanged(true);
        return;
    }
    // The second argument is the reverse of the flag, so it is true when two-factor authentication
    // is being switched off.
    auto *context = new TovraConfirmTwoFactor(code, !flag);
    // The wanted state is captured by value, because the reply may come after this call has
    // returned and onConfirmCompleted needs it to choose its branch.
    deliverCompletion(
        context, this,
        [this, flag](TovraConfirmTwoFactor *done) {
            onConfirmCompleted(done, flag);
            done->deleteLater();
        },
        Qt::AutoConnection);
    if (!runtimePostRequest(context, false, 0)) {
        // Never sent: handled as a refused request.
        context->status = -1;
        onConfirmCompleted(context, flag);
        delete context;
    }
}

void Settings::onConfirmCompleted(TovraConfirmTwoFactor *context, bool confirming)
{
    EnvironmentMgr *env = environment();
    // A success without an environment counts as a failure, as there is nowhere to record the new
    // state.
    const bool ok = context->succeeded() && env;
    if (confirming) {
        // setAutoLoginEnabled checks for two-factor authentication only when switching on, so the
        // call below is not refused; it signals only if automatic sign-in was on.
        if (ok) {
            // Automatic sign-in goes off with two-factor authentication.
            setAutoLoginEnabled(false);
            env->set2FAActive(true, true);
            emit is2FAActiveChanged(false);
        } else {
            set2FAEnabled(false); // drops the enabling that fetched the QR code
            emit is2FAActiveChanged(true);
        }
        return;
    }
    // Only a successful reply clears the two flags; after a failure both stay set, and the user
    // can try again with another code.
    if (ok) {
        set2FAEnabled(false);
        env->set2FAActive(false, true);
        emit is2FAActiveChanged(false);
    } else {
        emit is2FAActiveChanged(true);
    }
}

// ---- Automatic sign-in and the store's switches -------------------------------------------------

void Settings::setAutoLoginEnabled(bool flag)
{
    const QString errMsg1 = tr("Could not enable auto login.");
    QString errMsg2;
    if (!m_settings || m_settings->autoLogin() == flag)
        return;
    bool isError = false;
    // Only switching on can be refused. With two-factor authentication active and reauthentication
    // off, errMsg2 becomes "2FA is set" and isError true, so the store keeps false and the signal
    // reports the refusal.
    if (flag) {
        const bool twoFactor = is2FAActive();
        const bool reauth = alwaysReauthenticate();
        if (twoFactor && reauth)
            errMsg2 = tr("2FA and reauthentication are set");
        else if (twoFactor)
            errMsg2 = tr("2FA is set");
        else if (reauth)
            errMsg2 = tr("Reauthentication is set");
        isError = twoFactor || reauth;
    }
    if (!isError)
        m_settings->setAutoLogin(flag);
    // Sent for success and refusal alike. errMsg1 is filled in both cases, so a receiver must go
    // by isError and not by whether a text is present.
    emit isAutoLoginEnabledChanged(isError, false, errMsg1, errMsg2);
}

void Settings::setAutoUnlockMessages(bool flag)
{
    if (!m_settings || m_settings->autoUnlockMessages() == flag)
        return;
    m_settings->setAutoUnlockMessages(flag);
    emit isAutoUnlockMessagesChanged();
}

void Settings::setRememberPassword(bool flag)
{
    if (!m_settings || m_settings->rememberPassword() == flag)
        return;
    m_settings->setRememberPassword(flag);
}

// ---- Alpha switches -----------------------------------------------------------------------------

void Settings::setEnableVoiceMemo(bool)
{
    // The argument is unused: isVoiceMemoEnabled is fixed, and the signal makes a bound switch
    // read that value again. The other alpha setters work alike, and two of them also pass the
    // flag to the environment.
    emit enableVoiceMemoChanged();
}

void Settings::setEnableSettingsDrawer(bool)
{
    emit enableSettingsDrawerChanged();
}

void Settings::setEnableDirectorySearch(bool flag)
{
    emit enableDirectorySearchChanged();
    // The switch feeds the opposite into the environment: on means the user opts out.
    if (EnvironmentMgr *env = environment())
        env->setDirectorySearchDisabled(flag);
}

void Settings::setEnableApplicationSharing(bool)
{
    emit enableApplicationSharingChanged();
}

void Settings::setEnableAudioDeviceSelection(bool)
{
    emit enableAudioDeviceSelectionChanged();
}

void Settings::setEnableTcpFallback(bool)
{
    emit enableTcpFallbackChanged();
}

void Settings::setEnableForceTcp(bool)
{
    emit enableForceTcpChanged();
}

void Settings::setEnableCleanAttachments(bool flag)
{
    emit enableCleanAttachmentsChanged();
    // The flag goes to the environment alone; isCleanAttachmentsEnabled goes on giving false
    // whatever is passed.
    if (EnvironmentMgr *env = environment())
        env->setEnableCleanAttachments(flag);
}
