// The tray icon and its notices, and the way errors reach the user.
#include "app/TrayController.h"

#include "app/NotificationTexts.h"
#include "app/TovraAppLog.h"
#include "app/TrayNotifier.h"
#include "app/tovraMain.h"
#include "core/api/TovraSendContext.h"
#include "core/api/TovraSession.h"
#include "core/api/TovraVerifyContexts.h"
#include "core/control/TovraAudioVideoControlMgr.h"
#include "core/model/TovraContactMan.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraMessage.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntime.h"
#include "ui/front/TovraFrontEnd.h"
#include "ui/models/ConvoModel.h"

#include <QCoreApplication>

namespace {

// Values of a message's type tested below: the first brings in body text and mention names, the
// second the screenshot mark.
constexpr int kTextMessage = 1000;
constexpr int kFileMessage = 6000;

// The branding's product name, in the branding's translation context.
QString balloonTitle()
{
    return QCoreApplication::translate("Branding", "Tovra Lumo");
}

} // namespace

void TrayController::setTrayNotifier(TrayNotifier *notifier)
{
    // Setting the current notifier again must not reach the delete below, which would leave m_tray
    // pointing at a destroyed object.
    if (m_tray == notifier)
        return;
    // Null is accepted: the old notifier is destroyed and showTrayMsg then does nothing.
    delete m_tray;
    m_tray = notifier;
    if (m_tray)
        m_tray->setParent(this);
}

void TrayController::createTrayIcon()
{
    // A notifier already put in place is kept; otherwise the one that suits this process is made,
    // with this controller as its parent.
    if (!m_tray)
        m_tray = createTrayNotifier(this);
    m_tray->showIcon(QStringLiteral(":/images/icon_tovra_systray_windows_1x.png"));
    // The front end is looked up at each click instead of being captured, so the handler follows
    // changes to quickMain and ignores clicks while it is null.
    connect(m_tray, &TrayNotifier::activated, this, [this] {
        if (m_state.quickMain)
            m_state.quickMain->showMainWindow();
    });
}

void TrayController::showTrayMsg(const QString &msg)
{
    if (m_tray)
        m_tray->showMessage(balloonTitle(), msg);
}

void TrayController::slotTrayShow()
{
    if (m_state.quickMain)
        m_state.quickMain->showMainWindow();
}

// With given false the message is not looked at and the notice sums up what is unread; with given
// true it describes that one message, and a null message gives no notice.
void TrayController::showMessageNotification(bool given, TovraCore::TovraMessage *message)
{
    if (!m_state.session || !TovraCore::TovraSession::activeSession())
        return;
    QString text;
    if (!given) {
        // The two models count separately and a missing one adds nothing: totals of 3 and 2 give
        // 5.
        int total = 0;
        if (m_state.quickMain && m_state.quickMain->roomsConvoModel())
            total += m_state.quickMain->roomsConvoModel()->totalUnread();
        if (m_state.quickMain && m_state.quickMain->oneToOneConvoModel())
            total += m_state.quickMain->oneToOneConvoModel()->totalUnread();
        // Without a front end the main window counts as not active.
        text = NotificationTexts::unreadSummary(
            total, m_state.quickMain && m_state.quickMain->isMainWindowActive());
    } else {
        if (!message)
            return;
        TovraCore::TovraUser *sender = message->getSenderUser();
        TovraCore::TovraConvo *convo = message->convo;
        // Both pointers are dereferenced below, so a message that lacks either gives no notice.
        if (!sender || !convo)
            return;
        NotificationTexts::MessageFacts facts;
        facts.convoType = convo->convoType;
        facts.messageType = message->type;
        facts.sender = sender->getDisplayName(true);
        // A room is named by its tag, a group by the title the front end makes for it. Other
        // conversations, and groups while there is no front end, leave convoName as it was
        // constructed.
        if (convo->convoType == TovraCore::TovraConvo::Room)
            facts.convoName = convo->getVGroupTag();
        else if (convo->convoType == TovraCore::TovraConvo::Group && m_state.quickMain)
            facts.convoName = m_state.quickMain->groupConvoTitle(convo);
        facts.muted = convo->isMuted();
        facts.mentionsMe = message->mentionsMe;
        // The body is passed on for text messages only, and the mention names only when the user's
        // own record is there.
        if (message->type == kTextMessage) {
            facts.body = message->bodyText;
            if (TovraCore::TovraUser *self = TovraCore::TovraUser::getSelfUser())
                facts.mentionNames = self->mentionNames();
        }
        // Only the first file decides, so a screenshot in second place does not count. The isEmpty
        // test has to precede first(), which needs a non-empty list.
        facts.screenshot = message->type == kFileMessage && !message->files.isEmpty()
            && message->files.first().metadata.isScreenshot;
        text = NotificationTexts::messageNotice(facts);
    }
    // An empty text from either branch means that there is nothing to show.
    if (!text.isEmpty())
        showTrayMsg(text);
}

void TrayController::showError(const QString &text, const QString &title)
{
    // Logged before the front end is tested, so the text leaves a trace even when no message box
    // can appear.
    qCInfo(lcApp).noquote() << QStringLiteral("SHOWERROR(): ") + text;
    if (m_state.quickMain)
        m_state.quickMain->showMessageBox(text, title, {}, {});
}

void TrayController::showServerConnectionError()
{
    qCInfo(lcApp, "tovraMain::showServerConnectionError()");
    if (m_state.quickMain)
        m_state.quickMain->showConnectionIssue();
}
