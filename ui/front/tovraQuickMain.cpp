#include "ui/front/tovraQuickMain.h"

#include "core/api/EnvironmentMgr.h"
#include "core/api/TovraTaskService.h"
#include "core/control/TovraAudioVideoControlMgr.h"
#include "core/control/TovraOneToOneMgr.h"
#include "core/control/TovraSecureRoomMgr.h"
#include "core/model/TovraConvo.h"
#include "core/model/TovraInbox.h"
#include "core/model/TovraUser.h"
#include "core/runtime/TovraDirectories.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraSettings.h"
#include "core/store/TovraGlobalLists.h"
#include "core/transport/MessageComposer.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TovraSwitchboardService.h"
#include "qml/QmlResources.h"
#include "signin/UserSelfProvisioningHelper.h"
#include "transfer/TovraFileTransferService.h"
#include "ui/Branding.h"
#include "ui/StandardIconImageProvider.h"
#include "ui/TovraUiLog.h"
#include "ui/front/ActiveConvoController.h"
#include "ui/front/CallWindowScene.h"
#include "ui/front/Clipboard.h"
#include "ui/front/EmailValidator.h"
#include "ui/front/MainWindowScene.h"
#include "ui/front/MarkdownEngine.h"
#include "ui/front/MessageFormatHelper.h"
#include "ui/front/ModalMessageCallbackWrapper.h"
#include "ui/front/Recorder.h"
#include "ui/front/RootSignalConnect.h"
#include "ui/front/SecurityVideoHelper.h"
#include "ui/front/SpellCheckHelper.h"
#include "ui/front/TovraAppControl.h"
#include "ui/front/TransientItem.h"
#include "ui/front/VerifyFolder.h"
#include "ui/front/VoiceMemoPlayback.h"
#include "ui/front/VoiceMemoRecorder.h"
#include "ui/models/AsyncImage.h"
#include "ui/models/AsyncImageLoader.h"
#include "ui/models/BlockedUsersViewModel.h"
#include "ui/models/ConvoItem.h"
#include "ui/models/ConvoMembersEditHelperModel.h"
#include "ui/models/ConvoMembersModel.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/DashboardData.h"
#include "ui/models/DirectoryModelWithMembershipInfo.h"
#include "ui/models/FileSharePrepareModel.h"
#include "ui/models/InviteListModel.h"
#include "ui/models/MessageModel.h"
#include "ui/models/SearchModel.h"
#include "ui/models/Settings.h"
#include "ui/models/SortedFilteredConvoModel.h"
#include "ui/models/SortedFilteredUserDirectoryModel.h"
#include "ui/models/ThumbnailAsyncImage.h"
#include "ui/models/TovraImageProvider.h"
#include "ui/models/TovraUserDirectoryModel.h"
#include "ui/models/UnverifiedUsersHelper.h"
#include "ui/models/UsernameValidatorHelper.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QTimer>
#include <QZXing.h>
#include <QtQml>

namespace {

tovraQuickMain *s_instance = nullptr;
QPointer<QQuickWindow> s_mainRoot;
// Read by the call client's threads under s_callRootLock; the plain copy by the screen-share code.
QMutex s_callRootLock;
QObject *s_callRootGuarded = nullptr;
QPointer<QObject> s_callRootPlain;
TovraImageProvider *s_imageServer = nullptr; // owned by the engine
// The box the scene shows now; a newer box replaces it and it is answered with -1.
QPointer<ModalMessageCallbackWrapper> s_pendingBox;

const char *const kNotInstantiable = "This type is not instantiable";

// The method of a root object (QML function or slot) by name; an invalid method when absent.
QMetaMethod rootMethod(QObject *root, const char *name)
{
    const QMetaObject *meta = root->metaObject();
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal && method.name() == name)
            return method;
    }
    return {};
}

bool invokeRoot(QObject *root, const SceneFunction &function, const QVariantList &args,
    QVariant *result, Qt::ConnectionType type)
{
    if (!root)
        return false;
    if (args.size() != function.arity) {
        qCWarning(lcUi) << "root function" << function.name << "takes" << function.arity
                        << "arguments, not" << args.size();
        return false;
    }
    const QMetaMethod method = rootMethod(root, function.name);
    if (!method.isValid() || args.size() > 10) {
        qCWarning(lcUi) << "root function missing:" << function.name;
        return false;
    }
    QGenericArgument a[10];
    for (int i = 0; i < args.size(); ++i)
        a[i] = Q_ARG(QVariant, args.at(i));
    QVariant ignored;
    QVariant *ret = result ? result : &ignored;
    // A QML function always returns a variant; a native slot may return nothing.
    const bool returnsVariant = method.returnType() == QMetaType::QVariant;
    if (returnsVariant && type != Qt::QueuedConnection)
        return method.invoke(root, type, Q_RETURN_ARG(QVariant, *ret), a[0], a[1], a[2], a[3], a[4],
            a[5], a[6], a[7], a[8], a[9]);
    return method.invoke(root, type, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
}

} // namespace

