import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Window 2.2
import "../widgets"
import "../style.js" as TovraStyle

// The bar above the open conversation: its title, participants and purpose, and the tools that
// change it (room actions, notification, burn-on-read, expiry), the call button and the search
// toggle. It keeps nothing of its own: it shows convoActivator and reports through the window's
// root signals, always for the conversation open at that moment.
Rectangle {
    id: root

    property bool searchExpanded: false
    property bool isSecureRoom: convoActivator.isSecureRoom
    property bool isConvoRoom: convoActivator.isConvoRoom
    property bool isEdit: convoActivator.convoIsMaster || !isSecureRoom
    property int numUsers: convoActivator.convoUsers ? convoActivator.convoUsers.length + 1 : 0
    property string convoLabel: isSecureRoom ? qsTr("Room") : (numUsers === 2 ? qsTr("1-to-1") : qsTr("Conversation"))
    property bool groupConvoSupported: environmentMgr.groupConvoSupported
    property bool anyPopupVisible: roomActionPopUp.visible || notifyMeButton.popupVisible || borButton.popupVisible
                                   || ttlButton.popupVisible
    // The host binds it to its slide animation's running.
    property bool searchExpanding: false
    property alias magnifyingGlassSpacer: magnifyingGlassSpacer
    property string sepColor: branding.hdrBtnSepLineColor
    property int popupYOffset: 10
    property int toolTipYOffset: 12
    readonly property bool __toolsIdle: !anyPopupVisible && !searchExpanded && !searchExpanding

    color: convoActivator.vgroupID !== "" ? branding.hdrBgColor : "transparent"

    MouseArea {
        anchors.fill: parent
        onPressed: root.focus = true
    }

    Row {
        id: msgContextContainer
        objectName: "msgContextContainer"
        anchors.fill: parent
        leftPadding: 19
        rightPadding: root.searchExpanded ? -4 : 10

        Column {
            id: convoNameAndDescriptionBox
            objectName: "convoNameAndDescriptionBox"
            anchors.verticalCenter: parent.verticalCenter
            width: msgContextContainer.width - msgContextContainer.leftPadding - msgContextContainer.rightPadding
                   - toolsRow.width
            height: hdrNameRow.height + (hdrPurpose.visible ? hdrPurpose.height : 0)

            Row {
                id: hdrNameRow
                objectName: "hdrNameRow"
                width: parent.width
                height: hdrName.height

                Text {
                    id: hdrName
                    objectName: "hdrName"
                    anchors.verticalCenter: parent.verticalCenter
                    text: convoActivator.convoTitle
                    // Titles are other people's text: never markup.
                    textFormat: Text.PlainText
                    font.family: fonts.osSemiBold.name
                    font.pixelSize: 18
                    color: branding.hdrRoomNameTextColor
                    elide: Text.ElideRight
                    height: implicitHeight
                    width: Math.min(implicitWidth, hdrNameRow.width
                                    - (roomParticipantsIcon.visible ? roomParticipantsIcon.width + numParticipants.width + 8 : 0))
                }

                Item {
                    width: 5
                    height: 1
                    visible: roomParticipantsIcon.visible
                }

                LayeredImage {
                    id: roomParticipantsIcon
                    objectName: "roomParticipantsIcon"
                    anchors.verticalCenter: parent.verticalCenter
                    width: TovraStyle.zoom(24)
                    height: TovraStyle.zoom(24)
                    name: branding.hdrRoomParticipantsImgSrc
                    color: branding.hdrRoomParticipantsImgColor
                    visible: root.isSecureRoom || (root.groupConvoSupported && root.isConvoRoom)
                }

                Item {
                    width: 3
                    height: 1
                    visible: roomParticipantsIcon.visible
                }

                Text {
                    id: numParticipants
                    objectName: "numParticipants"
                    anchors.verticalCenter: parent.verticalCenter
                    text: String(root.numUsers)
                    textFormat: Text.PlainText
                    font.family: fonts.osReg.name
                    font.pointSize: TovraStyle.fontSize(12)
                    color: branding.hdrRoomParticipantsTextColor
                    width: implicitWidth
                    visible: roomParticipantsIcon.visible
                }
            }

            Text {
                id: hdrPurpose
                objectName: "hdrPurpose"
                width: parent.width
                height: implicitHeight
                text: convoActivator.convoPurpose
                textFormat: Text.PlainText
                font.family: fonts.osReg.name
                font.pointSize: TovraStyle.fontSize(14)
                color: branding.hdrRoomDescriptionTextColor
                elide: Text.ElideRight
                visible: text !== ""
            }
        }

        Row {
            id: toolsRow
            objectName: "toolsRow"
            height: msgContextContainer.height
            width: (convoActionButtonRec.visible ? convoActionButtonRec.width : 0)
                   + (notifyMeButton.visible ? notifyMeButton.width + 1 : 0)
                   + (borButton.visible ? borButton.width + 1 : 0)
                   + (ttlButton.visible ? ttlButton.width + 1 : 0)
                   + (audioVideoCallingButtonRec.visible ? audioVideoCallingButtonRec.width + 1 : 0)
                   + (magnifyingGlassSpacer.visible ? magnifyingGlassSpacer.width : 0)

            Rectangle {
                id: convoActionButtonRec
                objectName: "convoActionButtonRec"
                property bool hoverState: false
                property int toolTipYOffset: root.toolTipYOffset
                readonly property bool forGroup: root.isSecureRoom || root.isConvoRoom
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: TovraStyle.zoom(60)
                color: "transparent"
                visible: root.isSecureRoom || root.isConvoRoom

                MouseArea {
                    id: convoActionMouseArea
                    objectName: "convoActionMouseArea"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    enabled: convoActionButtonRec.forGroup && root.__toolsIdle
                    hoverEnabled: convoActionButtonRec.forGroup && !root.anyPopupVisible && !root.searchExpanded
                    onEntered: convoActionButtonRec.hoverState = true
                    onExited: convoActionButtonRec.hoverState = false
                    onEnabledChanged: if (!enabled) convoActionButtonRec.hoverState = false
                    onClicked: {
                        if (!tovraDashboardData.isServerConnected) {
                            tovraWindow.showServerConnectionError();
                            return;
                        }
                        var corner = root.mapFromItem(convoActionButtonRec.parent, convoActionButtonRec.x,
                                                      convoActionButtonRec.y);
                        root.editRoomAction(corner.x + convoActionButtonRec.width / 2,
                                            corner.y + convoActionButtonRec.height);
                    }
                }

                HeaderToolTip {
                    id: convoTip
                    objectName: "convoTip"
                    button: convoActionButtonRec
                    yOffset: convoActionButtonRec.toolTipYOffset
                    contentHover: convoActionButtonRec.forGroup && !root.searchExpanded && !root.searchExpanding
                                  && !root.anyPopupVisible
                    text: root.convoLabel + qsTr(" Actions")
                    visible: convoActionButtonRec.hoverState && !root.anyPopupVisible
                }

                FramedImage {
                    id: convoActionButton
                    objectName: "convoActionButton"
                    readonly property bool active: convoActionButtonRec.hoverState || roomActionPopUp.visible
                    anchors.centerIn: parent
                    width: TovraStyle.zoom(18)
                    height: width
                    radius: width / 2
                    smooth: true
                    name: branding.hdrConvoActionBtnImgSrc
                    foregroundColor: active ? branding.hdrConvoActionBtnOnColor : branding.hdrConvoActionBtnColor
                    backgroundColor: active ? branding.hdrConvoActionBtnOnBgColor : branding.hdrConvoActionBtnBgColor
                    border.width: active ? 0 : TovraStyle.zoom(1)
                    border.color: active ? "transparent" : foregroundColor
                }
            }

            Rectangle {
                id: notifyMeButtonSepRec
                objectName: "notifyMeButtonSepRec"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: TovraStyle.zoom(1)
                color: root.sepColor
                visible: notifyMeButton.visible
            }

            NotifyButton {
                id: notifyMeButton
                objectName: "notifyMeButton"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                toolTipYOffset: root.toolTipYOffset
                popupEnabled: root.isSecureRoom || root.isConvoRoom
                mouseEnabled: root.__toolsIdle
                isSecureRoom: root.isSecureRoom
                visible: root.isSecureRoom || (root.groupConvoSupported && root.isConvoRoom)
                onNotifyMeEdited: tovraWindow.setConvoNotification(convoActivator.vgroupID, notifyMe)
            }

            Rectangle {
                id: borButtonSepRec
                objectName: "borButtonSepRec"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: TovraStyle.zoom(1)
                color: root.sepColor
                visible: borButton.visible
            }

            BORButton {
                id: borButton
                objectName: "borButton"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                toolTipYOffset: root.toolTipYOffset
                popupEnabled: root.isEdit
                mouseEnabled: root.__toolsIdle
                ttl: ttlButton.ttl
                onBorEdited: tovraWindow.changeBOR(convoActivator.vgroupID, bor)
            }

            Rectangle {
                id: ttlButtonSepRec
                objectName: "ttlButtonSepRec"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: TovraStyle.zoom(1)
                color: root.sepColor
                visible: ttlButton.visible
            }

            TTLButton {
                id: ttlButton
                objectName: "ttlButton"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                toolTipYOffset: root.toolTipYOffset
                popupEnabled: root.isEdit
                mouseEnabled: root.__toolsIdle
                onTtlEdited: {
                    if (convoActivator.convoBOR > ttl)
                        tovraWindow.changeBOR(convoActivator.vgroupID, ttl);
                    tovraWindow.changeTTL(convoActivator.vgroupID, ttl);
                }
            }

            Rectangle {
                id: audioVideoCallingButtonSepRec
                objectName: "audioVideoCallingButtonSepRec"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: TovraStyle.zoom(1)
                color: root.sepColor
                visible: audioVideoCallingButtonRec.visible
            }

            HeaderCallButton {
                id: audioVideoCallingButtonRec
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                isSecureRoom: root.isSecureRoom
                isConvoRoom: root.isConvoRoom
                convoLabel: root.convoLabel
                anyPopupVisible: root.anyPopupVisible
                searchExpanded: root.searchExpanded
                searchExpanding: root.searchExpanding
                toolTipYOffset: root.toolTipYOffset
            }

            Rectangle {
                id: magnifyingGlassSpacer
                objectName: "magnifyingGlassSpacer"
                property bool hoverState: false
                anchors.bottom: parent.bottom
                anchors.top: parent.top
                width: TovraStyle.zoom(60)
                color: hoverState && !root.searchExpanded ? headerColorPalette.secondaryColor1 : "transparent"

                MouseArea {
                    id: mouseAreaMg
                    objectName: "mouseAreaMg"
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    enabled: !root.anyPopupVisible && !root.searchExpanding
                    hoverEnabled: enabled
                    onEntered: magnifyingGlassSpacer.hoverState = true
                    onExited: magnifyingGlassSpacer.hoverState = false
                    onClicked: root.searchExpanded = !root.searchExpanded
                }

                FramedImage {
                    id: magnifyingGlassButton
                    objectName: "magnifyingGlassButton"
                    readonly property bool active: magnifyingGlassSpacer.hoverState || root.searchExpanded
                    anchors.centerIn: parent
                    width: TovraStyle.zoom(38)
                    height: width
                    radius: width / 2
                    smooth: true
                    name: branding.hdrSearchBtnImgSrc
                    foregroundColor: active ? branding.hdrSearchBtnOnColor : branding.hdrSearchBtnColor
                    backgroundColor: active ? branding.hdrSearchBtnOnBgColor : branding.hdrSearchBtnBgColor
                }
            }
        }
    }

    // Beside the action cell rather than in it: hiding the cell leaves an open menu open.
    PopupMenuRoomAction {
        id: roomActionPopUp
        objectName: "roomActionPopUp"
        x: toolsRow.x + convoActionButtonRec.x + convoActionButtonRec.width / 2
        y: toolsRow.y + convoActionButtonRec.height - root.popupYOffset
        showSelected: false
        isSecureRoom: root.isSecureRoom
        isConvoRoom: root.isConvoRoom
        isEdit: root.isEdit
        isMaster: convoActivator.convoIsMaster
        convoMasters: convoActivator.convoMasters
        vgroupID: convoActivator.vgroupID
    }

    Connections {
        target: convoActivator
        function onCurrentConvoChanged() {
            console.log("header: open conversation changed to " + convoActivator.vgroupID);
            root.clearHeader();
            if (convoActivator.vgroupID === "")
                return;
            notifyMeButton.visible = true;
            ttlButton.visible = true;
            convoActionButtonRec.visible = true;
            var bors = environmentMgr.availableEnvelopeBOR;
            borButton.visible = !(bors && bors.length > 0 && Number(bors[0]) === -1);
            notifyMeButton.setNotifyMe(convoActivator.convoNotifyMe);
            borButton.setBOR(convoActivator.convoBOR, convoActivator.convoTTL);
            ttlButton.setTTL(convoActivator.convoTTL);
            convoActionButton.visible = root.isSecureRoom || root.isConvoRoom;
        }
    }

    function editRoomAction(x, y) {
        var canLeave;
        var canDelete;
        if (isSecureRoom && isEdit)
            canLeave = numUsers !== 2;
        else if (isConvoRoom)
            canLeave = numUsers !== 2;
        else
            canLeave = true;
        if (isSecureRoom && !isEdit)
            canDelete = false;
        else if (isConvoRoom)
            canDelete = numUsers <= 2;
        else
            canDelete = true;
        roomActionPopUp.showSelected = false;
        roomActionPopUp.resetValues(canDelete, canLeave);
        roomActionPopUp.setVisible(true);
    }

    function cancelRoomAction() {
        roomActionPopUp.setVisible(false);
    }

    function clearHeader() {
        ttlButton.popupVisible = false;
        borButton.popupVisible = false;
        notifyMeButton.popupVisible = false;
        convoActionButtonRec.visible = false;
        notifyMeButton.visible = false;
        ttlButton.visible = false;
        borButton.visible = false;
        console.log("header: cleared");
    }
}
