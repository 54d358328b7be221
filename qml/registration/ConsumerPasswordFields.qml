import QtQuick 2.15
import "../style.js" as TovraStyle
import "CreateAccount.js" as CreateAccount
import "../widgets"

// The password and its confirmation on both consumer sign-up screens: check marks, the length hint,
// SHOW/HIDE toggles and focus colours. Unlike the company pages' PasswordPairFields, four characters
// are enough and an edit of either field refreshes the confirmation. The screen lays the item out
// and owns the submit; `returnPressed` is either field's Return.
Item {
    id: root

    property int fieldWidth: TovraStyle.zoom(380)
    // Distance from the first field's bottom to the second field's top.
    property int fieldGap: 0
    property string firstPlaceholder: ""
    property string secondPlaceholder: ""
    property string textColor: TovraStyle.headerBgColor
    property string placeholderColor: TovraStyle.lighterGray
    property string checkMark: ""
    // Whether the confirmation qualifies and matches the password; follows both fields, so that
    // an edit of the password after a match cannot send a password that was never confirmed.
    property bool validPass: false

    readonly property alias firstField: inputPasswordCreate
    readonly property alias secondField: inputPasswordCreate2
    // Where the second SHOW toggle ends, below the second field's bottom.
    readonly property real toggleBottom: show2.y + show2.height

    signal returnPressed()

    width: fieldWidth
    height: inputPasswordCreate2.y + inputPasswordCreate2.height

    StandardLineEdit {
        id: inputPasswordCreate
        objectName: "inputPasswordCreate"
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.fieldWidth
        placeHolderText: root.firstPlaceholder
        placeHolderTextColor: root.placeholderColor
        textColor: root.textColor
        color: "transparent"
        fontSize: TovraStyle.zoom(15)
        editEchoMode: TextInput.Password
        iconImgFileName: ""

        onTextFieldChanged: {
            iconImgFileName = text.length > 3 ? root.checkMark : "";
            root.__checkConfirmation();
        }
        onTextFieldFocusChanged: root.__focusColour(inputPasswordCreate, lineEditFocus)
        onReturnKeyPressed: root.returnPressed()
    }

    PasswordShowToggle {
        id: show1
        objectName: "show1"
        anchors.left: inputPasswordCreate.right
        anchors.top: inputPasswordCreate.top
        anchors.topMargin: 20
        field: inputPasswordCreate
    }

    // The hint as PasswordPairFields' places it; the rule it states differs (see the top).
    PasswordLengthHint {
        id: minCharLabel
        anchors.top: inputPasswordCreate.bottom
        anchors.topMargin: -10
        anchors.left: inputPasswordCreate.left
        anchors.leftMargin: 10
        field: inputPasswordCreate
        minimum: 4
    }

    StandardLineEdit {
        id: inputPasswordCreate2
        objectName: "inputPasswordCreate2"
        anchors.top: inputPasswordCreate.bottom
        anchors.topMargin: root.fieldGap
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.fieldWidth
        placeHolderText: root.secondPlaceholder
        placeHolderTextColor: root.placeholderColor
        textColor: root.textColor
        color: "transparent"
        fontSize: TovraStyle.zoom(15)
        editEchoMode: TextInput.Password
        iconImgFileName: ""

        onTextFieldChanged: root.__checkConfirmation()
        onTextFieldFocusChanged: root.__focusColour(inputPasswordCreate2, lineEditFocus)
        onReturnKeyPressed: root.returnPressed()
    }

    PasswordShowToggle {
        id: show2
        objectName: "show2"
        anchors.left: inputPasswordCreate2.right
        anchors.top: inputPasswordCreate2.top
        anchors.topMargin: 20
        field: inputPasswordCreate2
    }

    function clear() {
        inputPasswordCreate.text = "";
        inputPasswordCreate2.text = "";
    }

    function __checkConfirmation() {
        root.validPass = CreateAccount.confirms(inputPasswordCreate.text, inputPasswordCreate2.text);
        inputPasswordCreate2.iconImgFileName = root.validPass ? root.checkMark : "";
    }

    function __focusColour(field, lineEditFocus) {
        field.placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray : TovraStyle.lighterGray;
    }
}
