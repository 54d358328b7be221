import QtQuick 2.9
import "qrc:/convolist"

// The main window as the left column sees it, for the tests that declare it with the id
// `tovraWindow` (the components find the window by that name): the filter signals wired to the
// sorted views as the controller wires them, the two browse popups with the window's handlers, the
// message boxes (answered by the tests), the drawers, and every call in `calls`, in order.
Item {
    id: root

    // The column the popups report to; set by the test.
    property var convoListArea: null
    property var calls: []
    property var boxes: []
    property alias browseRoomsPopup: roomsPopup
    property alias browseConvosPopup: convosPopup
    readonly property var createRoom: drawers.createRoom.item
    readonly property var createConvo: drawers.createConvo.item
    readonly property var editRoom: drawers.editRoom.item
    readonly property var editConvo: drawers.editConvo.item
    property alias messageView: view

    signal browseRoomsFilter(string query)
    signal browseRoomsFiltersClear()
    signal browseConvosFilter(string query)
    signal browseConvosFiltersClear()
    signal beginCreateRoom()
    signal beginCreateConvo()
    signal leaveRoomAccepted(string vgroupID)
    signal removeRoomAccepted(string vgroupID)
    signal remove1To1Accepted(string vgroupID)

    width: 1020
    height: 675

    onBrowseRoomsFilter: { record("browseRoomsFilter|" + query); sortedSecureRoomModel.filterQuerySet(query); }
    onBrowseRoomsFiltersClear: { record("browseRoomsFiltersClear"); sortedSecureRoomModel.filtersClear(); }
    onBrowseConvosFilter: { record("browseConvosFilter|" + query); sortedOneToOneModel.filterQuerySet(query); }
    onBrowseConvosFiltersClear: { record("browseConvosFiltersClear"); sortedOneToOneModel.filtersClear(); }
    onBeginCreateRoom: record("beginCreateRoom")
    onBeginCreateConvo: record("beginCreateConvo")
    onLeaveRoomAccepted: record("leaveRoomAccepted|" + vgroupID)
    onRemoveRoomAccepted: record("removeRoomAccepted|" + vgroupID)
    onRemove1To1Accepted: record("remove1To1Accepted|" + vgroupID)

    function record(call) { calls = calls.concat([call]); }

    function reset() {
        createRoomHolder.item = null;
        createConvoHolder.item = null;
        editRoomHolder.item = null;
        editConvoHolder.item = null;
        calls = [];
        boxes = [];
        roomsPopup.close();
        convosPopup.close();
        calls = [];
    }

    function showMessageBox(msg, title, buttons, callback) {
        record("messageBox|" + title);
        boxes = boxes.concat([{ msg: msg, title: title, buttons: buttons, callback: callback }]);
    }

    // Presses button `index` of the last box shown.
    function answer(index) {
        var box = boxes[boxes.length - 1];
        if (box.callback)
            box.callback(index);
    }

    function showServerConnectionError() { record("connectionError"); }
    function hideSendVerificationVideoFor1to1() { record("hideSendVerificationVideo"); }

    QtObject {
        id: view
        readonly property QtObject header: QtObject {
            function clearHeader() { root.record("clearHeader"); }
        }
        readonly property QtObject messages: QtObject {
            function forceMsgInputActiveFocus() { root.record("focusMessageInput"); }
        }
        readonly property alias createRoom: drawers.createRoom
        readonly property alias createConvo: drawers.createConvo
        readonly property alias editRoom: drawers.editRoom
        readonly property alias editConvo: drawers.editConvo
    }

    Item {
        id: drawers
        property alias createRoom: createRoomHolder
        property alias createConvo: createConvoHolder
        property alias editRoom: editRoomHolder
        property alias editConvo: editConvoHolder

        DrawerHolder { id: createRoomHolder; name: "createRoom"; log: root }
        DrawerHolder { id: createConvoHolder; name: "createConvo"; log: root }
        DrawerHolder { id: editRoomHolder; name: "editRoom"; log: root }
        DrawerHolder { id: editConvoHolder; name: "editConvo"; log: root }
    }

    BrowseConvosPopup {
        id: roomsPopup
        objectName: "browseRoomsPopup"
        z: 1
        isBrowseSecureRooms: true
        onHeightChanged: if (root.convoListArea) root.convoListArea.roomList.adjustPopupPosition()
        onConvoSelected: root.convoListArea.roomList.handleSelected(vgroupID)
    }

    BrowseConvosPopup {
        id: convosPopup
        objectName: "browseConvosPopup"
        z: 1
        isBrowseSecureRooms: false
        onHeightChanged: if (root.convoListArea) root.convoListArea.convoList.adjustPopupPosition()
        onConvoSelected: root.convoListArea.convoList.handleSelected(vgroupID)
    }
}
