/*
 * Drives a self-registration as a sequence of numbered steps shared with the server. One of three
 * beginnings (cloud, on-premises, forgotten password) posts the first step; a successful reply
 * names the next one, and processNextStep() turns that into a page, another post or the final
 * registration through the controllers. The mode, the step and the transaction id are the state
 * that ties the asynchronous replies together. After the registration come the contacts question
 * and the network invitation, which is joined or refused. A separate page history decides what is
 * shown and how far the user can go back.
 */
#include "signin/UserSelfProvisioningHelper.h"

#include "core/api/TovraApiLog.h"
#include "core/api/TovraNetworkContexts.h"
#include "core/api/TovraRequestCompletion.h"
#include "core/api/TovraServerReach.h"
#include "core/model/TovraAccount.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraSettings.h"
#include "signin/TovraProvisionUserContext.h"
#include "signin/TovraRegistrationCtx.h"
#include "signin/TovraSelfProvisioningControllers.h"

#include <QDebug>

namespace {

constexpr int kEmailPollMs = 5000;
// A negative next step from the server is mapped to this value. It is above 20, so goBackOneStep()
// no longer leaves the page once it is reached.
constexpr int kFinalStep = 24;
constexpr int kVideoUploadStep = 8;

} // namespace

UserSelfProvisioningHelper::UserSelfProvisioningHelper(
    TovraSelfProvisioningControllers *controllers, QObject *parent, RequestPoster poster)
    : QObject(parent)
    , m_controllers(controllers)
    , m_poster(std::move(poster))
{
    // Gives the history its first entry. The pageChanged sent here reaches no outside listener,
    // since nobody can connect before the constructor returns.
    setPage(PageEmailAndCode);
}

UserSelfProvisioningHelper::~UserSelfProvisioningHelper() = default;

QString UserSelfProvisioningHelper::reRecordVideoText()
{
    return tr("A technical error occurred.<br>Please re-record your video id.");
}

QString UserSelfProvisioningHelper::technicalErrorText()
{
    return tr("A technical error occurred.");
}

QString UserSelfProvisioningHelper::incorrectCredentialsText()
{
    return tr("Incorrect credentials – please try again");
}

QString UserSelfProvisioningHelper::invalidInviteCodeText()
{
    return tr("Invitation code is invalid.");
}

// ---- Properties ---------------------------------------------------------------------------------

#define TOVRA_STRING_SETTER(setter, member, signal)                                                \
    void UserSelfProvisioningHelper::setter(const QString &value)                                  \
    {                                                                                              \
        if (member == value)                                                                       \
            return;                                                                                \
        member = value;                                                                            \
        emit signal();                                                                             \
    }

// Each of these setters returns early on an equal value, so a two-way binding that writes the same
// text back doesn't signal endlessly.
TOVRA_STRING_SETTER(setEmail, m_email, emailChanged)
TOVRA_STRING_SETTER(setUsername, m_username, usernameChanged)
TOVRA_STRING_SETTER(setInvitecode, m_invitecode, invitecodeChanged)
TOVRA_STRING_SETTER(setRegToken, m_regToken, regTokenChanged)
TOVRA_STRING_SETTER(setCellphone, m_cellphone, cellphoneChanged)
TOVRA_STRING_SETTER(setFlagImg, m_flagImg, flagImgChanged)
TOVRA_STRING_SETTER(setVerificationCodeEmail, m_verificationCodeEmail, verificationCodeEmailChanged)
TOVRA_STRING_SETTER(setVerificationCodeCell, m_verificationCodeCell, verificationCodeCellChanged)
TOVRA_STRING_SETTER(setPassword, m_password, passwordChanged)

#undef TOVRA_STRING_SETTER

void UserSelfProvisioningHelper::setRegStatus(int value)
{
    if (m_regStatus == value)
        return;
    m_regStatus = value;
    emit regStatusChanged();
}

void UserSelfProvisioningHelper::setValidEmail(bool value)
{
    if (m_validEmail == value)
        return;
    m_validEmail = value;
    emit validEmailChanged();
}

