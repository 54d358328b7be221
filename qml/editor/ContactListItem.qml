import QtQuick 2.9
import com.tovra.interfaces 1.0
import "../widgets"
import "../style.js" as TovraStyle

// One user of a user list: badge, display name over user name, and at the right end the marks of
// what the host lets the user do (crown, add or check mark, block mark). The row reports a click
// only when its host made it selectable or blockable, and a pick only of a user the network's
// verification policy accepts.
MouseArea {
    id: root

    required property var userName
    required property var hashKey
    required property var isServerContact
    required property var displayName
    required property var verificationStatus
    required property var isRoomMaster
    required property var isRoomParticipant
    required property var isBlocked

    readonly property string __userName: root.userName ? String(root.userName) : ""
    readonly property string __displayName: root.displayName ? String(root.displayName) : ""
    property string currentEmail: root.__userName
    property string currentHash: root.hashKey ? String(root.hashKey) : ""
    property bool selectable: false
    property bool blockable: false
    property alias itemHeight: root.height

    signal contactClicked(string userName, string hashKey, bool isServerContact)

    width: parent ? parent.width : 100
    height: 56
    hoverEnabled: true
    acceptedButtons: Qt.LeftButton

    onClicked: {
        if (root.selectable) {
            if (root.pickAccepted())
                root.contactClicked(root.__userName, root.currentHash, root.isServerContact === true);
        } else if (root.blockable) {
            root.contactClicked(root.__userName, root.currentHash, root.isServerContact === true);
        }
    }
    // Present so that the second click of a double click is no click: one pick, never two.
    onDoubleClicked: { }

    Row {
        id: contentRow
        objectName: "contentRow"
        x: 30
        width: root.width - 60
        height: root.height
        spacing: 12

        CircleBadge {
            id: badge
            objectName: "badge"
            width: 42
            height: 42
            anchors.verticalCenter: parent.verticalCenter
            userId: root.__userName
        }

        Column {
            id: textColumn
            objectName: "textColumn"
            width: contentRow.width - badge.width - rightButtonsHolder.width - 24
            anchors.verticalCenter: parent.verticalCenter

            Text {
                id: nameText
                objectName: "nameText"
                width: textColumn.width
                text: root.__displayName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "black"
                font.pointSize: TovraStyle.fontSize(12)
                font.family: fonts.osReg.name
            }

            Text {
                id: userNameText
                objectName: "userNameText"
                width: textColumn.width
                visible: root.__userName !== "" && root.__userName !== root.__displayName
                text: root.__userName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "#595959"
                font.pointSize: TovraStyle.fontSize(12)
                font.family: fonts.osReg.name
            }
        }

        Row {
            id: rightButtonsHolder
            objectName: "rightButtonsHolder"
            height: contentRow.height

            Image {
                id: crownIcon
                objectName: "crownIcon"
                width: 13
                height: 13
                anchors.verticalCenter: parent.verticalCenter
                visible: root.isRoomMaster === true && !root.selectable
                fillMode: Image.PreserveAspectFit
                sourceSize: Qt.size(26, 26)
                source: "qrc:/images/ic_crown_orange.svg"
            }

            Image {
                id: addUserButton
                objectName: "addUserButton"
                width: 13
                height: 13
                anchors.verticalCenter: parent.verticalCenter
                visible: root.selectable
                fillMode: Image.PreserveAspectFit
                sourceSize: Qt.size(26, 26)
                source: root.isRoomParticipant === true ? "qrc:///images/ic_checkmark.svg"
                                                        : "qrc:///images/ic_add_user.svg"
            }

            Image {
                id: blockIcon
                objectName: "blockIcon"
                width: 24
                height: 24
                anchors.verticalCenter: parent.verticalCenter
                visible: root.blockable
                fillMode: Image.PreserveAspectFit
                sourceSize: Qt.size(48, 48)
                source: root.isBlocked === true ? "qrc:///images/ic-block-user-orange.svg"
                                                : "qrc:///images/ic-block-user.svg"
            }
        }
    }

    Rectangle {
        objectName: "bottomRule"
        anchors.bottom: parent.bottom
        width: root.width
        height: 1
        color: "#E6E6E6"
    }

    // The network's verification policy on picks: a verified user always, anyone else only where
    // the network does not require both transitive trust and verification.
    function pickAccepted() {
        if (root.verificationStatus === "verified")
            return true;
        if (!environmentMgr.requireTransitiveTrust)
            return true;
        return environmentMgr.verificationMode !== EnvironmentMgr.VerificationRequired;
    }
}
