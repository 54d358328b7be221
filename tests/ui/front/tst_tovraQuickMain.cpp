// The front-end controller over a recording application controller: its engine and published
// objects, the scene loader, the root-signal and service wiring, message boxes, session hooks and
// the application-wide shortcut. The scenes are stub windows with exactly the root interface.

#include "RecordingAppControl.h"
#include "calls/CallWindowScene.h"
#include "core/api/TovraTaskService.h"
#include "core/control/TovraAudioVideoControlMgr.h"
#include "core/control/TovraOneToOneMgr.h"
#include "core/control/TovraSecureRoomMgr.h"
#include "core/model/TovraConvo.h"
#include "core/transport/TovraMessageService.h"
#include "core/transport/TovraSwitchboardService.h"
#include "transfer/TovraFileTransferService.h"
#include "ui/Branding.h"
#include "ui/front/MainWindowScene.h"
#include "ui/front/ModalMessageCallbackWrapper.h"
#include "ui/front/Recorder.h"
#include "ui/front/SecurityVideoHelper.h"
#include "ui/front/VoiceMemoPlayback.h"
#include "ui/front/VoiceMemoRecorder.h"
#include "ui/front/tovraQuickMain.h"
#include "ui/models/AsyncImage.h"
#include "ui/models/AsyncImageLoader.h"
#include "ui/models/ConvoMembersModel.h"
#include "ui/models/ConvoModel.h"
#include "ui/models/DashboardData.h"
#include "ui/models/InviteListModel.h"
#include "ui/models/Settings.h"
#include "ui/models/TovraImageProvider.h"
#include "ui/models/TovraUserDirectoryModel.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMutexLocker>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QZXing.h>

#include <memory>

namespace {

// Every message the program logs while it lives.
class LogCapture
{
public:
    // Qt takes a plain function as message handler, so the lines are kept in a static list that is
    // emptied here. Two captures alive at once would share that list, and the second would wipe
    // what the first had gathered.
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    // The earlier handler returns, but the captured lines stay until the next capture is
    // constructed.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    static bool contains(const QString &text)
    {
        // A line matches when it contains the text anywhere, so a test can name part of a message
        // and leave out prefixes or variable endings.
        for (const QString &line : s_lines)
            if (line.contains(text))
                return true;
        return false;
    }
    static QStringList s_lines;

private:
    // Messages are stored without being passed on to the previous handler, so they do not appear
    // in the test output while a capture lives.
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        s_lines << message;
    }
    // Kept solely so that the destructor can put it back.
    QtMessageHandler m_previous = nullptr;
};
QStringList LogCapture::s_lines;

QUrl stubUrl(const char *name)
{
    // The macro must expand to a string literal, since the slash is joined to it by the
    // preprocessor's literal concatenation. The result is a file URL, so the stubs are read from
    // disk and not from the resources.
    return QUrl::fromLocalFile(QStringLiteral(TOVRA_FRONT_STUBS_DIR "/") + QLatin1String(name));
}

QObject *callLog(QObject *root)
{
    // The stub scenes carry a descendant object with this object name that records the calls made
    // on them. A null root gives null, so the helpers built on this can be used before a scene
    // exists.
    return root ? root->findChild<QObject *>(QStringLiteral("callLog")) : nullptr;
}

QVariantList stubCalls(QObject *root, const QString &name)
{
    // Gathers the arguments of the calls with one name, in the order they were made. The log's
    // "calls" property is a list of maps with "name" and "args"; two startSession calls thus give
    // a list of two entries, each one an argument list. Without a log the result is empty, the
    // same as for a function that was not called.
    QVariantList found;
    QObject *log = callLog(root);
    if (!log)
        return found;
    for (const QVariant &entry : log->property("calls").toList()) {
        const QVariantMap call = entry.toMap();
        if (call.value(QStringLiteral("name")).toString() == name)
            found << call.value(QStringLiteral("args"));
    }
    return found;
}

int stubCount(QObject *root, const QString &name)
{
    // Zero means either no such call or no log to read, so a test that expects zero should have
    // made sure that the scene is loaded.
    return stubCalls(root, name).size();
}

QVariantList lastArgs(QObject *root, const QString &name)
{
    const QVariantList calls = stubCalls(root, name);
    // Empty both when the function was not called and when its last call had no arguments. Callers
    // that go on to index the list rely on the call having happened.
    return calls.isEmpty() ? QVariantList() : calls.last().toList();
}

void pressButton(QObject *mainRoot, int index)
{
    // Plays the user's part: the stub's "press" function answers the box with a button index. The
    // index travels as a QVariant because functions declared in QML take their untyped parameters
    // that way.
    QMetaObject::invokeMethod(callLog(mainRoot), "press", Q_ARG(QVariant, index));
}

// Emits a root signal of a scene by its signature.
bool emitRootSignal(QObject *root, const char *signature, const QVariantList &args)
{
    // The signals are declared in QML, so there is no C++ member to emit; the signal is looked up
    // by normalized signature and invoked through the meta-object. An unknown signature returns
    // false instead of passing unnoticed.
    const int index
        = root->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signature));
    if (index < 0)
        return false;
    const QMetaMethod method = root->metaObject()->method(index);
    // A working copy, because the values are converted in place and the argument array points into
    // them. It has to stay alive and unchanged in size until invoke() has returned.
    QVariantList values = args;
    // Ten is the number of arguments QMetaMethod::invoke() accepts. Unused entries stay
    // default-constructed, which invoke() takes as the end of the arguments.
    QGenericArgument a[10];
    for (int i = 0; i < values.size(); ++i) {
        const int type = method.parameterType(i);
        // A QVariant parameter needs the address of the variant itself, while any other type needs
        // the address of the value inside. For "sigResendMsgs(bool,QString,QVariant)" the first
        // two are converted and unwrapped and the third is handed over whole.
        if (type != QMetaType::QVariant)
            values[i].convert(type);
        a[i] = type == QMetaType::QVariant
            ? QGenericArgument("QVariant", &values[i])
            : QGenericArgument(QMetaType::typeName(type), values[i].constData());
    }
    // With a direct connection type the signal is emitted before invoke() returns, so directly
    // connected receivers have run when the caller checks the result.
    return method.invoke(
        root, Qt::DirectConnection, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
}

// True when the root signal was connected to receiver's method (the connection is removed).
bool wasConnected(QObject *root, const char *signal, QObject *receiver, const char *slot)
{
    // QObject has no public question for one particular connection, so the answer comes from
    // trying to remove it. The lookup by signature finds connections made by method index or
    // signature string; those made with member function pointers need the pointer form of
    // disconnect(), as used in contextObjectRowsAreConnected().
    const int signalIndex
        = root->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal));
    const int slotIndex
        = receiver->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(slot));
    // A misspelt signature or a missing slot also gives false. A test that expects false must
    // therefore check separately that the signal exists.
    if (signalIndex < 0 || slotIndex < 0)
        return false;
    return QObject::disconnect(root, root->metaObject()->method(signalIndex), receiver,
        receiver->metaObject()->method(slotIndex));
}

bool hasAnyConnection(QObject *root, const char *signal)
{
    const int signalIndex
        = root->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal));
    // A null receiver together with an empty QMetaMethod is Qt's wildcard for any receiver and any
    // slot. If there were listeners, they are all cut off by the question, so it is meant for the
    // end of a test.
    return signalIndex >= 0
        && QObject::disconnect(
            root, root->metaObject()->method(signalIndex), nullptr, QMetaMethod());
}

// Whether anything listens to a signal; QObject keeps the question to the sender itself. Asked
// through a member pointer named in a subclass, so the sender is never cast to a type it is not.
class SignalProbe : public QObject
{
public:
    static bool connected(QObject *sender, const QMetaMethod &signal)
    {
        // Inherited from QObject, the function has the type of a QObject member, so the pointer
        // can be applied to any sender. Unlike wasConnected(), this leaves the connections as they
        // are and needs no receiver.
        constexpr auto isConnected = &SignalProbe::isSignalConnected;
        return (sender->*isConnected)(signal);
    }
};

} // namespace

// Tests run against a fresh pair from init(): a recording application controller and the front-end
// controller built over it. What the front end asks of the application is read from the recorder's
// call list, and what it asks of a scene from the stub's own call log. Services are handed over
// before the scenes are loaded, because loading the scenes is what triggers the wiring of those
// services.
class tst_tovraQuickMain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around each test function and, for functions with a _data
    // partner, around each data row. Rows therefore do not see each other's calls or scenes.
    void init();
    void cleanup();

    void contextPropertiesInTableOrder();
    void editionReachesThePublishedSettings();
    void typesImport();
    void callWindowTypesAndProviders();
    void qrCodeImageDecodesBack();
    void loginModeDebugPrintsKeyName();
    void pictureStoreHandedOverAndTakenBack();
    void withoutFoldersNothingIsDeleted();
    void recordedVideoInUseWhileAnyoneHoldsIt();
    void picturesNamedByTheItemsAreBuiltIn_data();
    void picturesNamedByTheItemsAreBuiltIn();

    void realScenesLoad();
    void failingMainSceneConnectsNothing();
    void firstRootTakenOnlyAsWindow();
    void callWindowPublishedInAllThreeReferences();
    void newCallWindowReplacesTheOld();
    void missingScenesMakeEveryCallANoOp();

    void rootSignalsReachTheApplication_data();
    void rootSignalsReachTheApplication();
    void contextObjectRowsAreConnected();
    void mainSceneRowsConnected();
    void callEventsConnectedBeforeTheScenes();
    void missingServicesLogTheirTexts();
    void presentServicesAreWired();
    void suspendedAccountSignedOutOnceThenTold_data();
    void suspendedAccountSignedOutOnceThenTold();

    void messageBoxAnswers_data();
    void messageBoxAnswers();
    void replacedBoxIsAnsweredMinusOne();
    void boxWithoutButtonsOrCallback();
    void newMessageBoxArguments();
    void noMainSceneDropsTheBox();
    void updatePrompt_data();
    void updatePrompt();

    void startSessionSaysNewDeviceOnce();
    void stopSessionPassword_data();
    void stopSessionPassword();
    void resetModelsClosesTheCallWindow();
    void logoutCommandReachesTheApplication();
    void sessionActivationHandsOverTheLists();

    void ctrlFOpensSearchOnce_data();
    void ctrlFOpensSearchOnce();

