import QtQuick 2.15
import "../style.js" as TovraStyle

// The six-digit box of both phone verification pages. Digits are typed one by one and there is no
// cursor: Backspace and Delete both drop the last digit. It swallows every key that reaches it, so
// neither Tab nor a paste shortcut does anything here.
Rectangle {
    id: codeContainer
    objectName: "codeContainer"

    property string confCode: ""
    // Written to the log on a press of the box, when not empty.
    property string pressLogLine: ""

    // Return or Enter with all six digits typed.
    signal submitRequested()

    width: 175
    height: 35
    color: "transparent"

    Keys.onPressed: {
        if (confCode.length < 6 && event.key >= Qt.Key_0 && event.key <= Qt.Key_9)
            confCode += String.fromCharCode("0".charCodeAt(0) + event.key - Qt.Key_0);
        if ((event.key === Qt.Key_Backspace || event.key === Qt.Key_Delete) && confCode.length > 0)
            confCode = confCode.substring(0, confCode.length - 1);
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && confCode.length === 6)
            codeContainer.submitRequested();
        event.accepted = true;
    }

    MouseArea {
        objectName: "codeArea"
        anchors.fill: parent
        onPressed: {
            if (codeContainer.pressLogLine.length > 0)
                console.log(codeContainer.pressLogLine);
            codeContainer.forceActiveFocus();
            // A full code is typed again from the start.
            if (codeContainer.confCode.length >= 6)
                codeContainer.confCode = "";
        }
    }

    Row {
        spacing: 5

        Repeater {
            id: digits
            model: 6

            Rectangle {
                id: digitBox
                objectName: "digitBox" + index

                required property int index

                width: 25
                height: 34
                color: "#222222"

                Text {
                    id: digitText
                    objectName: "digitText"
                    anchors.centerIn: parent
                    text: digitBox.index < codeContainer.confCode.length
                          ? codeContainer.confCode.charAt(digitBox.index) : ""
                    color: "white"
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(22)
                }

                // The next box to fill is underlined thickly while the box has focus.
                Rectangle {
                    id: digitBar
                    objectName: "digitBar"
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: codeContainer.activeFocus
                            && codeContainer.confCode.length === digitBox.index ? 3 : 1
                }
            }
        }
    }

    function clear() {
        confCode = "";
    }
}
