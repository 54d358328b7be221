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

    // A panel's place, given to it as it is made: right of the left column, the window's height,
    // and 50 px narrower than the space beside the column.
    function __panelPlace() {
        return {
            "anchors.left": leftSide.right,
            "anchors.leftMargin": 0,
            "y": 0,
            "width": Qt.binding(function () { return tovraWindow.width - leftSide.width - 50; }),
            "height": Qt.binding(function () { return tovraWindow.height; })
        };
    }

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
        initialProperties: messageView.__panelPlace()
        component: Component { LoginSettings { objectName: "loginSettingsView"; z: 0.25; visible: false } }
    }

    readonly property LazyItem messageSettingsView: LazyItem {
        host: messageView
        initialProperties: messageView.__panelPlace()
        component: Component { MessageSettings { objectName: "messageSettingsView"; z: 0.26; visible: false } }
    }

    readonly property LazyItem leaveNetworkView: LazyItem {
        host: messageView
        initialProperties: messageView.__panelPlace()
        component: Component { LeaveNetwork { objectName: "leaveNetworkView"; z: 0.27; visible: false } }
    }

    readonly property LazyItem terminateAccountView: LazyItem {
        host: messageView
        initialProperties: messageView.__panelPlace()
        component: Component { TerminateAccount { objectName: "terminateAccountView"; z: 0.28; visible: false } }
    }

    readonly property LazyItem inviteView: LazyItem {
        host: messageView
        initialProperties: messageView.__panelPlace()
        component: Component { Invite { objectName: "inviteView"; z: 0.29; visible: false } }
    }

    readonly property LazyItem inviteUsernameView: LazyItem {
        host: messageView
        initialProperties: messageView.__panelPlace()
        component: Component { InviteUsername { objectName: "inviteUsernameView"; z: 0.30; visible: false } }
    }

    readonly property LazyItem idConnections: LazyItem {
        host: messageView
        initialProperties: messageView.__panelPlace()
        component: Component { IDConnections { objectName: "idConnections"; z: 0.31; visible: false } }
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
            UserMenu {
                z: 1
                objectName: "userPopup"
            }
        }
    }
}
