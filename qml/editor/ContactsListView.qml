import QtQuick 2.9
import QtQuick.Controls 2.2
import com.tovra.models 1.0

// A vertical list of users of one directory type, filtered by a query, with letter headings in
// the lists of all and of blocked users. By default it does not scroll: it is as high as its rows
// (or as `limit` rows), so that a host can stack several in one column. With `scrolls` it is as
// high as its host makes it and scrolls itself, so that only the rows in sight are made: a host
// listing thousands of users puts what goes above the rows in `header`.
Item {
    id: root

    property alias dirType: sortedDirectoryModel.dirType
    property alias query: sortedDirectoryModel.query
    property alias lvMembers: lvMembers
    property bool selectable: false
    property real limit: -1
    property var sourceModel: directoryModel
    property var model: sortedDirectoryModel
    property bool scrolls: false
    property alias header: lvMembers.header

    signal contactSelected(string userName, string hashKey, bool isServerContact)

    width: parent ? parent.width : 0
    height: root.scrolls ? implicitHeight : lvMembers.height

    OthersSortedContacts {
        id: sortedDirectoryModel
        sourceModel: root.sourceModel
    }

    ListView {
        id: lvMembers
        objectName: "lvMembers"

        property real itemHeight: 56

        width: root.width
        height: root.scrolls ? root.height
                             : root.limit >= 0 ? Math.min(contentHeight, root.limit * itemHeight)
                                               : contentHeight
        interactive: root.scrolls
        clip: true
        // A list as high as its rows makes every row anyway. A scrolling one makes only the rows in
        // sight, at once: rows made ahead are made asynchronously, and a filter that removes them
        // while they are being made cancels them with a warning.
        cacheBuffer: root.scrolls ? 0 : 10000
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            objectName: "scrollBar"
            policy: root.scrolls ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }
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
