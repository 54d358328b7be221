/*
 * Turns the main window's requests to create, edit, filter and tune conversations into calls on
 * the managers, the conversation records and the sorted list models, and tells the window how
 * creating and editing went. Creating a group, or adding members whose signing key is missing,
 * first runs an asynchronous user check; the request's values travel in the check's arguments and
 * come back with them. Groups and rooms are both changed through the room manager, while settings
 * of a one-to-one conversation are written to its record. Deletions reported by the two
 * conversation models decide whether the landing page replaces the open conversation.
 */
#include "ui/front/convo/ConvoController.h"

#include "core/api/TovraUserValidation.h"
#include "core/control/TovraOneToOneMgr.h"
#include "core/control/TovraSecureRoomMgr.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraModelHost.h"
#include "core/model/TovraUser.h"
#include "core/store/TovraGlobalLists.h"
#include "ui/TovraUiLog.h"
#include "ui/front/ActiveConvoController.h"
#include "ui/front/FrontCommandRules.h"
#include "ui/front/FrontObjects.h"
#include "ui/front/MainWindowScene.h"
#include "ui/front/PostRequest.h"
#include "ui/front/RootSignalConnect.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/SortedFilteredConvoModel.h"

#include <QCoreApplication>

using TovraCore::TovraConvo;
using TovraCore::TovraUser;

namespace {

// Argument ids of the user check.
constexpr int kArgVGroupId = 1;
constexpr int kArgAddedUsers = 5;
constexpr int kArgMembers = 8;
constexpr int kArgDestructionTime = 10;
constexpr int kArgBurnOnRead = 18;
constexpr int kArgConfigMembers = 23;

// The edit modes given to editSecureRoomStart: the second one is sent when configMembers is set,
// the first when only settings change.
constexpr int kRoomSettings = 1;
constexpr int kRoomSettingsAndMembers = 3;

// A user who must upgrade before others can talk to them.
constexpr int kUpgradeNeeded = 51;

// Compared with a conversation's deleteReason, which is set outside this class, so the numbers
// must stay in step with it. slotConvoDeleted takes no action for a value that its conversation
// type does not list.
enum DeleteReason {
    ReasonRoomDeleted = 2,
    ReasonRemoved = 3,
    ReasonLeft = 4,
    ReasonOneDeleted = 5
};

// Free functions have no class to supply a translation context, so the context is named here. It
// must match the one in the translation files, otherwise the source text comes back unchanged.
QString tr(const char *text)
{
    return QCoreApplication::translate("tovraQuickMain", text);
}

// Empty when there is no signed-in user, which spares the room slots a null check before they
// build the moderator list.
QString selfUserId()
{
    TovraUser *self = TovraUser::getSelfUser();
    return self ? self->userId() : QString();
}

// The users' failures of a completed user check; empty when every user passed.
QString userCheckErrorText(const TovraUserValidateUpdate *context)
{
    // Users who must upgrade are collected apart from the other failures because each group gets
    // its own paragraph. With result codes 0, 51 and 7, the first user is skipped, the second is
    // listed under the upgrade text and the third under the errors.
    QString upgrade;
    QString errors;
    for (const TovraUserValidationResult *result : context->results) {
        if (!result || result->code == 0)
            continue;
        // A failure without a user record still adds a line break, so the returned text is not
        // empty and the caller still stops.
        const QString name = result->user ? result->user->getUserName() : QString();
        qCDebug(lcUi) << "Error adding user: errorcode=" << result->code << ", user=" << name;
        (result->code == kUpgradeNeeded ? upgrade : errors) += name + QLatin1Char('\n');
    }
    QString text;
    if (!upgrade.isEmpty())
        text += tr("The following users need to upgrade their Tovra Lumo app for you to "
                   "communicate with them:\n%1")
                    .arg(upgrade);
    // Each collected name ends in a line break, so this paragraph starts on a new line when the
    // upgrade list precedes it.
    if (!errors.isEmpty())
        text += tr("Error verifying the following users:\n%1").arg(errors);
    return text;
}

} // namespace

