import QtQuick 2.9
import QtQuick.Controls 2.2
import "../style.js" as TovraStyle
import "../widgets"
import "../settings"

// Phone numbers linked to the account as identities others can find it by: adding, confirming
// with a code and removing them. The list is only what the server last reported, rebuilt on
// every opening; answers are handled while the drawer is closed as well.
SlideInDrawerPanel {
    id: root

    readonly property alias connectionModel: lvConnectionModel

    width: TovraStyle.zoom(700)
    height: parent ? parent.height : 0
    title: qsTr("ID Connections")
    titleTopMargin: TovraStyle.zoom(40)
    dropBlocker: "invitescreen"

    onOpenStarted: {
        loadModel();
        setFocus();
    }

    ListModel {
        id: lvConnectionModel

        function findPhoneConnection(phoneNumber) {
            for (var i = 0; i < count; ++i) {
                if (get(i).phone === phoneNumber)
                    return i;
            }
            return -1;
        }

        function addPhoneConnection(phoneNumber, confirmStatus) {
            if (findPhoneConnection(phoneNumber) !== -1)
                return false;
            append({ phone: phoneNumber, status: confirmStatus });
            return true;
        }

        function updatePhoneConnection(phoneNumber, confirmStatus) {
            var i = findPhoneConnection(phoneNumber);
            if (i === -1)
                append({ phone: phoneNumber, status: confirmStatus });
            else
                setProperty(i, "status", confirmStatus);
            return true;
        }

        function delPhoneConnection(phoneNumber) {
            var i = findPhoneConnection(phoneNumber);
            if (i === -1)
                return false;
            remove(i);
            return true;
        }
    }

    Connections {
        target: tovraDashboardData

        function onConnectionAdded(phone, isConfirmed, isSuccess) {
            if (isSuccess) {
                root.addIDConnectionReponse(phone, isConfirmed);
                return;
            }
            tovraWindow.showMessageBox(qsTr("Please contact administrator if problem continues."),
                                       qsTr("Add phone connection failed for %1").arg(phone), [], null);
            root.delIDConnectionResponse(phone);
        }

        function onConnectionDeleted(phone, isSuccess) {
            if (isSuccess) {
                root.delIDConnectionResponse(phone);
                return;
            }
            tovraWindow.showMessageBox(qsTr("Please contact administrator if problem continues."),
                                       qsTr("Delete phone connection failed for %1").arg(phone), [], null);
        }

        function onConnectionVerified(phone, isSuccess) {
            if (isSuccess) {
                root.addIDConnectionReponse(phone, true);
                return;
            }
            tovraWindow.showMessageBox(qsTr("You may retry or abort adding phone connection."),
                                       qsTr("Verification failed for connection %1").arg(phone),
                                       [qsTr("Retry"), qsTr("Abort")], function (index) {
                                           if (index === 1)
                                               root.delIDConnectionRequest(phone);
                                       });
        }
    }

    Text {
        id: helperLabel1
        objectName: "helperLabel1"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: TovraStyle.zoom(100)
        horizontalAlignment: Text.AlignHCenter
        text: qsTr("Add your phone to help your friends find you on %1.").arg(branding.productName)
        font.family: fonts.osLt.name
        font.pointSize: TovraStyle.fontSize(16)
        font.weight: Font.Light
        color: "#cccccc"
    }

    Text {
        id: helperLabel2
        objectName: "helperLabel2"
        anchors.left: helperLabel1.left
        anchors.top: helperLabel1.bottom
        anchors.topMargin: TovraStyle.zoom(20)
        text: qsTr("MOBILE CONNECTIONS")
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(16)
        font.bold: true
        color: TovraStyle.pureWhite
    }

    Rectangle {
        id: phoneConnectionForm
        anchors.left: helperLabel2.left
        anchors.top: helperLabel2.bottom
        anchors.topMargin: TovraStyle.zoom(40)
        width: parent.width
        color: "transparent"

        StandardPhoneCountryCodeSelect {
            id: phoneConnectionEntry
            objectName: "phoneConnectionEntry"
            anchors.left: parent.left
            anchors.top: parent.top
            placeholderText: "Enter phone"
            lightTheme: false
            // The field signals Return for any digits; only a number Add would take is sent.
            onReturnPressed: {
                if (addButton.enabled)
                    root.addFromEntry();
            }
        }

        StandardButton {
            id: addButton
            objectName: "addButton"
            anchors.left: phoneConnectionEntry.right
            anchors.leftMargin: TovraStyle.zoom(15)
            anchors.top: parent.top
            height: 50
            btnLabelText: "Add"
            btnLabelIcon: "qrc:/images/AudioCall_icon_hover.png"
            btnLabelIconWidth: TovraStyle.zoom(20)
            btnLabelIconHeight: TovraStyle.zoom(20)
            btnFixedWidth: TovraStyle.zoom(100)
            btnColor: "transparent"
            fillParent: false
            primary: true
            style: "normal"
            boldText: true
            fontName: fonts.osSemiBold.name
            btnTextColorActive: TovraStyle.headerBgColor
            btnTextColorInactive: TovraStyle.darkerGray
            enabled: phoneConnectionEntry.phoneNumberValid
            onClicked: root.addFromEntry()
        }
    }

    Rectangle {
        id: lvPhoneConnections
        anchors.top: phoneConnectionForm.top
        anchors.topMargin: 75
        anchors.left: phoneConnectionForm.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 100
        color: "transparent"

        ListView {
            id: lvMembers
            objectName: "lvMembers"
            anchors.fill: parent
            model: lvConnectionModel
            clip: true
            cacheBuffer: 10000
            interactive: contentHeight > height
            delegate: lvConnection

            ScrollBar.vertical: ScrollBar {
                id: control
                anchors.right: parent.right
                anchors.rightMargin: 4
                active: true
                visible: lvMembers.contentHeight > lvMembers.height
                implicitWidth: TovraStyle.zoom(16)
                contentItem: Rectangle {
                    color: TovraStyle.middleGray
                    radius: TovraStyle.zoom(3)
                    anchors.leftMargin: TovraStyle.zoom(6)
                    anchors.rightMargin: TovraStyle.zoom(5)
                }
            }
        }
    }

    Component {
        id: lvConnection

        Item {
            id: lvItem
            objectName: "connectionRow"

            required property string phone
            required property bool status

            width: ListView.view ? ListView.view.width : 0
            height: 30

            Text {
                id: phoneNumber
                objectName: "phoneNumber"
                visible: false
                text: lvItem.phone
                textFormat: Text.PlainText
            }

            Text {
                id: displayPhoneNumber
                objectName: "displayPhoneNumber"
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignLeft
                text: phoneNumber.text
                textFormat: Text.PlainText
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(15)
                color: TovraStyle.pureWhite
            }

            Text {
                id: confirmStatus
                objectName: "confirmStatus"
                anchors.left: displayPhoneNumber.right
                anchors.leftMargin: 20
                // A long number leaves less room: the note gives way before the remove icon.
                anchors.right: removeConnectionX.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                elide: Text.ElideRight
                visible: !lvItem.status
                text: "awaiting confirmation..."
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(12)
                color: TovraStyle.lighterGray
            }

            Image {
                id: removeConnectionX
                objectName: "removeConnectionX"
                anchors.right: parent.right
                anchors.rightMargin: 250
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:///images/icon_leftnav_close.png"

                MouseArea {
                    objectName: "removeArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onEntered: removeConnectionX.source = "qrc:///images/icon_leftnav_close_hover.png"
                    onExited: removeConnectionX.source = "qrc:///images/icon_leftnav_close.png"
                    onPressed: root.confirmRemoval(lvItem.phone)
                }
            }

            StandardLineEdit {
                id: idVerification
                objectName: "idVerification"
                anchors.left: removeConnectionX.right
                anchors.leftMargin: 20
                anchors.verticalCenter: removeConnectionX.verticalCenter
                width: TovraStyle.zoom(150)
                fontSize: TovraStyle.zoom(12)
                color: "transparent"
                visible: !lvItem.status
                maximumLength: 150
                placeHolderText: qsTr("Enter verify code")
                textColor: TovraStyle.headerBgColor
                placeHolderTextColor: TovraStyle.lighterGray
                onTextFieldChanged: iconImgFileName = text.length > 1
                                    ? "qrc:///images/icon_check_green_checked.png" : ""
                onTextFieldFocusChanged: placeHolderTextColor = lineEditFocus ? TovraStyle.darkerGray
                                                                              : TovraStyle.lighterGray
                onReturnKeyPressed: {
                    root.verifyIDConnectionRequest(lvItem.phone, text);
                    clearLineEdit();
                }
            }
        }
    }

    Text {
        id: helperLabel3
        objectName: "helperLabel3"
        anchors.left: parent.left
        anchors.leftMargin: 50
        anchors.bottom: helperLabel4.top
        text: qsTr("We respect your privacy.")
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(12)
        font.bold: true
        color: "#999999"
    }

    Text {
        id: helperLabel4
        objectName: "helperLabel4"
        anchors.left: parent.left
        anchors.leftMargin: 50
        anchors.bottom: parent.bottom
        anchors.bottomMargin: TovraStyle.zoom(75)
        width: TovraStyle.zoom(root.width - 74)
        wrapMode: Text.WordWrap
        text: qsTr("Your details will be encrypted in our directory so we can't see your information, but people can still search for you.")
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(12)
        color: "#999999"
    }

    function setFocus() {
        phoneConnectionEntry.setFocus();
    }

    function loadModel() {
        lvConnectionModel.clear();
        tovraWindow.sigGetIdConnections();
    }

    function addFromEntry() {
        addIDConnectionRequest(phoneConnectionEntry.phoneNumber);
        phoneConnectionEntry.reset();
    }

    function addIDConnectionRequest(phoneNumber) {
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        if (lvConnectionModel.addPhoneConnection(phoneNumber, false)) {
            tovraWindow.sigAddIdConnection(phoneNumber, false);
            return;
        }
        tovraWindow.showMessageBox("Please either complete phone verification, or delete phone connection.",
                                   qsTr("Duplicate/Pending phone connection\nexists for %1").arg(phoneNumber),
                                   [], null);
    }

    function addIDConnectionReponse(phoneNumber, confirmStatus) {
        lvConnectionModel.updatePhoneConnection(phoneNumber, confirmStatus);
    }

    function delIDConnectionRequest(phoneNumber) {
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        tovraWindow.sigDelIdConnection(phoneNumber, true);
    }

    function delIDConnectionResponse(phoneNumber) {
        lvConnectionModel.delPhoneConnection(phoneNumber);
    }

    function verifyIDConnectionRequest(phoneNumber, code) {
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        tovraWindow.sigVerifyIdConnection(phoneNumber, code);
    }

    // The remove icon's press: asks first, then requests the removal.
    function confirmRemoval(phoneNumber) {
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        tovraWindow.showMessageBox(
            qsTr("After removing connection, your friends will no longer be able to search for you using this phone number."),
            qsTr("Remove phone connection %1\nAre your sure?").arg(phoneNumber),
            [qsTr("Cancel"), qsTr("Remove")], function (index) {
                if (index === 1)
                    root.delIDConnectionRequest(phoneNumber);
            });
    }
}