tovraQuickMain::tovraQuickMain(TovraAppControl *app, QQmlEngine *engine)
    : QObject(nullptr)
    , m_app(app)
    , m_oidcWorkFlow(QByteArray(), this)
{
    if (engine) {
        m_engine = engine;
    } else {
        m_ownEngine = new QQmlApplicationEngine();
        m_engine = m_ownEngine;
    }
    m_engine->addImportPath(QStringLiteral("qml"));
    m_engine->addImportPath(QStringLiteral("qrc:/qml/widgets/"));
    initQmlResources();
    addQmlImportPaths(m_engine);
    m_rootContext = m_engine->rootContext();

    registerTypes();
    m_engine->addImageProvider(
        QStringLiteral("standardiconprovider"), new StandardIconImageProvider());

    createContextObjects();

    if (m_app) {
        connect(m_app, &TovraAppControl::signalChangePasswordCompleted, this,
            &tovraQuickMain::slotChangePasswordResponseHandler, Qt::QueuedConnection);
        connect(this, &tovraQuickMain::sigLogout, m_app, &TovraAppControl::slotLogout);
    }

    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->installEventFilter(this);
        // The kept password goes no further than the process.
        connect(
            application, &QCoreApplication::aboutToQuit, this, [this] { m_loginPassword.clear(); });
    }

    s_instance = this;
    m_profilePicPollTimer = new QTimer(this);
    m_profilePicPollTimer->setInterval(1800000);
    connect(m_profilePicPollTimer, &QTimer::timeout, this,
        &tovraQuickMain::slotServerProfilePicPollTimeout);
}

tovraQuickMain::~tovraQuickMain()
{
    if (s_instance == this)
        s_instance = nullptr;
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeEventFilter(this);
    m_loginPassword.clear();
    {
        QMutexLocker lock(&s_callRootLock);
        if (s_callRootGuarded == m_callRoot)
            s_callRootGuarded = nullptr;
    }
    takeBackPictureStore();
    // The scenes go first: their bindings read the context objects deleted below.
    delete m_ownEngine;
    m_ownEngine = nullptr;
    m_engine = nullptr;
    s_imageServer = nullptr;
    if (s_mainRoot && s_mainRoot == m_mainRootConnected)
        s_mainRoot = nullptr;
    if (s_callRootPlain == m_callRoot)
        s_callRootPlain = nullptr;
    delete m_branding;
    delete m_clipboard;
    delete m_settings;
    delete m_markdownEngine;
}

void tovraQuickMain::publish(const QString &name, const QVariant &value)
{
    m_rootContext->setContextProperty(name, value);
    m_contextPropertyNames << name;
}

void tovraQuickMain::publish(const QString &name, QObject *object)
{
    m_rootContext->setContextProperty(name, object);
    m_contextPropertyNames << name;
}

tovraQuickMain::Services tovraQuickMain::services() const
{
    if (m_servicesGiven)
        return m_services;
    Services runtime;
    runtime.switchboard = runtimeSwitchboardService();
    runtime.messages = runtimeMessageService();
    runtime.tasks = runtimeTaskService();
    runtime.files = runtimeFileTransferService();
    runtime.rooms = runtimeSecureRoomMgr();
    runtime.oneToOne = runtimeOneToOneMgr();
    runtime.calls = runtimeAudioVideoControlMgr();
    runtime.composer = runtimeMessageComposer();
    return runtime;
}

void tovraQuickMain::useServices(const Services &services)
{
    m_services = services;
    m_servicesGiven = true;
}

void tovraQuickMain::registerTypes()
{
    qmlRegisterType<TovraLoginMode>("TovraLoginMode", 1, 0, "TovraLoginMode");
    qmlRegisterType<EmailValidator>("Validators", 1, 0, "EmailValidator");
    qmlRegisterType<AsyncImage>("AsyncImage", 1, 0, "AsyncImage");
    qmlRegisterType<ThumbnailAsyncImage>("ThumbnailAsyncImage", 1, 0, "ThumbnailAsyncImage");
    qmlRegisterType<VoiceMemoPlayback>("VoiceMemoPlayback", 1, 0, "VoiceMemoPlayback");
    qmlRegisterType<TransientItem>("com.tovra.widgets", 1, 0, "TransientItem");
    qmlRegisterUncreatableType<EnvironmentMgr>(
        "com.tovra.interfaces", 1, 0, "EnvironmentMgr", QString::fromLatin1(kNotInstantiable));
    qmlRegisterUncreatableType<MessageModel>(
        "com.tovra.interfaces", 1, 0, "MessageModel", QString::fromLatin1(kNotInstantiable));
    qmlRegisterUncreatableType<VoiceMemoRecorder>(
        "com.tovra.interfaces", 1, 0, "VoiceMemoRecorder", QString::fromLatin1(kNotInstantiable));
    qmlRegisterType<SortedFilteredUserDirectoryModel>(
        "com.tovra.models", 1, 0, "SortedDirectoryModel");
    qmlRegisterType<ConvoMembersEditHelperModel>(
        "com.tovra.models", 1, 0, "ConvoMembersEditHelperModel");
    qmlRegisterType<DirectoryModelWithMembershipInfo>(
        "com.tovra.models", 1, 0, "DirectoryModelWithMembershipInfo");
    qmlRegisterType<BlockedUsersViewModel>("com.tovra.models", 1, 0, "BlockedUsersViewModel");
}