void UserSelfProvisioningHelper::setValidCell(bool value)
{
    if (m_validCell == value)
        return;
    m_validCell = value;
    emit validCellChanged();
}

void UserSelfProvisioningHelper::setNetworkLogo(const QString &value)
{
    if (m_networkLogo == value)
        return;
    m_networkLogo = value;
    qCDebug(lcApi).noquote() << QStringLiteral("networkLogo=") + value;
    emit networkLogoChanged();
}

void UserSelfProvisioningHelper::setNetworkAdminEmail(const QString &value)
{
    m_networkAdminEmail = value;
    emit networkAdminEmailChanged();
}

void UserSelfProvisioningHelper::setNetworkName(const QString &value)
{
    m_networkName = value;
    emit networkNameChanged();
}

// Second name for the same flag: it ends in m_invalidEmailDomain and signals only
// invalidEmailDomainChanged.
void UserSelfProvisioningHelper::setInvalidEmail(bool bInvalidEmail)
{
    setInvalidEmailDomain(bInvalidEmail);
}

void UserSelfProvisioningHelper::setInvalidEmailDomain(bool value)
{
    if (m_invalidEmailDomain == value)
        return;
    m_invalidEmailDomain = value;
    emit invalidEmailDomainChanged();
}

// Signals even when the value is unchanged, so a second wrong code in a row is announced again.
void UserSelfProvisioningHelper::setInvalidSmsCode(bool value)
{
    m_invalidSmsCode = value;
    emit invalidSmsCodeChanged();
}

void UserSelfProvisioningHelper::setVerifiedEmail(bool value)
{
    if (m_verifiedEmail == value)
        return;
    m_verifiedEmail = value;
    emit verifiedEmailChanged();
}

// ---- Pages --------------------------------------------------------------------------------------

void UserSelfProvisioningHelper::setPage(int page)
{
    // Asking for the page on top changes nothing and sends no signal. The emptiness test is needed
    // because clear() leaves the history empty.
    if (!m_pageHistory.isEmpty() && m_pageHistory.last() == page)
        return;
    // A page occurs at most once in the history. With PageEmailAndCode, PageVerifyEmail,
    // PageVerifyPhone, asking for PageVerifyEmail cuts the list back to the first two, while a
    // page not yet in it is appended. The loop can't run past the start, since the page is known
    // to be there.
    if (m_pageHistory.contains(page)) {
        while (m_pageHistory.last() != page)
            m_pageHistory.removeLast();
    } else {
        m_pageHistory.append(page);
    }
    emit pageChanged();
}

void UserSelfProvisioningHelper::goBackOneStep()
{
    // The work files go even when the step back is then refused. From step 20 on, or with a single
    // page left, the page stays.
    m_video.removeWorkFiles();
    if (m_step >= 20 || m_pageHistory.size() <= 1)
        return;
    m_pageHistory.removeLast();
    emit pageChanged();
}

// Step 20 is set by registerWithPassword() for the cloud and forgotten-password modes. An
// on-premises registration goes straight to step 24, so this is false for it.
bool UserSelfProvisioningHelper::inRegistrationProcess() const
{
    return m_mode != ModeForgotPassword && m_step == 20;
}

