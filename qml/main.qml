import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Window 2.2
import com.tovra.widgets 1.0
import com.tovra.interfaces 1.0
import TovraLoginMode 1.0
import "widgets"
import "window"
import "signin"
import "registration"
import "devices"
import "contacts"
import "convolist"
import "header"
import "messagelist"
import "composer"
import "filemessages"
import "editor"
import "verification"
import "account"
import "settings"
import "calls"
import "style.js" as TovraStyle

// The main window: one screen at a time (sign-in host or main view), the message boxes, popups and
// the search panel. Requests to the native side leave as the root's signals; the native side
// drives the window by calling the root's functions by name (ui/front/MainWindowScene.h lists
// them). Each function hands over to its feature's root object, <feature>/<Feature>Root.qml.
ApplicationWindow {
    id: tovraWindow

    property alias userPopup: messageView.userPopup
    property alias createConvo: messageView.createConvo
    property alias createRoom: messageView.createRoom
    property alias editRoom: messageView.editRoom
    property alias editConvo: messageView.editConvo
    property alias viewRoom: messageView.viewRoom
    property alias landing: messageView.landing
    property alias messageView: messageView
    property alias fonts: fonts
    property alias rightSideOverlay: messageView.rightSideOverlay
    property alias leftSideOverlay: messageView.leftSideOverlay
    property alias dragDropArea: dragDropArea
    property alias lightBox: lightBox
    property alias inviteView: messageView.inviteView
    property alias inviteUsernameView: messageView.inviteUsernameView
    property alias blockerLocker: dragDropArea.blockerLocker
    property alias contactList: messageView.contactList
    property alias contactSettings: messageView.contactSettings
    property alias atMentionPopup: atMentionPopup
    property alias browseRoomsPopup: browseRoomsPopup
    property alias browseConvosPopup: browseConvosPopup
    property alias messageArea: messageView.messages
    property alias joinCallMessageBox: joinCallMessageBox

    // Call start message id -> call id, shared by all call messages of the list.
    property var startMsgIdToCallIdMap: ({})
    property var __currentScreen: undefined

    signal hyperlinkClicked(string link)
    signal optionsMenuItemClicked(string cmd)
    signal newMessageEntered()
    signal createAccount(string email, string password)
    signal signIn(string email, string password, string code)
    signal browseRoomsFilter(string query)
    signal browseRoomsFiltersClear()
    signal browseConvosFilter(string query)
    signal browseConvosFiltersClear()
    signal loginTaskService()
    signal sigResetDevice()
    signal sigContactFinder(bool findContacts)
    signal sigDeviceRefresh()
    signal sigDeviceSuspend(string appId)
    signal sigResendMsgs(bool isRoom, string convoId, var msgIds)
    signal sigDeleteMsgs(bool isRoom, string convoId, var msgIds)
    signal sigChangePassword(string currentPwd, string newPwd)
    signal sigGetIdConnections()
    signal sigAddIdConnection(string phoneNumber, bool isRemove)
    signal sigDelIdConnection(string phoneNumber, bool isRemove)
    signal sigVerifyIdConnection(string phoneNumber, string code)
    signal sigCheckForUpdates()
    signal sigSSOReauthenticate(string networkId)
    signal sigSSOProvision(string networkId)
    signal sigSSOResetAccount(string networkId)
    signal sigSSOContinueRegisterNewUser()
    signal sigSSOContinueRegisterNewDevice(string key)
    signal sigSSOPushDeviceInfo(string qrCode)
    signal sigSSORequestDeviceInfo()
    signal sigSSOMigrate(string password)
    signal sigSSOLocalLogin()
    signal downloadFile(string guid, string key, string defaultName)
    signal openFile(string guid, string key, string defaultName)
    signal cancelDownload(string guid)
    signal cancelUpload(string guid)
    signal retryDownload(string guid)
    signal retryUpload(string guid)
    signal createRoomAccepted(string roomUsers, string roomMasters, int roomTTL, string roomName, string roomPurpose, int roomBOR)
    signal removeRoomAccepted(string vgroupID)
    signal leaveRoomAccepted(string vgroupID)
    signal editSecureRoom(string vgroupid, bool configMembers, string addedUsers, string deletedUsers, int ttl, string roomTitle, string roomPurpose, string roomMasters, int bor, bool notifyMe)
    signal beginCreateRoom()
    signal beginCreateConvo()
    signal editGroupConvo(string vgroupid, string members, bool configMembers, string addedUsers)
    signal changeSelfProfilePic()
    signal joinNetwork(string networkId)
    signal refuseNetwork(string networkId)
    signal sigLeaveNetwork(string password)
    signal sigTerminateAccount(string password)
    signal turnOnAutoLogin(string password)
    signal create1To1Accepted(string roomMember, int ttl, int bor)
    signal remove1To1Accepted(string vgroupID)
    signal clearVerifState(string vgroupID)
    signal createConvoAccepted(string roomMember, int ttl, int bor)
    signal fileDropped(variant urls)
    signal changeTTL(string vgroupid, int ttl)
    signal changeBOR(string vgroupid, int bor)
    signal inviteByEmail(string email)
    signal inviteByCell(string cell)
    signal signalAudioVideoButtonPress()
    signal sendVideoId(string userName)
    signal loadBootStrap(string fileName, string passPhrase)
    signal checkConvoVerificationState()
    signal setConvoNotification(string vgroupID, bool meOnly)
    signal requestJoinMeeting(string callID, variant callKey, string callURI, string vgroupid, string senderUserIdHash, string startMsgId, variant participants)
    signal messageDeleteMessage(string vgroupID, string msgID, bool isRecall)
    signal starTagMessage(string vgroupID, string msgID, int index, bool isStarred)
    signal toggleFriendFinder(bool mode)
    signal toggleUseMacContacts(bool mode)

    title: branding.productName
    width: 1020
    height: 675
    minimumWidth: 1020
    minimumHeight: 675
    visible: true
    flags: Qt.Window | Qt.WindowFullscreenButtonHint

    onClosing: {
        // On the Mac a signed-in user keeps the program running with the window hidden.
        if (TovraStyle.os === "osx" && tovraDashboardData.loginCompleted === true) {
            close.accepted = false;
            tovraWindow.hide();
            return;
        }
        optionsMenuItemClicked("do quit");
    }

    onActiveChanged: {
        if (active)
            activationDelayTimer.restart();
    }

    on__CurrentScreenChanged: {
        registrationAndLoginView.visible = __currentScreen !== messageView;
        var screens = [bootStrapScreen, bootStrapScreenNG, registrationScreen, registrationNativeScreen,
                       messengerRegistrationScreen, messengerRegistrationScreenNG, splashScreen, loginScreen,
                       loginScreenNG, loginScreenSSO, contactFinderScreen, messageView, addThisDevice,
                       addThisDeviceQRDisplay, recoveryKeySave, recoveryKeyScan, resetAccountScreen,
                       migrationScreenSSO];
        for (var i = 0; i < screens.length; ++i)
            screens[i].visible = screens[i] === __currentScreen;
        // No button closes the sign-out notice; leaving the screen does, answered as cancelled.
        if (logoutMessageBox.visible)
            logoutMessageBox.closeMessageBox("");
        closeAllPanels();
    }

    Fonts {
        id: fonts
    }

    DynamicSoundEffect {
        id: callRingbackSound
        objectName: "callRingbackSound"
        source: "qrc:/etc/ringbacktone.wav"
        loops: 5
    }

    // Lets the message list settle after the window comes to the front before marking read.
    Timer {
        id: activationDelayTimer
        objectName: "activationDelayTimer"
        interval: 750
        repeat: false
        running: false
        onTriggered: {
            if (tovraWindow.active && messageView.messages.msgsList.msgListView.atYEnd)
                convoActivator.markCurrentConversationReadLocally();
        }
    }

    // ---- sign-in, registration, provisioning and recovery screens ----------------------------------
    Rectangle {
        id: registrationAndLoginView
        objectName: "registrationAndLoginView"
        width: tovraWindow.width; height: tovraWindow.height
        color: TovraStyle.blackBackground

        Component.onCompleted: showInitialScreen()

        Rectangle {
            id: rectangleCenter
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.horizontalCenterOffset: 0
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.topMargin: 0
            anchors.bottomMargin: 0
            width: parent.width
            color: "transparent"

            UserSelfRegistration {
                id: registrationScreen
                objectName: "registrationScreen"
                anchors.fill: parent; visible: false
                onSwitchToSignIn: showLoginScreen(TovraLoginMode.LOGIN_NATIVE)
            }

            UserNativeRegistration {
                id: registrationNativeScreen
                objectName: "registrationNativeScreen"
                anchors.fill: parent; visible: false
                onSwitchToSignIn: showLoginScreen(TovraLoginMode.LOGIN_NATIVE)
            }

            MessengerRegistration {
                id: messengerRegistrationScreen
                objectName: "messengerRegistrationScreen"
                anchors.fill: parent; visible: false
                onSwitchToSignIn: showLoginScreen(TovraLoginMode.LOGIN_NATIVE)
            }

            MessengerRegistrationNG {
                id: messengerRegistrationScreenNG
                objectName: "messengerRegistrationScreenNG"
                anchors.fill: parent; visible: false
                onSwitchToSplash: showSplashScreen()
            }

            AddThisDevice {
                id: addThisDevice
                objectName: "addThisDevice"
                anchors.fill: parent; visible: false
                onNoDevices: scanRecoveryKey(key)
                onDisplayQRCode: addNewDeviceQRDisplay(key)
            }

            AddThisDeviceQRDisplay {
                id: addThisDeviceQRDisplay
                objectName: "addThisDeviceQRDisplay"
                anchors.fill: parent; visible: false
                backBtnEnable: true
                onGoBack: addNewDevice(key)
            }

            RecoveryKeySave {
                id: recoveryKeySave
                objectName: "recoveryKeySave"
                anchors.fill: parent; visible: false
                onContinueRegistration: sigSSOContinueRegisterNewUser()
                onContinueMigration: sigSSOLocalLogin()
            }

            RecoveryKeyScan {
                id: recoveryKeyScan
                objectName: "recoveryKeyScan"
                anchors.fill: parent; visible: false
                backBtnEnable: true
                onGoBack: addNewDevice(key)
                onContinueRegistration: sigSSOContinueRegisterNewDevice(key)
            }

            Splash {
                id: splashScreen
                objectName: "splashScreen"
                anchors.fill: parent; visible: false
                onSwitchToRegisterSSO: {
                    loginTaskService();
                    resetEverything();
                    showRegistrationSSOScreen();
                }
                onSwitchToRegisterNative: {
                    loginTaskService();
                    resetEverything();
                    showRegistrationScreen();
                }
                onSwitchToSignOn: {
                    loginTaskService();
                    resetEverything();
                    showLoginScreen(TovraLoginMode.LOGIN_NATIVE);
                }
                onSwitchToLoadConfig: {
                    loginTaskService();
                    resetEverything();
                    showBootStrapScreen(configFile);
                }
            }

            Login {
                id: loginScreen
                objectName: "loginScreen"
                anchors.fill: parent; visible: false
                onSignIn: tovraWindow.signIn(email, password, code)
                onSwitchToRegisterNative: {
                    loginTaskService();
                    resetEverything();
                    showRegistrationScreen();
                }
                onSwitchToForgotPassword: {
                    loginTaskService();
                    showRegistrationScreen(true);
                }
                Component.onCompleted: console.log("loginScreen completed")
            }

            LoginNG {
                id: loginScreenNG
                objectName: "loginScreenNG"
                anchors.fill: parent; visible: false
                onSignIn: tovraWindow.signIn(email, password, code)
                onContinueMigration: sigSSOMigrate(password)
                onSwitchToSplash: showSplashScreen()
                onSwitchToForgotPassword: {
                    loginTaskService();
                    showRegistrationScreen(true);
                }
                Component.onCompleted: console.log("loginScreenNG completed")
            }

            LoginSSO {
                id: loginScreenSSO
                objectName: "loginScreenSSO"
                anchors.fill: parent; visible: false
                onSwitchToSplash: showSplashScreen()
            }

            ContactFinder {
                id: contactFinderScreen
                objectName: "contactFinderScreen"
                anchors.fill: parent; visible: false
                onNoThanks: sigContactFinder(false)
                onFindContacts: sigContactFinder(true)
                Component.onCompleted: console.log("contactFinderScreen completed")
            }

            ResetAccount {
                id: resetAccountScreen
                objectName: "resetAccountScreen"
                anchors.fill: parent; visible: false
                onGoBack: scanRecoveryKey(key)
                onConfirm: sigSSOResetAccount(tovraSettings.ssoNetworkId)
            }

            SSOMigration {
                id: migrationScreenSSO
                objectName: "migrationScreenSSO"
                anchors.fill: parent; visible: false
                onContinueMigration: showLoginScreen(TovraLoginMode.LOGIN_SSO_MIGRATION)
                onContinueMigrationCachedPassword: sigSSOMigrate(password)
            }

            BootStrap {
                id: bootStrapScreen
                objectName: "bootStrapScreen"
                anchors.fill: parent; visible: false
                onBackButtonClicked: showLoginScreen(TovraLoginMode.LOGIN_NATIVE)
            }

            BootStrapNG {
                id: bootStrapScreenNG
                objectName: "bootStrapScreenNG"
                anchors.fill: parent; visible: false
                onSwitchToSplash: showSplashScreen()
            }
        }
    }

    // ---- the main messaging view ---------------------------------------------------------------
    MessageView { id: messageView; objectName: "messageView" }

    // ---- window-wide overlays, boxes and popups --------------------------------------------------
    FileDragDropArea {
        id: dragDropArea
        objectName: "dragDropArea"
    }

    FileUploadShareDialog {
        id: fileShareDialog
        objectName: "fileShareDialog"
        visible: false
    }

    NewModalMessageBox {
        id: messageBox
        objectName: "messageBox"
        width: tovraWindow.width; height: tovraWindow.height
        visible: false
    }

    ModalMessageBox {
        id: logoutMessageBox
        objectName: "logoutMessageBox"
        width: tovraWindow.width; height: tovraWindow.height
        visible: false
    }

    NewModalMessageBox {
        id: newMessageBox
        objectName: "newMessageBox"
        width: tovraWindow.width; height: tovraWindow.height
        visible: false
    }

    NewModalMessageBox {
        id: joinCallMessageBox
        objectName: "joinCallMessageBox"
        width: tovraWindow.width; height: tovraWindow.height
        visible: false
        titleText: qsTr("JOIN CALL")
        messageText: qsTr("A call is currently in progress, would you like to join it?")
        buttons: [qsTr("Cancel"), qsTr("Start New Call"), qsTr("Yes")]
        primaryIndex: 2
    }

    ModalCustomTimeSelection {
        id: customTimeSelectionBox
        objectName: "customTimeSelectionBox"
        width: tovraWindow.width; height: tovraWindow.height
        visible: false
    }

    ImageLightbox {
        id: lightBox
        objectName: "lightBox"
        width: tovraWindow.width; height: tovraWindow.height
        visible: false
    }

    NetworkTile {
        id: networkTile
        objectName: "networkTile"
        anchors.top: parent.top
        anchors.left: parent.left
        visible: false
    }

    AtMentionPopup {
        id: atMentionPopup
        objectName: "atMentionPopup"
        onHeightChanged: messageView.messages.adjustAtMentionedPopupPosition()
        onMemberSelected: messageView.messages.handleSelectedAtMentioned(membername)
    }

    BrowseConvosPopup {
        id: browseRoomsPopup
        objectName: "browseRoomsPopup"
        isBrowseSecureRooms: true
        onHeightChanged: messageView.convoList.roomList.adjustPopupPosition()
        onConvoSelected: messageView.convoList.roomList.handleSelected(vgroupID)
    }

    BrowseConvosPopup {
        id: browseConvosPopup
        objectName: "browseConvosPopup"
        isBrowseSecureRooms: false
        onHeightChanged: messageView.convoList.convoList.adjustPopupPosition()
        onConvoSelected: messageView.convoList.convoList.handleSelected(vgroupID)
    }

    InvitePopup {
        id: invitePopup
        objectName: "invitePopup"
        width: tovraWindow.width; height: tovraWindow.height
        visible: false
    }

    ContactSearchResultsHelp {
        id: contactSearchHelp
        objectName: "contactSearchHelp"
        width: tovraWindow.width; height: tovraWindow.height
        visible: false
    }

    // ---- message search ------------------------------------------------------------------------
    SearchPanel { id: searchPanel; objectName: "searchPanel" }

    // ---- the bodies of the root functions, one object per feature ------------------------------
    SignInRoot { id: signInRoot }
    RegistrationRoot { id: registrationRoot }
    DevicesRoot { id: devicesRoot }
    ContactsRoot { id: contactsRoot }
    AccountRoot { id: accountRoot }
    VerificationRoot { id: verificationRoot }
    EditorRoot { id: editorRoot }
    ComposerRoot { id: composerRoot }
    CallsRoot { id: callsRoot }
    WindowRoot { id: windowRoot }
    HeaderRoot { id: headerRoot }
    FileMessagesRoot { id: fileMessagesRoot }

    // ---- screen switching ----------------------------------------------------------------------
    function showInitialScreen() { return signInRoot.showInitialScreen(); }
    function resetAndShowInitialScreen() { return signInRoot.resetAndShowInitialScreen(); }
    function resetEverything() { return signInRoot.resetEverything(); }
    function showRegistrationScreen(forgotPasswordMode) {
        return registrationRoot.showRegistrationScreen(forgotPasswordMode);
    }
    function switchToRegistrationScreen() { return registrationRoot.switchToRegistrationScreen(); }
    function showRegistrationSSOScreen() { return registrationRoot.showRegistrationSSOScreen(); }
    function showMigrationSSOScreen(password) { return signInRoot.showMigrationSSOScreen(password); }
    function showSplashScreen() { return signInRoot.showSplashScreen(); }
    function showLoginScreen(reason) { return signInRoot.showLoginScreen(reason); }
    function showLoginScreenWithOTP(showOTP) { return signInRoot.showLoginScreenWithOTP(showOTP); }
    function showContactFinderScreen() { return contactsRoot.showContactFinderScreen(); }
    function showResetAccountScreen(devAuthKey) { return signInRoot.showResetAccountScreen(devAuthKey); }
    function showBootStrapScreen(configFile) { return devicesRoot.showBootStrapScreen(configFile); }
    function showMainScreen() { return windowRoot.showMainScreen(); }

    // ---- session, devices, verification --------------------------------------------------------
    function startSession() { return signInRoot.startSession(); }
    function stopSession(reason, password) { return signInRoot.stopSession(reason, password); }
    function registrationComplete() { return registrationRoot.registrationComplete(); }
    function sayNewDevice() { return devicesRoot.sayNewDevice(); }
    function showNetworkTile(id, name, admin, onNetworkZero) {
        return accountRoot.showNetworkTile(id, name, admin, onNetworkZero);
    }
    function saveRecoveryKey(qrCode, textCode, migrationFlag) {
        return devicesRoot.saveRecoveryKey(qrCode, textCode, migrationFlag);
    }
    function addNewDevice(devAuthKey) { return devicesRoot.addNewDevice(devAuthKey); }
    function addNewDeviceQRDisplay(devAuthKey) { return devicesRoot.addNewDeviceQRDisplay(devAuthKey); }
    function scanRecoveryKey(devAuthKey) { return devicesRoot.scanRecoveryKey(devAuthKey); }
    function showApprovalPopup() { return verificationRoot.showApprovalPopup(); }
    function hideApprovalPopup() { return verificationRoot.hideApprovalPopup(); }
    function showRecordPopup(userName, verificationRequet) {
        return verificationRoot.showRecordPopup(userName, verificationRequet);
    }
    function __openSendVideo(userName, state) { return verificationRoot.__openSendVideo(userName, state); }
    function startSendVerificationVideoFor1to1(userName, state) {
        return verificationRoot.startSendVerificationVideoFor1to1(userName, state);
    }
    function hideSendVerificationVideoFor1to1() { return verificationRoot.hideSendVerificationVideoFor1to1(); }
    function editConvoEditSucceeded() { return editorRoot.editConvoEditSucceeded(); }
    function editConvoEditFailed() { return editorRoot.editConvoEditFailed(); }
    function createConvoCreateSucceeded() { return editorRoot.createConvoCreateSucceeded(); }
    function createConvoCreateFailed() { return editorRoot.createConvoCreateFailed(); }
    function atMentionFilter(query) { return composerRoot.atMentionFilter(query); }
    function playRingbackSound(play) { return callsRoot.playRingbackSound(play); }

    // ---- message boxes -------------------------------------------------------------------------
    function __buttonsOrOk(buttons) { return windowRoot.__buttonsOrOk(buttons); }
    function showMessageBox(msg, title, buttons, callback) {
        return windowRoot.showMessageBox(msg, title, buttons, callback);
    }
    function showNewMessageBox(msg, title, buttons, primaryIndex, callback, ttMaxWidth, mtMaxWidth) {
        return windowRoot.showNewMessageBox(msg, title, buttons, primaryIndex, callback, ttMaxWidth, mtMaxWidth);
    }
    function showResetDeviceBox(msg, title, buttons, callback) {
        return windowRoot.showResetDeviceBox(msg, title, buttons, callback);
    }
    function showLogoutMessageBox(msg, title, buttons, callback) {
        return windowRoot.showLogoutMessageBox(msg, title, buttons, callback);
    }
    function showCustomTimeSelector(curTime, title, min, max, callback) {
        return headerRoot.showCustomTimeSelector(curTime, title, min, max, callback);
    }
    function showServerConnectionError() { return windowRoot.showServerConnectionError(); }
    function messageBoxClosed() { return signInRoot.messageBoxClosed(); }

    // ---- panels, shortcuts, popups -------------------------------------------------------------
    function closeAllPanels() { return windowRoot.closeAllPanels(); }
    function processShortcut(shortcut) { return windowRoot.processShortcut(shortcut); }
    function openContactsFinder() { return contactsRoot.openContactsFinder(); }
    function showInvitePopup(title) { return contactsRoot.showInvitePopup(title); }
    function showContactSearchResultsHelp() { return contactsRoot.showContactSearchResultsHelp(); }
    function updateFileProgressBar(inUuid, inStatus, inProgress, inFileName) {
        return fileMessagesRoot.updateFileProgressBar(inUuid, inStatus, inProgress, inFileName);
    }
    function showFileShareDialog() { return fileMessagesRoot.showFileShareDialog(); }
    function updateProfilePic() { return windowRoot.updateProfilePic(); }
    function qmlCloseVideoVerificationDialog() { return verificationRoot.qmlCloseVideoVerificationDialog(); }

    // ---- message search ------------------------------------------------------------------------
    function runSearch(keywords, useNew) { return headerRoot.runSearch(keywords, useNew); }
    function runStarSearch() { return headerRoot.runStarSearch(); }
    function runStarAndTextSearch(keywords) { return headerRoot.runStarAndTextSearch(keywords); }
}