void tovraQuickMain::createContextObjects()
{
    QObject *appParent = m_app ? static_cast<QObject *>(m_app) : static_cast<QObject *>(this);

    m_messageFormatHelper = new MessageFormatHelper(this);
    publish(QStringLiteral("messageFormatHelper"), m_messageFormatHelper);
    m_spellCheckHelper = new SpellCheckHelper(this);
    publish(QStringLiteral("spellCheckHelper"), m_spellCheckHelper);
    m_markdownEngine = new MarkdownEngine();
    publish(QStringLiteral("markdownEngine"), m_markdownEngine);

    m_branding = new Branding();
    publish(QStringLiteral("branding"), m_branding);
    publish(QStringLiteral("globalColorPalette"), m_branding->globalColorPalette());
    publish(QStringLiteral("chatColorPalette"), m_branding->chatColorPalette());
    publish(QStringLiteral("headerColorPalette"), m_branding->headerColorPalette());
    publish(QStringLiteral("footerColorPalette"), m_branding->footerColorPalette());
    publish(QStringLiteral("sideNavColorPalette"), m_branding->sideNavColorPalette());

    m_clipboard = new Clipboard();
    publish(QStringLiteral("clipboard"), m_clipboard);

    m_convoActivator = new ActiveConvoController(this);
    publish(QStringLiteral("convoActivator"), m_convoActivator);

    m_secureRoomModel = new ConvoModel(appParent, true, this);
    publish(QStringLiteral("secureRoomModel"), m_secureRoomModel);
    m_sortedSecureRoomModel = new SortedFilteredConvoModel(this);
    m_sortedSecureRoomModel->setSourceModel(m_secureRoomModel);
    m_sortedSecureRoomModel->setSortRole(273);
    m_sortedSecureRoomModel->setDynamicSortFilter(true);
    m_sortedSecureRoomModel->sort(0, Qt::AscendingOrder);
    publish(QStringLiteral("sortedSecureRoomModel"), m_sortedSecureRoomModel);

    m_oneToOneModel = new ConvoModel(appParent, false, this);
    publish(QStringLiteral("oneToOneModel"), m_oneToOneModel);
    publish(QStringLiteral("convoMessages"), QVariant::fromValue<QObject *>(nullptr));
    m_sortedOneToOneModel = new SortedFilteredConvoModel(this);
    m_sortedOneToOneModel->setSourceModel(m_oneToOneModel);
    m_sortedOneToOneModel->setSortRole(273);
    m_sortedOneToOneModel->setDynamicSortFilter(true);
    m_sortedOneToOneModel->sort(0, Qt::AscendingOrder);
    publish(QStringLiteral("sortedOneToOneModel"), m_sortedOneToOneModel);

    m_convoActivator->setModels(m_oneToOneModel, m_secureRoomModel);

    m_directoryModel = new TovraUserDirectoryModel(appParent);
    publish(QStringLiteral("directoryModel"), m_directoryModel);
    m_convoMembersModel = new ConvoMembersModel(appParent, ConvoMembersModel::kMemberList);
    publish(QStringLiteral("convoMembersModel"), m_convoMembersModel);
    m_atMentionsMembersModel = new ConvoMembersModel(appParent, ConvoMembersModel::kMentionList);
    publish(QStringLiteral("atMentionsMembersModel"), m_atMentionsMembersModel);
    m_inviteModel = new InviteListModel(appParent);
    m_inviteModel->setLoadStatus(QStringLiteral("unavailable"));
    publish(QStringLiteral("inviteModel"), m_inviteModel);

    m_dashboardData = new DashboardData(appParent);
    m_dashboardData->setIsServerConnected(true);
    m_dashboardData->setBrandedProdName(m_branding->productName());
    m_dashboardData->setVersion(QCoreApplication::applicationVersion());
    publish(QStringLiteral("tovraDashboardData"), m_dashboardData);

    publish(QStringLiteral("environmentMgr"), runtimeEnvironmentMgr());

    m_userSelfProvisioningHelper = new UserSelfProvisioningHelper(nullptr, this);
    publish(QStringLiteral("userSelfProvisioningHelper"), m_userSelfProvisioningHelper);
    m_securityVideoHelper = new SecurityVideoHelper(nullptr, this);
    publish(QStringLiteral("securityVideoHelper"), m_securityVideoHelper);

    m_unverifiedUsersHelper = new UnverifiedUsersHelper(this);
    publish(QStringLiteral("unverifiedUsersHelper"), m_unverifiedUsersHelper);
    m_usernameValidatorHelper = new UsernameValidatorHelper(this, m_directoryModel);
    publish(QStringLiteral("usernameValidatorHelper"), m_usernameValidatorHelper);

    m_settings = new Settings(m_app ? m_app->coreSettings() : nullptr);
    publish(QStringLiteral("tovraSettings"), m_settings);
    m_settings->setFileTransfer(true);

    m_searchModel = new SearchModel(this);
    publish(QStringLiteral("searchModel"), m_searchModel);
    m_cameraRecorder = new Recorder(this);
    publish(QStringLiteral("windowsCameraRecorder"), m_cameraRecorder);
    m_voiceMemoRecorder = new VoiceMemoRecorder(this);
    publish(QStringLiteral("voiceMemoRecorder"), m_voiceMemoRecorder);
    connectMediaHelpers();

    s_imageServer = new TovraImageProvider();
    m_engine->addImageProvider(QStringLiteral("imageserver"), s_imageServer);
    QZXing::registerQMLImageProvider(*m_engine);
    // People rows and attachment pictures keep their pictures in the one store the screens read.
    for (UserListModel *people : std::initializer_list<UserListModel *> {
             m_directoryModel, m_convoMembersModel, m_atMentionsMembersModel })
        people->setImageProvider(s_imageServer);
    AsyncImageLoader::instance()->setPictureStore(s_imageServer);
    if (!m_ownEngine)
        connect(m_engine, &QObject::destroyed, this, [this] { takeBackPictureStore(); });

    m_filePrepareModel = new FileSharePrepareModel(this);
    publish(QStringLiteral("filePrepareModel"), m_filePrepareModel);
    m_filePrepareModel->publishImageProvider(m_engine);

    connectModelSignals();
}

