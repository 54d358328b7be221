// Session ticks, typed messages, profiles and contacts, verification videos and the expiry policy.
#include "app/SessionPolicy.h"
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
#include "core/store/TovraGlobalLists.h"
#include "core/transport/MessageComposer.h"
#include "platform/tovracore/TovraCoreStatus.h"
#include "ui/front/TovraFrontEnd.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/DashboardData.h"
#include "ui/models/MessageItem.h"
#include "ui/models/MessageModel.h"

#include <QCoreApplication>

#include <memory>

namespace {

// Argument of a device-info request: the session that asked, as a number.
constexpr int kArgAskingSession = 40;

// A missing front end, model or conversation all come back as null, so callers need a single
// check.
ConvoItem *findConvoItem(TovraFrontEnd *frontEnd, bool isRoomMsg, const QString &convoId)
{
    if (!frontEnd)
        return nullptr;
    ConvoModel *model = isRoomMsg ? frontEnd->roomsConvoModel() : frontEnd->oneToOneConvoModel();
    return model ? model->findItem(convoId) : nullptr;
}

// Accepts a null item, as findConvoItem may return one. The message still belongs to the model's
// side, and the caller must not delete it.
TovraCore::TovraMessage *findMessage(ConvoItem *item, const QString &msgId)
{
    MessageModel *messages = item ? item->messageModel() : nullptr;
    MessageItem *found = messages ? messages->findItem(msgId) : nullptr;
    return found ? found->message() : nullptr;
}

} // namespace

void tovraMain::slotStatus()
{
    const TovraApplicationState s = applicationState;
    // In the other states, sleep and sign-out among them, a tick only records its time: no
    // refresh, no clean-up and no relogin check.
    if (s != RELOGIN_FAILED && s != STARTED && s != WAKE) {
        lastStatusTick = nowSecs();
        return;
    }
    const QDateTime previous = QDateTime::fromSecsSinceEpoch(lastStatusTick);
    // Calendar dates are compared, not elapsed hours: a tick at 23:59:50 followed by one at
    // 00:00:10 counts as a new day after only 20 seconds, while 08:00 and 20:00 on one date do
    // not.
    const bool newDay = previous.date() != now().date();
    if (quickMain) {
        for (ConvoModel *model :
            { quickMain->roomsConvoModel(), quickMain->oneToOneConvoModel() }) {
            if (!model)
                continue;
            for (MessageModel *messages : model->messageModels()) {
                messages->refreshRemainingTtl();
                // "Today" and "Yesterday" move on with the date.
                if (newDay)
                    messages->refreshHeaderDates();
            }
        }
    }
    lastStatusTick = nowSecs();
    cleanTemporaryFiles(false);
    // The time is recorded again after the check, so that whatever reloginCheck takes is not
    // counted in the gap before the next tick.
    if (session) {
        reloginCheck();
        lastStatusTick = nowSecs();
    }
}

void tovraMain::slotBackupTick()
{
    if (applicationState != STARTED)
        return;
    auto *backup = new TovraConvoBackupContext();
    // No completion slot is connected to this request. The requests posted with false in this file
    // have a slot that deletes them; this one is left to the runtime once it is accepted.
    if (!runtimePostRequest(backup, true, 0)) {
        delete backup; // a refused post leaves the context with its maker
        qCWarning(lcApp, "BACKUP: the conversation backup could not be posted.");
    }
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    if (active && active->contactMan() && active->contactMan()->backupPending())
        active->contactMan()->startContactBackup();
}

// The entry is added and removed under the same string, so both literals must stay equal. States
// other than these two leave it as it is.
void tovraMain::slotFileTransferServiceState(TovraServiceState state)
{
    if (state == ServiceLoggedIn)
        tovraAddBusyService(QStringLiteral("FileTransferService"));
    else if (state == ServiceLoggedOut)
        tovraRemoveBusyService(QStringLiteral("FileTransferService"));
}

void tovraMain::slotTaskServiceState(TovraServiceState state)
{
    Q_UNUSED(state)
}

