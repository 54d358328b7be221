import QtQuick 2.9
import "../style.js" as TovraStyle

// One member of the conversation being made or edited, as a pill: the name, in a room a crown
// (orange for a moderator) that toggles the role, and a close mark that removes the member when
// the host allows it. The pill asks; the host's member model decides and redraws it.
Rectangle {
    id: root

    required property var displayName
    required property var userName
    required property var hashKey
    required property var isRoomMaster

    readonly property string __userName: root.userName ? String(root.userName) : ""
    readonly property string __hash: root.hashKey ? String(root.hashKey) : ""
    property bool isSecureRoom: false
    property bool canCancel: false

    signal masterToggled(string username, string hash)
    signal memberCanceled(string username, string hash)

    height: 26
    width: row.width
    radius: 14
    color: "transparent"
    border.width: 1
    border.color: "#CDCDCD"

    Row {
        id: row
        objectName: "row"
        height: root.height
        width: 17 + text.width + (masterIcon.visible ? 19 + 5 : 0) + (cancelMember.visible ? 16 + 5 : 0)
        leftPadding: 9
        rightPadding: 4
        spacing: 5

        Text {
            id: text
            objectName: "text"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 170)
            text: root.displayName ? String(root.displayName) : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pointSize: TovraStyle.fontSize(12)
            font.family: fonts.osReg.name
            font.weight: Font.DemiBold
            color: "#6C6C6C"
        }

        Image {
            id: masterIcon
            objectName: "masterIcon"

            property bool hoverState: false

            visible: root.isSecureRoom
            width: TovraStyle.zoom(21)
            height: TovraStyle.zoom(16)
            y: text.y + text.height - TovraStyle.zoom(3) - height
            fillMode: Image.PreserveAspectFit
            smooth: true
            sourceSize: Qt.size(38, 28)
            source: (root.isRoomMaster === true || hoverState) ? "qrc:///images/ic_crown_orange.svg"
                                                               : "qrc:///images/ic_crown_grey.svg"

            MouseArea {
                objectName: "masterMouseArea"
                anchors.fill: parent
                hoverEnabled: true
                onEntered: masterIcon.hoverState = true
                onExited: masterIcon.hoverState = false
                onPressed: {
                    if (root.isSecureRoom) {
                        console.debug("member pill: moderator toggled for", root.__hash);
                        masterIcon.forceActiveFocus();
                        root.masterToggled(root.__userName, root.__hash);
                    }
                    // Shows the member's state right after the press, though the pointer stays.
                    masterIcon.hoverState = false;
                }
            }
        }

        Image {
            id: cancelMember
            objectName: "cancelMember"

            property bool hoverState: false

            visible: root.canCancel
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            fillMode: Image.PreserveAspectFit
            smooth: true
            sourceSize: Qt.size(32, 32)
            source: hoverState ? "qrc:/images/ic_close_pill_orange.svg" : "qrc:/images/ic_close_pill.svg"

            MouseArea {
                objectName: "cancelMouseArea"
                anchors.fill: parent
                hoverEnabled: true
                onEntered: cancelMember.hoverState = true
                onExited: cancelMember.hoverState = false
                onPressed: {
                    if (root.canCancel) {
                        console.debug("member pill: removal asked for", root.__hash);
                        cancelMember.forceActiveFocus();
                        root.memberCanceled(root.__userName, root.__hash);
                    }
                }
            }
        }
    }
}
