/*
 * Joins the QML scenes to the application. The constructor sets up the engine, the context objects
 * and then the feature controllers, which are handed one shared scene holder. The scenes come
 * later, through loadScenes or attachScenes, and connectMainRoot then wires the controllers to the
 * main root. A session attaches its user and conversation lists to the models in
 * onSessionActivated, and resetModels takes them away again. Most other methods are thin entry
 * points that pass a call on to a scene function, a context object or the application control.
 */
#include "ui/front/tovraQuickMain.h"

#include "calls/AppCaptureImageProvider.h"
#include "calls/CallWindowScene.h"
#include "calls/CallbackManager.h"
#include "calls/IncomingCallHelper.h"
#include "calls/ScreenCaptureImageProvider.h"
#include "calls/ScreenShareExclusion.h"
#include "core/model/TovraConvo.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/store/TovraGlobalLists.h"
#include "qml/QmlResources.h"
#include "ui/Branding.h"
#include "ui/StandardIconImageProvider.h"
#include "ui/TovraUiLog.h"
#include "ui/front/ActiveConvoController.h"
#include "ui/front/MainWindowScene.h"
#include "ui/front/Recorder.h"
#include "ui/front/SecurityVideoHelper.h"
#include "ui/front/TovraAppControl.h"
#include "ui/front/VerifyFolder.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/DashboardData.h"
#include "ui/models/FileSharePrepareModel.h"
#include "ui/models/Settings.h"
#include "ui/models/TovraImageProvider.h"
#include "ui/models/TovraUserDirectoryModel.h"
#include "ui/models/UnverifiedUsersHelper.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>

namespace {

// Set as the last step of the constructor and cleared by the destructor of the object it points
// to, so instance() can return null.
tovraQuickMain *s_instance = nullptr;

} // namespace

// The controllers are created with a null parent because the unique_ptr members own them; a
// QObject parent would be a second owner.
tovraQuickMain::tovraQuickMain(
    TovraAppControl *app, QQmlEngine *engine, const SettingsEdition &edition)
    : QObject(nullptr)
    , m_app(app)
{
    // A given engine stays the caller's. m_ownEngine is what tells the two cases apart later:
    // loadScenes does nothing without it, and the destructor deletes only that one.
    if (engine) {
        m_engine = engine;
    } else {
        m_ownEngine = new QQmlApplicationEngine();
        m_engine = m_ownEngine;
    }
    // The engine puts each added import path at the front of its list, so the widgets path is
    // searched before the relative qml directory. All paths must be in place before a scene is
    // loaded.
    m_engine->addImportPath(QStringLiteral("qml"));
    m_engine->addImportPath(QStringLiteral("qrc:/qml/widgets/"));
    initQmlResources();
    addQmlImportPaths(m_engine);
    m_rootContext = m_engine->rootContext();

    FrontObjects::registerTypes();
    // The engine takes ownership of an image provider added to it, so nothing here deletes this
    // one.
    m_engine->addImageProvider(
        QStringLiteral("standardiconprovider"), new StandardIconImageProvider());

    m_objects = std::make_unique<FrontObjects>(m_engine, m_app, this, &m_scenes, this, edition);
    // A given engine may be destroyed before this object, so the picture store is taken back on
    // its destroyed signal. For an own engine the destructor does this just before deleting it.
    if (!m_ownEngine)
        connect(m_engine, &QObject::destroyed, this, [this] { m_objects->takeBackPictureStore(); });

    const FrontObjects &objects = *m_objects;
    m_convo = std::make_unique<ConvoController>(&m_scenes, &m_services, objects, nullptr);
    m_messages
        = std::make_unique<MessageController>(&m_scenes, &m_services, objects, m_app, nullptr);
    m_files = std::make_unique<FileController>(&m_scenes, &m_services, objects, m_app, nullptr);
    m_calls = std::make_unique<CallController>(&m_scenes, &m_services, objects, m_app, nullptr);
    connectIncomingCallHelper();
    connectShareTarget();
    m_verification = std::make_unique<VerificationController>(&m_scenes, objects, m_app, nullptr);
    m_account
        = std::make_unique<AccountController>(&m_scenes, &m_services, objects, m_app, nullptr);
    m_sso = std::make_unique<SignOnController>(&m_scenes, objects, m_app, nullptr);
    m_profile = std::make_unique<ProfileController>(&m_scenes, objects, nullptr);
    // The menu controller receives plain pointers to the account and verification controllers, so
    // both must have been created by now.
    m_menu = std::make_unique<MenuController>(
        &m_scenes, objects, m_app, m_account.get(), m_verification.get(), nullptr);

    // A logout asked for in the menu is passed on as this object's sigLogout, which in turn
    // reaches the application control if there is one.
    connect(m_menu.get(), &MenuController::logoutRequested, this, &tovraQuickMain::sigLogout);
    if (m_app)
        connect(this, &tovraQuickMain::sigLogout, m_app, &TovraAppControl::slotLogout);

    s_instance = this;
}

