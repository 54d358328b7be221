// The main window's root as the native front end meets it: the signals it connects by signature
// and the functions it invokes by name with variant arguments.
#include "qml/support/QmlTestEnvironment.h"

#include <QGuiApplication>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Compared in both directions with the root's own signals, so adding or removing a signal in the
// scene means changing this table and the count of 69 in declaresExactlyTheCommandSignals().
// Parameter types are part of the match: a changed type fails as much as a missing signal.
const char *const kSignals[] = { "hyperlinkClicked(QString)", "optionsMenuItemClicked(QString)",
    "newMessageEntered()", "createAccount(QString,QString)", "signIn(QString,QString,QString)",
    "browseRoomsFilter(QString)", "browseRoomsFiltersClear()", "browseConvosFilter(QString)",
    "browseConvosFiltersClear()", "loginTaskService()", "sigResetDevice()",
    "sigContactFinder(bool)", "sigDeviceRefresh()", "sigDeviceSuspend(QString)",
    "sigResendMsgs(bool,QString,QVariant)", "sigDeleteMsgs(bool,QString,QVariant)",
    "sigChangePassword(QString,QString)", "sigGetIdConnections()",
    "sigAddIdConnection(QString,bool)", "sigDelIdConnection(QString,bool)",
    "sigVerifyIdConnection(QString,QString)", "sigCheckForUpdates()",
    "sigSSOReauthenticate(QString)", "sigSSOProvision(QString)", "sigSSOResetAccount(QString)",
    "sigSSOContinueRegisterNewUser()", "sigSSOContinueRegisterNewDevice(QString)",
    "sigSSOPushDeviceInfo(QString)", "sigSSORequestDeviceInfo()", "sigSSOMigrate(QString)",
    "sigSSOLocalLogin()", "downloadFile(QString,QString,QString)",
    "openFile(QString,QString,QString)", "cancelDownload(QString)", "cancelUpload(QString)",
    "retryDownload(QString)", "retryUpload(QString)",
    "createRoomAccepted(QString,QString,int,QString,QString,int)", "removeRoomAccepted(QString)",
    "leaveRoomAccepted(QString)",
    "editSecureRoom(QString,bool,QString,QString,int,QString,QString,QString,int,bool)",
    "beginCreateRoom()", "beginCreateConvo()", "editGroupConvo(QString,QString,bool,QString)",
    "changeSelfProfilePic()", "joinNetwork(QString)", "refuseNetwork(QString)",
    "sigLeaveNetwork(QString)", "sigTerminateAccount(QString)", "turnOnAutoLogin(QString)",
    "create1To1Accepted(QString,int,int)", "remove1To1Accepted(QString)",
    "clearVerifState(QString)", "createConvoAccepted(QString,int,int)", "fileDropped(QVariant)",
    "changeTTL(QString,int)", "changeBOR(QString,int)", "inviteByEmail(QString)",
    "inviteByCell(QString)", "signalAudioVideoButtonPress()", "sendVideoId(QString)",
    "loadBootStrap(QString,QString)", "checkConvoVerificationState()",
    "setConvoNotification(QString,bool)",
    "requestJoinMeeting(QString,QVariant,QString,QString,QString,QString,QVariant)",
    "messageDeleteMessage(QString,QString,bool)", "starTagMessage(QString,QString,int,bool)",
    "toggleFriendFinder(bool)", "toggleUseMacContacts(bool)" };

struct NativeFunction
{
    const char *name;
    // Number of parameters; each one is a QVariant in the signature that is looked up.
    int arity;
};

// Unlike the signals, this is checked one way only: the scene may have further functions, but each
// of these must exist with exactly this arity.
const NativeFunction kNativeFunctions[] = { { "addNewDevice", 1 }, { "createConvoCreateFailed", 0 },
    { "createConvoCreateSucceeded", 0 }, { "editConvoEditFailed", 0 },
    { "editConvoEditSucceeded", 0 }, { "hideApprovalPopup", 0 },
    { "hideSendVerificationVideoFor1to1", 0 }, { "playRingbackSound", 1 }, { "processShortcut", 1 },
    { "qmlCloseVideoVerificationDialog", 0 }, { "registrationComplete", 0 },
    { "resetAndShowInitialScreen", 0 }, { "saveRecoveryKey", 3 }, { "sayNewDevice", 0 },
    { "showApprovalPopup", 0 }, { "showContactFinderScreen", 0 }, { "showFileShareDialog", 0 },
    { "showLoginScreenWithOTP", 1 }, { "showMessageBox", 4 }, { "showNetworkTile", 4 },
    { "showNewMessageBox", 7 }, { "showRecordPopup", 2 },
    { "startSendVerificationVideoFor1to1", 2 }, { "startSession", 0 }, { "stopSession", 2 },
    { "updateFileProgressBar", 4 }, { "updateProfilePic", 0 } };

} // namespace

// All tests share one root window and run in declaration order. The order matters: one test starts
// a session in the window and the last one closes it, so a test added after that meets a closed
// window.
class tst_MainWindowMeta : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void declaresExactlyTheCommandSignals();
    void nativeFunctionsTakeVariantsByName();
    void nativeCallByNameReachesTheScene();
    void rootSignalReachesANativeReceiver();