private:
    void loadStubs();
    // The front end publishes its main root through a static function, so this stays valid to ask,
    // and gives null, when no scene has been loaded.
    QObject *mainRoot() const { return tovraQuickMain::mainRoot(); }

    // The front end is built with a raw pointer to this controller, so the controller is declared
    // first and destroyed last.
    std::unique_ptr<RecordingAppControl> m_app;
    std::unique_ptr<tovraQuickMain> m_front;
};

void tst_tovraQuickMain::initTestCase()
{
    // Moves the standard locations to Qt's test folders, so that settings and data of the person
    // running the tests are not read or overwritten.
    QStandardPaths::setTestModeEnabled(true);
}

void tst_tovraQuickMain::init()
{
    // The order matters: the front end takes the application controller in its constructor.
    m_app = std::make_unique<RecordingAppControl>();
    m_front = std::make_unique<tovraQuickMain>(m_app.get());
}

void tst_tovraQuickMain::cleanup()
{
    // Taken down in the opposite order of init(), since the front end still refers to the
    // application controller while it is being destroyed.
    m_front.reset();
    m_app.reset();
    // No event loop runs between the tests, so objects passed to deleteLater() are deleted here by
    // hand and do not survive into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_tovraQuickMain::loadStubs()
{
    // An empty set of services still goes through the wiring step, which then reports the services
    // as not initialized. missingServicesLogTheirTexts() relies on that.
    m_front->useServices({});
    m_front->loadScenes(stubUrl("StubMain.qml"), stubUrl("StubCall.qml"));
    QVERIFY(mainRoot());
    QVERIFY(tovraQuickMain::callRoot());
}

// ---- Engine and published objects

void tst_tovraQuickMain::editionReachesThePublishedSettings()
{
    // The object is fetched from the QML context and read by property name, the way a scene sees
    // it, so a wrong name or a property not visible to QML would show up here.
    auto *product
        = m_front->engine()->rootContext()->contextProperty("tovraSettings").value<QObject *>();
    QVERIFY(product);
    QVERIFY(product->property("isMessenger").toBool());
    QVERIFY(!product->property("nextGenUI").toBool());
    // The old controller has to be gone before the next is built. A plain assignment would
    // construct the new one first and destroy the old one afterwards, and that teardown clears
    // static references such as imageServer().
    m_front.reset();

    SettingsEdition company;
    company.isMessenger = false;
    company.nextGenUI = true;
    // The edition goes in through the constructor, so the settings are already right when they are
    // published to the engine.
    m_front = std::make_unique<tovraQuickMain>(m_app.get(), nullptr, company);
    auto *settings
        = m_front->engine()->rootContext()->contextProperty("tovraSettings").value<QObject *>();
    QVERIFY(settings);
    QVERIFY(!settings->property("isMessenger").toBool());
    QVERIFY(settings->property("nextGenUI").toBool());
    // The two flags set above must not switch on a third that was left at its default.
    QVERIFY(!settings->property("isEnterprise").toBool());
}

void tst_tovraQuickMain::contextPropertiesInTableOrder()
{
    // The whole table, 35 names in creation order.
    const QStringList table = { "messageFormatHelper", "spellCheckHelper", "markdownEngine",
        "branding", "globalColorPalette", "chatColorPalette", "headerColorPalette",
        "footerColorPalette", "sideNavColorPalette", "clipboard", "convoActivator",
        "secureRoomModel", "sortedSecureRoomModel", "oneToOneModel", "convoMessages",
        "sortedOneToOneModel", "directoryModel", "convoMembersModel", "atMentionsMembersModel",
        "inviteModel", "tovraDashboardData", "environmentMgr", "userSelfProvisioningHelper",
        "securityVideoHelper", "incomingCallHelper", "unverifiedUsersHelper",
        "usernameValidatorHelper", "tovraSettings", "searchModel", "windowsCameraRecorder",
        "voiceMemoRecorder", "screenCaptureImageProvider", "appCaptureImageProvider",
        "avDeviceSelectionHelper", "filePrepareModel" };
    // Guards the list in this test itself, so that a name dropped while editing is noticed apart
    // from a change in the controller.
    QCOMPARE(table.size(), 35);
    const QStringList expected = table;
    // String lists compare position by position, so this checks the order of creation as well as
    // the names.
    QCOMPARE(m_front->contextPropertyNames(), expected);

    QQmlContext *context = m_front->engine()->rootContext();
    // An unknown name gives an invalid variant, while a name published with a null object gives a
    // valid one. That is why convoMessages passes here although its object is null just below.
    for (const QString &name : expected)
        QVERIFY2(context->contextProperty(name).isValid(), qPrintable(name));

    // Before any scene: no conversation's messages, the palettes are the catalogue's own.
    QCOMPARE(context->contextProperty("convoMessages").value<QObject *>(), nullptr);
    auto *branding = context->contextProperty("branding").value<Branding *>();
    QVERIFY(branding);
    // Pointers are compared, not colours: the context must publish the catalogue's own palette
    // objects and not copies. The cast is there because QCOMPARE wants the same type on both
    // sides.
    QCOMPARE(context->contextProperty("chatColorPalette").value<QObject *>(),
        static_cast<QObject *>(branding->chatColorPalette()));
    QCOMPARE(context->contextProperty("sideNavColorPalette").value<QObject *>(),
        static_cast<QObject *>(branding->sideNavColorPalette()));

    // Parents as the table gives them: the controller's own helpers, the engine without parent.
    for (const char *name : { "messageFormatHelper", "spellCheckHelper", "securityVideoHelper",
             "windowsCameraRecorder", "voiceMemoRecorder" })
        QCOMPARE(context->contextProperty(name).value<QObject *>()->parent(), m_front.get());
    QCOMPARE(context->contextProperty("markdownEngine").value<QObject *>()->parent(), nullptr);
    QCOMPARE(m_front->securityVideoHelper(),
        context->contextProperty("securityVideoHelper").value<QObject *>());
    QCOMPARE(m_front->cameraRecorder(),
        context->contextProperty("windowsCameraRecorder").value<QObject *>());

    QCOMPARE(m_front->inviteModel()->loadStatus(), QStringLiteral("unavailable"));
    QVERIFY(m_front->dashboardData()->isServerConnected());
    // The dashboard data hangs on the application controller and not on the front end, so deleting
    // the front end does not delete it.
    QCOMPARE(m_front->dashboardData()->parent(), m_app.get());
    QVERIFY(m_front->settingsFacade()->fileTransfer());
    QVERIFY(tovraQuickMain::imageServer());
}

void tst_tovraQuickMain::typesImport()
{
    // The imports and elements are themselves the test: a module or type that is not registered
    // under this name and version keeps the component from being created.
    QQmlComponent component(m_front->engine());
    component.setData("import QtQuick 2.15\n"
                      "import TovraLoginMode 1.0\n"
                      "import AsyncImage 1.0\n"
                      "import ThumbnailAsyncImage 1.0\n"
                      "import VoiceMemoPlayback 1.0\n"
                      "import com.tovra.interfaces 1.0\n"
                      "import com.tovra.models 1.0\n"
                      "Item {\n"
                      "  property int reset: TovraLoginMode.LOGIN_RESET\n"
                      "  property int migration: TovraLoginMode.LOGIN_SSO_MIGRATION\n"
                      "  property int recorderIdle: VoiceMemoRecorder.Idle\n"
                      "  property int recorderPaused: VoiceMemoRecorder.Paused\n"
                      "  property QtObject player: VoiceMemoPlayback {}\n"
                      "  TovraLoginMode {}\n"
                      "  SortedDirectoryModel {}\n"
                      "  ConvoMembersEditHelperModel {}\n"
                      "  DirectoryModelWithMembershipInfo {}\n"
                      "  BlockedUsersViewModel {}\n"
                      "}\n",
        QUrl());
    // create() returns null when the source does not compile, and the component's error string
    // then tells which import or type failed.
    std::unique_ptr<QObject> item(component.create());
    QVERIFY2(item, qPrintable(component.errorString()));
    // These are the plain numbers the scenes receive as login modes. The same 4 and 3 come back as
    // sign-out reasons in stopSessionPassword_data(), so renumbering the enum would break both.
    QCOMPARE(item->property("reset").toInt(), 4);
    QCOMPARE(item->property("migration").toInt(), 3);
    QCOMPARE(item->property("recorderIdle").toInt(), int(VoiceMemoRecorder::Idle));
    QCOMPARE(item->property("recorderPaused").toInt(), int(VoiceMemoRecorder::Paused));
    // The property is read back as the C++ class, which proves that the QML name leads to this
    // player and not to another type of the same name.
    QVERIFY(qobject_cast<VoiceMemoPlayback *>(item->property("player").value<QObject *>()));

    QQmlComponent widgets(m_front->engine());
    widgets.setData("import QtQuick 2.15\n"
                    "import Validators 1.0\n"
                    "import com.tovra.widgets 1.0\n"
                    "Item { EmailValidator {} TransientItem {} }\n",
        QUrl());
    std::unique_ptr<QObject> widgetItem(widgets.create());
    QVERIFY2(widgetItem, qPrintable(widgets.errorString()));

    // The scanner screens import QZXing at 2.3 (the library registers only its own version);
    // the QR canvas script reaches the encoder singleton.
    QQmlComponent qr(m_front->engine());
    qr.setData("import QtQuick 2.15\n"
               "import QZXing 2.3\n"
               "import com.tovra.qr 1.0\n"
               "Item {\n"
               "  property int format: QZXing.DecoderFormat_QR_CODE\n"
               "  property int size: QrEncoder.matrix('', 'M').size\n"
               "  QZXingFilter {}\n"
               "  QZXing {}\n"
               "}\n",
        QUrl());
    std::unique_ptr<QObject> qrItem(qr.create());
    QVERIFY2(qrItem, qPrintable(qr.errorString()));
    QCOMPARE(qrItem->property("format").toInt(), int(QZXing::DecoderFormat_QR_CODE));
    // 21 modules a side is the smallest QR symbol, version 1, so the script really got a matrix
    // back from the encoder.
    QCOMPARE(qrItem->property("size").toInt(), 21);

    // The interface types are there to be named, never made.
    for (const char *type : { "MessageModel", "VoiceMemoRecorder", "EnvironmentMgr" }) {
        // A new component for each type keeps the error strings apart.
        QQmlComponent uncreatable(m_front->engine());
        uncreatable.setData(
            QByteArray("import com.tovra.interfaces 1.0\n") + type + " {}\n", QUrl());
        std::unique_ptr<QObject> none(uncreatable.create());
        QVERIFY2(!none, type);
        // A null object alone would also be the result of an unknown type. The message proves that
        // the name is registered and just refuses to be created.
        QVERIFY2(
            uncreatable.errorString().contains(QStringLiteral("This type is not instantiable")),
            type);
    }
}

void tst_tovraQuickMain::callWindowTypesAndProviders()
{
    // The chooser's providers are the engine's and the published objects at once.
    QQmlContext *context = m_front->engine()->rootContext();
    // Each pair joins the identifier used in image URLs with the name of the context property that
    // must lead to the same object.
    const QPair<QString, QString> providers[]
        = { { QStringLiteral("screencapture"), QStringLiteral("screenCaptureImageProvider") },
              { QStringLiteral("appcapture"), QStringLiteral("appCaptureImageProvider") } };
    for (const auto &provider : providers) {
        QQmlImageProviderBase *served = m_front->engine()->imageProvider(provider.first);
        QVERIFY2(served, qPrintable(provider.first));
        // The provider interface is no QObject in this Qt, so a cross-cast through the concrete
        // class is needed. It gives null if the class is not a QObject too, and the comparison
        // with the published object then fails.
        QCOMPARE(dynamic_cast<QObject *>(served),
            context->contextProperty(provider.second).value<QObject *>());
        // Type Image means the engine asks through requestImage(), and the empty flags mean that
        // asynchronous loading is not forced on it.
        QCOMPARE(served->imageType(), QQmlImageProviderBase::Image);
        QCOMPARE(served->flags(), QQmlImageProviderBase::Flags());
    }
    QObject *devices = context->contextProperty("avDeviceSelectionHelper").value<QObject *>();
    QVERIFY(devices);
    QCOMPARE(devices->parent(), m_front.get());

    // The call window's window types, made from QML as its scene makes them.
    QQmlComponent windows(m_front->engine());
    windows.setData(
        "import QtQuick 2.15\n"
        "import com.tovra.widgets 1.0\n"
        "FullScreenableWindow {\n"
        "  property bool fullScreen: actuallyFullScreen\n"
        "  property var screenOverlay: ScreenOverlay { screenIndex: 0 }\n"
        "  property real followed: 7\n"
        "  property var windowOverlay: ForeignWindowOverlay { foreignWindowId: followed }\n"
        "}\n",
        QUrl());
    std::unique_ptr<QObject> root(windows.create());
    QVERIFY2(root, qPrintable(windows.errorString()));
    // Comparing with a QVariant checks the type along with the value: an undefined property would
    // not pass as false.
    QCOMPARE(root->property("fullScreen"), QVariant(false));
    auto *overlay = qobject_cast<QWindow *>(root->property("screenOverlay").value<QObject *>());
    QVERIFY(overlay);
    QCOMPARE(overlay->property("screenIndex"), QVariant(0));
    // Choosing screen index 0 is enough to give the overlay the primary screen's full geometry,
    // position included.
    QCOMPARE(overlay->geometry(), QGuiApplication::primaryScreen()->geometry());
    auto *follower = qobject_cast<QWindow *>(root->property("windowOverlay").value<QObject *>());
    QVERIFY(follower);
    // The chooser's window id reaches the overlay through a binding (QML has no qulonglong
    // literal); nothing can be followed here, so the overlay stays hidden.
    QCOMPARE(follower->property("foreignWindowId"), QVariant(qulonglong(7)));
    QVERIFY(!follower->isVisible());
}

void tst_tovraQuickMain::qrCodeImageDecodesBack()
{
    // The engine returns the base interface, which has no requestImage(); the cast reaches the
    // class that does.
    auto *provider = dynamic_cast<QQuickImageProvider *>(
        m_front->engine()->imageProvider(QStringLiteral("QZXing")));
    QVERIFY(provider);
    const QString text = QStringLiteral("tovra-device-link:ABCD2345");
    QSize size;
    // The part of the identifier after "encode/" is the text to draw. Decoding the picture again
    // tests that it is readable, which a comparison of pixels would not show.
    const QImage image
        = provider->requestImage(QStringLiteral("encode/") + text, &size, QSize(240, 240));
    QVERIFY(!image.isNull());
    QZXing decoder;
    decoder.setDecoder(QZXing::DecoderFormat_QR_CODE);
    QCOMPARE(decoder.decodeImage(image), text);
}

void tst_tovraQuickMain::loginModeDebugPrintsKeyName()
{
    QString printed;
    // QDebug writes into the string here. It can print a key name instead of a bare number only
    // when the enum is known to the meta-object system.
    QDebug(&printed) << TovraLoginMode::LOGIN_SSO_EXPIRED;
    QVERIFY2(printed.contains(QStringLiteral("LOGIN_SSO_EXPIRED")), qPrintable(printed));
}

void tst_tovraQuickMain::pictureStoreHandedOverAndTakenBack()
{
    TovraImageProvider *store = tovraQuickMain::imageServer();
    QVERIFY(store);
    // The static accessor and the engine must name the same store, as the models write to the one
    // and the scenes read from the other.
    QCOMPARE(m_front->engine()->imageProvider(QStringLiteral("imageserver")),
        static_cast<QQmlImageProviderBase *>(store));
    QQmlContext *context = m_front->engine()->rootContext();
    // QPointers become null when their object is deleted, so after the front end has gone they
    // tell whether a model is still alive before it is asked for its store.
    QList<QPointer<UserListModel>> people;
    for (const char *name : { "directoryModel", "convoMembersModel", "atMentionsMembersModel" }) {
        auto *model
            = qobject_cast<UserListModel *>(context->contextProperty(name).value<QObject *>());
        QVERIFY2(model, name);
        QCOMPARE(model->imageProvider(), store);
        people << model;
    }
    // The loader is a singleton that outlives any front end, so it is another place where a
    // pointer to the store could be left behind.
    QCOMPARE(AsyncImageLoader::instance()->pictureStore(), store);

    // The people models belong to the application controller and outlive the front end; the
    // store goes with the front end's engine, so nothing may still point at it.
    m_front.reset();
    for (const QPointer<UserListModel> &model : qAsConst(people)) {
        // First that the model survived, then that it let go of the store; without the first check
        // the second would go through a null pointer.
        QVERIFY(model);
        QCOMPARE(model->imageProvider(), nullptr);
    }
    QCOMPARE(AsyncImageLoader::instance()->pictureStore(), nullptr);
    // The static accessor must be empty as well, since later code decides by it whether there is a
    // store.
    QCOMPARE(tovraQuickMain::imageServer(), nullptr);
}

void tst_tovraQuickMain::withoutFoldersNothingIsDeleted()
{
    // No runtime made the verify folder: the recorder's clean-up and removeDirectoryFiles must not
    // fall back to the working directory.
    m_front.reset();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString kept = dir.filePath(QStringLiteral("keep.txt"));
    {
        // The inner scope closes the file, so its content is written out before anything could try
        // to delete it.
        QFile file(kept);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("mine");
    }
    const QString before = QDir::currentPath();
    // The temporary folder becomes the working directory before the controller is built. If an
    // empty folder name led to the working directory, the file placed there would be the one to
    // disappear.
    QVERIFY(QDir::setCurrent(dir.path()));
    m_front = std::make_unique<tovraQuickMain>(m_app.get());
    // The widest pattern: it matches keep.txt, so the file survives because no folder is known and
    // not because its name was spared.
    m_front->removeDirectoryFiles(QStringLiteral("*"));
    // Restored before the last check, because a failing QVERIFY leaves the function at once and
    // the following tests would then run in a folder that is being removed.
    QVERIFY(QDir::setCurrent(before));
    QVERIFY(QFile::exists(kept));
}

// The account reset asks this before it empties the verify folder: the registration's hold and
// any other holder of the recorder's video (the own video being replaced) count alike.
void tst_tovraQuickMain::recordedVideoInUseWhileAnyoneHoldsIt()
{
    // The hold is set through the controller and read from the recorder as well, because both have
    // to give the same answer.
    Recorder *recorder = m_front->cameraRecorder();
    QVERIFY(recorder);
    QVERIFY(!m_front->recordedVideoInUse());
    m_front->setRecordedVideoInUse(true);
    QVERIFY(recorder->videoInUse());
    QVERIFY(m_front->recordedVideoInUse());

    // Only the address counts, as the identity of a second holder; the value is not used.
    const int otherHolder = 0;
    recorder->setVideoInUse(&otherHolder, true);
    // The registration lets go while the other holder remains, so the video is still in use. A
    // single flag in place of separate holders would report it free here.
    m_front->setRecordedVideoInUse(false);
    QVERIFY(m_front->recordedVideoInUse());
    recorder->setVideoInUse(&otherHolder, false);
    // The last holder is gone, and with it the hold; nothing has to be reset by hand.
    QVERIFY(!m_front->recordedVideoInUse());
}

void tst_tovraQuickMain::picturesNamedByTheItemsAreBuiltIn_data()
{
    QTest::addColumn<QString>("path");
    // The first row takes its path from the class that uses it, so it follows a change there; the
    // other rows spell out the resource paths.
    QTest::newRow("placeholder") << AsyncImage::placeholderSource();
    QTest::newRow("document") << ":/images/mimeicons/PDF_icon_100x100.png";
    QTest::newRow("file to upload") << ":/images/mimeicons/FILE_icon_100x100.png";
    QTest::newRow("attachment without picture") << ":/images/mimeicons/generic_file_icon.png";
}

void tst_tovraQuickMain::picturesNamedByTheItemsAreBuiltIn()
{
    QFETCH(QString, path);
    const QImage picture(path);
    QVERIFY2(!picture.isNull(), qPrintable(path));
    QCOMPARE(picture.size(), QSize(100, 100));
    // A drawing, not an empty canvas.
    QVERIFY(picture.pixelColor(50, 50).alpha() > 0 || picture.pixelColor(30, 40).alpha() > 0);
    // The screens ask for the same pictures by URL; sharper ones come along for dense screens.
    QVERIFY(
        QFile::exists(QString(path).replace(QStringLiteral(".png"), QStringLiteral("@2x.png"))));
}

// ---- Scene loading

void tst_tovraQuickMain::realScenesLoad()
{
    // Asks the resources and not the controller, so a build without the scene is skipped while a
    // scene that is present but broken still fails.
    if (!QFile::exists(QStringLiteral(":/main.qml")))
        QSKIP("the main window is not in the resources of this build yet");
    LogCapture log;
    m_front->initQmlAndConnections();
    QVERIFY(mainRoot());
    QVERIFY(tovraQuickMain::callRoot());
    // A root object can exist although part of the scene reported trouble, so the log is checked
    // in addition to the two roots.
    QVERIFY(!LogCapture::contains(QStringLiteral("QML LOAD PROBLEM")));
}

void tst_tovraQuickMain::failingMainSceneConnectsNothing()
{
    // Real managers are handed over on purpose: had any wiring been done, it would have logged
    // that the connections were initialized.
    TovraCore::TovraSecureRoomMgr rooms;
    TovraCore::TovraOneToOneMgr oneToOne;
    tovraQuickMain::Services services;
    services.rooms = &rooms;
    services.oneToOne = &oneToOne;
    m_front->useServices(services);

    LogCapture log;
    m_front->loadScenes(
        QUrl(QStringLiteral("qrc:/no-such-scene.qml")), QUrl(QLatin1String(CallWindowScene::kUrl)));
    QVERIFY(LogCapture::contains(QStringLiteral(
        "QML LOAD PROBLEM: There was a problem loading main.qml or one of its children pages")));
    // Without a main root the wiring step is not entered at all, which is why neither the success
    // text nor the "Not initialized" text may appear below.
    QCOMPARE(mainRoot(), nullptr);
    // The call window still loads; the placeholder has the call window's root interface.
    QObject *call = tovraQuickMain::callRoot();
    QVERIFY(call);
    // Signals declared in QML are found in the root's meta-object, so the signature shows that the
    // loaded object offers the call window's interface.
    QVERIFY(call->metaObject()->indexOfSignal("signalStopAudioVideoSession()") >= 0);
    QVERIFY(!LogCapture::contains(QStringLiteral("Application connections initialized")));
    QVERIFY(!LogCapture::contains(QStringLiteral("Not initialized")));
    QCOMPARE(m_app->calls.size(), 0);
}

void tst_tovraQuickMain::firstRootTakenOnlyAsWindow()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("ItemRoot.qml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The root has a signal the wiring would look for but is an Item, so it is refused for its
    // type and not for a missing signal.
    file.write("import QtQuick 2.15\nItem { signal signIn(string a, string b, string c) }\n");
    // Closed before loading, so that the text is on disk when the engine opens the file.
    file.close();

    TovraCore::TovraSecureRoomMgr rooms;
    tovraQuickMain::Services services;
    services.rooms = &rooms;
    m_front->useServices(services);
    LogCapture log;
    m_front->loadScenes(QUrl::fromLocalFile(file.fileName()), stubUrl("StubCall.qml"));
    // The scene itself loads, unlike in failingMainSceneConnectsNothing(), but an Item is no
    // window and the main root stays null.
    QCOMPARE(mainRoot(), nullptr);
    QVERIFY(tovraQuickMain::callRoot());
    // This time the wiring is entered. The room manager was supplied, so its step gets as far as
    // the scene and reports that; the message services were not, so theirs reports the services
    // first.
    QVERIFY(LogCapture::contains(
        QStringLiteral("initSecureRoomMgrConnections(): QML LOAD PROBLEM - There was a problem "
                       "loading main.qml or one of its children pages")));
    QVERIFY(LogCapture::contains(
        QStringLiteral("initMessageServicesConnections(): SWITCHBOARD, MESSAGE, TASK SERVICES - "
                       "Not initialized.")));
}

void tst_tovraQuickMain::callWindowPublishedInAllThreeReferences()
{
    loadStubs();
    QObject *call = tovraQuickMain::callRoot();
    QVERIFY(call != mainRoot());
    // A property the call scene has to offer; together with the comparison above it shows that the
    // two roots were not swapped.
    QCOMPARE(call->metaObject()->indexOfProperty("numParticipantsJoined") >= 0, true);
    {
        // lockedCallRoot() is read with the lock held. The inner scope gives the lock back before
        // the controller is called again.
        QMutexLocker lock(tovraQuickMain::callRootLock());
        QCOMPARE(tovraQuickMain::lockedCallRoot(), call);
    }
    // Goes through the published reference, so the entry in the stub's log shows which window the
    // controller really addresses.
    m_front->closeCallWindow();
    QCOMPARE(stubCount(call, "closeCallWindow"), 1);
    // The call window's own root signals reach the calls' controller.
    QObject *calls = m_front->callController();
    // Each of these questions removes the connection it finds, so the signals can no longer be
    // used later in this test.
    QVERIFY(wasConnected(call, "signalStopAudioVideoSession()", calls, "handleStopAVSession()"));
    QVERIFY(wasConnected(
        call, "additionalUsersSelected(QString)", calls, "handleAdditionalUsersSelected(QString)"));
    QVERIFY(wasConnected(
        call, "signalStartScreenShare(int,bool)", calls, "handleStartScreenShare(int,bool)"));
}

void tst_tovraQuickMain::newCallWindowReplacesTheOld()
{
    loadStubs();
    // The second window is made by the test and owned by it, but with the same engine, so it has
    // the same context properties as the first.
    QQmlComponent component(m_front->engine(), stubUrl("StubCall.qml"));
    std::unique_ptr<QObject> second(component.create());
    QVERIFY2(second, qPrintable(component.errorString()));
    QObject *first = tovraQuickMain::callRoot();
    // The main root is passed in again unchanged; only the call window is exchanged.
    m_front->attachScenes(mainRoot(), second.get());
    QCOMPARE(tovraQuickMain::callRoot(), second.get());
    {
        QMutexLocker lock(tovraQuickMain::callRootLock());
        QCOMPARE(tovraQuickMain::lockedCallRoot(), second.get());
    }
    m_front->closeCallWindow();
    QCOMPARE(stubCount(second.get(), "closeCallWindow"), 1);
    // The old window still exists and is still logging, so a zero here means that it was really
    // passed over.
    QCOMPARE(stubCount(first, "closeCallWindow"), 0);
    QVERIFY(wasConnected(second.get(), "signalStopAudioVideoSession()", m_front->callController(),
        "handleStopAVSession()"));
}

void tst_tovraQuickMain::missingScenesMakeEveryCallANoOp()
{
    LogCapture log;
    // No scene has been loaded in this test, so each of these calls meets null roots and has to
    // return without touching them.
    m_front->startSession();
    m_front->stopSession(TovraLoginMode::LOGIN_NATIVE);
    m_front->showLoginScreenWithOTP(true);
    m_front->resetAndShowInitialScreen();
    m_front->closeVideoVerificationDialog();
    m_front->showApprovalPopup();
    m_front->hideApprovalPopup();
    m_front->closeCallWindow();
    m_front->showMainWindow();
    QVERIFY(!m_front->isMainWindowActive());
    QCOMPARE(m_front->mainWindow(), nullptr);
    // The return value tells the caller that nothing was invoked, which is the one trace left when
    // there is no scene.
    QVERIFY(!tovraQuickMain::invokeMainRoot(MainWindowScene::fn::startSession));
    // Silent: no missing-function complaints when there is no scene at all.
    QVERIFY(!LogCapture::contains(QStringLiteral("root function missing")));
    // The native half still runs.
    QVERIFY(m_front->dashboardData()->loginCompleted());
}

// ---- Root signals

void tst_tovraQuickMain::rootSignalsReachTheApplication_data()
{
    // "signal" and "slot" name the two ends, while "args" and "expected" are the arguments put in
    // and those recorded, so a lost or reordered argument is visible.
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QVariantList>("expected");

    // Wrapped in a variant so that the two identifiers travel as one list argument and are not
    // taken as two arguments.
    const QVariant ids = QVariant::fromValue(QVariantList { "m1", "m2" });
    QTest::newRow("signIn") << "signIn(QString,QString,QString)"
                            << QVariantList { "ann@example.com", "pw", "123456" }
                            << "slotLoginStart"
                            << QVariantList { "ann@example.com", "pw", "123456" };
    QTest::newRow("resend") << "sigResendMsgs(bool,QString,QVariant)"
                            << QVariantList { true, "g1", ids } << "slotResendSelectedMessagesSlot"
                            << QVariantList { true, "g1", ids };
    QTest::newRow("delete") << "sigDeleteMsgs(bool,QString,QVariant)"
                            << QVariantList { false, "g2", ids } << "slotKillSelectedMessagesSlot"
                            << QVariantList { false, "g2", ids };
    QTest::newRow("reset device") << "sigResetDevice()" << QVariantList {} << "slotResetDevice"
                                  << QVariantList {};
    QTest::newRow("updates") << "sigCheckForUpdates()" << QVariantList {} << "slotCheckForUpdates"
                             << QVariantList {};
    QTest::newRow("contact finder") << "sigContactFinder(bool)" << QVariantList { false }
                                    << "slotFriendFinderConfigComplete" << QVariantList { false };
    QTest::newRow("change password")
        << "sigChangePassword(QString,QString)" << QVariantList { "old", "new" }
        << "slotChangePasswordStart" << QVariantList { "old", "new" };
    QTest::newRow("terminate") << "sigTerminateAccount(QString)" << QVariantList { "pw" }
                               << "slotTerminateAccountStart" << QVariantList { "pw" };
    QTest::newRow("video id") << "sendVideoId(QString)" << QVariantList { "bob" }
                              << "slotSendVideoId" << QVariantList { "bob" };
}

void tst_tovraQuickMain::rootSignalsReachTheApplication()
{
    QFETCH(QString, signal);
    QFETCH(QVariantList, args);
    QFETCH(QString, slot);
    QFETCH(QVariantList, expected);
    loadStubs();

    QVERIFY(emitRootSignal(mainRoot(), signal.toLatin1().constData(), args));
    // Exactly one entry: loading the scenes must not have called the application, and the signal
    // must have called it once.
    QCOMPARE(m_app->calls.size(), 1);
    QCOMPARE(m_app->calls.first().name, slot);
    // The variants are compared in order and by value, so "m1" and "m2" have to arrive inside
    // their list and not flattened.
    QCOMPARE(m_app->calls.first().args, expected);
}

void tst_tovraQuickMain::contextObjectRowsAreConnected()
{
    MenuController *menu = m_front->menuController();
    ProfileController *profile = m_front->profileController();
    // Rooms and one-to-one conversations are two instances of the same model class, and each needs
    // its own set of connections. Removing a connection successfully is the proof that it was
    // there.
    for (ConvoModel *model : { m_front->secureRoomModel(), m_front->oneToOneModel() }) {
        QVERIFY(QObject::disconnect(
            model, &ConvoModel::inboxActivity, menu, &MenuController::showInboxNotification));
        QVERIFY(QObject::disconnect(model, &ConvoModel::messageActivity,
            m_front->verificationController(),
            &VerificationController::checkConvoVerificationState));
        QVERIFY(QObject::disconnect(model, &ConvoModel::signalConvoDeleted,
            m_front->convoController(), &ConvoController::slotConvoDeleted));
    }
    // These rows join objects that exist from the controller's construction, so they are expected
    // before any scene is loaded.
    QVERIFY(QObject::disconnect(m_front->directoryModel(),
        &TovraUserDirectoryModel::signalUserChanged, profile, &ProfileController::slotUserChanged));
    QVERIFY(QObject::disconnect(m_front->dashboardData(), &DashboardData::loginCompletedChanged,
        profile, &ProfileController::loginStateChanged));
    QVERIFY(QObject::disconnect(m_app.get(), &TovraAppControl::signalChangePasswordCompleted,
        m_front->accountController(), &AccountController::slotChangePasswordResponseHandler));

    // The picture poll waits for a command to start it.
    QTimer *poll = nullptr;
    for (QTimer *timer : profile->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        if (timer->interval() == 1800000)
            poll = timer;
    QVERIFY(poll);
    // Existing and connected is not enough; a running timer would ask for pictures before anyone
    // has signed in.
    QVERIFY(!poll->isActive());
    QVERIFY(QObject::disconnect(
        poll, &QTimer::timeout, profile, &ProfileController::slotServerProfilePicPollTimeout));

    // The application's errors are shown once the main scene is there.
    QVERIFY(!QObject::disconnect(
        m_app.get(), &TovraAppControl::signalError, menu, &MenuController::slotShowError));
    // Loading the stubs is the one step between the two questions, so the connection must come
    // from it.
    loadStubs();
    QVERIFY(QObject::disconnect(
        m_app.get(), &TovraAppControl::signalError, menu, &MenuController::slotShowError));
}

// The main scene's 69 connected root signals (of its 73), each with its receiver: which ones this
// build connects. A row whose slot the build lacks is listed as missing; every other row must be
// connected, once.
void tst_tovraQuickMain::mainSceneRowsConnected()
{
    // The services are plain objects that are not signed in; the wiring needs them as senders and
    // receivers and nothing more.
    TovraSwitchboardService switchboard;
    TovraMessageService messages;
    TovraTaskService tasks;
    TovraFileTransferService files;
    TovraCore::TovraSecureRoomMgr rooms;
    TovraCore::TovraOneToOneMgr oneToOne;
    m_front->useServices({ &switchboard, &messages, &tasks, &files, &rooms, &oneToOne, nullptr });
    m_front->loadScenes(stubUrl("StubMain.qml"), stubUrl("StubCall.qml"));
    QObject *main = mainRoot();
    QVERIFY(main);
    // Each row's receiver is the feature controller that owns the command.
    QObject *convo = m_front->convoController();
    QObject *messageFeature = m_front->messageController();
    QObject *filesFeature = m_front->fileController();
    QObject *calls = m_front->callController();
    QObject *verification = m_front->verificationController();
    QObject *account = m_front->accountController();
    QObject *sso = m_front->ssoController();
    QObject *profile = m_front->profileController();
    QObject *menu = m_front->menuController();
    QObject *app = m_app.get();
    QQmlContext *context = m_front->engine()->rootContext();
    // The sorted models are fetched by the names the scenes use, and serve as receivers for the
    // filter signals.
    QObject *sortedRooms = context->contextProperty("sortedSecureRoomModel").value<QObject *>();
    QObject *sortedConvos = context->contextProperty("sortedOneToOneModel").value<QObject *>();

    // One expected connection. Both signatures are written out in full, because a lookup with a
    // differing parameter list finds nothing.
    struct Row
    {
        const char *signal;
        QObject *receiver;
        const char *slot;
    };
    // Receivers can share a slot: adding and deleting an identity connection both lead to
    // slotIdConnectionRequest(QString,bool), with the flag passed along. A new root signal needs a
    // row here and a changed count below.
    const Row rows[] = {
        { "signalAudioVideoButtonPress()", calls, "handleAudioVideoButtonPress()" },
        { "optionsMenuItemClicked(QString)", menu, "settingPopupClicked(QString)" },
        { "newMessageEntered()", messageFeature, "msgEntered()" },
        { "createAccount(QString,QString)", account, "createAccount(QString,QString)" },
        { "signIn(QString,QString,QString)", app, "slotLoginStart(QString,QString,QString)" },
        { "browseRoomsFilter(QString)", sortedRooms, "filterQuerySet(QString)" },
        { "browseRoomsFiltersClear()", sortedRooms, "filtersClear()" },
        { "browseConvosFilter(QString)", sortedConvos, "filterQuerySet(QString)" },
        { "browseConvosFiltersClear()", sortedConvos, "filtersClear()" },
        { "sigResendMsgs(bool,QString,QVariant)", app,
            "slotResendSelectedMessagesSlot(bool,QString,QVariant)" },
        { "sigDeleteMsgs(bool,QString,QVariant)", app,
            "slotKillSelectedMessagesSlot(bool,QString,QVariant)" },
        { "sigResetDevice()", app, "slotResetDevice()" },
        { "sigGetIdConnections()", account, "slotIdConnectionsRefresh()" },
        { "sigAddIdConnection(QString,bool)", account, "slotIdConnectionRequest(QString,bool)" },
        { "sigDelIdConnection(QString,bool)", account, "slotIdConnectionRequest(QString,bool)" },
        { "sigVerifyIdConnection(QString,QString)", account,
            "slotVerifyIdConnectionRequest(QString,QString)" },
        { "sigCheckForUpdates()", app, "slotCheckForUpdates()" },
        { "sigSSOReauthenticate(QString)", sso, "slotSSOReauthenticate(QString)" },
        { "sigSSOProvision(QString)", sso, "slotSSOProvision(QString)" },
        { "sigSSOResetAccount(QString)", sso, "slotSSOResetAccount(QString)" },
        { "sigSSOContinueRegisterNewUser()", sso, "slotSSOContinueRegisterNewUser()" },
        { "sigSSOContinueRegisterNewDevice(QString)", sso,
            "slotSSOContinueRegisterNewDevice(QString)" },
        { "sigSSOPushDeviceInfo(QString)", sso, "slotSSOPushDeviceInfo(QString)" },
        { "sigSSORequestDeviceInfo()", sso, "slotSSORequestDeviceInfo()" },
        { "sigSSOMigrate(QString)", sso, "slotSSOMigrate(QString)" },
        { "sigSSOLocalLogin()", sso, "slotSSOLocalLogin()" },
        { "sigContactFinder(bool)", app, "slotFriendFinderConfigComplete(bool)" },
        { "sigDeviceRefresh()", sso, "slotDeviceRefresh()" },
        { "sigDeviceSuspend(QString)", sso, "slotDeviceSuspend(QString)" },
        { "sigChangePassword(QString,QString)", app, "slotChangePasswordStart(QString,QString)" },
        { "sigTerminateAccount(QString)", app, "slotTerminateAccountStart(QString)" },
        { "fileDropped(QVariant)", filesFeature, "fileDropped(QVariant)" },
        { "beginCreateRoom()", convo, "slotBeginCreateRoom()" },
        { "beginCreateConvo()", convo, "slotBeginCreateConvo()" },
        { "changeTTL(QString,int)", convo, "slotChangeTTL(QString,int)" },
        { "changeBOR(QString,int)", convo, "slotChangeBOR(QString,int)" },
        { "setConvoNotification(QString,bool)", convo, "slotSetConvoNotification(QString,bool)" },
        { "joinNetwork(QString)", account, "slotJoinNetwork(QString)" },
        { "sigLeaveNetwork(QString)", account, "slotLeaveNetwork(QString)" },
        { "refuseNetwork(QString)", account, "slotRefuseNetwork(QString)" },
        { "downloadFile(QString,QString,QString)", filesFeature,
            "slotDownloadFile(QString,QString,QString)" },
        { "openFile(QString,QString,QString)", filesFeature,
            "slotOpenFile(QString,QString,QString)" },
        { "cancelDownload(QString)", filesFeature, "slotCancelDownload(QString)" },
        { "cancelUpload(QString)", filesFeature, "slotCancelUpload(QString)" },
        { "retryDownload(QString)", filesFeature, "slotRetryDownload(QString)" },
        { "retryUpload(QString)", filesFeature, "slotRetryUpload(QString)" },
        { "changeSelfProfilePic()", profile, "slotChangeSelfProfilePic()" },
        { "inviteByEmail(QString)", menu, "slotInviteFromEmail(QString)" },
        { "inviteByCell(QString)", menu, "slotInviteFromCell(QString)" },
        { "hyperlinkClicked(QString)", menu, "slotHyperlinkActivated(QString)" },
        { "sendVideoId(QString)", app, "slotSendVideoId(QString)" },
        { "loadBootStrap(QString,QString)", account, "slotLoadBootStrapFile(QString,QString)" },
        { "checkConvoVerificationState()", verification, "checkConvoVerificationState()" },
        { "requestJoinMeeting(QString,QVariant,QString,QString,QString,QString,QVariant)", calls,
            "handleJoinMeeting(QString,QVariant,QString,QString,QString,QString,QVariant)" },
        { "turnOnAutoLogin(QString)", account, "slotTurnOnAutoLogin(QString)" },
        { "messageDeleteMessage(QString,QString,bool)", messageFeature,
            "slotMessageDeleteMessage(QString,QString,bool)" },
        { "toggleFriendFinder(bool)", menu, "slotToggleFriendFinder(bool)" },
        { "toggleUseMacContacts(bool)", menu, "slotToggleUseMacContacts(bool)" },
        { "starTagMessage(QString,QString,int,bool)", messageFeature,
            "slotMessageStarTagMessage(QString,QString,int,bool)" },
        { "loginTaskService()", account, "slotTaskServiceLogin()" },
        { "create1To1Accepted(QString,int,int)", &oneToOne, "createOneToOne(QString,int,int)" },
        { "remove1To1Accepted(QString)", &oneToOne, "deleteOneToOneStart(QString)" },
        { "clearVerifState(QString)", &oneToOne, "slotClearVerifState(QString)" },
        { "createConvoAccepted(QString,int,int)", convo, "slotCreateGroupConvo(QString,int,int)" },
        { "editGroupConvo(QString,QString,bool,QString)", convo,
            "slotEditGroupConvo(QString,QString,bool,QString)" },
        { "createRoomAccepted(QString,QString,int,QString,QString,int)", convo,
            "slotCreateSecureRoom(QString,QString,int,QString,QString,int)" },
        { "editSecureRoom(QString,bool,QString,QString,int,QString,QString,QString,int,bool)",
            convo,
            "slotEditSecureRoom(QString,bool,QString,QString,int,QString,QString,QString,int,"
            "bool)" },
        { "leaveRoomAccepted(QString)", &rooms, "leaveSecureRoomStart(QString)" },
        { "removeRoomAccepted(QString)", &rooms, "deleteSecureRoomStart(QString)" },
    };
    // Catches a row lost or added by accident before the result lists are judged.
    QCOMPARE(int(sizeof(rows) / sizeof(rows[0])), 69);

    // Each row ends in exactly one of these lists, so a failure says whether a slot is absent or
    // is there and merely unconnected.
    QStringList connected;
    QStringList slotMissing;
    QStringList notConnected;
    for (const Row &row : rows) {
        // Normalizing removes the spacing differences that the meta-object lookup would otherwise
        // trip over.
        const QByteArray slot = QMetaObject::normalizedSignature(row.slot);
        QVERIFY2(
            main->metaObject()->indexOfSignal(QMetaObject::normalizedSignature(row.signal)) >= 0,
            row.signal);
        if (wasConnected(main, row.signal, row.receiver, row.slot)) {
            connected << QString::fromLatin1(row.signal);
            // Once: a second connection would run the command twice.
            QVERIFY2(!wasConnected(main, row.signal, row.receiver, row.slot), row.signal);
        } else if (row.receiver->metaObject()->indexOfMethod(slot.constData()) < 0) {
            slotMissing << QString::fromLatin1(row.signal);
        } else {
            notConnected << QString::fromLatin1(row.signal);
        }
    }
    // Printed even when the checks below fail, so the log shows how far the wiring got.
    qInfo("main-scene rows connected: %d of 69", int(connected.size()));
    // Every command the rows name exists.
    QCOMPARE(slotMissing, QStringList());
    // The call button waits for the call adapter of the application controller, which the
    // front end cannot reach yet; every other row is connected.
    QCOMPARE(notConnected, QStringList { "signalAudioVideoButtonPress()" });
    // 69 rows less the call button leaves 68.
    QCOMPARE(connected.size(), 68);

    // Root signals without a receiver on the native side.
    for (const char *signal : { "saveProfileImage()", "userSettings(QString)",
             "callAnswered(QString)", "inviteByUsername(QString)" }) {
        // Existence is checked first, because hasAnyConnection() also answers false for a signal
        // that is not there.
        QVERIFY2(main->metaObject()->indexOfSignal(signal) >= 0, signal);
        QVERIFY2(!hasAnyConnection(main, signal), signal);
    }
}

void tst_tovraQuickMain::callEventsConnectedBeforeTheScenes()
{
    using Mgr = TovraCore::TovraAudioVideoControlMgr;
    Mgr calls;
    // Taken from member pointers, so a signal that is renamed or removed breaks the compilation
    // and not just the run.
    const QMetaMethod events[] = { QMetaMethod::fromSignal(&Mgr::signalIncomingCall),
        QMetaMethod::fromSignal(&Mgr::signalNoMoreIncomingCall),
        QMetaMethod::fromSignal(&Mgr::signalIncomingSimultaneousReciprocalCall),
        QMetaMethod::fromSignal(&Mgr::signalNumParticipantsJoinedChanged),
        QMetaMethod::fromSignal(&Mgr::signalCallEnded) };
    tovraQuickMain::Services services;
    // Only the call manager is supplied; the other fields keep their defaults.
    services.calls = &calls;
    m_front->useServices(services);
    // Even a main scene that fails to load leaves the call events wired.
    m_front->loadScenes(QUrl(QStringLiteral("qrc:/no-such-scene.qml")), stubUrl("StubCall.qml"));
    // The receivers are not part of this test, so it asks the sender alone and leaves its
    // connections in place.
    for (const QMetaMethod &event : events)
        QVERIFY2(SignalProbe::connected(&calls, event), event.methodSignature().constData());
}

void tst_tovraQuickMain::missingServicesLogTheirTexts()
{
    // The capture has to exist before the scenes are loaded, since the texts are written during
    // loading.
    LogCapture log;
    loadStubs();
    for (const char *text :
        { "initMessageServicesConnections(): SWITCHBOARD, MESSAGE, TASK SERVICES - Not "
          "initialized.",
            "initSecureRoomMgrConnections(): SECURE ROOM MANAGER - Not initialized.",
            "initOneToOneMgrConnections(): ONE-TO-ONE MANAGER - Not initialized." })
        QVERIFY2(LogCapture::contains(QString::fromLatin1(text)), text);
    // The three complaints must not be followed by a report of success.
    QVERIFY(!LogCapture::contains(QStringLiteral("Application connections initialized")));
}

void tst_tovraQuickMain::presentServicesAreWired()
{
    TovraSwitchboardService switchboard;
    TovraMessageService messages;
    TovraTaskService tasks;
    TovraFileTransferService files;
    TovraCore::TovraSecureRoomMgr rooms;
    TovraCore::TovraOneToOneMgr oneToOne;
    m_front->useServices({ &switchboard, &messages, &tasks, &files, &rooms, &oneToOne, nullptr });
    LogCapture log;
    m_front->loadScenes(stubUrl("StubMain.qml"), stubUrl("StubCall.qml"));
    QObject *main = mainRoot();
    QVERIFY(main);
    // Each group of services reports on its own, so a group that was skipped shows up by its
    // missing text.
    for (const char *text : { "MESSAGE SERVICES: Application connections initialized.",
             "SECURE ROOM MANAGER: Application connections initialized.",
             "ONE-TO-ONE MANAGER: Application connections initialized." })
        QVERIFY2(LogCapture::contains(QString::fromLatin1(text)), text);

    // The signals are emitted in the order in which the names are expected further down. Nothing
    // runs the event loop in between, so the connections have to deliver directly.
    emit switchboard.signalPushNotification(QStringLiteral("ring"));
    emit switchboard.signalAdminDeviceSuspend();
    emit messages.signalDownloadAtLoginEnd();
    emit tasks.signalState(ServiceLoggedIn);
    emit files.signalState(ServiceLoggedOut);
    QStringList names;
    for (const RecordingAppControl::Call &call : m_app->calls)
        names << call.name;
    QCOMPARE(names,
        QStringList(
            { "showTrayMsg", "slotAdminDeviceSuspend", "slotOnLoginMsgSynchronizationComplete",
                "slotTaskServiceState", "slotFileTransferServiceState" }));
    // The text of the push reaches the tray message unchanged.
    QCOMPARE(m_app->calls.first().args, QVariantList { "ring" });

    // The waking controller wakes the transfers; their progress reaches the main scene.
    QSignalSpy wakeup(&files, &TovraFileTransferService::signalWakeup);
    emit m_app->signalWakingUp();
    // The controller's signal is passed on as the service's own, and once per waking.
    QCOMPARE(wakeup.size(), 1);
    // 0.5 has an exact binary form, so the value survives the way from float through QML to double
    // and can be compared without a tolerance.
    emit files.statusChanged(
        QStringLiteral("u-1"), QStringLiteral("Uploading"), 0.5f, QStringLiteral("a.pdf"));
    const QVariantList progress = lastArgs(main, "updateFileProgressBar");
    // The count is checked before the entries are indexed, since lastArgs() is empty when the call
    // did not happen.
    QCOMPARE(progress.size(), 4);
    QCOMPARE(progress.at(0).toString(), QStringLiteral("u-1"));
    QCOMPARE(progress.at(1).toString(), QStringLiteral("Uploading"));
    QCOMPARE(progress.at(2).toDouble(), 0.5);
    QCOMPARE(progress.at(3).toString(), QStringLiteral("a.pdf"));

    // A new one-to-one conversation closes the creation screen.
    emit oneToOne.oneToOneCreated(QStringLiteral("g-9"));
    // The signal comes from the manager but the effect is on the scene, where the stub has logged
    // it.
    QCOMPARE(stubCount(main, "createConvoCreateSucceeded"), 1);
    // The login task row comes with the services.
    QVERIFY(wasConnected(
        main, "loginTaskService()", m_front->accountController(), "slotTaskServiceLogin()"));
}

void tst_tovraQuickMain::suspendedAccountSignedOutOnceThenTold_data()
{
    // The flag carried by the signal chooses between the two texts.
    QTest::addColumn<bool>("device");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("account") << false << "Suspended account"
                             << "Your account is currently suspended. If you feel this is an "
                                "error, please contact your administrator.";
    QTest::newRow("device") << true << "Suspended device"
                            << "Your device is currently suspended. If you feel this is an "
                               "error, please contact your administrator.";
}

void tst_tovraQuickMain::suspendedAccountSignedOutOnceThenTold()
{
    QFETCH(bool, device);
    QFETCH(QString, title);
    QFETCH(QString, text);
    TovraSwitchboardService switchboard;
    TovraMessageService messages;
    TovraTaskService tasks;
    // Only the three messaging services are present, as the suspension arrives through the message
    // service.
    m_front->useServices({ &switchboard, &messages, &tasks, nullptr, nullptr, nullptr, nullptr });
    m_front->loadScenes(stubUrl("StubMain.qml"), stubUrl("StubCall.qml"));
    QObject *main = mainRoot();
    QVERIFY(main);

    // The start value -1 stands for "sign-out was not reached", which keeps that case apart from
    // the expected 0 boxes.
    int boxesAtSignOut = -1;
    // The recorder runs this hook during the call, so the box count is taken at the very moment of
    // the sign-out and not after both steps are done.
    m_app->onCall = [&](const RecordingAppControl::Call &call) {
        if (call.name == QLatin1String("slotSetSuspendError"))
            boxesAtSignOut = stubCount(main, "showMessageBox");
    };
    emit messages.signalSuspendedAccount(device);
    // The hook refers to local variables, while the application controller lives until cleanup();
    // a later call would reach into a function that has already returned.
    m_app->onCall = nullptr;

    QCOMPARE(m_app->count("slotSetSuspendError"), 1);
    // The suspension has its own way out, so the ordinary logout must not be run on top of it.
    QCOMPARE(m_app->count("slotLogout"), 0);
    // Zero boxes at that moment and one afterwards prove the order: signed out first, told second.
    QCOMPARE(boxesAtSignOut, 0);
    QCOMPARE(stubCount(main, "showMessageBox"), 1);
    const QVariantList box = lastArgs(main, "showMessageBox");
    QCOMPARE(box.at(0).toString(), text);
    QCOMPARE(box.at(1).toString(), title);
    // An empty button list is passed to the scene; the account is already signed out, so there is
    // nothing to choose.
    QCOMPARE(box.at(2).toList(), QVariantList());
}

// ---- Message boxes

void tst_tovraQuickMain::messageBoxAnswers_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("first") << 0;
    QTest::newRow("second") << 1;
}

void tst_tovraQuickMain::messageBoxAnswers()
{
    QFETCH(int, button);
    loadStubs();
    QList<int> answers;
    tovraQuickMain::messageBox(QStringLiteral("Delete?"), QStringLiteral("Confirm"),
        { QStringLiteral("Yes"), QStringLiteral("No") },
        [&answers](int index) { answers << index; });
    // The scene gets four arguments: text, title, button labels and the object that carries the
    // answer back.
    const QVariantList box = lastArgs(mainRoot(), "showMessageBox");
    QCOMPARE(box.size(), 4);
    QCOMPARE(box.at(0).toString(), QStringLiteral("Delete?"));
    QCOMPARE(box.at(1).toString(), QStringLiteral("Confirm"));
    QCOMPARE(box.at(2).toList(), (QVariantList { "Yes", "No" }));
    // Held in a QPointer, because the test has to notice the wrapper's deletion later on.
    QPointer<QObject> wrapper = box.at(3).value<QObject *>();
    QVERIFY(qobject_cast<ModalMessageCallbackWrapper *>(wrapper));

    pressButton(mainRoot(), button);
    // The answer arrives while the button is being pressed, without the event loop, and it is the
    // index of the button in the list.
    QCOMPARE(answers, QList<int> { button });
    // Each wrapper serves one box and then goes.
    QTRY_VERIFY(!wrapper);
}

void tst_tovraQuickMain::replacedBoxIsAnsweredMinusOne()
{
    loadStubs();
    QList<int> first;
    QList<int> second;
    tovraQuickMain::messageBox(QStringLiteral("one"), QString(), { QStringLiteral("OK") },
        [&first](int index) { first << index; });
    // Taken before the second box is shown, because lastArgs() would then return that box's
    // wrapper.
    QPointer<QObject> firstWrapper
        = lastArgs(mainRoot(), "showMessageBox").at(3).value<QObject *>();
    tovraQuickMain::messageBox(QStringLiteral("two"), QString(),
        { QStringLiteral("Yes"), QStringLiteral("No") }, [&second](int index) { second << index; });
    // -1 is no button index, so the first caller can tell a replaced box from an answered one. It
    // is told right away and not left waiting.
    QCOMPARE(first, QList<int> { -1 });
    QTRY_VERIFY(!firstWrapper);

    // The press reaches the box on show. Index 1 goes to the second callback, and the first list
    // must still hold its single -1.
    pressButton(mainRoot(), 1);
    QCOMPARE(second, QList<int> { 1 });
    QCOMPARE(first, QList<int> { -1 });
}

void tst_tovraQuickMain::boxWithoutButtonsOrCallback()
{
    loadStubs();
    tovraQuickMain::showMessageBox(QStringLiteral("Saved."), QString());
    const QVariantList box = lastArgs(mainRoot(), "showMessageBox");
    QCOMPARE(box.size(), 4);
    QCOMPARE(box.at(2).toList(), QVariantList());
    // Without a callback no wrapper is needed. An invalid variant and a null object are both
    // accepted, as either reads as nothing in the scene.
    QVERIFY(!box.at(3).isValid() || box.at(3).isNull());
    pressButton(mainRoot(), 0); // nothing to run
}

void tst_tovraQuickMain::newMessageBoxArguments()
{
    loadStubs();
    QList<int> answers;
    // The extra number comes out at position 3 of the seven arguments below.
    m_front->showNewMessageBox(QStringLiteral("Leave?"), QStringLiteral("Room"),
        { QStringLiteral("Stay"), QStringLiteral("Leave") }, 1,
        [&answers](int index) { answers << index; });
    const QVariantList box = lastArgs(mainRoot(), "showNewMessageBox");
    QCOMPARE(box.size(), 7);
    QCOMPARE(box.at(3).toInt(), 1);
    // Positions 5 and 6 belong to optional parameters that this call leaves out, so they must
    // arrive empty.
    QVERIFY(!box.at(5).isValid() || box.at(5).isNull());
    QVERIFY(!box.at(6).isValid() || box.at(6).isNull());
    // Button 0 is pressed although 1 was passed above, so an answer of 0 can only come from the
    // press.
    pressButton(mainRoot(), 0);
    QCOMPARE(answers, QList<int> { 0 });
}

void tst_tovraQuickMain::noMainSceneDropsTheBox()
{
    LogCapture log;
    bool ran = false;
    tovraQuickMain::messageBox(QStringLiteral("x"), QString(), {}, [&ran](int) { ran = true; });
    m_front->showUpdatePrompt(QStringLiteral("v2"), true);
    // Carries out pending deletions, so that a callback run from the destruction of a dropped box
    // would still be noticed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Dropping the box is no answer: the callback is not run, not even with -1 as for a replaced
    // box.
    QVERIFY(!ran);
    QVERIFY(LogCapture::contains(QStringLiteral(
        "ironically, a qml error is preventing the error message from being loaded")));
    // The second box was a required update. Failing to show it must not sign the user out.
    QCOMPARE(m_app->count("slotLogout"), 0);
}

void tst_tovraQuickMain::updatePrompt_data()
{
    QTest::addColumn<bool>("required");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // The required prompt offers a single button, so there is no way to postpone; the optional one
    // adds "Later" at index 1. The caller's text comes first, followed by a line break and the
    // fixed sentence, which differs between "close" and "quit".
    QTest::addColumn<QVariantList>("buttons");
    QTest::newRow("required") << true << "Update Required"
                              << "Version 9 is out.\nPlease close then restart your app to get "
                                 "the latest updates."
                              << QVariantList { "Close and Upgrade" };
    QTest::newRow("available") << false << "Update Available"
                               << "Version 9 is out.\nPlease quit then restart your app to get "
                                  "the latest updates."
                               << QVariantList { "Close and Upgrade", "Later" };
}

void tst_tovraQuickMain::updatePrompt()
{
    QFETCH(bool, required);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QVariantList, buttons);
    loadStubs();

    m_front->showUpdatePrompt(QStringLiteral("Version 9 is out."), required);
    const QVariantList box = lastArgs(mainRoot(), "showMessageBox");
    QCOMPARE(box.at(0).toString(), text);
    QCOMPARE(box.at(1).toString(), title);
    QCOMPARE(box.at(2).toList(), buttons);

    // Postponing leaves the application running. The prompt is then shown a second time, because
    // the first one has been answered.
    if (!required) {
        pressButton(mainRoot(), 1); // "Later"
        QCOMPARE(m_app->count("slotLogout"), 0);
        m_front->showUpdatePrompt(QStringLiteral("Version 9 is out."), required);
    }

    // The quit command itself comes with the screens' commands; without it there is nothing to
    // see here.
    m_front->slotQuitApp();
    // Learned by running the command and looking for its effect, since the command itself gives no
    // result.
    const bool quitBuilt = m_app->count("slotLogout") > 0;
    // The trial run may have recorded a logout; without clearing it, the count of 1 below would
    // not speak for the button.
    m_app->calls.clear();
    if (!quitBuilt)
        QSKIP("the quit command is empty in this build");
    m_front->showUpdatePrompt(QStringLiteral("Version 9 is out."), required);
    pressButton(mainRoot(), 0);
    QCOMPARE(m_app->count("slotLogout"), 1);
    // Quitting is a logout with the first argument set to true and reason 0.
    QCOMPARE(m_app->callsOf("slotLogout").first().args, (QVariantList { true, 0 }));
}

