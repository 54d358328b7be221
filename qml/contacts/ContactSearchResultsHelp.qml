import QtQuick 2.9
import QtQuick.Controls 2.2
import QtGraphicalEffects 1.0
import "../widgets"
import "../style.js" as TovraStyle

// The modal popup that explains why a contact search found nobody: up to three numbered reasons,
// each with its remedy, chosen from the edition each time it opens.
Rectangle {
    id: root

    property string titleText: qsTr("POSSIBLE REASONS WHY YOU<br>CANNOT FIND SOMEONE")
    property string overLayColor: "#070707"
    property string msgBoxRectBorderColor: "#6C6C6C"
    property string titleTextColor: "#3B3B3B"
    property int fedOptionNum: -1
    property int finderOptionNum: -1
    property int inviteOptionNum: -1
    property string numberCircleColor: "#f4f4f4"
    property string numberCircleBorderColor: "#cdcdcd"
    property real numberCircleDiameter: 35
    property string doneButtonTextColor: "#6c6c6c"
    property int optionNumberFontSize: 20
    property int optionTextFontSize: 15
    property int optionLinkFontSize: 13
    property real underlineadjust: 0
    readonly property alias dialog: helpPopupDlg

    width: 1024
    height: 768
    color: "transparent"
    focus: true

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: {}
        onClicked: {}
    }

    Rectangle {
        id: overlayRect
        objectName: "overlayRect"
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: 0
        anchors.verticalCenterOffset: 0
        width: root.width
        height: root.height
        color: root.overLayColor
        opacity: 0.3
        radius: 0
        border.width: 0
    }

    Popup {
        id: helpPopupDlg
        objectName: "helpPopupDlg"
        width: TovraStyle.zoom(360) + 2 * messageBoxRect.border.width
        height: itemsCol.height + messageBoxRect.border.width
        x: tovraWindow.width / 2 - width / 2
        y: tovraWindow.height / 2 - height / 2
        leftPadding: 0
        rightPadding: 0
        topPadding: 0
        bottomPadding: 0
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        onClosed: root.closeMessageBox()

        // The shadow lies behind the box and never replaces it: the software scene graph, where
        // layer effects draw nothing, still shows the box.
        background: Item {
            DropShadow {
                objectName: "messageBoxShadow"
                anchors.fill: messageBoxRect
                source: messageBoxRect
                visible: root.GraphicsInfo.api !== GraphicsInfo.Software
                color: TovraStyle.pureBlack
                radius: 8
                transparentBorder: true
            }

            Rectangle {
                id: messageBoxRect
                objectName: "messageBoxRect"
                anchors.fill: parent
                color: TovraStyle.pureWhite
                opacity: 1
                radius: 0
                border.width: 1
                border.color: root.msgBoxRectBorderColor
            }
        }

        contentItem: Item {
            Column {
                id: itemsCol
                objectName: "itemsCol"
                anchors.top: parent.top
                anchors.topMargin: 0
                anchors.left: parent.left
                anchors.leftMargin: messageBoxRect.border.width
                anchors.right: parent.right
                anchors.rightMargin: messageBoxRect.border.width
                spacing: 0

                Item {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: TovraStyle.zoom(277)
                    height: titleLabel.implicitHeight + TovraStyle.zoom(25)

                    Text {
                        id: titleLabel
                        objectName: "titleLabel"
                        anchors.fill: parent
                        anchors.topMargin: TovraStyle.zoom(25)
                        color: root.titleTextColor
                        font.family: fonts.osReg.name
                        font.pointSize: TovraStyle.fontSize(16)
                        font.weight: Font.DemiBold
                        textFormat: Text.StyledText
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                        text: root.titleText
                    }
                }

                Item {
                    objectName: "fedCircleRow"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: fedOptionCircle.width
                    height: fedOptionCircle.height + TovraStyle.zoom(25)
                    visible: root.fedOptionNum > 0

                    Rectangle {
                        id: fedOptionCircle
                        objectName: "fedOptionCircle"
                        anchors.top: parent.top
                        anchors.topMargin: TovraStyle.zoom(25)
                        width: TovraStyle.zoom(root.numberCircleDiameter)
                        height: width
                        color: root.numberCircleColor
                        border.color: root.numberCircleBorderColor
                        border.width: TovraStyle.zoom(1)
                        radius: root.numberCircleDiameter

                        Text {
                            id: fedOptionNumber
                            objectName: "fedOptionNumber"
                            anchors.centerIn: parent
                            color: TovraStyle.tovraOrange
                            font.family: fonts.osReg.name
                            font.weight: Font.DemiBold
                            font.pointSize: TovraStyle.fontSize(root.optionNumberFontSize)
                            text: qsTr("%1").arg(root.fedOptionNum)
                        }
                    }
                }
                Item {
                    objectName: "fedSentenceRow"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: TovraStyle.zoom(300)
                    height: fedOptionText.height + TovraStyle.zoom(17)
                    visible: root.fedOptionNum >= 0

                    Text {
                        id: fedOptionText
                        objectName: "fedOptionText"
                        anchors.top: parent.top
                        anchors.topMargin: TovraStyle.zoom(17)
                        anchors.left: parent.left
                        anchors.right: parent.right
                        color: "#6c6c6c"
                        font.family: fonts.osReg.name
                        font.pointSize: TovraStyle.fontSize(root.optionTextFontSize)
                        textFormat: Text.StyledText
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("Your company administrator may have<br><i>Federation</i> turned off.")
                    }
                }
                Item {
                    objectName: "fedRemedyRow"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: fedOptionLink.width
                    height: fedOptionLink.height + fedOptionLink.anchors.topMargin
                    visible: root.fedOptionNum >= 0

                    Text {
                        id: fedOptionLink
                        objectName: "fedOptionLink"
                        anchors.top: parent.top
                        anchors.topMargin: TovraStyle.zoom(6)
                        color: "#6c6c6c"
                        font.family: fonts.osReg.name
                        font.pointSize: TovraStyle.fontSize(root.optionLinkFontSize)
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("Please contact your administrator.")
                    }
                }
                Item {
                    objectName: "finderCircleRow"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: finderOptionCircle.width
                    height: finderOptionCircle.height + TovraStyle.zoom(25)
                    visible: root.finderOptionNum > 0

                    Rectangle {
                        id: finderOptionCircle
                        objectName: "finderOptionCircle"
                        anchors.top: parent.top
                        anchors.topMargin: TovraStyle.zoom(25)
                        width: TovraStyle.zoom(root.numberCircleDiameter)
                        height: width
                        color: root.numberCircleColor
                        border.color: root.numberCircleBorderColor
                        border.width: TovraStyle.zoom(1)
                        radius: root.numberCircleDiameter

                        Text {
                            id: finderOptionNumber
                            objectName: "finderOptionNumber"
                            anchors.centerIn: parent
                            color: TovraStyle.tovraOrange
                            font.family: fonts.osReg.name
                            font.weight: Font.DemiBold
                            font.pointSize: TovraStyle.fontSize(root.optionNumberFontSize)
                            text: qsTr("%1").arg(root.finderOptionNum)
                        }
                    }
                }
                Item {
                    objectName: "finderSentenceRow"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: TovraStyle.zoom(300)
                    height: finderOptionText.height + TovraStyle.zoom(17)
                    visible: root.finderOptionNum >= 0

                    Text {
                        id: finderOptionText
                        objectName: "finderOptionText"
                        anchors.top: parent.top
                        anchors.topMargin: TovraStyle.zoom(17)
                        anchors.left: parent.left
                        anchors.right: parent.right
                        color: "#6c6c6c"
                        font.family: fonts.osReg.name
                        font.pointSize: TovraStyle.fontSize(root.optionTextFontSize)
                        textFormat: Text.StyledText
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("You may have <i>Contact Finder</i> turned off.")
                    }
                }
                Item {
                    objectName: "finderRemedyRow"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: finderOptionLink.width
                    height: finderOptionLink.height + finderOptionLink.anchors.topMargin
                    visible: root.finderOptionNum >= 0

                    Text {
                        id: finderOptionLink
                        objectName: "finderOptionLink"
                        anchors.top: parent.top
                        anchors.topMargin: TovraStyle.zoom(6)
                        color: "#6c6c6c"
                        font.family: fonts.osReg.name
                        font.pointSize: TovraStyle.fontSize(root.optionLinkFontSize)
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.StyledText
                        text: qsTr("Turn <u>Contact Finder</u> on.")

                        MouseArea {
                            objectName: "finderOptionArea"
                            anchors.fill: parent
                            enabled: true
                            onClicked: {
                                helpPopupDlg.close();
                                tovraWindow.closeAllPanels();
                                tovraWindow.openContactsFinder();
                            }
                        }
                    }
                }
                Item {
                    objectName: "inviteCircleRow"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: inviteOptionCircle.width
                    height: inviteOptionCircle.height + TovraStyle.zoom(25)
                    visible: root.inviteOptionNum > 0

                    Rectangle {
                        id: inviteOptionCircle
                        objectName: "inviteOptionCircle"
                        anchors.top: parent.top
                        anchors.topMargin: TovraStyle.zoom(25)
                        width: TovraStyle.zoom(root.numberCircleDiameter)
                        height: width
                        color: root.numberCircleColor
                        border.color: root.numberCircleBorderColor
                        border.width: TovraStyle.zoom(1)
                        radius: root.numberCircleDiameter

                        Text {
                            id: inviteOptionNumber
                            objectName: "inviteOptionNumber"
                            anchors.centerIn: parent
                            color: TovraStyle.tovraOrange
                            font.family: fonts.osReg.name
                            font.weight: Font.DemiBold
                            font.pointSize: TovraStyle.fontSize(root.optionNumberFontSize)
                            text: qsTr("%1").arg(root.inviteOptionNum)
                        }
                    }
                }
                Item {
                    objectName: "inviteSentenceRow"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: TovraStyle.zoom(300)
                    height: inviteOptionText.height + TovraStyle.zoom(17)
                    visible: root.inviteOptionNum >= 0

                    Text {
                        id: inviteOptionText
                        objectName: "inviteOptionText"
                        anchors.top: parent.top
                        anchors.topMargin: TovraStyle.zoom(17)
                        anchors.left: parent.left
                        anchors.right: parent.right
                        color: "#6c6c6c"
                        font.family: fonts.osReg.name
                        font.pointSize: TovraStyle.fontSize(root.optionTextFontSize)
                        textFormat: Text.StyledText
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("The <i>Contact</i> you are looking for<br>may not be on Tovra.")
                    }
                }
                Item {
                    objectName: "inviteRemedyRow"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: inviteOptionLink.width
                    height: inviteOptionLink.height + inviteOptionLink.anchors.topMargin
                    visible: root.inviteOptionNum >= 0

                    Text {
                        id: inviteOptionLink
                        objectName: "inviteOptionLink"
                        anchors.top: parent.top
                        anchors.topMargin: TovraStyle.zoom(6 + root.underlineadjust)
                        color: "#6c6c6c"
                        font.family: fonts.osReg.name
                        font.pointSize: TovraStyle.fontSize(root.optionLinkFontSize)
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.StyledText
                        text: qsTr("<u>Invite them to Tovra.")

                        MouseArea {
                            objectName: "inviteOptionArea"
                            anchors.fill: parent
                            enabled: true
                            onClicked: {
                                helpPopupDlg.close();
                                tovraWindow.showInvitePopup("INVITE SOMEONE BY EMAIL");
                            }
                        }
                    }
                }

                Item {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    height: buttonRowHolder.height + TovraStyle.zoom(25)

                    Rectangle {
                        id: buttonRowHolder
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.topMargin: TovraStyle.zoom(25)
                        height: buttonRow.height + 1
                        color: "#E6E6E6"

                        Row {
                            id: buttonRow
                            anchors.top: parent.top
                            anchors.topMargin: 1
                            anchors.left: parent.left
                            anchors.leftMargin: 0
                            anchors.right: parent.right
                            anchors.rightMargin: 0
                            spacing: 0
                            layoutDirection: Qt.LeftToRight

                            Rectangle {
                                width: buttonRow.width
                                height: btnOK.height
                                color: "transparent"

                                ModalMsgButton {
                                    id: btnOK
                                    objectName: "btnOK"
                                    btnLabelText: "DONE"
                                    style: "large"
                                    primary: true
                                    enabled: true
                                    rolloverEnabled: true
                                    btnColor: TovraStyle.pureWhite
                                    btnTextColorActive: root.doneButtonTextColor
                                    btnTextColorInactive: root.doneButtonTextColor
                                    btnRolloverColor: TovraStyle.pureBlack
                                    borderStyle: "none"
                                    noBtnPadding: true
                                    fillParent: true
                                    textBackgroundButton: true
                                    btnCustomFontWeight: Font.DemiBold
                                    Keys.onTabPressed: {}
                                    onClicked: helpPopupDlg.close()
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    function show() {
        root.visible = true;
        root.color = "#99999999";
        tovraWindow.dragDropArea.setBlocker("searchreshelpdialog");
        if (tovraSettings.isProfessional) {
            fedOptionNum = 1;
            finderOptionNum = 2;
            inviteOptionNum = 3;
            underlineadjust = 1;
        } else if (tovraSettings.isMessenger) {
            fedOptionNum = -1;
            finderOptionNum = 1;
            inviteOptionNum = 2;
            underlineadjust = 0;
        } else {
            fedOptionNum = 0;
            finderOptionNum = -1;
            inviteOptionNum = -1;
        }
        helpPopupDlg.open();
    }

    function closeMessageBox() {
        root.visible = false;
        tovraWindow.dragDropArea.clearBlocker("searchreshelpdialog");
        tovraWindow.messageBoxClosed();
    }
}
