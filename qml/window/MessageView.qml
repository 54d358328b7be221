import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Window 2.2
import com.tovra.widgets 1.0
import com.tovra.interfaces 1.0
import "../widgets"
import "../devices"
import "../contacts"
import "../convolist"
import "../header"
import "../messagelist"
import "../editor"
import "../verification"
import "../account"
import "../settings"
import "../calls"
import "../style.js" as TovraStyle

// The signed-in main view: conversation list and user menu on the left, the conversation on the
// right, and the drawers and panels that open over it. Its parts are named for the window's
// feature roots through the aliases below; the window's own items are reached by their ids.
Rectangle {
    id: messageView

    // The parts the window's feature roots and its other files reach.
    property alias addOtherDeviceView: addOtherDeviceView
    property alias bannerNewDevice2: bannerNewDevice2
    property alias blockedUsers: blockedUsers
    property alias changePasswordView: changePasswordView
    property alias contactList: contactList
    property alias contactSettings: contactSettings
    property alias convoList: convoList
    property alias createConvo: createConvo
    property alias createRoom: createRoom
    property alias deviceManagerView: deviceManagerView
    property alias editConvo: editConvo
    property alias editRoom: editRoom
    property alias idConnections: idConnections
    property alias inviteUsernameView: inviteUsernameView
    property alias inviteView: inviteView
    property alias invitesListView: invitesListView
    property alias landing: landing
    property alias leaveNetworkView: leaveNetworkView
    property alias leftSide: leftSide
    property alias leftSideOverlay: leftSideOverlay
    property alias loginSettingsView: loginSettingsView
    property alias messageSettingsView: messageSettingsView
    property alias progress: progress
    property alias receiveVideoIdRequest: receiveVideoIdRequest
    property alias rightSideOverlay: rightSideOverlay
    property alias sendVideo: sendVideo
    property alias settingsView: settingsView
    property alias terminateAccountView: terminateAccountView
    property alias userPopup: userPopup
    property alias viewEditVideoIdRequest: viewEditVideoIdRequest
    property alias viewRoom: viewRoom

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
                searchPanel.searchInput.forceActiveFocus();
                searchPanel.searchPanelTransientItem.visible = true;
                return;
            }
            searchPanel.searchInput.text = "";
            searchPanel.starSearchOn = false;
            TovraStyle.setSearchWords("");
            runSearch("");
            tovraWindow.messageView.forceActiveFocus();
            messages.msgsList.clearSearchResult();
            searchPanel.searchPanelTransientItem.visible = false;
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