void UserSelfProvisioningHelper::clear()
{
    // The members are written directly and not through the setters, which would signal one by one
    // while the rest still held old values.
    m_mode = ModeCloud;
    m_email.clear();
    m_username.clear();
    m_invitecode.clear();
    m_regToken.clear();
    // A password kept for an abandoned registration has no use left: it goes with the rest.
    m_password.clear();
    m_cellphone.clear();
    m_verificationCodeEmail.clear();
    m_verificationCodeCell.clear();
    m_validEmail = m_verifiedEmail = m_validCell = m_verifiedCell = false;
    m_invalidEmailDomain = m_invalidSmsCode = false;
    m_canChangePassword = m_userExists = false;
    m_networkDeclined = m_videoUploaded = false;
    m_step = 0;
    // No pageChanged follows from here; the next setPage() finds an empty history and enters its
    // page as the first.
    m_pageHistory.clear();
    m_regStatus = 0;
    m_networkAdminEmail.clear();
    m_networkName.clear();
    m_invitedNetworkId.clear();
    m_networkLogo.clear();
    // A confirmation outstanding for the registration just abandoned is no longer polled.
    m_emailTimer.stop();
    // Nor is its video compressed or sent: Record is free again.
    m_video.cancel();
    // The signals start only after the assignments above, so a slot that reads several properties
    // on the first one sees them all reset.
    emit emailChanged();
    emit usernameChanged();
    emit invalidEmailDomainChanged();
    emit invitecodeChanged();
    emit cellphoneChanged();
    emit verificationCodeEmailChanged();
    emit verificationCodeCellChanged();
    emit validEmailChanged();
    emit verifiedEmailChanged();
    emit validCellChanged();
    emit verifiedCellChanged();
    emit passwordChanged();
    emit processFinished();
    emit regStatusChanged();
    emit regTokenChanged();
    emit invalidSmsCodeChanged();
    emit networkLogoChanged();
    emit networkAdminEmailChanged();
    emit networkNameChanged();
    emit clearAll();
}

void UserSelfProvisioningHelper::beginContactFinderStep()
{
    // The permission starts as refused. askForContactsYes() turns it on, and declining simply
    // leaves it off.
    TovraSettings().setContactsPermission(false);
    // Being past 20, this step also bars the way back to the registration pages.
    m_step = 21;
    setPage(PageContactsPermission);
}

// ---- Requests -----------------------------------------------------------------------------------

bool UserSelfProvisioningHelper::post(TovraRequestContext *context)
{
    // A poster given to the constructor takes the place of the runtime's own posting.
    const bool posted = m_poster ? m_poster(context) : runtimePostRequest(context, false, 0);
    if (!posted) {
        qCDebug(lcApi).noquote() << QStringLiteral("UserSelfProvisioningHelper: could not post ")
                + context->typeName();
        // The context is disposed of here when nothing was posted, so a caller must not go on
        // using it after a false return.
        context->deleteLater();
    }
    return posted;
}

bool UserSelfProvisioningHelper::postStep(const QVariantMap &values, const QByteArray &blob,
    const std::function<void(TovraProvisionUserContext *)> &done)
{
    // Posts one provisioning step and runs done with the finished context, which is deleted right
    // after; done must copy what it wants to keep. The completion is attached before posting, so
    // an early reply can't be missed.
    auto *context = new TovraProvisionUserContext(values, blob);
    deliverCompletion(
        context, this,
        [done](TovraProvisionUserContext *finished) {
            done(finished);
            finished->deleteLater();
        },
        Qt::AutoConnection);
    return post(context);
}

void UserSelfProvisioningHelper::takeTransactionId(const TovraProvisionUserContext *context)
{
    // A reply with no id, or with a null one, keeps the id already held, because the following
    // posts quote it.
    const QVariant id = context->reply.value(QStringLiteral("transaction_id"));
    if (id.isValid() && !id.isNull())
        m_transactionId = id.toString();
}

void UserSelfProvisioningHelper::showError(const QString &text)
{
    // Without controllers the message is dropped.
    if (m_controllers)
        m_controllers->showError(text, QString());
}

// ---- The identity video ------------------------------------------------------------------------

void UserSelfProvisioningHelper::beginRecording()
{
    if (m_controllers) {
        // The key has to be renewed before the words are fetched: they are derived from it, and in
        // the other order the user would read out the words of the previous key.
        m_controllers->renewPreRegistrationData();
        m_controllers->setRandomWords(m_controllers->preRegistrationKeyPhrase());
    }
    setPage(PageRecordVideo);
    emit turnOnCamera();
}

void UserSelfProvisioningHelper::setVideoFilename(const QString &url)
{
    static const QString scheme = QStringLiteral("file://");
    m_video.setFileName(url.startsWith(scheme, Qt::CaseSensitive) ? url.mid(scheme.size()) : url);
    qCDebug(lcApi).noquote()
        << QStringLiteral("UserSelfProvisioningHelper::setVideoFilename: m_videoFilename=")
            + m_video.fileName();
}

