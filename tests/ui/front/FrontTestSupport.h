/*
 * Lets a test drive tovraQuickMain and read back what it asked of its two neighbours. Calls
 * towards the application become strings in RecordingAppControl::calls; calls towards a window are
 * read from the "calls" property of its callLog, as maps with "name" and "args". Front builds the
 * parts in the order they depend on each other: application controller, front-end controller,
 * windows in that controller's engine, then attachScenes. ready() tells whether both windows
 * loaded; if one did not, the scenes are never attached.
 */
#pragma once

// The front-end controller under test: a recording application controller, and the stand-in main
// and call windows (tests/ui/front/stubs) whose root functions record their calls in their child
// object "callLog".

#include "core/runtime/TovraSettings.h"
#include "ui/front/TovraAppControl.h"
#include "ui/front/tovraQuickMain.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace FrontTest {

// The application controller as the front end sees it: every call recorded as "name(args)", in
// order.
class RecordingAppControl : public TovraAppControl
{
public:
    RecordingAppControl()
        : m_network(m_dir.filePath(QStringLiteral("network.ini")), QSettings::IniFormat)
    { }

    QStringList calls;
    // Handed out unchanged by applicationState(), so a test can put the application in another
    // state at any moment.
    int state = 7; // STARTED
    KaloProxyAdapter *adapter = nullptr; // not owned

    KaloProxyAdapter *callAdapter() const override { return adapter; }
    // Keeps the message pointers themselves, since the text record only says whether there was
    // one. Entries stand in the same order as the "showMessageNotification" calls, and the
    // messages are not owned.
    std::vector<std::pair<bool, TovraCore::TovraInbox *>> notifications;

    int applicationState() const override { return state; }
    TovraSettings *coreSettings() override { return &m_settings; }
    QSettings *networkSettings() override { return &m_network; }
    void validateEmailContact(const QString &address) override
    {
        record("validateEmailContact", { address });
    }
    void validatePhoneContact(const QString &number) override
    {
        record("validatePhoneContact", { number });
    }
    bool updateNetwork(const QString &networkId, int networkVersion, bool reload) override
    {
        // QVariant turns numbers into decimal text and flags into "true" or "false": network "n1",
        // version 3 and reload on are recorded as "updateNetwork(n1,3,true)".
        record("updateNetwork", { networkId, networkVersion, reload });
        // The answer is fixed, so a test over this class sees only how the controller goes on
        // after a success.
        return true;
    }
    void showMessageNotification(bool given, TovraCore::TovraInbox *message) override
    {
        notifications.emplace_back(given, message);
        record("showMessageNotification", { given, message != nullptr });
    }
    bool sendNotNowVerification(const QString &userName) override
    {
        record("sendNotNowVerification", { userName });
        return true;
    }
    void slotLoginStart(QString username, QString, QString) override
    {
        // The two unnamed strings are left out of the record; a test can check the user name only.
        record("slotLoginStart", { username });
    }
    void slotResendSelectedMessagesSlot(bool, QString convoId, QVariant) override
    {
        record("slotResendSelectedMessagesSlot", { convoId });
    }
    void slotKillSelectedMessagesSlot(bool, QString convoId, QVariant) override
    {
        record("slotKillSelectedMessagesSlot", { convoId });
    }
    void slotResetDevice() override { record("slotResetDevice"); }
    void slotCheckForUpdates() override { record("slotCheckForUpdates"); }
    void slotFriendFinderConfigComplete(bool findContacts) override
    {
        record("slotFriendFinderConfigComplete", { findContacts });
    }
    // Recorded as "slotChangePasswordStart()": a test can see that the call came, not what it
    // carried.
    void slotChangePasswordStart(QString, QString) override { record("slotChangePasswordStart"); }
    void slotTerminateAccountStart(QString) override { record("slotTerminateAccountStart"); }
    void slotSendVideoId(QString userName) override { record("slotSendVideoId", { userName }); }
    void slotSwitchboardServiceState(TovraServiceState, SBSessionStatus, QString) override
    {
        record("slotSwitchboardServiceState");
    }
    void slotUserVideoUpdate(QString) override { record("slotUserVideoUpdate"); }
    void slotAdminUserSuspend(SBSessionError, QString) override { record("slotAdminUserSuspend"); }
    void slotAdminDeviceSuspend() override { record("slotAdminDeviceSuspend"); }
    void showTrayMsg(QString msg) override { record("showTrayMsg", { msg }); }
    void slotMessageServiceState(TovraServiceState, int) override
    {
        record("slotMessageServiceState");
    }
    void slotSetSuspendError() override { record("slotSetSuspendError"); }
    void slotOnLoginMsgSynchronizationComplete() override
    {
        record("slotOnLoginMsgSynchronizationComplete");
    }
    void slotTaskServiceState(TovraServiceState) override { record("slotTaskServiceState"); }
    void slotFileTransferServiceState(TovraServiceState) override
    {
        record("slotFileTransferServiceState");
    }
    void applyMessageTTLSettings() override { record("applyMessageTTLSettings"); }
    void slotLogout(bool isclosing, TovraLoginMode::Mode mode) override
    {
        // The mode goes in as its number, so an expected string must hold the integer value of the
        // enumerator.
        record("slotLogout", { isclosing, int(mode) });
    }
    void slotMessageDone(MessageSendOutcome outcome) override
    {
        record("slotMessageDone", { int(outcome.status), outcome.msgId });
    }
    void slotLoginDone(TovraLoginContext *) override { record("slotLoginDone"); }
    void slotReloginDone(TovraLoginContext *) override { record("slotReloginDone"); }
    void slotDevInfoStart() override { record("slotDevInfoStart"); }
    void slotRegisterEnterprise(QString userId, QString password, QString transactionid,
        bool newUser, bool sync, bool isRekey) override
    {
        // The password is checked as given but never kept in the record.
        record("slotRegisterEnterprise",
            { userId, !password.isEmpty(), transactionid, newUser, sync, isRekey });
    }
    void updateFriendFinder(bool enable) override { record("updateFriendFinder", { enable }); }
    void updateUseMacContacts(bool enable) override { record("updateUseMacContacts", { enable }); }