void tovraMain::slotMessageStart(const QString &inMsg, TovraCore::TovraConvo *currentConvo)
{
    MessageComposer *composer = runtimeMessageComposer();
    if (!currentConvo)
        return;
    // The text is sent to the conversation's group id. Without a composer the outcome is a
    // default-constructed one and goes through the same checks below.
    const MessageSendOutcome outcome
        = composer ? composer->send({ currentConvo->vGroupID, inMsg }) : MessageSendOutcome();
    // A message that was not queued gets the connection notice, and any text in the outcome is
    // then left out, so the user sees one dialog at most.
    if (outcome.status == MessageSendStatus::NotQueued)
        showServerConnectionError();
    else if (!outcome.text.isEmpty())
        showError(outcome.text);
}

void tovraMain::slotMessageDone(MessageSendOutcome outcome)
{
    Q_UNUSED(outcome)
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    // The outcome plays no part: where the environment demands transitive trust, any finished send
    // leads to the check for unverified users.
    if (environment && environment->requireTransitiveTrust() && quickMain)
        quickMain->checkForUnverified();
}

void tovraMain::slotResendSelectedMessagesSlot(
    bool isRoomMsg, const QString &convoId, const QVariant &msgIds)
{
    // Checked once before the loop, so an offline user gets one notice and not one for each
    // selected message. With no dashboard the check is passed over and the resend goes on.
    if (quickMain && quickMain->dashboard() && !quickMain->dashboard()->isServerConnected()) {
        showServerConnectionError();
        return;
    }
    ConvoItem *item = findConvoItem(quickMain, isRoomMsg, convoId);
    if (!item) {
        qCWarning(lcApp, "ERROR: ConvoItem is null, cannot resend msg");
        return;
    }
    const QStringList ids = msgIds.toStringList();
    for (const QString &id : ids) {
        TovraCore::TovraMessage *message = findMessage(item, id);
        // A selection may mix sent and failed messages; only those in the SendError state are sent
        // again, and ids that no longer match a row are passed over.
        if (!message || message->state != TovraCore::TovraMessage::SendError)
            continue;
        // The resend goes to the users named in the message's error records. Errors for Ann, Ben
        // and Ann again give the list Ann, Ben, because a user already in it is skipped, as is a
        // reference that finds no user.
        QList<TovraCore::TovraUser *> recipients;
        // The list and its records are ours.
        const std::unique_ptr<QList<TovraCore::TovraError *>> errors(message->getErrors());
        // This copies the pointers only. The smart pointer above frees the list object, and the
        // records themselves are freed separately after the loop.
        const QList<TovraCore::TovraError *> failed
            = errors ? *errors : QList<TovraCore::TovraError *>();
        for (TovraCore::TovraError *error : failed) {
            TovraCore::TovraUser *user = TovraCore::TovraUser::findInList(error->userRef());
            if (!user || recipients.contains(user))
                continue;
            qCInfo(lcApp).noquote()
                << QStringLiteral("tovraMain::slotResendSelectedMessagesSlot(), userref = ")
                    + user->getUserName();
            recipients.append(user);
        }
        // Must come after the loop, which reads each record's user reference. The recipients are
        // separate user records and are not touched by this.
        qDeleteAll(failed);
        auto *send = new TovraSendContext(message, recipients);
        connect(send, &TovraSendContext::signalRequestCompleted, this, &tovraMain::slotResendDone,
            Qt::QueuedConnection);
        // A refused send never reaches slotResendDone, so the context is deleted here.
        if (!runtimeSendMessage(send, false))
            delete send;
    }
}

void tovraMain::slotResendDone(TovraSendContext *ctx)
{
    if (ctx)
        ctx->deleteLater();
}

