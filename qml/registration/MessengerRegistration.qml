import QtQuick 2.15
import QtQuick.Layouts 1.15
import "../style.js" as TovraStyle
import "../widgets"

// Consumer account creation: a user name, a password twice, Sign Up. The request leaves as the
// window's createAccount; the outcome comes back only as the provisioning helper's regStatus (2:
// failed, after the failure has been shown), and a success moves the window on by itself.
Rectangle {
    id: root

    // Whether the confirmation qualifies and matches the password (see ConsumerPasswordFields).
    property bool validPass: passwords.validPass

    readonly property string checkMark: "qrc:///images/icon_check_green_checked.png"

    signal switchToSignIn()

    clip: true
    color: "transparent"

    Image {
        id: backgroundImg
        objectName: "backgroundImg"
        anchors.fill: parent
        source: "qrc:/images/tovra_backrground_dark_matrix.png"
        fillMode: Image.Tile
    }

    Rectangle {
        id: centerPane
        objectName: "centerPane"
        anchors.top: parent.top
        anchors.topMargin: 0
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: 520
        color: "black"
        opacity: 0.6
        clip: true
    }

    SelfRegistrationLogo {
        id: tovraVantaLogo
        objectName: "tovraVantaLogo"
    }

    Text {
        id: welcomeLabel
        objectName: "welcomeLabel"
        anchors.top: tovraVantaLogo.bottom
        anchors.topMargin: TovraStyle.zoom(30)
        anchors.horizontalCenter: parent.horizontalCenter
        width: TovraStyle.zoom(310)
        height: TovraStyle.zoom(20)
        text: qsTr("Create a new account")
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: fonts.osLt.name
        font.weight: Font.Light
        font.pointSize: TovraStyle.fontSize(16)
        color: TovraStyle.middleGray
    }

    StandardLineEdit {
        id: tovra_id
        objectName: "tovra_id"

        // The validator is not asked about names too short to be taken anyway.
        readonly property bool validTovraID: text.length >= 4
                                             && usernameValidatorHelper.validMessengerUser(text)

        anchors.top: welcomeLabel.bottom
        anchors.topMargin: TovraStyle.zoom(30)
        anchors.horizontalCenter: parent.horizontalCenter
        width: TovraStyle.zoom(380)
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: TovraStyle.zoom(380)
        Layout.preferredHeight: TovraStyle.zoom(45)
        placeHolderText: qsTr("Tovra ID")
        placeHolderTextColor: TovraStyle.lighterGray
        maximumLength: 14
        color: "transparent"
        fontSize: TovraStyle.zoom(15)
        iconImgFileName: validTovraID ? root.checkMark : ""

        onTextFieldChanged: userSelfProvisioningHelper.setInvalidEmail(false)
        onTextFieldFocusChanged: root.__focusColour(tovra_id, lineEditFocus)
        onReturnKeyPressed: root.__submitByKey()
    }

    ConsumerPasswordFields {
        id: passwords
        anchors.top: tovra_id.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        firstPlaceholder: qsTr("Password")
        secondPlaceholder: qsTr("Confirm password")
        checkMark: root.checkMark

        onReturnPressed: root.__submitByKey()
    }

    BoldOutlineButton {
        id: register_button
        objectName: "register_button"

        property bool bClickable: true

        anchors.top: passwords.top
        anchors.topMargin: passwords.toggleBottom + TovraStyle.zoom(25)
        anchors.horizontalCenter: parent.horizontalCenter
        btnLabelText: "Sign Up"
        enabled: tovra_id.validTovraID && root.validPass && bClickable

        onClicked: root.submit()

        RegistrationSpinner {
            id: accountSpinner
            objectName: "accountSpinner"
            target: parent
        }
    }

    Rectangle {
        id: legalLinksContainer
        objectName: "legalLinksContainer"
        anchors.top: register_button.bottom
        anchors.topMargin: TovraStyle.zoom(20)
        anchors.left: register_button.left
        width: register_button.width
        height: TovraStyle.zoom(60)
        color: "transparent"
        border.width: 1
        border.color: "#666"

        Text {
            id: legalLinks
            objectName: "legalLinks"
            anchors.fill: parent
            anchors.leftMargin: TovraStyle.zoom(15)
            anchors.rightMargin: TovraStyle.zoom(15)
            text: qsTr("By entering username and password, I agree to the <a href=\"%2\">Privacy Policy</a>.")
                  .arg(branding.privacyPolicyURL)
            textFormat: Text.StyledText
            color: "#999"
            linkColor: "#2D8BB0"
            font.family: fonts.osReg.name
            font.pointSize: TovraStyle.fontSize(12)
            wrapMode: Text.WordWrap
            lineHeightMode: Text.FixedHeight
            lineHeight: 18
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter

            onLinkActivated: tovraWindow.hyperlinkClicked(link)

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }
    }

    RegistrationSignInLink {
        id: labelAccountRegistration
        objectName: "labelAccountRegistration"
        anchors.top: legalLinksContainer.bottom
        anchors.topMargin: TovraStyle.zoom(20)
        enabled: register_button.bClickable

        onActivated: root.switchToSignIn()
    }

    Connections {
        target: userSelfProvisioningHelper
        enabled: !tovraSettings.nextGenUI

        function onRegStatusChanged() {
            if (userSelfProvisioningHelper.regStatus == 2) {
                register_button.btnLabelText = "Sign Up";
                accountSpinner.stop();
                register_button.bClickable = true;
            }
        }
    }

    function setFocus() {
        tovra_id.setFocus();
    }

    function reset() {
        tovra_id.text = "";
        passwords.clear();
        register_button.btnLabelText = "Sign Up";
        register_button.bClickable = true;
        accountSpinner.stop();
        tovra_id.forceActiveFocus();
    }

    // Reached only while the button is enabled (its click and the fields' Return).
    function submit() {
        register_button.bClickable = false;
        var userName = tovra_id.text.toLowerCase();
        var password = passwords.firstField.text;
        tovraWindow.createAccount(userName, password);
        register_button.btnLabelText = "Creating account...";
        accountSpinner.start();
    }

    function __submitByKey() {
        if (register_button.enabled)
            submit();
    }

    function __focusColour(field, lineEditFocus) {
        field.placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray : TovraStyle.lighterGray;
    }
}