void tovraQuickMain::connectModelSignals()
{
    for (ConvoModel *model : { m_secureRoomModel, m_oneToOneModel }) {
        connect(model, &ConvoModel::inboxActivity, this, &tovraQuickMain::showInboxNotification);
        connect(model, &ConvoModel::messageActivity, this,
            &tovraQuickMain::checkConvoVerificationState);
        connect(model, &ConvoModel::signalConvoDeleted, this, &tovraQuickMain::slotConvoDeleted);
    }
    connect(m_convoActivator, &ActiveConvoController::currentConvoChanged, m_convoMembersModel,
        [this] { m_convoMembersModel->setConvo(m_convoActivator->vgroupID()); });
    connect(m_convoActivator, &ActiveConvoController::currentConvoChanged, m_atMentionsMembersModel,
        [this] { m_atMentionsMembersModel->setConvo(m_convoActivator->vgroupID()); });
    connect(m_convoActivator, &ActiveConvoController::convoUsersChanged, m_atMentionsMembersModel,
        [this] { onConvoUsersChanged(); });
    if (EnvironmentMgr *environment = runtimeEnvironmentMgr(); environment && m_app) {
        connect(environment, &EnvironmentMgr::onAvailableEnvelopeTTLChanged, m_app,
            &TovraAppControl::applyMessageTTLSettings);
        connect(environment, &EnvironmentMgr::onAvailableEnvelopeBORChanged, m_app,
            &TovraAppControl::applyMessageTTLSettings);
    }
    connect(m_convoActivator, &ActiveConvoController::currentConvoChanged, this,
        [this] { onCurrentConvoChanged(); });
    connect(m_directoryModel, &TovraUserDirectoryModel::signalUserChanged, this,
        &tovraQuickMain::slotUserChanged);
    connect(m_dashboardData, &DashboardData::loginCompletedChanged, this,
        &tovraQuickMain::loginStateChanged);
}

void tovraQuickMain::onConvoUsersChanged()
{
    if (!m_convoActivator->convoUsers().toStringList().isEmpty())
        m_atMentionsMembersModel->setConvo(m_convoActivator->vgroupID());
    else
        m_atMentionsMembersModel->removeAll();
}

void tovraQuickMain::onCurrentConvoChanged()
{
    EnvironmentMgr *environment = runtimeEnvironmentMgr();
    if (!environment || !environment->requireTransitiveTrust())
        return;
    checkForUnverified();
    ConvoItem *item = m_convoActivator->currentItem();
    if (item && item->convo() && item->convo()->convoType == TovraCore::TovraConvo::OneToOne)
        checkConvoVerificationState();
}

// ---- Scenes

void tovraQuickMain::initQmlAndConnections()
{
    loadScenes(
        QUrl(QLatin1String(MainWindowScene::kUrl)), QUrl(QLatin1String(CallWindowScene::kUrl)));
}

void tovraQuickMain::loadScenes(const QUrl &mainUrl, const QUrl &callUrl)
{
    if (!m_ownEngine)
        return;
    connect(
        m_ownEngine, &QQmlApplicationEngine::objectCreated, m_ownEngine,
        [this, callUrl](QObject *object, const QUrl &url) { onSceneCreated(object, url, callUrl); },
        Qt::DirectConnection);
    connectCallEvents();

    m_ownEngine->load(mainUrl);
    // The main scene is what the main URL made: a failed main load must not promote the call
    // window, loaded next, to the main scene.
    const QList<QObject *> mainRoots = m_ownEngine->rootObjects();
    QObject *main = mainRoots.isEmpty() ? nullptr : mainRoots.first();
    m_ownEngine->load(callUrl);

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
        const QUrl callUrl(QLatin1String(CallWindowScene::kUrl));
        onSceneCreated(callRoot, callUrl, callUrl);
    }
    connectCallEvents();
    connectMainRoot(mainRoot);
}

void tovraQuickMain::onSceneCreated(QObject *object, const QUrl &url, const QUrl &callUrl)
{
    qCDebug(lcUi) << "objectCreated: url" << url
                  << ", # root objects = " << (m_ownEngine ? m_ownEngine->rootObjects().size() : 0);
    if (object && url == callUrl) {
        setCallRoot(object);
        connectCallWindow(object);
    }
}

void tovraQuickMain::setCallRoot(QObject *root)
{
    m_callRoot = root;
    {
        QMutexLocker lock(&s_callRootLock);
        s_callRootGuarded = root;
    }
    s_callRootPlain = root;
}

void tovraQuickMain::connectCallWindow(QObject *root)
{
    // The media rows need the call adapter, which this build does not have yet.
    connectRootSignal(root, CallWindowScene::sig::signalStartScreenShare, this,
        "handleStartScreenShare(int,bool)");
    connectRootSignal(root, CallWindowScene::sig::additionalUsersSelected, this,
        "handleAdditionalUsersSelected(QString)");
    connectRootSignal(
        root, CallWindowScene::sig::signalStopAudioVideoSession, this, "handleStopAVSession()");
}

void tovraQuickMain::connectCallEvents()
{
    TovraCore::TovraAudioVideoControlMgr *calls = services().calls;
    if (!calls || m_callEventsConnected)
        return;
    m_callEventsConnected = true;
    using Mgr = TovraCore::TovraAudioVideoControlMgr;
    connect(calls, &Mgr::signalIncomingCall, this,
        [this](QString statusMsg, QString subStatusMsg, QString notificationMsg,
            TovraCore::TovraUser *caller, TovraCore::TovraConvo *convo) {
            onIncomingCall(statusMsg, subStatusMsg, notificationMsg, caller, convo);
        });
    connect(calls, &Mgr::signalNoMoreIncomingCall, this, [this] { onNoMoreIncomingCall(); });
    connect(calls, &Mgr::signalIncomingSimultaneousReciprocalCall, this,
        [this] { onIncomingSimultaneousReciprocalCall(); });
    connect(calls, &Mgr::signalNumParticipantsJoinedChanged, this,
        [this](int count) { onNumParticipantsJoinedChanged(count); });
    connect(calls, &Mgr::signalCallEnded, this, [this](QString error) { onCallEnded(error); });
}

