import QtQuick 2.15
import "../widgets"
import "../style.js" as TovraStyle

// One member in the mention popup: avatar, display name and, when it differs, the user name.
// Names are drawn as plain text: they are the users' own.
Rectangle {
    id: memberDelegate

    required property int index
    required property string userName
    required property string displayName
    required property string firstName
    required property string lastName

    signal memberSelected(string membername, int index)

    implicitWidth: TovraStyle.zoom(300)
    implicitHeight: TovraStyle.zoom(40)
    width: ListView.view ? ListView.view.width : implicitWidth
    height: implicitHeight
    radius: TovraStyle.zoom(4)
    color: ListView.isCurrentItem ? "darkgray" : "lightgray"
    border.width: 1
    border.color: "darkgray"

    CircleBadge {
        id: badge
        objectName: "badge"
        width: TovraStyle.zoom(30)
        height: width
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(5)
        anchors.verticalCenter: parent.verticalCenter
        userId: memberDelegate.userName
        badgeColor: "#FFFFFF"
    }

    Column {
        id: memberInfo
        spacing: 0
        anchors.left: badge.right
        anchors.leftMargin: 5
        anchors.verticalCenter: parent.verticalCenter

        Text {
            id: memberDisplayName
            objectName: "memberDisplayName"
            text: memberDelegate.displayName
            textFormat: Text.PlainText
            font.bold: true
            font.pointSize: TovraStyle.fontSize(14)
            font.family: TovraStyle.fontName()
        }

        Text {
            id: memberID
            objectName: "memberID"
            text: "(" + memberDelegate.userName + ")"
            textFormat: Text.PlainText
            visible: memberDelegate.displayName !== memberDelegate.userName
            font.bold: false
            font.pointSize: TovraStyle.fontSize(12)
            font.family: TovraStyle.fontName()
        }
    }

    MouseArea {
        objectName: "rowMouseArea"
        anchors.fill: parent
        hoverEnabled: true
        enabled: true
        cursorShape: Qt.PointingHandCursor
        onPressed: memberDelegate.memberSelected(memberDelegate.mentionName(), memberDelegate.index)
    }

    // "all" for everyone; else the first and last name run together, or the user name without them.
    function mentionName() {
        if (userName === "all" || (firstName === "" && lastName === ""))
            return userName;
        return firstName + lastName;
    }
}
