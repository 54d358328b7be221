// Device information, profiles and contacts, the contact finder and the verification videos.
#include "app/ContactActions.h"

#include "app/TovraAppLog.h"
#include "app/tovraMain.h"
#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraAccountContexts.h"
#include "core/api/TovraComposeCtx.h"
#include "core/api/TovraContactContexts.h"
#include "core/api/TovraNetworkContexts.h"
#include "core/api/TovraProfileJobContext.h"
#include "core/api/TovraSendContext.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/TovraConvoFind.h"
#include "core/control/TovraKeyVerificationMgr.h"
#include "core/model/Contact.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraOutbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraError.h"
#include "platform/tovracore/TovraCoreStatus.h"
#include "ui/front/PostRequest.h"
#include "ui/front/TovraFrontEnd.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/MessageItem.h"
#include "ui/models/MessageModel.h"

namespace {

// Argument of a device-info request: the session that asked, as a number.
constexpr int kArgAskingSession = 40;

// Nobody waits for the outcome, so a failed invitation is not reported to the user from here.
void inviteInstead(const QStringList &phones, const QStringList &emails)
{
    postAndForget(new TovraInviteUsersContext(phones, emails));
}

} // namespace

void ContactActions::slotDevInfoStart()
{
    auto *request = new TovraAccountInfoGetContext();
    // The session that asks: once it has ended (a quick sign-out), its answer concerns nobody.
    request->arguments.insert(
        kArgAskingSession, QVariant::fromValue(quintptr(TovraCore::TovraSession::activeSession())));
    postRequest(request, this, [this](TovraAccountInfoGetContext *done) { slotDevInfoDone(done); });
}

void ContactActions::slotDevInfoDone(TovraAccountInfoGetContext *c)
{
    if (!c)
        return;
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    // Tested before success, so that an error belonging to an ended session is not shown to
    // whoever is signed in now. Only an answer for the session still active gets through to the
    // branches below.
    if (!active || c->status == TOVRA_STATUS_NO_SESSION
        || quintptr(active) != c->getArgument(kArgAskingSession).value<quintptr>()) {
        qCInfo(lcApp, "DEVICE INFO: the session that asked has ended, its answer is dropped");
    } else if (!c->succeeded()) {
        m_main.showError(c->errorString());
    } else {
        m_state.session = active;
    }
}

void ContactActions::slotGetProfiles(const QList<TovraCore::TovraUser *> &users, bool needsBackup)
{
    runtimePostJob(new TovraProfileJobContext(users, needsBackup), true);
}

// Fetches one profile without asking the job for a backup, and marks the contact list itself as
// needing one. The mark is skipped when no session or contact manager exists.
void ContactActions::slotGetProfile(TovraCore::TovraUser *user)
{
    if (!user)
        return;
    runtimePostJob(new TovraProfileJobContext(user, false), true);
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    if (active && active->contactMan())
        active->contactMan()->markBackupNeeded();
}

void ContactActions::slotFriendFinderConfigComplete(bool findContacts)
{
    qCInfo(lcApp, findContacts ? "CONTACT FINDER: enabled" : "CONTACT FINDER: disabled");
    m_state.settings.setContactsPermission(findContacts);
    m_state.settings.setFriendFinder(findContacts);
    if (!findContacts && m_state.quickMain)
        m_state.quickMain->showMessageBox(
            tr("Got it!  We like our privacy too!  If you ever want to find out who else you know "
               "is using Tovra you can always turn it on in your settings.\n\nThe Tovra Team\nGOT "
               "IT!"),
            QStringLiteral("Contact Finder"), {}, {});
    // Reads the setting back after storing it, so the service follows what is stored and not the
    // argument.
    if (m_state.settings.friendFinder()) {
        qCInfo(lcApp, "CONTACT FINDER: starting friend finder service.");
        runtimeStartFriendFinder();
    } else {
        qCInfo(lcApp, "CONTACT FINDER: stopping friend finder service.");
        // There is no separate stop call: the setting is switched off first and the finder is then
        // woken.
        runtimeFriendFinderWake();
    }
    // Reached with either answer, because declining the contact finder must not keep the session
    // from starting.
    m_main.activateSession();
}

// The later switch for the same setting. Unlike the first-time question it shows no message,
// leaves the contacts permission alone and does not activate the session.
void ContactActions::updateFriendFinder(bool enable)
{
    m_state.settings.setFriendFinder(enable);
    if (enable)
        runtimeStartFriendFinder();
    else
        runtimeFriendFinderWake();
}

void ContactActions::updateUseMacContacts(bool enable)
{
    m_state.settings.setContactsPermission(enable);
    if (!enable && m_state.quickMain)
        m_state.quickMain->doNothing();
    // Done for both directions, since the invite list depends on whether contacts may be read.
    if (m_state.quickMain)
        m_state.quickMain->resetInviteModelStatus();
}

void ContactActions::validateEmailContact(const QString &address)
{
    qCInfo(lcApp).noquote() << QStringLiteral("invite email: ") + address;
    // The flag tells the kinds apart: true for an email address here, false for a phone number in
    // validatePhoneContact. Each kind has its own handler because the messages differ.
    auto *request = new TovraContactValidateContext(address, true);
    postRequest(
        request, this, [this](TovraContactValidateContext *done) { slotEmailValidate(done); });
}

void ContactActions::validatePhoneContact(const QString &number)
{
    qCInfo(lcApp).noquote() << QStringLiteral("invite phone: ") + number;
    auto *request = new TovraContactValidateContext(number, false);
    postRequest(
        request, this, [this](TovraContactValidateContext *done) { slotPhoneValidate(done); });
}