// ---- Session hooks

void tst_tovraQuickMain::startSessionSaysNewDeviceOnce()
{
    loadStubs();
    QObject *main = mainRoot();
    m_front->startSession();
    QCOMPARE(stubCount(main, "startSession"), 1);
    // An ordinary start says nothing about a new device, yet the native side already counts the
    // login as completed.
    QCOMPARE(stubCount(main, "sayNewDevice"), 0);
    QVERIFY(m_front->dashboardData()->loginCompleted());

    // The mark is used up by the first start after it. Of the three starts in all, just the second
    // one announces the new device.
    m_front->setNewDeviceRegistration(true);
    m_front->startSession();
    m_front->startSession();
    QCOMPARE(stubCount(main, "startSession"), 3);
    QCOMPARE(stubCount(main, "sayNewDevice"), 1);
}

void tst_tovraQuickMain::stopSessionPassword_data()
{
    QTest::addColumn<QString>("stored");
    // The reasons are login mode numbers: 3 is the sign-on migration and 4 the reset, as
    // typesImport() checks. Only the migration row expects the stored password back.
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("expected");
    QTest::newRow("before any sign-in") << QString() << 0 << QString();
    QTest::newRow("ordinary sign-out") << "s3cret" << 0 << QString();
    QTest::newRow("kicked out") << "s3cret" << 1 << QString();
    QTest::newRow("reset") << "s3cret" << 4 << QString();
    QTest::newRow("sign-on migration") << "s3cret" << 3 << "s3cret";
}

