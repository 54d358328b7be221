import QtQuick 2.15

// The back arrow at the top left of the classic registration pages: one step back in the helper's
// page stack.
Image {
    anchors.top: parent.top
    anchors.topMargin: 65
    anchors.left: parent.left
    anchors.leftMargin: 42
    source: "qrc:/images/icon_registration_back_arrow.png"

    MouseArea {
        objectName: "area"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: userSelfProvisioningHelper.goBackOneStep()
    }
}