ConvoController::ConvoController(FrontScene *scene, const FrontServiceSource *services,
    const FrontObjects &objects, QObject *parent)
    : FeatureController(scene, services, parent)
    , m_convoActivator(objects.convoActivator)
    , m_sortedSecureRoomModel(objects.sortedRoomModel)
    , m_sortedOneToOneModel(objects.sortedOneToOneModel)
{
    // Both kinds of list report to the same slot, which tells rooms, groups and one-to-one
    // conversations apart by convoType.
    for (ConvoModel *model : { objects.roomModel, objects.oneToOneModel })
        connect(model, &ConvoModel::signalConvoDeleted, this, &ConvoController::slotConvoDeleted);
}

// The four filter signals go straight to the sorted models; the rest reach slots of this
// controller. Slots are given as signature text, so a changed parameter list has to be repeated
// here.
void ConvoController::connectMainRoot(QObject *root)
{
    connectRootSignals(root,
        {
            { MainWindowScene::sig::browseRoomsFilter, m_sortedSecureRoomModel,
                "filterQuerySet(QString)" },
            { MainWindowScene::sig::browseRoomsFiltersClear, m_sortedSecureRoomModel,
                "filtersClear()" },
            { MainWindowScene::sig::browseConvosFilter, m_sortedOneToOneModel,
                "filterQuerySet(QString)" },
            { MainWindowScene::sig::browseConvosFiltersClear, m_sortedOneToOneModel,
                "filtersClear()" },
            { MainWindowScene::sig::beginCreateRoom, this, "slotBeginCreateRoom()" },
            { MainWindowScene::sig::beginCreateConvo, this, "slotBeginCreateConvo()" },
            { MainWindowScene::sig::changeTTL, this, "slotChangeTTL(QString,int)" },
            { MainWindowScene::sig::changeBOR, this, "slotChangeBOR(QString,int)" },
            { MainWindowScene::sig::setConvoNotification, this,
                "slotSetConvoNotification(QString,bool)" },
            { MainWindowScene::sig::createConvoAccepted, this,
                "slotCreateGroupConvo(QString,int,int)" },
            { MainWindowScene::sig::editGroupConvo, this,
                "slotEditGroupConvo(QString,QString,bool,QString)" },
            { MainWindowScene::sig::createRoomAccepted, this,
                "slotCreateSecureRoom(QString,QString,int,QString,QString,int)" },
            { MainWindowScene::sig::editSecureRoom, this,
                "slotEditSecureRoom(QString,bool,QString,QString,int,QString,QString,QString,int,"
                "bool)" },
        });
}

void ConvoController::connectManagers(QObject *root)
{
    // Each half checks its own manager, so a missing room manager does not keep the one-to-one
    // manager from being connected.
    connectRoomMgr(root);
    connectOneToOneMgr(root);
}

void ConvoController::connectRoomMgr(QObject *root)
{
    TovraCore::TovraSecureRoomMgr *rooms = services().rooms;
    if (!rooms) {
        qCWarning(lcUi) << "initSecureRoomMgrConnections(): SECURE ROOM MANAGER - Not initialized.";
        return;
    }
    // Checked before the first connect, so without a root the manager is left wholly unconnected
    // rather than half wired.
    if (!root) {
        qCWarning(lcUi) << "initSecureRoomMgrConnections(): QML LOAD PROBLEM - There was a "
                           "problem loading main.qml or one of its children pages";
        return;
    }
    // The handles of the manager's own signals are kept in m_wired; the connections from the root
    // below are made without adding to it here.
    m_wired << connect(rooms, &TovraCore::TovraSecureRoomMgr::roomCreated, this,
        [this](const QString &vgroupID) { onRoomCreated(vgroupID); });
    m_wired << connect(rooms, &TovraCore::TovraSecureRoomMgr::signalError, this,
        [this](const QString &msg) { showError(msg); });
    // Leaving and deleting a room do not pass through a slot of this controller: the window's
    // signal runs the manager's slot directly.
    connectRootSignal(
        root, MainWindowScene::sig::leaveRoomAccepted, rooms, "leaveSecureRoomStart(QString)");
    connectRootSignal(
        root, MainWindowScene::sig::removeRoomAccepted, rooms, "deleteSecureRoomStart(QString)");
    qCInfo(lcUi) << "SECURE ROOM MANAGER: Application connections initialized.";
}

