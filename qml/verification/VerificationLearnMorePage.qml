import QtQuick 2.9
import "../style.js" as TovraStyle

// "What is a Key Verification Video?": the same page in the send, receive and own-video drawers.
// The drawer places it, shows it and takes it down on `back()`.
Rectangle {
    id: page

    // The own-video drawer shows the texts under the heading only while it has no video.
    property bool textsVisible: true

    signal back()

    objectName: "learnMorePage"

    VerificationBackArrow {
        id: backButton
        objectName: "learnMoreBack"
        anchors.topMargin: TovraStyle.zoom(26)
        onClicked: page.back()
    }

    VerificationHeading {
        id: learnMoreLabel1
        objectName: "learnMoreLabel1"
        anchors.topMargin: 20
        text: qsTr("What is a Key Verification Video?")
    }

    VerificationParagraph {
        id: learnMoreLabel2
        objectName: "learnMoreLabel2"
        anchors.top: learnMoreLabel1.bottom
        text: qsTr("It's a short video of you that is linked to your public key, enabling other users to securely identify you.")
        visible: page.textsVisible
    }

    VerificationParagraph {
        id: learnMoreLabel3
        objectName: "learnMoreLabel3"
        anchors.top: learnMoreLabel2.bottom
        text: qsTr("Your Tovra app securely communicates with each contact by using that contact’s cryptographic key. Exchanging Key Verification Videos with a contact helps you verify the identity of the person using those keys.")
        visible: page.textsVisible
    }

    VerificationSubheading {
        id: learnMoreLabel4
        objectName: "learnMoreLabel4"
        anchors.top: learnMoreLabel3.bottom
        text: qsTr("Why Now?")
        visible: page.textsVisible
    }

    VerificationCheckMark {
        id: label5Image
        objectName: "label5Image"
        anchors.top: learnMoreLabel4.bottom
    }

    VerificationText {
        id: learnMoreLabel5
        objectName: "learnMoreLabel5"
        anchors.top: learnMoreLabel4.bottom
        anchors.topMargin: TovraStyle.zoom(10)
        anchors.left: label5Image.right
        anchors.leftMargin: 10
        width: parent.width - TovraStyle.zoom(50) - label5Image.width
        text: qsTr("You or someone you're communicating with keys have changed due to a password/account reset")
        visible: page.textsVisible
    }

    VerificationCheckMark {
        id: label6Image
        objectName: "label6Image"
        anchors.top: learnMoreLabel5.bottom
    }

    VerificationText {
        id: learnMoreLabel6
        objectName: "learnMoreLabel6"
        anchors.top: learnMoreLabel5.bottom
        anchors.topMargin: 10
        anchors.left: label6Image.right
        anchors.leftMargin: 10
        width: parent.width - TovraStyle.zoom(50) - label6Image.width
        text: qsTr("You want to verify a user or another user wants to verify you")
        visible: page.textsVisible
    }
}