void tovraQuickMain::connectMainRoot(QObject *root)
{
    s_mainRoot = qobject_cast<QQuickWindow *>(root);
    if (s_mainRoot && m_mainRootConnected == s_mainRoot.data())
        return;
    m_mainRootConnected = s_mainRoot.data();
    // Scenes handed over again (tests) are wired anew; the services only once at a time.
    for (const QMetaObject::Connection &connection : qAsConst(m_wired))
        disconnect(connection);
    m_wired.clear();

    initSecureRoomMgrConnections();
    initOneToOneMgrConnections();
    initMessageServicesConnections();
    if (!s_mainRoot)
        return;

    QObject *main = s_mainRoot.data();
    QObject *app = m_app;
    struct Row
    {
        SceneSignal signal;
        QObject *receiver;
        const char *slot;
    };
    const Row rows[] = {
        { MainWindowScene::sig::optionsMenuItemClicked, this, "settingPopupClicked(QString)" },
        { MainWindowScene::sig::newMessageEntered, this, "msgEntered()" },
        { MainWindowScene::sig::createAccount, this, "createAccount(QString,QString)" },
        { MainWindowScene::sig::signIn, app, "slotLoginStart(QString,QString,QString)" },
        { MainWindowScene::sig::browseRoomsFilter, m_sortedSecureRoomModel,
            "filterQuerySet(QString)" },
        { MainWindowScene::sig::browseRoomsFiltersClear, m_sortedSecureRoomModel,
            "filtersClear()" },
        { MainWindowScene::sig::browseConvosFilter, m_sortedOneToOneModel,
            "filterQuerySet(QString)" },
        { MainWindowScene::sig::browseConvosFiltersClear, m_sortedOneToOneModel, "filtersClear()" },
        { MainWindowScene::sig::sigResendMsgs, app,
            "slotResendSelectedMessagesSlot(bool,QString,QVariant)" },
        { MainWindowScene::sig::sigDeleteMsgs, app,
            "slotKillSelectedMessagesSlot(bool,QString,QVariant)" },
        { MainWindowScene::sig::sigResetDevice, app, "slotResetDevice()" },
        { MainWindowScene::sig::sigGetIdConnections, this, "slotIdConnectionsRefresh()" },
        { MainWindowScene::sig::sigAddIdConnection, this, "slotIdConnectionRequest(QString,bool)" },
        { MainWindowScene::sig::sigDelIdConnection, this, "slotIdConnectionRequest(QString,bool)" },
        { MainWindowScene::sig::sigVerifyIdConnection, this,
            "slotVerifyIdConnectionRequest(QString,QString)" },
        { MainWindowScene::sig::sigCheckForUpdates, app, "slotCheckForUpdates()" },
        { MainWindowScene::sig::sigContactFinder, app, "slotFriendFinderConfigComplete(bool)" },
        { MainWindowScene::sig::sigDeviceRefresh, this, "slotDeviceRefresh()" },
        { MainWindowScene::sig::sigDeviceSuspend, this, "slotDeviceSuspend(QString)" },
        { MainWindowScene::sig::sigChangePassword, app,
            "slotChangePasswordStart(QString,QString)" },
        { MainWindowScene::sig::sigTerminateAccount, app, "slotTerminateAccountStart(QString)" },
        { MainWindowScene::sig::beginCreateRoom, this, "slotBeginCreateRoom()" },
        { MainWindowScene::sig::beginCreateConvo, this, "slotBeginCreateConvo()" },
        { MainWindowScene::sig::changeTTL, this, "slotChangeTTL(QString,int)" },
        { MainWindowScene::sig::changeBOR, this, "slotChangeBOR(QString,int)" },
        { MainWindowScene::sig::setConvoNotification, this,
            "slotSetConvoNotification(QString,bool)" },
        { MainWindowScene::sig::joinNetwork, this, "slotJoinNetwork(QString)" },
        { MainWindowScene::sig::sigLeaveNetwork, this, "slotLeaveNetwork(QString)" },
        { MainWindowScene::sig::refuseNetwork, this, "slotRefuseNetwork(QString)" },
        { MainWindowScene::sig::changeSelfProfilePic, this, "slotChangeSelfProfilePic()" },
        { MainWindowScene::sig::inviteByEmail, this, "slotInviteFromEmail(QString)" },
        { MainWindowScene::sig::inviteByCell, this, "slotInviteFromCell(QString)" },
        { MainWindowScene::sig::hyperlinkClicked, this, "slotHyperlinkActivated(QString)" },
        { MainWindowScene::sig::sendVideoId, app, "slotSendVideoId(QString)" },
        { MainWindowScene::sig::loadBootStrap, this, "slotLoadBootStrapFile(QString,QString)" },
        { MainWindowScene::sig::checkConvoVerificationState, this,
            "checkConvoVerificationState()" },
        { MainWindowScene::sig::requestJoinMeeting, this,
            "handleJoinMeeting(QString,QVariant,QString,QString,QString,QString,QVariant)" },
        { MainWindowScene::sig::turnOnAutoLogin, this, "slotTurnOnAutoLogin(QString)" },
        { MainWindowScene::sig::messageDeleteMessage, this,
            "slotMessageDeleteMessage(QString,QString,bool)" },
        { MainWindowScene::sig::toggleFriendFinder, this, "slotToggleFriendFinder(bool)" },
        { MainWindowScene::sig::toggleUseMacContacts, this, "slotToggleUseMacContacts(bool)" },
    };
    for (const Row &row : rows)
        connectRootSignal(main, row.signal, row.receiver, row.slot);
    connectSsoCommands(main);
    connectFileCommands(main);
    if (m_app)
        m_wired << connect(
            m_app, &TovraAppControl::signalError, this, &tovraQuickMain::slotShowError);
    connectRootSignal(main, MainWindowScene::sig::starTagMessage, this,
        "slotMessageStarTagMessage(QString,QString,int,bool)");
    connectRootSignal(main, MainWindowScene::sig::createConvoAccepted, this,
        "slotCreateGroupConvo(QString,int,int)");
    connectRootSignal(main, MainWindowScene::sig::editGroupConvo, this,
        "slotEditGroupConvo(QString,QString,bool,QString)");
    connectRootSignal(main, MainWindowScene::sig::createRoomAccepted, this,
        "slotCreateSecureRoom(QString,QString,int,QString,QString,int)");
    connectRootSignal(main, MainWindowScene::sig::editSecureRoom, this,
        "slotEditSecureRoom(QString,bool,QString,QString,int,QString,QString,QString,int,bool)");
}