void UserSelfProvisioningHelper::uploadVideo()
{
    m_video.start();
}

void UserSelfProvisioningHelper::videoCompressionStarted()
{
    // Lets the user choose a password without waiting for the reply to the video step. If that
    // reply leads to the final step while the password page is still on top, setPage() does
    // nothing. An on-premises user who can't change the password is left on the present page.
    if (m_mode == ModeCloud || m_canChangePassword)
        setPage(PagePassword);
}

bool UserSelfProvisioningHelper::postVideoStep(
    const QByteArray &video, const std::function<void(TovraProvisionUserContext *)> &done)
{
    // The step is recorded before the post; the reply overwrites it when videoAccepted() passes it
    // to processNextStep().
    m_step = kVideoUploadStep;
    return postStep({ { QStringLiteral("step"), kVideoUploadStep },
                        { QStringLiteral("transaction_id"), m_transactionId } },
        video, done);
}

void UserSelfProvisioningHelper::videoAccepted(const TovraProvisionUserContext *context)
{
    m_videoUploaded = true;
    // The id is taken first because processNextStep() may post the next request at once, and that
    // request carries m_transactionId. The other reply handlers keep the same order.
    takeTransactionId(context);
    processNextStep(context);
}

void UserSelfProvisioningHelper::videoRejected()
{
    showError(reRecordVideoText());
    // If the permission page is in the history, the pages after it, such as recording and
    // password, are dropped, so going back doesn't lead to them.
    setPage(PageVideoPermission);
}

// ---- Beginning a registration -------------------------------------------------------------------

void UserSelfProvisioningHelper::onPremBegin(
    const QString &username, const QString &password, const QString &regToken)
{
    // The name and token are trimmed, but the password is passed as typed, since spaces may belong
    // to it.
    begin(ModeOnPrem, QString(), QString(), username.trimmed(), password, regToken.trimmed());
}

void UserSelfProvisioningHelper::cloudBegin(const QString &email, const QString &inviteCode)
{
    if (email.isEmpty() || inviteCode.isEmpty())
        return;
    // No password is known yet in this mode; it is asked for on the password page at the final
    // step.
    begin(ModeCloud, email.trimmed(), inviteCode.trimmed(), QString(), QString(), QString());
}

void UserSelfProvisioningHelper::forgotPasswordBegin(const QString &email)
{
    if (email.isEmpty())
        return;
    begin(ModeForgotPassword, email.trimmed(), QString(), QString(), QString(), QString());
}

