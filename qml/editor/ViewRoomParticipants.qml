import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Layouts 1.0
import com.tovra.models 1.0
import "../style.js" as TovraStyle
import "../widgets"

// The active conversation's members, read-only, moderators crowned. Opened from the room action
// menu for someone who may not edit the room.
TovraDrawerWithStandardHeader {
    id: root

    property var model: SortedDirectoryModel {
        sourceModel: convoMembersModel
        dynamicSortFilter: true
    }

    title: qsTr("View Room")

    contentData: ListView {
        id: participants
        objectName: "participants"
        width: root.viewportWidth
        height: root.viewportHeight
        cacheBuffer: 10000
        model: root.model
        delegate: ContactListItem {}
    }
}
