import QtQuick 2.9
import QtQuick.Controls 2.2
import "../widgets"
import "../style.js" as TovraStyle

// The drop-down under a list's search field: the rooms (or conversations) whose name matches the
// typed text, at most 8 rows, a current row the field's arrow keys move, and the pick reported in
// convoSelected. The filtering is the sorted view's; the field sets its query.
Rectangle {
    id: root

    property int maxVisibleItems: 8
    property int currVisibleItems: 8
    property bool isBrowseSecureRooms: true

    signal convoSelected(string vgroupID, int index)

    width: TovraStyle.zoom(300)
    color: branding.snSearchResItemBgColor
    border.color: branding.snSearchResListBorderColor
    border.width: TovraStyle.zoom(2)
    radius: TovraStyle.zoom(4)
    clip: true
    visible: false

    onConvoSelected: browseConvosList.currentIndex = index

    // Takes every mouse event the rows leave, so nothing under the popup gets one.
    InputCatcher {}

    ListView {
        id: browseConvosList
        objectName: "browseConvosList"

        property int itemHeight: TovraStyle.zoom(38)

        x: 0
        y: 0
        width: TovraStyle.zoom(300)
        height: itemHeight * root.currVisibleItems + 5
        clip: true
        model: root.isBrowseSecureRooms ? sortedSecureRoomModel : sortedOneToOneModel
        interactive: contentHeight > height
        delegate: BrowseConvosListItem {
            isBrowseSecureRooms: root.isBrowseSecureRooms
            popupWidth: root.width
            onConvoSelected: root.convoSelected(vgroupID, index)
        }

        ScrollBar.vertical: ConvoScrollBar {
            id: control
            list: browseConvosList
            implicitWidth: TovraStyle.zoom(12)
            leftPadding: TovraStyle.zoom(4)
            rightPadding: TovraStyle.zoom(3)
        }

        function isQuery() {
            return root.isBrowseSecureRooms ? sortedSecureRoomModel.isQuery : sortedOneToOneModel.isQuery;
        }
    }

    function open() {
        if (isBrowseSecureRooms)
            tovraWindow.browseRoomsFiltersClear();
        else
            tovraWindow.browseConvosFiltersClear();
        root.visible = true;
        update();
    }

    function updatePos(x, y) {
        root.x = x;
        root.y = y;
        update();
    }

    // Rows, height and visibility from the filtered model; the first match becomes current.
    function update() {
        if (browseConvosList.count > 0 && browseConvosList.isQuery()) {
            browseConvosList.currentIndex = 0;
            currVisibleItems = browseConvosList.count <= maxVisibleItems ? browseConvosList.count : maxVisibleItems;
            var room = root.parent ? root.parent.height - root.y : 0;
            if (currVisibleItems * browseConvosList.itemHeight > room)
                currVisibleItems = Math.max(0, Math.floor(room / browseConvosList.itemHeight));
            root.height = currVisibleItems * browseConvosList.itemHeight;
            root.visible = true;
        } else {
            root.visible = false;
        }
    }

    function close() {
        root.visible = false;
        if (isBrowseSecureRooms)
            tovraWindow.browseRoomsFiltersClear();
        else
            tovraWindow.browseConvosFiltersClear();
    }

    function incrementList() {
        if (root.visible)
            browseConvosList.incrementCurrentIndex();
    }

    function decrementList() {
        if (root.visible)
            browseConvosList.decrementCurrentIndex();
    }

    function currentListItem() {
        if (root.visible && browseConvosList.currentIndex !== -1)
            return browseConvosList.currentItem.getVgroupID();
        return undefined;
    }
}
