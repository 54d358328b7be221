#pragma once

// A front end that records every call the controller makes into it, in order, with its arguments.
// It holds a real dashboard so that the controller's property changes can be read back; the other
// objects are absent unless a test hands one over.

#include "signin/UserSelfProvisioningHelper.h"
#include "ui/front/TovraFrontEnd.h"
#include "ui/models/DashboardData.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

class RecordingFrontEnd : public TovraFrontEnd
{
public:
    struct Call
    {
        QString name;
        QVariantList args;
    };

    RecordingFrontEnd()
        : m_dashboard(nullptr)
    { }

    // Every call so far; names() gives the names only.
    QList<Call> calls;
    QStringList names() const
    {
        QStringList out;
        for (const Call &call : calls)
            out.append(call.name);
        return out;
    }
    int count(const QString &name) const { return names().count(name); }
    // The arguments of the last call of that name (empty when none).
    QVariantList last(const QString &name) const
    {
        for (int i = calls.size() - 1; i >= 0; --i) {
            if (calls.at(i).name == name)
                return calls.at(i).args;
        }
        return {};
    }
    // Texts of the message boxes shown, in order.
    QStringList messageTexts() const
    {
        QStringList out;
        for (const Call &call : calls) {
            if (call.name == QLatin1String("showMessageBox")
                || call.name == QLatin1String("showNewMessageBox"))
                out.append(call.args.value(0).toString());
        }
        return out;
    }
    // The boxes shown, each as "title: text" (or the text alone without a title).
    QStringList boxTexts;
    // The reasons stopSession was called with, in order.
    QList<int> stopModes;
    // The callback of the last message box; a test answers it as the user would.
    MessageBoxCallback lastCallback;
    // Answer of isMainWindowActive; the front end's single sign-on network id.
    bool mainWindowActive = false;
    QString ssoNetwork;
    // Set by a test: invoked on each recorded call (e.g. to quit an event loop).
    std::function<void(const Call &)> onCall;

