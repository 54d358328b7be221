/*
 * Builds the objects that the QML screens look up by name and puts them into the engine's root
 * context. The constructor runs in dependency order: branding, conversation and people models,
 * dashboard and settings first, then the recorders and helpers that take pointers to them, then
 * the picture store, and last the signal connections between the models. Each publish also records
 * the name, so names() mirrors that order. Ownership is split between QObject parents, the engine
 * (image providers) and the destructor (objects made without a parent). Before the engine goes,
 * takeBackPictureStore() has to run, because the models and the picture loader hold plain pointers
 * to a provider the engine deletes.
 */
#include "ui/front/FrontObjects.h"

#include "calls/AVDeviceSelectionHelper.h"
#include "calls/AppCaptureImageProvider.h"
#include "calls/CallQmlTypes.h"
#include "calls/CaptureQmlTypes.h"
#include "calls/IncomingCallHelper.h"
#include "calls/ScreenCaptureImageProvider.h"
#include "core/api/EnvironmentMgr.h"
#include "core/runtime/TovraRuntimeAccess.h"
#include "core/runtime/TovraSettings.h"
#include "signin/UserSelfProvisioningHelper.h"
#include "ui/Branding.h"
#include "ui/front/ActiveConvoController.h"
#include "ui/front/Clipboard.h"
#include "ui/front/EmailValidator.h"
#include "ui/front/FrontScene.h"
#include "ui/front/MainWindowScene.h"
#include "ui/front/MarkdownEngine.h"
#include "ui/front/MessageFormatHelper.h"
#include "ui/front/Recorder.h"
#include "ui/front/SecurityVideoHelper.h"
#include "ui/front/SoftwareVideoOutput.h"
#include "ui/front/SpellCheckHelper.h"
#include "ui/front/TovraAppControl.h"
#include "ui/front/TovraLoginMode.h"
#include "ui/front/TransientItem.h"
#include "ui/front/VoiceMemoPlayback.h"
#include "ui/front/VoiceMemoRecorder.h"
#include "ui/front/devices/QrEncoder.h"
#include "ui/front/devices/RecoveryKeyImageWriter.h"
#include "ui/front/files/FileIdForm.h"
#include "ui/models/AsyncImage.h"
#include "ui/models/AsyncImageLoader.h"
#include "ui/models/BlockedUsersViewModel.h"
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
#include <QQmlContext>
#include <QQmlEngine>
#include <QZXing.h>
#include <QtQml>

namespace {

// Shared by the whole process and null until the constructor has made the store. It is never
// deleted here, just forgotten in the destructor.
TovraImageProvider *s_imageServer = nullptr; // owned by the engine

// The text the QML engine reports when a screen tries to create one of the types that are
// registered as uncreatable.
const char *const kNotInstantiable = "This type is not instantiable";

} // namespace