void ContactActions::slotEmailValidate(TovraContactValidateContext *c)
{
    if (!c)
        return;
    // A failed request and an empty result are handled alike: the contact is invited, provided the
    // request still carries one.
    if (!c->succeeded() || c->results.isEmpty()) {
        qCInfo(lcApp, "invite user");
        if (c->contact)
            inviteInstead(c->contact->phones(), c->contact->emails());
        return;
    }
    QStringList names;
    for (TovraCore::TovraUser *user : qAsConst(c->results)) {
        if (!user)
            continue;
        // Requested before the name is tested, so a user without a name yet has the profile
        // fetched even though the dialog leaves that user out.
        slotGetProfile(user);
        const QString name = user->getDisplayName(true);
        if (name.isEmpty()) {
            qCInfo(lcApp,
                "error, user id is empty so not adding them to email validate dialog "
                "messaage");
            continue;
        }
        names.append(name);
    }
    qCInfo(lcApp, "found user");
    // Several names are separated, so that the dialog does not run them together.
    if (m_state.quickMain)
        m_state.quickMain->showMessageBox(QStringLiteral("We added ")
                + names.join(QStringLiteral(", ")) + QStringLiteral(" to your contacts list"),
            QStringLiteral("Contact found"), {}, {});
}

// The phone counterpart of slotEmailValidate. It also invites when nothing is found, but builds
// its message as rich text and counts the users.
void ContactActions::slotPhoneValidate(TovraContactValidateContext *c)
{
    if (!c)
        return;
    if (!c->succeeded() || c->results.isEmpty()) {
        const QStringList phones = c->contact ? c->contact->phones() : QStringList();
        qCInfo(lcApp).noquote() << QStringLiteral("invite user with cell ")
                + phones.join(QStringLiteral(", "));
        if (c->contact)
            inviteInstead(phones, c->contact->emails());
        return;
    }
    QStringList names;
    for (TovraCore::TovraUser *user : qAsConst(c->results)) {
        if (!user)
            continue;
        // Only users whose name is still missing have their profile fetched, unlike the email
        // handler, which asks for each one found.
        if (user->getDisplayName(false).isEmpty())
            slotGetProfile(user);
        // Names come from other people's profiles: they are shown as text, not markup.
        names.append(user->getDisplayName(true).toHtmlEscaped());
    }
    // Each non-null result adds one entry, so null users are not counted. One entry picks the
    // singular texts; with three, %Ln is replaced by the 3 in the user's number format.
    const int count = names.size();
    const QString found = count == 1 ? tr("We found 1 contact using Tovra")
                                     : tr("We found %Ln contacts using Tovra", nullptr, count);
    const QString title
        = count == 1 ? tr("Contact Added") : tr("%Ln Contacts Added", nullptr, count);
    const QString text = QStringLiteral("<b>") + names.join(QStringLiteral("<br/>"))
        + QStringLiteral("</b><br/><br/>") + found
        + tr("We already added them to your contact list.");
    if (m_state.quickMain)
        m_state.quickMain->showMessageBox(text, title, {}, {});
}

void ContactActions::slotUserVideoUpdate(const QString &vinfo)
{
    // The verification info itself is not logged.
    qCInfo(lcApp, "tovraMain::slotUserVideoUpdate()");
    // The dialog closes only when there is verification info and a session is active; otherwise it
    // stays open.
    if (vinfo.isEmpty() || !TovraCore::TovraSession::activeSession())
        return;
    if (m_state.quickMain)
        m_state.quickMain->closeVideoVerificationDialog();
}

void ContactActions::slotSendVideoId(const QString &userName)
{
    qCInfo(lcApp).noquote() << QStringLiteral("send video ID for ") + userName;
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    // The finder is set up for a one-to-one conversation with the environment's largest TTL and
    // BOR values, or 0 for each when no environment exists yet.
    TovraConvoFind finder(true, environment ? environment->maxMessageTTL().toInt() : 0,
        environment ? environment->maxMessageBOR().toInt() : 0, QString(),
        TovraCore::TovraConvo::OneToOne);
    // A name the finder does not accept ends the request quietly, before a conversation is looked
    // up or created.
    if (!finder.addPendingUser(userName))
        return;
    // The pending user must have been added first, since the conversation is found or created for
    // that user.
    TovraCore::TovraConvo *convo = finder.findOrCreateConvo();
    if (!convo) {
        m_main.showError(QStringLiteral("Could not create convo."));
        return;
    }
    if (TovraCore::TovraKeyVerificationMgr *verification = runtimeKeyVerificationMgr())
        verification->requestVerification(convo);
}

// Finds the conversation the same way as slotSendVideoId, but reports failure through its result
// and shows no error. True means the request was posted, not that it has reached the other side.
bool ContactActions::sendNotNowVerification(const QString &userName)
{
    qCInfo(lcApp).noquote() << QStringLiteral("send NotNow Verification for ") + userName;
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    TovraConvoFind finder(true, environment ? environment->maxMessageTTL().toInt() : 0,
        environment ? environment->maxMessageBOR().toInt() : 0, QString(),
        TovraCore::TovraConvo::OneToOne);
    if (!finder.addPendingUser(userName)) {
        qCWarning(lcApp).noquote()
            << QStringLiteral("error attempting to send NotNow Verification for user: ") + userName;
        return false;
    }
    TovraCore::TovraConvo *convo = finder.findOrCreateConvo();
    if (!convo)
        return false;
    const bool posted = postAndForget(new TovraNotNowVerificationContext(convo));
    convo->setKeyVerState(4);
    return posted;
}
