import QtQuick 2.9
import "../style.js" as TovraStyle

// "What is a Key Verification Video?": the same page in the send, receive and own-video drawers.
// The drawer places it, shows it and takes it down on `back()`.
Rectangle {
    id: page

    // The back arrow's objectName: the own-video drawer's is "backButton", the others' "backButton2".
    property string backName: "backButton2"
    // The own-video drawer shows the texts under the heading only while it has no video.
    property bool textsVisible: true

    signal back()

    objectName: "learnMorePage"

    Image {
        id: backButton
        objectName: page.backName
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(26)
        anchors.left: parent.left
        anchors.leftMargin: 43
        source: "qrc:/images/icon_verify_back_arrow.png"

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: page.back()
        }
    }

    Text {
        id: learnMoreLabel1
        objectName: "learnMoreLabel1"
        anchors.top: parent.top
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        height: 28
        text: qsTr("What is a Key Verification Video?")
        font.pointSize: TovraStyle.fontSize(22)
        font.family: fonts.osLt.name
        font.bold: true
        color: TovraStyle.verifTextColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    Text {
        id: learnMoreLabel2
        objectName: "learnMoreLabel2"
        anchors.top: learnMoreLabel1.bottom
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.leftMargin: 20
        width: parent.width - TovraStyle.zoom(40)
        text: qsTr("It's a short video of you that is linked to your public key, enabling other users to securely identify you.")
        font.pointSize: TovraStyle.fontSize(16)
        font.family: fonts.osReg.name
        color: TovraStyle.verifTextColor
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        wrapMode: Text.WordWrap
        visible: page.textsVisible
    }

    Text {
        id: learnMoreLabel3
        objectName: "learnMoreLabel3"
        anchors.top: learnMoreLabel2.bottom
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.leftMargin: 20
        width: parent.width - TovraStyle.zoom(40)
        text: qsTr("Your Tovra app securely communicates with each contact by using that contact’s cryptographic key. Exchanging Key Verification Videos with a contact helps you verify the identity of the person using those keys.")
        font.pointSize: TovraStyle.fontSize(16)
        font.family: fonts.osReg.name
        color: TovraStyle.verifTextColor
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        wrapMode: Text.WordWrap
        visible: page.textsVisible
    }

    Text {
        id: learnMoreLabel4
        objectName: "learnMoreLabel4"
        anchors.top: learnMoreLabel3.bottom
        anchors.topMargin: 10
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - TovraStyle.zoom(40)
        text: qsTr("Why Now?")
        font.pointSize: TovraStyle.fontSize(20)
        font.family: fonts.osReg.name
        font.bold: true
        color: TovraStyle.verifTextColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignTop
        wrapMode: Text.WordWrap
        visible: page.textsVisible
    }

    Image {
        id: label5Image
        objectName: "label5Image"
        anchors.top: learnMoreLabel4.bottom
        anchors.topMargin: TovraStyle.zoom(10)
        anchors.left: parent.left
        anchors.leftMargin: 20
        source: "qrc:/images/icon_verify_check_mark.png"
        sourceSize.width: TovraStyle.verifCheckMarkSize
        sourceSize.height: TovraStyle.verifCheckMarkSize
    }

    Text {
        id: learnMoreLabel5
        objectName: "learnMoreLabel5"
        anchors.top: learnMoreLabel4.bottom
        anchors.topMargin: TovraStyle.zoom(10)
        anchors.left: label5Image.right
        anchors.leftMargin: 10
        width: parent.width - TovraStyle.zoom(50) - label5Image.width
        text: qsTr("You or someone you're communicating with keys have changed due to a password/account reset")
        font.pointSize: TovraStyle.fontSize(16)
        font.family: fonts.osReg.name
        color: TovraStyle.verifTextColor
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        wrapMode: Text.WordWrap
        visible: page.textsVisible
    }

    Image {
        id: label6Image
        objectName: "label6Image"
        anchors.top: learnMoreLabel5.bottom
        anchors.topMargin: TovraStyle.zoom(10)
        anchors.left: parent.left
        anchors.leftMargin: 20
        source: "qrc:/images/icon_verify_check_mark.png"
        sourceSize.width: TovraStyle.verifCheckMarkSize
        sourceSize.height: TovraStyle.verifCheckMarkSize
    }

    Text {
        id: learnMoreLabel6
        objectName: "learnMoreLabel6"
        anchors.top: learnMoreLabel5.bottom
        anchors.topMargin: 10
        anchors.left: label6Image.right
        anchors.leftMargin: 10
        width: parent.width - TovraStyle.zoom(50) - label6Image.width
        text: qsTr("You want to verify a user or another user wants to verify you")
        font.pointSize: TovraStyle.fontSize(16)
        font.family: fonts.osReg.name
        color: TovraStyle.verifTextColor
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        wrapMode: Text.WordWrap
        visible: page.textsVisible
    }
}
