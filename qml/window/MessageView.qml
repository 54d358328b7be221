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
// feature roots through the aliases below; the window's own items are reached by their ids. The
// drawers, panels and the user menu are LazyItem holders of the same names: get() makes the item
// on its first use, item is null until then.
Rectangle {
    id: messageView

    // The parts the window's feature roots and its other files reach.
    property alias bannerNewDevice2: bannerNewDevice2
    property alias convoList: convoList
    property alias landing: landing
    property alias leftSide: leftSide
    property alias leftSideOverlay: leftSideOverlay
    property alias progress: progress
    property alias rightSideOverlay: rightSideOverlay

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

    // ---- drawers and panels, each made the first time it is opened (get()) and kept ------------
    // A made item joins the end of its host's children; the z values keep the stacking of the
    // declaration order below: drawers by their rank, the panels above the drawers and below the
    // left column, the recording shield, the banner and the user menu (z 1).
    Item {
        id: drawerContainer
        anchors.left: leftSide.right
        y: 0
        width: tovraWindow.width - leftSide.width
        height: messageView.height
    }

    readonly property LazyItem createConvo: LazyItem {
        host: drawerContainer
        component: Component { CreateConvo { objectName: "createConvo"; z: 0.01 } }
    }
    readonly property LazyItem createRoom: LazyItem {
        host: drawerContainer
        component: Component { CreateRoom { objectName: "createRoom"; z: 0.02 } }
    }
    readonly property LazyItem editRoom: LazyItem {
        host: drawerContainer
        component: Component { EditRoom { objectName: "editRoom"; z: 0.03 } }
    }
    readonly property LazyItem editConvo: LazyItem {
        host: drawerContainer
        component: Component { EditConvo { objectName: "editConvo"; z: 0.04 } }
    }
    readonly property LazyItem viewRoom: LazyItem {
        host: drawerContainer
        component: Component { ViewRoomParticipants { objectName: "viewRoom"; z: 0.05 } }
    }
    readonly property LazyItem contactList: LazyItem {
        host: drawerContainer
        component: Component { ContactsList { objectName: "contactList"; z: 0.06 } }
    }
    readonly property LazyItem blockedUsers: LazyItem {
        host: drawerContainer
        component: Component { BlockedUsers { objectName: "blockedUsers"; z: 0.07 } }
    }
    readonly property LazyItem settingsView: LazyItem {
        host: drawerContainer
        component: Component {
            Settings {
                objectName: "settingsView"
                z: 0.08
                onAddDevice: messageView.addOtherDeviceView.get().openDrawer()
            }
        }
    }
    readonly property LazyItem invitesListView: LazyItem {
        host: drawerContainer
        component: Component { InvitesList { objectName: "invitesListView"; z: 0.09 } }
    }
    readonly property LazyItem changePasswordView: LazyItem {
        host: drawerContainer
        component: Component { ChangePassword { objectName: "changePasswordView"; z: 0.10 } }
    }
    readonly property LazyItem alphaFeatureSettingsView: LazyItem {
        host: drawerContainer
        component: Component { AlphaFeaturesSettings { objectName: "alphaFeatureSettingsView"; z: 0.11 } }
    }
    readonly property LazyItem deviceManagerView: LazyItem {
        host: drawerContainer
        component: Component {
            DeviceManager {
                objectName: "deviceManagerView"
                z: 0.12
                onAddDevice: messageView.addOtherDeviceView.get().openDrawer()
            }
        }
    }
    readonly property LazyItem addOtherDeviceView: LazyItem {
        host: drawerContainer
        component: Component {
            AddOtherDevice {
                objectName: "addOtherDeviceView"
                z: 0.13
                onPushDeviceInfo: sigSSOPushDeviceInfo(qrCode)
            }
        }
    }

    readonly property LazyItem contactSettings: LazyItem {
        host: messageView
        component: Component {
            UserSettings {
                objectName: "contactSettings"
                anchors.left: leftSide.right
                anchors.leftMargin: 0
                y: 0
                z: 0.21
                visible: false
                onConversationStarted: {
                    var editors = [createRoom, editRoom, createConvo, editConvo, contactList];
                    for (var i = 0; i < editors.length; ++i) {
                        if (editors[i].item !== null)
                            editors[i].item.closeDrawer();
                    }
                }
            }
        }
    }

    readonly property LazyItem sendVideo: LazyItem {
        host: messageView
        component: Component {
            SendVideoVerification {
                id: sendVideoPrompt
                objectName: "sendVideo"
                anchors.left: leftSide.right
                y: 0
                z: 0.22
                visible: false
                onGotoPreviousPage: {
                    console.log("goto previous page for SendVideoVerification");
                    convoActivator.activateLandingPage();
                    sendVideoPrompt.visible = false;
                    sendVideoPrompt.showLearnMore = false;
                }
            }
        }
    }

    readonly property LazyItem receiveVideoIdRequest: LazyItem {
        host: messageView
        component: Component {
            ReceiveVideoVerification {
                objectName: "receiveVideoIdRequest"
                anchors.left: leftSide.right
                anchors.leftMargin: 0
                anchors.right: parent.right
                y: 0
                z: 0.23
                visible: false
                onGotoPreviousPage: {
                    convoActivator.activateLandingPage();
                    securityVideoHelper.closePopupWindow();
                }
            }
        }
    }

    readonly property LazyItem viewEditVideoIdRequest: LazyItem {
        host: messageView
        component: Component {
            ViewEditVideoVerification {
                id: ownVideoDrawer
                objectName: "viewEditVideoIdRequest"
                anchors.left: leftSide.right
                anchors.leftMargin: 0
                y: 0
                z: 0.24
                visible: false
                onGotoPreviousPage: ownVideoDrawer.resetPageVisibility()
            }
        }
    }

    readonly property LazyItem loginSettingsView: LazyItem {
        host: messageView
        component: Component {
            LoginSettings {
                objectName: "loginSettingsView"
                anchors.left: leftSide.right
                anchors.leftMargin: 0
                y: 0
                z: 0.25
                width: tovraWindow.width - leftSide.width - 50
                height: tovraWindow.height
                visible: false
            }
        }
    }

    readonly property LazyItem messageSettingsView: LazyItem {
        host: messageView
        component: Component {
            MessageSettings {
                objectName: "messageSettingsView"
                anchors.left: leftSide.right
                anchors.leftMargin: 0
                y: 0
                z: 0.26
                width: tovraWindow.width - leftSide.width - 50
                height: tovraWindow.height
                visible: false
            }
        }
    }

    readonly property LazyItem leaveNetworkView: LazyItem {
        host: messageView
        component: Component {
            LeaveNetwork {
                objectName: "leaveNetworkView"
                anchors.left: leftSide.right
                anchors.leftMargin: 0
                y: 0
                z: 0.27
                width: tovraWindow.width - leftSide.width - 50
                height: tovraWindow.height
                visible: false
            }
        }
    }

    readonly property LazyItem terminateAccountView: LazyItem {
        host: messageView
        component: Component {
            TerminateAccount {
                objectName: "terminateAccountView"
                anchors.left: leftSide.right
                anchors.leftMargin: 0
                y: 0
                z: 0.28
                width: tovraWindow.width - leftSide.width - 50
                height: tovraWindow.height
                visible: false
            }
        }
    }

    readonly property LazyItem inviteView: LazyItem {
        host: messageView
        component: Component {
            Invite {
                objectName: "inviteView"
                anchors.left: leftSide.right
                anchors.leftMargin: 0
                y: 0
                z: 0.29
                width: tovraWindow.width - leftSide.width - 50
                height: tovraWindow.height
                visible: false
            }
        }
    }

    readonly property LazyItem inviteUsernameView: LazyItem {
        host: messageView
        component: Component {
            InviteUsername {
                objectName: "inviteUsernameView"
                anchors.left: leftSide.right
                anchors.leftMargin: 0
                y: 0
                z: 0.30
                width: tovraWindow.width - leftSide.width - 50
                height: tovraWindow.height
                visible: false
            }
        }
    }

    readonly property LazyItem idConnections: LazyItem {
        host: messageView
        component: Component {
            IDConnections {
                objectName: "idConnections"
                anchors.left: leftSide.right
                anchors.leftMargin: 0
                y: 0
                z: 0.31
                width: tovraWindow.width - leftSide.width - 50
                height: tovraWindow.height
                visible: false
            }
        }
    }

    Rectangle {
        id: leftSide
        objectName: "leftSide"
        z: 1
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
        z: 1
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
        z: 1
        anchors.fill: parent
        enabled: viewEditVideoIdRequest.item !== null && viewEditVideoIdRequest.item.visible
                 && viewEditVideoIdRequest.item.isRecording2()
        hoverEnabled: enabled
        propagateComposedEvents: false
        onWheel: wheel.accepted = true
    }

    BannerNewDevice {
        id: bannerNewDevice2
        objectName: "bannerNewDevice2"
        z: 1
    }

    // The user menu: last, above the rest of the view.
    readonly property LazyItem userPopup: LazyItem {
        host: messageView
        component: Component {
            StandardMenu {
                id: menu
                z: 1
                objectName: "userPopup"

                // The notifications that rebuild the menu; other inputs wait for the next rebuild.
                property var __rebuildInputs: [environmentMgr.canChangePassword, environmentMgr.requireTransitiveTrust,
                                               environmentMgr.canAddContact, environmentMgr.verificationMode,
                                               environmentMgr.canLeaveNetwork,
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
                    var p = arrow.mapToItem(menu.parent, 0, arrow.height);
                    menu.x = p.x - 5;
                    menu.y = p.y + 5;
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
                    menu.labels = labels;
                    menu.sigs = sigs;
                    menu.init();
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
                            contactList.get().openDrawer();
                        break;
                    case "show invites":
                        if (serverReachable()) {
                            invitesListView.get().reset();
                            invitesListView.get().openDrawer();
                        }
                        break;
                    case "show connections":
                        if (serverReachable())
                            idConnections.get().openDrawer();
                        break;
                    case "show video":
                        if (serverReachable())
                            showRecordPopup();
                        break;
                    case "show devices":
                        if (serverReachable())
                            deviceManagerView.get().openDrawer();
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
                            leaveNetworkView.get().openDrawer();
                        break;
                    case "do terminateaccount":
                        if (serverReachable())
                            terminateAccountView.get().openDrawer();
                        break;
                    case "show changepw":
                        if (serverReachable())
                            changePasswordView.get().openDrawer();
                        break;
                    case "login settings":
                        if (serverReachable())
                            loginSettingsView.get().openDrawer();
                        break;
                    case "message settings":
                        if (serverReachable())
                            messageSettingsView.get().openDrawer();
                        break;
                    case "blocked":
                        if (serverReachable())
                            blockedUsers.get().openDrawer();
                        break;
                    case "settings":
                        settingsView.get().openDrawer();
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
                            alphaFeatureSettingsView.get().openDrawer();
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
    }
}