void ConvoController::connectOneToOneMgr(QObject *root)
{
    TovraCore::TovraOneToOneMgr *oneToOne = services().oneToOne;
    if (!oneToOne) {
        qCWarning(lcUi) << "initOneToOneMgrConnections(): ONE-TO-ONE MANAGER - Not initialized.";
        return;
    }
    if (!root) {
        qCWarning(lcUi) << "initOneToOneMgrConnections(): QML LOAD PROBLEM - There was a problem "
                           "loading main.qml or one of its children pages";
        return;
    }
    m_wired << connect(oneToOne, &TovraCore::TovraOneToOneMgr::oneToOneCreated, this,
        [this](const QString &vgroupID) { onOneToOneCreated(vgroupID); });
    m_wired << connect(oneToOne, &TovraCore::TovraOneToOneMgr::signalError, this,
        [this](const QString &msg) { showError(msg); });
    // Shares the failure path of group creation, so the create screen gets the same answer
    // whichever kind of conversation failed.
    m_wired << connect(oneToOne, &TovraCore::TovraOneToOneMgr::signalCreationFailure, this,
        &ConvoController::slotCreationFailure);
    connectRootSignal(root, MainWindowScene::sig::create1To1Accepted, oneToOne,
        "createOneToOne(QString,int,int)");
    connectRootSignal(
        root, MainWindowScene::sig::remove1To1Accepted, oneToOne, "deleteOneToOneStart(QString)");
    connectRootSignal(
        root, MainWindowScene::sig::clearVerifState, oneToOne, "slotClearVerifState(QString)");
    qCInfo(lcUi) << "ONE-TO-ONE MANAGER: Application connections initialized.";
}

// Only opens the room. Group creation answers the create screen itself, in
// slotCreateGroupConvoUserCheckComplete.
void ConvoController::onRoomCreated(const QString &vgroupID)
{
    m_convoActivator->activateConvo(vgroupID);
}

// The window sends its one-to-one request directly to the manager, so this signal is the first
// point where the controller can tell the create screen that it succeeded.
void ConvoController::onOneToOneCreated(const QString &vgroupID)
{
    invokeMainRoot(MainWindowScene::fn::createConvoCreateSucceeded);
    m_convoActivator->activateConvo(vgroupID);
}

// Leaves the open conversation before a new one is put together. The success paths activate the
// result later; slotCreationFailure does not bring the earlier conversation back.
void ConvoController::slotBeginCreateConvo()
{
    m_convoActivator->deactivateAllConvos();
}

void ConvoController::slotBeginCreateRoom()
{
    m_convoActivator->deactivateAllConvos();
}

// Resolves the ids, opens an existing group with the same members if there is one, and otherwise
// posts a user check. The group itself is created in slotCreateGroupConvoUserCheckComplete.
void ConvoController::slotCreateGroupConvo(QString members, int destructionTime, int burnOnRead)
{
    QList<TovraUser *> users;
    // One unknown id ends the whole request. Repeated ids count once for the lookup and the check:
    // "a,b,a" gives two users, while the members string is passed on as it came.
    for (const QString &id : FrontCommandRules::splitIds(members)) {
        TovraUser *user = TovraUser::findByUserID(id);
        if (!user) {
            slotCreationFailure(tr("Error finding user record for %1").arg(id));
            return;
        }
        if (!users.contains(user))
            users.append(user);
    }
    // A match counts as success for the create screen, without a user check or a second group.
    const QString existing = TovraConvo::findGroupWithMembers(users);
    if (!existing.isEmpty()) {
        m_convoActivator->activateConvo(existing);
        invokeMainRoot(MainWindowScene::fn::createConvoCreateSucceeded);
        return;
    }
    // The completion gets only this context back, so everything needed to create the group is
    // stored in it. The burn-on-read value goes in as chosen and is capped after the check.
    auto *context = new TovraUserValidateUpdate(users, true, true, true, 0);
    context->arguments.insert(kArgDestructionTime, destructionTime);
    context->arguments.insert(kArgBurnOnRead, burnOnRead);
    context->arguments.insert(kArgMembers, members);
    // Not posted: nobody would ever answer, and the screen must not wait for it.
    if (!postRequest(context, this,
            [this](TovraUserValidateUpdate *done) { slotCreateGroupConvoUserCheckComplete(done); }))
        slotCreationFailure(tr("Error verifying users!"));
}

