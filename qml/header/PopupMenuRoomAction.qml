import QtQuick 2.9
import "../widgets"

// The room action menu under the header's action button: leave, delete, and manage or view the
// room or group conversation. Leaving and deleting are confirmed in a box first.
TovraPopupMenu {
    id: root

    property bool isEdit: false
    property bool isSecureRoom: true
    // The header's flag for a group conversation.
    property bool isConvoRoom: false
    property bool isMaster: convoActivator.convoIsMaster
    property var convoMasters: convoActivator.convoMasters
    property string vgroupID: convoActivator.vgroupID
    property string titleConvoLabel: isSecureRoom ? qsTr("ROOM") : qsTr("CONVERSATION")
    property string convoLabel: isSecureRoom ? qsTr("Room") : qsTr("Conversation")
    property string manageViewLabel: isMaster ? qsTr("Manage") : qsTr("View")
    property real msgBoxTitleTextMaxWidth: 213
    property real msgBoxMsgTextMaxWidth: 243

    showSelected: false
    title: qsTr("%1 SETTINGS").arg(titleConvoLabel)

    Component.onCompleted: {
        console.log("room action menu: ready");
        resetValues();
    }

    onClicked: {
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        visible = false;
        var value = getSelectedItemValue();
        if (value === 0) {
            var masters = convoMasters;
            if (isSecureRoom && isMaster && masters && masters.length === 1) {
                __box(qsTr("You are currently the only room moderator. Please make someone a room moderator before leaving this room."),
                      qsTr("YOU CANNOT LEAVE THIS ROOM"), [qsTr("OK")], undefined);
            } else if (isSecureRoom) {
                __box(qsTr("If you leave, you won't see any room content. To return to the room, a room moderator will have to add you again."),
                      qsTr("LEAVE ROOM"), [qsTr("CANCEL"), qsTr("LEAVE")], __confirmLeave);
            } else {
                __box(qsTr("This conversation and all it's contents will be permanently deleted from all your devices."),
                      qsTr("LEAVE CONVERSATION"), [qsTr("CANCEL"), qsTr("LEAVE")], __confirmLeave);
            }
        } else if (value === 1) {
            __box(qsTr("This will delete all content and the room will no longer be available to any of the participants."),
                  qsTr("DELETE ROOM"), [qsTr("CANCEL"), qsTr("DELETE")], __confirmDelete);
        } else if (value === 2) {
            moreDetails();
        }
    }

    function setVisible(mode) {
        visible = mode;
    }

    function isVisible() {
        return visible;
    }

    function setXandY(x, y) {
        root.x = x;
        root.y = y;
    }

    function resetValues(canDelete, canLeave) {
        var items = [];
        if (canLeave === true)
            items.push([qsTr("Leave %1").arg(convoLabel), 0, false, false]);
        if (canDelete === true)
            items.push([qsTr("Delete %1").arg(convoLabel), 1, false, false]);
        if (isSecureRoom || isConvoRoom)
            items.push([qsTr(manageViewLabel + " " + convoLabel), 2, false, false]);
        comboItems = items;
        loadItems();
    }

    function moreDetails() {
        if (!isEdit)
            __openDrawer("viewRoom");
        else if (isSecureRoom)
            __openDrawer("editRoom");
        else if (isConvoRoom)
            __openDrawer("editConvo");
    }

    function __box(msg, title, buttons, callback) {
        tovraWindow.showNewMessageBox(msg, title, buttons, 1, callback, msgBoxTitleTextMaxWidth,
                                      msgBoxMsgTextMaxWidth);
    }

    function __confirmLeave(index) {
        if (index !== 1)
            return;
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        console.log("room action menu: leaving " + vgroupID);
        tovraWindow.leaveRoomAccepted(vgroupID);
    }

    function __confirmDelete(index) {
        if (index !== 1)
            return;
        if (!tovraDashboardData.isServerConnected) {
            tovraWindow.showServerConnectionError();
            return;
        }
        console.log("room action menu: deleting " + vgroupID);
        tovraWindow.removeRoomAccepted(vgroupID);
    }

    // The window makes its drawers on first use: through the main view's holder where there is one.
    function __openDrawer(name) {
        var view = tovraWindow.messageView;
        var holder = view ? view[name] : undefined;
        var drawer = holder && typeof holder.get === "function" ? holder.get() : tovraWindow[name];
        if (drawer)
            drawer.openDrawer();
    }
}