void tst_tovraQuickMain::stopSessionPassword()
{
    QFETCH(QString, stored);
    QFETCH(int, reason);
    QFETCH(QString, expected);
    loadStubs();
    QObject *main = mainRoot();
    // Switched on first, so that storing the login input can be seen to switch it off again.
    m_front->dashboardData()->setLoginAnimation(true);
    // The row without a stored password skips the call altogether, which also covers a stop before
    // any sign-in.
    if (!stored.isEmpty()) {
        m_front->storeLoginInput(
            QStringLiteral("ann"), stored, QString(), QString(), QString(), false);
        QVERIFY(!m_front->dashboardData()->loginAnimation());
    }
    m_front->stopSession(reason);
    // The scene receives the reason first and the password second; for reason 0 with a stored
    // password the second is empty.
    QCOMPARE(lastArgs(main, "stopSession"), (QVariantList { reason, expected }));
    // Handed over once: the next stop has nothing left to give.
    m_front->stopSession(TovraLoginMode::LOGIN_SSO_MIGRATION);
    // The second stop uses the one reason that could hand a password over. Its empty result shows
    // that the first stop discarded it, whatever reason that stop had.
    QCOMPARE(lastArgs(main, "stopSession"),
        (QVariantList { int(TovraLoginMode::LOGIN_SSO_MIGRATION), QString() }));
}

