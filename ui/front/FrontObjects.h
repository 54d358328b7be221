#pragma once

#include "ui/models/Settings.h"

#include <QStringList>

class ActiveConvoController;
class AppCaptureImageProvider;
class AVDeviceSelectionHelper;
class Branding;
class Clipboard;
class ConvoMembersModel;
class ConvoModel;
class DashboardData;
class FrontScene;
class FileSharePrepareModel;
class IncomingCallHelper;
class InviteListModel;
class MarkdownEngine;
class MessageFormatHelper;
class QObject;
class QQmlEngine;
class QVariant;
class Recorder;
class ScreenCaptureImageProvider;
class SearchModel;
class SecurityVideoHelper;
class SortedFilteredConvoModel;
class SpellCheckHelper;
class TovraAppControl;
class TovraImageProvider;
class TovraUserDirectoryModel;
class TovraViewModelHost;
class UnverifiedUsersHelper;
class UserSelfProvisioningHelper;
class UsernameValidatorHelper;
class VoiceMemoRecorder;

// The objects the screens reach by name: made and published in the engine's root context once, in
// a fixed order, and read by the front-end controller and its feature controllers. Those with a
// QObject parent belong to the owner given; the others go with this object, which must outlive the
// engine whose bindings read them. Lives on the GUI thread.
class FrontObjects
{
public:
    // host: what the conversation models ask of the front end; scene: where the recorders and the
    // video helper show what they have to show (it must outlive this object); edition: the flags
    // the settings facade reports.
    FrontObjects(QQmlEngine *engine, TovraAppControl *app, TovraViewModelHost *host,
        const FrontScene *scene, QObject *owner,
        const SettingsEdition &edition = SettingsEdition());
    ~FrontObjects();
    FrontObjects(const FrontObjects &) = delete;
    FrontObjects &operator=(const FrontObjects &) = delete;

    // The QML types of the screens, registered once per process.
    static void registerTypes();
    // The picture store served as "imageserver" (owned by the engine), or null.
    static TovraImageProvider *imageServer();
    // The picture store goes with the engine: the models and the picture items let go of it first.
    void takeBackPictureStore();
    // The context properties in the order they were published.
    QStringList names() const { return m_names; }

    Branding *branding = nullptr;
    Clipboard *clipboard = nullptr;
    Settings *settings = nullptr;
    SearchModel *searchModel = nullptr;
    DashboardData *dashboard = nullptr;
    UserSelfProvisioningHelper *selfProvisioning = nullptr;
    UsernameValidatorHelper *usernameValidator = nullptr;
    ActiveConvoController *convoActivator = nullptr;
    ConvoModel *roomModel = nullptr;
    SortedFilteredConvoModel *sortedRoomModel = nullptr;
    ConvoModel *oneToOneModel = nullptr;
    SortedFilteredConvoModel *sortedOneToOneModel = nullptr;
    TovraUserDirectoryModel *directoryModel = nullptr;
    ConvoMembersModel *convoMembersModel = nullptr;
    ConvoMembersModel *atMentionsMembersModel = nullptr;
    InviteListModel *inviteModel = nullptr;
    FileSharePrepareModel *filePrepareModel = nullptr;
    UnverifiedUsersHelper *unverifiedUsersHelper = nullptr;
    MessageFormatHelper *messageFormatHelper = nullptr;
    SpellCheckHelper *spellCheckHelper = nullptr;
    MarkdownEngine *markdownEngine = nullptr;
    SecurityVideoHelper *securityVideoHelper = nullptr;
    IncomingCallHelper *incomingCallHelper = nullptr;
    // The call window's share chooser and device menus; the two providers belong to the engine.
    ScreenCaptureImageProvider *screenCaptureProvider = nullptr;
    AppCaptureImageProvider *appCaptureProvider = nullptr;
    AVDeviceSelectionHelper *avDeviceSelectionHelper = nullptr;
    Recorder *cameraRecorder = nullptr;
    VoiceMemoRecorder *voiceMemoRecorder = nullptr;

private:
    void publish(const QString &name, QObject *object);
    void publishValue(const QString &name, const QVariant &value);
    // The members lists follow the open conversation; the controller follows the message limits.
    void connectModels(TovraAppControl *app);
    // The two recorders and the video helper, given at birth what they ask of the front end.
    void makeMediaHelpers(const FrontScene *scene, TovraAppControl *app, QObject *owner);
    // The share chooser's capture providers and the device menus' helper over the call adapter.
    void makeCallWindowObjects(TovraAppControl *app, QObject *owner);

    QQmlEngine *m_engine;
    QStringList m_names;
};
