// Message commands of the open conversation (send, delete or recall, star) and the sign-in
// download progress.
#include "core/control/TovraMessageAttributes.h"
#include "core/control/TovraOneToOneMgr.h"
#include "core/control/TovraSecureRoomMgr.h"
#include "core/model/TovraConvo.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/transport/MessageComposer.h"
#include "ui/TovraUiLog.h"
#include "ui/front/ActiveConvoController.h"
#include "ui/front/FrontCommandRules.h"
#include "ui/front/TovraAppControl.h"
#include "ui/front/tovraQuickMain.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/DashboardData.h"
#include "ui/models/MessageModel.h"

using TovraCore::TovraConvo;

namespace {

// The room manager answers for rooms, the one-to-one manager for every other conversation.
TovraMsgSubscriber *subscriberFor(const tovraQuickMain::Services &services, const TovraConvo *convo)
{
    // The conversation must not be null. The returned manager may be, which is why both callers
    // test it before use.
    if (convo->convoType == TovraConvo::Room)
        return services.rooms;
    return services.oneToOne;
}

} // namespace

// Sends the draft held by the conversation activator, not text passed in by the screen. Without an
// open conversation it returns early and leaves the draft alone.
void tovraQuickMain::msgEntered()
{
    ConvoItem *item = m_convoActivator->currentItem();
    if (!item || !item->convo()) {
        qCDebug(lcUi) << "current convo is NULL";
        return;
    }
    const QString draft = m_convoActivator->getDraftMessage();
    MessageComposer *composer = services().composer;
    // With no composer, a default-constructed outcome takes the place of a real one and runs
    // through the same checks below.
    const MessageSendOutcome outcome
        = composer ? composer->send({ item->convo()->vGroupID, draft }) : MessageSendOutcome();
    // NotQueued shows the general connection message and ignores the outcome's own text. For the
    // other statuses the text is shown if there is any; an empty text means no box.
    if (outcome.status == MessageSendStatus::NotQueued)
        showConnectionIssue();
    else if (!outcome.text.isEmpty())
        showMessageBox(outcome.text, QString());
    m_convoActivator->clearCurrentDraft();
}

// The connection is tested before the lookup, so an offline user gets the connection message even
// for an unknown conversation id. When connected, an unknown id is dropped silently.
void tovraQuickMain::slotMessageDeleteMessage(QString vGroupID, QString msgID, bool doRecall)
{
    if (!m_dashboardData->isServerConnected()) {
        showConnectionIssue();
        return;
    }
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    if (!convo)
        return;
    if (TovraMsgSubscriber *subscriber = subscriberFor(services(), convo))
        subscriber->deleteMessageStart(convo, msgID, doRecall);
}

// The row at index is expected to be marked busy already. Each path that does not start a request
// must release it, or it would stay busy.
void tovraQuickMain::slotMessageStarTagMessage(
    QString vGroupID, QString msgID, int index, bool isStarred)
{
    // The message model is looked up before the connection test because the offline path needs it
    // too, to release the row.
    TovraConvo *convo = TovraConvo::findConvo(vGroupID);
    MessageModel *messages = nullptr;
    if (convo) {
        // Uses the same room test as subscriberFor, so list and manager agree. The conversation
        // may exist without an item in the list; messages then stays null and there is no row to
        // release.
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
    if (convo) {
        if (TovraMsgSubscriber *subscriber = subscriberFor(services(), convo)) {
            // The row stays busy until the model hears of the change.
            if (subscriber->messageAttributesStart(
                    convo, { TovraCore::TovraMessageAttributes(msgID, isStarred) }))
                return;
        }
    }
    // Reached when the conversation is unknown, has no manager, or the manager refused to start
    // the request.
    if (messages)
        messages->setProcessingMsg(index, false);
    showMessageBox(
        QStringLiteral("Encountered issue attempting to star message. Please try again."),
        QStringLiteral("Could Not Star Message"));
}

void tovraQuickMain::showConnectionIssue()
{
    showMessageBox(
        QStringLiteral("Currently can not connect to server. Please try again at a later time."),
        QStringLiteral("Connection Issue"));
}

// Start stores the total and update stores the count, and both recompute the percentage from the
// two members, so either may arrive first.
void tovraQuickMain::slotMessageDownloadStatusStart(int totalSyncMsgCount)
{
    m_totalSyncMsgCount = totalSyncMsgCount;
    // Tests whether there is a result at all, not whether it is above zero; without one the
    // progress shown stays as it was.
    if (const auto percent
        = FrontCommandRules::downloadProgress(m_syncedMsgCount, m_totalSyncMsgCount))
        m_dashboardData->setLoginProgress(*percent);
}

void tovraQuickMain::slotMessageDownloadStatusUpdate(int syncMsgCount)
{
    // The count is a running total and replaces the old one: updates of 10 and then 25 leave 25,
    // not 35.
    m_syncedMsgCount = syncMsgCount;
    if (const auto percent
        = FrontCommandRules::downloadProgress(m_syncedMsgCount, m_totalSyncMsgCount))
        m_dashboardData->setLoginProgress(*percent);
}

void tovraQuickMain::slotMessageDownloadStatusEnd()
{
    // Both counters must be reset. If a count of 40 were left over, the next start with a total of
    // 200 would compute its progress from 40 of 200 before a message had arrived.
    m_totalSyncMsgCount = 0;
    m_syncedMsgCount = 0;
    m_dashboardData->setLoginProgress(0);
}
