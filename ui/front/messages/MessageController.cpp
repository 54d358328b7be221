/*
 * Carries the user's message commands from the main scene to the services and shows failures.
 * Sending hands the current draft to the composer; deleting and starring look up the conversation
 * by id and go to the room or one-to-one manager. connectMainRoot() ties the scene's signals and
 * connectServices() those of the services, and both route part of them to the application
 * controller. The id trail follows the open conversation, so a delete can still name a message
 * whose id has changed. Two counters, fed by two services, give the sign-in progress.
 */
#include "ui/front/messages/MessageController.h"

#include "core/api/TovraTaskService.h"
#include "core/control/TovraMessageAttributes.h"
#include "core/control/TovraOneToOneMgr.h"
#include "core/control/TovraSecureRoomMgr.h"
#include "core/model/TovraConvo.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/transport/MessageComposer.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TovraSwitchboardService.h"
#include "ui/TovraUiLog.h"
#include "ui/front/ActiveConvoController.h"
#include "ui/front/FrontCommandRules.h"
#include "ui/front/FrontObjects.h"
#include "ui/front/MainWindowScene.h"
#include "ui/front/RootSignalConnect.h"
#include "ui/front/TovraAppControl.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/DashboardData.h"
#include "ui/models/MessageModel.h"

using TovraCore::TovraConvo;

namespace {

// The room manager answers for rooms, the one-to-one manager for every other conversation.
TovraMsgSubscriber *subscriberFor(const FrontServices &services, const TovraConvo *convo)
{
    // The result may be null, so callers test it before use.
    if (convo->convoType == TovraConvo::Room)
        return services.rooms;
    return services.oneToOne;
}

} // namespace

MessageController::MessageController(FrontScene *scene, const FrontServiceSource *services,
    const FrontObjects &objects, TovraAppControl *app, QObject *parent)
    : FeatureController(scene, services, parent)
    , m_app(app)
    , m_convoActivator(objects.convoActivator)
    , m_dashboardData(objects.dashboard)
    , m_secureRoomModel(objects.roomModel)
    , m_oneToOneModel(objects.oneToOneModel)
{
    if (m_convoActivator) {
        // The trail follows whichever conversation is open, and none without a current item. Ids
        // learnt earlier survive the switch, so a box opened in one conversation can still be
        // answered after moving to another.
        connect(m_convoActivator, &ActiveConvoController::currentConvoChanged, this, [this] {
            ConvoItem *item = m_convoActivator->currentItem();
            m_idTrail.follow(item ? item->messageModel() : nullptr);
        });
    }
}

void MessageController::connectMainRoot(QObject *root)
{
    // Resending and deleting by selection go straight to the application controller; sending and
    // the commands on a single message are handled here. Slots are named as text, so the parameter
    // lists must match the declarations.
    QObject *app = m_app;
    connectRootSignal(root, MainWindowScene::sig::newMessageEntered, this, "msgEntered()");
    connectRootSignal(root, MainWindowScene::sig::sigResendMsgs, app,
        "slotResendSelectedMessagesSlot(bool,QString,QVariant)");
    connectRootSignal(root, MainWindowScene::sig::sigDeleteMsgs, app,
        "slotKillSelectedMessagesSlot(bool,QString,QVariant)");
    connectRootSignal(root, MainWindowScene::sig::messageDeleteMessage, this,
        "slotMessageDeleteMessage(QString,QString,bool)");
    connectRootSignal(root, MainWindowScene::sig::starTagMessage, this,
        "slotMessageStarTagMessage(QString,QString,int,bool)");
}

// The composer's row is made before the checks, so it can stay connected after a false return. It
// is queued: slotMessageDone() runs from the event loop, not inside the composer's emit. The rows
// after the checks need all three services and a scene, which is only tested for null here.
bool MessageController::connectServices(QObject *root)
{
    const FrontServices given = services();
    TovraSwitchboardService *switchboard = given.switchboard;
    TovraMessageService *messages = given.messages;
    TovraTaskService *tasks = given.tasks;
    // The controller hears how the user's messages ended, whatever else is wired.
    if (m_app && given.composer)
        m_wired << connect(given.composer, &MessageComposer::sendCompleted, m_app,
            &TovraAppControl::slotMessageDone, Qt::QueuedConnection);
    if (!switchboard || !messages || !tasks) {
        qCWarning(lcUi) << "initMessageServicesConnections(): SWITCHBOARD, MESSAGE, TASK SERVICES "
                           "- Not initialized.";
        return false;
    }
    if (!root) {
        qCWarning(lcUi) << "initMessageServicesConnections(): QML LOAD PROBLEM - There was a "
                           "problem loading main.qml or one of its children pages";
        return false;
    }
    if (m_app) {
        m_wired << connect(switchboard, &TovraSwitchboardService::signalState, m_app,
            &TovraAppControl::slotSwitchboardServiceState);
        m_wired << connect(switchboard, &TovraSwitchboardService::signalUserVideoUpdate, m_app,
            &TovraAppControl::slotUserVideoUpdate);
        m_wired << connect(switchboard, &TovraSwitchboardService::signalAdminUserSuspend, m_app,
            &TovraAppControl::slotAdminUserSuspend);
        m_wired << connect(switchboard, &TovraSwitchboardService::signalAdminDeviceSuspend, m_app,
            &TovraAppControl::slotAdminDeviceSuspend);
        m_wired << connect(switchboard, &TovraSwitchboardService::signalPushNotification, m_app,
            &TovraAppControl::showTrayMsg);
        m_wired << connect(messages, &TovraMessageService::signalState, m_app,
            &TovraAppControl::slotMessageServiceState);
        // The controller signs out here; the account's handler only tells the user why, later.
        m_wired << connect(messages, &TovraMessageService::signalSuspendedAccount, m_app,
            &TovraAppControl::slotSetSuspendError);
    }
    m_wired << connect(switchboard, &TovraSwitchboardService::signalDownloadAtLoginStart, this,
        &MessageController::slotMessageDownloadStatusStart);
    m_wired << connect(messages, &TovraMessageService::signalDownloadAtLoginUpdate, this,
        &MessageController::slotMessageDownloadStatusUpdate);
    m_wired << connect(messages, &TovraMessageService::signalDownloadAtLoginEnd, this,
        &MessageController::slotMessageDownloadStatusEnd);
    if (m_app) {
        // A second receiver of the same signal. Qt serves connections in the order they were made,
        // so with both receivers on one thread the counters are back at zero before the
        // application controller hears of the end.
        m_wired << connect(messages, &TovraMessageService::signalDownloadAtLoginEnd, m_app,
            &TovraAppControl::slotOnLoginMsgSynchronizationComplete);
        m_wired << connect(
            tasks, &TovraTaskService::signalState, m_app, &TovraAppControl::slotTaskServiceState);
    }
    qCInfo(lcUi) << "MESSAGE SERVICES: Application connections initialized.";
    return true;
}