void UserSelfProvisioningHelper::begin(int mode, const QString &email, const QString &inviteCode,
    const QString &username, const QString &password, const QString &regToken)
{
    m_mode = mode;
    m_email = email;
    m_invitecode = inviteCode;
    m_username = username;
    m_password = password;
    m_regToken = regToken;
    emit emailChanged();
    emit usernameChanged();
    emit invitecodeChanged();
    emit regTokenChanged();
    emit passwordChanged();

    // On-premises starts at step 0, a forgotten password at 6 and a cloud registration at 1.
    m_step = mode == ModeOnPrem ? 0 : (mode == ModeForgotPassword ? 6 : 1);
    QVariantMap values { { QStringLiteral("step"), m_step },
        { QStringLiteral("product"), TovraCore::TovraRegistrationCtx::productType() } };
    // Empty fields are left out, so the mode decides what is sent: e-mail and invitation code for
    // the cloud, e-mail alone for a forgotten password, user name and token on-premises. The
    // password isn't among them; it waits for registerWithPassword().
    const auto addIfSet = [&values](const char *name, const QString &value) {
        if (!value.isEmpty())
            values.insert(QString::fromLatin1(name), value);
    };
    addIfSet("email", m_email);
    addIfSet("username", m_username);
    addIfSet("regtoken", m_regToken);
    addIfSet("icode", m_invitecode);
    setVerifiedEmail(false);

    postStep(values, QByteArray(), [this](TovraProvisionUserContext *context) {
        if (!context->succeeded()) {
            qCDebug(lcApi).noquote() << QStringLiteral(": getResult() = ") + context->errorText;
            if (context->invalidEmailDomain) {
                setInvalidEmailDomain(true);
            } else if (context->emailExists) {
                // Remembered for registerWithPassword(), where it turns an on-premises
                // registration from a new user into a sync.
                m_userExists = true;
                // With an invitation code and no password at step 1 there is nothing to register
                // with, so the user is told the name exists.
                if (!m_invitecode.isEmpty() && m_password.isEmpty() && m_step == 1) {
                    emit usernameExists();
                    showError(
                        context->errorText + QStringLiteral(". Invite code is no longer valid."));
                } else {
                    // An on-premises user who exists already is registered at once with the
                    // password typed at the beginning. An empty password makes this call do
                    // nothing.
                    registerWithPassword(m_password);
                }
            } else if (serverUnreachable(*context)) {
                emit serverNotReached();
                showError(serverUnreachableText());
            } else if (m_controllers) {
                emit invalidInviteCode();
                showError(invalidInviteCodeText());
            }
            return;
        }
        takeTransactionId(context);
        m_salt = context->reply.value(QStringLiteral("salt")).toString();
        // On-premises, registerWithPassword() passes the salt on for a new user, so without one
        // the registration stops here. The other modes don't use it.
        if (m_salt.isEmpty() && m_mode == ModeOnPrem) {
            qCDebug(lcApi, "New registration failed to receive SALT value");
            setRegStatus(2);
            return;
        }
        // With a number from the server, step 3 sends the code straight away instead of asking for
        // a phone number.
        const QVariant cell = context->reply.value(QStringLiteral("cell"));
        if (cell.isValid() && cell.toString() != m_cellphone)
            m_cellphone = cell.toString();
        m_invalidEmailDomain = false;
        emit invalidEmailDomainChanged();
        // On-premises this leads to the password page at the final step, where otherwise the
        // password typed at the beginning would be used.
        if (context->reply.value(QStringLiteral("canChangePassword")).toLongLong() != 0)
            m_canChangePassword = true;
        processNextStep(context);
    });
}

// ---- Steps --------------------------------------------------------------------------------------

void UserSelfProvisioningHelper::processNextStep(const TovraProvisionUserContext *context)
{
    // A next step of 3 is taken as it is, while -1 becomes 24. With a null context the step
    // already in m_step is carried out.
    if (context)
        m_step = context->nextStep < 0 ? kFinalStep : context->nextStep;
    switch (m_step) {
    case 1:
        setPage(PageEmailAndCode);
        break;
    case 2:
    case 7:
        setPage(PageVerifyEmail);
        // The check posts m_step itself, so this one branch serves both step 2 and step 7.
        checkEmail();
        break;
    case 3:
        // With a known number the code is sent and sendPhoneVerification() switches to
        // PageVerifyPhone by itself.
        if (!m_cellphone.isEmpty())
            sendPhoneVerification();
        else
            setPage(PageEnterPhone);
        break;
    case 4:
        setPage(PageVerifyPhone);
        break;
    case 5:
        // Needs nothing from the user: the confirmation is posted and its reply leads on.
        confirmStep();
        break;
    case 6:
        // Step 6 is what begin() posts for a forgotten password. Coming back as a next step it is
        // only logged, and the page stays.
        qCDebug(lcApi, "Got forgotPasswordVerificationStatus from server. That shouldn't happen.");
        break;
    case 8:
        setPage(PageVideoPermission);
        break;
    case kFinalStep:
        // On-premises the password was given at the beginning, so the registration can start
        // without another page. The other two modes still have to ask for it.
        if (m_mode == ModeOnPrem) {
            if (m_canChangePassword)
                setPage(PagePassword);
            else
                registerWithPassword(m_password);
        } else if (m_mode == ModeCloud || m_mode == ModeForgotPassword) {
            setPage(PagePassword);
        }
        break;
    default:
        qCDebug(lcApi) << "===== CASE" << m_step << "WASN'T HANDLED!!!! =====";
        break;
    }
}