void tovraMain::slotKillSelectedMessagesSlot(
    bool isRoomMsg, const QString &convoId, const QVariant &msgIds)
{
    const QStringList ids = msgIds.toStringList();
    qCInfo(lcApp).noquote() << QStringLiteral("in delete slot, list size=")
            + QString::number(ids.size());
    ConvoItem *item = findConvoItem(quickMain, isRoomMsg, convoId);
    if (!item)
        return;
    for (const QString &id : ids) {
        TovraCore::TovraMessage *message = findMessage(item, id);
        if (!message)
            continue;
        // A listed record belongs to its conversation; taken out of the list, to nobody. The row
        // still points at it until the removal reaches the model: reaped, never deleted here.
        TovraCore::TovraConvo *convo = message->convo;
        // Taken before the removal, because the same id is needed afterwards to look the message
        // up again.
        const QString msgId = message->getMsgID();
        // The pointers are compared, not just the ids: a different record listed under the same id
        // does not count as this message.
        const bool listed = convo && convo->findMessage(msgId) == message;
        message->remove(true);
        // Reaping needs both halves: the message was in the list before and is gone from it now.
        // One that remove left in the list still belongs to its conversation, and one that was not
        // listed to begin with is left alone.
        if (listed && convo->findMessage(msgId) != message)
            message->reap();
    }
    // Gives pending events a chance to run before returning. The message pointers used in the loop
    // must not be used after this point.
    QCoreApplication::processEvents();
}

void tovraMain::slotDevInfoStart()
{
    auto *request = new TovraAccountInfoGetContext();
    // The session that asks: once it has ended (a quick sign-out), its answer concerns nobody.
    request->arguments.insert(
        kArgAskingSession, QVariant::fromValue(quintptr(TovraCore::TovraSession::activeSession())));
    connect(request, &TovraAccountInfoGetContext::signalRequestCompleted, this,
        &tovraMain::slotDevInfoDone, Qt::QueuedConnection);
    // A refused request gets no answer, so it is deleted here; an accepted one is deleted by
    // slotDevInfoDone.
    if (!runtimePostRequest(request, false, 0))
        delete request;
}

void tovraMain::slotDevInfoDone(TovraAccountInfoGetContext *c)
{
    if (!c)
        return;
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    // The asking session is kept as a number and only compared, never followed, since the object
    // may be gone. A request made without a session carries 0, which cannot equal an active
    // session, so its answer is dropped as well.
    if (!active || c->status == TOVRA_STATUS_NO_SESSION
        || quintptr(active) != c->getArgument(kArgAskingSession).value<quintptr>()) {
        qCInfo(lcApp, "DEVICE INFO: the session that asked has ended, its answer is dropped");
    } else if (!c->succeeded()) {
        showError(c->errorString());
    } else {
        // While this member is null, slotStatus leaves out its relogin check and
        // showMessageNotification shows nothing.
        session = active;
    }
    c->deleteLater();
}

void tovraMain::slotGetProfiles(const QList<TovraCore::TovraUser *> &users, bool needsBackup)
{
    // The result of the post is not looked at, so a refused job brings no message. signOut cuts
    // the contact manager's signal from this slot before the session closes.
    runtimePostJob(new TovraProfileJobContext(users, needsBackup), true);
}

void tovraMain::slotGetProfile(TovraCore::TovraUser *user)
{
    if (!user)
        return;
    // The job is told that no backup is needed, and the contact manager is marked directly below
    // instead, provided a session is active.
    runtimePostJob(new TovraProfileJobContext(user, false), true);
    TovraCore::TovraSession *active = TovraCore::TovraSession::activeSession();
    if (active && active->contactMan())
        active->contactMan()->markBackupNeeded();
}

void tovraMain::slotFriendFinderConfigComplete(bool findContacts)
{
    qCInfo(lcApp, findContacts ? "CONTACT FINDER: enabled" : "CONTACT FINDER: disabled");
    // One answer sets both the contacts permission and the finder itself, so the two agree after
    // this dialog.
    settings.setContactsPermission(findContacts);
    settings.setFriendFinder(findContacts);
    if (!findContacts && quickMain)
        quickMain->showMessageBox(
            tr("Got it!  We like our privacy too!  If you ever want to find out who else you know "
               "is using Tovra you can always turn it on in your settings.\n\nThe Tovra Team\nGOT "
               "IT!"),
            QStringLiteral("Contact Finder"), {}, {});
    // The stored setting decides, not the argument, so the service follows what was actually
    // saved.
    if (settings.friendFinder()) {
        qCInfo(lcApp, "CONTACT FINDER: starting friend finder service.");
        runtimeStartFriendFinder();
    } else {
        qCInfo(lcApp, "CONTACT FINDER: stopping friend finder service.");
        // In spite of its name this is the call used for stopping, as the log line says; signOut
        // makes it too. The setting is already off by the time it runs.
        runtimeFriendFinderWake();
    }
    // Reached with either answer: declining the finder does not hold up the session.
    activateSession();
}

