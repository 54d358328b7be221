import QtQuick 2.15
import "../style.js" as TovraStyle
import "../widgets"

// Camera permission page of both registration pagers: says an identity video comes next and hands
// over to the helper, which shows the recorder and turns its camera on. It holds no state.
SelfRegistrationPage {
    Image {
        id: tovraVantaLogo4
        objectName: "tovraVantaLogo4"
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(90)
        anchors.horizontalCenter: parent.horizontalCenter
        source: "qrc:/images/icon_verify_lock_large_circle.png"
    }

    Text {
        id: permissionLbl1
        objectName: "permissionLbl1"
        anchors.top: tovraVantaLogo4.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("Identity Verification")
        color: "white"
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(22)
    }

    Text {
        id: permissionLbl2
        objectName: "permissionLbl2"
        anchors.top: permissionLbl1.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        width: 500
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        text: qsTr("Before you start using %1, you need to make a short Identity Verification video.")
              .arg(branding.productName)
        color: "white"
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(16)
    }

    Text {
        id: permissionLbl3
        objectName: "permissionLbl3"
        anchors.top: permissionLbl2.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        width: 500
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        text: qsTr("You will be asked to say a series of words\ninto your camera to help others confirm\nyour identity.")
        color: "white"
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(16)
    }

    BoldOutlineButton {
        id: permissionBtn
        objectName: "permissionBtn"
        anchors.top: permissionLbl3.bottom
        anchors.topMargin: TovraStyle.zoom(50)
        anchors.horizontalCenter: parent.horizontalCenter
        btnLabelText: qsTr("Press record to begin")
        enabled: true

        onClicked: userSelfProvisioningHelper.beginRecording()
    }

    Text {
        id: permissionLbl6
        objectName: "permissionLbl6"
        anchors.bottom: permissionLbl7.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: 500
        horizontalAlignment: Text.AlignHCenter
        text: qsTr("Cannot register from your desktop?")
        color: TovraStyle.lighterGray
        font.family: fonts.osExBold.name
        font.bold: true
        font.pointSize: TovraStyle.fontSize(15)
    }

    // The download address opens outside the program, as every link of the screens does.
    Text {
        id: permissionLbl7
        objectName: "permissionLbl7"
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 50
        anchors.horizontalCenter: parent.horizontalCenter
        textFormat: Text.AutoText
        text: qsTr("Register using the <a href=\"%1\">%2 mobile app.</a>")
              .arg(branding.downloadURL).arg(branding.productName)
        color: TovraStyle.lighterGray
        // The default link blue does not read on the dark page.
        linkColor: "#2D8BB0"
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(14)

        onLinkActivated: tovraWindow.hyperlinkClicked(link)

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
        }
    }

    function reset() {
    }
}