void ConvoController::slotCreateGroupConvoUserCheckComplete(TovraUserValidateUpdate *context)
{
    if (!context || !context->succeeded()) {
        slotCreationFailure(tr("Error verifying users!"));
        return;
    }
    // A single failing user stops the creation, so no group is made from just the users who
    // passed.
    const QString errorText = userCheckErrorText(context);
    if (!errorText.isEmpty()) {
        slotCreationFailure(errorText);
        return;
    }
    const int destructionTime = context->getArgument(kArgDestructionTime).toInt();
    const int burnOnRead = FrontCommandRules::cappedBurnOnRead(
        context->getArgument(kArgBurnOnRead).toInt(), TovraModel::maxMessageBOR());
    const QString members = context->getArgument(kArgMembers).toString();

    TovraCore::TovraSecureRoomMgr *rooms = services().rooms;
    if (!rooms)
        return;
    // The own id is needed for the moderator list: members "a,b" and own id "c" give moderators
    // "a,b,c", while the member list stays "a,b".
    TovraUser *self = TovraUser::getSelfUser();
    if (!self) {
        slotCreationFailure(tr("Failed to create room!"));
        return;
    }
    // Every member of a group conversation, the creator included, is a moderator.
    const QString vgroupID
        = rooms->createSecureRoomConvoStart(members, members + QLatin1Char(',') + self->userId(),
            destructionTime, QString(), QString(), burnOnRead, false);
    // The start call returns the group's id directly, so the screen is answered and the group
    // opened here without waiting for roomCreated.
    invokeMainRoot(MainWindowScene::fn::createConvoCreateSucceeded);
    m_convoActivator->activateConvo(vgroupID);
}

void ConvoController::slotEditGroupConvo(
    QString vgroupID, QString members, bool configMembers, QString addedUsersHash)
{
    // A change of settings alone adds nobody, so it skips the user check.
    if (!configMembers) {
        continueEditGroupConvo(vgroupID, members, configMembers, addedUsersHash);
        return;
    }
    QList<TovraUser *> unchecked;
    for (const QString &id : FrontCommandRules::splitIds(addedUsersHash)) {
        TovraUser *user = TovraUser::findByUserID(id);
        if (!user) {
            slotEditConvoFailure(tr("Failed to retrieve user record"));
            return;
        }
        // Users whose signing key is already known need no check; if that holds for all added
        // users, the edit continues at once.
        if (user->signingKey().isEmpty() && !unchecked.contains(user))
            unchecked.append(user);
    }
    if (unchecked.isEmpty()) {
        continueEditGroupConvo(vgroupID, members, configMembers, addedUsersHash);
        return;
    }
    // Only the users without a key are checked, but the full list of added users is carried along,
    // so those who skipped the check are added too.
    auto *context = new TovraUserValidateUpdate(unchecked, true, true, true, 0);
    context->arguments.insert(kArgVGroupId, vgroupID);
    context->arguments.insert(kArgMembers, members);
    context->arguments.insert(kArgConfigMembers, configMembers);
    context->arguments.insert(kArgAddedUsers, addedUsersHash);
    if (!postRequest(context, this,
            [this](TovraUserValidateUpdate *done) { slotEditGroupConvoUserCheckComplete(done); }))
        slotEditConvoFailure(tr("Error verifying users!"));
}

// Stops on the same conditions as the check for creation, but reports through
// slotEditConvoFailure, because here the edit screen is the one waiting.
void ConvoController::slotEditGroupConvoUserCheckComplete(TovraUserValidateUpdate *context)
{
    if (!context || !context->succeeded()) {
        slotEditConvoFailure(tr("Error verifying users!"));
        return;
    }
    const QString errorText = userCheckErrorText(context);
    if (!errorText.isEmpty()) {
        slotEditConvoFailure(errorText);
        return;
    }
    const QString vgroupID = context->getArgument(kArgVGroupId).toString();
    const QString members = context->getArgument(kArgMembers).toString();
    const bool configMembers = context->getArgument(kArgConfigMembers).toBool();
    const QString added = context->getArgument(kArgAddedUsers).toString();
    continueEditGroupConvo(vgroupID, members, configMembers, added);
}