tovraQuickMain::~tovraQuickMain()
{
    // Another object may have registered itself since; its entry must survive this destructor.
    if (s_instance == this)
        s_instance = nullptr;
    // The pointers to the call window are dropped before an own engine is deleted, since that
    // deletion destroys the window and would leave them dangling.
    m_scenes.releaseCallRoot();
    CallbackManager::setCallWindowRoot(nullptr);
    m_objects->takeBackPictureStore();
    // The scenes go first: their bindings read the context objects deleted after this body.
    delete m_ownEngine;
    m_ownEngine = nullptr;
    m_engine = nullptr;
}

void tovraQuickMain::connectIncomingCallHelper()
{
    IncomingCallHelper *helper = m_objects->incomingCallHelper;
    // Both callbacks hold the helper as a plain pointer read once here, so it must stay alive for
    // as long as the call controller can use them. The second one only ends the ringing.
    m_calls->setCallAlert(
        [helper](const QString &statusMsg, const QString &subStatusMsg,
            TovraCore::TovraUser *caller, TovraCore::TovraConvo *convo) {
            helper->showCallAlert(statusMsg, subStatusMsg, caller, convo);
        },
        [helper] { helper->setCallRinging(false); });
}

void tovraQuickMain::connectShareTarget()
{
    // The providers belong to the engine, which may go first when it was given.
    QPointer<ScreenCaptureImageProvider> screens(m_objects->screenCaptureProvider);
    QPointer<AppCaptureImageProvider> windows(m_objects->appCaptureProvider);
    // Turns a picker index into the id of the screen or window to share. False means the index
    // names no source, and the excluded window is then left as it was; the exclusion changes only
    // once a source is found.
    m_calls->setShareTarget(
        [screens, windows](int index, bool appSharing, QWindow *floating, quint64 *id) {
            // Window indexes are checked here: with three images, 0 to 2 are accepted while -1 and
            // 3 are refused. For screens the range is left to desktopId, whose result decides.
            if (appSharing) {
                if (!windows || index < 0 || index >= windows->numImages())
                    return false;
                *id = windows->id(index);
            } else if (!screens || !screens->desktopId(index, id)) {
                return false;
            }
            // The floating controls stay out of a shared screen's pictures.
            setExcludedShareWindow(floating);
            return true;
        });
}

// connectMainRoot walks this list twice, to drop old wiring and to connect the new root. A
// controller left out of it would get neither, and the order here is the order of wiring.
QList<FeatureController *> tovraQuickMain::features() const
{
    return { m_convo.get(), m_messages.get(), m_files.get(), m_calls.get(), m_verification.get(),
        m_account.get(), m_sso.get(), m_profile.get(), m_menu.get() };
}

// ---- Scenes

void tovraQuickMain::initQmlAndConnections()
{
    loadScenes(
        QUrl(QLatin1String(MainWindowScene::kUrl)), QUrl(QLatin1String(CallWindowScene::kUrl)));
}

// Works only with an own engine. With a given one, the scenes are handed over through attachScenes
// instead.
void tovraQuickMain::loadScenes(const QUrl &mainUrl, const QUrl &callUrl)
{
    if (!m_ownEngine)
        return;
    // Connected before the first load, because the engine reports a created root while loading.
    // The call window is thereby already known when connectMainRoot runs at the end.
    connect(
        m_ownEngine, &QQmlApplicationEngine::objectCreated, m_ownEngine,
        [this, callUrl](QObject *object, const QUrl &url) { onSceneCreated(object, url, callUrl); },
        Qt::DirectConnection);
    m_calls->connectCallEvents();

    m_ownEngine->load(mainUrl);
    // The main scene is what the main URL made: a failed main load must not promote the call
    // window, loaded next, to the main scene.
    const QList<QObject *> mainRoots = m_ownEngine->rootObjects();
    QObject *main = mainRoots.isEmpty() ? nullptr : mainRoots.first();
    m_ownEngine->load(callUrl);

    // The call scene has been loaded by this point and stays; only the wiring of the main root is
    // skipped.
    if (!main) {
        qCWarning(lcUi) << "QML LOAD PROBLEM: There was a problem loading main.qml or one of its "
                           "children pages";
        return;
    }
    connectMainRoot(main);
}

