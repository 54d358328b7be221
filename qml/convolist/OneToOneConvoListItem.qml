import QtQuick 2.9
import QtQuick.Window 2.2
import com.tovra.interfaces 1.0
import "../widgets"
import "../style.js" as TovraStyle

// One row of the list of one-to-one and group conversations: the room row with a verification
// picture in place of the syncing badge, a name that never greys, and a remove button that deletes
// the conversation after one confirmation.
Rectangle {
    id: root

    required property string vgroupID
    required property var convoName
    required property var convoCreator
    required property var convoPurpose
    required property var convoTTL
    required property var icon
    required property var keyVerState
    required property int unread

    property string vgroupid: ""
    property var p_tovraWindow
    property string iconSrc: root.icon === null || root.icon === undefined ? "" : root.icon
    property string convoNameStr: root.convoName === null || root.convoName === undefined ? "" : root.convoName
    property string convoCreatorStr: root.convoCreator === null || root.convoCreator === undefined ? "" : root.convoCreator
    property string convoPurposeStr: root.convoPurpose === null || root.convoPurpose === undefined ? "" : root.convoPurpose
    property string convoMsgTTL: root.convoTTL === null || root.convoTTL === undefined ? "" : String(root.convoTTL)
    readonly property bool enableEdit: false
    property int keyVerStateInt: root.keyVerState === null || root.keyVerState === undefined ? 0 : root.keyVerState
    property bool activeConvoFlag: false
    property bool hoverHighlight: hoverBarMouseArea.containsMouse || removeConvoXMouseArea.containsMouse
    property bool callActiveFlag: false

    implicitHeight: TovraStyle.zoom(26)
    color: "transparent"

    onVgroupidChanged: updateActive()

    Connections {
        target: convoActivator
        function onCurrentConvoChanged() { root.updateActive(); }
    }

    Rectangle {
        id: hoverBar
        objectName: "hoverBar"
        anchors.left: parent.left
        anchors.leftMargin: TovraStyle.zoom(20)
        anchors.right: parent.right
        anchors.rightMargin: TovraStyle.zoom(16)
        anchors.verticalCenter: parent.verticalCenter
        height: TovraStyle.zoom(22)
        radius: 5
        color: root.activeConvoFlag ? branding.snListItemSelBgColor
                                    : (root.hoverHighlight ? branding.snListItemOnBgColor : branding.snListItemBgColor)

        Component.onCompleted: {
            root.vgroupid = root.vgroupID;
            root.p_tovraWindow = tovraWindow;
        }

        MouseArea {
            id: hoverBarMouseArea
            objectName: "hoverBarMouseArea"
            anchors.fill: parent
            hoverEnabled: true
            onClicked: {
                root.focus = true;
                tovraWindow.hideSendVerificationVideoFor1to1();
                convoActivator.vgroupID = root.vgroupid;
                tovraWindow.messageView.messages.forceMsgInputActiveFocus();
            }
        }

        Row {
            id: rightWidgetHolder
            objectName: "rightWidgetHolder"
            anchors.right: parent.right
            anchors.rightMargin: TovraStyle.zoom(4)
            anchors.verticalCenter: parent.verticalCenter
            height: hoverBar.height
            spacing: 4

            Image {
                id: callIcon
                objectName: "callIcon"
                anchors.verticalCenter: parent.verticalCenter
                source: "qrc:/images/icon_leftnav_av_notification.png"
                visible: root.callActiveFlag
            }

            // Always there: the transparent pixel stands for no picture and keeps the spacing.
            Image {
                id: verifyIcon
                objectName: "verifyIcon"
                anchors.verticalCenter: parent.verticalCenter
                source: root.getVerifyIcon()
            }

            UnreadMessageCounter {
                id: counter
                objectName: "counter"
                anchors.verticalCenter: parent.verticalCenter
                unread: root.unread
                visible: root.unread > 0
            }

            FramedImage {
                id: removeConvoX
                objectName: "removeConvoX"
                anchors.verticalCenter: parent.verticalCenter
                width: TovraStyle.zoom(18)
                height: TovraStyle.zoom(18)
                radius: width / 2
                border.width: TovraStyle.zoom(1)
                name: branding.snDelRoomBtnImgSrc
                foregroundColor: removeConvoXMouseArea.containsMouse ? branding.snListItemDelBtnOnFgColor
                                                                     : branding.snListItemDelBtnFgColor
                backgroundColor: removeConvoXMouseArea.containsMouse ? branding.snListItemDelBtnOnBgColor
                                                                     : branding.snListItemDelBtnBgColor
                border.color: removeConvoXMouseArea.containsMouse ? "transparent" : branding.snListItemDelBtnBorderColor
                opacity: root.hoverHighlight ? 1 : 0

                MouseArea {
                    id: removeConvoXMouseArea
                    objectName: "removeConvoXMouseArea"
                    anchors.fill: parent
                    hoverEnabled: true
                    onPressed: root.removeConvo()
                }
            }
        }

        Text {
            id: descriptionTxt
            objectName: "descriptionTxt"
            anchors.left: parent.left
            anchors.leftMargin: TovraStyle.zoom(5)
            anchors.right: rightWidgetHolder.left
            anchors.verticalCenter: parent.verticalCenter
            color: root.activeConvoFlag ? branding.snListItemSelTextColor
                                        : (root.hoverHighlight ? branding.snListItemOnTextColor : branding.snListItemTextColor)
            font.pointSize: TovraStyle.fontSize(12)
            font.family: root.activeConvoFlag ? fonts.osBold.name : fonts.osSemiBold.name
            font.bold: root.activeConvoFlag
            renderType: Text.NativeRendering
            text: root.convoNameStr
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
    }

    function updateActive() { activeConvoFlag = convoActivator.vgroupID === vgroupid; }

    function getVerifyIcon() {
        var none = "qrc:/images/transparentpixel.png";
        var grey = "qrc:/images/icon_verify_pending_grey_small.png";
        var mode = environmentMgr.verificationMode;
        if (mode === EnvironmentMgr.VerificationNone)
            return none;
        switch (keyVerStateInt) {
        case 0:
            return mode === EnvironmentMgr.VerificationRequired ? grey : none;
        case 1:
        case 2:
            return grey;
        case 3:
            return "qrc:/images/icon_verify_pending_orange_small.png";
        case 5:
            return "qrc:/images/icon_verify_declined_small.png";
        default:
            return none;
        }
    }

    function removeConvo() {
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        p_tovraWindow.showMessageBox(
            qsTr("This conversation and all its contents will be permanently deleted from all your devices. Are you sure you want to delete this conversation?"),
            qsTr("Are you sure?"), [qsTr("Confirm"), qsTr("Cancel")], function (button) {
                if (button !== 0)
                    return;
                if (!tovraDashboardData.isServerConnected) {
                    tovraWindow.showServerConnectionError();
                    return;
                }
                console.log("deleting conversation");
                // The last conversation going: the header has nothing left to show.
                if (oneToOneModel.count === 1)
                    p_tovraWindow.messageView.header.clearHeader();
                p_tovraWindow.remove1To1Accepted(root.vgroupID);
            });
    }
}