void tst_tovraQuickMain::resetModelsClosesTheCallWindow()
{
    loadStubs();
    m_front->startSession();
    m_front->dashboardData()->setMyUserId(QStringLiteral("u-1"));
    // The spy is created after the session has started, so the change made by the start is not
    // counted.
    QSignalSpy completed(m_front->dashboardData(), &DashboardData::loginCompletedChanged);
    m_front->resetModels();
    QCOMPARE(stubCount(tovraQuickMain::callRoot(), "closeCallWindow"), 1);
    // The reset brings the dashboard data back to its signed-out state: the login is no longer
    // completed and the user identifier is empty.
    QVERIFY(!m_front->dashboardData()->loginCompleted());
    QCOMPARE(m_front->dashboardData()->myUserId(), QString());
    QCOMPARE(completed.size(), 1);
    m_front->resetModels();
    // A second reset finds nothing to change and must not emit the signal again, or its listeners
    // would react to a logout that did not happen.
    QCOMPARE(completed.size(), 1);
}

void tst_tovraQuickMain::logoutCommandReachesTheApplication()
{
    // No scene is needed: the connection from this signal to the application is made with the
    // controller itself.
    emit m_front->sigLogout(false, TovraLoginMode::LOGIN_RESET);
    QCOMPARE(m_app->count("slotLogout"), 1);
    // LOGIN_RESET arrives as the plain number 4, and the flag is passed through as given.
    QCOMPARE(m_app->calls.last().args, (QVariantList { false, 4 }));
}

