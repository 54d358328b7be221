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
// them). Most functions hand over to their feature's root object, <feature>/<Feature>Root.qml;
// the few short ones are written here.
ApplicationWindow {
    id: tovraWindow

    // The main view and its parts; null until the main view is first shown, and a drawer, panel
    // or the user menu null until it is first opened.
    readonly property var messageView: messageViewHolder.item
    readonly property var searchPanel: searchPanelHolder.item
    readonly property var userPopup: messageView ? messageView.userPopup.item : null
    readonly property var createConvo: messageView ? messageView.createConvo.item : null
    readonly property var createRoom: messageView ? messageView.createRoom.item : null
    readonly property var editRoom: messageView ? messageView.editRoom.item : null
    readonly property var editConvo: messageView ? messageView.editConvo.item : null
    readonly property var viewRoom: messageView ? messageView.viewRoom.item : null
    readonly property var landing: messageView ? messageView.landing : null
    readonly property var rightSideOverlay: messageView ? messageView.rightSideOverlay : null
    readonly property var leftSideOverlay: messageView ? messageView.leftSideOverlay : null
    readonly property var inviteView: messageView ? messageView.inviteView.item : null
    readonly property var inviteUsernameView: messageView ? messageView.inviteUsernameView.item : null
    readonly property var contactList: messageView ? messageView.contactList.item : null
    // The badges open a user's profile through this before the panel exists: it is made then.
    readonly property QtObject contactSettings: QtObject {
        function open(userId) { windowRoot.mainView().contactSettings.get().open(userId); }
    }
    readonly property var messageArea: messageView ? messageView.messages : null
    property alias fonts: fonts
    property alias dragDropArea: dragDropArea
    property alias lightBox: lightBox
    property alias blockerLocker: dragDropArea.blockerLocker
    property alias atMentionPopup: atMentionPopup
    property alias browseRoomsPopup: browseRoomsPopup
    property alias browseConvosPopup: browseConvosPopup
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
        // Only screens made so far can be showing.
        var screens = signInScreens.created();
        if (messageView !== null)
            screens.push(messageView);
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
            // A list not made yet has nothing below its end.
            if (tovraWindow.active && (messageView === null || messageView.messages.msgsList.msgListView.atYEnd))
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

        SignInScreens {
            id: signInScreens
            objectName: "signInScreens"
            anchors.fill: parent
        }
    }

    // ---- the main messaging view, made when first shown (WindowRoot.mainView) --------------------
    LazyItem {
        id: messageViewHolder
        objectName: "messageViewHolder"
        host: tovraWindow.contentItem
        // Below the window-wide boxes and popups declared after this point, as when it was declared here.
        component: Component {
            MessageView { objectName: "messageView"; z: -1 }
        }
    }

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
        onHeightChanged: if (messageView) messageView.messages.adjustAtMentionedPopupPosition()
        onMemberSelected: if (messageView) messageView.messages.handleSelectedAtMentioned(membername)
    }

    BrowseConvosPopup {
        id: browseRoomsPopup
        objectName: "browseRoomsPopup"
        isBrowseSecureRooms: true
        onHeightChanged: if (messageView) messageView.convoList.roomList.adjustPopupPosition()
        onConvoSelected: messageView.convoList.roomList.handleSelected(vgroupID)
    }

    BrowseConvosPopup {
        id: browseConvosPopup
        objectName: "browseConvosPopup"
        isBrowseSecureRooms: false
        onHeightChanged: if (messageView) messageView.convoList.convoList.adjustPopupPosition()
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
    LazyItem {
        id: searchPanelHolder
        objectName: "searchPanelHolder"
        host: tovraWindow.contentItem
        component: Component {
            SearchPanel { objectName: "searchPanel" }
        }
    }

    // ---- the bodies of the root functions, one object per feature ------------------------------
    SignInRoot { id: signInRoot }
    RegistrationRoot { id: registrationRoot }
    DevicesRoot { id: devicesRoot }
    ContactsRoot { id: contactsRoot }
    VerificationRoot { id: verificationRoot }
    EditorRoot { id: editorRoot }
    WindowRoot { id: windowRoot }
    HeaderRoot { id: headerRoot }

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
        networkTile.networkId = id;
        networkTile.networkName = name;
        networkTile.networkAdmin = admin;
        networkTile.onNetworkZero = onNetworkZero;
        networkTile.show();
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
    function atMentionFilter(query) {
        atMentionPopup.query = query.charAt(0) === "@" ? query.substring(1) : query;
    }
    function playRingbackSound(play) {
        if (play)
            callRingbackSound.play();
        else
            callRingbackSound.stop();
    }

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
        windowRoot.mainView().progress.updateFile(inUuid, inStatus, inProgress, inFileName);
    }
    function showFileShareDialog() { fileShareDialog.show(); }
    function updateProfilePic() { return windowRoot.updateProfilePic(); }
    function qmlCloseVideoVerificationDialog() { return verificationRoot.qmlCloseVideoVerificationDialog(); }

    // ---- message search ------------------------------------------------------------------------
    function runSearch(keywords, useNew) { return headerRoot.runSearch(keywords, useNew); }
    function runStarSearch() { return headerRoot.runStarSearch(); }
    function runStarAndTextSearch(keywords) { return headerRoot.runStarAndTextSearch(keywords); }
}