void ConvoController::continueEditGroupConvo(
    QString vgroupID, QString members, bool configMembers, QString addedUsersHash)
{
    // Looked up by id at this point because the user check may have run in between, and the
    // conversation can be gone by the time it completes.
    TovraConvo *convo = TovraConvo::findConvo(vgroupID);
    if (!convo) {
        slotEditConvoFailure(tr("Failed to retrieve group conversation!"));
        return;
    }
    TovraUser *self = TovraUser::getSelfUser();
    if (!self) {
        slotEditConvoFailure(tr("Failed to edit group conversation!"));
        return;
    }
    const QStringList moderators
        = FrontCommandRules::splitIds(members + QLatin1Char(',') + self->userId());
    TovraCore::TovraSecureRoomMgr *rooms = services().rooms;
    if (!rooms) {
        slotEditConvoFailure(tr("Internal error!"));
        return;
    }
    // Lifetime, burn-on-read and the muted state are taken from the record, so this edit leaves
    // them as they are apart from the cap. The empty list after the added users is the one for
    // removed users: nobody is removed on this path.
    const bool sent = rooms->editSecureRoomStart(
        configMembers ? kRoomSettingsAndMembers : kRoomSettings, vgroupID, addedUsersHash,
        QString(), convo->destructTime, QString(), QString(), moderators,
        FrontCommandRules::cappedBurnOnRead(convo->bor, TovraModel::maxMessageBOR()),
        convo->isMuted());
    if (sent)
        invokeMainRoot(MainWindowScene::fn::editConvoEditSucceeded);
    else
        slotEditConvoFailure(QString()); // the room manager reported its own reason
}

void ConvoController::slotCreateSecureRoom(QString members, QString masters, int destructionTime,
    QString roomTitle, QString roomDescription, int burnOnRead)
{
    // Whole ids: a text search would take the own id for found inside a longer one.
    const QStringList moderators
        = FrontCommandRules::withSelf(FrontCommandRules::splitIds(masters), selfUserId());
    // The window gets no direct answer from this slot; the outcome arrives through the manager's
    // roomCreated and signalError, connected in connectRoomMgr.
    if (TovraCore::TovraSecureRoomMgr *rooms = services().rooms)
        rooms->createSecureRoomConvoStart(members, moderators.join(QLatin1Char(',')),
            destructionTime, roomTitle, roomDescription,
            FrontCommandRules::cappedBurnOnRead(burnOnRead, TovraModel::maxMessageBOR()), true);
}

// Sends the complete set of settings each time, so a caller that changes one value must pass the
// current ones for the rest. slotChangeTTL and slotChangeBOR do this for rooms and groups, with
// configMembers false and both user lists empty.
void ConvoController::slotEditSecureRoom(QString vgroupID, bool configMembers,
    QString addedUsersHash, QString deletedUsersHash, int destructionTime, QString roomTitle,
    QString roomDescription, QString masters, int burnOnRead, bool notifyMe)
{
    const QStringList moderators
        = FrontCommandRules::withSelf(FrontCommandRules::splitIds(masters), selfUserId());
    if (TovraCore::TovraSecureRoomMgr *rooms = services().rooms)
        rooms->editSecureRoomStart(configMembers ? kRoomSettingsAndMembers : kRoomSettings,
            vgroupID, addedUsersHash, deletedUsersHash, destructionTime, roomTitle, roomDescription,
            moderators,
            FrontCommandRules::cappedBurnOnRead(burnOnRead, TovraModel::maxMessageBOR()), notifyMe);
}

void ConvoController::slotChangeTTL(QString vgroupID, int destructionTime)
{
    TovraConvo *convo = TovraConvo::findConvo(vgroupID);
    if (!convo)
        return;
    // Rooms and groups send the new lifetime through the room manager; the local record is not
    // touched here. Only one-to-one conversations go on to set it directly.
    if (convo->convoType != TovraConvo::OneToOne) {
        slotEditSecureRoom(vgroupID, false, QString(), QString(), destructionTime,
            convo->getVGroupTag(), convo->roomPurpose,
            convo->getRoomMasterIDs().join(QLatin1Char(',')), convo->bor, convo->isMuted());
        return;
    }
    if (convo->setDestructTime(destructionTime))
        m_convoActivator->refreshCurrentConvo();
}