    // The recorded calls of one name, with their arguments joined by ",".
    QStringList named(const QString &name) const
    {
        QStringList out;
        for (const QString &call : calls) {
            // The opening bracket belongs to the prefix, so named("slotLogin") does not pick up
            // "slotLoginStart(alice)". The whole entry is returned, name included.
            if (call.startsWith(name + QLatin1Char('(')))
                out.append(call);
        }
        return out;
    }

private:
    // Every entry has its brackets, even without arguments: "slotResetDevice()". named() relies on
    // that.
    void record(const char *name, const QVariantList &args = {})
    {
        QStringList parts;
        for (const QVariant &arg : args)
            parts.append(arg.toString());
        calls.append(QString::fromLatin1(name) + QLatin1Char('(') + parts.join(QLatin1Char(','))
            + QLatin1Char(')'));
    }

    // Must stay above m_network, whose file path is taken from it during construction. Destruction
    // runs the other way, so the settings are closed before the folder is removed.
    QTemporaryDir m_dir;
    TovraSettings m_settings;
    QSettings m_network;
};

// A stand-in window from tests/ui/front/stubs, created in the controller's engine.
inline QQuickWindow *stubWindow(QQmlEngine *engine, const char *file)
{
    // A component from a local file loads synchronously, which is why create() can follow at once
    // without waiting for its status.
    QQmlComponent component(engine,
        QUrl::fromLocalFile(QStringLiteral(TOVRA_FRONT_STUBS_DIR "/") + QString::fromLatin1(file)));
    QObject *object = component.create();
    if (!object) {
        qWarning("%s", qUtf8Printable(component.errorString()));
        return nullptr;
    }
    // An object from create() belongs to the caller. Making it a child of the engine ends it with
    // the engine, so nobody else may delete the window.
    object->setParent(engine);
    // Null as well when the stub's root is not a window; the object then still stays with the
    // engine.
    return qobject_cast<QQuickWindow *>(object);
}

// The record of a stand-in's calls (not part of its root interface).
inline QObject *callLog(QObject *root)
{
    // The search goes through all descendants by objectName. A null root gives a null log, which
    // lets the helpers below take a window that failed to load.
    return root ? root->findChild<QObject *>(QStringLiteral("callLog")) : nullptr;
}

inline QVariantList recordedCalls(QObject *root)
{
    QObject *log = callLog(root);
    // A missing log reads like an empty one, so an expectation of "no calls" proves something only
    // when the window is there.
    return log ? log->property("calls").toList() : QVariantList();
}

// The names of the root functions a stand-in recorded, in call order.
inline QStringList calledNames(QObject *root)
{
    QStringList out;
    for (const QVariant &call : recordedCalls(root))
        out.append(call.toMap().value(QStringLiteral("name")).toString());
    return out;
}

// The arguments of the recorded calls of one name.
inline QList<QVariantList> calledArgs(QObject *root, const QString &name)
{
    QList<QVariantList> out;
    for (const QVariant &call : recordedCalls(root)) {
        const QVariantMap map = call.toMap();
        // The name must match in full here. A matching call without arguments still adds an empty
        // list, so the size of the result is the number of calls.
        if (map.value(QStringLiteral("name")).toString() == name)
            out.append(map.value(QStringLiteral("args")).toList());
    }
    return out;
}

inline void clearCalls(QObject *root)
{
    // Clearing between two steps lets the next check see only the calls of the second step.
    if (QObject *log = callLog(root))
        log->setProperty("calls", QVariantList());
}

// The controller over a recording application controller, with both stand-in windows attached.
struct Front
{
    // adapter: the call adapter the controller hands out (not owned), none when null.
    explicit Front(KaloProxyAdapter *adapter = nullptr)
    {
        // Set before the controller is built, so that callAdapter() already gives the right answer
        // if it is asked during construction.
        app.adapter = adapter;
        main = std::make_unique<tovraQuickMain>(&app);
        // The windows need the controller's engine, so they can only be made after it.
        mainWindow = stubWindow(main->engine(), "StubMain.qml");
        callWindow = stubWindow(main->engine(), "StubCall.qml");
        if (mainWindow && callWindow)
            main->attachScenes(mainWindow, callWindow);
    }
    // The controller was given the address of app and must end first. The window pointers are not
    // to be used after this, as their engine owns the windows.
    ~Front() { main.reset(); }
    bool ready() const { return mainWindow && callWindow; }

    // Declared before main, so it is built earlier and destroyed later than the controller that
    // points to it.
    RecordingAppControl app;
    std::unique_ptr<tovraQuickMain> main;
    QQuickWindow *mainWindow = nullptr; // owned by the engine
    QQuickWindow *callWindow = nullptr;
};

} // namespace FrontTest