    void initQmlAndConnections() override { record("initQmlAndConnections"); }
    void showMessageBox(const QString &text, const QString &title, const QVariantList &buttons,
        MessageBoxCallback callback) override
    {
        lastCallback = callback;
        boxTexts << boxText(text, title);
        record("showMessageBox", { text, title, buttons });
    }
    void showNewMessageBox(const QString &text, const QString &title, const QVariantList &buttons,
        int primaryIndex, MessageBoxCallback callback) override
    {
        lastCallback = callback;
        boxTexts << boxText(text, title);
        record("showNewMessageBox", { text, title, buttons, primaryIndex });
    }
    void showUpdatePrompt(const QString &text, bool required) override
    {
        record("showUpdatePrompt", { text, required });
    }
    void showConnectionIssue() override { record("showConnectionIssue"); }
    void storeLoginInput(const QString &userName, const QString &password, const QString &code,
        const QString &accessToken, const QString &refreshToken, bool isMigration) override
    {
        // The password itself is not kept by the recorder: only whether one came.
        record("storeLoginInput",
            { userName, !password.isEmpty(), code, accessToken, refreshToken, isMigration });
    }
    void setNewDeviceRegistration(bool value) override
    {
        record("setNewDeviceRegistration", { value });
    }
    void onSessionActivated() override { record("onSessionActivated"); }
    void startSession() override { record("startSession"); }
    void stopSession(int reason) override
    {
        stopModes << reason;
        record("stopSession", { reason });
    }
    void resetModels() override { record("resetModels"); }
    void showLoginScreenWithOTP(bool showOTP) override
    {
        record("showLoginScreenWithOTP", { showOTP });
    }
    void resetAndShowInitialScreen() override { record("resetAndShowInitialScreen"); }
    void closeVideoVerificationDialog() override { record("closeVideoVerificationDialog"); }
    void closeCallWindow() override { record("closeCallWindow"); }
    bool isMainWindowActive() override
    {
        record("isMainWindowActive");
        return mainWindowActive;
    }
    void showMainWindow() override { record("showMainWindow"); }
    QWindow *mainWindow() override { return nullptr; }
    void refreshOwnProfilePicture() override { record("refreshOwnProfilePicture"); }
    void checkForUnverified() override { record("checkForUnverified"); }
    void slotChangeTTL(const QString &vgroupId, int destructionTime) override
    {
        record("slotChangeTTL", { vgroupId, destructionTime });
    }
    void slotChangeBOR(const QString &vgroupId, int selectedBOR) override
    {
        record("slotChangeBOR", { vgroupId, selectedBOR });
    }
    void slotRefreshNetworkInfo() override { record("slotRefreshNetworkInfo"); }
    void slotJoinNetwork(const QString &networkId) override
    {
        record("slotJoinNetwork", { networkId });
    }
    void showNetworkTile(const QString &id, const QString &name, const QString &admin) override
    {
        record("showNetworkTile", { id, name, admin });
    }
    void resetInviteModelStatus() override { record("resetInviteModelStatus"); }
    void doNothing() override { record("doNothing"); }
    void removeDirectoryFiles(const QString &filter) override
    {
        record("removeDirectoryFiles", { filter });
    }
    QString ssoNetworkId() override { return ssoNetwork; }
    void deactivateAllConvos() override { record("deactivateAllConvos"); }
    void clearConvoListsReady() override { record("clearConvoListsReady"); }
    void storeImage(const QString &id, const QImage &image) override
    {
        record("storeImage", { id, image });
    }
    void setRandomWords(const QStringList &words) override { record("setRandomWords", { words }); }
    QString uncompressedVideoPath() override { return rawVideo; }
    QString compressedVideoPath() override { return compressedVideo; }
    void setRecordedVideoInUse(bool inUse) override
    {
        videoHeld = inUse;
        record("setRecordedVideoInUse", { inUse });
    }
    bool recordedVideoInUse() override { return videoHeld; }
    bool videoHeld = false; // as the recorder holds its video; a test may set it for another holder
    QString rawVideo;
    QString compressedVideo;
    QString groupConvoTitle(TovraCore::TovraConvo *convo) override
    {
        Q_UNUSED(convo)
        return groupTitle;
    }
    QString groupTitle;

    DashboardData *dashboard() override { return &m_dashboard; }
    ConvoModel *roomsConvoModel() override { return rooms; }
    ConvoModel *oneToOneConvoModel() override { return oneToOne; }
    Settings *qmlSettings() override { return settings; }
    ActiveConvoController *activeConvoController() override { return nullptr; }
    TovraImageProvider *imageProvider() override { return nullptr; }
    tovraOIDCWorkFlow *oidcWorkFlow() override { return ssoFlow; }
    tovraOIDCWorkFlow *ssoFlow = nullptr; // set by a test of the single sign-on road
    UserSelfProvisioningHelper *selfProvisioningHelper() override { return selfProvisioning; }

    ConvoModel *rooms = nullptr;
    ConvoModel *oneToOne = nullptr;
    Settings *settings = nullptr;
    UserSelfProvisioningHelper *selfProvisioning = nullptr;

    // A self-registration helper of this front end's own, as the real front end has one; made
    // before the controller looks at its front end.
    void ownSelfProvisioningHelper()
    {
        m_ownHelper = std::make_unique<UserSelfProvisioningHelper>(nullptr);
        selfProvisioning = m_ownHelper.get();
    }

private:
    static QString boxText(const QString &text, const QString &title)
    {
        return title.isEmpty() ? text : title + QStringLiteral(": ") + text;
    }
    void record(const char *name, const QVariantList &args = {})
    {
        calls.append({ QString::fromLatin1(name), args });
        if (onCall)
            onCall(calls.last());
    }

    DashboardData m_dashboard;
    std::unique_ptr<UserSelfProvisioningHelper> m_ownHelper;
};