private:
    // Declared before m_root so that it is destroyed after it: members go in reverse order, and
    // the scene must not outlive its engine.
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_root;
};

// A failed check here makes QtTest skip the test functions, which is why they use m_root without
// testing it for null.
void tst_MainWindowMeta::initTestCase()
{
    installQmlTestEnvironment(&m_engine);
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/main.qml")));
    m_root.reset(component.create());
    QVERIFY2(m_root, qPrintable(component.errorString()));
    QVERIFY(qobject_cast<QQuickWindow *>(m_root.get()));
}

void tst_MainWindowMeta::declaresExactlyTheCommandSignals()
{
    const QMetaObject *meta = m_root->metaObject();
    QSet<QByteArray> expected;
    for (const char *signature : kSignals) {
        // Both sides are compared in Qt's normalized form, so spacing in the table does not
        // matter.
        expected.insert(QMetaObject::normalizedSignature(signature));
        const int index = meta->indexOfSignal(QMetaObject::normalizedSignature(signature));
        QVERIFY2(index >= 0, signature);
        QCOMPARE(meta->method(index).methodType(), QMetaMethod::Signal);
    }
    // The set folds repeated signatures, so this counts distinct ones.
    QCOMPARE(expected.size(), 69);

    // Signals declared by the scene itself, apart from its properties' change notifications.
    QSet<QByteArray> declared;
    // Method indexes run on from the superclass, so its methodCount() is the index of the first
    // method the root adds itself. Inherited window signals stay out of the comparison.
    const int base = meta->superClass()->methodCount();
    for (int i = base; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // QML gives each declared property a signal named after it with "Changed" at the end. The
        // filter goes by name alone, so a command signal with that ending would be left out here
        // and could not be listed in kSignals.
        if (method.methodType() == QMetaMethod::Signal && !method.name().endsWith("Changed"))
            declared.insert(method.methodSignature());
    }
    QCOMPARE(declared, expected);
}

void tst_MainWindowMeta::nativeFunctionsTakeVariantsByName()
{
    const QMetaObject *meta = m_root->metaObject();
    int count = 0;
    for (const NativeFunction &function : kNativeFunctions) {
        // Builds the signature as the meta-object spells it, with no space after the comma: {
        // "showRecordPopup", 2 } becomes "showRecordPopup(QVariant,QVariant)" and {
        // "startSession", 0 } becomes "startSession()". indexOfMethod() compares the whole text,
        // so a different arity gives -1.
        QByteArray signature = QByteArray(function.name) + '(';
        for (int i = 0; i < function.arity; ++i)
            signature += i ? ",QVariant" : "QVariant";
        signature += ')';
        const int index = meta->indexOfMethod(signature);
        QVERIFY2(index >= 0, signature.constData());
        // Script functions of a scene reach the meta-object as slots.
        QCOMPARE(meta->method(index).methodType(), QMetaMethod::Slot);
        ++count;
    }
    // Keeps an entry from dropping out of the table unnoticed; change it together with the table.
    QCOMPARE(count, 27);
}

void tst_MainWindowMeta::nativeCallByNameReachesTheScene()
{
    // The main view is made when first shown.
    QVERIFY(QMetaObject::invokeMethod(m_root.get(), "startSession"));
    auto *view = m_root->property("messageView").value<QObject *>();
    QVERIFY(view);
    auto *header = view->property("header").value<QObject *>();
    QVERIFY(header);
    // The starting state is checked first, so that the true below can only come from the call.
    QCOMPARE(header->property("searchExpanded").toBool(), false);
    // Script functions take and return QVariant, and invokeMethod() matches argument types by
    // name, so the string is wrapped in a QVariant rather than passed as a QString.
    QVariant result;
    QVERIFY(QMetaObject::invokeMethod(m_root.get(), "processShortcut",
        Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, QVariant(QStringLiteral("find")))));
    QCOMPARE(header->property("searchExpanded").toBool(), true);

    // An unknown function is refused, not guessed at.
    QVERIFY(!QMetaObject::invokeMethod(m_root.get(), "noSuchFunction"));
}

void tst_MainWindowMeta::rootSignalReachesANativeReceiver()
{
    // Quitting through the window's close path, as the native side receives it.
    QSignalSpy quit(m_root.get(), SIGNAL(optionsMenuItemClicked(QString)));
    // SIGNAL() is only text until run time; a signature the root lacks shows up here as an invalid
    // spy.
    QVERIFY(quit.isValid());
    auto *window = qobject_cast<QQuickWindow *>(m_root.get());
    window->close();
    // Read straight after close() without spinning the event loop, so the signal has to be emitted
    // during the call, and just once.
    QCOMPARE(quit.count(), 1);
    QCOMPARE(quit.at(0).at(0).toString(), QStringLiteral("do quit"));
}

QTEST_MAIN(tst_MainWindowMeta)

#include "tst_MainWindowMeta.moc"
