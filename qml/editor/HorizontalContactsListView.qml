import QtQuick 2.9
import com.tovra.models 1.0
import "../style.js" as TovraStyle

// A horizontal strip of users (the editor's recent contacts), as wide as its items or `limit`
// items and no wider than its parent. It exposes the margin between an item's edge and its badge
// so that the host can line the first badge up with its caption.
Item {
    id: root

    property alias dirType: sortedDirectoryModel.dirType
    property alias query: sortedDirectoryModel.query
    property alias lvMembers: lvMembers
    property bool selectable: false
    property real limit: -1
    property real itemWidth: TovraStyle.horizontalContactListItemWidth
    property real itemBadgeWidth: TovraStyle.horizontalContactListItemBadgeWidth
    property real badgeMargin: getBadgeMargin()
    property real labelMargin: getLabelMargin()
    property real margin: Math.min(badgeMargin, labelMargin)
    property var sourceModel: directoryModel
    property var model: sortedDirectoryModel

    signal contactSelected(string userName, string hashKey, bool isServerContact)

    width: parent ? Math.min(parent.width, lvMembers.width) : lvMembers.width
    height: lvMembers.height

    OthersSortedContacts {
        id: sortedDirectoryModel
        sourceModel: root.sourceModel
    }

    ListView {
        id: lvMembers
        objectName: "lvMembers"

        width: root.limit >= 0 ? Math.min(contentWidth, root.limit * 85) : contentWidth
        height: 105
        orientation: ListView.Horizontal
        layoutDirection: Qt.LeftToRight
        interactive: false
        clip: true
        cacheBuffer: 10000
        model: root.model

        delegate: HorizontalContactListItem {
            objectName: "recentItem_" + currentEmail
            width: root.itemWidth
            badgeWidth: root.itemBadgeWidth
            selectable: root.selectable
            onContactClicked: root.contactSelected(userName, hashKey, isServerContact)
        }

        // The sorted model has neither count nor get, so these answer -1 over it.
        function getBadgeMargin() {
            if (model && model.count > 0 && typeof model.get === "function")
                return model.get(0).badgeMargin;
            return -1;
        }

        function getLabelMargin() {
            if (model && model.count > 0 && typeof model.get === "function")
                return model.get(0).labelMargin;
            return -1;
        }
    }

    function getBadgeMargin() {
        var answer = lvMembers.getBadgeMargin();
        console.debug("recents strip badge margin from the list:", answer);
        return answer >= 0 ? answer : (root.itemWidth - root.itemBadgeWidth) / 2;
    }

    function getLabelMargin() {
        var answer = lvMembers.getLabelMargin();
        console.debug("recents strip label margin from the list:", answer);
        return answer >= 0 ? answer : (root.itemWidth - root.itemBadgeWidth) / 2;
    }
}