void MessageController::msgEntered()
{
    ConvoItem *item = m_convoActivator->currentItem();
    if (!item || !item->convo()) {
        qCDebug(lcUi) << "current convo is NULL";
        return;
    }
    // The slot gets no text; what is sent is the draft kept by the conversation controller.
    const QString draft = m_convoActivator->getDraftMessage();
    MessageComposer *composer = services().composer;
    const MessageSendOutcome outcome
        = composer ? composer->send({ item->convo()->vGroupID, draft }) : MessageSendOutcome();
    // The draft is cleared only once the composer has queued the message; clearing it earlier
    // would lose the text on a refusal.
    if (outcome.status == MessageSendStatus::Queued) {
        m_convoActivator->clearCurrentDraft();
        return;
    }
    // Refused: the draft stays, so the field keeps the text for the user to shorten or retry.
    if (outcome.status == MessageSendStatus::NotQueued)
        showConnectionIssue();
    else if (!outcome.text.isEmpty())
        showMessageBox(outcome.text, QString());
}

// The id may be out of date by the time the user answers: if the box was opened for "t1" and the
// message has since become "s9", findMessage("t1") fails and the trail gives "s9". An id the trail
// does not know goes on unchanged.
void MessageController::slotMessageDeleteMessage(QString vGroupID, QString msgID, bool doRecall)
{
    if (!m_dashboardData->isServerConnected()) {
        showConnectionIssue();
        return;
    }
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    if (!convo)
        return;
    // Asked about while it was being sent, the message may carry the server's id by now.
    if (!convo->findMessage(msgID))
        msgID = m_idTrail.resolve(msgID);
    if (TovraMsgSubscriber *subscriber = subscriberFor(services(), convo))
        subscriber->deleteMessageStart(convo, msgID, doRecall);
}

void MessageController::slotMessageStarTagMessage(
    QString vGroupID, QString msgID, int index, bool isStarred)
{
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    // Looked up before the connection check, because the failure paths have to release the busy
    // row at index. Stays null when the conversation or its list item is missing, and then there
    // is no row to release.
    MessageModel *messages = nullptr;
    if (convo) {
        ConvoModel *list
            = convo->convoType == TovraConvo::Room ? m_secureRoomModel : m_oneToOneModel;
        if (ConvoItem *item = list->findItem(vGroupID))
            messages = item->messageModel();
    }
    if (!m_dashboardData->isServerConnected()) {
        if (messages)
            messages->setProcessingMsg(index, false);
        showConnectionIssue();
        return;
    }
    // Only a started request returns from inside this block; a missing conversation, a missing
    // manager or a refused start falls through to the row's release and the error box.
    if (convo) {
        if (TovraMsgSubscriber *subscriber = subscriberFor(services(), convo)) {
            // The row stays busy until the model hears of the change.
            if (subscriber->messageAttributesStart(
                    convo, { TovraCore::TovraMessageAttributes(msgID, isStarred) }))
                return;
        }
    }
    if (messages)
        messages->setProcessingMsg(index, false);
    showMessageBox(
        QStringLiteral("Encountered issue attempting to star message. Please try again."),
        QStringLiteral("Could Not Star Message"));
}

void MessageController::showConnectionIssue()
{
    showMessageBox(
        QStringLiteral("Currently can not connect to server. Please try again at a later time."),
        QStringLiteral("Connection Issue"));
}

void MessageController::slotMessageDownloadStatusStart(int totalSyncMsgCount)
{
    // The total comes from the switchboard, the running count from the message service. Each slot
    // stores its number and works out the progress from both, so either may arrive first; when no
    // percentage results, the shown progress stays as it was.
    m_totalSyncMsgCount = totalSyncMsgCount;
    if (const auto percent
        = FrontCommandRules::downloadProgress(m_syncedMsgCount, m_totalSyncMsgCount))
        m_dashboardData->setLoginProgress(*percent);
}

void MessageController::slotMessageDownloadStatusUpdate(int syncMsgCount)
{
    m_syncedMsgCount = syncMsgCount;
    if (const auto percent
        = FrontCommandRules::downloadProgress(m_syncedMsgCount, m_totalSyncMsgCount))
        m_dashboardData->setLoginProgress(*percent);
}

void MessageController::slotMessageDownloadStatusEnd()
{
    // Without the reset a later download would start from old counts: 50 left over against a new
    // total of 200 would count as progress before anything had arrived.
    m_totalSyncMsgCount = 0;
    m_syncedMsgCount = 0;
    m_dashboardData->setLoginProgress(0);
}