void tovraQuickMain::attachScenes(QObject *mainRoot, QObject *callRoot)
{
    if (callRoot) {
        const QUrl callUrl { QLatin1String(CallWindowScene::kUrl) };
        // The same URL is passed twice so that the comparison in onSceneCreated holds and the
        // object is taken as the call window.
        onSceneCreated(callRoot, callUrl, callUrl);
    }
    m_calls->connectCallEvents();
    connectMainRoot(mainRoot);
}

void tovraQuickMain::onSceneCreated(QObject *object, const QUrl &url, const QUrl &callUrl)
{
    qCDebug(lcUi) << "objectCreated: url" << url
                  << ", # root objects = " << (m_ownEngine ? m_ownEngine->rootObjects().size() : 0);
    // The handler runs for both scenes, and the object is null when a load failed. Only the call
    // window is handled here; loadScenes picks the main root itself.
    if (object && url == callUrl) {
        m_scenes.setCallRoot(object);
        m_calls->connectCallWindow(object);
    }
}

void tovraQuickMain::connectMainRoot(QObject *root)
{
    if (!m_scenes.setMainRoot(root))
        return;
    // Scenes handed over again (tests) are wired anew; the services only once at a time.
    for (FeatureController *feature : features())
        feature->dropWired();

    // This can be null. The managers and services are still connected then, and only the wiring of
    // the features to the root is left out.
    QObject *main = mainRoot();
    m_convo->connectManagers(main);
    // The message controller's answer decides for all three: when it reports false, the account
    // and file services are not connected either.
    if (m_messages->connectServices(main)) {
        m_account->connectServices(main);
        m_files->connectServices();
    }
    if (!main)
        return;
    for (FeatureController *feature : features())
        feature->connectMainRoot(main);
}

// ---- Calls into the scenes

tovraQuickMain *tovraQuickMain::instance()
{
    return s_instance;
}

bool tovraQuickMain::invokeCallRoot(
    const SceneFunction &function, const QVariantList &args, QVariant *result) const
{
    return m_scenes.callCallWindow(function, args, result);
}

// The closing button comes first in both variants, so index 0 means quit whether or not the update
// is required. "Later" is index 1 and does nothing.
void tovraQuickMain::showUpdatePrompt(const QString &info, bool required)
{
    QString title;
    QString text;
    QVariantList buttons;
    if (required) {
        title = tr("Update Required");
        text = info + QLatin1Char('\n')
            + tr("Please close then restart your app to get the latest updates.");
        buttons << tr("Close and Upgrade");
    } else {
        title = tr("Update Available");
        text = info + QLatin1Char('\n')
            + tr("Please quit then restart your app to get the latest updates.");
        buttons << tr("Close and Upgrade") << tr("Later");
    }
    // The answer arrives through a callback that may run after this object is gone; the guarded
    // pointer then turns it into a no-op.
    QPointer<tovraQuickMain> self(this);
    messageBox(text, title, buttons, [self](int button) {
        if (button == 0 && self)
            self->slotQuitApp();
    });
}

// ---- Session hooks

void tovraQuickMain::storeLoginInput(const QString &userName, const QString &password,
    const QString &code, const QString &accessToken, const QString &refreshToken, bool isMigration)
{
    // Only the password goes on to the account controller; the other values are dropped here.
    Q_UNUSED(userName)
    Q_UNUSED(code)
    Q_UNUSED(accessToken)
    Q_UNUSED(refreshToken)
    Q_UNUSED(isMigration)
    m_account->storeLoginInput(password);
}

void tovraQuickMain::onSessionActivated()
{
    TovraNotifyList *convoList = getConvoList();
    TovraNotifyList *users = tovraUserList();
    m_objects->directoryModel->setUserList(users);
    m_objects->unverifiedUsersHelper->setUserList(users);
    m_objects->roomModel->setConvoList(convoList);
    m_objects->oneToOneModel->setConvoList(convoList);
    // The flag belongs to the class rather than to one conversation, so a value left by an earlier
    // session would otherwise carry over.
    TovraCore::TovraConvo::convoBackupNeeded = false;
    if (m_app)
        m_app->slotDevInfoStart();
}

