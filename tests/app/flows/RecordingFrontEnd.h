/*
 * Stands in for the front end by turning its void calls into plain strings, which a test then
 * compares by order, count and exact text. Methods that return a value leave no entry: they answer
 * with null, an empty string or the flag a test has set. The boxes' texts and the stop reasons go
 * to lists of their own beside the call list. The second class does the same for tray notices.
 */
#pragma once

#include "ui/front/TovraFrontEnd.h"

#include <QStringList>
#include <QVariantList>

// The front end as the controller's tests see it: every call recorded by name, message boxes with
// their texts; no scene, no models.
class RecordingFrontEnd : public TovraFrontEnd
{
public:
    // An entry is the bare method name, except for slotChangeTTL, slotChangeBOR and
    // removeDirectoryFiles, which append their arguments after a space.
    QStringList calls;
    // Both kinds of message box add here in call order; only calls tells which kind it was.
    QStringList boxTexts;
    // Grows together with the "stopSession" entries in calls, so the second reason belongs to the
    // second such entry.
    QList<int> stopModes;
    // What isMainWindowActive() answers; a test sets it before the step that asks.
    bool mainWindowActive = false;

    // Matches whole entries: after slotChangeTTL("g", 60), count("slotChangeTTL") is 0 and
    // count("slotChangeTTL g 60") is 1.
    int count(const QString &call) const { return calls.count(call); }

    void initQmlAndConnections() override { calls << QStringLiteral("initQmlAndConnections"); }
    // The buttons and the callback are dropped, so no box is ever answered and whatever waits for
    // the callback does not run.
    void showMessageBox(const QString &text, const QString &title, const QVariantList &,
        MessageBoxCallback) override
    {
        calls << QStringLiteral("showMessageBox");
        // Title "Error" with text "Offline" is kept as "Error: Offline"; without a title the entry
        // is just "Offline".
        boxTexts << (title.isEmpty() ? text : title + QStringLiteral(": ") + text);
    }
    void showNewMessageBox(const QString &text, const QString &title, const QVariantList &, int,
        MessageBoxCallback) override
    {
        calls << QStringLiteral("showNewMessageBox");
        boxTexts << (title.isEmpty() ? text : title + QStringLiteral(": ") + text);
    }
    void showUpdatePrompt(const QString &, bool) override
    {
        calls << QStringLiteral("showUpdatePrompt");
    }
    void showConnectionIssue() override { calls << QStringLiteral("showConnectionIssue"); }
    // Only the fact of the call is kept; the input itself, password included, is not stored.
    void storeLoginInput(const QString &, const QString &, const QString &, const QString &,
        const QString &, bool) override
    {
        calls << QStringLiteral("storeLoginInput");
    }
    void setNewDeviceRegistration(bool) override
    {
        calls << QStringLiteral("setNewDeviceRegistration");
    }
    void onSessionActivated() override { calls << QStringLiteral("onSessionActivated"); }
    void startSession() override { calls << QStringLiteral("startSession"); }
    void stopSession(int reason) override
    {
        calls << QStringLiteral("stopSession");
        stopModes << reason;
    }
    void resetModels() override { calls << QStringLiteral("resetModels"); }
    void showLoginScreenWithOTP(bool) override
    {
        calls << QStringLiteral("showLoginScreenWithOTP");
    }
    void resetAndShowInitialScreen() override
    {
        calls << QStringLiteral("resetAndShowInitialScreen");
    }
    void closeVideoVerificationDialog() override
    {
        calls << QStringLiteral("closeVideoVerificationDialog");
    }
    void closeCallWindow() override { calls << QStringLiteral("closeCallWindow"); }
    bool isMainWindowActive() override { return mainWindowActive; }
    void showMainWindow() override { calls << QStringLiteral("showMainWindow"); }
    QWindow *mainWindow() override { return nullptr; }
    void refreshOwnProfilePicture() override
    {
        calls << QStringLiteral("refreshOwnProfilePicture");
    }
    void checkForUnverified() override { calls << QStringLiteral("checkForUnverified"); }
    void slotChangeTTL(const QString &id, int value) override
    {
        // The id comes first, then the number in decimal, with single spaces between, so a test
        // must spell the entry the same way.
        calls << QStringLiteral("slotChangeTTL ") + id + QLatin1Char(' ') + QString::number(value);
    }
    void slotChangeBOR(const QString &id, int value) override
    {
        calls << QStringLiteral("slotChangeBOR ") + id + QLatin1Char(' ') + QString::number(value);
    }
    void slotRefreshNetworkInfo() override { calls << QStringLiteral("slotRefreshNetworkInfo"); }
    void slotJoinNetwork(const QString &) override { calls << QStringLiteral("slotJoinNetwork"); }
    void showNetworkTile(const QString &, const QString &, const QString &) override
    {
        calls << QStringLiteral("showNetworkTile");
    }
    void resetInviteModelStatus() override { calls << QStringLiteral("resetInviteModelStatus"); }
    void doNothing() override { calls << QStringLiteral("doNothing"); }
    void removeDirectoryFiles(const QString &filter) override
    {
        // An empty filter still leaves the space after the name, which an exact comparison has to
        // include.
        calls << QStringLiteral("removeDirectoryFiles ") + filter;
    }
    QString ssoNetworkId() override { return QString(); }
    void deactivateAllConvos() override { calls << QStringLiteral("deactivateAllConvos"); }
    void clearConvoListsReady() override { calls << QStringLiteral("clearConvoListsReady"); }
    void storeImage(const QString &, const QImage &) override
    {
        calls << QStringLiteral("storeImage");
    }
    QString groupConvoTitle(TovraCore::TovraConvo *) override { return QString(); }
    // This and the getters below hand out null, so the recorder suits only steps that check for
    // these objects or do without them.
    DashboardData *dashboard() override { return nullptr; }
    ConvoModel *roomsConvoModel() override { return nullptr; }
    ConvoModel *oneToOneConvoModel() override { return nullptr; }
    Settings *qmlSettings() override { return nullptr; }
    ActiveConvoController *activeConvoController() override { return nullptr; }
    TovraImageProvider *imageProvider() override { return nullptr; }
    tovraOIDCWorkFlow *oidcWorkFlow() override { return nullptr; }
    UserSelfProvisioningHelper *selfProvisioningHelper() override { return nullptr; }
};

#include "app/TrayNotifier.h"

// Tray notices as the tests see them.
class RecordingTrayNotifier : public TrayNotifier
{
public:
    QStringList notices;
    // Holds the last path only; an earlier icon is overwritten.
    QString icon;
    void showIcon(const QString &iconPath) override { icon = iconPath; }
    void showMessage(const QString &title, const QString &text) override
    {
        // The separator is added even without a title: text "Hi" alone becomes ": Hi".
        notices << title + QStringLiteral(": ") + text;
    }
};