// Has to run before a QML file that imports these modules is loaded, since an unknown module or
// type makes that file fail to load. Module names, versions and type names are the contract with
// the import lines in QML, so a change here needs the same change there.
void FrontObjects::registerTypes()
{
    qmlRegisterType<TovraLoginMode>("TovraLoginMode", 1, 0, "TovraLoginMode");
    qmlRegisterType<EmailValidator>("Validators", 1, 0, "EmailValidator");
    qmlRegisterType<AsyncImage>("AsyncImage", 1, 0, "AsyncImage");
    qmlRegisterType<ThumbnailAsyncImage>("ThumbnailAsyncImage", 1, 0, "ThumbnailAsyncImage");
    qmlRegisterType<VoiceMemoPlayback>("VoiceMemoPlayback", 1, 0, "VoiceMemoPlayback");
    qmlRegisterType<TransientItem>("com.tovra.widgets", 1, 0, "TransientItem");
    SoftwareVideoOutput::registerQmlType();
    registerCaptureQmlTypes();
    registerCallQmlTypes();
    FileIdForm::registerQmlType();
    QrEncoder::registerQmlTypes();
    RecoveryKeyImageWriter::registerQmlType();
    // Uncreatable types are made in C++ alone. Registering them still lets QML name the type, for
    // example to read its enum values.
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

TovraImageProvider *FrontObjects::imageServer()
{
    return s_imageServer;
}

// The context keeps the pointer without taking ownership, so the object must stay alive as long as
// bindings can read it. A null object is allowed and reads as null in QML. Publishing a name twice
// would replace the value but list the name twice in names().
void FrontObjects::publish(const QString &name, QObject *object)
{
    m_engine->rootContext()->setContextProperty(name, object);
    m_names << name;
}

void FrontObjects::publishValue(const QString &name, const QVariant &value)
{
    m_engine->rootContext()->setContextProperty(name, value);
    m_names << name;
}

FrontObjects::FrontObjects(QQmlEngine *engine, TovraAppControl *app, TovraViewModelHost *host,
    const FrontScene *scene, QObject *owner, const SettingsEdition &edition)
    : m_engine(engine)
{
    // The view models are handed the app control when there is one. Without it the owner takes its
    // place, so the same models can be made with no app behind them.
    QObject *appParent = app ? static_cast<QObject *>(app) : owner;

    messageFormatHelper = new MessageFormatHelper(owner);
    publish(QStringLiteral("messageFormatHelper"), messageFormatHelper);
    spellCheckHelper = new SpellCheckHelper(owner);
    publish(QStringLiteral("spellCheckHelper"), spellCheckHelper);
    markdownEngine = new MarkdownEngine();
    publish(QStringLiteral("markdownEngine"), markdownEngine);

    // Made without a parent and deleted in the destructor. The palettes published below are
    // obtained from it, and the dashboard takes its product name from it further down, so it has
    // to exist before both.
    branding = new Branding();
    publish(QStringLiteral("branding"), branding);
    publish(QStringLiteral("globalColorPalette"), branding->globalColorPalette());
    publish(QStringLiteral("chatColorPalette"), branding->chatColorPalette());
    publish(QStringLiteral("headerColorPalette"), branding->headerColorPalette());
    publish(QStringLiteral("footerColorPalette"), branding->footerColorPalette());
    publish(QStringLiteral("sideNavColorPalette"), branding->sideNavColorPalette());

    clipboard = new Clipboard();
    publish(QStringLiteral("clipboard"), clipboard);

    // Made and published before the conversation models exist; it receives them through
    // setModels() once both are there.
    convoActivator = new ActiveConvoController(owner);
    publish(QStringLiteral("convoActivator"), convoActivator);

    // The flag is the one difference between the two conversation models: true for the rooms here,
    // false for the one-to-one list below.
    roomModel = new ConvoModel(appParent, true, host);
    publish(QStringLiteral("secureRoomModel"), roomModel);
    sortedRoomModel = new SortedFilteredConvoModel(owner);
    sortedRoomModel->setSourceModel(roomModel);
    // Both sorted lists use the same role number, which has to match a role that ConvoModel
    // answers. Change it in both places, or the two lists sort by different data.
    sortedRoomModel->setSortRole(273);
    sortedRoomModel->setDynamicSortFilter(true);
    // A proxy model keeps the source order until sort() is called; with the dynamic flag set
    // above, later changes in the source are then sorted in as they arrive.
    sortedRoomModel->sort(0, Qt::AscendingOrder);
    publish(QStringLiteral("sortedSecureRoomModel"), sortedRoomModel);

    oneToOneModel = new ConvoModel(appParent, false, host);
    publish(QStringLiteral("oneToOneModel"), oneToOneModel);
    // Defines the name with a null object, so that a binding which reads convoMessages finds null
    // instead of failing with a ReferenceError on an undefined name.
    publishValue(QStringLiteral("convoMessages"), QVariant::fromValue<QObject *>(nullptr));
    sortedOneToOneModel = new SortedFilteredConvoModel(owner);
    sortedOneToOneModel->setSourceModel(oneToOneModel);
    sortedOneToOneModel->setSortRole(273);
    sortedOneToOneModel->setDynamicSortFilter(true);
    sortedOneToOneModel->sort(0, Qt::AscendingOrder);
    publish(QStringLiteral("sortedOneToOneModel"), sortedOneToOneModel);

    // One-to-one first, rooms second. Both parameters take the same pointer type here, so the
    // compiler would not notice a swap.
    convoActivator->setModels(oneToOneModel, roomModel);

    directoryModel = new TovraUserDirectoryModel(appParent);
    publish(QStringLiteral("directoryModel"), directoryModel);
    // The member list and the mention list are two instances of one class, told apart by the kind
    // given here. connectModels() later feeds them by different rules.
    convoMembersModel = new ConvoMembersModel(appParent, ConvoMembersModel::kMemberList);
    publish(QStringLiteral("convoMembersModel"), convoMembersModel);
    atMentionsMembersModel = new ConvoMembersModel(appParent, ConvoMembersModel::kMentionList);
    publish(QStringLiteral("atMentionsMembersModel"), atMentionsMembersModel);
    inviteModel = new InviteListModel(appParent);
    inviteModel->setLoadStatus(QStringLiteral("unavailable"));
    publish(QStringLiteral("inviteModel"), inviteModel);

    dashboard = new DashboardData(appParent);
    // The connection counts as up from the start. The voice memo send check reads this same flag,
    // so until something sets it to false the check depends on the conversation alone.
    dashboard->setIsServerConnected(true);
    dashboard->setBrandedProdName(branding->productName());
    dashboard->setVersion(QCoreApplication::applicationVersion());
    publish(QStringLiteral("tovraDashboardData"), dashboard);

    // This object comes from the runtime and is neither made nor deleted here. connectModels()
    // allows for it being null, in which case the name is published as null.
    publish(QStringLiteral("environmentMgr"), runtimeEnvironmentMgr());

    selfProvisioning = new UserSelfProvisioningHelper(nullptr, owner);
    publish(QStringLiteral("userSelfProvisioningHelper"), selfProvisioning);
    // Made here but published further down: the camera recorder's time unit hook copies this
    // pointer in makeMediaHelpers(), so it must be set before that call. Without an app the facade
    // gets null core settings.
    settings = new Settings(app ? app->coreSettings() : nullptr, nullptr, edition);
    // Sets securityVideoHelper, cameraRecorder and voiceMemoRecorder in one go. The first is
    // published right away and the two recorders below; publishing one of them before this call
    // would publish null.
    makeMediaHelpers(scene, app, owner);
    publish(QStringLiteral("securityVideoHelper"), securityVideoHelper);
    incomingCallHelper = new IncomingCallHelper(owner);
    publish(QStringLiteral("incomingCallHelper"), incomingCallHelper);

    unverifiedUsersHelper = new UnverifiedUsersHelper(owner);
    publish(QStringLiteral("unverifiedUsersHelper"), unverifiedUsersHelper);
    usernameValidator = new UsernameValidatorHelper(owner, directoryModel);
    publish(QStringLiteral("usernameValidatorHelper"), usernameValidator);

    publish(QStringLiteral("tovraSettings"), settings);
    settings->setFileTransfer(true);

    searchModel = new SearchModel(owner);
    publish(QStringLiteral("searchModel"), searchModel);
    // The name in QML differs from the member's name; screens find the camera recorder under this
    // one.
    publish(QStringLiteral("windowsCameraRecorder"), cameraRecorder);
    publish(QStringLiteral("voiceMemoRecorder"), voiceMemoRecorder);

    s_imageServer = new TovraImageProvider();
    m_engine->addImageProvider(QStringLiteral("imageserver"), s_imageServer);
    QZXing::registerQMLImageProvider(*m_engine);
    // People rows and attachment pictures keep their pictures in the one store the screens read.
    for (UserListModel *people : std::initializer_list<UserListModel *> {
             directoryModel, convoMembersModel, atMentionsMembersModel })
        people->setImageProvider(s_imageServer);
    // The loader is a single shared instance that can outlive this engine, so this pointer has to
    // be taken back in takeBackPictureStore().
    AsyncImageLoader::instance()->setPictureStore(s_imageServer);

    makeCallWindowObjects(app, owner);

    filePrepareModel = new FileSharePrepareModel(owner);
    publish(QStringLiteral("filePrepareModel"), filePrepareModel);
    filePrepareModel->publishImageProvider(m_engine);

    // Comes last because it connects models that must all have been made by now.
    connectModels(app);
}

// The video helper goes before the camera recorder it was given, and both recorders before the
// settings, which a recorder hook reads through a plain pointer. Objects with a QObject parent
// drop out of its child list when deleted here, so the parent does not delete them again. The
// picture store is merely forgotten, as the engine deletes it.
FrontObjects::~FrontObjects()
{
    // Their hooks reach the scene, the settings and the dashboard: they go first, before the
    // owner's members (the scene among them) and before the owner deletes its other children.
    delete securityVideoHelper;
    delete cameraRecorder;
    delete voiceMemoRecorder;
    s_imageServer = nullptr;
    delete branding;
    delete clipboard;
    delete settings;
    delete markdownEngine;
}

// Each helper gets its view of the front end as a set of functions. Their captures are copies of
// pointers taken now, so a member that is still null at this point would stay null inside the hook
// for good.
void FrontObjects::makeMediaHelpers(const FrontScene *scene, TovraAppControl *app, QObject *owner)
{
    // Made after the dashboard, the settings, the conversation models and the registration
    // helper, which their hooks read.
    QPointer<UserSelfProvisioningHelper> registration(selfProvisioning);
    // A local copy lets the hook capture the pointer itself instead of this object. It is not a
    // guarded pointer, which is why the destructor removes the recorders before the settings.
    Settings *videoSettings = settings;
    Recorder::Hooks recorderHooks;
    recorderHooks.messageBox = [scene](const QString &message, const QString &title) {
        scene->showBox(message, title, {}, {});
    };
    // The guarded pointer turns this into a no-op once the registration helper has been deleted by
    // its owner.
    recorderHooks.registrationReset = [registration] {
        if (registration)
            registration->clear();
    };
    recorderHooks.timeUnit = [videoSettings] { return videoSettings->verificationVideoTimeUnit(); };
    cameraRecorder = new Recorder(std::move(recorderHooks), owner);

    SecurityVideoHelper::Hooks helperHooks;
    helperHooks.showApprovalPopup
        = [scene] { scene->callMain(MainWindowScene::fn::showApprovalPopup, {}, nullptr); };
    helperHooks.hideApprovalPopup
        = [scene] { scene->callMain(MainWindowScene::fn::hideApprovalPopup, {}, nullptr); };
    // Also guarded: with no app control, or after it is gone, the hook answers false, the same as
    // a request that was not sent.
    QPointer<TovraAppControl> control(app);
    helperHooks.sendNotNowVerification = [control](const QString &userName) {
        return control && control->sendNotNowVerification(userName);
    };
    securityVideoHelper = new SecurityVideoHelper(cameraRecorder, std::move(helperHooks), owner);

    VoiceMemoRecorder::Hooks memoHooks;
    memoHooks.messageBox = [scene](const QString &message, const QString &title) {
        scene->showNewBox(message, title, {}, 0, {});
    };
    // A memo the file controller would drop is refused while the user still holds it.
    DashboardData *connection = dashboard;
    const ConvoModel *rooms = roomModel;
    const ConvoModel *oneToOnes = oneToOneModel;
    // Evaluated at the moment of asking, against the live flag and both models. A memo passes when
    // the connection is up and its id is found among the rooms or the one-to-one conversations;
    // offline, the lookup is skipped and the answer is false.
    memoHooks.sendCheck = [connection, rooms, oneToOnes](const QString &convoId) {
        return connection->isServerConnected()
            && ConvoModel::findConvo({ rooms, oneToOnes }, convoId);
    };
    voiceMemoRecorder = new VoiceMemoRecorder(std::move(memoHooks), owner);
}

// The two providers are kept as members for the front end's use but must not be deleted here,
// since registering them gives them to the engine. The device helper belongs to the owner and gets
// a null call adapter when there is no app.
void FrontObjects::makeCallWindowObjects(TovraAppControl *app, QObject *owner)
{
    // The engine owns the providers from here on; the same objects answer the chooser's
    // refresh() and count through their context properties.
    screenCaptureProvider = new ScreenCaptureImageProvider();
    m_engine->addImageProvider(QStringLiteral("screencapture"), screenCaptureProvider);
    publish(QStringLiteral("screenCaptureImageProvider"), screenCaptureProvider);
    appCaptureProvider = new AppCaptureImageProvider();
    m_engine->addImageProvider(QStringLiteral("appcapture"), appCaptureProvider);
    publish(QStringLiteral("appCaptureImageProvider"), appCaptureProvider);

    avDeviceSelectionHelper
        = new AVDeviceSelectionHelper(app ? app->callAdapter() : nullptr, owner);
    publish(QStringLiteral("avDeviceSelectionHelper"), avDeviceSelectionHelper);
}

// Each connection names its receiver as context, so it ends by itself when that receiver is
// destroyed. The lambdas capture plain local pointers rather than this object.
void FrontObjects::connectModels(TovraAppControl *app)
{
    ActiveConvoController *activator = convoActivator;
    ConvoMembersModel *members = convoMembersModel;
    ConvoMembersModel *mentions = atMentionsMembersModel;
    // The id is read from the activator when the signal arrives, so both lists take the
    // conversation that is current at that moment.
    QObject::connect(activator, &ActiveConvoController::currentConvoChanged, members,
        [activator, members] { members->setConvo(activator->vgroupID()); });
    QObject::connect(activator, &ActiveConvoController::currentConvoChanged, mentions,
        [activator, mentions] { mentions->setConvo(activator->vgroupID()); });
    // The mention list also follows changes of the users within one conversation. With users such
    // as [a, b] the conversation is set again; with an empty list the entries are removed, so
    // nobody from an earlier list can still be mentioned.
    QObject::connect(
        activator, &ActiveConvoController::convoUsersChanged, mentions, [activator, mentions] {
            if (!activator->convoUsers().toStringList().isEmpty())
                mentions->setConvo(activator->vgroupID());
            else
                mentions->removeAll();
        });
    // Needs both ends: without an environment or an app there is nothing to connect. Changes of
    // either limit lead to the same slot, which applies the message settings.
    if (EnvironmentMgr *environment = runtimeEnvironmentMgr(); environment && app) {
        QObject::connect(environment, &EnvironmentMgr::onAvailableEnvelopeTTLChanged, app,
            &TovraAppControl::applyMessageTTLSettings);
        QObject::connect(environment, &EnvironmentMgr::onAvailableEnvelopeBORChanged, app,
            &TovraAppControl::applyMessageTTLSettings);
    }
}

// Call it while the engine still exists and before this object is destroyed: the destructor clears
// the shared pointer, after which this returns at once and the holders keep theirs. A second call
// does no harm, because a holder that has let go no longer matches.
void FrontObjects::takeBackPictureStore()
{
    TovraImageProvider *store = imageServer();
    if (!store)
        return;
    for (UserListModel *people : std::initializer_list<UserListModel *> {
             directoryModel, convoMembersModel, atMentionsMembersModel }) {
        // Compared first, so that a model which has meanwhile been given another provider keeps
        // it.
        if (people && people->imageProvider() == store)
            people->setImageProvider(nullptr);
    }
    AsyncImageLoader *loader = AsyncImageLoader::instance();
    // The same test for the shared loader: a store set by a newer front end stays in place.
    if (loader->pictureStore() == store)
        loader->setPictureStore(nullptr);
}
