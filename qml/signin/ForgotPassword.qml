import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// Classic forgotten-password page of the self-registration pager: warns what a reset destroys and
// asks to confirm. The pager answers goBack() and confirm().
Rectangle {
    id: root

    signal confirm()
    signal goBack()

    color: "transparent"
    width: view.width
    height: view.height

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.6
    }

    Image {
        id: tovraVantaLogo
        objectName: "tovraVantaLogo"
        source: branding.legacyLogo
        width: TovraStyle.zoom(450)
        height: TovraStyle.zoom(150)
        fillMode: Image.PreserveAspectFit
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(60)
    }

    Text {
        id: welcomeLbl
        objectName: "welcomeLbl"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: tovraVantaLogo.bottom
        anchors.topMargin: 20
        text: qsTr("Reset Password")
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(22)
        color: "white"
    }

    Text {
        id: welcom2Lbl
        objectName: "welcom2Lbl"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: welcomeLbl.bottom
        anchors.topMargin: 20
        width: TovraStyle.zoom(450)
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.AutoText
        font.family: fonts.osLt.name
        font.weight: Font.Light
        font.pointSize: TovraStyle.fontSize(16)
        color: "#cccccc"
        text: "<b><font color=\"#F39200\">" + qsTr("ALERT: ") + "</font>"
              + qsTr("Resetting your password means you will lose previously invited contacts, chat history and access to rooms you have created.")
              + "</b><br/><br/>" + qsTr("Are you sure you want to continue?")
    }

    BoldOutlineButton {
        id: quitButton
        objectName: "quitButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: welcom2Lbl.bottom
        anchors.topMargin: TovraStyle.zoom(40)
        btnLabelText: qsTr("No, try again")
        onClicked: root.goBack()
    }

    BoldOutlineButton {
        id: continueButton
        objectName: "continueButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: quitButton.bottom
        anchors.topMargin: TovraStyle.zoom(25)
        btnLabelText: qsTr("Yes, reset password")
        primary: false
        onClicked: {
            enabled = false;
            root.confirm();
        }
    }

    function reset() {
        continueButton.enabled = true;
    }

    function setFocus() {
    }
}