void tovraQuickMain::initMessageServicesConnections()
{
    const Services given = services();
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
        return;
    }
    if (!s_mainRoot) {
        qCWarning(lcUi) << "initMessageServicesConnections(): QML LOAD PROBLEM - There was a "
                           "problem loading main.qml or one of its children pages";
        return;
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
    }
    m_wired << connect(switchboard, &TovraSwitchboardService::signalNetworkInfoUpdate, this,
        &tovraQuickMain::slotRefreshNetworkInfo);
    if (m_app) {
        m_wired << connect(messages, &TovraMessageService::signalState, m_app,
            &TovraAppControl::slotMessageServiceState);
        // The controller signs out here; the handler below only tells the user why.
        m_wired << connect(messages, &TovraMessageService::signalSuspendedAccount, m_app,
            &TovraAppControl::slotSetSuspendError);
    }
    m_wired << connect(messages, &TovraMessageService::signalSuspendedAccount, this,
        [this](bool deviceIsSuspended) { onSuspendedAccount(deviceIsSuspended); });
    m_wired << connect(switchboard, &TovraSwitchboardService::signalDownloadAtLoginStart, this,
        &tovraQuickMain::slotMessageDownloadStatusStart);
    m_wired << connect(messages, &TovraMessageService::signalDownloadAtLoginUpdate, this,
        &tovraQuickMain::slotMessageDownloadStatusUpdate);
    m_wired << connect(messages, &TovraMessageService::signalDownloadAtLoginEnd, this,
        &tovraQuickMain::slotMessageDownloadStatusEnd);
    if (m_app) {
        m_wired << connect(messages, &TovraMessageService::signalDownloadAtLoginEnd, m_app,
            &TovraAppControl::slotOnLoginMsgSynchronizationComplete);
        m_wired << connect(
            tasks, &TovraTaskService::signalState, m_app, &TovraAppControl::slotTaskServiceState);
    }
    connectRootSignal(
        s_mainRoot, MainWindowScene::sig::loginTaskService, this, "slotTaskServiceLogin()");
    if (TovraFileTransferService *files = given.files) {
        if (m_app) {
            m_wired << connect(files, &TovraFileTransferService::signalState, m_app,
                &TovraAppControl::slotFileTransferServiceState);
            m_wired << connect(m_app, &TovraAppControl::signalWakingUp, files,
                &TovraFileTransferService::signalWakeup);
        }
        m_wired << connect(
            files, &TovraFileTransferService::statusChanged, files,
            [this](QString uuid, QString status, float progress, QString finalFileName) {
                onFileProgress(uuid, status, progress, finalFileName);
            },
            Qt::DirectConnection);
    }
    qCInfo(lcUi) << "MESSAGE SERVICES: Application connections initialized.";
}

void tovraQuickMain::initSecureRoomMgrConnections()
{
    TovraCore::TovraSecureRoomMgr *rooms = services().rooms;
    if (!rooms) {
        qCWarning(lcUi) << "initSecureRoomMgrConnections(): SECURE ROOM MANAGER - Not initialized.";
        return;
    }
    if (!s_mainRoot) {
        qCWarning(lcUi) << "initSecureRoomMgrConnections(): QML LOAD PROBLEM - There was a "
                           "problem loading main.qml or one of its children pages";
        return;
    }
    m_wired << connect(rooms, &TovraCore::TovraSecureRoomMgr::roomCreated, this,
        [this](const QString &vgroupID) { onRoomCreated(vgroupID); });
    m_wired << connect(
        rooms, &TovraCore::TovraSecureRoomMgr::signalError, this, &tovraQuickMain::slotShowError);
    connectRootSignal(s_mainRoot, MainWindowScene::sig::leaveRoomAccepted, rooms,
        "leaveSecureRoomStart(QString)");
    connectRootSignal(s_mainRoot, MainWindowScene::sig::removeRoomAccepted, rooms,
        "deleteSecureRoomStart(QString)");
    qCInfo(lcUi) << "SECURE ROOM MANAGER: Application connections initialized.";
}

