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
// drives the window by calling the root's functions by name.
ApplicationWindow {
    id: tovraWindow

    property alias userPopup: userPopup
    property alias createConvo: createConvo
    property alias createRoom: createRoom
    property alias editRoom: editRoom
    property alias editConvo: editConvo
    property alias viewRoom: viewRoom
    property alias landing: landing
    property alias messageView: messageView
    property alias fonts: fonts
    property alias rightSideOverlay: rightSideOverlay
    property alias leftSideOverlay: leftSideOverlay
    property alias dragDropArea: dragDropArea
    property alias lightBox: lightBox
    property alias inviteView: inviteView
    property alias inviteUsernameView: inviteUsernameView
    property alias blockerLocker: dragDropArea.blockerLocker
    property alias contactList: contactList
    property alias contactSettings: contactSettings
    property alias atMentionPopup: atMentionPopup
    property alias browseRoomsPopup: browseRoomsPopup
    property alias browseConvosPopup: browseConvosPopup
    property alias messageArea: messages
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
            if (tovraWindow.active && messages.msgsList.msgListView.atYEnd)
                convoActivator.markCurrentConversationReadLocally();
        }
    }

    // ---- sign-in, registration, provisioning and recovery screens ----------------------------------
    Rectangle {
        id: registrationAndLoginView
        objectName: "registrationAndLoginView"
        width: tovraWindow.width
        height: tovraWindow.height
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
                anchors.fill: parent
                visible: false
                onSwitchToSignIn: showLoginScreen(TovraLoginMode.LOGIN_NATIVE)
            }

            UserNativeRegistration {
                id: registrationNativeScreen
                objectName: "registrationNativeScreen"
                anchors.fill: parent
                visible: false
                onSwitchToSignIn: showLoginScreen(TovraLoginMode.LOGIN_NATIVE)
            }

            MessengerRegistration {
                id: messengerRegistrationScreen
                objectName: "messengerRegistrationScreen"
                anchors.fill: parent
                visible: false
                onSwitchToSignIn: showLoginScreen(TovraLoginMode.LOGIN_NATIVE)
            }

            MessengerRegistrationNG {
                id: messengerRegistrationScreenNG
                objectName: "messengerRegistrationScreenNG"
                anchors.fill: parent
                visible: false
                onSwitchToSplash: showSplashScreen()
            }

            AddThisDevice {
                id: addThisDevice
                objectName: "addThisDevice"
                anchors.fill: parent
                visible: false
                onNoDevices: scanRecoveryKey(key)
                onDisplayQRCode: addNewDeviceQRDisplay(key)
            }

            AddThisDeviceQRDisplay {
                id: addThisDeviceQRDisplay
                objectName: "addThisDeviceQRDisplay"
                anchors.fill: parent
                visible: false
                backBtnEnable: true
                onGoBack: addNewDevice(key)
            }

            RecoveryKeySave {
                id: recoveryKeySave
                objectName: "recoveryKeySave"
                anchors.fill: parent
                visible: false
                onContinueRegistration: sigSSOContinueRegisterNewUser()
                onContinueMigration: sigSSOLocalLogin()
            }

            RecoveryKeyScan {
                id: recoveryKeyScan
                objectName: "recoveryKeyScan"
                anchors.fill: parent
                visible: false
                backBtnEnable: true
                onGoBack: addNewDevice(key)
                onContinueRegistration: sigSSOContinueRegisterNewDevice(key)
            }

            Splash {
                id: splashScreen
                objectName: "splashScreen"
                anchors.fill: parent
                visible: false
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
                anchors.fill: parent
                visible: false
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
                anchors.fill: parent
                visible: false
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
                anchors.fill: parent
                visible: false
                onSwitchToSplash: showSplashScreen()
            }

            ContactFinder {
                id: contactFinderScreen
                objectName: "contactFinderScreen"
                anchors.fill: parent
                visible: false
                onNoThanks: sigContactFinder(false)
                onFindContacts: sigContactFinder(true)
                Component.onCompleted: console.log("contactFinderScreen completed")
            }

            ResetAccount {
                id: resetAccountScreen
                objectName: "resetAccountScreen"
                anchors.fill: parent
                visible: false
                onGoBack: scanRecoveryKey(key)
                onConfirm: sigSSOResetAccount(tovraSettings.ssoNetworkId)
            }

            SSOMigration {
                id: migrationScreenSSO
                objectName: "migrationScreenSSO"
                anchors.fill: parent
                visible: false
                onContinueMigration: showLoginScreen(TovraLoginMode.LOGIN_SSO_MIGRATION)
                onContinueMigrationCachedPassword: sigSSOMigrate(password)
            }

            BootStrap {
                id: bootStrapScreen
                objectName: "bootStrapScreen"
                anchors.fill: parent
                visible: false
                onBackButtonClicked: showLoginScreen(TovraLoginMode.LOGIN_NATIVE)
            }

            BootStrapNG {
                id: bootStrapScreenNG
                objectName: "bootStrapScreenNG"
                anchors.fill: parent
                visible: false
                onSwitchToSplash: showSplashScreen()
            }
        }
    }

    // ---- the main messaging view ---------------------------------------------------------------
    Rectangle {
        id: messageView
        objectName: "messageView"

        // Shifted left by the left column while the search is open; the search panel follows.
        property int __offset: header.searchExpanded ? -leftSide.width : 0
        property alias header: header
        property alias messages: messages
        property alias searchExpandAnimation: searchExpandAnimation

        anchors.left: parent.left
        anchors.leftMargin: __offset
        anchors.top: parent.top
        anchors.topMargin: 0
        width: tovraWindow.width
        height: tovraWindow.height
        visible: false

        Behavior on __offset {
            NumberAnimation {
                id: searchExpandAnimation
                duration: 250
            }
        }

        LandingPage {
            id: landing
            objectName: "landing"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: tovraWindow.width - leftSide.width
            height: tovraWindow.height
            visible: convoActivator.displayLanding
            onVisibleChanged: {
                if (visible) {
                    messageView.header.clearHeader();
                    hideSendVerificationVideoFor1to1();
                }
            }
        }

        MessageArea {
            id: messages
            objectName: "messages"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: tovraWindow.width - leftSide.width
            height: tovraWindow.height - header.height - progress.height - unverifiedUserPopDown.height
            source: branding.chatMsgAreaBgImgSrc
            visible: !convoActivator.displayLanding
        }

        UnverifiedUserPopDown {
            id: unverifiedUserPopDown
            objectName: "unverifiedUserPopDown"
            anchors.top: header.bottom
            anchors.left: header.left
            width: header.width
            visible: environmentMgr.requireTransitiveTrust
        }

        StandardFileProgressBar {
            id: progress
            objectName: "progress"
            anchors.top: header.bottom
            anchors.left: header.left
            width: header.width
        }

        SearchHeader {
            id: header
            objectName: "header"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.rightMargin: 0
            anchors.topMargin: 0
            width: tovraWindow.width - leftSide.width
            height: 70
            searchExpanding: searchExpandAnimation.running
            onSearchExpandedChanged: {
                if (searchExpanded) {
                    searchInput.forceActiveFocus();
                    searchPanelTransientItem.visible = true;
                    return;
                }
                searchInput.text = "";
                searchPanel.starSearchOn = false;
                TovraStyle.setSearchWords("");
                runSearch("");
                tovraWindow.messageView.forceActiveFocus();
                messages.msgsList.clearSearchResult();
                searchPanelTransientItem.visible = false;
            }
        }

        Item {
            anchors.top: header.top
            anchors.left: header.left
            width: header.width

            CallStatusPopDown {
                id: callStatusPopDown
                objectName: "callStatusPopDown"
                width: parent.width
            }
        }

        Rectangle {
            id: rightSideOverlay
            objectName: "rightSideOverlay"
            anchors.right: parent.right
            anchors.rightMargin: 0
            y: 0
            width: tovraWindow.width - convoList.width
            height: tovraWindow.height
            color: TovraStyle.middleGray
            opacity: 0.3
            visible: false

            MouseArea {
                id: rightSideMouseEventCatcher
                anchors.fill: parent
                enabled: rightSideOverlay.visible
                hoverEnabled: true
                onWheel: wheel.accepted = true
            }
        }

        Item {
            id: drawerContainer
            anchors.left: leftSide.right
            y: 0
            width: tovraWindow.width - leftSide.width
            height: messageView.height

            CreateConvo { id: createConvo; objectName: "createConvo" }
            CreateRoom { id: createRoom; objectName: "createRoom" }
            EditRoom { id: editRoom; objectName: "editRoom" }
            EditConvo { id: editConvo; objectName: "editConvo" }
            ViewRoomParticipants { id: viewRoom; objectName: "viewRoom" }
            ContactsList { id: contactList; objectName: "contactList" }
            BlockedUsers { id: blockedUsers; objectName: "blockedUsers" }
            Settings {
                id: settingsView
                objectName: "settingsView"
                onAddDevice: addOtherDeviceView.openDrawer()
            }
            InvitesList { id: invitesListView; objectName: "invitesListView" }
            ChangePassword { id: changePasswordView; objectName: "changePasswordView" }
            AlphaFeaturesSettings { id: alphaFeatureSettingsView; objectName: "alphaFeatureSettingsView" }
            DeviceManager {
                id: deviceManagerView
                objectName: "deviceManagerView"
                onAddDevice: addOtherDeviceView.openDrawer()
            }
            AddOtherDevice {
                id: addOtherDeviceView
                objectName: "addOtherDeviceView"
                onPushDeviceInfo: sigSSOPushDeviceInfo(qrCode)
            }
        }

        UserSettings {
            id: contactSettings
            objectName: "contactSettings"
            anchors.left: leftSide.right
            anchors.leftMargin: 0
            y: 0
            visible: false
            onConversationStarted: {
                createRoom.closeDrawer();
                editRoom.closeDrawer();
                createConvo.closeDrawer();
                editConvo.closeDrawer();
                contactList.closeDrawer();
            }
        }

        SendVideoVerification {
            id: sendVideo
            objectName: "sendVideo"
            anchors.left: leftSide.right
            y: 0
            visible: false
            onGotoPreviousPage: {
                console.log("goto previous page for SendVideoVerification");
                convoActivator.activateLandingPage();
                sendVideo.visible = false;
                sendVideo.showLearnMore = false;
            }
        }

        ReceiveVideoVerification {
            id: receiveVideoIdRequest
            objectName: "receiveVideoIdRequest"
            anchors.left: leftSide.right
            anchors.leftMargin: 0
            anchors.right: parent.right
            y: 0
            visible: false
            onGotoPreviousPage: {
                convoActivator.activateLandingPage();
                securityVideoHelper.closePopupWindow();
            }
        }

        ViewEditVideoVerification {
            id: viewEditVideoIdRequest
            objectName: "viewEditVideoIdRequest"
            anchors.left: leftSide.right
            anchors.leftMargin: 0
            y: 0
            visible: false
            onGotoPreviousPage: viewEditVideoIdRequest.resetPageVisibility()
        }

        LoginSettings {
            id: loginSettingsView
            objectName: "loginSettingsView"
            anchors.left: leftSide.right
            anchors.leftMargin: 0
            y: 0
            width: tovraWindow.width - leftSide.width - 50
            height: tovraWindow.height
            visible: false
        }

        MessageSettings {
            id: messageSettingsView
            objectName: "messageSettingsView"
            anchors.left: leftSide.right
            anchors.leftMargin: 0
            y: 0
            width: tovraWindow.width - leftSide.width - 50
            height: tovraWindow.height
            visible: false
        }

        LeaveNetwork {
            id: leaveNetworkView
            objectName: "leaveNetworkView"
            anchors.left: leftSide.right
            anchors.leftMargin: 0
            y: 0
            width: tovraWindow.width - leftSide.width - 50
            height: tovraWindow.height
            visible: false
        }

        TerminateAccount {
            id: terminateAccountView
            objectName: "terminateAccountView"
            anchors.left: leftSide.right
            anchors.leftMargin: 0
            y: 0
            width: tovraWindow.width - leftSide.width - 50
            height: tovraWindow.height
            visible: false
        }

        Invite {
            id: inviteView
            objectName: "inviteView"
            anchors.left: leftSide.right
            anchors.leftMargin: 0
            y: 0
            width: tovraWindow.width - leftSide.width - 50
            height: tovraWindow.height
            visible: false
        }

        InviteUsername {
            id: inviteUsernameView
            objectName: "inviteUsernameView"
            anchors.left: leftSide.right
            anchors.leftMargin: 0
            y: 0
            width: tovraWindow.width - leftSide.width - 50
            height: tovraWindow.height
            visible: false
        }

        IDConnections {
            id: idConnections
            objectName: "idConnections"
            anchors.left: leftSide.right
            anchors.leftMargin: 0
            y: 0
            width: tovraWindow.width - leftSide.width - 50
            height: tovraWindow.height
            visible: false
        }

        Rectangle {
            id: leftSide
            objectName: "leftSide"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: TovraStyle.zoom(320)
            color: branding.snListAreaBgColor

            UserBadge {
                id: userProfile
                objectName: "userProfile"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
            }

            ConvoListArea {
                id: convoList
                objectName: "convoList"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: userProfile.bottom
                anchors.bottom: logoRow.top
                clip: true
            }

            Rectangle {
                id: logoRow
                objectName: "logoRow"
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width
                height: TovraStyle.zoom(60)
                color: TovraStyle.veryDarkGray

                Image {
                    id: logo
                    objectName: "logo"
                    source: branding.legacyLogo
                    fillMode: Image.PreserveAspectFit
                    height: parent.height - 20
                    anchors.left: parent.left
                    anchors.leftMargin: TovraStyle.zoom(15)
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: TovraStyle.zoom(10)
                    sourceSize.width: width * Screen.devicePixelRatio
                    sourceSize.height: height * Screen.devicePixelRatio
                }

                Text {
                    id: recvStatusLabel
                    objectName: "recvStatusLabel"
                    text: "recv status"
                    anchors.right: parent.right
                    anchors.rightMargin: TovraStyle.zoom(20)
                    anchors.top: parent.top
                    anchors.topMargin: TovraStyle.zoom(5)
                    textFormat: Text.StyledText
                    color: branding.snRecvStatusTextColor
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(10)
                    visible: !tovraSettings.isProduct

                    Rectangle {
                        id: recvStatus
                        objectName: "recvStatus"
                        anchors.right: parent.right
                        anchors.rightMargin: -15
                        anchors.verticalCenter: parent.verticalCenter
                        width: 10
                        height: width
                        radius: width / 2
                        color: tovraDashboardData.isServerConnected ? branding.snRecvStatusOnlineBgColor
                                                                     : branding.snRecvStatusOfflineBgColor
                    }
                }

                Text {
                    id: complianceWarning
                    objectName: "complianceWarning"
                    text: "Contents in this network are recorded."
                    anchors.right: parent.right
                    anchors.rightMargin: TovraStyle.zoom(5)
                    anchors.bottom: swVersionText.top
                    anchors.bottomMargin: 5
                    textFormat: Text.StyledText
                    color: "red"
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(10)
                    visible: tovraSettings.isEnterprise && environmentMgr.isComplianceConfigValid
                }

                Text {
                    id: swVersionText
                    objectName: "swVersionText"
                    text: tovraDashboardData.version
                    anchors.right: parent.right
                    anchors.rightMargin: TovraStyle.zoom(5)
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: TovraStyle.zoom(2)
                    textFormat: Text.StyledText
                    color: branding.snBuildLabelTextColor
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(10)
                }
            }
        }

        Rectangle {
            id: leftSideOverlay
            objectName: "leftSideOverlay"
            anchors.left: parent.left
            y: 0
            width: convoList.width
            height: tovraWindow.height
            color: "#333"
            opacity: 0.5
            visible: false
            onVisibleChanged: {
            }

            MouseArea {
                id: leftSideMouseEventCatcher
                anchors.fill: parent
                enabled: leftSideOverlay.visible
                hoverEnabled: true
                onWheel: wheel.accepted = true
            }
        }

        // While the own verification video records, nothing in the view takes input.
        MouseArea {
            id: recordingMouseArea
            objectName: "recordingMouseArea"
            anchors.fill: parent
            enabled: viewEditVideoIdRequest.visible && viewEditVideoIdRequest.isRecording2()
            hoverEnabled: enabled
            propagateComposedEvents: false
            onWheel: wheel.accepted = true
        }

        BannerNewDevice {
            id: bannerNewDevice2
            objectName: "bannerNewDevice2"
        }

        StandardMenu {
            id: userPopup
            objectName: "userPopup"

            // The notifications that rebuild the menu; other inputs wait for the next rebuild.
            property var __rebuildInputs: [environmentMgr.canChangePassword, environmentMgr.requireTransitiveTrust,
                                           environmentMgr.canAddContact, environmentMgr.verificationMode,
                                           tovraSettings.isSettingsDrawerEnabled, tovraSettings.isDirectorySearchEnabled,
                                           tovraSettings.isPasswordConfigured]

            // The arrow toggles the menu: a press on it must not close the menu first.
            controller: userProfile.menuArrow

            on__RebuildInputsChanged: loadMenuItems()
            Component.onCompleted: loadMenuItems()

            // Opens just below the arrow rather than over it, so that the arrow stays in reach to
            // close the menu again.
            onVisibleChanged: {
                var arrow = userProfile.menuArrow;
                var p = arrow.mapToItem(userPopup.parent, 0, arrow.height);
                userPopup.x = p.x - 5;
                userPopup.y = p.y + 5;
            }

            onMenuItemClicked: handleUserMenuCommand(sig)

            Dialog {
                id: pipitAddressDialog
                objectName: "pipitAddressDialog"
                title: qsTr("Pipit Address")
                standardButtons: Dialog.Ok | Dialog.Cancel
                // No relay client reads an override address: the entry stays without effect.
                contentItem: Rectangle {
                    color: "white"
                    implicitWidth: 400
                    implicitHeight: 25

                    TextEdit {
                        id: pipitAddress
                        anchors.fill: parent
                    }
                }
            }

            function loadMenuItems() {
                var S = tovraSettings;
                var E = environmentMgr;
                var labels = [];
                var sigs = [];
                function add(label, sig) {
                    labels.push(label);
                    sigs.push(sig);
                }
                add(qsTr("Contacts"), "show contacts");
                if (!S.isEnterprise && S.isMac && E.canAddContact)
                    add(qsTr("Contact Finder"), "show invites");
                if (!S.isSettingsDrawerEnabled && !S.isEnterprise)
                    add(qsTr("ID Connections"), "show connections");
                if (E.requireTransitiveTrust && E.verificationMode !== EnvironmentMgr.VerificationNone)
                    add(qsTr("Identity Verification Video"), "show video");
                if (!S.isSettingsDrawerEnabled) {
                    add(qsTr("Device Management"), "show devices");
                    add(qsTr("Reset Device"), "do reset");
                }
                if (!S.isSettingsDrawerEnabled && E.canLeaveNetwork && !S.ssoEnabled && !S.isMessenger
                        && !S.isEnterprise)
                    add(qsTr("Leave Network"), "do leavenetwork");
                if (!S.isSettingsDrawerEnabled && S.isMessenger)
                    add(qsTr("Terminate Account"), "do terminateaccount");
                if (E.canChangePassword && S.enableChangePW && !S.ssoEnabled)
                    add(qsTr("Change Password"), "show changepw");
                if (!S.isSettingsDrawerEnabled && !S.ssoEnabled)
                    add(qsTr("Login Settings"), "login settings");
                if (!S.isSettingsDrawerEnabled)
                    add(qsTr("Message Settings"), "message settings");
                add(qsTr("Blocked Users"), "blocked");
                if (S.isSettingsDrawerEnabled) {
                    add(qsTr("Settings"), "settings");
                    add("", "");
                }
                if (!E.isOnPrem && !S.isEnterprise) {
                    add(qsTr("Support"), "support");
                    add(qsTr("Privacy Policy"), "privacy policy");
                }
                if (S.isMessenger)
                    add(qsTr("Tovra Zendra"), "tovrazendra");
                if (S.isAlpha)
                    add(qsTr("Set Pipit Address"), "pipitAddr");
                if (S.isAutoUpdate)
                    add(qsTr("Check for updates"), "checkupdates");
                if (S.isSettingsDrawerEnabled)
                    add("", "");
                if (!S.isSettingsDrawerEnabled && !S.isProduct)
                    add(qsTr("Enable / Disable Alpha Features"), "alphafeatures");
                if (!S.ssoEnabled)
                    add(qsTr("Log Out"), "do logout");
                add(qsTr("Quit"), "do quit");
                userPopup.labels = labels;
                userPopup.sigs = sigs;
                userPopup.init();
            }

            // False, after the standard notice, when the server is out of reach.
            function serverReachable() {
                if (tovraDashboardData.isServerConnected)
                    return true;
                tovraWindow.showServerConnectionError();
                return false;
            }

            function handleUserMenuCommand(sig) {
                switch (sig) {
                case "show contacts":
                    if (serverReachable())
                        contactList.openDrawer();
                    break;
                case "show invites":
                    if (serverReachable()) {
                        invitesListView.reset();
                        invitesListView.openDrawer();
                    }
                    break;
                case "show connections":
                    if (serverReachable())
                        idConnections.openDrawer();
                    break;
                case "show video":
                    if (serverReachable())
                        showRecordPopup();
                    break;
                case "show devices":
                    if (serverReachable())
                        deviceManagerView.openDrawer();
                    break;
                case "do reset":
                    tovraWindow.showMessageBox(
                                qsTr("Resetting %1 removes all conversations and preferences on your device.")
                                .arg(branding.productName),
                                qsTr("Reset Device"), [qsTr("Reset your device"), qsTr("No way")],
                                function (index) {
                                    if (index === 0)
                                        sigResetDevice();
                                });
                    break;
                case "do leavenetwork":
                    if (serverReachable())
                        leaveNetworkView.openDrawer();
                    break;
                case "do terminateaccount":
                    if (serverReachable())
                        terminateAccountView.openDrawer();
                    break;
                case "show changepw":
                    if (serverReachable())
                        changePasswordView.openDrawer();
                    break;
                case "login settings":
                    if (serverReachable())
                        loginSettingsView.openDrawer();
                    break;
                case "message settings":
                    if (serverReachable())
                        messageSettingsView.openDrawer();
                    break;
                case "blocked":
                    if (serverReachable())
                        blockedUsers.openDrawer();
                    break;
                case "settings":
                    settingsView.openDrawer();
                    break;
                case "support":
                    hyperlinkClicked(branding.supportURL);
                    break;
                case "privacy policy":
                    hyperlinkClicked(branding.privacyPolicyURL);
                    break;
                case "tovrazendra":
                    hyperlinkClicked(branding.tovraProducts);
                    break;
                case "pipitAddr":
                    if (serverReachable())
                        pipitAddressDialog.open();
                    break;
                case "checkupdates":
                    if (serverReachable())
                        sigCheckForUpdates();
                    break;
                case "alphafeatures":
                    if (serverReachable())
                        alphaFeatureSettingsView.openDrawer();
                    break;
                case "do logout":
                    tovraDashboardData.loginCompleted = false;
                    showLogoutMessageBox("Logging Out", "Please Wait");
                    messages.resetMessageEntry();
                    optionsMenuItemClicked("do logout");
                    break;
                case "do quit":
                    optionsMenuItemClicked("do quit");
                    break;
                }
            }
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
        width: tovraWindow.width
        height: tovraWindow.height
        visible: false
    }

    ModalMessageBox {
        id: logoutMessageBox
        objectName: "logoutMessageBox"
        width: tovraWindow.width
        height: tovraWindow.height
        visible: false
    }

    NewModalMessageBox {
        id: newMessageBox
        objectName: "newMessageBox"
        width: tovraWindow.width
        height: tovraWindow.height
        visible: false
    }

    NewModalMessageBox {
        id: joinCallMessageBox
        objectName: "joinCallMessageBox"
        width: tovraWindow.width
        height: tovraWindow.height
        visible: false
        titleText: qsTr("JOIN CALL")
        messageText: qsTr("A call is currently in progress, would you like to join it?")
        buttons: [qsTr("Cancel"), qsTr("Start New Call"), qsTr("Yes")]
        primaryIndex: 2
    }

    ModalCustomTimeSelection {
        id: customTimeSelectionBox
        objectName: "customTimeSelectionBox"
        width: tovraWindow.width
        height: tovraWindow.height
        visible: false
    }

    ImageLightbox {
        id: lightBox
        objectName: "lightBox"
        width: tovraWindow.width
        height: tovraWindow.height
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
        onHeightChanged: messages.adjustAtMentionedPopupPosition()
        onMemberSelected: messages.handleSelectedAtMentioned(membername)
    }

    BrowseConvosPopup {
        id: browseRoomsPopup
        objectName: "browseRoomsPopup"
        isBrowseSecureRooms: true
        onHeightChanged: convoList.roomList.adjustPopupPosition()
        onConvoSelected: convoList.roomList.handleSelected(vgroupID)
    }

    BrowseConvosPopup {
        id: browseConvosPopup
        objectName: "browseConvosPopup"
        isBrowseSecureRooms: false
        onHeightChanged: convoList.convoList.adjustPopupPosition()
        onConvoSelected: convoList.convoList.handleSelected(vgroupID)
    }

    InvitePopup {
        id: invitePopup
        objectName: "invitePopup"
        width: tovraWindow.width
        height: tovraWindow.height
        visible: false
    }

    ContactSearchResultsHelp {
        id: contactSearchHelp
        objectName: "contactSearchHelp"
        width: tovraWindow.width
        height: tovraWindow.height
        visible: false
    }

    // ---- message search ------------------------------------------------------------------------
    Rectangle {
        id: searchPanel
        objectName: "searchPanel"

        property bool starSearchOn: false

        anchors.left: messageView.right
        y: 0
        width: leftSide.width
        height: tovraWindow.height
        color: TovraStyle.pureWhite

        TransientItem {
            id: searchPanelTransientItem
            objectName: "searchPanelTransientItem"

            property string prevOverlayColor: ""

            anchors.fill: parent
            visible: false
            controller: header.magnifyingGlassSpacer

            onVisibleChanged: {
                if (visible) {
                    prevOverlayColor = tovraWindow.rightSideOverlay.color;
                    tovraWindow.rightSideOverlay.color = TovraStyle.pureBlack;
                    tovraWindow.rightSideOverlay.visible = true;
                } else {
                    header.searchExpanded = false;
                    tovraWindow.rightSideOverlay.color = prevOverlayColor;
                    tovraWindow.rightSideOverlay.visible = false;
                }
            }
        }

        Rectangle {
            id: verticalDivider
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: TovraStyle.zoom(1)
            color: TovraStyle.searchResultSepColor
        }

        Column {
            id: searchPanelColumn
            anchors.fill: parent
            anchors.leftMargin: verticalDivider.width
            topPadding: header.anchors.topMargin
            spacing: 0

            Rectangle {
                id: searchPanelHeader
                height: header.height
                width: searchPanelColumn.width
                color: TovraStyle.pureWhite

                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: TovraStyle.zoom(10)
                    anchors.bottomMargin: TovraStyle.zoom(10)
                    anchors.leftMargin: TovraStyle.zoom(13)
                    anchors.rightMargin: TovraStyle.zoom(13)
                    radius: 4
                    border.width: 1
                    border.color: TovraStyle.lighterGray

                    Image {
                        id: searchCloseButton
                        objectName: "searchCloseButton"
                        anchors.left: parent.left
                        anchors.leftMargin: TovraStyle.zoom(10)
                        anchors.verticalCenter: parent.verticalCenter
                        source: "qrc:/images/icon_search_grey_small.svg"
                        sourceSize.width: 18
                        sourceSize.height: 18
                        smooth: true

                        MouseArea {
                            anchors.fill: parent
                            onClicked: header.searchExpanded = false
                        }
                    }

                    TextField {
                        id: searchInput
                        objectName: "searchInput"
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: searchCloseButton.right
                        anchors.leftMargin: TovraStyle.zoom(8)
                        anchors.right: searchResetButton.left
                        anchors.rightMargin: TovraStyle.zoom(8)
                        horizontalAlignment: TextInput.AlignLeft
                        font.pointSize: TovraStyle.fontSize(15)
                        font.family: fonts.osReg.name
                        color: TovraStyle.darkText
                        placeholderText: qsTr("Search")
                        background: Item {}

                        onTextChanged: {
                            if (header.searchExpanded)
                                searchPanel.startChosenSearch();
                        }
                        onAccepted: {
                            searchPanel.startChosenSearch();
                            searchResultsTable.forceActiveFocus();
                        }
                        Keys.onPressed: {
                            if (event.key === Qt.Key_Escape && header.searchExpanded) {
                                event.accepted = true;
                                header.searchExpanded = false;
                            }
                        }

                        AnimatedImage {
                            id: busy
                            objectName: "busy"
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.right: parent.right
                            anchors.rightMargin: TovraStyle.zoom(2)
                            width: TovraStyle.zoom(20)
                            height: TovraStyle.zoom(20)
                            source: "qrc:/images/accountspinner.gif"
                            visible: searchModel.searching
                            playing: visible
                        }
                    }

                    Image {
                        id: searchResetButton
                        objectName: "searchResetButton"
                        anchors.right: parent.right
                        anchors.rightMargin: TovraStyle.zoom(10)
                        anchors.verticalCenter: parent.verticalCenter
                        source: searchInput.text !== "" ? "qrc:/images/icon_close.svg"
                                                        : (searchPanel.starSearchOn ? "qrc:/images/ic_star_mini_on.png"
                                                                                    : "qrc:/images/ic_star_mini_off.png")

                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                if (searchInput.text !== "") {
                                    searchPanel.starSearchOn = false;
                                    searchInput.text = "";
                                    return;
                                }
                                searchPanel.starSearchOn = !searchPanel.starSearchOn;
                                if (searchPanel.starSearchOn)
                                    runStarSearch();
                                else
                                    runSearch(searchInput.text, true);
                            }
                        }
                    }
                }
            }

            DividerHeader {
                id: spDividerHeader
                objectName: "spDividerHeader"
                bottomColor: searchResultsTable.color
            }

            SearchResults {
                id: searchResultsTable
                objectName: "searchResultsTable"
                width: searchPanelColumn.width
                height: searchPanelColumn.height - searchPanelHeader.height - searchPanelColumn.spacing
                onSearchResultSelected: messages.msgsList.goto_msgId(msgID)
            }
        }

        // Star mode with text: starred messages with the text; star mode alone: every starred
        // message; otherwise a plain text search (an empty text empties the hits).
        function startChosenSearch() {
            var t = searchInput.text;
            if (starSearchOn && t.length > 0)
                runStarAndTextSearch(t);
            else if (starSearchOn)
                runStarSearch();
            else
                runSearch(t, true);
        }
    }

    // ---- screen switching ----------------------------------------------------------------------
    function showInitialScreen() {
        var lastUser = tovraSettings.getLastLoggedInUser();
        var known = typeof lastUser === "string" && lastUser !== "";
        if (tovraSettings.nextGenUI) {
            if (known)
                showLoginScreen(TovraLoginMode.LOGIN_NATIVE);
            else
                showSplashScreen();
        } else if (tovraSettings.isEnterprise && !known) {
            showBootStrapScreen("");
        } else {
            showLoginScreen(TovraLoginMode.LOGIN_NATIVE);
        }
    }

    function resetAndShowInitialScreen() {
        resetEverything();
        showInitialScreen();
    }

    function resetEverything() {
        registrationScreen.reset();
        registrationNativeScreen.reset();
        loginScreen.reset();
        loginScreenNG.reset();
        contactFinderScreen.reset();
        bootStrapScreen.reset();
        bootStrapScreenNG.reset();
        userSelfProvisioningHelper.clear();
        messages.resetMessageEntry();
    }

    function showRegistrationScreen(forgotPasswordMode) {
        if (tovraSettings.isMessenger) {
            var consumer = tovraSettings.nextGenUI ? messengerRegistrationScreenNG : messengerRegistrationScreen;
            consumer.reset();
            __currentScreen = consumer;
            return;
        }
        var company = tovraSettings.nextGenUI ? registrationNativeScreen : registrationScreen;
        company.reset();
        if (forgotPasswordMode)
            company.initForgotPasswordMode();
        else
            company.initRegistrationMode();
        __currentScreen = company;
    }

    // A company pager changing page stays as it is; the consumer screens start afresh.
    function switchToRegistrationScreen() {
        if (tovraSettings.isMessenger) {
            var consumer = tovraSettings.nextGenUI ? messengerRegistrationScreenNG : messengerRegistrationScreen;
            consumer.reset();
            __currentScreen = consumer;
            return;
        }
        __currentScreen = tovraSettings.nextGenUI ? registrationNativeScreen : registrationScreen;
    }

    function showRegistrationSSOScreen() {
        loginScreenSSO.show();
        __currentScreen = loginScreenSSO;
    }

    function showMigrationSSOScreen(password) {
        migrationScreenSSO.show(password);
        __currentScreen = migrationScreenSSO;
    }

    function showSplashScreen() {
        splashScreen.reset();
        __currentScreen = splashScreen;
    }

    function showLoginScreen(reason) {
        if (tovraSettings.nextGenUI) {
            loginScreenNG.loginMode = reason;
            loginScreenNG.reset();
            __currentScreen = loginScreenNG;
        } else {
            loginScreen.reset();
            __currentScreen = loginScreen;
        }
    }

    // Keeps what the user typed: only the one-time-code field comes or goes.
    function showLoginScreenWithOTP(showOTP) {
        var screen = tovraSettings.nextGenUI ? loginScreenNG : loginScreen;
        tovraDashboardData.loginAnimation = false;
        screen.activateOTPInput(showOTP);
        __currentScreen = screen;
    }

    function showContactFinderScreen() {
        contactFinderScreen.reset();
        __currentScreen = contactFinderScreen;
    }

    function showResetAccountScreen(devAuthKey) {
        resetAccountScreen.devAuthKey = devAuthKey;
        resetAccountScreen.reset();
        __currentScreen = resetAccountScreen;
    }

    function showBootStrapScreen(configFile) {
        if (tovraSettings.nextGenUI) {
            console.log("CONFIG FILE: " + configFile);
            bootStrapScreenNG.configFileName = configFile;
            __currentScreen = bootStrapScreenNG;
        } else {
            __currentScreen = bootStrapScreen;
        }
    }

    function showMainScreen() {
        __currentScreen = messageView;
    }

    // ---- session, devices, verification --------------------------------------------------------
    function startSession() {
        showMainScreen(true);
    }

    function stopSession(reason, password) {
        console.log("STOP SESSION: Last User = [" + tovraSettings.getLastLoggedInUser() + "]");
        resetEverything();
        if (!tovraSettings.nextGenUI) {
            showLoginScreen(reason);
            return;
        }
        if (reason === TovraLoginMode.LOGIN_RESET)
            showSplashScreen();
        else if (reason === TovraLoginMode.LOGIN_SSO_MIGRATION)
            showMigrationSSOScreen(password);
        else
            showLoginScreen(reason);
    }

    function registrationComplete() {
        showLoginScreen(TovraLoginMode.LOGIN_NATIVE);
    }

    function sayNewDevice() {
        console.log("function sayNewDevice() called!!");
        bannerNewDevice2.show();
    }

    function showNetworkTile(id, name, admin, onNetworkZero) {
        networkTile.networkId = id;
        networkTile.networkName = name;
        networkTile.networkAdmin = admin;
        networkTile.onNetworkZero = onNetworkZero;
        networkTile.show();
    }

    function saveRecoveryKey(qrCode, textCode, migrationFlag) {
        recoveryKeySave.show(qrCode, textCode, migrationFlag);
        __currentScreen = recoveryKeySave;
    }

    function addNewDevice(devAuthKey) {
        addThisDevice.devAuthKey = devAuthKey;
        addThisDevice.show();
        __currentScreen = addThisDevice;
    }

    function addNewDeviceQRDisplay(devAuthKey) {
        sigSSORequestDeviceInfo();
        addThisDeviceQRDisplay.devAuthKey = devAuthKey;
        addThisDeviceQRDisplay.show();
        __currentScreen = addThisDeviceQRDisplay;
    }

    function scanRecoveryKey(devAuthKey) {
        recoveryKeyScan.devAuthKey = devAuthKey;
        recoveryKeyScan.show();
        __currentScreen = recoveryKeyScan;
    }

    function showApprovalPopup() {
        closeAllPanels();
        receiveVideoIdRequest.visible = true;
    }

    function hideApprovalPopup() {
        receiveVideoIdRequest.visible = false;
    }

    function showRecordPopup(userName, verificationRequet) {
        if (userName !== undefined) {
            viewEditVideoIdRequest.userName = userName;
            viewEditVideoIdRequest.fromVerificationRequest = verificationRequet;
        } else {
            viewEditVideoIdRequest.userName = "";
            viewEditVideoIdRequest.fromVerificationRequest = false;
        }
        viewEditVideoIdRequest.openDrawer(function () {
            checkConvoVerificationState();
        }, function () {
            convoActivator.activateLandingPage();
        });
    }

    // convoState goes through -1 so that the prompt picks its page even for an unchanged state.
    function __openSendVideo(userName, state) {
        sendVideo.parent = messageView;
        sendVideo.userName = userName;
        sendVideo.convoState = -1;
        sendVideo.convoState = state;
        sendVideo.visible = true;
        sendVideo.showLearnMore = false;
    }

    function startSendVerificationVideoFor1to1(userName, state) {
        if (!securityVideoHelper.hasSelfVideo()
                && environmentMgr.verificationMode !== EnvironmentMgr.VerificationNone) {
            console.log("startSendVerificationVideoFor1to1 calling viewEditVideoIdRequest for username=" + userName);
            viewEditVideoIdRequest.openDrawer(function () {
                viewEditVideoIdRequest.userName = userName;
                __openSendVideo(userName, state);
            });
        } else if (sendVideo.visible === false) {
            console.log("startSendVerificationVideoFor1to1 signal handled: username=" + userName);
            __openSendVideo(userName, state);
        } else {
            console.log("sendVideo popout is already open");
        }
    }

    function hideSendVerificationVideoFor1to1() {
        sendVideo.visible = false;
    }

    function editConvoEditSucceeded() {
        editConvo.editSucceeded();
    }

    function editConvoEditFailed() {
        editConvo.editFailed();
    }

    function createConvoCreateSucceeded() {
        if (createConvo.visible)
            createConvo.createSucceeded();
        else if (contactList.visible)
            contactList.createSucceeded();
    }

    function createConvoCreateFailed() {
        if (createConvo.visible)
            createConvo.createFailed();
        else if (contactList.visible)
            contactList.createFailed();
    }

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
    function __buttonsOrOk(buttons) {
        return buttons && buttons.length ? buttons : [qsTr("OK")];
    }

    function showMessageBox(msg, title, buttons, callback) {
        // Taken as text before any test: a non-text message is shown as its text.
        var text = msg === undefined || msg === null ? "" : String(msg);
        var credentialTexts = [qsTr("Login Error - Incorrect Password"), qsTr("Invalid password"),
                               qsTr("Either the username or password you entered was invalid."),
                               qsTr("Validation Error")];
        var counting = text.indexOf(qsTr("attempts")) >= 0;
        if (counting || credentialTexts.indexOf(text) >= 0) {
            if (counting) {
                messageBox.resetStyle(false);
                messageBox.callback = callback;
                messageBox.buttons = __buttonsOrOk(buttons);
                messageBox.messageText = text;
                messageBox.titleText = title ? title : qsTr("Incorrect Password");
                messageBox.show();
            }
            if (tovraSettings.nextGenUI)
                loginScreenNG.showCredentialError();
            else
                loginScreen.showCredentialError();
            tovraDashboardData.loginAnimation = false;
            return;
        }
        if (text.indexOf(qsTr("Bootstrap Error")) >= 0) {
            if (tovraSettings.nextGenUI)
                bootStrapScreenNG.showCredentialError();
            else
                bootStrapScreen.showCredentialError();
            return;
        }
        // A device-reset box's red second button and centred text do not carry over.
        messageBox.resetStyle(false);
        messageBox.callback = callback;
        messageBox.buttons = __buttonsOrOk(buttons);
        messageBox.messageText = text;
        messageBox.titleText = title ? title : qsTr("Notice");
        messageBox.show();
    }

    function showNewMessageBox(msg, title, buttons, primaryIndex, callback, ttMaxWidth, mtMaxWidth) {
        newMessageBox.titleTextMaxWidth = ttMaxWidth ? ttMaxWidth : 0;
        newMessageBox.msgTextMaxWidth = mtMaxWidth ? mtMaxWidth : 0;
        newMessageBox.callback = callback;
        newMessageBox.buttons = __buttonsOrOk(buttons);
        newMessageBox.messageText = msg;
        newMessageBox.titleText = title ? title : qsTr("Notice");
        newMessageBox.primaryIndex = primaryIndex ? primaryIndex : 0;
        newMessageBox.show();
    }

    function showResetDeviceBox(msg, title, buttons, callback) {
        messageBox.callback = callback;
        messageBox.buttons = __buttonsOrOk(buttons);
        messageBox.messageText = msg;
        messageBox.titleText = title;
        messageBox.primaryIndex = 1;
        messageBox.primaryBgColor = "#D0021B";
        messageBox.alignCenter = true;
        messageBox.msgPad = 45;
        messageBox.show();
    }

    function showLogoutMessageBox(msg, title, buttons, callback) {
        logoutMessageBox.callback = callback;
        logoutMessageBox.buttons = buttons;
        logoutMessageBox.messageText = msg;
        logoutMessageBox.titleText = title;
        logoutMessageBox.show();
    }

    function showCustomTimeSelector(curTime, title, min, max, callback) {
        customTimeSelectionBox.startingValue = curTime;
        customTimeSelectionBox.callback = callback;
        customTimeSelectionBox.minValue = min;
        customTimeSelectionBox.maxValue = max;
        customTimeSelectionBox.titleText = title;
        customTimeSelectionBox.show();
    }

    function showServerConnectionError() {
        showMessageBox("Currently can not connect to server. Please try again at a later time.",
                       "Connection Issue");
    }

    // A box dismissed over the sign-in screen returns that screen to its fresh state.
    function messageBoxClosed() {
        var screen = tovraSettings.nextGenUI ? loginScreenNG : loginScreen;
        if (screen.visible === true) {
            screen.reset();
            tovraDashboardData.loginAnimation = false;
        }
    }

    // ---- panels, shortcuts, popups -------------------------------------------------------------
    // Closes the first open panel of the main view, in this fixed order; one per call.
    function closeAllPanels() {
        var drawers = [createConvo, createRoom, editRoom, editConvo, viewRoom];
        var i;
        for (i = 0; i < drawers.length; ++i) {
            if (drawers[i].visible) {
                drawers[i].closeDrawer();
                return true;
            }
        }
        if (receiveVideoIdRequest.visible) {
            receiveVideoIdRequest.beginClosePopout();
            convoActivator.activateLandingPage();
            return true;
        }
        if (sendVideo.visible) {
            sendVideo.gotoPreviousPage();
            return true;
        }
        var rest = [contactList, blockedUsers, invitesListView, inviteView, inviteUsernameView, idConnections,
                    viewEditVideoIdRequest, changePasswordView, leaveNetworkView, loginSettingsView,
                    messageSettingsView, settingsView, deviceManagerView, addOtherDeviceView, terminateAccountView];
        for (i = 0; i < rest.length; ++i) {
            if (rest[i].visible) {
                rest[i].closeDrawer();
                return true;
            }
        }
        return false;
    }

    function processShortcut(shortcut) {
        if (shortcut === "find")
            header.searchExpanded = true;
    }

    function openContactsFinder() {
        invitesListView.reset();
        invitesListView.openDrawer();
    }

    function showInvitePopup(title) {
        invitePopup.titleText = title;
        invitePopup.show();
    }

    function showContactSearchResultsHelp() {
        contactSearchHelp.show();
    }

    function updateFileProgressBar(inUuid, inStatus, inProgress, inFileName) {
        progress.updateFile(inUuid, inStatus, inProgress, inFileName);
    }

    function showFileShareDialog() {
        fileShareDialog.show();
    }

    // The pictures on screen follow the stored picture through their own bindings.
    function updateProfilePic() {
    }

    function qmlCloseVideoVerificationDialog() {
        console.log("******* hiding identity video dialog since self-video updated");
        viewEditVideoIdRequest.closeDrawer();
    }

    // ---- message search ------------------------------------------------------------------------
    function runSearch(keywords, useNew) {
        searchModel.searchKeywords(keywords, "Tovra_Message", "bodyText", useNew);
        TovraStyle.setSearchWords(keywords);
    }

    function runStarSearch() {
        searchModel.searchStar();
    }

    function runStarAndTextSearch(keywords) {
        searchModel.searchStarAndKeywords(keywords, "Tovra_Message", "bodyText");
        TovraStyle.setSearchWords(keywords);
    }
}