void UserSelfProvisioningHelper::confirmStep()
{
    postStep(
        { { QStringLiteral("step"), 5 }, { QStringLiteral("transaction_id"), m_transactionId } },
        QByteArray(), [this](TovraProvisionUserContext *context) {
            if (!context->succeeded()) {
                showError(technicalErrorText());
                return;
            }
            takeTransactionId(context);
            processNextStep(context);
        });
}

void UserSelfProvisioningHelper::checkEmail()
{
    // A check still waiting for its reply is not doubled by the timer.
    if (m_emailCheck)
        return;
    const QVariantMap values { { QStringLiteral("step"), m_step },
        { QStringLiteral("transaction_id"), m_transactionId } };
    // This method runs again on each tick, and every connect() adds a connection. Without the
    // disconnect one tick would call it twice, then three times, and so on.
    m_emailTimer.disconnect();
    m_emailTimer.setInterval(kEmailPollMs);
    connect(&m_emailTimer, &QTimer::timeout, this, &UserSelfProvisioningHelper::checkEmail);

    // Built here and not through postStep(), because the pointer has to be kept in m_emailCheck
    // while the reply is outstanding.
    auto *context = new TovraProvisionUserContext(values, QByteArray());
    deliverCompletion(
        context, this,
        [this](TovraProvisionUserContext *finished) {
            finished->deleteLater();
            // Must be reset before processNextStep() below, which can call checkEmail() again; a
            // pointer still set would make that call return without posting.
            m_emailCheck = nullptr;
            if (m_transactionId.isNull())
                return;
            if (!finished->succeeded()) {
                // One box, not one every 5 s: the poll ends until the user asks again.
                m_emailTimer.stop();
                showError(incorrectCredentialsText());
                return;
            }
            if (finished->reply.value(QStringLiteral("email")).toLongLong() != 0) {
                // Confirmed: the poll ends before the next step, which may be another e-mail check
                // that starts it anew.
                m_emailTimer.stop();
                setVerifiedEmail(true);
                processNextStep(finished);
            } else if (!m_emailTimer.isActive()) {
                qCDebug(lcApi, "EMAIL NOT Verified!  Retrying!");
                m_emailTimer.start();
            }
        },
        Qt::AutoConnection);
    // Set before posting, so that a reply delivered at once clears it instead of being overwritten
    // by this assignment.
    m_emailCheck = context;
    post(context);
}

void UserSelfProvisioningHelper::sendPhoneVerification()
{
    // Needs both a transaction and a number; otherwise nothing is posted and the page stays.
    if (m_transactionId.isNull() || m_cellphone.isEmpty())
        return;
    m_step = 3;
    qCDebug(lcApi).noquote() << QStringLiteral("sending code to cell phone ") + m_cellphone;
    postStep({ { QStringLiteral("step"), 3 }, { QStringLiteral("transaction_id"), m_transactionId },
                 { QStringLiteral("cell"), m_cellphone } },
        QByteArray(), [this](TovraProvisionUserContext *context) {
            if (!context->succeeded()) {
                qCDebug(lcApi).noquote()
                    << QStringLiteral("phone verification failed: ") + context->errorText;
                return;
            }
            takeTransactionId(context);
            processNextStep(context);
        });
    // Shown without waiting for the reply. When the reply then names step 4, setPage() finds the
    // page already on top.
    setPage(PageVerifyPhone);
}

void UserSelfProvisioningHelper::testEnteredSMSCode()
{
    if (m_transactionId.isNull() || m_verificationCodeCell.isEmpty())
        return;
    m_step = 4;
    postStep({ { QStringLiteral("step"), 4 }, { QStringLiteral("transaction_id"), m_transactionId },
                 { QStringLiteral("cell_auth"), m_verificationCodeCell } },
        QByteArray(), [this](TovraProvisionUserContext *context) {
            if (!context->succeeded()) {
                // The verification page stays, so another code can be entered. The next accepted
                // code takes the mark away.
                setInvalidSmsCode(true);
                return;
            }
            takeTransactionId(context);
            setInvalidSmsCode(false);
            processNextStep(context);
        });
}