// Undoes onSessionActivated for the models and also clears prepared files, active conversations,
// the call window and the dashboard's sign-in state.
void tovraQuickMain::resetModels()
{
    m_objects->roomModel->setConvoList(nullptr);
    m_objects->oneToOneModel->setConvoList(nullptr);
    // A null list leaves the directory as it is: the signed-out account's people must go.
    m_objects->directoryModel->detachUserList();
    m_objects->unverifiedUsersHelper->setUserList(nullptr);
    m_objects->filePrepareModel->clearFiles();
    m_objects->convoActivator->deactivateAllConvos();
    closeCallWindow();
    m_objects->dashboard->setMyUserId(QString());
    m_objects->dashboard->setLoginCompleted(false);
}

void tovraQuickMain::showLoginScreenWithOTP(bool showOTP)
{
    invokeMainRoot(MainWindowScene::fn::showLoginScreenWithOTP, { showOTP });
}

void tovraQuickMain::resetAndShowInitialScreen()
{
    invokeMainRoot(MainWindowScene::fn::resetAndShowInitialScreen);
}

void tovraQuickMain::closeVideoVerificationDialog()
{
    invokeMainRoot(MainWindowScene::fn::qmlCloseVideoVerificationDialog);
}

void tovraQuickMain::showApprovalPopup()
{
    invokeMainRoot(MainWindowScene::fn::showApprovalPopup);
}

void tovraQuickMain::hideApprovalPopup()
{
    invokeMainRoot(MainWindowScene::fn::hideApprovalPopup);
}

void tovraQuickMain::showMainWindow()
{
    QQuickWindow *window = mainRoot();
    if (!window)
        return;
    // Clears only the minimized bit, so a window that was maximized before comes back maximized:
    // states 3 (minimized 1 plus maximized 2) become 2.
    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
}

QWindow *tovraQuickMain::mainWindow()
{
    return mainRoot();
}

void tovraQuickMain::removeDirectoryFiles(const QString &filter)
{
    VerifyFolder::removeFiles(runtimeVerifyDir(), filter);
}

void tovraQuickMain::deactivateAllConvos()
{
    m_objects->convoActivator->deactivateAllConvos();
}

void tovraQuickMain::clearConvoListsReady()
{
    m_objects->convoActivator->setListsReady(false);
}

void tovraQuickMain::storeImage(const QString &id, const QImage &image)
{
    // Without a picture store the image is dropped silently.
    if (TovraImageProvider *store = imageServer())
        store->addImage(id, image);
}

void tovraQuickMain::setRandomWords(const QStringList &words)
{
    if (m_objects->securityVideoHelper)
        m_objects->securityVideoHelper->setRandomWords(words);
}

QString tovraQuickMain::uncompressedVideoPath()
{
    Recorder *recorder = m_objects->cameraRecorder;
    // An empty path means there is no recorder, or that the recorder itself returned none.
    return recorder ? recorder->uncompressedVideoPath() : QString();
}

void tovraQuickMain::setRecordedVideoInUse(bool inUse)
{
    if (Recorder *recorder = m_objects->cameraRecorder)
        recorder->setVideoInUse(this, inUse);
}

bool tovraQuickMain::recordedVideoInUse()
{
    Recorder *recorder = m_objects->cameraRecorder;
    return recorder && recorder->videoInUse();
}

QString tovraQuickMain::compressedVideoPath()
{
    Recorder *recorder = m_objects->cameraRecorder;
    return recorder ? recorder->compressedVideoPath() : QString();
}

QString tovraQuickMain::groupConvoTitle(TovraCore::TovraConvo *convo)
{
    return ConvoItem::groupConvoTitle(convo);
}

// ---- View-model host

bool tovraQuickMain::isAutoUnlockMessages() const
{
    // Without a settings object the answer is false, so messages are not unlocked automatically.
    return m_objects->settings && m_objects->settings->isAutoUnlockMessages();
}

std::optional<QString> tovraQuickMain::chatMsgBubbleStatusCheckImgSrc() const
{
    // No value means there is no branding object, which a caller can tell apart from an empty
    // image path.
    if (!m_objects->branding)
        return std::nullopt;
    return m_objects->branding->chatMsgBubbleStatusCheckImgSrc();
}

ConvoItem *tovraQuickMain::currentItem() const
{
    return m_objects->convoActivator->currentItem();
}

void tovraQuickMain::refreshCurrentConvo()
{
    m_objects->convoActivator->refreshCurrentConvo();
}

void tovraQuickMain::clearCurrentConvo()
{
    m_objects->convoActivator->clearCurrentConvo();
}

void tovraQuickMain::showMessageNotification(bool show, TovraCore::TovraInbox *inbox)
{
    // Without an application control the request is dropped.
    if (m_app)
        m_app->showMessageNotification(show, inbox);
}
