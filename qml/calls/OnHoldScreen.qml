import QtQuick 2.9
import "../widgets"

// The cover the call window shows while the call is on hold: it hides the tiles and notices
// beneath it and swallows the pointer there, leaving the control bar and the invite drawer above.
Rectangle {
    id: onHoldScreen

    color: "#070707"

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel.accepted = true
    }

    Column {
        id: onHoldColumn
        objectName: "onHoldColumn"
        width: 310
        height: 141 + onHoldText1.height + 18 + onHoldText2.height
        anchors.centerIn: parent

        Rectangle {
            objectName: "onHoldCircle"
            width: 110
            height: 110
            radius: height / 2
            anchors.horizontalCenter: parent.horizontalCenter
            color: "transparent"
            border.width: 2
            border.color: "#cdcdcd"

            StandardIcon {
                objectName: "onHoldIcon"
                anchors.centerIn: parent
                name: "ic-hold-on-big"
                color: "#cdcdcd"
            }
        }

        Item {
            width: parent.width
            height: 31
        }

        Text {
            id: onHoldText1
            objectName: "onHoldText1"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
            text: qsTr("THIS CALL IS ON HOLD")
            color: "#e6e6e6"
            font.bold: true
            font.family: fonts.osReg.name
            font.pixelSize: 24
        }

        Item {
            width: parent.width
            height: 18
        }

        // Our own words: rich text for the emphasis.
        Text {
            id: onHoldText2
            objectName: "onHoldText2"
            width: parent.width
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.RichText
            text: qsTr("<p>For your protection, Tovra audio, video, screensharing and microphone are <b><i>disabled</i></b> while this call is on hold.")
            color: "#e6e6e6"
            font.family: fonts.osReg.name
            font.pixelSize: 14
        }
    }
}
