import QtQuick 2.9
import "../style.js" as TovraStyle

// The CANCEL and confirm strip at the foot of the editor and the blocked-users drawer. The host
// names the confirming button and decides when it takes clicks.
Rectangle {
    id: root

    property alias continueText: continueLabel.text
    property bool continueEnabled: false

    signal continueClicked()
    signal cancelClicked()

    width: parent ? parent.width : 0
    height: 45
    color: "#F4F4F4"
    border.width: 1
    border.color: "#CDCDCD"

    Row {
        anchors.centerIn: parent
        spacing: 20

        Rectangle {
            id: cancelButton
            objectName: "cancelButton"
            width: 140
            height: 32
            color: "#F4F4F4"
            border.width: 1
            border.color: "#9A9A9A"
            radius: 4

            Text {
                objectName: "cancelLabel"
                anchors.centerIn: parent
                text: qsTr("CANCEL")
                color: "#888888"
                font.pixelSize: 14
                font.family: fonts.osSemiBold.name
                font.weight: Font.DemiBold
            }

            MouseArea {
                objectName: "cancelButtonMouseArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.cancelClicked()
            }
        }

        Rectangle {
            id: continueButton
            objectName: "continueButton"
            width: 140
            height: 32
            color: "#F39200"
            radius: 4
            opacity: root.continueEnabled ? 1.0 : 0.3

            Text {
                id: continueLabel
                objectName: "continueLabel"
                anchors.centerIn: parent
                color: TovraStyle.pureWhite
                font.pixelSize: 14
                font.family: fonts.osSemiBold.name
                font.weight: Font.DemiBold
            }

            MouseArea {
                id: continueButtonMouseArea
                objectName: "continueButtonMouseArea"
                anchors.fill: parent
                enabled: root.continueEnabled
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: root.continueClicked()
            }
        }
    }
}