void tovraQuickMain::initOneToOneMgrConnections()
{
    TovraCore::TovraOneToOneMgr *oneToOne = services().oneToOne;
    if (!oneToOne) {
        qCWarning(lcUi) << "initOneToOneMgrConnections(): ONE-TO-ONE MANAGER - Not initialized.";
        return;
    }
    if (!s_mainRoot) {
        qCWarning(lcUi) << "initOneToOneMgrConnections(): QML LOAD PROBLEM - There was a problem "
                           "loading main.qml or one of its children pages";
        return;
    }
    m_wired << connect(oneToOne, &TovraCore::TovraOneToOneMgr::oneToOneCreated, this,
        [this](const QString &vgroupID) { onOneToOneCreated(vgroupID); });
    m_wired << connect(
        oneToOne, &TovraCore::TovraOneToOneMgr::signalError, this, &tovraQuickMain::slotShowError);
    m_wired << connect(oneToOne, &TovraCore::TovraOneToOneMgr::signalCreationFailure, this,
        &tovraQuickMain::slotCreationFailure);
    connectRootSignal(s_mainRoot, MainWindowScene::sig::create1To1Accepted, oneToOne,
        "createOneToOne(QString,int,int)");
    connectRootSignal(s_mainRoot, MainWindowScene::sig::remove1To1Accepted, oneToOne,
        "deleteOneToOneStart(QString)");
    connectRootSignal(s_mainRoot, MainWindowScene::sig::clearVerifState, oneToOne,
        "slotClearVerifState(QString)");
    qCInfo(lcUi) << "ONE-TO-ONE MANAGER: Application connections initialized.";
}

// ---- Handlers

void tovraQuickMain::onSuspendedAccount(bool deviceIsSuspended)
{
    // The application controller's own suspension slot has signed out already: a second sign-out
    // here would run the whole sign-out again.
    if (deviceIsSuspended)
        showMessageBox(tr("Your device is currently suspended. If you feel this is an error, "
                          "please contact your administrator."),
            tr("Suspended device"));
    else
        showMessageBox(tr("Your account is currently suspended. If you feel this is an error, "
                          "please contact your administrator."),
            tr("Suspended account"));
}

void tovraQuickMain::onFileProgress(
    const QString &uuid, const QString &status, float progress, const QString &finalFileName)
{
    invokeMainRoot(MainWindowScene::fn::updateFileProgressBar,
        { uuid, status, QVariant::fromValue(progress), finalFileName });
}

void tovraQuickMain::onRoomCreated(const QString &vgroupID)
{
    m_convoActivator->activateConvo(vgroupID);
}

void tovraQuickMain::onOneToOneCreated(const QString &vgroupID)
{
    invokeMainRoot(MainWindowScene::fn::createConvoCreateSucceeded);
    m_convoActivator->activateConvo(vgroupID);
}

// ---- Calls into the scenes

tovraQuickMain *tovraQuickMain::instance()
{
    return s_instance;
}

QQuickWindow *tovraQuickMain::mainRoot()
{
    return s_mainRoot.data();
}

QObject *tovraQuickMain::callRoot()
{
    return s_callRootPlain.data();
}

QObject *tovraQuickMain::lockedCallRoot()
{
    return s_callRootGuarded;
}

QMutex *tovraQuickMain::callRootLock()
{
    return &s_callRootLock;
}

TovraImageProvider *tovraQuickMain::imageServer()
{
    return s_imageServer;
}

bool tovraQuickMain::invokeMainRoot(
    const SceneFunction &function, const QVariantList &args, QVariant *result)
{
    return invokeRoot(s_mainRoot.data(), function, args, result, Qt::AutoConnection);
}

bool tovraQuickMain::invokeCallRoot(
    const SceneFunction &function, const QVariantList &args, QVariant *result) const
{
    return invokeRoot(m_callRoot, function, args, result, Qt::AutoConnection);
}

// ---- Message boxes

namespace {

QVariant callbackVariant(tovraQuickMain::MessageBoxCallback callback)
{
    // A box still waiting for its answer is replaced now: the scene will never call it.
    if (s_pendingBox && !s_pendingBox->answered())
        s_pendingBox->msgBoxCallback(-1);
    s_pendingBox = nullptr;
    if (!callback)
        return QVariant();
    auto *wrapper = new ModalMessageCallbackWrapper(std::move(callback));
    QQmlEngine::setObjectOwnership(wrapper, QQmlEngine::CppOwnership);
    s_pendingBox = wrapper;
    return QVariant::fromValue<QObject *>(wrapper);
}

} // namespace

void tovraQuickMain::showMessageBox(const QString &msg, const QString &title,
    const QVariantList &buttons, MessageBoxCallback callback)
{
    messageBox(msg, title, buttons, std::move(callback));
}

void tovraQuickMain::showNewMessageBox(const QString &msg, const QString &title,
    const QVariantList &buttons, int primaryIndex, MessageBoxCallback callback)
{
    newMessageBox(msg, title, buttons, primaryIndex, std::move(callback));
}

void tovraQuickMain::messageBox(const QString &msg, const QString &title,
    const QVariantList &buttons, MessageBoxCallback callback)
{
    if (!s_mainRoot) {
        qCWarning(lcUi) << "ironically, a qml error is preventing the error message from being "
                           "loaded";
        return;
    }
    const QVariant callbackArg = callbackVariant(std::move(callback));
    invokeMainRoot(
        MainWindowScene::fn::showMessageBox, { msg, title, QVariant(buttons), callbackArg });
}

void tovraQuickMain::newMessageBox(const QString &msg, const QString &title,
    const QVariantList &buttons, int primaryIndex, MessageBoxCallback callback)
{
    if (!s_mainRoot) {
        qCWarning(lcUi) << "ironically, a qml error is preventing the error message from being "
                           "loaded";
        return;
    }
    const QVariant callbackArg = callbackVariant(std::move(callback));
    invokeMainRoot(MainWindowScene::fn::showNewMessageBox,
        { msg, title, QVariant(buttons), primaryIndex, callbackArg, QVariant(), QVariant() });
}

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
    Q_UNUSED(userName)
    Q_UNUSED(code)
    Q_UNUSED(accessToken)
    Q_UNUSED(refreshToken)
    Q_UNUSED(isMigration)
    m_dashboardData->setLoginAnimation(false);
    m_loginPassword = password;
}

