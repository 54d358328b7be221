import QtQuick 2.9
import QtQuick.Controls 2.2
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
        width: TovraStyle.zoom(360) + 2 * messageBoxBackground.borderWidth
        height: itemsCol.height + messageBoxBackground.borderWidth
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

        background: ShadowedBoxBackground {
            id: messageBoxBackground
            screen: root
            borderColor: root.msgBoxRectBorderColor
        }

        contentItem: Item {
            Column {
                id: itemsCol
                objectName: "itemsCol"
                anchors.top: parent.top
                anchors.topMargin: 0
                anchors.left: parent.left
                anchors.leftMargin: messageBoxBackground.borderWidth
                anchors.right: parent.right
                anchors.rightMargin: messageBoxBackground.borderWidth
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

                SearchHelpReason {
                    help: root
                    key: "fed"
                    number: root.fedOptionNum
                    sentence: qsTr("Your company administrator may have<br><i>Federation</i> turned off.")
                    remedy: qsTr("Please contact your administrator.")
                }
                SearchHelpReason {
                    help: root
                    key: "finder"
                    number: root.finderOptionNum
                    sentence: qsTr("You may have <i>Contact Finder</i> turned off.")
                    remedy: qsTr("Turn <u>Contact Finder</u> on.")
                    remedyFormat: Text.StyledText
                    remedyIsLink: true
                    onRemedyClicked: {
                        helpPopupDlg.close();
                        tovraWindow.closeAllPanels();
                        tovraWindow.openContactsFinder();
                    }
                }
                SearchHelpReason {
                    help: root
                    key: "invite"
                    number: root.inviteOptionNum
                    sentence: qsTr("The <i>Contact</i> you are looking for<br>may not be on Tovra.")
                    remedy: qsTr("<u>Invite them to Tovra.")
                    remedyFormat: Text.StyledText
                    remedyAdjust: root.underlineadjust
                    remedyIsLink: true
                    onRemedyClicked: {
                        helpPopupDlg.close();
                        tovraWindow.showInvitePopup("INVITE SOMEONE BY EMAIL");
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
