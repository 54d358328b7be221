import QtQuick 2.9
import QtQuick.Window 2.2
import "../widgets"
import "../style.js" as TovraStyle
import "ConvoRowActions.js" as Actions

// One row of the room list: the room's name on a bar that lights under the pointer and marks the
// open room, with the call icon, the unread counter, the syncing badge and the remove button at
// its right end. A click opens the room; the remove button leaves or deletes it after confirmation.
Rectangle {
    id: root

    required property string vgroupID
    required property var convoName
    required property var convoCreator
    required property var convoPurpose
    required property var convoUsers
    required property var convoMasters
    required property var convoTTL
    required property var isMaster
    required property var icon
    required property bool isStateSynced
    required property int unread

    property string vgroupid: ""
    property var p_tovraWindow
    readonly property bool isSecureRoom: true
    property string iconSrc: root.icon === null || root.icon === undefined ? "" : root.icon
    property string convoNameStr: root.convoName === null || root.convoName === undefined ? "" : root.convoName
    property string convoCreatorStr: root.convoCreator === null || root.convoCreator === undefined ? "" : root.convoCreator
    property string convoPurposeStr: root.convoPurpose === null || root.convoPurpose === undefined ? "" : root.convoPurpose
    property var convoUserList: root.convoUsers
    property var convoMasterList: root.convoMasters
    property string convoMsgTTL: root.convoTTL === null || root.convoTTL === undefined ? "" : String(root.convoTTL)
    property bool enableEdit: root.isMaster === true
    // The room and conversation rows each keep these members (the lists, tests and gallery set
    // them per row); the row itself is ConvoRowBar.
    property bool activeConvoFlag: false
    property bool hoverHighlight: hoverBar.hovered
    property bool callActiveFlag: false

    implicitHeight: TovraStyle.zoom(26)
    color: "transparent"

    onVgroupidChanged: updateActive()

    Connections {
        target: convoActivator
        function onCurrentConvoChanged() { root.updateActive(); }
    }

    ConvoRowBar {
        id: hoverBar
        active: root.activeConvoFlag
        highlighted: root.hoverHighlight
        callActive: root.callActiveFlag
        callIconSource: "qrc:/images/icon_active_call.png"
        syncing: !root.isStateSynced
        unread: root.unread
        name: root.convoNameStr
        nameColor: {
            if (!root.isStateSynced)
                return root.activeConvoFlag ? "#888" : "#666";
            if (root.activeConvoFlag)
                return branding.snListItemSelTextColor;
            return root.hoverHighlight ? branding.snListItemOnTextColor : branding.snListItemTextColor;
        }
        namePointSize: TovraStyle.fontSize(13)
        onActivated: root.gotoConvo()
        onRemoveRequested: root.removeRoom()

        Component.onCompleted: {
            root.vgroupid = root.vgroupID;
            root.p_tovraWindow = tovraWindow;
        }
    }

    function updateActive() { activeConvoFlag = convoActivator.vgroupID === vgroupid; }

    function getVgroupID() { return vgroupid; }

    function gotoConvo() {
        root.focus = true;
        tovraWindow.hideSendVerificationVideoFor1to1();
        convoActivator.vgroupID = vgroupid;
        tovraWindow.messageView.messages.forceMsgInputActiveFocus();
    }

    function mastersCount() {
        var masters = root.convoMasters;
        return masters && masters.length !== undefined ? masters.length : 0;
    }

    // Leave, or for the only moderator delete; each answer checks the connection again.
    function removeRoom() {
        if (!Actions.online())
            return;
        if (root.isMaster === true && mastersCount() <= 1) {
            p_tovraWindow.showMessageBox(
                qsTr("You are currently the only room moderator. Please make someone a room moderator before leaving this room."),
                qsTr("Can't Leave"), [qsTr("OK"), qsTr("Delete Room")], function (button) {
                    if (button !== 1)
                        return;
                    console.log("Delete secure room: " + root.vgroupID);
                    root.confirmDelete();
                });
            return;
        }
        Actions.confirm(p_tovraWindow,
            qsTr("If you leave, you won't see any room content. To return to the room, a room moderator will have to add you again."),
            qsTr("Are you sure?"), [qsTr("Leave"), qsTr("Cancel")], 0, function () {
                console.log("Leaving secure room: " + root.vgroupID);
                p_tovraWindow.leaveRoomAccepted(root.vgroupID);
            });
    }

    function confirmDelete() {
        Actions.confirm(p_tovraWindow,
            qsTr("This will delete all content and the room will no longer be available to any of the participants."),
            qsTr("Are you sure?"), [qsTr("Cancel"), qsTr("Delete")], 1, function () {
                console.log("Removing secure room: " + root.vgroupID);
                tovraWindow.removeRoomAccepted(root.vgroupID);
            });
    }
}
