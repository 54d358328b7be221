import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// The password and its confirmation, as both password pages ask for them: check marks, the length
// hint, SHOW/HIDE toggles and focus colours. The item spans from the first field's top to the
// second field's bottom; the page lays it out and owns the submit.
Item {
    id: pair

    readonly property int minimumLength: 8
    property string firstPlaceholder: ""
    property string secondPlaceholder: ""
    property string textColor: TovraStyle.pureWhite
    property string checkMarkSource: ""
    // Fixed distance from the first field's bottom to the second field's top.
    property int fieldGap: 25

    readonly property alias firstField: inputPasswordCreate
    readonly property alias secondField: inputPasswordCreate2
    readonly property string password: inputPasswordCreate.text
    readonly property string confirmation: inputPasswordCreate2.text
    // Long enough and confirmed; lengths count UTF-16 units and nothing is trimmed.
    readonly property bool matches: password.length >= minimumLength && password === confirmation

    signal returnPressed()

    width: inputPasswordCreate.width
    height: inputPasswordCreate2.y + inputPasswordCreate2.height

    StandardLineEdit {
        id: inputPasswordCreate
        objectName: "inputPasswordCreate"
        width: TovraStyle.zoom(380)
        anchors.top: parent.top
        placeHolderText: pair.firstPlaceholder
        color: "transparent"
        textColor: pair.textColor
        fontSize: TovraStyle.zoom(15)
        editEchoMode: TextInput.Password
        placeHolderTextColor: TovraStyle.lighterGray
        iconImgFileName: ""

        onTextFieldChanged: iconImgFileName = text.length > pair.minimumLength - 1 ? pair.checkMarkSource : ""
        onTextFieldFocusChanged: placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray : TovraStyle.lighterGray
        onReturnKeyPressed: pair.returnPressed()
    }

    PasswordShowToggle {
        id: show1
        objectName: "show1"
        anchors.top: inputPasswordCreate.top
        anchors.topMargin: 20
        anchors.left: inputPasswordCreate.right
        field: inputPasswordCreate
    }

    PasswordLengthHint {
        id: minCharLabel
        anchors.top: inputPasswordCreate.bottom
        anchors.topMargin: -10
        anchors.left: inputPasswordCreate.left
        anchors.leftMargin: 10
        field: inputPasswordCreate
        minimum: pair.minimumLength
    }

    StandardLineEdit {
        id: inputPasswordCreate2
        objectName: "inputPasswordCreate2"
        width: TovraStyle.zoom(380)
        anchors.top: inputPasswordCreate.bottom
        anchors.topMargin: pair.fieldGap
        placeHolderText: pair.secondPlaceholder
        color: "transparent"
        textColor: pair.textColor
        fontSize: TovraStyle.zoom(15)
        editEchoMode: TextInput.Password
        placeHolderTextColor: TovraStyle.lighterGray
        iconImgFileName: ""

        // Only an edit of the confirmation refreshes its mark, not one of the first field.
        onTextFieldChanged: {
            var first = inputPasswordCreate.text;
            iconImgFileName = text.length > pair.minimumLength - 1 && text.length >= first.length
                    && text === first ? pair.checkMarkSource : "";
        }
        onTextFieldFocusChanged: placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray : TovraStyle.lighterGray
        onReturnKeyPressed: pair.returnPressed()
    }

    PasswordShowToggle {
        id: show2
        objectName: "show2"
        anchors.top: inputPasswordCreate2.top
        anchors.topMargin: 20
        anchors.left: inputPasswordCreate2.right
        field: inputPasswordCreate2
    }

    function setFocus() {
        inputPasswordCreate.setFocus();
    }

    function clear() {
        inputPasswordCreate.text = "";
        inputPasswordCreate2.text = "";
    }
}
