import QtQuick 2.9
import QtQuick.Controls 2.2
import Validators 1.0
import "../widgets"
import "../style.js" as TovraStyle
import "MailLink.js" as MailLink

// The modal e-mail invitation dialog: one address; INVITE hands a prepared invitation to the
// desktop's mail program. Nothing goes to the server and nothing is reported back.
Rectangle {
    id: invitePopupRoot

    property string titleText: qsTr("")
    property string messageText: qsTr("Email Address")
    property string overLayColor: "#070707"
    property string msgBoxRectBorderColor: "#6C6C6C"
    property string titleTextColor: "#3B3B3B"
    property string selBtnTextColor: "#6C6C6C"
    property real columnSpacing: TovraStyle.zoom(36)
    property real titleTextPadding: TovraStyle.zoom(45)
    property real inputRowHolderPadding: TovraStyle.zoom(31)
    readonly property alias dialog: invitePopupDlg

    width: 1024
    height: 768
    color: "transparent"
    focus: true

    FontMetrics {
        id: titleFontMetrics
        font.family: fonts.osReg.name
        font.pointSize: TovraStyle.fontSize(14)
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onClicked: inputEmail.forceActiveFocus()
    }

    Rectangle {
        id: overlayRect
        objectName: "overlayRect"
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: 0
        anchors.verticalCenterOffset: 0
        width: invitePopupRoot.width
        height: invitePopupRoot.height
        color: invitePopupRoot.overLayColor
        opacity: 0.3
        radius: 0
        border.width: 0
    }

    Popup {
        id: invitePopupDlg
        objectName: "invitePopupDlg"
        width: invitePopupRoot.calcWidth() + 2 * invitePopupRoot.border.width
        height: itemsCol.height + itemsCol.anchors.topMargin + invitePopupRoot.border.width
        leftPadding: 0
        rightPadding: 0
        topPadding: 0
        bottomPadding: 0
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        onAboutToShow: {
            inputEmail.text = "";
            inputEmail.focus = true;
        }
        onClosed: invitePopupRoot.closeMessageBox()

        background: ShadowedBoxBackground {
            screen: invitePopupRoot
            borderColor: invitePopupRoot.msgBoxRectBorderColor
        }

        contentItem: Item {
            Column {
                id: itemsCol
                objectName: "itemsCol"
                anchors.top: parent.top
                anchors.topMargin: invitePopupRoot.columnSpacing + 1
                anchors.left: parent.left
                anchors.leftMargin: 1
                anchors.right: parent.right
                anchors.rightMargin: 1
                spacing: 0

                Text {
                    id: titleLabel
                    objectName: "titleLabel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: invitePopupRoot.titleText
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(14)
                    font.weight: Font.DemiBold
                    color: invitePopupRoot.titleTextColor
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    textFormat: Text.AutoText
                }

                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: inviteIcon.width
                    height: inviteIcon.height + inviteIcon.anchors.topMargin

                    Image {
                        id: inviteIcon
                        objectName: "inviteIcon"
                        anchors.top: parent.top
                        anchors.topMargin: invitePopupRoot.columnSpacing
                        source: "qrc:/images/ic_invite_user_orange_circle.svg"
                        // Sized before the picture loads, so the first opening is centred.
                        width: 90
                        height: 90
                        sourceSize.width: 90
                        sourceSize.height: 90
                    }
                }

                Item {
                    id: inputLabelItem
                    anchors.left: parent.left
                    anchors.leftMargin: TovraStyle.zoom(31)
                    width: inputLabel.width
                    height: inputLabel.height + inputLabel.anchors.topMargin

                    Text {
                        id: inputLabel
                        objectName: "inputLabel"
                        anchors.left: parent.left
                        anchors.top: parent.top
                        anchors.topMargin: TovraStyle.zoom(25)
                        text: invitePopupRoot.messageText
                        font.family: fonts.osReg.name
                        font.pointSize: TovraStyle.fontSize(12)
                        color: TovraStyle.darkerGray
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        textFormat: Text.AutoText
                    }
                }

                Item {
                    anchors.left: inputLabelItem.left
                    width: inputRowHolder.width
                    height: inputRowHolder.height + inputRowHolder.anchors.topMargin

                    Rectangle {
                        id: inputRowHolder
                        objectName: "inputRowHolder"
                        anchors.left: parent.left
                        anchors.top: parent.top
                        anchors.topMargin: TovraStyle.zoom(10)
                        width: inputEmail.width
                        height: inputEmail.height + 1
                        color: TovraStyle.middleGray

                        TextField {
                            id: inputEmail
                            objectName: "inputEmail"

                            property bool validEmail: false

                            anchors.left: parent.left
                            anchors.top: parent.top
                            anchors.topMargin: 0
                            width: TovraStyle.zoom(240)
                            leftPadding: 0
                            placeholderText: "Email"
                            font.family: fonts.osReg.name
                            font.pointSize: TovraStyle.fontSize(16)
                            color: text.length > 0 ? invitePopupRoot.selBtnTextColor : TovraStyle.lighterGray
                            readOnly: false
                            enabled: true
                            selectByMouse: true
                            background: Rectangle {
                                color: TovraStyle.pureWhite
                                border.width: 0
                                border.color: "transparent"
                            }

                            Keys.onTabPressed: btnOK.forceActiveFocus()
                            Keys.onReturnPressed: {}
                            Keys.onEnterPressed: {}

                            EmailValidator {
                                id: inviteEmailValidator
                                objectName: "inviteEmailValidator"
                                forceEmailCheck: true
                                email: inputEmail.text
                                onValidChanged: inputEmail.validEmail = valid ? true : false
                            }
                        }

                        MouseArea {
                            anchors.fill: parent
                            propagateComposedEvents: true
                            hoverEnabled: true
                            enabled: true
                            onClicked: {
                                mouse.accepted = false;
                                inputEmail.focus = true;
                            }
                        }
                    }
                }

                Item {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    height: buttonRowHolder.height + buttonRowHolder.anchors.topMargin

                    Rectangle {
                        id: buttonRowHolder
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.topMargin: TovraStyle.zoom(25)
                        height: buttonRow.height + buttonRow.anchors.topMargin
                        color: "#E6E6E6"

                        Row {
                            id: buttonRow
                            anchors.left: parent.left
                            anchors.leftMargin: 0
                            anchors.right: parent.right
                            anchors.rightMargin: 0
                            anchors.top: parent.top
                            anchors.topMargin: 1
                            spacing: 0
                            layoutDirection: Qt.LeftToRight

                            Rectangle {
                                width: buttonRow.width
                                height: btnOK.height
                                color: "transparent"
                                visible: true

                                ModalMsgButton {
                                    id: btnOK
                                    objectName: "btnOK"
                                    fillParent: true
                                    style: "large"
                                    noBtnPadding: true
                                    btnLabelText: "INVITE"
                                    btnCustomFontWeight: Font.DemiBold
                                    enabled: inputEmail.text !== "" && inputEmail.validEmail
                                    btnColor: enabled ? TovraStyle.tovraOrange : "#CDCDCD"
                                    btnTextColorActive: TovraStyle.pureWhite
                                    btnTextColorInactive: TovraStyle.pureWhite
                                    textBackgroundButton: true
                                    borderStyle: "none"
                                    primary: true
                                    rolloverEnabled: true
                                    btnRolloverColor: TovraStyle.pureBlack

                                    Keys.onTabPressed: inputEmail.forceActiveFocus()

                                    onClicked: {
                                        invitePopupRoot.sendEmail();
                                        inputEmail.text = "";
                                        invitePopupDlg.close();
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    function show() {
        invitePopupRoot.visible = true;
        invitePopupRoot.color = "#99999999";
        tovraWindow.dragDropArea.setBlocker("custominvitedialog");
        // Centred once, on the sizes of the open box: its rows take their heights only when shown
        // and the column lays them out on the next frame, so both are made current first.
        invitePopupDlg.open();
        buttonRow.forceLayout();
        itemsCol.forceLayout();
        invitePopupDlg.x = tovraWindow.width / 2 - invitePopupDlg.width / 2;
        invitePopupDlg.y = tovraWindow.height / 2 - invitePopupDlg.height / 2;
        inputEmail.forceActiveFocus();
    }

    function closeMessageBox() {
        invitePopupRoot.visible = false;
        tovraWindow.dragDropArea.clearBlocker("custominvitedialog");
        tovraWindow.messageBoxClosed();
    }

    // The dialog's width without its border: the wider of the title and the field with their room.
    function calcWidth() {
        var titleSide = titleFontMetrics.boundingRect(titleText).width + 2 * titleTextPadding;
        var fieldSide = inputRowHolder.width + 2 * inputRowHolderPadding;
        return fieldSide > titleSide ? fieldSide : titleSide;
    }

    function sendEmail() {
        var subject = qsTr("Let's connect on Tovra Lumo");
        var body = qsTr("Hey, let’s chat on Tovra Lumo.  Download the private messenger for free at "
                        + "https://www.tovra.invalid/lumo-download. My Tovra ID is %1.\n\nThanks.")
                   .arg(tovraDashboardData.myUserId);
        Qt.openUrlExternally(MailLink.link(inputEmail.text, subject, body));
    }
}