void UserSelfProvisioningHelper::registerWithPassword(const QString &password)
{
    // Checked before the local account is reset below, so a call that can't lead to a registration
    // leaves that account alone.
    if (password.isEmpty() || (m_email.isEmpty() && m_username.isEmpty()) || !m_controllers)
        return;
    m_controllers->slotResetAccount();
    if (m_mode == ModeOnPrem) {
        m_step = kFinalStep;
        // A new user goes with the salt, newUser true and sync false; an existing one with an
        // empty salt, newUser false and sync true. The password from the beginning and the one
        // passed in go separately, and they are equal when processNextStep() calls this without a
        // password page.
        m_controllers->slotRegisterOnPrem(m_username, m_password, password,
            m_userExists ? QString() : m_salt, m_transactionId, !m_userExists, m_userExists);
    } else if (m_mode == ModeCloud || m_mode == ModeForgotPassword) {
        m_step = 20;
        // Here the e-mail address serves as the user id. It is always a new user without sync, and
        // only a forgotten password asks for a rekey.
        m_controllers->slotRegisterEnterprise(
            m_email, password, m_transactionId, true, false, m_mode == ModeForgotPassword);
    }
}

// ---- Contacts and the network invitation --------------------------------------------------------

void UserSelfProvisioningHelper::askForContactsYes()
{
    qCDebug(lcApi, "CONTACT FINDER: enabled");
    {
        TovraSettings settings;
        settings.setContactsPermission(true);
        settings.setFriendFinder(true);
    }
    if (m_controllers)
        m_controllers->resetInviteModelStatus();
    fetchInvites();
}

void UserSelfProvisioningHelper::askForContactsDecline()
{
    qCDebug(lcApi, "CONTACT FINDER: disabled");
    // Declining skips the settings but not the invitations, which are fetched either way. The
    // permission was already set to false by beginContactFinderStep().
    fetchInvites();
}

void UserSelfProvisioningHelper::fetchInvites()
{
    auto *context = new TovraNetworkInvitesGetContext;
    deliverCompletion(
        context, this,
        [this](TovraNetworkInvitesGetContext *finished) {
            invitesReceived(finished);
            finished->deleteLater();
        },
        Qt::AutoConnection);
    post(context);
}

void UserSelfProvisioningHelper::invitesReceived(TovraNetworkInvitesGetContext *context)
{
    if (!context->succeeded()) {
        qCDebug(lcApi, "Get network invites failed");
        return;
    }
    // With nothing to choose, the network page is skipped and the contacts are loaded directly.
    if (context->invites.isEmpty()) {
        if (m_controllers) {
            qCDebug(lcApi, "user has no invites so loading directly");
            m_controllers->slotContactManagementStart();
        }
        m_step = kFinalStep;
        return;
    }
    // Copied because the context is deleted once this method returns. The reference below points
    // into the member, so m_invites must not be changed while it is in use.
    m_invites = context->invites;
    const TovraNetworkInfo &first = m_invites.first();
    const QString imageId = QStringLiteral("invite_") + first.id;
    if (!first.image.isNull()) {
        // A deep copy, so the picture doesn't depend on the context's data.
        m_networkImage = first.image.copy();
        if (m_controllers)
            m_controllers->addImage(imageId, m_networkImage);
    } else {
        // Drops the picture of an earlier invitation; otherwise slotNetworkJoined() would store it
        // with this network.
        m_networkImage = QImage();
    }
    setNetworkLogo(QStringLiteral("image://imageserver/") + imageId);
    // value(0) gives an empty text when the invitation names no administrator, where first() would
    // need at least one entry.
    setNetworkAdminEmail(first.admins.value(0));
    setNetworkName(first.name);
    m_invitedNetworkId = first.id;
    m_step = 23;
    setPage(PageSelectNetwork);
}

