import QtQuick 2.9
import QtQuick.Controls 2.2
import "../style.js" as TovraStyle

// Single-line entry: light text on a dark band, placeholder, optional icon, underline that can
// turn red. Reports text, focus, Return and Escape as signals for the screens to validate/submit.
Rectangle {
    id: root

    property int fontSize: 18
    property string placeHolderText: ""
    property alias text: lineEdit.text
    property string placeHolderTextColor: TovraStyle.middleGray
    property string textColor: TovraStyle.pureWhite
    property string iconImgFileName: ""
    property int editEchoMode: TextInput.Normal
    property alias maximumLength: lineEdit.maximumLength
    property bool redLine: false
    property alias readOnly: lineEdit.readOnly

    signal returnKeyPressed()
    signal escapeKeyPressed()
    signal textFieldChanged(string text)
    signal textFieldFocusChanged(bool lineEditFocus)

    width: 500
    height: visible ? innerRect.height + 20 : 0
    color: TovraStyle.pureBlack

    onActiveFocusChanged: {
        if (root.focus)
            lineEdit.forceActiveFocus();
    }

    MouseArea {
        anchors.fill: parent
        onClicked: lineEdit.forceActiveFocus()
    }

    Rectangle {
        id: innerRect
        objectName: "innerRect"
        anchors.centerIn: parent
        width: root.width - 20
        height: lineEditColumn.height
        color: "transparent"

        Column {
            id: lineEditColumn
            spacing: 5

            Rectangle {
                id: lineEditRow
                width: innerRect.width
                height: lineEdit.height
                color: "transparent"

                TextField {
                    id: lineEdit
                    objectName: "lineEdit"
                    anchors.left: parent.left
                    anchors.leftMargin: 0
                    anchors.right: parent.right
                    anchors.rightMargin: -30
                    leftPadding: 0
                    rightPadding: 0
                    topPadding: 0
                    bottomPadding: 0
                    placeholderText: root.placeHolderText
                    echoMode: root.editEchoMode
                    color: text.length > 0 ? root.textColor : root.placeHolderTextColor
                    font.pointSize: TovraStyle.fontSize(root.fontSize)
                    font.family: fonts.osSemiBold.name
                    font.letterSpacing: echoMode === TextInput.Password && text !== ""
                                        ? TovraStyle.zoom(3) : 0
                    renderType: Text.NativeRendering
                    background: Rectangle {
                        width: 0
                        color: "transparent"
                        border.width: 0
                        border.color: "transparent"
                    }

                    onActiveFocusChanged: root.textFieldFocusChanged(focus)
                    onTextChanged: root.textFieldChanged(text)
                    Keys.onReturnPressed: {
                        event.accepted = true;
                        root.returnKeyPressed();
                    }
                    Keys.onEscapePressed: {
                        event.accepted = true;
                        root.escapeKeyPressed();
                    }
                }

                Image {
                    id: iconImg
                    objectName: "iconImg"
                    source: root.iconImgFileName
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            Rectangle {
                id: bottomline
                objectName: "bottomline"
                width: lineEditRow.width
                height: 1
                color: root.redLine ? "red" : TovraStyle.lighterGray
            }
        }
    }

    function setFocus() {
        lineEdit.forceActiveFocus();
    }

    function clearLineEdit() {
        text = "";
    }
}
