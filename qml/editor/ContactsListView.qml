import QtQuick 2.9
import com.tovra.models 1.0

// A vertical list of users of one directory type, filtered by a query, with letter headings in
// the lists of all and of blocked users. It does not scroll: it is as high as its rows (or as
// `limit` rows), so that a host can stack several in one scrolling column.
Item {
    id: root

    property alias dirType: sortedDirectoryModel.dirType
    property alias query: sortedDirectoryModel.query
    property alias lvMembers: lvMembers
    property bool selectable: false
    property real limit: -1
    property var sourceModel: directoryModel
    property var model: sortedDirectoryModel

    signal contactSelected(string userName, string hashKey, bool isServerContact)

    width: parent ? parent.width : 0
    height: lvMembers.height

    SortedDirectoryModel {
        id: sortedDirectoryModel
        sourceModel: root.sourceModel
        dynamicSortFilter: true
        filterSelf: true
        username: tovraDashboardData.myUserId
    }

    ListView {
        id: lvMembers
        objectName: "lvMembers"

        property real itemHeight: 56

        width: root.width
        height: root.limit >= 0 ? Math.min(contentHeight, root.limit * itemHeight) : contentHeight
        interactive: false
        clip: true
        cacheBuffer: 10000
        model: root.model

        section.property: (root.dirType === SortedDirectoryModel.ALL
                           || root.dirType === SortedDirectoryModel.BLOCKED) ? "section" : ""
        section.criteria: ViewSection.FullString
        section.delegate: DirectoryListItemSection { }

        delegate: ContactListItem {
            objectName: "contactRow_" + currentEmail
            width: lvMembers.width
            itemHeight: lvMembers.itemHeight
            selectable: root.selectable
            onContactClicked: root.contactSelected(userName, hashKey, isServerContact)
        }
    }
}
