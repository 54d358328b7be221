import QtQuick 2.9
import "../widgets"
import "../style.js" as TovraStyle

// Whether received messages show unlocked without a click; stored at once by the facade.
SlideInDrawerPanel {
    id: root
    title: qsTr("Message Settings")
    focusItem: optionAutoUnlockMsgs

    OptionButton {
        id: optionAutoUnlockMsgs
        objectName: "optionAutoUnlockMsgs"
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(20)
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(100)
        text: qsTr("Automatically unlock messages")
        lightTheme: false
        checked: tovraSettings.isAutoUnlockMessages
        onClicked: tovraSettings.setAutoUnlockMessages(checked)
    }

    // Shows the stored value again; the assignment ends the start-up binding on purpose.
    function reset() {
        optionAutoUnlockMsgs.checked = tovraSettings.isAutoUnlockMessages;
    }
}