void tovraMain::updateFriendFinder(bool enable)
{
    // The setting is written before the service is started or woken. Unlike
    // slotFriendFinderConfigComplete, this leaves the contacts permission alone and does not
    // activate the session.
    settings.setFriendFinder(enable);
    if (enable)
        runtimeStartFriendFinder();
    else
        runtimeFriendFinderWake();
}

void tovraMain::updateUseMacContacts(bool enable)
{
    settings.setContactsPermission(enable);
    if (!enable && quickMain)
        quickMain->doNothing();
    if (quickMain)
        quickMain->resetInviteModelStatus();
}

void tovraMain::validateEmailContact(const QString &address)
{
    qCInfo(lcApp).noquote() << QStringLiteral("invite email: ") + address;
    // The second argument tells the two kinds apart: true for an e-mail address here, false for a
    // phone number in validatePhoneContact. Each kind has its own completion slot, so flag and
    // slot must be changed together.
    auto *request = new TovraContactValidateContext(address, true);
    connect(request, &TovraContactValidateContext::signalRequestCompleted, this,
        &tovraMain::slotEmailValidate);
    if (!runtimePostRequest(request, false, 0))
        delete request;
}

void tovraMain::validatePhoneContact(const QString &number)
{
    qCInfo(lcApp).noquote() << QStringLiteral("invite phone: ") + number;
    auto *request = new TovraContactValidateContext(number, false);
    connect(request, &TovraContactValidateContext::signalRequestCompleted, this,
        &tovraMain::slotPhoneValidate);
    if (!runtimePostRequest(request, false, 0))
        delete request;
}

namespace {

// Takes everything known about the contact, so someone looked up by e-mail is invited with their
// phone numbers as well. No slot waits for the result.
void inviteInstead(const QStringList &phones, const QStringList &emails)
{
    auto *invite = new TovraInviteUsersContext(phones, emails);
    if (!runtimePostRequest(invite, true, 0))
        delete invite; // refused: still ours
}

} // namespace

void tovraMain::slotEmailValidate(TovraContactValidateContext *c)
{
    if (!c)
        return;
    // Scheduled at the top so that every way out is covered. The object stays alive until control
    // is back in the event loop, so its results and contact can still be read below.
    c->deleteLater();
    // A failed lookup and one that found nobody are treated alike: the contact is invited, if
    // there is one.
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
        slotGetProfile(user);
        const QString name = user->getDisplayName(true);
        // A user without a name is left out of the dialog, although the profile has already been
        // asked for.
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
    if (quickMain)
        quickMain->showMessageBox(QStringLiteral("We added ") + names.join(QStringLiteral(", "))
                + QStringLiteral(" to your contacts list"),
            QStringLiteral("Contact found"), {}, {});
}

void tovraMain::slotPhoneValidate(TovraContactValidateContext *c)
{
    if (!c)
        return;
    c->deleteLater();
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
        // The profile is requested only when getDisplayName(false) gives nothing, whereas
        // slotEmailValidate requests it for each user found. The name shown comes from
        // getDisplayName(true) in both.
        if (user->getDisplayName(false).isEmpty())
            slotGetProfile(user);
        // Names come from other people's profiles: they are shown as text, not markup.
        names.append(user->getDisplayName(true).toHtmlEscaped());
    }
    // Counts the names collected and not the results, so null entries do not raise the number. One
    // name picks the singular texts; three give "We found 3 contacts using Tovra".
    const int count = names.size();
    const QString found = count == 1 ? tr("We found 1 contact using Tovra")
                                     : tr("We found %Ln contacts using Tovra", nullptr, count);
    const QString title
        = count == 1 ? tr("Contact Added") : tr("%Ln Contacts Added", nullptr, count);
    const QString text = QStringLiteral("<b>") + names.join(QStringLiteral("<br/>"))
        + QStringLiteral("</b><br/><br/>") + found
        + tr("We already added them to your contact list.");
    if (quickMain)
        quickMain->showMessageBox(text, title, {}, {});
}

