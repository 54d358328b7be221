/*
 * Turns main-window signals, application key presses and inbox activity into calls on the
 * application, account and verification controllers and on the main and call windows. Main-window
 * signals arrive through the table in connectMainRoot(), inbox activity through the two
 * conversation models connected in the constructor, and key presses through an event filter on the
 * application object. FrontCommandRules decides about notifications, links and invitation
 * addresses; the slots here gather its inputs and act on the answer.
 */
#include "ui/front/menu/MenuController.h"

#include "calls/CallWindowScene.h"
#include "core/api/EnvironmentMgr.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "ui/TovraUiLog.h"
#include "ui/front/ActiveConvoController.h"
#include "ui/front/FrontCommandRules.h"
#include "ui/front/FrontObjects.h"
#include "ui/front/MainWindowScene.h"
#include "ui/front/RootSignalConnect.h"
#include "ui/front/TovraAppControl.h"
#include "ui/front/account/AccountController.h"
#include "ui/front/verification/VerificationController.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/DashboardData.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QUrl>

using TovraCore::TovraUser;

MenuController::MenuController(FrontScene *scene, const FrontObjects &objects, TovraAppControl *app,
    AccountController *account, VerificationController *verification, QObject *parent)
    : FeatureController(scene, nullptr, parent)
    , m_app(app)
    , m_account(account)
    , m_verification(verification)
    , m_convoActivator(objects.convoActivator)
    , m_dashboardData(objects.dashboard)
{
    // Both lists report to the same slot, so room and one-to-one messages are announced under the
    // same rules.
    for (ConvoModel *model : { objects.roomModel, objects.oneToOneModel })
        connect(model, &ConvoModel::inboxActivity, this, &MenuController::showInboxNotification);
    // A filter on the application object sees events before their receivers do, whichever window
    // has the focus; that makes the shortcut application-wide.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
}

MenuController::~MenuController()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

void MenuController::connectMainRoot(QObject *root)
{
    // Slots are given as text and matched at run time, so a changed slot name or parameter list
    // must be changed here too; the compiler does not check it.
    QObject *app = m_app;
    connectRootSignals(root,
        {
            { MainWindowScene::sig::optionsMenuItemClicked, this, "settingPopupClicked(QString)" },
            { MainWindowScene::sig::sigCheckForUpdates, app, "slotCheckForUpdates()" },
            { MainWindowScene::sig::sigContactFinder, app, "slotFriendFinderConfigComplete(bool)" },
            { MainWindowScene::sig::inviteByEmail, this, "slotInviteFromEmail(QString)" },
            { MainWindowScene::sig::inviteByCell, this, "slotInviteFromCell(QString)" },
            { MainWindowScene::sig::hyperlinkClicked, this, "slotHyperlinkActivated(QString)" },
            { MainWindowScene::sig::toggleFriendFinder, this, "slotToggleFriendFinder(bool)" },
            { MainWindowScene::sig::toggleUseMacContacts, this, "slotToggleUseMacContacts(bool)" },
        });
    if (m_app)
        m_wired << connect(
            m_app, &TovraAppControl::signalError, this, &MenuController::slotShowError);
}

// Returning true consumes the key press, so the focused control does not also receive it; other
// events go on to their receivers. On macOS Qt reports the Command key as ControlModifier.
bool MenuController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A held key repeats; the search opens once.
        if (!key->isAutoRepeat() && key->key() == Qt::Key_F
            && (key->modifiers() & Qt::ControlModifier)) {
            invokeMainRoot(MainWindowScene::fn::processShortcut, { QStringLiteral("find") });
            event->accept();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void MenuController::settingPopupClicked(QString sig)
{
    // Signing out keeps the program running: the lists are marked not ready and the picture is
    // cleared before the request is emitted. Other texts are ignored.
    if (sig == QLatin1String("do logout")) {
        m_convoActivator->setListsReady(false);
        m_dashboardData->setProfilePic(QString());
        emit logoutRequested(false, TovraLoginMode::LOGIN_NATIVE);
    } else if (sig == QLatin1String("do quit")) {
        slotQuitApp();
    }
}

void MenuController::slotQuitApp()
{
    // Quitting repeats the clearing done at sign-out, also drops the remembered login password and
    // closes the call window, and only then calls slotLogout() with true where sign-out passes
    // false.
    m_convoActivator->setListsReady(false);
    m_dashboardData->setProfilePic(QString());
    m_account->forgetLoginPassword();
    invokeCallRoot(CallWindowScene::fn::closeCallWindow);
    if (m_app)
        m_app->slotLogout(true, TovraLoginMode::LOGIN_NATIVE);
}

void MenuController::showInboxNotification(TovraCore::TovraInbox *inbox)
{
    if (!m_app || !m_dashboardData->loginCompleted() || !m_convoActivator)
        return;
    ConvoItem *item = m_convoActivator->currentItem();
    // False when there is no current item or the inbox has no conversation; otherwise both must
    // point to the same conversation object.
    const bool inActive = item && inbox && inbox->convo && inbox->convo == item->convo();
    const bool listsReady = m_convoActivator->listsReady();
    const FrontCommandRules::InboxNotification decision = FrontCommandRules::inboxNotification(
        item != nullptr, inbox != nullptr, inActive, scene()->isMainActive(), listsReady);
    // There are two answers: call says whether the application controller is told at all, show
    // whether it gets the message or a null pointer.
    if (decision.call)
        m_app->showMessageNotification(decision.show, decision.show ? inbox : nullptr);
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    // Runs even when nothing was announced, but not while the lists are not ready, as after a
    // sign-out.
    if (listsReady && environment && environment->requireTransitiveTrust()) {
        m_verification->checkForUnverified();
        m_verification->checkConvoVerificationState();
    }
}

void MenuController::slotHyperlinkActivated(QString url)
{
    // A message link must not start a local program or open a local file.
    if (!FrontCommandRules::isOpenableLink(url)) {
        qCWarning(lcUi) << "link not opened: its scheme is not allowed";
        return;
    }
    QDesktopServices::openUrl(QUrl(url));
}

void MenuController::slotShowError(QString msg)
{
    showError(msg);
}

void MenuController::slotInviteFromEmail(QString email)
{
    TovraUser *self = TovraUser::getSelfUser();
    const QString selfName = self ? self->getUserName() : QString();
    const QString address = FrontCommandRules::inviteAddress(email, selfName);
    // An empty address ends the invitation. Text that was not blank is then logged as the user's
    // own name; blank text is dropped silently.
    if (address.isEmpty()) {
        if (!email.trimmed().isEmpty())
            qCDebug(lcUi) << "can't invite self user";
        return;
    }
    if (m_app)
        m_app->validateEmailContact(address);
}

void MenuController::slotInviteFromCell(QString cell)
{
    if (!cell.isEmpty() && m_app)
        m_app->validatePhoneContact(cell);
}

void MenuController::slotToggleFriendFinder(bool enabled)
{
    qCDebug(lcUi) << "slotToggleFriendFinder: got friend finder click" << enabled;
    if (m_app)
        m_app->updateFriendFinder(enabled);
}

void MenuController::slotToggleUseMacContacts(bool enabled)
{
    qCDebug(lcUi) << "slotToggleFriendFinder: got use mac contacts click" << enabled;
    if (m_app)
        m_app->updateUseMacContacts(enabled);
}

void MenuController::slotMatchUsersFromContactList()
{ }
