import QtQuick 2.9
import com.tovra.interfaces 1.0
import "../widgets"
import "../style.js" as TovraStyle

// One user of the recents strip: badge over first name, with an add or check mark under it when
// the host lets the user pick. Every click on the item, badge included, goes through the pick
// rule of the rows.
MouseArea {
    id: root

    required property var userName
    required property var hashKey
    required property var isServerContact
    required property var firstName
    required property var verificationStatus
    required property var isRoomParticipant

    readonly property string __userName: root.userName ? String(root.userName) : ""
    property alias badgeWidth: badge.width
    property alias labelWidth: nameText.width
    property real badgeMargin: (root.width - root.badgeWidth) / 2
    property real labelMargin: (root.width - root.labelWidth) / 2
    property string currentEmail: root.__userName
    property string currentHash: root.hashKey ? String(root.hashKey) : ""
    property bool selectable: false

    signal contactClicked(string userName, string hashKey, bool isServerContact)

    width: TovraStyle.horizontalContactListItemWidth
    height: 105
    acceptedButtons: Qt.LeftButton

    onClicked: {
        if (root.selectable && root.pickAccepted())
            root.contactClicked(root.__userName, root.currentHash, root.isServerContact === true);
    }

    Column {
        id: column
        objectName: "column"
        width: root.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        CircleBadge {
            id: badge
            objectName: "badge"
            width: TovraStyle.horizontalContactListItemBadgeWidth
            height: 42
            anchors.horizontalCenter: parent.horizontalCenter
            userId: root.__userName
            clickable: false
        }

        Text {
            id: nameText
            objectName: "nameText"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width - 4)
            text: root.firstName ? String(root.firstName) : (root.__userName !== "" ? root.__userName : " ")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "black"
            font.pixelSize: 12
            font.family: fonts.osReg.name
        }

        Rectangle {
            id: markArea
            objectName: "markArea"
            width: root.width
            height: Math.max(0, root.height - badge.height - nameText.height - 4)

            Image {
                id: addUserButton
                objectName: "addUserButton"
                anchors.centerIn: parent
                width: 13
                height: 13
                visible: root.selectable
                fillMode: Image.PreserveAspectFit
                sourceSize: Qt.size(26, 26)
                source: root.isRoomParticipant === true ? "qrc:///images/ic_checkmark.svg"
                                                        : "qrc:///images/ic_add_user.svg"
            }
        }
    }

    function pickAccepted() {
        if (root.verificationStatus === "verified")
            return true;
        if (!environmentMgr.requireTransitiveTrust)
            return true;
        return environmentMgr.verificationMode !== EnvironmentMgr.VerificationRequired;
    }
}