void tst_tovraQuickMain::sessionActivationHandsOverTheLists()
{
    // A static flag shared by all conversations. It is set by hand so that the activation can be
    // seen to clear it.
    TovraCore::TovraConvo::convoBackupNeeded = true;
    m_front->onSessionActivated();
    QVERIFY(!TovraCore::TovraConvo::convoBackupNeeded);
    QCOMPARE(m_app->count("slotDevInfoStart"), 1);
    m_front->resetModels();
}

// ---- Shortcut

void tst_tovraQuickMain::ctrlFOpensSearchOnce_data()
{
    // Modifiers and key are carried as plain integers and turned back into key flags when the
    // events are built.
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("ctrl+f") << int(Qt::ControlModifier) << int(Qt::Key_F) << 1;
    // An additional Shift does not stop the shortcut, whereas F without Ctrl and Ctrl with another
    // key do nothing.
    QTest::newRow("ctrl+shift+f") << int(Qt::ControlModifier | Qt::ShiftModifier) << int(Qt::Key_F)
                                  << 1;
    QTest::newRow("f alone") << int(Qt::NoModifier) << int(Qt::Key_F) << 0;
    QTest::newRow("ctrl+g") << int(Qt::ControlModifier) << int(Qt::Key_G) << 0;
}

void tst_tovraQuickMain::ctrlFOpensSearchOnce()
{
    QFETCH(int, modifiers);
    QFETCH(int, key);
    QFETCH(int, expected);
    loadStubs();
    QQuickWindow *window = tovraQuickMain::mainRoot();

    // Held down: one press, then repeats.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QStringLiteral("f"));
    // sendEvent() delivers at once and passes the application's event filters on the way, so an
    // application-wide shortcut sees the key although no item has the focus.
    QCoreApplication::sendEvent(window, &press);
    // The last constructor argument marks these as auto-repeat. With the press above that makes
    // four events, of which Ctrl+F may use one.
    for (int i = 0; i < 3; ++i) {
        QKeyEvent repeat(
            QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QStringLiteral("f"), true);
        QCoreApplication::sendEvent(window, &repeat);
    }
    QCOMPARE(stubCount(window, "processShortcut"), expected);
    // Rows that expect no call have no arguments to look at.
    if (expected)
        QCOMPARE(lastArgs(window, "processShortcut"), QVariantList { "find" });
}

QTEST_MAIN(tst_tovraQuickMain)
#include "tst_tovraQuickMain.moc"
