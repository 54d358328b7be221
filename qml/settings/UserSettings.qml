import QtQuick 2.9
import QtQuick.Window 2.2
import QtQuick.Controls 2.1 as QQC2
import QtGraphicalEffects 1.0
import com.tovra.interfaces 1.0
import "../widgets"
import "../style.js" as TovraStyle

// A contact's profile: its name (which the user may replace with a custom name), its avatar, and
// a footer to start a conversation, verify, favour or block it. Opened by the avatar badges.
Rectangle {
    id: root

    property string userId: ""
    property var __user: directoryModel.findItem(userId)
    property bool blockedUserSupported: environmentMgr.blockedUserSupported

    signal conversationStarted(string username)

    color: "transparent"

    QQC2.Popup {
        id: userPopup
        objectName: "profilePopup"
        modal: true
        focus: true
        closePolicy: QQC2.Popup.CloseOnEscape | QQC2.Popup.CloseOnPressOutside

        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0.0; to: 1.0 }
        }
        exit: Transition {
            NumberAnimation { property: "opacity"; from: 1.0; to: 0.0 }
        }

        onAboutToShow: {
            root.__user = directoryModel.findItem(root.userId);
            contactDisplayName.text = root.__user ? root.__user.displayName : "";
            contactBadge.focus = true;
        }

        // The contact's avatar, strongly blurred, is the backdrop.
        background: Rectangle {
            id: popupBackground
            implicitWidth: 500
            implicitHeight: 400
            radius: 5
            // The blur spreads past the picture's edges.
            clip: true

            Image {
                id: contactFill
                objectName: "contactFill"
                anchors.fill: parent
                source: root.__user ? root.__user.profilePic : ""
                sourceSize.width: popupBackground.width
                sourceSize.height: popupBackground.height
                smooth: true
                visible: false
            }

            // Only over a picture: without one the backdrop stays the plain background.
            FastBlur {
                objectName: "contactBlur"
                anchors.fill: contactFill
                source: contactFill
                radius: 110
                transparentBorder: true
                visible: contactFill.status === Image.Ready
            }
        }

        ProfileHeaderField {
            id: contactDisplayName
            objectName: "contactDisplayName"
            anchors.top: parent.top
            anchors.topMargin: 20
            // Room for the pencil and "RESET" beside it: a long name scrolls inside the field.
            width: Math.min(implicitWidth, parent.width - 100)
            font.family: fonts.osSemiBold.name
            font.pointSize: TovraStyle.fontSize(22)
            selectByMouse: true

            Keys.onReturnPressed: root.__storeCustomName()
            // Not taken here: the popup's own Escape closes it after the text is restored.
            Keys.onEscapePressed: {
                if (root.__user)
                    text = root.__user.displayName;
                event.accepted = false;
            }
            // Also when the popup closes with the focus in the field.
            onActiveFocusChanged: {
                if (!activeFocus && root.__user)
                    text = root.__user.displayName;
            }

            ProfileToolTip {
                id: customNameTip
                objectName: "customNameTip"
                text: qsTr("Create/Edit custom name")
                visible: contactDisplayName.hovered
            }
        }

        // Beside the name field, not in it: the field draws through a layer, which would cut them off.
        Image {
            id: editPencil
            objectName: "editPencil"
            anchors.left: contactDisplayName.right
            anchors.leftMargin: 0
            anchors.bottom: contactDisplayName.bottom
            anchors.bottomMargin: 8
            source: contactUserName.visible ? "qrc:/images/icon_editpencil_hover.png"
                                            : "qrc:/images/icon_editpencil_active.png"
        }

        Text {
            id: resetNameButton
            objectName: "resetNameButton"
            anchors.left: editPencil.right
            anchors.leftMargin: 4
            anchors.bottom: contactDisplayName.bottom
            anchors.bottomMargin: 8
            text: "RESET"
            color: TovraStyle.offlineRed
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(10)
            font.bold: true
            visible: contactUserName.visible

            MouseArea {
                objectName: "resetArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onPressed: {
                    if (!root.__user)
                        return;
                    root.__user.setCustomName("");
                    contactDisplayName.text = root.__user.displayName;
                }
            }
        }

        ProfileHeaderField {
            id: contactUserName
            objectName: "contactUserName"
            anchors.top: contactDisplayName.bottom
            anchors.topMargin: 5
            width: Math.min(implicitWidth, parent.width)
            readOnly: true
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(14)
            visible: !!root.__user && root.__user.customName !== ""
            text: {
                var user = root.__user;
                if (!user)
                    return "";
                return "(" + (user.fullName !== "" && !hovered ? user.fullName : user.userName) + ")";
            }
        }

        CircleBadge {
            id: contactBadge
            objectName: "contactBadge"
            width: 175
            userId: root.userId
            anchors.top: contactUserName.visible ? contactUserName.bottom : contactDisplayName.bottom
            anchors.topMargin: 5
            anchors.horizontalCenter: parent.horizontalCenter
            focus: true
        }

        // Beneath the footer's top rows: squares the footer's upper corners.
        Rectangle {
            id: divider
            objectName: "divider"
            anchors.top: parent.bottom
            anchors.topMargin: -50
            anchors.horizontalCenter: parent.horizontalCenter
            width: 500
            height: 10
            color: TovraStyle.pureWhite
        }

        Rectangle {
            id: contactSettingFooter
            objectName: "contactSettingFooter"
            anchors.top: parent.bottom
            anchors.topMargin: -50
            anchors.bottom: parent.bottom
            anchors.bottomMargin: -12
            anchors.horizontalCenter: parent.horizontalCenter
            width: 500
            radius: 5
            color: TovraStyle.pureWhite

            Row {
                id: settingsRow
                objectName: "settingsRow"
                anchors.centerIn: parent
                spacing: TovraStyle.zoom(120)

                Image {
                    id: startConversation
                    objectName: "startConversation"
                    property bool hoverState: false
                    width: TovraStyle.zoom(25)
                    height: TovraStyle.zoom(25)
                    anchors.verticalCenter: parent.verticalCenter
                    source: hoverState ? "qrc:/images/contacts_message_gold.png"
                                       : "qrc:/images/contacts_message_black.png"

                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        onEntered: startConversation.hoverState = true
                        onExited: startConversation.hoverState = false
                        onPressed: root.__startConversation()
                    }

                    ProfileToolTip {
                        objectName: "startConvoTip"
                        visible: startConversation.hoverState
                        text: qsTr("Start conversation")
                    }
                }

                Image {
                    id: keyVerification
                    objectName: "keyVerification"
                    property bool hoverState: false
                    readonly property bool verified: !!root.__user && root.__user.verificationStatus === "verified"
                    width: TovraStyle.zoom(25)
                    height: TovraStyle.zoom(25)
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !!environmentMgr && environmentMgr.verificationMode !== EnvironmentMgr.VerificationNone
                    source: {
                        if (!root.__user)
                            return "";
                        return verified || hoverState ? "qrc:/images/contacts_key_gold.png"
                                                      : "qrc:/images/contacts_key_black.png";
                    }

                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        onEntered: keyVerification.hoverState = true
                        onExited: keyVerification.hoverState = false
                        onPressed: root.__verify()
                    }

                    ProfileToolTip {
                        objectName: "keyVerifyTip"
                        visible: keyVerification.hoverState
                        text: keyVerification.verified ? qsTr("Contact verified") : qsTr("Verify contact")
                    }
                }

                ProfileMarkIcon {
                    id: favorite
                    objectName: "favorite"
                    hasUser: !!root.__user
                    marked: !!root.__user && root.__user.isFavorite
                    visible: root.blockedUserSupported
                    markedSource: "qrc:/images/contacts_favorite_gold.png"
                    unmarkedSource: "qrc:/images/contacts_favorite_black.png"
                    markedTip: qsTr("Unfavorite contact")
                    unmarkedTip: qsTr("Favorite contact")

                    onToggled: root.__editUser(function (user) { user.setIsFavorite(!user.isFavorite); })
                }

                ProfileMarkIcon {
                    id: blocked
                    objectName: "blocked"
                    hasUser: !!root.__user
                    marked: !!root.__user && root.__user.isBlocked
                    visible: root.blockedUserSupported
                    markedSource: "qrc:/images/contacts_block_gold.png"
                    unmarkedSource: "qrc:/images/contacts_block_black.png"
                    markedTip: qsTr("Unblock contact")
                    unmarkedTip: qsTr("Block contact")

                    onToggled: root.__editUser(function (user) { user.setIsBlocked(!user.isBlocked); })
                }
            }
        }
    }

    function open(username) {
        userId = username;
        userPopup.x = tovraWindow.width / 2 - 400;
        userPopup.y = tovraWindow.height / 2 - 300;
        userPopup.open();
    }

    // Every server-bound action first: without a connection the popup goes and the error shows.
    // A mark changes only for a shown contact, and only while connected.
    function __editUser(edit) {
        if (!root.__user || !root.__connected())
            return;
        edit(root.__user);
    }

    function __connected() {
        if (tovraDashboardData.isServerConnected)
            return true;
        userPopup.close();
        root.visible = false;
        tovraWindow.showServerConnectionError();
        return false;
    }

    // Only Return stores: an unchanged text stores nothing, an emptied one clears the custom name.
    function __storeCustomName() {
        if (!__connected())
            return;
        var user = root.__user;
        if (!user || contactDisplayName.text === user.displayName)
            return;
        user.setCustomName(contactDisplayName.text);
        if (contactDisplayName.text === "")
            contactDisplayName.text = user.displayName;
    }

    function __startConversation() {
        if (!root.__user || !__connected())
            return;
        tovraWindow.create1To1Accepted(root.userId, environmentMgr.maxMessageTTL, environmentMgr.maxMessageBOR);
        root.conversationStarted(root.userId);
        userPopup.close();
    }

    function __verify() {
        var user = root.__user;
        if (!user || user.verificationStatus === "verified" || !__connected())
            return;
        tovraWindow.startSendVerificationVideoFor1to1(root.userId, user.verificationStatus === "pending" ? 1 : 0);
        root.conversationStarted(root.userId);
        userPopup.close();
    }
}