void UserSelfProvisioningHelper::postJoin(const QString &networkId, const QStringList &ids)
{
    // The completion doesn't delete this context; slotNetworkJoined() does so at its end.
    auto *context = new TovraNetworkJoinContext(networkId, ids);
    deliverCompletion(
        context, this, [this](TovraNetworkJoinContext *done) { slotNetworkJoined(done); },
        Qt::AutoConnection);
    post(context);
}

void UserSelfProvisioningHelper::joinAvailableNetwork()
{
    m_joinList = QStringList { QString() };
    postJoin(m_invitedNetworkId, m_joinList);
}

void UserSelfProvisioningHelper::joinIndy()
{
    TovraCore::TovraSession *session = TovraCore::TovraSession::activeSession();
    const QString currentNetworkId = session ? session->networkId() : QString();
    // Set before the join is posted, since slotNetworkJoined() reads it to avoid storing the
    // invited network in the account.
    m_networkDeclined = true;

    // A copy of its own for the completion, because the member may have changed by the time the
    // reply arrives.
    const QString invited = m_invitedNetworkId;
    auto *refuse = new TovraNetworkRefuseContext({ invited });
    deliverCompletion(
        refuse, this,
        [invited](TovraNetworkRefuseContext *finished) {
            qCDebug(lcApi).noquote() << QStringLiteral("refuse ") + invited
                    + (finished->succeeded() ? QStringLiteral(" network successful")
                                             : QStringLiteral(" network failed"));
            finished->deleteLater();
        },
        Qt::AutoConnection);
    // The join below doesn't wait for this reply, whose outcome is only logged.
    post(refuse);

    m_joinList = QStringList { invited };
    // The network id is the current one here, with the refused network in the list;
    // joinAvailableNetwork() passes the invited network as the id instead.
    postJoin(currentNetworkId, m_joinList);

    TovraCore::TovraAccount *account = m_controllers ? m_controllers->signedInAccount() : nullptr;
    // An account that has no network, or still carries the refused one, loses its network fields.
    // One in another network keeps them. The controllers can be used inside, since the account
    // could only come from them.
    if ((currentNetworkId.isEmpty() || currentNetworkId == invited) && account) {
        account->networkId.clear();
        account->networkName.clear();
        account->networkAdminEmail.clear();
        account->dirty = true;
        account->save();
        m_controllers->slotRefreshNetworkInfo();
    } else {
        m_step = kFinalStep;
    }
}

void UserSelfProvisioningHelper::slotNetworkJoined(TovraNetworkJoinContext *context)
{
    // Without an active session nothing is stored and the step stays; the context is still deleted
    // below.
    TovraCore::TovraSession *session = TovraCore::TovraSession::activeSession();
    if (session) {
        TovraCore::TovraAccount *account = session->account();
        if (account)
            account->lastEnterpriseDirectoryUpdate = 0;
        m_step = kFinalStep;
        // The contacts are loaded whether or not the join succeeded.
        if (m_controllers)
            m_controllers->slotContactManagementStart();
        // A refused join leaves the account outside the network: nothing of it is stored.
        const bool joined = context && context->succeeded();
        if (!joined)
            qCDebug(lcApi, "join network failed");
        // The invited network is stored only when the user accepted it, the server agreed and the
        // session has an account. After joinIndy() the first condition fails even for a successful
        // join.
        if (!m_networkDeclined && joined && account) {
            account->networkId = m_invitedNetworkId;
            account->networkName = m_networkName;
            account->networkAdminEmail = m_networkAdminEmail;
            // An invitation without a picture clears the one the account had, so no picture of
            // another network remains.
            account->networkImage = m_networkImage.isNull()
                ? nullptr
                : std::make_unique<QImage>(m_networkImage.copy());
            account->dirty = true;
            account->save();
            if (m_controllers)
                m_controllers->slotRefreshNetworkInfo();
        }
    }
    // Done on every path, with or without a session, because postJoin() leaves the deletion to
    // this method.
    if (context)
        context->deleteLater();
}