void tovraQuickMain::setNewDeviceRegistration(bool isNew)
{
    m_newDeviceRegistration = isNew;
}

void tovraQuickMain::onSessionActivated()
{
    TovraNotifyList *convoList = getConvoList();
    TovraNotifyList *users = tovraUserList();
    m_directoryModel->setUserList(users);
    m_unverifiedUsersHelper->setUserList(users);
    m_secureRoomModel->setConvoList(convoList);
    m_oneToOneModel->setConvoList(convoList);
    TovraCore::TovraConvo::convoBackupNeeded = false;
    if (m_app)
        m_app->slotDevInfoStart();
}

void tovraQuickMain::startSession()
{
    qCInfo(lcUi) << "tovraQuickMain::startSession called!!";
    invokeMainRoot(MainWindowScene::fn::startSession);
    if (m_newDeviceRegistration) {
        invokeMainRoot(MainWindowScene::fn::sayNewDevice);
        m_newDeviceRegistration = false;
    }
    m_dashboardData->setLoginCompleted(true);
}

void tovraQuickMain::stopSession(int reason)
{
    qCInfo(lcUi) << "tovraQuickMain::stopSession: Reason = " << reason;
    // Only the sign-on migration's screen needs the password again; nobody else gets it.
    const QString password
        = reason == TovraLoginMode::LOGIN_SSO_MIGRATION ? m_loginPassword : QString();
    m_loginPassword.clear();
    invokeMainRoot(MainWindowScene::fn::stopSession, { reason, password });
}

void tovraQuickMain::resetModels()
{
    m_secureRoomModel->setConvoList(nullptr);
    m_oneToOneModel->setConvoList(nullptr);
    // A null list leaves the directory as it is: the signed-out account's people must go.
    m_directoryModel->detachUserList();
    m_unverifiedUsersHelper->setUserList(nullptr);
    m_filePrepareModel->clearFiles();
    m_convoActivator->deactivateAllConvos();
    closeCallWindow();
    m_dashboardData->setMyUserId(QString());
    m_dashboardData->setLoginCompleted(false);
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

void tovraQuickMain::closeCallWindow()
{
    invokeCallRoot(CallWindowScene::fn::closeCallWindow);
}

bool tovraQuickMain::isMainWindowActive()
{
    return s_mainRoot && s_mainRoot->property(MainWindowScene::prop::active.name).toBool();
}

void tovraQuickMain::showMainWindow()
{
    if (!s_mainRoot)
        return;
    s_mainRoot->setWindowStates(s_mainRoot->windowStates() & ~Qt::WindowMinimized);
    s_mainRoot->show();
    s_mainRoot->raise();
}

QWindow *tovraQuickMain::mainWindow()
{
    return s_mainRoot.data();
}

void tovraQuickMain::refreshOwnProfilePicture()
{
    slotUserListUpdated();
}

void tovraQuickMain::removeDirectoryFiles(const QString &filter)
{
    VerifyFolder::removeFiles(runtimeVerifyDir(), filter);
}

void tovraQuickMain::deactivateAllConvos()
{
    m_convoActivator->deactivateAllConvos();
}

void tovraQuickMain::clearConvoListsReady()
{
    m_convoActivator->setListsReady(false);
}

void tovraQuickMain::storeImage(const QString &id, const QImage &image)
{
    if (s_imageServer)
        s_imageServer->addImage(id, image);
}

void tovraQuickMain::setRandomWords(const QStringList &words)
{
    if (m_securityVideoHelper)
        m_securityVideoHelper->setRandomWords(words);
}

QString tovraQuickMain::uncompressedVideoPath()
{
    return m_cameraRecorder ? m_cameraRecorder->uncompressedVideoPath() : QString();
}

QString tovraQuickMain::compressedVideoPath()
{
    return m_cameraRecorder ? m_cameraRecorder->compressedVideoPath() : QString();
}

QString tovraQuickMain::groupConvoTitle(TovraCore::TovraConvo *convo)
{
    return ConvoItem::groupConvoTitle(convo);
}

void tovraQuickMain::changeTTLFromController(const QString &vgroupId, int destructionTime)
{
    slotChangeTTL(vgroupId, destructionTime);
}

void tovraQuickMain::changeBORFromController(const QString &vgroupId, int selectedBOR)
{
    slotChangeBOR(vgroupId, selectedBOR);
}

void tovraQuickMain::joinNetworkFromController(const QString &networkId)
{
    slotJoinNetwork(networkId);
}

// ---- View-model host

bool tovraQuickMain::isAutoUnlockMessages() const
{
    return m_settings && m_settings->isAutoUnlockMessages();
}

std::optional<QString> tovraQuickMain::chatMsgBubbleStatusCheckImgSrc() const
{
    if (!m_branding)
        return std::nullopt;
    return m_branding->chatMsgBubbleStatusCheckImgSrc();
}

ConvoItem *tovraQuickMain::currentItem() const
{
    return m_convoActivator->currentItem();
}

void tovraQuickMain::refreshCurrentConvo()
{
    m_convoActivator->refreshCurrentConvo();
}

void tovraQuickMain::clearCurrentConvo()
{
    m_convoActivator->clearCurrentConvo();
}

void tovraQuickMain::showMessageNotification(bool show, TovraCore::TovraInbox *inbox)
{
    if (m_app)
        m_app->showMessageNotification(show, inbox);
}

// ---- Application-wide shortcut

bool tovraQuickMain::eventFilter(QObject *watched, QEvent *event)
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