void ConvoController::slotChangeBOR(QString vgroupID, int selectedBOR)
{
    TovraConvo *convo = TovraConvo::findConvo(vgroupID);
    if (!convo)
        return;
    // Capped before anything else, so the comparison with the stored value below uses the number
    // that would really be saved.
    selectedBOR = FrontCommandRules::cappedBurnOnRead(selectedBOR, TovraModel::maxMessageBOR());
    if (convo->convoType != TovraConvo::OneToOne) {
        slotEditSecureRoom(vgroupID, false, QString(), QString(), convo->destructTime,
            convo->getVGroupTag(), convo->roomPurpose,
            convo->getRoomMasterIDs().join(QLatin1Char(',')), selectedBOR, convo->isMuted());
        return;
    }
    // An unchanged value causes neither a save nor a change event for the list.
    if (convo->bor != selectedBOR) {
        convo->bor = selectedBOR;
        convo->dirty = true;
        convo->Save();
        getConvoList()->emitChangedItem(convo);
    }
    // Runs even if nothing was saved: when the cap brings a choice back to the stored value, the
    // open conversation is still refreshed from its record.
    m_convoActivator->refreshCurrentConvo();
}

void ConvoController::slotSetConvoNotification(QString vgroupID, bool meOnly)
{
    TovraConvo *convo = TovraConvo::findConvo(vgroupID);
    if (!convo)
        return;
    // Notifying only about the user's own mentions is stored as the muted state. This holds for
    // each conversation type and is not sent through the room manager here.
    convo->setMuted(meOnly);
    m_convoActivator->refreshCurrentConvo();
}

// Common end of a failed creation. The message alone is not enough: the create screen waits for
// createConvoCreateFailed.
void ConvoController::slotCreationFailure(QString msg)
{
    showMessageBox(msg, QString());
    invokeMainRoot(MainWindowScene::fn::createConvoCreateFailed);
}

// An empty message means the reason has already been shown, so only the box is skipped; the edit
// screen is told of the failure in either case.
void ConvoController::slotEditConvoFailure(QString msg)
{
    if (!msg.isEmpty())
        showMessageBox(msg, QString());
    invokeMainRoot(MainWindowScene::fn::editConvoEditFailed);
}

// Handles a deletion according to the conversation's type and reason. The landing page is opened
// only if the deleted conversation was the active one, so deleting one in the background does not
// take the user away from another.
void ConvoController::slotConvoDeleted(TovraCore::TovraConvo *convo, bool isActiveConvo)
{
    if (!convo)
        return;
    const int reason = convo->deleteReason;
    switch (convo->convoType) {
    case TovraConvo::OneToOne:
        if (reason != ReasonOneDeleted)
            return;
        // Done even when the conversation is not active, unlike the change to the landing page
        // after it.
        invokeMainRoot(MainWindowScene::fn::hideSendVerificationVideoFor1to1);
        if (isActiveConvo)
            m_convoActivator->activateLandingPage();
        return;
    case TovraConvo::Room:
        if (!isActiveConvo)
            return;
        // The landing page comes before the message box, so the deleted room is no longer the open
        // conversation when the text is shown. Leaving a room changes the page without a message.
        if (reason == ReasonRoomDeleted) {
            m_convoActivator->activateLandingPage();
            // deleteSilently marks a removal this client made itself.
            if (!convo->deleteSilently)
                showMessageBox(tr("This room has been deleted"), QString());
        } else if (reason == ReasonRemoved) {
            m_convoActivator->activateLandingPage();
            showMessageBox(tr("You've been removed from this room"), QString());
        } else if (reason == ReasonLeft) {
            m_convoActivator->activateLandingPage();
        }
        return;
    case TovraConvo::Group:
        // For groups, only ReasonLeft changes the page; no message is shown.
        if (reason == ReasonLeft && isActiveConvo)
            m_convoActivator->activateLandingPage();
        return;
    default:
        return;
    }
}