void tovraMain::slotUserVideoUpdate(const QString &vinfo)
{
    // The verification info itself is not logged.
    qCInfo(lcApp, "tovraMain::slotUserVideoUpdate()");
    // The info is only tested for being empty. Without it, or without an active session, the
    // dialog stays open.
    if (vinfo.isEmpty() || !TovraCore::TovraSession::activeSession())
        return;
    if (quickMain)
        quickMain->closeVideoVerificationDialog();
}

void tovraMain::slotSendVideoId(const QString &userName)
{
    qCInfo(lcApp).noquote() << QStringLiteral("send video ID for ") + userName;
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    // Without an environment manager both message limits are passed as 0.
    TovraConvoFind finder(true, environment ? environment->maxMessageTTL().toInt() : 0,
        environment ? environment->maxMessageBOR().toInt() : 0, QString(),
        TovraCore::TovraConvo::OneToOne);
    // A name the finder does not accept ends the request without a dialog; sendNotNowVerification
    // logs the same case and returns false.
    if (!finder.addPendingUser(userName))
        return;
    TovraCore::TovraConvo *convo = finder.findOrCreateConvo();
    if (!convo) {
        showError(QStringLiteral("Could not create convo."));
        return;
    }
    if (TovraCore::TovraKeyVerificationMgr *verification = runtimeKeyVerificationMgr())
        verification->requestVerification(convo);
}

bool tovraMain::sendNotNowVerification(const QString &userName)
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
    auto *notNow = new TovraNotNowVerificationContext(convo);
    // The result says only that the runtime took the request, not that the other side received it.
    const bool posted = runtimePostRequest(notNow, true, 0);
    if (!posted)
        delete notNow; // refused: still ours
    convo->setKeyVerState(4);
    return posted;
}

void tovraMain::applyMessageTTLSettings()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    TovraConvoList *list = getConvoList();
    // The limits, the conversations and the front end that applies the changes are all needed; if
    // one is missing, nothing is changed.
    if (!environment || !list || !quickMain)
        return;
    // The values are copied out first and the changes applied in a second loop, so the list is not
    // being walked while conversations are altered.
    QVector<SessionPolicy::ConvoLifetime> convos;
    for (const QString &key : list->getKeys()) {
        // The cast gives null for an entry that is not a conversation, or for a key that finds
        // nothing, and such entries are left out.
        auto *convo = dynamic_cast<TovraCore::TovraConvo *>(list->findItem(key));
        if (convo)
            convos.append({ convo->vGroupId(), convo->convoType, convo->destructTime, convo->bor });
    }
    const QVector<SessionPolicy::LifetimeChange> changes = SessionPolicy::lifetimeChanges(
        convos, environment->maxMessageTTL().toInt(), environment->maxMessageBOR().toInt());
    for (const SessionPolicy::LifetimeChange &change : changes) {
        qCInfo(lcApp).noquote() << (change.burnOnRead
                                           ? QStringLiteral(
                                               "ENVIRONMENT MANAGER: Changing BOR for VGROUPID:")
                                           : QStringLiteral(
                                               "ENVIRONMENT MANAGER: Changing TTL for VGROUPID:"))
                + change.vgroupId + QStringLiteral(" from ") + QString::number(change.from)
                + QStringLiteral(" to ") + QString::number(change.to);
        // Each change carries one kind of limit, told by its flag, and goes through the front end
        // instead of being written to the conversation here.
        if (change.burnOnRead)
            quickMain->slotChangeBOR(change.vgroupId, change.to);
        else
            quickMain->slotChangeTTL(change.vgroupId, change.to);
    }
}
